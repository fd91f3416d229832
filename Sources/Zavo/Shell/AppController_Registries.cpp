// The task sources and sessions of the application's own subsystems, in their registries' order.
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultPanel.h"
#include "Desktop/DesktopControl.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Foundation/ProgramNames.h"
#include "LongScreenshot/LongCaptureController.h"
#include "Region/RegionCaptureOverlay.h"
#include "Rendering/StickerImageCache.h"
#include "Shell/AppCapture.h"
#include "Shell/AppController.h"
#include "Shell/AppLongCapture.h"
#include "Shell/AppSessions.h"
#include "Shell/CaptureResults.h"
#include "Shell/TaskAuxiliaries.h"

namespace zavo {

void AppController::registerTasks() {
    // Open image documents, then the canvases of documents the workspace keeps as records.
    tasks_.add({TaskRegistry::Kind::document,
                [this] {
                    QList<CanvasView*> canvases;
                    for (ImageDocument* document : documentRegistry_->imageDocuments())
                        if (document && document->isOpen())
                            canvases.append(&document->canvas());
                    for (const auto& document : documentRegistry_->documents())
                        if (auto* canvas = qobject_cast<CanvasView*>(document->canvas()))
                            if (!canvases.contains(canvas))
                                canvases.append(canvas);
                    return canvases;
                },
                [this](const CanvasView& canvas) -> QWidget* {
                    ImageDocument* document = documentRegistry_->documentOf(canvas);
                    return document ? document->window() : nullptr;
                }});
    tasks_.add({TaskRegistry::Kind::regionOverlay,
                [this] {
                    RegionCaptureOverlay* overlay = captureFlow().selectionPanel();
                    return overlay ? QList<CanvasView*>{&overlay->canvas()} : QList<CanvasView*>();
                },
                {}});
    tasks_.add({TaskRegistry::Kind::resultPanel,
                [this] {
                    CaptureResultEditingView* result = results_->resultView();
                    return result ? QList<CanvasView*>{&result->canvas()} : QList<CanvasView*>();
                },
                {}});
    // The result lives in no window of its own: its controls window shows it, and the task's windows stay
    // above that one and go with it.
    tasks_.add({TaskRegistry::Kind::longScreenshot,
                [this] {
                    CanvasView* output = sessions_->longCapture->outputCanvas();
                    return output ? QList<CanvasView*>{output} : QList<CanvasView*>();
                },
                [this](const CanvasView& canvas) -> QWidget* {
                    if (&canvas != sessions_->longCapture->outputCanvas())
                        return nullptr;
                    const QList<QWidget*> windows = sessions_->longCapture->presentationWindows();
                    return windows.isEmpty() ? nullptr : windows.last();
                }});
    tasks_.add({TaskRegistry::Kind::desktop, [this] { return sessions_->desktop->canvases(); }, {}});
    // Decoded sticker images stay only while an open task still shows them: once a document's window, a
    // capture result panel or the region overlay has gone, the images only it showed go with it.
    const auto trimStickerImages = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                QSet<QUuid> inUse;
                for (CanvasView* canvas : tasks_.canvases())
                    for (const Sticker& sticker : canvas->model().scene().stickers())
                        inUse.insert(sticker.id);
                StickerImageCache::shared().trim(inUse);
            },
            Qt::QueuedConnection);
    };
    connect(documentRegistry_.get(), &DocumentRegistry::changed, this,
            [this, trimStickerImages, open = documentRegistry_->documents().size()]() mutable {
                const std::size_t now = documentRegistry_->documents().size();
                const bool closed = now < open;
                open = now;
                if (closed)
                    trimStickerImages();
            });
    connect(results_.get(), &CaptureResults::resultDismissed, this, trimStickerImages);
    connect(&captureFlow(), &CaptureFlow::selectionPanelClosed, this, trimStickerImages);
    // So do the end of a long screenshot and of the desktop session; the displays keep their annotations
    // for the next session, and with them their images. A session that is not running seldom changes, so
    // each of its notices may trim.
    if (auto* longCapture = dynamic_cast<AppLongCapture*>(sessions_->longCapture.get()))
        connect(&longCapture->controller(), &LongCaptureController::ended, this, trimStickerImages);
    center_->addObserver(notices::desktopSessionDidChange, nullptr, this,
                         [this, trimStickerImages](const Notification&) {
                             if (!sessions_->desktop || !sessions_->desktop->active())
                                 trimStickerImages();
                         });
    // The desktop toolbar floats above the display overlays: the windows a display's canvas opens stay
    // above it too, and clicking the toolbar keeps them.
    auxiliaries_->desktopCompanions = [this](const CanvasView& canvas) -> QList<QWidget*> {
        const DesktopControl& desktop = *sessions_->desktop;
        QWidget* toolbar = desktop.toolbarPanel();
        if (!toolbar || !desktop.canvases().contains(const_cast<CanvasView*>(&canvas)))
            return {};
        return {toolbar};
    };
}

void AppController::registerSessions() {
    // The teardown's order: what the user sees goes first, the stores that others write to last.
    sessionRegistry_.add([this] { return sessions_->settings.get(); });
    sessionRegistry_.add([this] { return sessions_->advertisements.get(); });
    sessionRegistry_.add([this] { return sessions_->readingReminder.get(); });
    sessionRegistry_.add([this] { return sessions_->ocr.get(); });
    sessionRegistry_.add([this] { return sessions_->longCapture.get(); });
    sessionRegistry_.add([this] { return sessions_->desktop.get(); });
    sessionRegistry_.add([this] { return capture_.get(); });
    sessionRegistry_.add([this] { return sessions_->clipboardHistory.get(); });
}

} // namespace zavo
