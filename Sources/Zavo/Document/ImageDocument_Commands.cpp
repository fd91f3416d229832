#include "Canvas/CanvasView.h"
#include "Document/DocumentHost.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Document/ImageDocumentGeometry.h"
#include "Document/Sticker.h"
#include "Editing/SceneModel.h"
#include "Foundation/CoreError.h"
#include "Foundation/ProgramNames.h"
#include "History/CanvasHistory.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Preferences/UserDefaults.h"
#include "Rendering/SceneRenderer.h"
#include "Storage/ProjectSnapshot.h"
#include "Storage/ProjectStore.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>

namespace zavo {

bool ImageDocument::inputIdle() {
    return canvas_->finishPropertyFieldEditing() && canvas_->finishText();
}

bool ImageDocument::canvasBusy() const {
    return canvas_->selectionMode() || canvas_->textMark().has_value() || canvas_->mouseTracking() ||
           canvas_->hasMarkedFieldText() || canvas_->hasPendingPropertyField();
}

void ImageDocument::copyImage(bool keepingTask) {
    if (!prompts_.copyComposite) {
        copyImageToPasteboard(keepingTask);
        return;
    }
    if (!isOpen() || !inputIdle())
        return;
    const QUuid revision = currentRevision();
    QImage composite;
    try {
        composite =
            SceneRenderer::composite(base(), history().state().scene, size(), 1, std::nullopt, false, true);
    } catch (...) {
        host_.error(std::current_exception());
        return;
    }
    host_.renewClipboardID();
    ownedClipboardID_ = host_.clipboardID();
    const QPointer<ImageDocument> self(this);
    auto copied = [self, revision, keepingTask] {
        if (self)
            self->copied(revision, keepingTask);
    };
    prompts_.copyComposite(composite, copied);
}

void ImageDocument::copied(const QUuid& revision, bool keepingTask) {
    if (!isOpen() || currentRevision() != revision)
        return;
    // A copy never ends a task whose project save still runs (closing now would lose the save's result
    // and its pending after-save step), nor one the user is still working in.
    if (keepingTask || canvasBusy() || saving_ || selectingProjectDestination_)
        return;
    // A dirty task is kept as a draft first, so that it can still be recovered; when that fails the task
    // stays open. The draft is written off the main thread (a large base takes a while to encode), and the
    // task ends only if it is still as it was copied.
    if (dirty() && host_.defaults().boolForKey(preferenceKeys::enableDrafts) &&
        !host_.defaults().boolForKey(preferenceKeys::privacySession)) {
        const QPointer<ImageDocument> self(this);
        host_.saveDrafts([self, revision](bool saved) {
            if (!saved || !self || !self->isOpen() || self->currentRevision() != revision ||
                self->canvasBusy() || self->saving_ || self->selectingProjectDestination_)
                return;
            self->closedByCopy_ = true;
            self->closeDirectly();
        });
        return;
    }
    closeDirectly();
}

void ImageDocument::importDroppedURLs(const QList<QUrl>& urls) {
    if (!isOpen() || !canvas_->finishText() || urls.isEmpty())
        return;
    QStringList projects;
    QList<EditorStickerSource> images;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        if (QFileInfo(path).suffix().toLower() == QStringLiteral("zavo"))
            projects.append(path);
        else
            images.append(EditorStickerSource::url(path));
    }
    if (images.size() > maximumImportedImages) {
        host_.error(std::make_exception_ptr(CoreError::tooLarge()));
        return;
    }
    if (!projects.isEmpty())
        host_.openFiles(projects);
    if (!images.isEmpty())
        insertImageStickers(images);
}

} // namespace zavo
