#include "OfficeXml.h"

#include <QXmlStreamReader>

#include <array>

namespace ravelin::documents {
namespace {

const QString kOdfText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

bool oneOf(QStringView name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == QLatin1StringView(n))
            return true;
    return false;
}

void append(std::string& text, QStringView s) {
    text += s.toUtf8().toStdString();
}

} // namespace

std::string AppendOfficeXmlText(std::string_view xml, std::string& text) {
    QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size())));
    // Whitespace between elements is layout of the XML file, except inside the
    // elements that hold text.
    int inText = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = reader.name();
            const bool odf = reader.namespaceUri() == kOdfText;
            if (name == u"t" || (odf && oneOf(name, {"p", "h", "span", "a"})))
                ++inText;
            if (oneOf(name, {"tab"}))
                text += '\t';
            else if (oneOf(name, {"br", "cr", "line-break"}))
                text += '\n';
            else if (odf && name == u"s")
                text += ' ';
            for (const QXmlStreamAttribute& a : reader.attributes()) {
                const QStringView n = a.name();
                if ((n == u"href" || n == u"Target") &&
                    a.value().startsWith(u"mailto:", Qt::CaseInsensitive)) {
                    text += '\n';
                    append(text, a.value());
                    text += '\n';
                }
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QStringView name = reader.name();
            const bool odf = reader.namespaceUri() == kOdfText;
            if (name == u"t" || (odf && oneOf(name, {"p", "h", "span", "a"})))
                --inText;
            // Paragraphs, shared strings, cells, table cells and rows end a line.
            if (oneOf(name, {"p", "h", "si", "c", "tc", "tr", "row", "table-cell", "list-item"}))
                text += '\n';
            break;
        }
        case QXmlStreamReader::Characters:
            if (inText > 0 || !reader.isWhitespace())
                append(text, reader.text());
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return reader.errorString().toStdString() + " (line " + std::to_string(reader.lineNumber()) + ")";
    return {};
}

} // namespace ravelin::documents
