#pragma once

#include <cstddef>

// Hints to the system's memory manager. Where a system has no such hint, they do nothing.
namespace ravelin::memory {

// Keeps blocks the size of a page or a document with the process once freed, instead of
// handing them back to the system after every page of a link list and taking fresh ones
// for the next: on virtual machines the first touch of fresh memory costs more than
// the rest of the work on it. Call once at start-up, before any other thread runs.
void tuneAllocator();

// Grows the calling thread's heap by `bytes` at once, after tuneAllocator. A thread's
// heap otherwise grows a page at a time, and every step is a call that holds up the page
// faults of every other thread: a few hundred of them in a short run on several threads.
void growThreadHeap(std::size_t bytes);

// Lets the system back `block`, a block from malloc, with large pages, which makes the
// first write of a text of hundreds of megabytes several times cheaper. Small blocks are
// left alone. Neither the block's content nor its place changes.
void preferLargePages(const void* block);

} // namespace ravelin::memory
