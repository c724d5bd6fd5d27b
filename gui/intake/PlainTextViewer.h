#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class QTextLayout;

namespace ravelin {

// A read-only view of a plain text of any size: lines wrap at the width, and only the
// lines on screen are laid out, so showing, scrolling and appending cost the same for a
// page as for a hundred megabytes. The scroll bar counts wrapped rows: rows of paragraphs
// never laid out are estimated from their length and corrected once they are. Text can
// be selected with the mouse or Ctrl+A and copied.
class PlainTextViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PlainTextViewer(QWidget* parent = nullptr);
    ~PlainTextViewer() override;

    // Shows `text` (nullptr: nothing); the string must outlive the viewer or the next call.
    void setText(const QString* text);
    const QString* text() const { return text_; }
    // The shown string grew at its end; `from` is its old length.
    void textAppended(qsizetype from);

    // Paragraphs are the text's lines, a very long line split into pieces of at most
    // kMaxParagraph characters (at a space where there is one).
    static constexpr qsizetype kMaxParagraph = 8192;
    qsizetype paragraphCount() const { return qsizetype(starts_.size()); }
    // The text of paragraph `i`, without its line break.
    QStringView paragraph(qsizetype i) const;
    qsizetype paragraphStart(qsizetype i) const { return starts_[size_t(i)]; }
    // The paragraph holding text offset `offset`.
    qsizetype paragraphAt(qsizetype offset) const;

    // The view's top: a paragraph and a wrapped row within it.
    qsizetype topParagraph() const { return topParagraph_; }
    int topRow() const { return topRow_; }
    // Moves the view by `rows` wrapped rows (negative: up), never past either end.
    void scrollRows(int rows);
    void scrollToStart();
    void scrollToEnd();
    // Brings the row holding text offset `offset` into view.
    void scrollToOffset(qsizetype offset);
    // Whole rows the view shows at once.
    int visibleRows() const;
    // The text painted on the view's row `row` (0: the top one); empty below the text.
    QString visibleRow(int row);

    QString selectedText() const;
    qsizetype selectionStart() const { return std::min(anchor_, cursor_); }
    qsizetype selectionEnd() const { return std::max(anchor_, cursor_); }
    qsizetype cursorPosition() const { return cursor_; }
    void select(qsizetype anchor, qsizetype cursor);
    void selectAll();
    void copy() const;

    // Text offset under a point of the viewport, and the viewport rectangle of the
    // character at `offset` (empty when it is not on screen).
    qsizetype offsetAt(const QPoint& point);
    QRect characterRect(qsizetype offset);

    // How many paragraphs were laid out since the text was set (the cost of showing it).
    qsizetype layoutsMade() const { return layoutsMade_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void indexFrom(qsizetype pos);
    qsizetype paragraphEnd(qsizetype i) const;
    QTextLayout& layout(qsizetype i);
    int rowHeight() const;
    int laidOutRows(qsizetype i);

    // Row bookkeeping: each paragraph's rows (known once laid out, estimated before),
    // summed per block of paragraphs in a Fenwick tree, so that the row of a paragraph
    // and the paragraph of a row are found in logarithmic time and a correction costs
    // the same.
    int estimatedRows(qsizetype i) const;
    int rowsOf(qsizetype i) const;
    void relayout();
    void resetRowCounts();
    void refreshBlocksFrom(qsizetype paragraph);
    void addToBlock(size_t block, qint64 delta);
    qint64 rowsBeforeBlock(size_t block) const;
    qint64 rowOf(qsizetype paragraph) const;
    qint64 totalRows() const;
    std::pair<qsizetype, int> locateRow(qint64 row) const;

    void moveRows(qint64 rows);
    void keepLastRowDown();
    void showRow(qint64 row);
    void settle();
    void syncScrollBar();

    const QString* text_ = nullptr;
    std::vector<qsizetype> starts_; // start of each paragraph in *text_
    std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> layouts_;
    int layoutWidth_ = 0;

    std::vector<std::uint16_t> knownRows_; // 0: not laid out at this width yet
    std::vector<qint64> blockRows_;        // rows per block of kBlock paragraphs
    std::vector<qint64> tree_;             // Fenwick tree over blockRows_, 1-based
    double charsPerRow_ = 80;
    bool calibrated_ = false;
    static constexpr qsizetype kBlock = 64;

    qsizetype topParagraph_ = 0;
    int topRow_ = 0;
    qint64 barScale_ = 1; // rows per scroll-bar unit, for texts past the bar's int range
    int wheelRemainder_ = 0;
    qsizetype anchor_ = 0; // selection: [min(anchor_, cursor_), max(...))
    qsizetype cursor_ = 0;
    qsizetype layoutsMade_ = 0;
    bool syncing_ = false;
};

} // namespace ravelin
