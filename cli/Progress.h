#pragma once

#include <chrono>
#include <cstdint>

namespace ravelin::cli {

// A line on standard error, kept up to date, when it is a terminal and the run is long.
// When the output goes into a pipe, whatever reads it may write to the same terminal,
// later and out of our sight: the line is drawn only once the output has been quiet for a
// while, so that it does not land in the middle of a line passed on after it.
class Progress {
public:
    Progress(bool enabled, bool outputPiped)
        : enabled_(enabled), outputPiped_(outputPiped), start_(std::chrono::steady_clock::now()) {}
    ~Progress() { clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void add(std::uint64_t files, std::uint64_t bytes, std::uint64_t addresses) {
        files_ += files;
        bytes_ += bytes;
        addresses_ = addresses;
    }
    // `written`: the bytes of output so far.
    void show(std::uint64_t written);
    void clear();
    static void clearFor(void* self) { static_cast<Progress*>(self)->clear(); }
    bool enabled() const { return enabled_; }

private:
    static constexpr std::chrono::milliseconds kQuiet{500};
    bool enabled_;
    bool outputPiped_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point wrote_{};
    std::uint64_t written_ = 0;
    std::chrono::steady_clock::time_point last_{};
    std::uint64_t files_ = 0;
    std::uint64_t bytes_ = 0;
    std::uint64_t addresses_ = 0;
};

} // namespace ravelin::cli
