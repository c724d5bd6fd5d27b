#pragma once
// What every ravelin-extract reader must give back, whatever its input.
#include "documents/DocumentReader.h"
#include "documents/FormatReader.h"
#include "gui/addresses/AddressStrings.h"
#include "matcher/UnitResult.h"

#include <cstdlib>
#include <string_view>

namespace ravelin::fuzz {

// Every reported address is one whole match of the pattern, inside a known document,
// and every message names something.
inline void CheckResult(const UnitResult& r) {
    for (const UnitResult::Match& m : r.matches) {
        if (m.document >= r.documentCount() || m.at + m.len > r.addresses.size())
            std::abort();
        const std::string_view a(r.addresses.data() + m.at, m.len);
        const auto spans = FindAddresses(a);
        if (spans.size() != 1 || spans[0].pos != 0 || spans[0].len != a.size())
            std::abort();
    }
    for (const UnitResult::Message& m : r.messages)
        if (m.text.empty())
            std::abort();
}

// One document of the given kind read whole by `read` from memory, with a small member
// limit; whatever it meets, its document ends and its result holds.
inline void ReadDocument(documents::FormatReader read, std::string_view bytes, documents::DocumentKind kind) {
    AddressScanner scanner(4096, true);
    documents::ReadLimits limits;
    limits.maxMemberSize = std::uint64_t{4} << 20;
    documents::DocumentReader reader(scanner, limits);
    UnitResult out;
    const std::string name = "d";
    try {
        documents::MemorySource source(bytes);
        read(reader, out, {name, {}, source, kind, 0});
    } catch (const documents::ReadError&) {
    } catch (const documents::SourceError&) {
    } catch (const documents::BudgetError&) {
        // All it held expanded past the input's budget: given up, as the tool gives it up.
    }
    if (scanner.active())
        std::abort();
    CheckResult(out);
}

} // namespace ravelin::fuzz
