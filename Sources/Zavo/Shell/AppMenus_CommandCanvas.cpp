// The canvas the main menu's commands act on. Kept apart from the menu itself: the coordinators the menu's
// commands reach ask it too, and the question needs none of them.
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultPanel.h"
#include "Document/DocumentRegistry.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppController.h"
#include "Shell/AppMenus.h"
#include "Shell/AppSessions.h"
#include "Shell/CaptureResults.h"
#include "Shell/TaskHistories.h"

#include <QApplication>
#include <QWidget>

namespace zavo {

QObject* AppMenus::currentCanvas() const {
    return canvasFor(QApplication::activeWindow());
}

QObject* AppMenus::canvasFor(QWidget* key) const {
    // The window whose own canvas it is.
    if (key)
        for (const auto& document : app_.documentRegistry().documents())
            if (document->window() == key && document->canvas())
                return document->canvas();

    const auto live = [this](QObject* candidate) {
        const auto* canvas = qobject_cast<const CanvasView*>(candidate);
        return canvas && app_.histories().isTaskCanvasCurrent(*canvas);
    };
    // Every task canvas in order: the documents', the region overlay's, the result panel's, the long
    // screenshot's output, the desktop session's displays.
    const QList<CanvasView*> candidates = app_.tasks().canvases();
    RegionCaptureOverlay* overlay = app_.captureFlow().selectionPanel();
    CaptureResultEditingView* result = app_.results().resultView();
    CanvasView* longOutput = app_.sessions().longCapture->outputCanvas();
    const DesktopControl& desktop = *app_.sessions().desktop;

    if (key) {
        // A key auxiliary window (history, layers, style panel) acts for the task it serves, while that
        // task is live.
        if (const EditingAuxiliaryPresentation* binding = EditingAuxiliaryPresentation::binding(key))
            if (live(binding->canvas()))
                return binding->canvas();
        for (CanvasView* candidate : candidates)
            if (EditingAuxiliaryPresentation::inputWindows(candidate).contains(key)) {
                if (live(candidate))
                    return candidate;
                break;
            }
    }
    if (longOutput && key && longOutput->window() == key)
        return longOutput;
    if (result && key && key == app_.results().resultPanel())
        return &result->canvas();
    // A paused overlay is hidden; it is not the task the user works on until it shows again.
    if (overlay && overlay == app_.captureFlow().liveSelectionPanel() && overlay->isVisible())
        return &overlay->canvas();
    if (desktop.active() && !desktop.suspended() && !desktop.paused())
        if (CanvasView* canvas = desktop.currentCanvas())
            return canvas;
    return currentCanvasProvider ? currentCanvasProvider() : nullptr;
}

OpenDocument* AppMenus::commandDocument() const {
    QObject* canvas = currentCanvas();
    if (!canvas)
        return nullptr;
    for (const auto& document : app_.documentRegistry().documents())
        if (document->canvas() == canvas)
            return document.get();
    return nullptr;
}

} // namespace zavo
