#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class QTextLayout;

namespace ravelin {

// A read-only view of a plain text of any size: lines wrap at the width, and only the
// lines on screen are laid out, so showing, scrolling and appending cost the same for a
// page as for a hundred megabytes. The scroll bar moves by paragraph; the wheel and the
// keys by wrapped row. Text can be selected with the mouse or Ctrl+A and copied.
class PlainTextViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PlainTextViewer(QWidget* parent = nullptr);
    ~PlainTextViewer() override;

    // Shows `text` (nullptr: nothing); the string must outlive the viewer or the next call.
    void setText(const QString* text);
    // The shown string grew at its end; `from` is its old length.
    void textAppended(qsizetype from);

    // Paragraphs are the text's lines, a very long line split into pieces of at most
    // kMaxParagraph characters (at a space where there is one).
    static constexpr qsizetype kMaxParagraph = 8192;
    qsizetype paragraphCount() const { return qsizetype(starts_.size()); }
    // The text of paragraph `i`, without its line break.
    QStringView paragraph(qsizetype i) const;
    qsizetype topParagraph() const { return topParagraph_; }
    int topRow() const { return topRow_; }
    // Moves the view by `rows` wrapped rows (negative: up).
    void scrollRows(int rows);

    QString selectedText() const;
    void selectAll();
    void copy() const;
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
    void invalidateLayouts();
    void syncScrollBar();
    qsizetype offsetAt(const QPoint& point);
    int visibleRows() const;

    const QString* text_ = nullptr;
    std::vector<qsizetype> starts_; // start of each paragraph in *text_
    std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> layouts_;
    int layoutWidth_ = 0;
    qsizetype topParagraph_ = 0;
    int topRow_ = 0;
    qsizetype anchor_ = 0; // selection: [min(anchor_, cursor_), max(...))
    qsizetype cursor_ = 0;
    qsizetype layoutsMade_ = 0;
    bool syncing_ = false;
};

} // namespace ravelin
