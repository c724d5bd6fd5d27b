// The glue to the program's own RTF reader (see Formats.h).
#include "documents/FormatReader.h"

#include "documents/RtfReader.h"

namespace ravelin::documents {

void ReadRtfText(DocumentReader& reader, UnitResult& out, const Document& document) {
    const std::string bytes = reader.readAll(document.rest, document.head);
    const std::string& name = document.name;
    const RtfContent content = ReadRtf(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    const QByteArray text = content.text.toUtf8();
    reader.scanText(out, name, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

} // namespace ravelin::documents
