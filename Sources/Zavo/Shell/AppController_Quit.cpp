#include "Kit/ProductNativeModalPresentation.h"
#include "Shell/AppController.h"

#include <QApplication>

namespace zavo {

bool AppController::finishWorkflowInputs() {
    if (ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget())
        return false;
    return true;
}

void AppController::scheduleDraftSave() {}

} // namespace zavo
