#pragma once

#include <cstddef>

namespace zavo::platform {

// Brings every page of a memory range in at once, on a few threads for a large one, instead of a fault per
// page on its first touch: for a screenful of pixels a fault per page costs more than the work on them.
// `forWriting` makes the pages writable at once (fresh memory); otherwise they are mapped for reading
// (memory another process filled). The contents are left as they are. Where the kernel cannot populate,
// the pages fault in one by one, here.
void bringInPages(const void* start, std::size_t bytes, bool forWriting);

} // namespace zavo::platform
