#include "gui/intake/PlainTextViewer.h"

#include "gui/intake/TextMenu.h"
#include "gui/intake/TextViewAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <bit>
#include <climits>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ravelin {

namespace {

constexpr int kMargin = 4;
// Layouts kept for scrolling back and forth; a screen needs far fewer.
constexpr size_t kMaxCachedLayouts = 512;
// A paragraph at least this many rows long tells how many characters a row of this text
// holds, better than the font's average width can.
constexpr int kCalibrationRows = 8;

// The first line break (LF or CR) in [from, to), or `to`. Eight characters at a time
// where the processor allows: every document a folder scan shows is indexed whole.
qsizetype findLineBreak(const char16_t* d, qsizetype from, qsizetype to) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i cr = _mm_set1_epi16(u'\r');
    for (; from + 8 <= to; from += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + from));
        const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)));
        if (found)
            return from + std::countr_zero(unsigned(found)) / 2;
    }
#endif
    for (; from < to; ++from)
        if (d[from] == u'\n' || d[from] == u'\r')
            return from;
    return to;
}

} // namespace

PlainTextViewer::PlainTextViewer(QWidget* parent) : QAbstractScrollArea(parent) {
    InstallTextViewAccessibility();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    layoutWidth_ = std::max(1, viewport()->width() - 2 * kMargin);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (syncing_)
            return;
        // The bottom of the bar is the end of the text, however far the estimate is off.
        if (value > 0 && value >= verticalScrollBar()->maximum())
            scrollToEnd();
        else
            showRow(qint64(value) * barScale_);
    });
    setText(nullptr);
}

PlainTextViewer::~PlainTextViewer() = default;

void PlainTextViewer::setText(const QString* text) {
    text_ = text;
    // Room for a paragraph in every 64 characters at once, rather than growing the index
    // step by step for every text a folder scan shows; a much larger old one is let go.
    const size_t expected = text ? size_t(text->size() / 64) + 1 : 1;
    if (starts_.capacity() > 4 * expected)
        starts_ = {};
    starts_.assign(1, 0);
    starts_.reserve(expected);
    layouts_.clear();
    layoutWidth_ = std::max(1, viewport()->width() - 2 * kMargin);
    topParagraph_ = 0;
    topRow_ = 0;
    wheelRemainder_ = 0;
    anchor_ = cursor_ = 0;
    layoutsMade_ = 0;
    if (text_)
        indexFrom(0);
    resetRowCounts();
    settle();
}

void PlainTextViewer::textAppended(qsizetype) {
    if (!text_)
        return;
    // The last two paragraphs are read again: a CR that ended the one before the last
    // may pair with an LF after it, and the last one grows.
    const size_t keep = std::max<size_t>(1, starts_.size() - 1);
    starts_.resize(keep);
    for (auto it = layouts_.begin(); it != layouts_.end();)
        it = it->first >= qsizetype(keep) - 1 ? layouts_.erase(it) : std::next(it);
    indexFrom(starts_.back());
    knownRows_.resize(starts_.size());
    std::fill(knownRows_.begin() + qsizetype(keep - 1), knownRows_.end(), std::uint16_t(0));
    refreshBlocksFrom(qsizetype(keep) - 1);
    settle();
}

// Records the paragraph starts after the one that begins at `pos` (already recorded).
void PlainTextViewer::indexFrom(qsizetype pos) {
    const char16_t* d = reinterpret_cast<const char16_t*>(text_->constData());
    const qsizetype n = text_->size();
    qsizetype start = pos;
    while (start < n) {
        // A paragraph ends at a line break, or is cut once it passes kMaxParagraph.
        const qsizetype limit = std::min(n, start + kMaxParagraph + 1);
        qsizetype end = findLineBreak(d, start, limit);
        if (end < limit) {
            if (d[end] == u'\r' && end + 1 < n && d[end + 1] == u'\n')
                ++end;
            start = end + 1;
            starts_.push_back(start);
            continue;
        }
        if (limit - start <= kMaxParagraph)
            break;
        // Split an overlong line after a space near its end, else right here.
        const qsizetype at = start + kMaxParagraph;
        qsizetype cut = at;
        for (qsizetype j = at; j > at - 256; --j) {
            if (d[j - 1] == u' ' || d[j - 1] == u'\t') {
                cut = j;
                break;
            }
        }
        if (cut == at && QChar::isLowSurrogate(d[cut]))
            --cut;
        start = cut;
        starts_.push_back(start);
    }
}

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

