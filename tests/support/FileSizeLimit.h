#pragma once

#if defined(_WIN32)

#include <gtest/gtest.h>

// Windows has no per-process limit on the size of files written; a test of a full disk
// skips there.
#define RAVELIN_SKIP_WITHOUT_FILE_SIZE_LIMIT()                                                               \
    GTEST_SKIP() << "a full disk is simulated with a file size limit (setrlimit), which Windows lacks"

namespace ravelin::test {
// Never reached: the tests that use it skip first.
struct FileSizeLimit {
    explicit FileSizeLimit(long long) {}
};
} // namespace ravelin::test

#else

#include <csignal>
#include <sys/resource.h>

#define RAVELIN_SKIP_WITHOUT_FILE_SIZE_LIMIT() static_cast<void>(0)

namespace ravelin::test {

// Makes every write past `bytes` fail, as on a full disk, for as long as it lives. Unlike
// a read-only folder this stops root too, which is how CI runs.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace ravelin::test

#endif
