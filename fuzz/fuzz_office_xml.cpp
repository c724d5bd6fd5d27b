// Feeds arbitrary bytes to the office-document XML text reader, whole and in two pieces
// cut where the input says, and holds it to the QXmlStreamReader reader it replaced:
// the pieces change nothing, a fault is reported only where that reader saw one, and
// every address its text holds is in the new reader's text (but, in damaged XML, one
// the fault cut off).
#include "OfficeXmlReference.h"
#include "documents/OfficeXml.h"
#include "matcher/AddressPattern.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Read {
    std::string text;
    std::string fault;
};

Read readNew(std::string_view xml, std::size_t cut) {
    Read r;
    ravelin::documents::OfficeXmlText reader([&](std::string_view t) { r.text += t; });
    reader.feed(xml.substr(0, cut));
    reader.feed(xml.substr(cut));
    r.fault = reader.finish();
    return r;
}

std::vector<std::string> addresses(const std::string& text) {
    std::vector<std::string> found;
    for (const auto& span : ravelin::FindAddresses(text))
        found.push_back(text.substr(span.pos, span.len));
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    // The first byte says where the rest is cut in two.
    const std::string_view xml(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Read whole = readNew(xml, xml.size());
    const Read cut = readNew(xml, std::min<std::size_t>(xml.size(), data[0] * xml.size() / 255));
    if (whole.text != cut.text || whole.fault != cut.fault)
        std::abort();
    // References expand to a few bytes at most.
    if (whole.text.size() > 4 * xml.size() + 16)
        std::abort();

    Read old;
    old.fault = ravelin::test::AppendReferenceOfficeXmlText(xml, old.text);
    // (The old reader passes over the odd byte that ends UTF-16 cut short; the new one
    // reports it.)
    const bool utf16 = xml.size() >= 2 && ((xml[0] == '<' && xml[1] == 0) || (xml[0] == 0 && xml[1] == '<') ||
                                           xml.starts_with("\xFF\xFE") || xml.starts_with("\xFE\xFF"));
    if (old.fault.empty() && !whole.fault.empty() && !(utf16 && xml.size() % 2 == 1))
        std::abort();
    // The old reader expands entities a document type declares; the new one leaves them out.
    if (xml.find("<!ENTITY") != std::string_view::npos)
        return 0;
    // Where the XML is damaged, the old reader stopped at the fault, and the new one goes on
    // after it on a new line; but a fault the new one does not check for (it checks the
    // ones a damaged part shows, not every rule of XML) lets the text after it run on,
    // which may lengthen the address the old text ended with. That one is left out, and
    // so is one followed only by characters an address may hold (the old reader drops
    // the text it held when the fault came, which the new one keeps).
    std::string_view oldText = old.text;
    if (!old.fault.empty()) {
        const auto spans = ravelin::FindAddresses(oldText);
        if (!spans.empty()) {
            const std::string_view rest = oldText.substr(spans.back().pos + spans.back().len);
            if (ravelin::AddressRunLength(rest) == rest.size())
                oldText = oldText.substr(0, spans.back().pos);
        }
    }
    const auto before = addresses(std::string(oldText));
    const auto after = addresses(whole.text);
    if (!std::includes(after.begin(), after.end(), before.begin(), before.end()))
        std::abort();
    return 0;
}
