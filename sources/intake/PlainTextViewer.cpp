/*
 * Draws a large plain text by indexing where its paragraphs start and laying out only those that
 * are needed. setText() and textAppended() bring the index up to date, and layout() wraps a
 * paragraph on demand and caches the result by paragraph number. The view position is a pair, the
 * top paragraph and the wrapped row within it, while the scroll bar knows only the paragraph.
 * Painting and mouse hit testing walk down from that pair with the same arithmetic, so a change to
 * one must be made in the other. The text itself is not copied, and its owner must report each
 * change.
 */
#include "PlainTextViewer.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>

namespace ravelin {

namespace {

// Pixels left free around the text; wrapping, painting and hit testing must all use the same
// value.
constexpr int kMargin = 4;
// Layouts kept for scrolling back and forth; a screen needs far fewer.
constexpr size_t kMaxCachedLayouts = 512;

} // namespace

PlainTextViewer::PlainTextViewer(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Only moves made on the bar itself count here. Without the syncing_ test, syncScrollBar()
    // would come back through this slot and reset topRow_, losing the row that scrollRows() had
    // just reached.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (syncing_)
            return;
        topParagraph_ = value;
        topRow_ = 0;
        viewport()->update();
    });
    setText(nullptr);
}

PlainTextViewer::~PlainTextViewer() = default;

void PlainTextViewer::setText(const QString* text) {
    text_ = text;
    // The index holds at least the start 0, even for no text or an empty one, so paragraphCount()
    // is 1 or more and starts_.back() is valid. "a\r\nb" gives 0 and 3; "a\n" gives 0 and 2, the
    // last paragraph being empty.
    starts_.assign(1, 0);
    starts_.shrink_to_fit();
    invalidateLayouts();
    topParagraph_ = 0;
    topRow_ = 0;
    anchor_ = cursor_ = 0;
    layoutsMade_ = 0;
    if (text_)
        indexFrom(0);
    syncScrollBar();
    viewport()->update();
}

void PlainTextViewer::textAppended(qsizetype) {
    if (!text_)
        return;
    // The last two paragraphs are read again: a CR that ended the one before the last
    // may pair with an LF after it, and the last one grows.
    const size_t keep = std::max<size_t>(1, starts_.size() - 1);
    // Starts 0, 3, 7 become 0, 3 and indexing resumes at 3. For "a\r" followed by "\nb", the
    // starts 0, 2 shrink to 0 and are rebuilt as 0, 3.
    starts_.resize(keep);
    // Layouts hold their own copy of the text, so those of the paragraphs being read again must
    // go; earlier ones stay valid.
    for (auto it = layouts_.begin(); it != layouts_.end();)
        it = it->first >= qsizetype(keep) - 1 ? layouts_.erase(it) : std::next(it);
    indexFrom(starts_.back());
    syncScrollBar();
    viewport()->update();
}

// Records the paragraph starts after the one that begins at `pos` (already recorded).
void PlainTextViewer::indexFrom(qsizetype pos) {
    const char16_t* d = reinterpret_cast<const char16_t*>(text_->constData());
    const qsizetype n = text_->size();
    qsizetype start = pos;
    for (qsizetype i = pos; i < n; ++i) {
        const char16_t c = d[i];
        if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n')
                ++i;
            start = i + 1;
            starts_.push_back(start);
        } else if (i - start >= kMaxParagraph) {
            // Split an overlong line after a space near its end, else right here.
            qsizetype cut = i;
            // Looks back over at most 256 characters. With start 0 and i 8192, a space at 8190
            // makes the cut 8191, so the space stays at the end of the first piece.
            for (qsizetype j = i; j > i - 256; --j) {
                if (d[j - 1] == u' ' || d[j - 1] == u'\t') {
                    cut = j;
                    break;
                }
            }
            // A cut between the two halves of a surrogate pair would break the character, so the
            // whole pair moves to the next piece.
            if (cut == i && QChar::isLowSurrogate(d[cut]))
                --cut;
            start = cut;
            starts_.push_back(start);
            // The loop's ++i then resumes at the cut, the first character of the new piece.
            i = cut - 1;
        }
    }
}

