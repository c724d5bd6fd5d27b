// office_xml_compare FILE...: the office XML reader against the QXmlStreamReader reader
// it replaced, on the XML parts of office documents (or on XML files as they are). For
// each part: every address the old reader's text holds is in the new one's; the new
// reader gives the same text and fault whatever pieces the part comes in; it reports a
// fault only where the old one did. Prints each difference and a summary line; exits 1
// when an address is lost, the pieces change the text, or a fault is new.
#include "OfficeXmlReference.h"
#include "documents/OfficeXml.h"

#include "matcher/AddressScanner.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// What one reader made of one part: the pieces its sink was given, joined in order, and the
// message from finish(), empty when there was no fault.
struct Read {
    std::string text;
    std::string fault;
};

// Feeds the part in steps of `piece` bytes. `piece` must be above zero, or the loop would not
// advance; substr cuts the last step to what is left, so 10 bytes in steps of 7 go in as 7 and 3.
Read readNew(std::string_view xml, std::size_t piece) {
    Read r;
    ravelin::documents::OfficeXmlText reader([&](std::string_view t) { r.text += t; });
    for (std::size_t at = 0; at < xml.size(); at += piece)
        reader.feed(xml.substr(at, piece));
    r.fault = reader.finish();
    return r;
}

Read readOld(std::string_view xml) {
    Read r;
    ravelin::test::ReferenceOfficeXmlText reader([&](std::string_view t) { r.text += t; });
    for (std::size_t at = 0; at < xml.size(); at += 1 << 16)
        reader.feed(xml.substr(at, 1 << 16));
    r.fault = reader.finish();
    return r;
}

// A multiset, so that an address found twice counts twice. Each match is an offset and a length
// into out.addresses; the strings are copied out because `out` ends with this call.
std::multiset<std::string> addresses(const std::string& text) {
    ravelin::AddressScanner scanner(1 << 16, false);
    ravelin::UnitResult out;
    scanner.begin(out, "x");
    scanner.feed(text);
    scanner.finish();
    std::multiset<std::string> found;
    for (const auto& m : out.matches)
        found.insert(out.addresses.substr(m.at, m.len));
    return found;
}

// Sums over every part of every file named. `failures` counts parts, not differences.
struct Totals {
    int parts = 0, sameText = 0, oldFaults = 0, bothFaults = 0, failures = 0;
    std::size_t oldAddresses = 0, newAddresses = 0;
};

void compare(const std::string& name, const std::string& xml, Totals& t) {
    ++t.parts;
    const Read old = readOld(xml);
    // A step one longer than the part puts all of it into a single feed, the result the smaller
    // pieces are held to below.
    const Read whole = readNew(xml, xml.size() + 1);
    const auto oldFound = addresses(old.text);
    const auto newFound = addresses(whole.text);
    t.oldAddresses += oldFound.size();
    t.newAddresses += newFound.size();
    bool failed = false;
    // Counts are compared, not mere presence: an address the old text holds twice and the new one
    // once is lost. Extra addresses in the new text are no failure. The first loss ends the loop,
    // so a part prints at most one.
    for (const std::string& a : oldFound)
        if (oldFound.count(a) > newFound.count(a)) {
            std::cout << name << ": lost " << a << "\n";
            failed = true;
            break;
        }
    // Pieces of one byte put a boundary inside every tag, entity and multi-byte character; 7 and
    // 4093 are no powers of two, so their cuts drift against aligned offsets.
    for (std::size_t piece : {std::size_t{1} << 16, std::size_t{1}, std::size_t{7}, std::size_t{4093}}) {
        const Read r = readNew(xml, piece);
        if (r.text != whole.text || r.fault != whole.fault) {
            std::cout << name << ": in pieces of " << piece << " the text or fault differs (" << r.fault
                      << " / " << whole.fault << ")\n";
            failed = true;
        }
    }
    if (old.fault.empty() && !whole.fault.empty()) {
        std::cout << name << ": a fault the old reader did not see: " << whole.fault << "\n";
        failed = true;
    }
    // A fault of the old reader is printed and counted but does not fail the part, whether or not
    // the new one reports it too.
    if (!old.fault.empty()) {
        ++t.oldFaults;
        t.bothFaults += !whole.fault.empty();
        std::cout << name << ": old fault: " << old.fault
                  << "; new: " << (whole.fault.empty() ? "none" : whole.fault) << "\n";
    }
    // Different text alone is no failure either: it only keeps the part out of `sameText`.
    if (old.text == whole.text)
        ++t.sameText;
    else if (std::getenv("OFFICE_XML_COMPARE_TEXT"))
        std::cout << name << ": text differs\n--- old\n" << old.text << "\n--- new\n" << whole.text << "\n";
    else
        std::cout << name << ": text differs, addresses the same\n";
    t.failures += failed;
}

// False only when the archive cannot be opened, before any part is counted, so main can still
// compare the file's bytes as XML.
bool readZip(const std::string& path, Totals& t) {
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, path.c_str(), 1 << 16) != ARCHIVE_OK) {
        archive_read_free(a);
        return false;
    }
    archive_entry* e;
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
        const char* p = archive_entry_pathname(e);
        // Copied, as the entry and its name belong to the archive and are reused by the next
        // header.
        const std::string member = p ? p : "";
        if (!ravelin::documents::IsOfficeTextPart(member))
            continue;
        std::string xml;
        char buffer[1 << 16];
        la_ssize_t n;
        while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0)
            xml.append(buffer, static_cast<std::size_t>(n));
        compare(path + ":" + member, xml, t);
    }
    archive_read_free(a);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Totals t;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.starts_with("PK") && readZip(argv[i], t))
            continue;
        compare(argv[i], bytes, t);
    }
    std::cout << "office_xml_compare: " << t.parts << " parts, " << t.sameText
              << " with the same text, addresses " << t.oldAddresses << " old, " << t.newAddresses << " new; "
              << t.oldFaults << " damaged (" << t.bothFaults << " reported by both); " << t.failures
              << " failed\n";
    // The status is 1 however many parts failed: a count of 256 would reach a POSIX shell as 0.
    return t.failures ? 1 : 0;
}
