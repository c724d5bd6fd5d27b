/*
 * Reads the calling thread's processor clock as one nanosecond count, 0 if that fails.
 */
#include "documents/CpuClock.h"

#include <ctime>

namespace ravelin {

std::int64_t ThreadCpuNanoseconds() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0)
        return 0;
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace ravelin
