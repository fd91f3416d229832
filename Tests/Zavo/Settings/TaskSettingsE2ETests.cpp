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

// During a region capture the task's "General settings" edit the live selection: "16:9" gives it that
// ratio at once.
TEST(TaskSettings, ARatioPresetReshapesTheLiveRegion) {
    E2EHarness session;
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
    const auto frame = windowFrame(session, *settings);
    ASSERT_TRUE(frame.has_value());
    const QPoint origin = frame->topLeft();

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
}

} // namespace
} // namespace zavo::test
