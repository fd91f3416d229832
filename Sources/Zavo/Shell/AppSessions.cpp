#include "Shell/AppSessions.h"

namespace zavo {

namespace {

class IdleTextRecognition : public TextRecognitionControl {
public:
    void cancel() override {}
};

class IdleLongCapture : public LongCaptureControl {
public:
    bool active() const override { return false; }
    QList<QWidget*> presentationWindows() const override { return {}; }
    CanvasView* outputCanvas() const override { return nullptr; }
    void cancel() override {}
};

class IdleBanners : public BannerControl {
public:
    void dismissPopup(bool) override {}
};

class IdleReadingReminder : public ReadingReminderControl {
public:
    void resetCurrentEvent() override {}
    void closeSettingsWindow() override {}
};

} // namespace

AppSessions AppSessions::idle() {
    AppSessions sessions;
    // The application object puts its desktop session in as soon as it can make one; until then (and
    // in tests that need none) the interface's own answers are those of a session that never started.
    sessions.desktop = std::make_unique<DesktopControl>();
    sessions.ocr = std::make_unique<IdleTextRecognition>();
    sessions.longCapture = std::make_unique<IdleLongCapture>();
    sessions.advertisements = std::make_unique<IdleBanners>();
    sessions.readingReminder = std::make_unique<IdleReadingReminder>();
    return sessions;
}

} // namespace zavo