qsizetype PlainTextViewer::paragraphAt(qsizetype offset) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return std::max<qsizetype>(0, qsizetype(it - starts_.begin()) - 1);
}

int PlainTextViewer::rowHeight() const {
    return std::max(1, fontMetrics().lineSpacing());
}

QTextLayout& PlainTextViewer::layout(qsizetype i) {
    auto it = layouts_.find(i);
    if (it != layouts_.end())
        return *it->second;
    if (layouts_.size() >= kMaxCachedLayouts)
        layouts_.clear();
    auto layout = std::make_unique<QTextLayout>(paragraph(i).toString(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    // Every row is one line spacing high, so a row number is a position on screen.
    const qreal width = layoutWidth_;
    const int height = rowHeight();
    int rows = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, qreal(rows) * height));
        ++rows;
    }
    layout->endLayout();
    ++layoutsMade_;

    rows = std::clamp(rows, 1, int(UINT16_MAX));
    if (knownRows_[size_t(i)] != rows) {
        addToBlock(size_t(i / kBlock), rows - rowsOf(i));
        knownRows_[size_t(i)] = std::uint16_t(rows);
    }
    if (!calibrated_ && rows >= kCalibrationRows) {
        calibrated_ = true;
        const double measured = double(paragraphEnd(i) - starts_[size_t(i)]) / (rows - 0.5);
        if (std::abs(measured - charsPerRow_) > charsPerRow_ / 50) {
            charsPerRow_ = std::max(1.0, measured);
            refreshBlocksFrom(0);
        }
    }
    return *layouts_.emplace(i, std::move(layout)).first->second;
}

int PlainTextViewer::laidOutRows(qsizetype i) {
    return std::max(1, layout(i).lineCount());
}

int PlainTextViewer::estimatedRows(qsizetype i) const {
    // The line break counts as a character: an estimate need not read the text.
    const size_t next = size_t(i) + 1;
    const qsizetype end = next < starts_.size() ? starts_[next] : (text_ ? text_->size() : 0);
    const qsizetype length = end - starts_[size_t(i)];
    if (length <= charsPerRow_)
        return 1;
    return int(std::min<double>(UINT16_MAX, std::ceil(double(length) / charsPerRow_)));
}

int PlainTextViewer::rowsOf(qsizetype i) const {
    const int known = knownRows_[size_t(i)];
    return known ? known : estimatedRows(i);
}

// The width or the font changed: every row count is void. The first character on
// screen stays the first.
void PlainTextViewer::relayout() {
    qsizetype first = starts_[size_t(topParagraph_)];
    if (const QTextLayout& old = layout(topParagraph_); topRow_ > 0 && topRow_ < old.lineCount())
        first += old.lineAt(topRow_).textStart();
    layouts_.clear();
    layoutWidth_ = std::max(1, viewport()->width() - 2 * kMargin);
    resetRowCounts();
    topParagraph_ = paragraphAt(first);
    const QTextLine line =
        layout(topParagraph_).lineForTextPosition(int(first - starts_[size_t(topParagraph_)]));
    topRow_ = line.isValid() ? line.lineNumber() : 0;
}

void PlainTextViewer::resetRowCounts() {
    knownRows_ = std::vector<std::uint16_t>(starts_.size(), 0);
    calibrated_ = false;
    const double average = QFontMetricsF(font()).averageCharWidth();
    charsPerRow_ = std::max(1.0, layoutWidth_ / std::max(1.0, average));
    blockRows_.clear();
    tree_.assign(1, 0);
    refreshBlocksFrom(0);
}