// The next start bounds the paragraph, and its line break is stripped from there, LF before CR so
// that a CR LF pair goes whole: in "a\r\nb" the end moves from 3 to 1. Pieces of a split line have
// no break and lose nothing. The start is checked at each step so that an empty line doesn't reach
// into the one before.
qsizetype PlainTextViewer::paragraphEnd(qsizetype i) const {
    const size_t next = size_t(i) + 1;
    if (next >= starts_.size())
        return text_ ? text_->size() : 0;
    qsizetype end = starts_[next];
    const qsizetype start = starts_[size_t(i)];
    if (end > start && text_->at(end - 1) == u'\n')
        --end;
    if (end > start && text_->at(end - 1) == u'\r')
        --end;
    return end;
}

QStringView PlainTextViewer::paragraph(qsizetype i) const {
    if (!text_ || i < 0 || i >= paragraphCount())
        return {};
    const qsizetype start = starts_[size_t(i)];
    return QStringView(*text_).mid(start, paragraphEnd(i) - start);
}

// The returned reference is good only until the next call, which may empty the full cache; callers
// use one layout at a time.
QTextLayout& PlainTextViewer::layout(qsizetype i) {
    auto it = layouts_.find(i);
    if (it != layouts_.end())
        return *it->second;
    if (layouts_.size() >= kMaxCachedLayouts)
        layouts_.clear();
    auto layout = std::make_unique<QTextLayout>(paragraph(i).toString(), font());
    QTextOption option;
    // Breaks inside a word that is wider than the view, since there is no horizontal scroll bar to
    // reach the rest.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const qreal width = std::max(1, layoutWidth_);
    qreal y = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    ++layoutsMade_;
    return *layouts_.emplace(i, std::move(layout)).first->second;
}

// Must run whenever the width or the font changes, because cached layouts keep the wrapping they
// were made with.
void PlainTextViewer::invalidateLayouts() {
    layouts_.clear();
    layoutWidth_ = std::max(1, viewport()->width() - 2 * kMargin);
}

void PlainTextViewer::syncScrollBar() {
    syncing_ = true;
    QScrollBar* bar = verticalScrollBar();
    // The bar counts in int, so positions are capped at INT_MAX.
    bar->setRange(0, int(std::min<qsizetype>(paragraphCount() - 1, INT_MAX)));
    bar->setPageStep(std::max(1, visibleRows()));
    bar->setSingleStep(1);
    bar->setValue(int(std::min<qsizetype>(topParagraph_, INT_MAX)));
    syncing_ = false;
}

int PlainTextViewer::visibleRows() const {
    return std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
}

// Walks paragraph by paragraph, laying out each one it crosses to learn its row count. Going down
// 4 from row 1 of a 3-row paragraph uses up 2 rows and lands on row 2 of the next, if that has at
// least 3.
void PlainTextViewer::scrollRows(int rows) {
    if (!text_)
        return;
    while (rows > 0) {
        const int lines = std::max(1, layout(topParagraph_).lineCount());
        if (topRow_ + rows < lines) {
            topRow_ += rows;
            break;
        }
        if (topParagraph_ + 1 >= paragraphCount()) {
            // At the end of the text the last row stays at the top of the view.
            topRow_ = lines - 1;
            break;
        }
        rows -= lines - topRow_;
        ++topParagraph_;
        topRow_ = 0;
    }
    while (rows < 0) {
        if (topRow_ + rows >= 0) {
            topRow_ += rows;
            break;
        }
        if (topParagraph_ == 0) {
            topRow_ = 0;
            break;
        }
        // One step more than topRow_ leads from row 0 to the last row of the paragraph above.
        rows += topRow_ + 1;
        --topParagraph_;
        topRow_ = std::max(1, layout(topParagraph_).lineCount()) - 1;
    }
    syncScrollBar();
    viewport()->update();
}

void PlainTextViewer::paintEvent(QPaintEvent*) {
    if (!text_)
        return;
    QPainter painter(viewport());
    const int height = viewport()->height();
    const qsizetype selStart = std::min(anchor_, cursor_);
    const qsizetype selEnd = std::max(anchor_, cursor_);
    qreal y = kMargin;
    bool first = true;
    for (qsizetype i = topParagraph_; i < paragraphCount() && y < height; ++i) {
        QTextLayout& l = layout(i);
        // Starts above the margin so that the top row lands on it: a row 32 pixels down its
        // paragraph gives y = 4 - 32 = -28.
        if (first && topRow_ > 0 && topRow_ < l.lineCount())
            y -= l.lineAt(topRow_).y();
        first = false;
        QList<QTextLayout::FormatRange> selections;
        const qsizetype start = starts_[size_t(i)];
        const qsizetype end = paragraphEnd(i);
        // Clips the selection to the paragraph and makes it relative: for a paragraph from 100 to
        // 150 and a selection from 120 to 200, start is 20 and length 30.
        if (selStart < selEnd && selStart <= end && selEnd > start) {
            QTextLayout::FormatRange range;
            range.start = int(std::max(selStart, start) - start);
            range.length = int(std::min(selEnd, end) - start) - range.start;
            range.format.setBackground(palette().highlight());
            range.format.setForeground(palette().highlightedText());
            selections << range;
        }
        l.draw(&painter, QPointF(kMargin, y), selections);
        // An empty paragraph still takes up one row's height; offsetAt() counts the same way.
        y += std::max<qreal>(l.boundingRect().height(), fontMetrics().lineSpacing());
    }
}

