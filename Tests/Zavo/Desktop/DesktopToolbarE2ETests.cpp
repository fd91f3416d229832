#include "E2EDocumentSupport.h"
#include "E2EHarness.h"

#include <QColor>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString helper = QStringLiteral(ZAVO_E2E_BARE_WINDOW);
const QString toolbarTitle = QStringLiteral("^Zavo desktop toolbar$");
const QString overlayTitle = QStringLiteral("^Zavo desktop annotation$");

std::optional<QRect> toolbarFrame(const E2EHarness& session) {
    const QStringList found = session.findWindows(toolbarTitle);
    return found.isEmpty() ? std::nullopt : windowFrame(session, found.first());
}

// Polls until `test` holds for the toolbar's frame; the last frame seen is left in `frame`.
bool waitForToolbar(const E2EHarness& session, QRect& frame, const std::function<bool(const QRect&)>& test,
                    int timeoutMs = 5000) {
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        if (const auto found = toolbarFrame(session)) {
            frame = *found;
            if (test(frame))
                return true;
        }
        QThread::msleep(100);
    }
    return false;
}

int drag(const E2EHarness& session, QPoint from, QPoint to) {
    const QPoint middle = (from + to) / 2;
    return session.xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown",
                            "1", "mousemove", QString::number(middle.x()), QString::number(middle.y()),
                            "mousemove", QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
}

bool isInk(QRgb pixel) {
    return qRed(pixel) > 180 && qGreen(pixel) < 130 && qBlue(pixel) < 130;
}

int visibleWindowsOfZavo(const E2EHarness& session) {
    return static_cast<int>(session.findWindowsByClass(QStringLiteral("^zavo$")).size());
}

// The toolbar on a plain X server with a window manager: it comes up with the session at the bottom
// centre, takes its own clicks in Annotate, opens its menu without taking the focus from the overlay,
// moves by its background and comes back on screen after a drop beyond it.
TEST(DesktopToolbar, TakesItsClicksMovesByItsBackgroundAndOpensItsMenus) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* window = session.start(helper, {"Target", "--fill", "#808080", "0", "0", "1280", "800"});
    ASSERT_TRUE(session.waitForWindow("^Target$", 10000).has_value()) << session.output(window).toStdString();
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();

    ASSERT_EQ(session.xdotool({"key", "super+alt+d"}), 0);
    QRect frame;
    ASSERT_TRUE(waitForToolbar(session, frame, [](const QRect& shown) {
        return shown == QRect(150, 800 - 12 - shown.height(), 980, shown.height());
    })) << session.output(zavo).toStdString();
    QThread::msleep(300);
    QImage screen = session.grabScreen();
    screen.save(QStringLiteral("/tmp/zavo-desktop-toolbar-full.png"));
    // The toolbar is on top of the overlay: its dark surface shows.
    EXPECT_LT(qGray(screen.pixel(frame.x() + 400, frame.y() + 20)), 80);

    // "More" opens from the panel that never takes the focus; "Desktop control centre" leaves the
    // screen to the desktop page.
    const int before = visibleWindowsOfZavo(session);
    ASSERT_EQ(session.xdotool({"mousemove", QString::number(frame.right() - 50),
                               QString::number(frame.y() + 75), "click", "1"}),
              0);
    bool opened = false;
    for (int waited = 0; waited < 5000 && !opened; waited += 100) {
        opened = visibleWindowsOfZavo(session) > before;
        QThread::msleep(100);
    }
    ASSERT_TRUE(opened) << session.output(zavo).toStdString();
    session.grabScreen().save(QStringLiteral("/tmp/zavo-desktop-toolbar-more.png"));
    ASSERT_EQ(session.xdotool({"key", "Up", "Up", "Up", "Up", "Return"}), 0);
    EXPECT_TRUE(session.waitForNoWindow(overlayTitle, 5000)) << session.output(zavo).toStdString();
    EXPECT_TRUE(session.waitForNoWindow(toolbarTitle, 5000));
    EXPECT_TRUE(session.waitForWindow("^Zavo$", 5000).has_value());
    QThread::msleep(500);
    session.grabScreen().save(QStringLiteral("/tmp/zavo-desktop-page.png"));

    // Back to the session: a drag on the toolbar's background moves it, a button takes its click.
    ASSERT_EQ(session.xdotool({"key", "super+alt+d"}), 0);
    ASSERT_TRUE(waitForToolbar(session, frame, [](const QRect& shown) { return shown.width() == 980; }));
    QThread::msleep(300);
    const QPoint grip = frame.topLeft() + QPoint(400, 20);
    ASSERT_EQ(drag(session, grip, grip + QPoint(-100, -300)), 0);
    const QRect moved = frame.translated(-100, -300);
    EXPECT_TRUE(waitForToolbar(session, frame, [&](const QRect& shown) { return shown == moved; }))
        << frame.x() << "," << frame.y();
    // Dropped beyond the screen's edge, it comes back inside.
    ASSERT_EQ(drag(session, frame.topLeft() + QPoint(400, 20), frame.topLeft() + QPoint(1400, 20)), 0);
    EXPECT_TRUE(waitForToolbar(
        session, frame, [&](const QRect& shown) { return shown.right() == 1279 && shown.y() == moved.y(); }))
        << frame.x() << "," << frame.y();

    // "Hide tools" is the toolbar's: the toolbar turns compact and nothing is drawn on the overlay.
    const QPoint hideTools = frame.topLeft() + QPoint(820, 75);
    ASSERT_EQ(session.xdotool({"mousemove", QString::number(hideTools.x()), QString::number(hideTools.y()),
                               "click", "1"}),
              0);
    EXPECT_TRUE(waitForToolbar(session, frame, [](const QRect& shown) { return shown.width() == 560; }))
        << frame.width();
    QThread::msleep(300);
    screen = session.grabScreen();
    screen.save(QStringLiteral("/tmp/zavo-desktop-toolbar-compact.png"));
    bool ink = false;
    for (int y = 0; y < screen.height() && !ink; y += 2)
        for (int x = 0; x < screen.width() && !ink; x += 2)
            ink = !frame.contains(x, y) && isInk(screen.pixel(x, y));
    EXPECT_FALSE(ink);

    session.stop(zavo);
    session.stop(window);
}

