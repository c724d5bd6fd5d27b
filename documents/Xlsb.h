#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ravelin::documents {

// The text of one binary part of an Excel binary workbook (.xlsb): its records read as
// the part expands. The strings of the records that hold a workbook's text (shared
// strings, cells' own strings and formulas' results, comments and their authors,
// hyperlinks, sheet names) are decoded whole, each on a line of its own; every other
// record, and what a known one holds beyond its strings, gives its UTF-16LE runs
// (Utf16Runs), so that text in a record this reader does not know is not lost; so does a
// known record whose strings do not fit it (a writer that lays it out otherwise). A record
// header that cannot be one, or a part cut short, is damage: the rest of the part is read
// for its UTF-16LE runs, and finish() says what was wrong.
class XlsbText {
public:
    explicit XlsbText(std::function<void(std::string_view)> sink);
    ~XlsbText();
    XlsbText(const XlsbText&) = delete;
    XlsbText& operator=(const XlsbText&) = delete;

    // The next bytes of the part.
    void feed(std::string_view bytes);
    // Empty, or what was wrong with the records (all the text was given even so).
    std::string finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether a member of an office document is a part of records that may hold text: the
// .bin parts of a workbook, less its macros, embedded objects and printer settings.
bool IsXlsbPart(std::string_view path);

} // namespace ravelin::documents
