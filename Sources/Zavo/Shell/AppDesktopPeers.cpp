/*
 * Defines the accessors that go through the capture and host peers, which need the full types and
 * so cannot stand inline beside the header's forward declarations. Each one forwards on every call
 * and keeps no state here.
 */
#include "Shell/AppDesktopPeers.h"

#include "Capture/CaptureFlow.h"
#include "Shell/AppCapture.h"
#include "Shell/AppHost.h"

namespace zavo {

CaptureFlow& AppDesktopPeers::captureFlow() const {
    return peers_.capture->flow();
}

AppCaptureHost& AppDesktopPeers::captureHost() const {
    return peers_.capture->host();
}

ClipboardCopier& AppDesktopPeers::clipboardCopier() const {
    return peers_.capture->clipboardCopier();
}

// The third argument stays empty, so callers here choose only the kind and the display.
void AppDesktopPeers::capture(CaptureKind kind, std::optional<std::uint32_t> screenID) const {
    peers_.capture->flow().capture(kind, screenID, std::nullopt);
}

WorkspaceWindow* AppDesktopPeers::home() const {
    return peers_.host.home();
}

void AppDesktopPeers::showHome() const {
    peers_.host.showHome();
}

bool AppDesktopPeers::canSwitchWorkspace() const {
    return peers_.host.canSwitchWorkspace();
}

OperationRegistry& AppDesktopPeers::operations() const {
    return peers_.host.operations();
}

} // namespace zavo
