#include "base/MemoryHints.h"

// Systems without the C library's tuning knobs (Windows): the hints do nothing, and the
// program only runs somewhat slower on very large texts.
namespace ravelin::memory {

void tuneAllocator() {}

void growThreadHeap(std::size_t) {}

void preferLargePages(const void*) {}

} // namespace ravelin::memory
