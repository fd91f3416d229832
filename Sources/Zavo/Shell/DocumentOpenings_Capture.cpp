// Opening a capture task in an image document: the image, its annotations and its undo history.
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Foundation/ProgramNames.h"
#include "History/CanvasHistory.h"
#include "Localization/Localizer.h"
#include "Shell/AppCaptureHost.h"
#include "Shell/AppController.h"
#include "Shell/AppSessions.h"
#include "Shell/DocumentOpenings.h"
#include "Workspace/WorkspaceController.h"

namespace zavo {

ImageDocument* DocumentOpenings::openCaptureDocument(const QImage& image, const Scene& scene,
                                                     const std::optional<CanvasHistoryPersistence>& history,
                                                     Tool tool, const QString& name) {
    // Text still being typed in the active document is finished first; if it cannot be, nothing opens.
    DocumentRegistry& registry = app_.documentRegistry();
    if (ImageDocument* active = registry.active(); active && !active->canvas().finishText())
        return nullptr;
    LoadedDocument loaded;
    loaded.image = image;
    loaded.scene = scene;
    loaded.name = name.isEmpty() ? app_.localizer().string(QStringLiteral("Screenshot")) : name;
    ImageDocument* document = nullptr;
    DocumentRegistry::Opening how;
    how.imageWindow = true;
    how.made = [&](OpenDocument& opened) {
        document = DocumentRegistry::imageDocument(opened);
        if (!history)
            return;
        // The task's undo steps go along; a history that cannot be taken over leaves the document
        // with the image and scene alone, and says why.
        try {
            document->history().adoptPersistence(*history);
            document->canvas().updateImage(document->base(), document->size());
        } catch (...) {
            app_.error(std::current_exception());
        }
    };
    how.listed = [&](OpenDocument&) {
        // The standalone import window gives way to the document.
        if (QWidget* importWindow = app_.workspace().emptyImageWindow())
            importWindow->hide();
        document->model().selectTool(tool);
        document->rebuildUI();
    };
    registry.open(std::move(loaded), how);
    return document;
}

bool AppCaptureHost::openCaptureDocument(const CaptureResult& result, Tool tool) {
    // Text typed on the desktop is finished first; while an input method still composes there (the
    // desktop says so), nothing opens and the overlay stays.
    if (!app_.sessions().desktop->finishInputs(false))
        return false;
    return app_.openings().openCaptureDocument(result.base, result.scene, result.history, tool) != nullptr;
}

} // namespace zavo
