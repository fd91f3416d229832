#include "Application/MemoryPages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace zavo::platform {

void bringInPages(const void* start, std::size_t bytes, bool forWriting) {
    if (!start || bytes == 0)
        return;
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(start) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(start) + bytes;
    madvise(reinterpret_cast<void*>(first), end - first,
            forWriting ? MADV_POPULATE_WRITE : MADV_POPULATE_READ);
}

} // namespace zavo::platform
