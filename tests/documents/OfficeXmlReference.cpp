// The reader of office XML the tool had before its own tokenizer, on QXmlStreamReader:
// kept as the reference the tokenizer is held to (office_xml_compare, the fuzz target).
#include "OfficeXmlReference.h"

#include <QXmlStreamReader>

namespace ravelin::test {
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

struct ReferenceOfficeXmlText::State {
    std::function<void(std::string_view)> sink;
    QXmlStreamReader reader;
    std::string text; // what the XML read so far gave and the sink has not had
    bool fed = false;
    // Whitespace between elements is layout of the XML file, except inside the
    // elements that hold text.
    int inText = 0;

    void drain() {
        while (!reader.atEnd())
            token(reader.readNext());
        if (!text.empty()) {
            sink(text);
            text.clear();
        }
    }

    void token(QXmlStreamReader::TokenType type) {
        switch (type) {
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
};

ReferenceOfficeXmlText::ReferenceOfficeXmlText(std::function<void(std::string_view)> sink)
    : state_(std::make_unique<State>()) {
    state_->sink = std::move(sink);
}

ReferenceOfficeXmlText::~ReferenceOfficeXmlText() = default;

void ReferenceOfficeXmlText::feed(std::string_view xml) {
    if (xml.empty())
        return;
    state_->fed = state_->fed || xml.find_first_not_of(" \t\r\n") != std::string_view::npos;
    // The reader takes its own copy of the piece and lets it go once read.
    state_->reader.addData(QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
    state_->drain();
}

std::string ReferenceOfficeXmlText::finish() {
    QXmlStreamReader& reader = state_->reader;
    if (!state_->fed || !reader.hasError())
        return {};
    return reader.errorString().toStdString() + " (line " + std::to_string(reader.lineNumber()) + ")";
}

std::string AppendReferenceOfficeXmlText(std::string_view xml, std::string& text) {
    ReferenceOfficeXmlText reader([&](std::string_view piece) { text += piece; });
    reader.feed(xml);
    return reader.finish();
}

} // namespace ravelin::test
