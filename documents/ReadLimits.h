#pragma once

// What reading may cost: per member, per input, in bytes, members and processor time.

#include <cstdint>

namespace ravelin::documents {

// How deep the parts of one mail message are read inside one another: as deep as GMime's
// parser follows them.
inline constexpr int kMaxMimeNesting = 1024;

struct ReadLimits {
    std::uint64_t maxMemberSize = std::uint64_t{1} << 30;
    double maxRatio = 100;
    // A member may always expand this far, whatever its compressed size: small files
    // of repeated text compress beyond any sensible ratio.
    std::uint64_t ratioFloor = std::uint64_t{1} << 20;
    // What one top-level input may cost, all its archives and their members together:
    // members, and bytes expanded (maxRatio times the input's size, plus budgetFloor).
    std::uint64_t maxMembers = std::uint64_t{1} << 20;
    std::uint64_t budgetFloor = std::uint64_t{64} << 20;
    // And processor time: this many seconds, and one more for each MiB of the input, so
    // that a large input read at the pace of a slow format (a PDF of dense pages) is not
    // cut short while one that only spins is.
    double maxCpuSeconds = 60;
};

} // namespace ravelin::documents
