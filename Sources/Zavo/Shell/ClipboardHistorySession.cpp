/*
 * Creates the clipboard service and its two windows lazily, keeping the history page and the task
 * picker as separate windows that are reused until `stop()`.
 */
#include "Shell/ClipboardHistorySession.h"

#include "Clipboard/ClipboardHistoryController.h"

namespace zavo {

ClipboardHistorySession::~ClipboardHistorySession() = default;

ClipboardHistoryService& ClipboardHistorySession::service() {
    if (!service_) {
        // The queue comes first because the factory takes it by reference.
        queue_ = std::make_unique<ImageWorkQueue>();
        service_ = make_(*queue_);
    }
    return *service_;
}

void ClipboardHistorySession::stop() {
    // Windows go before the service stops; a service never made is not created just to be stopped.
    importWindow_.reset();
    window_.reset();
    if (service_)
        service_->stop();
}

std::unique_ptr<ClipboardHistoryController> ClipboardHistorySession::makeWindow(bool taskImport) {
    return makeWindow_ ? makeWindow_(service(), taskImport)
                       : std::make_unique<ClipboardHistoryController>(service(), nullptr, taskImport);
}

void ClipboardHistorySession::showWindow() {
    if (!window_)
        window_ = makeWindow(false);
    if (present_)
        present_(*window_, nullptr);
    else
        window_->showWindow();
}

void ClipboardHistorySession::showImport(CanvasView& canvas) {
    // Without a presenter nothing could tie the picker to `canvas`, so none is made.
    if (!present_)
        return;
    if (!importWindow_)
        importWindow_ = makeWindow(true);
    present_(*importWindow_, &canvas);
}

} // namespace zavo
