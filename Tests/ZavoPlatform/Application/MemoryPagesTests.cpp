#include "Application/MemoryPages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace zavo::platform;

// A range large enough to be shared among threads, starting and ending inside pages, between pages that
// may not be touched: its contents stay as they were, and nothing outside it is read.
TEST(MemoryPages, BringsARangeInWithoutChangingOrPassingIt) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t pages = (std::size_t(18) << 20) / page;
    auto* mapping = static_cast<unsigned char*>(
        mmap(nullptr, (pages + 2) * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mapping, MAP_FAILED);
    unsigned char* const data = mapping + page;
    ASSERT_EQ(mprotect(mapping, page, PROT_NONE), 0);
    ASSERT_EQ(mprotect(data + pages * page, page, PROT_NONE), 0);
    for (std::size_t i = 0; i < pages * page; i += 97)
        data[i] = static_cast<unsigned char>(i / 97);

    for (const bool forWriting : {false, true}) {
        bringInPages(data + 17, pages * page - 17 - 100, forWriting);
        bringInPages(data + 3 * page + 5, 10, forWriting);
        bringInPages(nullptr, page, forWriting);
        bringInPages(data, 0, forWriting);
    }
    std::size_t changed = 0;
    for (std::size_t i = 0; i < pages * page; i += 97)
        changed += data[i] != static_cast<unsigned char>(i / 97);
    EXPECT_EQ(changed, 0u);
    munmap(mapping, (pages + 2) * page);
}