qsizetype PlainTextViewer::offsetAt(const QPoint& point) {
    if (!text_ || paragraphCount() == 0)
        return 0;
    qreal y = kMargin;
    bool first = true;
    for (qsizetype i = topParagraph_; i < paragraphCount(); ++i) {
        QTextLayout& l = layout(i);
        if (first && topRow_ > 0 && topRow_ < l.lineCount())
            y -= l.lineAt(topRow_).y();
        first = false;
        const qreal h = std::max<qreal>(l.boundingRect().height(), fontMetrics().lineSpacing());
        // A point below the text falls to the last paragraph. The height test stops the walk below
        // the view, so dragging far down doesn't lay out the rest of the text.
        if (point.y() < y + h || i + 1 == paragraphCount() || y > viewport()->height()) {
            const qsizetype start = starts_[size_t(i)];
            for (int r = 0; r < l.lineCount(); ++r) {
                const QTextLine line = l.lineAt(r);
                if (point.y() < y + line.y() + line.height() || r + 1 == l.lineCount())
                    return start + line.xToCursor(point.x() - kMargin);
            }
            return start;
        }
        y += h;
    }
    return text_->size();
}

QString PlainTextViewer::selectedText() const {
    if (!text_)
        return {};
    const qsizetype from = std::min(anchor_, cursor_);
    return text_->mid(from, std::max(anchor_, cursor_) - from);
}

void PlainTextViewer::selectAll() {
    anchor_ = 0;
    cursor_ = text_ ? text_->size() : 0;
    viewport()->update();
}

void PlainTextViewer::copy() const {
    const QString selected = selectedText();
    // With nothing selected, the clipboard keeps what it had.
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected);
}

void PlainTextViewer::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Only a new width changes the wrapping; a new height keeps the layouts. Row numbers mean
    // nothing after rewrapping, so the view returns to the first row of the same top paragraph.
    if (std::max(1, viewport()->width() - 2 * kMargin) != layoutWidth_) {
        invalidateLayouts();
        topRow_ = 0;
    }
    syncScrollBar();
}

void PlainTextViewer::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        invalidateLayouts();
        topRow_ = 0;
        viewport()->update();
    }
}

void PlainTextViewer::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 40; // three rows a notch
    // A positive delta means the wheel was turned away from the user, which moves the view up.
    if (steps != 0)
        scrollRows(-steps);
    event->accept();
}

void PlainTextViewer::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->key() == Qt::Key_Down) {
        scrollRows(1);
    } else if (event->key() == Qt::Key_Up) {
        scrollRows(-1);
    } else if (event->key() == Qt::Key_PageDown) {
        // One row less than a screenful, so the last row stays in sight as the first.
        scrollRows(visibleRows() - 1);
    } else if (event->key() == Qt::Key_PageUp) {
        scrollRows(-(visibleRows() - 1));
    } else if (event->key() == Qt::Key_Home && (event->modifiers() & Qt::ControlModifier)) {
        verticalScrollBar()->setValue(0);
    } else if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void PlainTextViewer::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // A press collapses the selection to one point; dragging then moves only cursor_, so it can
    // extend either way from the anchor.
    anchor_ = cursor_ = offsetAt(event->position().toPoint());
    viewport()->update();
}

void PlainTextViewer::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    cursor_ = offsetAt(event->position().toPoint());
    viewport()->update();
}

void PlainTextViewer::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("Копировать"), this, &PlainTextViewer::copy);
    copyAction->setEnabled(anchor_ != cursor_);
    menu.addAction(QStringLiteral("Выделить всё"), this, &PlainTextViewer::selectAll);
    menu.exec(event->globalPos());
}

} // namespace ravelin
