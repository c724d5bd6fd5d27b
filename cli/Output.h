#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace ravelin::cli {

// Buffered output to a stream; remembers the first failure, after which nothing more
// is written. A closed pipe ends the process as SIGPIPE would: quietly, status 141.
// What is written goes to the stream whole, at the end of a line, never left half in the
// C library's buffer: a progress line drawn meanwhile would cut the line in two.
class Output {
public:
    explicit Output(std::FILE* to);
    void write(std::string_view s) {
        if (buffer_.size() + s.size() > kSize)
            drain();
        if (s.size() > kSize)
            put(s);
        else
            buffer_.append(s);
    }
    bool flush();
    // Between writes, now and then: a pipe whose reader has gone ends the run as a write
    // would, also while a long input gives nothing to write.
    void checkReader();
    bool ok() const { return ok_; }
    // Bytes handed to the stream so far.
    std::uint64_t written() const { return written_; }
    // Called when a write finds the reading end of a pipe closed; by default it ends the
    // process by SIGPIPE, which the mail module's libraries set to be ignored.
    static void BrokenPipe();
    // Called before anything reaches the stream (the progress display clears its line).
    void (*beforeWrite)(void*) = nullptr;
    void* beforeWriteData = nullptr;
    const std::string& error() const { return error_; }

private:
    static constexpr std::size_t kSize = std::size_t{1} << 16;
    void drain();
    void put(std::string_view s);
    void failed();
    std::FILE* to_;
    std::string buffer_;
    std::string error_;
    std::uint64_t written_ = 0;
    bool ok_ = true;
    bool piped_;
    std::chrono::steady_clock::time_point checked_{};
};

} // namespace ravelin::cli
