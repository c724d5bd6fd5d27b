/*
 * Keeps the plain string and the optional rich document together and signals listeners after each
 * change, so their slots read the finished state.
 */
#include "MainText.h"

#include <QTextCursor>
#include <QTextDocument>

namespace ravelin {

MainText::MainText(QObject* parent) : QObject(parent) {}
// Defaulted here because unique_ptr needs the complete QTextDocument type to delete it.
MainText::~MainText() = default;

void MainText::setPlainText(QString text) {
    rich_.reset();
    plain_ = std::move(text);
    emit reset();
}

void MainText::setRichDocument(std::unique_ptr<QTextDocument> document, QString plain) {
    rich_ = std::move(document);
    plain_ = std::move(plain);
    emit reset();
}

void MainText::clear() {
    rich_.reset();
    plain_.clear();
    emit reset();
}

void MainText::append(QStringView text) {
    const qsizetype from = plain_.size();
    if (!plain_.isEmpty())
        plain_.append(QLatin1Char('\n'));
    plain_.append(text);
    if (rich_) {
        QTextCursor cursor(rich_.get());
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        cursor.insertText(text.toString());
    }
    // With "ab" held, appending "c" sends 2, the index of the new line break.
    emit appended(from);
}

} // namespace ravelin
