// Images dropped or pasted onto the region overlay's canvas, and the text recognition of its region with
// the chosen text inserted back, as the capture flow serves them.
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Recognition/OCRController.h"
#include "Region/RegionCaptureOverlay.h"

#include <QClipboard>
#include <QGuiApplication>

namespace zavo {

// Every callback holds guarded pointers instead of references, because an import may still call
// back after the flow or the overlay has been destroyed. Each one then answers with false, null or
// nothing, or does nothing. State such as the region is read at the time of the call, not when the
// host is built.
CaptureTaskImportHost CaptureFlow::importHost(RegionCaptureOverlay& overlay) {
    const QPointer<CaptureFlow> self(this);
    const QPointer<RegionCaptureOverlay> guard(&overlay);
    CaptureTaskImportHost host;
    host.canvas = &overlay.canvas();
    host.context = hostGone_ ? nullptr : this;
    host.isLive = [self, guard] {
        return self && self->isLive(guard);
    };
    // A destroyed overlay gives no value, which compares unequal to any revision noted earlier, so
    // it can't pass for an unchanged region.
    host.regionRevision = [guard]() -> std::optional<QUuid> {
        return guard ? std::optional<QUuid>(guard->regionRevision()) : std::nullopt;
    };
    host.placement = [guard]() -> std::optional<CaptureTaskImportHost::Placement> {
        const std::optional<Rect> region = guard ? guard->validRegion() : std::nullopt;
        if (!region)
            return std::nullopt;
        // The point is the middle of the region: one starting at (100, 50) and measuring 400 by
        // 200 gives (300, 150).
        return CaptureTaskImportHost::Placement{guard->capturedFrame().logicalSize, *region,
                                                Point{region->midX(), region->midY()}};
    };
    host.leaveSelection = [guard] {
        if (!guard)
            return;
        // The mode goes off before the rebuild, so the command bar is rebuilt for a canvas that
        // has already left selection.
        guard->canvas().setSelectionMode(false);
        guard->rebuildCommands(false);
    };
    // Alerts show above the overlay, which goes back up once the user returns to it.
    host.beforeAlert = [guard] {
        if (!guard)
            return false;
        guard->lowerPanel();
        return true;
    };
    host.beginOperation = [self](const QString& title) {
        // The result is never null: a flow that is gone takes the same fallback as a host that
        // returns no operation.
        std::shared_ptr<OperationProgress> operation = self ? self->host_.beginOperation(title) : nullptr;
        // A host that keeps no operations still gives the import a token of its own.
        return operation ? operation
                         : std::make_shared<OperationProgress>(OperationProgress::Context{}, title, QString(),
                                                               0, nullptr);
    };
    // Entries share the overlay's map with the operations of pins, keyed by operation id. Each one
    // needs its matching disown, or the token stays in the map after the work is over.
    host.own = [guard](const QUuid& id, const std::shared_ptr<OperationCancellation>& token) {
        if (guard)
            guard->ownedOperations[id] = token;
    };
    host.disown = [guard](const QUuid& id) {
        if (guard)
            guard->ownedOperations.erase(id);
    };
    // Errors and toasts depend on the flow alone, so they still show when the overlay has closed
    // in the meantime.
    host.error = [self](const std::exception_ptr& failure) {
        if (self)
            self->toasts_.error(failure);
    };
    host.toast = [self](const QString& message) {
        if (self)
            self->toasts_.toast(message);
    };
    host.window = [guard]() -> QWidget* {
        return guard ? guard->window() : nullptr;
    };
    return host;
}

// The hooks check only that both objects exist; whether the overlay may still act travels along as
// the host's isLive. A new host is built for each drop or paste.
void CaptureFlow::connectRegionImports(RegionCaptureOverlay& overlay) {
    const QPointer<CaptureFlow> self(this);
    const QPointer<RegionCaptureOverlay> guard(&overlay);
    CanvasView& canvas = overlay.canvas();
    canvas.onImport = [self, guard](const QList<QUrl>& urls) {
        if (!self || !guard)
            return;
        QList<CaptureResultImageSource> sources;
        for (const QUrl& url : urls)
            sources.append(CaptureResultImageSource::file(url));
        CaptureTaskImport::importImages(self->importHost(*guard), std::move(sources));
    };
    canvas.onImportImageData = [self, guard](const QByteArray& data) {
        if (self && guard)
            CaptureTaskImport::importImages(self->importHost(*guard),
                                            {CaptureResultImageSource{data, std::nullopt}});
    };
    // The clipboard is read when the user pastes. Its mime data stays owned by the clipboard and
    // must not be kept.
    canvas.onPasteImage = [self, guard] {
        if (self && guard)
            CaptureTaskImport::paste(self->importHost(*guard), QGuiApplication::clipboard()->mimeData());
    };
    overlay.cancelRecognition = [self](const QUuid& ticket) {
        if (OCRController* recognition = self ? self->host_.textRecognition() : nullptr)
            recognition->cancelIfCurrent(ticket);
    };
    overlay.commandBar().actions.ocr = [self] {
        if (self)
            self->recognizeText();
    };
}

// The liveness test comes first because the others dereference the overlay. If the canvas had
// revision A at the handover and a later edit makes it B, the answer is false for that request
// from then on.
bool CaptureFlow::recognitionOwnerValid(const RegionCaptureOverlay* overlay, const QUuid& state,
                                        const QUuid& region) const {
    return isLive(overlay) && overlay->canvas().currentRevision() == state &&
           overlay->regionRevision() == region && overlay->canvasIdle();
}

void CaptureFlow::recognizeText() {
    RegionCaptureOverlay* overlay = selectionPanel_;
    if (!isLive(overlay))
        return;
    const std::optional<Rect> region = overlay->validRegion();
    if (!region)
        return;
    const QPointer<CaptureFlow> self(this);
    const QPointer<RegionCaptureOverlay> guard(overlay);
    prepareRegion(
        *region,
        [self, guard](const CaptureResult& result) {
            // The ticket is dereferenced below, so a delivery without one stops here.
            if (!self || !guard || !guard->ownedOCR)
                return;
            OCRController* recognition = self->host_.textRecognition();
            if (!recognition)
                return;
            const QUuid ticket = *guard->ownedOCR;
            // Both revisions are taken at delivery, after the preparation, so only changes made
            // from here on invalidate the recognition.
            const QUuid state = guard->canvas().currentRevision();
            const QUuid regionRevision = guard->regionRevision();
            // The recognition window shows above the overlay and takes the keyboard while it is used.
            guard->lowerPanel();
            auto ownerValid = [self, guard, state, regionRevision] {
                return self && self->recognitionOwnerValid(guard, state, regionRevision);
            };
            // Validity is checked again at insertion, since the user may have edited the task
            // while reading the text. On false the text is not inserted and the windows stay as
            // they are.
            auto insert = [self, guard, state, regionRevision](const QString& text) {
                if (!self || !self->recognitionOwnerValid(guard, state, regionRevision) ||
                    !guard->canvas().insertAnnotationText(text))
                    return false;
                QWidget* window = guard->window();
                window->raise();
                window->activateWindow();
                // Undoes the lowerPanel call of the handover; a refused insertion leaves the panel
                // lowered.
                guard->restorePanelLevel();
                guard->canvas().setFocus(Qt::OtherFocusReason);
                return true;
            };
            recognition->recognize(result.image, &guard->canvas(), guard->window(), std::move(insert), ticket,
                                   std::move(ownerValid));
        },
        {}, true);
}

} // namespace zavo
