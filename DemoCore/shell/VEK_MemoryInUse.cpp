#include "VEK_MemoryInUse.h"

#include <malloc.h>

#include <cstdio>
#include <unistd.h>

MemoryInUse MeasureMemoryInUse()
{
    MemoryInUse memory;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    // Small blocks from every arena plus the large ones the allocator maps on their own.
    const struct mallinfo2 info = mallinfo2();
    memory.allocatedKilobytes = long((info.uordblks + info.hblkhd) / 1024);
#endif
    if (std::FILE* status = std::fopen("/proc/self/statm", "r")) {
        long pages = 0, resident = 0;
        if (std::fscanf(status, "%ld %ld", &pages, &resident) == 2)
            memory.residentKilobytes = resident * (sysconf(_SC_PAGESIZE) / 1024);
        std::fclose(status);
    }
    return memory;
}
