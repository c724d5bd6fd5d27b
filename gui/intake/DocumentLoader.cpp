#include "gui/intake/DocumentLoader.h"

#include "base/Error.h"
#include "documents/RtfReader.h"
#include "documents/TextDecoding.h"
#include "gui/common/FileError.h"
#include "gui/intake/MainText.h"
#include "gui/intake/RtfDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

namespace ravelin {

namespace {

[[noreturn]] void cannotRead(const QString& path, const QString& reason) {
    throw Error(QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(path, reason));
}

} // namespace

QByteArray ReadDocumentFile(const QString& path) {
    // A folder opens like a file on some systems and reads as nothing.
    const QFileInfo info(path);
    if (info.isDir())
        cannotRead(path, QStringLiteral("это папка"));
    // A pipe would keep the read waiting for a writer, a device could feed it forever.
    if (info.exists() && !info.isFile())
        cannotRead(path, QStringLiteral("это не обычный файл"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        cannotRead(path, FileErrorReason(file));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        cannotRead(path, FileErrorReason(file));
    return bytes;
}

void LoadDocument(MainText& mainText, const QString& path) {
    LoadDocument(mainText, ReadDocumentFile(path));
}

void LoadDocument(MainText& mainText, const QByteArray& bytes) {
    if (!IsRtf(bytes)) {
        mainText.setPlainText(DecodeText(bytes));
        return;
    }
    RtfContent content = ReadRtf(bytes);
    if (content.text.size() > MainText::kMaxRichChars) {
        mainText.setPlainText(std::move(content.text));
        return;
    }
    auto document = BuildRtfDocument(content);
    mainText.setRichDocument(std::move(document), std::move(content.text));
}

} // namespace ravelin