// Recounts the blocks from the one holding `paragraph` to the last, adding or dropping
// blocks as the paragraph count asks.
void PlainTextViewer::refreshBlocksFrom(qsizetype paragraph) {
    const size_t blocks = size_t((paragraphCount() + kBlock - 1) / kBlock);
    while (blockRows_.size() > blocks) {
        blockRows_.pop_back();
        tree_.pop_back();
    }
    for (size_t b = size_t(paragraph / kBlock); b < blocks; ++b) {
        qint64 sum = 0;
        const qsizetype end = std::min(qsizetype(b + 1) * kBlock, paragraphCount());
        for (qsizetype i = qsizetype(b) * kBlock; i < end; ++i)
            sum += rowsOf(i);
        if (b < blockRows_.size()) {
            addToBlock(b, sum - blockRows_[b]);
            continue;
        }
        // A new node i sums the blocks (i - lowbit(i), i] (1-based).
        blockRows_.push_back(sum);
        const size_t i = blockRows_.size();
        tree_.push_back(sum + rowsBeforeBlock(i - 1) - rowsBeforeBlock(i - (i & (~i + 1))));
    }
}

void PlainTextViewer::addToBlock(size_t block, qint64 delta) {
    if (delta == 0)
        return;
    blockRows_[block] += delta;
    for (size_t i = block + 1; i < tree_.size(); i += i & (~i + 1))
        tree_[i] += delta;
}

qint64 PlainTextViewer::rowsBeforeBlock(size_t block) const {
    qint64 sum = 0;
    for (size_t i = block; i > 0; i -= i & (~i + 1))
        sum += tree_[i];
    return sum;
}

qint64 PlainTextViewer::rowOf(qsizetype paragraph) const {
    const size_t block = size_t(paragraph / kBlock);
    qint64 row = rowsBeforeBlock(block);
    for (qsizetype i = qsizetype(block) * kBlock; i < paragraph; ++i)
        row += rowsOf(i);
    return row;
}

qint64 PlainTextViewer::totalRows() const {
    return rowsBeforeBlock(blockRows_.size());
}

std::pair<qsizetype, int> PlainTextViewer::locateRow(qint64 row) const {
    size_t block = 0;
    qint64 rest = std::max<qint64>(0, row);
    for (size_t step = std::bit_floor(blockRows_.size()); step > 0; step /= 2) {
        if (block + step < tree_.size() && tree_[block + step] <= rest) {
            block += step;
            rest -= tree_[block];
        }
    }
    const qsizetype last = paragraphCount() - 1;
    for (qsizetype i = qsizetype(block) * kBlock; i <= last; ++i) {
        const int rows = rowsOf(i);
        if (rest < rows)
            return {i, int(rest)};
        rest -= rows;
    }
    return {last, rowsOf(last) - 1};
}

int PlainTextViewer::visibleRows() const {
    return std::max(1, (viewport()->height() - 2 * kMargin) / rowHeight());
}

void PlainTextViewer::moveRows(qint64 rows) {
    while (rows > 0) {
        const int lines = laidOutRows(topParagraph_);
        if (topRow_ + rows < lines) {
            topRow_ += int(rows);
            break;
        }
        if (topParagraph_ + 1 >= paragraphCount()) {
            topRow_ = lines - 1;
            break;
        }
        rows -= lines - topRow_;
        ++topParagraph_;
        topRow_ = 0;
    }
    while (rows < 0) {
        if (topRow_ + rows >= 0) {
            topRow_ += int(rows);
            break;
        }
        if (topParagraph_ == 0) {
            topRow_ = 0;
            break;
        }
        rows += topRow_ + 1;
        --topParagraph_;
        topRow_ = laidOutRows(topParagraph_) - 1;
    }
}

// The view never shows space below the last row while there are rows above the top.
void PlainTextViewer::keepLastRowDown() {
    const int full = visibleRows();
    // Every paragraph is a row at least: with a screenful of them from the top down, no
    // layout is needed to know. A folder scan sets a new text for every document, and
    // laying out its first screen each time, painted or not, cost more than the reading.
    // (A shorter text is laid out whole, so that the scroll bar knows whether it fits.)
    if (topRow_ == 0 && paragraphCount() - topParagraph_ >= full)
        return;
    const int lines = laidOutRows(topParagraph_);
    topRow_ = std::clamp(topRow_, 0, lines - 1);
    qint64 below = lines - topRow_;
    for (qsizetype i = topParagraph_ + 1; below < full && i < paragraphCount(); ++i)
        below += laidOutRows(i);
    if (below < full)
        moveRows(below - full);
}

