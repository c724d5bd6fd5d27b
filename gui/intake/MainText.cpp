#include "gui/intake/MainText.h"

#include "base/MemoryHints.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>

namespace ravelin {

MainText::MainText(QObject* parent) : QObject(parent) {}
MainText::~MainText() = default;

// The old document dies only after the views have let go of it in their reset handlers.
void MainText::setPlainText(QString text) {
    const auto old = std::move(rich_);
    plain_ = std::move(text);
    emit reset();
}

void MainText::setRichDocument(std::unique_ptr<QTextDocument> document, QString plain) {
    const auto old = std::move(rich_);
    rich_ = std::move(document);
    plain_ = std::move(plain);
    emit reset();
}

void MainText::clear() {
    const auto old = std::move(rich_);
    plain_.clear();
    emit reset();
}

void MainText::append(QStringView text) {
    // Growing the storage below would pull a piece of the text itself from under `text`.
    const std::less<const QChar*> before;
    if (!before(text.data(), plain_.constData()) && before(text.data(), plain_.constData() + plain_.size())) {
        append(text.toString());
        return;
    }
    const qsizetype from = plain_.size();
    if (from == 0 && text.isEmpty()) {
        // One empty line is still a line: the text is no longer empty.
        append(u"\n");
        return;
    }
    const qsizetype needed = from + (from > 0 ? 1 : 0) + text.size();
    if (needed > plain_.capacity()) {
        // Grown here rather than inside append() so the new block can be advised before
        // anything is written to it.
        plain_.reserve(std::max(needed, plain_.capacity() * 2));
        memory::preferLargePages(plain_.data_ptr().d_ptr());
    }
    if (!plain_.isEmpty())
        plain_.append(QLatin1Char('\n'));
    plain_.append(text);
    if (!rich_) {
        emit appended(from);
        return;
    }
    if (plain_.size() > kMaxRichChars) {
        const auto old = std::move(rich_);
        emit reset();
        return;
    }
    // Pages arrive with CR LF line ends; the document wants one paragraph per line.
    QString lines = text.toString();
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextCursor cursor(rich_.get());
    cursor.movePosition(QTextCursor::End);
    if (from > 0)
        cursor.insertBlock();
    cursor.insertText(lines);
    emit appended(from);
}

} // namespace ravelin
