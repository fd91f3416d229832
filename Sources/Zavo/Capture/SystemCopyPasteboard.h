/*
 * Forwards the change count and PNG writes of the CopyPasteboard interface to one SystemPasteboard
 * held by value, which system() also hands out by reference.
 */
#pragma once

#include "Output/ClipboardCopy.h"
#include "Pasteboard/SystemPasteboard.h"

namespace zavo {

// The copies' view of the system clipboard.
class SystemCopyPasteboard : public CopyPasteboard {
public:
    std::int64_t changeCount() const override { return pasteboard_.changeCount(); }
    bool writePng(const QByteArray& png) override { return pasteboard_.writePng(png); }
    platform::SystemPasteboard& system() { return pasteboard_; }

private:
    platform::SystemPasteboard pasteboard_;
};

} // namespace zavo
