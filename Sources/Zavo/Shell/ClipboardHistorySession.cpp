#include "Shell/ClipboardHistorySession.h"

#include "Clipboard/ClipboardHistoryController.h"

namespace zavo {

ClipboardHistorySession::~ClipboardHistorySession() = default;

ClipboardHistoryService& ClipboardHistorySession::service() {
    if (!service_) {
        queue_ = std::make_unique<ImageWorkQueue>();
        service_ = make_(*queue_);
    }
    return *service_;
}

void ClipboardHistorySession::stop() {
    window_.reset();
    if (service_)
        service_->stop();
}

void ClipboardHistorySession::showWindow() {
    if (!window_)
        window_ = makeWindow_ ? makeWindow_(service())
                              : std::make_unique<ClipboardHistoryController>(service(), nullptr, false);
    window_->showWindow();
}

} // namespace zavo
