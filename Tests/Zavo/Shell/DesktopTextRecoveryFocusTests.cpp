#include "../Desktop/DesktopTestSupport.h"
#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "Desktop/DesktopController.h"
#include "Desktop/DesktopOverlayPanel.h"
#include "Desktop/DesktopTextRecovery.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// The application's own desktop session over displays the test plugs in and out.
struct UnpluggingShell : ShellFixture {
    explicit UnpluggingShell(std::vector<DesktopDisplayState> screens) {
        services.desktopPlatform = [this, screens] {
            auto fake = std::make_unique<FakeDesktopPlatform>();
            fake->screens = screens;
            fake->main = screens.front().number;
            platform = fake.get();
            return fake;
        };
    }
    ~UnpluggingShell() {
        for (const auto& [number, screen] : desktop().screens())
            if (screen->canvas->textSession())
                screen->canvas->cancelText();
        desktop().endSession(true);
    }
    DesktopController& desktop() { return *dynamic_cast<DesktopController*>(app().sessions().desktop.get()); }
    // Opens on the display's canvas a text too long to commit, so that unplugging the display rescues
    // it into a window of its own.
    static void openUncommittableText(CanvasView& canvas) {
        canvas.beginText(markAt(Tool::text, 30, 30));
        const QString line = QString(99, QLatin1Char('a')) + QLatin1Char('\n');
        ASSERT_TRUE(
            canvas.insertAnnotationText(line.repeated(int(Scene::maximumMarkTextBytes / line.size()) + 1)));
    }
    FakeDesktopPlatform* platform = nullptr;
};

// While the text of an unplugged display waits in its window, giving the keyboard back to the session
// (here: the user picks another display) brings that window back with the keyboard rather than handing
// the keyboard to an overlay.
TEST(DesktopTextRecoveryFocus, ARescuedTextKeepsTheKeyboardFromTheOverlays) {
    UnpluggingShell f({display(1, Rect(0, 0, 400, 300)), display(2, Rect(400, 0, 320, 240))});
    ASSERT_TRUE(f.app().applicationDidFinishLaunching());
    DesktopController& desktop = f.desktop();
    ASSERT_TRUE(f.platform);
    ASSERT_TRUE(desktop.show(std::nullopt));
    CanvasView& canvas = *desktop.screen(2)->canvas;
    UnpluggingShell::openUncommittableText(canvas);
    f.platform->screens.pop_back();
    desktop.syncScreens(false);
    DisconnectedDesktopInput* input = desktop.disconnectedInput(2);
    ASSERT_TRUE(input);
    QWidget* overlay = desktop.screen(1)->panel.get();
    ASSERT_TRUE(spinUntil([&] { return input->window()->isActiveWindow(); }));
    // The user put the window out of the way meanwhile.
    input->window()->hide();

    desktop.selectDisplay(1, false);
    EXPECT_TRUE(input->window()->isVisible());
    // The offscreen platform activates no window shown again after a hide: that the overlay stays
    // inactive is what shows the keyboard was not handed to it.
    spinUntil([&] { return overlay->isActiveWindow(); }, 500);
    EXPECT_FALSE(overlay->isActiveWindow());
    EXPECT_TRUE(canvas.textSession());

    // The text given up in its window: the keyboard goes back to the session's overlay.
    input->window()->show();
    ASSERT_TRUE(input->resolve(true));
    EXPECT_EQ(desktop.disconnectedInput(2), nullptr);
    EXPECT_TRUE(spinUntil([&] { return overlay->isActiveWindow(); }));
}

// A display that comes back takes its open text home from the closing window, and the keyboard goes back
// to the session's overlay with it, though no backdrop is grabbed to hand it back under a compositor.
TEST(DesktopTextRecoveryFocus, TextComingHomeGetsTheKeyboardBack) {
    UnpluggingShell f({display(1, Rect(0, 0, 400, 300))});
    ASSERT_TRUE(f.app().applicationDidFinishLaunching());
    DesktopController& desktop = f.desktop();
    ASSERT_TRUE(f.platform && f.platform->compositing());
    ASSERT_TRUE(desktop.show(std::nullopt));
    CanvasView& canvas = *desktop.screen(1)->canvas;
    UnpluggingShell::openUncommittableText(canvas);
    const std::vector<DesktopDisplayState> plugged = f.platform->screens;
    f.platform->screens.clear();
    desktop.syncScreens(true);
    DisconnectedDesktopInput* input = desktop.disconnectedInput(1);
    ASSERT_TRUE(input);
    ASSERT_TRUE(spinUntil([&] { return input->window()->isActiveWindow(); }));

    f.platform->screens = plugged;
    desktop.syncScreens(true);
    EXPECT_EQ(desktop.disconnectedInput(1), nullptr);
    QWidget* overlay = desktop.screen(1)->panel.get();
    EXPECT_TRUE(spinUntil([&] { return overlay->isActiveWindow(); }));
    EXPECT_TRUE(canvas.hasFocus() || canvas.isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(canvas.textSession());
}

} // namespace
} // namespace zavo::test
