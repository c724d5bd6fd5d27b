/*
 * Replaces the main text with a whole file, read in one go and decoded as UTF-8; a file that
 * cannot be opened throws Error first.
 */
#include "DocumentLoader.h"

#include "Error.h"
#include "MainText.h"

#include <QFile>

namespace ravelin {

void LoadDocument(MainText& mainText, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    LoadDocument(mainText, file.readAll());
}

void LoadDocument(MainText& mainText, const QByteArray& bytes) {
    mainText.setPlainText(QString::fromUtf8(bytes));
}

} // namespace ravelin
