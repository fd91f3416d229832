/*
 * Passes a message and its optional kind to the toasts.
 */
#include "Shell/AppController.h"

namespace zavo {

void AppController::toast(const QString& message, std::optional<TransientToastContent::Kind> kind) {
    toasts_->show(message, kind);
}

} // namespace zavo
