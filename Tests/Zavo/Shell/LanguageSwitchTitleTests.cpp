#include "Application/NotificationCenter.h"
#include "Capture/CaptureFlow.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Desktop/DesktopController.h"
#include "Kit/KitServices.h"
#include "Region/RegionCaptureOverlay.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

QWidget* shownWindowNamed(const QString& name) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == name && window->isVisible())
            return window;
    return nullptr;
}

// The windows that are kept between uses (the desktop's toolbar and overlays, the display's region
// capture window) are named in the language chosen while the program runs, not the one they were
// made in: window lists and assistive tools show these names.
TEST(LanguageSwitch, KeptWindowsAreRenamedInTheNewLanguage) {
    NotificationCenter center;
    // As in the program: the localizer announces its change on the center every window follows.
    Localizer localizer(LocalizerServices{
        {},
        {},
        [&center](const Localizer& sender) {
            center.post(QString::fromLatin1(Localizer::interfaceLanguageDidChange), &sender);
        },
        {}});
    localizer.setChoice(LocaleChoice::english);
    const KitServices kit = KitServices::current();
    KitServices::install({kit.defaults, &center, &localizer, nullptr, {}});
    struct Restore {
        KitServices kit;
        ~Restore() { KitServices::install(kit); }
    } restore{kit};
    // Made last so the program goes before the services it was given.
    ShellFixture shell;
    shell.services.center = &center;
    shell.services.localizer = &localizer;
    auto backend = std::make_shared<platform::FakeScreenCaptureBackend>();
    backend->screens = {{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
    shell.services.captureBackend = backend;
    AppController& app = shell.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());

    auto& desktop = dynamic_cast<DesktopController&>(*app.sessions().desktop);
    ASSERT_TRUE(desktop.show(std::nullopt));
    spinUntil([] { return false; }, 30);
    const QPointer<QWidget> toolbar = shownWindowNamed(QStringLiteral("desktop-toolbar"));
    const QPointer<QWidget> overlay = shownWindowNamed(QStringLiteral("desktop-overlay"));
    ASSERT_TRUE(toolbar && overlay);

    app.capture(CaptureKind::region, 1u, CaptureConfiguration{0, false, true});
    ASSERT_TRUE(spinUntil([&] { return app.captureFlow().selectionPanel() != nullptr; }));
    const QPointer<QWidget> region = app.captureFlow().selectionPanel()->window();

    const struct {
        LocaleChoice language;
        const char* toolbar;
        const char* overlay;
        const char* region;
    } cases[] = {
        {LocaleChoice::thai, "แถบเครื่องมือเดสก์ท็อปของ Zavo", "คำอธิบายประกอบบนเดสก์ท็อปของ Zavo",
         "การจับภาพพื้นที่ของ Zavo"},
        {LocaleChoice::chinese, "Zavo 桌面工具栏", "Zavo 桌面标注", "Zavo 区域截图"},
        {LocaleChoice::english, "Zavo desktop toolbar", "Zavo desktop annotation", "Zavo region capture"},
    };
    for (const auto& expected : cases) {
        localizer.setChoice(expected.language);
        ASSERT_TRUE(toolbar && overlay && region);
        EXPECT_EQ(toolbar->windowTitle(), QString::fromUtf8(expected.toolbar));
        EXPECT_EQ(overlay->windowTitle(), QString::fromUtf8(expected.overlay));
        EXPECT_EQ(region->windowTitle(), QString::fromUtf8(expected.region));
    }

    app.captureFlow().cancelCapture();
    desktop.endSession(true);
    spinUntil([] { return false; }, 30);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace zavo::test