// Starts a desktop session, draws one stroke from (200, 200) to (400, 300) and opens the toolbar's output
// menu, whose last items are "Copy transparent annotations" and "Save desktop project…".
void strokeAndOpenOutputMenu(E2EHarness& session, QProcess* zavo) {
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", "super+alt+d"}), 0);
    QRect frame;
    ASSERT_TRUE(waitForToolbar(session, frame, [](const QRect& shown) { return shown.width() == 980; }));
    QThread::msleep(500);
    ASSERT_EQ(drag(session, {200, 200}, {400, 300}), 0);
    QThread::msleep(300);

    const QPoint output = frame.bottomRight() - QPoint(106, 46);
    ASSERT_EQ(session.xdotool(
                  {"mousemove", QString::number(output.x()), QString::number(output.y()), "click", "1"}),
              0);
    QThread::msleep(500);
}

// "Copy transparent annotations" from the toolbar's output menu puts the display's annotations alone on
// the clipboard: a PNG of the display's size, transparent away from the stroke.
TEST(DesktopToolbar, CopiesTheTransparentAnnotations) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = session.start(program);
    ASSERT_NO_FATAL_FAILURE(strokeAndOpenOutputMenu(session, zavo));
    // From the bottom: "Save desktop project…", then "Copy transparent annotations".
    ASSERT_EQ(session.xdotool({"key", "Up", "Up", "Return"}), 0);
    std::optional<QByteArray> png;
    for (int waited = 0; waited < 10000 && !png; waited += 250) {
        png = session.clipboardData(QStringLiteral("image/png"), 1000);
        if (!png)
            QThread::msleep(250);
    }
    ASSERT_TRUE(png.has_value()) << session.output(zavo).toStdString();
    const QImage image = QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.size(), QSize(1280, 800));
    EXPECT_EQ(qAlpha(image.pixel(100, 600)), 0);
    EXPECT_EQ(qAlpha(image.pixel(1000, 100)), 0);
    bool stroke = false;
    for (int y = 280; y <= 320 && !stroke; ++y)
        for (int x = 380; x <= 420 && !stroke; ++x)
            stroke = qAlpha(image.pixel(x, y)) > 200;
    EXPECT_TRUE(stroke);
    image.save(QStringLiteral("/tmp/zavo-desktop-copied.png"));
    session.stop(zavo);
}

// "Save desktop project…" from the toolbar's output menu writes the project package to the path typed
// into its panel.
TEST(DesktopToolbar, SavesTheDesktopProject) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = session.start(program);
    ASSERT_NO_FATAL_FAILURE(strokeAndOpenOutputMenu(session, zavo));
    ASSERT_EQ(session.xdotool({"key", "Up", "Return"}), 0);
    QThread::msleep(1500);
    session.grabScreen().save(QStringLiteral("/tmp/zavo-desktop-save-panel.png"));
    const QString path = session.home() + QStringLiteral("/Desk.zavo");
    ASSERT_EQ(session.xdotool({"key", "ctrl+a"}), 0);
    ASSERT_EQ(session.xdotool({"type", "--delay", "20", path}, nullptr, 15000), 0);
    ASSERT_EQ(session.xdotool({"key", "Return"}), 0);
    bool written = false;
    for (int waited = 0; waited < 10000 && !written; waited += 250) {
        written = QFileInfo::exists(path);
        if (!written)
            QThread::msleep(250);
    }
    EXPECT_TRUE(written) << session.output(zavo).toStdString();
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test
