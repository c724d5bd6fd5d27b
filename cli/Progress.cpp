/*
 * Redraws one terminal line of running totals, at most every 200 ms, and erases it on clear().
 */
#include "cli/Progress.h"

#include <cstdio>

namespace ravelin::cli {

void Progress::show(std::uint64_t written) {
    if (!enabled_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Comes before the returns below, so new output restarts the kQuiet wait even on a call that
    // draws nothing.
    if (written != written_) {
        written_ = written;
        wrote_ = now;
    }
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // Past this test seconds is at least 1, so the rate never divides by zero.
    if (seconds < 1 || now - last_ < std::chrono::milliseconds(200) ||
        (outputPiped_ && now - wrote_ < kQuiet))
        return;
    last_ = now;
    const double mb = static_cast<double>(bytes_) / 1e6;
    std::fprintf(stderr, "\r%llu files, %.1f MB, %llu addresses, %.1f MB/s\x1b[K",
                 static_cast<unsigned long long>(files_), mb, static_cast<unsigned long long>(addresses_),
                 mb / seconds);
    std::fflush(stderr);
    shown_ = true;
}

void Progress::clear() {
    if (!shown_)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

} // namespace ravelin::cli
