#pragma once

#include "cli/CliOptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ravelin::cli {

// How one output format (--format) writes the report's lines: each call appends whole
// lines to `to`. One class per format, in Formatters.cpp.
class Formatter {
public:
    virtual ~Formatter() = default;
    // What comes before the rest (a byte-order mark, a line naming the fields), if any.
    virtual void begin(std::string& to) = 0;
    // An address found in `document`, at byte `offset`, on line `line` (0 when lines are
    // not counted).
    virtual void address(std::string& to, std::string_view address, std::string_view document,
                         std::uint64_t offset, std::uint64_t line) = 0;
    // A document with the number of its addresses (--count-per-file).
    virtual void documentCount(std::string& to, std::string_view document, std::uint64_t count) = 0;
    // A document's name on a line of its own (-l, --files-without-match).
    virtual void name(std::string& to, std::string_view name) = 0;
    // The number of addresses of the whole run (-c).
    virtual void total(std::string& to, std::uint64_t count) = 0;
};

// The formatter of options.format, set up for the rest of the options.
std::unique_ptr<Formatter> MakeFormatter(const Options& options);

} // namespace ravelin::cli