// Puts the text's row `row` at the top. Laying out the paragraph found there corrects
// its estimate, which can move the row into the next paragraph: look again until the
// place holds.
void PlainTextViewer::showRow(qint64 row) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto [paragraph, rowIn] = locateRow(row);
        laidOutRows(paragraph);
        const auto settled = locateRow(row);
        topParagraph_ = settled.first;
        topRow_ = settled.second;
        if (settled.first == paragraph && settled.second == rowIn)
            break;
    }
    settle();
}

void PlainTextViewer::settle() {
    keepLastRowDown();
    syncScrollBar();
    viewport()->update();
}

void PlainTextViewer::syncScrollBar() {
    const qint64 full = visibleRows();
    const qint64 maximum = std::max<qint64>(0, totalRows() - full);
    barScale_ = 1 + maximum / INT_MAX;
    const qint64 value = std::min(rowOf(topParagraph_) + topRow_, maximum);
    QScrollBar* bar = verticalScrollBar();
    syncing_ = true;
    bar->setRange(0, int(maximum / barScale_));
    bar->setPageStep(int(std::max<qint64>(1, full / barScale_)));
    bar->setSingleStep(1);
    bar->setValue(int(value / barScale_));
    syncing_ = false;
}

void PlainTextViewer::scrollRows(int rows) {
    moveRows(rows);
    settle();
}

void PlainTextViewer::scrollToStart() {
    topParagraph_ = 0;
    topRow_ = 0;
    settle();
}

void PlainTextViewer::scrollToEnd() {
    topParagraph_ = paragraphCount() - 1;
    topRow_ = laidOutRows(topParagraph_) - 1;
    settle();
}

void PlainTextViewer::scrollToOffset(qsizetype offset) {
    const QRect shown = characterRect(offset);
    if (!shown.isEmpty() && shown.bottom() < viewport()->height())
        return;
    topParagraph_ = paragraphAt(offset);
    const int local = int(offset - starts_[size_t(topParagraph_)]);
    const QTextLine line = layout(topParagraph_).lineForTextPosition(local);
    topRow_ = line.isValid() ? line.lineNumber() : 0;
    settle();
}

QString PlainTextViewer::visibleRow(int row) {
    qint64 wanted = qint64(topRow_) + row;
    for (qsizetype i = topParagraph_; i < paragraphCount() && wanted >= 0; ++i) {
        const int rows = laidOutRows(i);
        if (wanted < rows) {
            const QTextLine line = layout(i).lineAt(int(wanted));
            return paragraph(i).mid(line.textStart(), line.textLength()).toString();
        }
        wanted -= rows;
    }
    return {};
}

void PlainTextViewer::paintEvent(QPaintEvent* event) {
    if (!text_)
        return;
    QPainter painter(viewport());
    const int height = viewport()->height();
    // The top margin stays clear of the row scrolled away above it.
    const QRectF clip = QRectF(event->rect()).intersected(QRectF(0, kMargin, viewport()->width(), height));
    painter.setClipRect(clip);
    const int rowH = rowHeight();
    const qsizetype selStart = selectionStart();
    const qsizetype selEnd = selectionEnd();
    qreal y = kMargin - qreal(topRow_) * rowH;
    for (qsizetype i = topParagraph_; i < paragraphCount() && y < height; ++i) {
        QTextLayout& l = layout(i);
        QList<QTextLayout::FormatRange> selections;
        const qsizetype start = starts_[size_t(i)];
        const qsizetype end = paragraphEnd(i);
        if (selStart < selEnd && selStart <= end && selEnd > start) {
            QTextLayout::FormatRange range;
            range.start = int(std::max(selStart, start) - start);
            range.length = int(std::min(selEnd, end) - start) - range.start;
            range.format.setBackground(palette().highlight());
            range.format.setForeground(palette().highlightedText());
            selections << range;
        }
        l.draw(&painter, QPointF(kMargin, y), selections, clip);
        y += qreal(std::max(1, l.lineCount())) * rowH;
    }
}

