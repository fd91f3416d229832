#include "Shell/ClipboardHistorySession.h"

namespace zavo {

ClipboardHistorySession::~ClipboardHistorySession() = default;

ClipboardHistoryService& ClipboardHistorySession::service() {
    if (!service_) {
        queue_ = std::make_unique<ImageWorkQueue>();
        service_ = make_(*queue_);
    }
    return *service_;
}

} // namespace zavo
