#pragma once

#include "Clipboard/ClipboardTaskItem.h"
#include "Foundation/OperationCancellation.h"

#include <functional>
#include <memory>
#include <vector>

namespace zavo {

class CanvasView;
class ImageWorkQueue;

// Puts chosen clipboard records into an editing task's canvas as one undoable edit. Texts alone go into the
// text tool; with images, the stickers and one text annotation are built on `queue` and committed only when,
// back on the main thread, `isCurrent` still holds and the canvas shows what the build started from, inside
// the token's commit. `completion` receives true when the items went in, false when the import was refused
// or dropped without changing anything, or the error (too much text, an image past the limits,
// cancellation). Main thread.
class ClipboardTaskImport {
public:
    static constexpr std::size_t maximumItems = 32;
    static constexpr std::size_t maximumTextBytes = 1'000'000;

    static void run(std::vector<ClipboardTaskItem> items, CanvasView& canvas,
                    std::shared_ptr<OperationCancellation> cancellation, std::function<bool()> isCurrent,
                    ImageWorkQueue& queue, Completion<bool> completion);
};

} // namespace zavo
