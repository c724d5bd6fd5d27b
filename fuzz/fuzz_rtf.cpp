// Feeds arbitrary bytes to the RTF reader and builds the shown document from the result.
#include "documents/RtfReader.h"
#include "gui/intake/RtfDocument.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reader sees every input, not only those that begin with "{\rtf".
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ravelin::RtfContent content = ravelin::ReadRtf(bytes);
    // Output in proportion to the input.
    if (size_t(content.text.size()) > size + 1 || content.paragraphs.size() > size + 1 ||
        content.runs.size() > size + 1)
        std::abort();
    qsizetype previous = -1;
    for (const auto& p : content.paragraphs) {
        if (p.end < previous || p.end > content.text.size())
            std::abort();
        previous = p.end;
    }
    if (content.paragraphs.empty() || content.paragraphs.back().end != content.text.size())
        std::abort();
    const auto document = ravelin::BuildRtfDocument(content);
    // The document gives back no-break spaces as spaces.
    QString expected = content.text;
    expected.replace(QChar::Nbsp, QLatin1Char(' '));
    if (document->toPlainText() != expected)
        std::abort();
    return 0;
}
