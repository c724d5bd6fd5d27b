/*
 * Gathers output in one buffer and passes it to an unbuffered stream. Writes, flushes and the
 * check for a vanished pipe reader all report errors through failed(), which turns further writing
 * off.
 */
#include "cli/Output.h"

#include "cli/ConsoleText.h"
#include "documents/FileAccess.h"

#include <cerrno>
#include <csignal>
#include <cstring>

namespace ravelin::cli {

Output::Output(std::FILE* to) : to_(to), piped_(IsPipe(to)) {
    buffer_.reserve(kSize);
    // The buffer here is the only one: lines reach the stream whole.
    std::setvbuf(to_, nullptr, _IONBF, 0);
}

void Output::BrokenPipe() {
#ifdef SIGPIPE
    // The default action comes first: raising an ignored signal would do nothing.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
#endif
}

void Output::failed() {
    // Saved at once, as the calls below may change errno before the EPIPE test.
    const int error = errno;
    ok_ = false;
    error_ = std::strerror(error);
    buffer_.clear();
    if (error == EPIPE)
        BrokenPipe();
}

void Output::put(std::string_view s) {
    if (ok_ && !s.empty() && beforeWrite)
        beforeWrite(beforeWriteData);
    if (ok_ && !s.empty() && !WriteText(to_, s))
        failed();
    written_ += s.size();
}

void Output::drain() {
    put(buffer_);
    buffer_.clear();
}

void Output::checkReader() {
    if (!piped_ || !ok_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - checked_ < std::chrono::milliseconds(250))
        return;
    checked_ = now;
    if (PipeReaderGone(to_)) {
        // No write has failed here, so errno is set for failed() to read.
        errno = EPIPE;
        failed();
    }
}

bool Output::flush() {
    if (!buffer_.empty())
        drain();
    if (ok_ && std::fflush(to_) != 0)
        failed();
    return ok_;
}

} // namespace ravelin::cli
