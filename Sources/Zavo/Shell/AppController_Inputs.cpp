#include "Canvas/CanvasView.h"
#include "Canvas/FieldCompositionWatch.h"
#include "Editing/TextEditingSession.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Shell/AppController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>

namespace zavo {

bool AppController::finishWorkflowInputs() {
    if (ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget())
        return false;
    const auto composing = [](const CanvasView* canvas) {
        return canvas->textSession() && canvas->textSession()->hasMarkedText();
    };
    // Text composed on the desktop is the desktop session's to refuse, with its own message.
    DesktopControl& desktop = *sessions_->desktop;
    for (const CanvasView* canvas : desktop.canvases())
        if (canvas && composing(canvas))
            return desktop.finishInputs(false);
    // Text an input method is still composing stays as it is: the user has not finished it.
    if (home() && home()->hasMarkedText())
        return false;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (FieldCompositionWatch::shared().composing(window->focusWidget()))
            return false;
    // The desktop's canvases are the desktop session's to finish, last.
    using Kind = TaskRegistry::Kind;
    const QList<CanvasView*> canvases =
        tasks_.canvases({Kind::document, Kind::regionOverlay, Kind::resultPanel, Kind::longScreenshot});
    // A composition in any task canvas stops everything before a single canvas is committed.
    for (const CanvasView* canvas : canvases)
        if (composing(canvas))
            return false;
    // Every task canvas commits its typed property values and its text, in order; a canvas that refuses
    // stops here, and those before it stay committed.
    for (CanvasView* canvas : canvases)
        if (!canvas->finishPropertyFieldEditing() || !canvas->finishText())
            return false;
    return desktop.finishInputs(false);
}

} // namespace zavo
