#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ravelin::documents {

// The text of one XML part of an office document (.docx, .xlsx, .pptx, .odt, .ods, .odp)
// as UTF-8, read as the part expands, so that memory follows the text and not the XML:
// the runs of a paragraph joined as they are shown, so that an address split across
// formatting runs is found whole; paragraphs, cells and line breaks as line breaks;
// entities decoded; "mailto:" link targets on lines of their own. Each piece of text
// goes to `sink` as soon as the XML before it is read.
class OfficeXmlText {
public:
    explicit OfficeXmlText(std::function<void(std::string_view)> sink);
    ~OfficeXmlText();
    OfficeXmlText(const OfficeXmlText&) = delete;
    OfficeXmlText& operator=(const OfficeXmlText&) = delete;

    // The next bytes of the XML.
    void feed(std::string_view xml);
    // Empty, or what was wrong with the XML (the text before the fault was given).
    // An empty part is none of the document's text, and no fault.
    std::string finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether a member of an office document holds its text, or may: its XML, less what is
// configuration, settings, a list of the package's parts or a picture's preview.
bool IsOfficeTextPart(std::string_view path);

// The text of a whole XML part appended to `text`; returns what finish() does.
std::string AppendOfficeXmlText(std::string_view xml, std::string& text);

} // namespace ravelin::documents
