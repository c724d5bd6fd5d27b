// The glue to the program's own RTF reader (see Formats.h).
#include "Formats.h"

#include "RtfReader.h"

namespace ravelin::cli {

void ReadRtfText(DocumentReader& reader, UnitResult& out, const std::string& name, std::string_view bytes) {
    const RtfContent content = ReadRtf(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    const QByteArray text = content.text.toUtf8();
    reader.scanText(out, name, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

} // namespace ravelin::cli