qsizetype PlainTextViewer::offsetAt(const QPoint& point) {
    if (!text_)
        return 0;
    const int rowH = rowHeight();
    qreal y = kMargin - qreal(topRow_) * rowH;
    for (qsizetype i = topParagraph_; i < paragraphCount(); ++i) {
        const int rows = laidOutRows(i);
        const qreal bottom = y + qreal(rows) * rowH;
        if (point.y() < bottom || i + 1 == paragraphCount() || bottom >= viewport()->height()) {
            const int row = std::clamp(int(std::floor((point.y() - y) / rowH)), 0, rows - 1);
            const QTextLine line = layout(i).lineAt(row);
            return starts_[size_t(i)] + line.xToCursor(point.x() - kMargin);
        }
        y = bottom;
    }
    return text_->size();
}

QRect PlainTextViewer::characterRect(qsizetype offset) {
    if (!text_ || offset < 0 || offset > text_->size())
        return {};
    const qsizetype target = paragraphAt(offset);
    if (target < topParagraph_)
        return {};
    const int rowH = rowHeight();
    const int height = viewport()->height();
    qreal y = kMargin - qreal(topRow_) * rowH;
    for (qsizetype i = topParagraph_; i < target; ++i) {
        y += qreal(laidOutRows(i)) * rowH;
        if (y >= height)
            return {};
    }
    const int local = int(offset - starts_[size_t(target)]);
    const QTextLine line = layout(target).lineForTextPosition(local);
    if (!line.isValid())
        return {};
    const qreal x = line.cursorToX(local);
    const qreal next = local < line.textStart() + line.textLength() ? line.cursorToX(local + 1) : x + 1;
    const QRectF rect(kMargin + std::min(x, next), y + line.y(), std::max<qreal>(1, std::abs(next - x)),
                      rowH);
    if (rect.bottom() <= 0 || rect.top() >= height)
        return {};
    return rect.toAlignedRect();
}

QString PlainTextViewer::selectedText() const {
    if (!text_)
        return {};
    return text_->mid(selectionStart(), selectionEnd() - selectionStart());
}

void PlainTextViewer::select(qsizetype anchor, qsizetype cursor) {
    const qsizetype size = text_ ? text_->size() : 0;
    anchor_ = std::clamp<qsizetype>(anchor, 0, size);
    cursor_ = std::clamp<qsizetype>(cursor, 0, size);
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextSelectionEvent event(this, int(selectionStart()), int(selectionEnd()));
        event.setCursorPosition(int(cursor_));
        QAccessible::updateAccessibility(&event);
    }
}

void PlainTextViewer::selectAll() {
    select(0, text_ ? text_->size() : 0);
}

void PlainTextViewer::copy() const {
    const QString selected = selectedText();
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected);
}

void PlainTextViewer::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (std::max(1, viewport()->width() - 2 * kMargin) != layoutWidth_)
        relayout();
    settle();
}

void PlainTextViewer::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        relayout();
        settle();
    }
}

void PlainTextViewer::wheelEvent(QWheelEvent* event) {
    // Rows as the system's setting says (three by default) for each notch of 120;
    // finer wheels add up.
    wheelRemainder_ += event->angleDelta().y() * QApplication::wheelScrollLines();
    const int rows = wheelRemainder_ / 120;
    wheelRemainder_ -= rows * 120;
    if (rows != 0)
        scrollRows(-rows);
    event->accept();
}

void PlainTextViewer::keyPressEvent(QKeyEvent* event) {
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->key() == Qt::Key_Down) {
        scrollRows(1);
    } else if (event->key() == Qt::Key_Up) {
        scrollRows(-1);
    } else if (event->key() == Qt::Key_PageDown) {
        scrollRows(visibleRows());
    } else if (event->key() == Qt::Key_PageUp) {
        scrollRows(-visibleRows());
    } else if (event->key() == Qt::Key_Home && control) {
        scrollToStart();
    } else if (event->key() == Qt::Key_End && control) {
        scrollToEnd();
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void PlainTextViewer::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype at = offsetAt(event->position().toPoint());
    select(at, at);
}

void PlainTextViewer::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    select(anchor_, offsetAt(event->position().toPoint()));
}

void PlainTextViewer::contextMenuEvent(QContextMenuEvent* event) {
    ExecTextMenu(
        this, event->globalPos(), anchor_ != cursor_, [this] { copy(); }, [this] { selectAll(); });
}

} // namespace ravelin
