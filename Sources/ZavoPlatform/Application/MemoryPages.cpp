#include "Application/MemoryPages.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zavo::platform {

namespace {

// Below this a range is brought in by the caller alone; above it, by up to `mostParts` threads.
constexpr std::size_t smallestPart = std::size_t(4) << 20;
constexpr std::size_t mostParts = 4;

// Reads only inside [from, to): the part of the first page before the range may belong to something else.
void bringInPart(std::uintptr_t from, std::uintptr_t to, std::uintptr_t page, bool forWriting) {
    const std::uintptr_t pageStart = from / page * page;
    madvise(reinterpret_cast<void*>(pageStart), to - pageStart,
            forWriting ? MADV_POPULATE_WRITE : MADV_POPULATE_READ);
    // Under a hypervisor that keeps page tables of its own, the populated entries are only copied into
    // those at each page's first access, a trap apiece: one read of every page takes them now.
    for (std::uintptr_t at = from; at < to; at = (at / page + 1) * page)
        (void)*reinterpret_cast<const volatile unsigned char*>(at);
}

} // namespace

void bringInPages(const void* start, std::size_t bytes, bool forWriting) {
    if (!start || bytes == 0)
        return;
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(start) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(start) + bytes;
    // The faults of a screenful are taken side by side on a few cores.
    const std::size_t parts = std::clamp<std::size_t>((end - first) / smallestPart, 1, mostParts);
    const auto boundary = [&](std::size_t part) {
        return part == parts ? end : first + (end - first) / parts * part / page * page;
    };
    std::vector<std::thread> helpers;
    helpers.reserve(parts);
    for (std::size_t part = 1; part < parts; ++part) {
        try {
            helpers.emplace_back(bringInPart, boundary(part), boundary(part + 1), page, forWriting);
        } catch (const std::exception&) {
            // No thread to spare: this one does the part itself.
            bringInPart(boundary(part), boundary(part + 1), page, forWriting);
        }
    }
    bringInPart(reinterpret_cast<std::uintptr_t>(start), boundary(1), page, forWriting);
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace zavo::platform
