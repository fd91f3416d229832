#include "Kit/ActionButton.h"
#include "Kit/KitClock.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Shell/AppController.h"

namespace zavo {

namespace {

// The progress panels wait while a native dialog is up.
class NativeModalState : public ModalPresentationState {
public:
    bool isModalRunning() const override { return ProductNativeModalPresentation::depth() > 0; }
    void deferUntilFinished(std::function<void()> action) override {
        ProductNativeModalPresentation::deferUntilFinished(std::move(action));
    }
};

} // namespace

OperationRegistry& AppController::operations() {
    if (!operations_) {
        static NativeModalState modal;
        operations_ = std::make_unique<OperationRegistry>(KitClock::system(), modal);
    }
    return *operations_;
}

} // namespace zavo
