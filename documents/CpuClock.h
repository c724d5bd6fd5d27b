#pragma once

#include <cstdint>

namespace ravelin {

// The processor time the calling thread has used, user and system together, in
// nanoseconds. A thread's own clock rather than the process's: the other threads read
// other inputs, and a thread that waits for one of its helpers costs nothing.
std::int64_t ThreadCpuNanoseconds();

} // namespace ravelin
