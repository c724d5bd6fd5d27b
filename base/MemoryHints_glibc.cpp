#include "base/MemoryHints.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace ravelin::memory {

void tuneAllocator() {
    // Blocks below 8 MB come from the heap and stay there for reuse; larger ones are
    // mapped on their own, so a growing main text moves without copying. Up to 32 MB of
    // free heap is kept rather than returned after each page. Setting either value also
    // stops the allocator from adjusting them itself.
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
}

void growThreadHeap(std::size_t bytes) {
    // Below the threshold set above, the block comes from the thread's heap, which keeps
    // the room once it is freed (up to the trim threshold). Through a volatile pointer, as
    // the compiler may drop an allocation it sees freed unused.
    void* volatile block = std::malloc(bytes);
    std::free(block);
}

void preferLargePages(const void* block) {
#if defined(MADV_HUGEPAGE)
    constexpr std::size_t kWorthwhile = std::size_t(4) << 20;
    const std::size_t bytes = malloc_usable_size(const_cast<void*>(block));
    if (!block || bytes < kWorthwhile)
        return;
    // Whole pages, the partial ones at either end included: a large block is mapped on
    // its own, and advising only part of its mapping would split it in two, after which
    // the allocator could no longer grow it in place or move it without copying.
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = std::uintptr_t(block) & ~(page - 1);
    const auto end = (std::uintptr_t(block) + bytes + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // only advice: failure is harmless
#else
    (void)block;
#endif
}

} // namespace ravelin::memory
