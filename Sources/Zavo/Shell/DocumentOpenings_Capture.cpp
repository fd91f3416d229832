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
#include "Shell/AppMenus.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppSessions.h"
#include "Shell/DocumentOpenings.h"
#include "Shell/DraftsAndHistory.h"
#include "Shell/TaskHistories.h"
#include "Workspace/WorkspaceController.h"

namespace zavo {

ImageDocument* DocumentOpenings::openCaptureDocument(const QImage& image, const Scene& scene,
                                                     const std::optional<CanvasHistoryPersistence>& history,
                                                     Tool tool, const QString& name) {
    // Text still being typed in the active document is finished first; if it cannot be, nothing opens.
    DocumentRegistry& registry = documents_;
    if (ImageDocument* active = registry.active(); active && !active->canvas().finishText())
        return nullptr;
    LoadedDocument loaded;
    loaded.image = image;
    loaded.scene = scene;
    loaded.name = name.isEmpty() ? localizer_.string(QStringLiteral("Screenshot")) : name;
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
            presentation_->error(std::current_exception());
        }
    };
    how.listed = [&](OpenDocument&) {
        // The standalone import window gives way to the document.
        if (QWidget* importWindow = workspace_->emptyImageWindow())
            importWindow->hide();
        document->model().selectTool(tool);
        document->rebuildUI();
    };
    registry.open(std::move(loaded), how);
    return document;
}

} // namespace zavo
