// The result panel's ways in and out of its task: images dropped or pasted onto the canvas, and text
// recognised in its picture and inserted back.
#include "Canvas/CanvasView.h"
#include "Capture/CaptureResultPanel.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Output/ImageWorkQueue.h"
#include "Recognition/OCRController.h"
#include "Rendering/SceneRenderer.h"

#include <QClipboard>
#include <QGuiApplication>

namespace zavo {

// Bundles the callbacks through which CaptureTaskImport reaches this panel, for dropped and pasted
// images alike. The closures hold a QPointer instead of owning the view, and they read size, zoom
// and window when they are called, not when the host is built.
CaptureTaskImportHost CaptureResultEditingView::importHost() {
    const QPointer<CaptureResultEditingView> self(this);
    CaptureTaskImportHost host;
    host.canvas = canvas_;
    host.context = app_.data();
    host.isLive = [self] {
        return self && self->isCurrent();
    };
    // No placement is given once the view is gone. Otherwise it holds the canvas size, a rectangle
    // covering the whole canvas from its origin, and the point to centre on.
    host.placement = [self]() -> std::optional<CaptureTaskImportHost::Placement> {
        if (!self)
            return std::nullopt;
        const Size size = self->editingSize();
        const QRect visible = self->canvas_->visibleRegion().boundingRect();
        // The visible region is in widget pixels, so dividing by the zoom turns it into canvas
        // units. With a visible part starting at x 100 and 400 wide at zoom 2, the centre is (100
        // + 200) / 2 = 150.
        const double zoom = self->canvas_->zoom();
        // The images land where the user looks: the middle of the canvas's visible part.
        const Point center = visible.isEmpty() ? Point{size.width / 2, size.height / 2}
                                               : Point{(visible.x() + visible.width() / 2.0) / zoom,
                                                       (visible.y() + visible.height() / 2.0) / zoom};
        return CaptureTaskImportHost::Placement{size, Rect(0, 0, size.width, size.height), center};
    };
    host.beginOperation = [self](const QString& title) {
        return self->app_->operations().beginOperation(title, QString());
    };
    // Imports register their tokens in the same map as the panel's own preparations, keyed by
    // operation id, so disown must be given the same id to remove the entry.
    host.own = [self](const QUuid& id, const std::shared_ptr<OperationCancellation>& token) {
        if (self)
            self->ownedOperations_[id] = token;
    };
    host.disown = [self](const QUuid& id) {
        if (self)
            self->ownedOperations_.erase(id);
    };
    host.error = [self](const std::exception_ptr& failure) {
        if (self && self->app_)
            self->app_->error(failure);
    };
    host.toast = [self](const QString& message) {
        if (self && self->app_)
            self->app_->toast(message);
    };
    host.window = [self]() -> QWidget* {
        return self ? self->panel_.data() : nullptr;
    };
    return host;
}

void CaptureResultEditingView::importImages(QList<CaptureResultImageSource> sources) {
    CaptureTaskImport::importImages(importHost(), std::move(sources));
}

void CaptureResultEditingView::pasteImage() {
    CaptureTaskImport::paste(importHost(), QGuiApplication::clipboard()->mimeData());
}

// Flattens the picture and its annotations on the work queue and hands the result to `deliver`
// together with the revision it was made from. The result is dropped without a message if the
// task, the revision or the OCR ticket changed meanwhile, or if the canvas is busy when it
// arrives.
void CaptureResultEditingView::prepareImage(bool ocr, ImageDelivery deliver) {
    // Open edits are finished before the scene is copied, so that typed text is part of the
    // picture. If either field refuses to finish, nothing has been started yet and there is
    // nothing to undo.
    if (!isCurrent() || !canvas_->finishPropertyFieldEditing() || !canvas_->finishText())
        return;
    canvas_->cancelGesture();
    const QImage base = editingBase();
    const Scene scene = model_->scene();
    const Size size = editingSize();
    // Read only after the text and the gesture are settled. Taken earlier, a revision moved by the
    // committed text would make stillSame fail for a picture that is in fact current.
    const QUuid revision = canvas_->currentRevision();
    const std::shared_ptr<OperationProgress> operation =
        app_->operations().beginOperation(QStringLiteral("Preparing image…"), QString());
    const std::shared_ptr<OperationCancellation> token = operation->cancellation();
    const QUuid operationID = operation->id();
    ownedOperations_[operationID] = token;
    // Stays empty for a preparation without OCR, and ticketHolds then has nothing to compare.
    std::optional<QUuid> ticket;
    if (ocr) {
        // The recognition's request is this preparation: ending the request stops the work too.
        OCRController* recognition = app_->ocr();
        // Without a controller a fresh id stands in, so that an OCR preparation carries a ticket
        // in either case.
        ticket = recognition ? recognition->beginRequest(token) : QUuid::createUuid();
        // Ticket and revision are stored as a pair: cancelChangedOCR compares the revision and
        // uses the ticket to end the request.
        ownedOCRTicket_ = ticket;
        ownedOCRRevision_ = revision;
    }
    const QPointer<CaptureResultEditingView> self(this);
    // Every path of the completion below has to end here. The operation is captured by itself, so
    // it finishes even if the view is gone and only the map entry can no longer be erased.
    auto done = [self, operation, operationID] {
        if (self)
            self->ownedOperations_.erase(operationID);
        operation->finish();
    };
    // A ticket that is no longer the recognition's current request belongs to a task that moved on.
    auto ticketHolds = [self, ticket] {
        if (!ticket)
            return true;
        OCRController* recognition = self && self->app_ ? self->app_->ocr() : nullptr;
        // Having no controller counts as holding. A missing view does not slip through this way,
        // because stillSame tests the view and the application before it asks.
        return !recognition || recognition->isCurrent(*ticket);
    };
    auto stillSame = [self, revision, ticketHolds] {
        return self && self->app_ && self->isCurrent() && self->canvas_->currentRevision() == revision &&
               ticketHolds();
    };
    // Stays silent when the panel has moved on or when the token was cancelled before its commit,
    // so a failure that follows from the user's own cancel raises no alert.
    auto report = [self, token, stillSame](const std::exception_ptr& failure) {
        if (!stillSame())
            return;
        if (token->cancelledBeforeCommit())
            return;
        self->app_->error(failure);
    };
    // Captures only copied values, so the rendering needs neither the view nor the model and later
    // edits cannot reach it.
    std::function<QImage()> work = [base, scene, size] {
        return SceneRenderer::composite(base, scene, size, 1, std::nullopt, false, true);
    };
    // The application is the receiver, so the completion, and with it done, does not depend on the
    // view still existing.
    ImageWorkQueue::shared().perform<QImage>(token, std::move(work), app_.data(),
                                             [self, token, revision, ticket, stillSame, report, done,
                                              deliver = std::move(deliver)](AsyncResult<QImage> result) {
                                                 if (!result.hasValue()) {
                                                     report(result.error());
                                                     return done();
                                                 }
                                                 // Idleness is tested here and not in stillSame: a
                                                 // gesture in progress drops the picture, but it does
                                                 // not suppress the report of a failure.
                                                 if (!stillSame() || !self->canvasIdle())
                                                     return done();
                                                 try {
                                                     // Delivery runs inside the token's commit. Whatever
                                                     // the commit or `deliver` throws goes through
                                                     // report, and done follows in either case.
                                                     token->commit([&] {
                                                         deliver(result.get(), revision, ticket);
                                                         return true;
                                                     });
                                                 } catch (...) {
                                                     report(std::current_exception());
                                                 }
                                                 done();
                                             });
}

// The revision is the one the picture was rendered from, so an edit or an unfinished gesture makes
// the recognised text unwelcome. recognizeText uses this both as the running check and again right
// before inserting.
bool CaptureResultEditingView::recognitionOwnerValid(const QUuid& revision) const {
    return isCurrent() && canvas_->currentRevision() == revision && canvasIdle();
}

// Works in two asynchronous stages: prepareImage renders the picture under an OCR ticket, then the
// controller recognises it under the same ticket. The view is looked up anew in each stage, since
// it may be gone by then.
void CaptureResultEditingView::recognizeText() {
    const QPointer<CaptureResultEditingView> self(this);
    prepareImage(true, [self](const QImage& image, const QUuid& revision,
                              const std::optional<QUuid>& ticket) {
        OCRController* recognition = self && self->app_ ? self->app_->ocr() : nullptr;
        if (!recognition)
            return;
        auto ownerValid = [self, revision] {
            return self && self->recognitionOwnerValid(revision);
        };
        // Returns false when the text was not inserted. The window is raised and the canvas
        // focused only after a successful insertion, so a refused one does not pull the panel to
        // the front.
        auto insert = [self, revision](const QString& text) {
            if (!self || !self->recognitionOwnerValid(revision) || !self->canvas_->insertAnnotationText(text))
                return false;
            if (self->panel_) {
                self->panel_->raise();
                self->panel_->activateWindow();
            }
            self->canvas_->setFocus(Qt::OtherFocusReason);
            return true;
        };
        recognition->recognize(image, self->canvas_, self->panel_, std::move(insert), ticket,
                               std::move(ownerValid));
    });
}

// Ends a recognition whose picture no longer matches the canvas. It does nothing while no revision
// is stored or while the stored one is still current, so calling it repeatedly is harmless.
void CaptureResultEditingView::cancelChangedOCR() {
    if (!ownedOCRRevision_ || *ownedOCRRevision_ == canvas_->currentRevision())
        return;
    // The stored ticket is passed along, so the request to cancel names this view's recognition
    // and not simply whichever one is running.
    if (ownedOCRTicket_ && app_)
        if (OCRController* recognition = app_->ocr())
            recognition->cancelIfCurrent(*ownedOCRTicket_);
    ownedOCRTicket_.reset();
    ownedOCRRevision_.reset();
}

} // namespace zavo
