#pragma once

#include <string>
#include <string_view>

namespace ravelin::documents {

// Appends the text of one XML part of an office document (.docx, .xlsx, .pptx, .odt,
// .ods, .odp) to `text` as UTF-8: the runs of a paragraph joined as they are shown, so
// that an address split across formatting runs is found whole; paragraphs, cells and
// line breaks as line breaks; entities decoded; "mailto:" link targets on lines of
// their own. Returns an empty string, or what was wrong with the XML (the text before
// the fault is kept).
std::string AppendOfficeXmlText(std::string_view xml, std::string& text);

} // namespace ravelin::documents
