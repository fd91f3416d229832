#include "Kit/ActionButton.h"
#include "Kit/KitClock.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Shell/AppController.h"

#include <QApplication>

namespace zavo {

namespace {

// The progress panels wait while a native dialog or any other modal window is up: floating above it,
// a panel would cover what the user has to answer first.
class NativeModalState : public ModalPresentationState {
public:
    bool isModalRunning() const override {
        return ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget() != nullptr;
    }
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
