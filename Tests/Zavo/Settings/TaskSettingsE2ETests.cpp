#include "E2EDocumentSupport.h"
#include "E2EHarness.h"

#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString overlayTitle = QStringLiteral("^Zavo region capture$");

void saveScreen(const E2EHarness& session, const QString& name) {
    if (const QString folder = qEnvironmentVariable("ZAVO_E2E_SCREENSHOTS"); !folder.isEmpty())
        session.grabScreen().save(folder + QLatin1Char('/') + name);
}

// The top left corner of a window's contents on the screen, whatever frame a window manager gives it
// (xdotool's own geometry counts the frame twice then).
std::optional<QPoint> contentOrigin(const E2EHarness& session, const QString& window) {
    QString text;
    if (session.xdotool({"mousemove", "--sync", "--window", window, "0", "0"}) != 0 ||
        session.xdotool({"getmouselocation", "--shell"}, &text) != 0)
        return std::nullopt;
    std::optional<int> x;
    std::optional<int> y;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("X=")))
            x = line.mid(2).toInt();
        else if (line.startsWith(QLatin1String("Y=")))
            y = line.mid(2).toInt();
    }
    return x && y ? std::optional<QPoint>(QPoint(*x, *y)) : std::nullopt;
}

// How the keyboard goes back to the capture once the width is typed, with or without a window manager.
struct KeyboardReturn {
    const char* name;
    bool windowManager;
    // A click on the region while the window stays open, else the window's "Done".
    bool clickTheOverlay;
};

class TaskSettingsTyping : public ::testing::TestWithParam<KeyboardReturn> {};

// During a region capture the task's "General settings" edit the live selection: "16:9" gives it that
// ratio at once, and a width typed into the window applies while typing, the height following. The
// window has the keyboard while the capture waits below it; the capture takes it back when the user turns
// to it, or when the window closes.
TEST_P(TaskSettingsTyping, RatioPresetAndTypedWidthReshapeTheLiveRegion) {
    E2EHarness::Options options;
    options.windowManager = GetParam().windowManager;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcessEnvironment environment = documentLogging();
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    QProcess* zavo = session.start(program, {}, environment);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000).has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(dragOnScreen(session, QPoint(90, 90), QPoint(610, 310)), 0);
    QThread::msleep(500);
    // More › General settings, the menu's first item: More follows OCR and "Import from clipboard" in the
    // bar under the region.
    ASSERT_TRUE(openMenuAt(session, QPoint(348, 482))) << session.output(zavo).toStdString();
    QThread::msleep(300);
    ASSERT_EQ(clickOnScreen(session, QPoint(386, 509)), 0);
    const auto settings = session.waitForWindow(QStringLiteral("^General settings$"), 10000);
    ASSERT_TRUE(settings.has_value()) << session.output(zavo).toStdString();
    // Moved aside so that the region stays in sight.
    ASSERT_EQ(session.xdotool({"windowmove", *settings, "660", "49"}), 0);
    QThread::msleep(300);
    const auto content = contentOrigin(session, *settings);
    ASSERT_TRUE(content.has_value());
    const QPoint origin = *content;

    // "16:9" in the presets' row: the 520 x 220 region keeps its width and becomes 293 high, its lower
    // edge leaving y = 310 for y = 383.
    ASSERT_EQ(clickOnScreen(session, origin + QPoint(365, 240)), 0);
    const auto bright = [](const QImage& shot, const QRect& area) {
        return countPixels(shot, area, [](QRgb pixel) { return qGray(pixel) > 100; });
    };
    const QRect oldEdge(120, 306, 460, 9);
    const QRect newEdge(120, 379, 460, 9);
    const QImage reshaped = waitForScreen(session, [&](const QImage& shot) {
        return bright(shot, newEdge) > 50 && bright(shot, oldEdge) == 0;
    });
    saveScreen(session, "task-settings-16-9.png");
    EXPECT_GT(bright(reshaped, newEdge), 50);
    EXPECT_EQ(bright(reshaped, oldEdge), 0);

    // A width typed into the cleared width field applies keystroke by keystroke, before the edit ends: the
    // region becomes 320 x 180 about its centre, its right edge leaving x = 610 for x = 511.
    ASSERT_EQ(clickOnScreen(session, origin + QPoint(106, 404)), 0);
    ASSERT_EQ(session.xdotool({"key", "ctrl+a"}), 0);
    ASSERT_EQ(session.xdotool({"type", "--delay", "120", "320"}), 0);
    const QRect oldRight(606, 120, 9, 140);
    const QRect newRight(507, 130, 9, 140);
    const QImage typed = waitForScreen(session, [&](const QImage& shot) {
        return bright(shot, newRight) > 20 && bright(shot, oldRight) == 0;
    });
    saveScreen(session, "task-settings-typed.png");
    EXPECT_GT(bright(typed, newRight), 20);
    EXPECT_EQ(bright(typed, oldRight), 0);

    if (GetParam().clickTheOverlay) {
        // A click inside the region turns to the capture, the window staying open.
        ASSERT_EQ(clickOnScreen(session, QPoint(350, 200)), 0);
    } else {
        // "Done", with the window back on screen, closes it.
        ASSERT_EQ(session.xdotool({"windowmove", *settings, "239", "49"}), 0);
        QThread::msleep(300);
        const auto moved = contentOrigin(session, *settings);
        ASSERT_TRUE(moved.has_value());
        ASSERT_EQ(clickOnScreen(session, *moved + QPoint(733, 649)), 0);
        ASSERT_TRUE(session.waitForNoWindow(QStringLiteral("^General settings$"), 5000));
    }
    QThread::msleep(300);
    // The capture has the keyboard again: its copy is 320 x 180.
    ASSERT_EQ(session.xdotool({"key", "ctrl+c"}), 0);
    std::optional<QByteArray> png;
    for (int waited = 0; waited <= 10000 && !png; waited += 100) {
        png = session.clipboardData("image/png", 1000);
        if (!png)
            QThread::msleep(100);
    }
    ASSERT_TRUE(png.has_value()) << session.output(zavo).toStdString();
    EXPECT_EQ(QImage::fromData(*png, "PNG").size(), QSize(320, 180));
}

INSTANTIATE_TEST_SUITE_P(TaskSettings, TaskSettingsTyping,
                         ::testing::Values(KeyboardReturn{"DoneWithoutWindowManager", false, false},
                                           KeyboardReturn{"OverlayClickWithoutWindowManager", false, true},
                                           KeyboardReturn{"DoneUnderWindowManager", true, false},
                                           KeyboardReturn{"OverlayClickUnderWindowManager", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zavo::test
