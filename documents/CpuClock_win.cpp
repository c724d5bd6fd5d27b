/*
 * Adds the calling thread's kernel and user times into nanoseconds, 0 if they cannot be had.
 */
#include "documents/CpuClock.h"

#include <windows.h>

namespace ravelin {

std::int64_t ThreadCpuNanoseconds() {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
        return 0;
    // Both in units of 100 ns.
    const auto ticks = [](const FILETIME& f) {
        // Widened before the shift, which a 32-bit value could not hold: high 1, low 5 gives
        // 4294967301.
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(f.dwHighDateTime) << 32) |
                                         f.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) * 100;
}

} // namespace ravelin
