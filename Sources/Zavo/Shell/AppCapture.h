#pragma once

#include "Shell/SessionRegistry.h"

#include <QObject>
#include <memory>

namespace zavo {

class AppCaptureHost;
class AppController;
class CaptureFlow;
class ClipboardCopier;
class ClipboardTaskHosting;
class SystemCopyPasteboard;

// The capture in flight and what it is built over: the capture flow, the host through which it reaches
// the program, the image copier and the pasteboard it writes, and the displays it watches. At quit,
// the capture in flight ends. Owned by the application object.
class AppCapture : public QObject, public AppSession {
    Q_OBJECT
public:
    // `clipboardHosting` presents the clipboard history window; it lives as long as the application object.
    AppCapture(AppController& app, ClipboardTaskHosting& clipboardHosting);
    ~AppCapture() override;

    CaptureFlow& flow() const { return *flow_; }
    ClipboardCopier& clipboardCopier() const { return *clipboardCopier_; }
    AppCaptureHost& host() const { return *host_; }

    // The single end of the capture in flight, whichever road ends it.
    void teardown() override;

private:
    // Follows the displays: an overlay whose display was unplugged, moved or rescaled ends with the change.
    void watchScreens();
    void installCommands();

    AppController& app_;
    // The flow goes first when the object ends, before what it uses.
    std::unique_ptr<AppCaptureHost> host_;
    std::unique_ptr<SystemCopyPasteboard> copyPasteboard_;
    std::unique_ptr<ClipboardCopier> clipboardCopier_;
    std::unique_ptr<CaptureFlow> flow_;
};

} // namespace zavo
