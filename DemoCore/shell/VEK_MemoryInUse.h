// How much memory the process holds at a moment: what the allocator has handed out and not
// had back, and the resident set. For makers checking what a show takes, and for telling a
// leak (memory in use grows) from an allocator that keeps freed pages (only the resident
// set grows).
#pragma once

struct MemoryInUse {
    long allocatedKilobytes = -1;   // handed out by malloc and not freed; -1: unknown
    long residentKilobytes = -1;    // pages of the process in memory; -1: unknown
};

MemoryInUse MeasureMemoryInUse();
