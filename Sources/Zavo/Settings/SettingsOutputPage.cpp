// The Output page: the shared output settings through the one output editor, and the default image frame.
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Settings/SettingsController.h"

namespace zavo {

void SettingsController::buildOutput() {
    heading(QStringLiteral("Image output"));
    // PLACEHOLDER: the shared output editor is embedded here once it is built.
    QPointer<SettingsController> self(this);
    action(commandTextButton(QStringLiteral("Default image frame…"), QStringLiteral("square.dashed"), [self] {
        if (self)
            self->showDefaultFrame();
    }));
}

void SettingsController::showDefaultFrame() {
    if (!window_ || !finishEditing())
        return;
}

void SettingsController::windowDidBecomeKey() {}

OutputSettingsView* SettingsController::outputSettings() const {
    return nullptr;
}

} // namespace zavo
