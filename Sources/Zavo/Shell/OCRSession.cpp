/*
 * Backs the recognition controller with the program's services. The controller receives this
 * object as its host, so its calls for windows, toasts and the clipboard identity come back here
 * and go on to the peers or the application host. Pasteboard calls go to an object made together
 * with the controller.
 */
#include "Shell/OCRSession.h"

#include "Recognition/OCRController.h"
#include "Shell/AppHost.h"
#include "Shell/AppPresentation.h"
#include "Shell/TaskAuxiliaries.h"
#include "TextRecognition/TextRecognizer.h"

namespace zavo {

OCRSession::OCRSession(AppHost& host, Peer<AppPresentation> presentation, Peer<TaskAuxiliaries> auxiliaries)
    : host_(host), presentation_(presentation), auxiliaries_(auxiliaries) {}

OCRSession::~OCRSession() = default;

OCRController& OCRSession::controller() {
    // The pasteboard is made first, so it already exists when the controller's constructor
    // receives this host.
    if (!controller_) {
        pasteboard_ = std::make_unique<platform::SystemPasteboard>();
        controller_ = std::make_unique<OCRController>(*this, platform::TextRecognizer::makeDefault());
    }
    return *controller_;
}

void OCRSession::cancel() {
    // Cancelling before first use does nothing, rather than building a controller just to stop it.
    if (controller_)
        controller_->cancel();
}

bool OCRSession::presentTaskAuxiliary(QWidget* window, CanvasView* canvas, QWidget* sourceWindow,
                                      bool registerInput) {
    return auxiliaries_->presentTaskAuxiliary(window, canvas, sourceWindow, registerInput);
}

void OCRSession::dismissTaskAuxiliary(QWidget* window, bool returnFocus) {
    auxiliaries_->dismissTaskAuxiliary(window, returnFocus);
}

void OCRSession::toast(const QString& message) {
    presentation_->toast(message);
}

QString OCRSession::localizedError(const std::exception_ptr& failure) const {
    return presentation_->localizedError(failure);
}

QUuid OCRSession::clipboardID() const {
    return host_.clipboardID();
}

void OCRSession::renewClipboardID() {
    host_.renewClipboardID();
}

std::int64_t OCRSession::pasteboardChangeCount() const {
    // Until controller() has run there is no pasteboard, and the count reads 0.
    return pasteboard_ ? pasteboard_->changeCount() : 0;
}

bool OCRSession::writePasteboardText(const QString& text) {
    return pasteboard_ && pasteboard_->writeText(text);
}

} // namespace zavo
