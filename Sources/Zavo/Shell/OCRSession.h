#pragma once

#include "Pasteboard/SystemPasteboard.h"
#include "Recognition/OCRHost.h"
#include "Shell/AppSessions.h"
#include "Shell/Peer.h"

#include <memory>

namespace zavo {

class AppHost;
class AppPresentation;
class TaskAuxiliaries;
class OCRController;

// Text recognition as the application holds it: the recognition window's controller, made on first use
// over the installed recogniser and kept for the life of the process, and what it needs of the program.
class OCRSession : public TextRecognitionControl, public OCRHost {
public:
    OCRSession(AppHost& host, Peer<AppPresentation> presentation, Peer<TaskAuxiliaries> auxiliaries);
    ~OCRSession() override;

    OCRController& controller();
    void cancel() override;

    bool presentTaskAuxiliary(QWidget* window, CanvasView* canvas, QWidget* sourceWindow,
                              bool registerInput) override;
    void dismissTaskAuxiliary(QWidget* window, bool returnFocus) override;
    void toast(const QString& message) override;
    QString localizedError(const std::exception_ptr& failure) const override;
    QUuid clipboardID() const override;
    void renewClipboardID() override;
    std::int64_t pasteboardChangeCount() const override;
    bool writePasteboardText(const QString& text) override;

private:
    AppHost& host_;
    Peer<AppPresentation> presentation_;
    Peer<TaskAuxiliaries> auxiliaries_;
    std::unique_ptr<platform::SystemPasteboard> pasteboard_;
    std::unique_ptr<OCRController> controller_;
};

} // namespace zavo
