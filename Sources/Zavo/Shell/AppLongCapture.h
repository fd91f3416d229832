#pragma once

#include "Shell/AppSessions.h"

#include <QUuid>
#include <memory>

namespace zavo {

class AppController;
class AppLongScreenshotHost;
class LongCaptureController;

// The long screenshot as the shell holds it: the session controller over the application object.
class AppLongCapture : public LongCaptureControl {
public:
    explicit AppLongCapture(AppController& app);
    ~AppLongCapture() override;

    bool active() const override;
    QList<QWidget*> presentationWindows() const override;
    CanvasView* outputCanvas() const override;
    void cancel() override;
    void begin() override;
    void showCurrent() override;

    LongCaptureController& controller() const { return *controller_; }

private:
    AppController& app_;
    std::unique_ptr<AppLongScreenshotHost> host_;
    std::unique_ptr<LongCaptureController> controller_;
    QUuid languageObserver_;
};

} // namespace zavo
