#include "E2EDocumentSupport.h"
#include "E2EHarness.h"

#include <QColor>
#include <QProcess>
#include <QRect>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString helper = QStringLiteral(ZAVO_E2E_BARE_WINDOW);
const QString overlayTitle = QStringLiteral("^Zavo desktop annotation$");
const QString toolbarTitle = QStringLiteral("^Zavo desktop toolbar$");
const QString toggleKey = QStringLiteral("super+alt+d");
const QColor below(0, 0, 255);
// The full toolbar's Undo, the first of the history commands after the tools, from its top-left corner.
const QPoint undoButton(890, 132);

// The default annotation colour is a strong red.
bool isInk(QRgb pixel) {
    return qRed(pixel) > 180 && qGreen(pixel) < 130 && qBlue(pixel) < 130;
}
// Neither the window below nor a mark: what a window shows where it paints nothing of its own.
bool isDark(QRgb pixel) {
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) < 140;
}

bool waitFor(const std::function<bool()>& test, int timeoutMs = 10000) {
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        if (test())
            return true;
        QThread::msleep(100);
    }
    return false;
}

std::optional<QRect> toolbarFrame(const E2EHarness& session) {
    const QStringList found = session.findWindows(toolbarTitle);
    return found.isEmpty() ? std::nullopt : windowFrame(session, found.first());
}

// A session on a plain X server without a compositing manager, over a blue window
// that covers the screen, with one red stroke drawn in Annotate and the session switched to Operate.
struct OperateOverABlueWindow {
    OperateOverABlueWindow() : session(options()) {}
    static E2EHarness::Options options() { return {}; }
    // False (with `problem` set) when a step failed.
    bool start() {
        if (!session.ready())
            return fail(session.problem());
        window = session.start(helper, {"Below", "--fill", below.name(), "0", "0", "1280", "800"});
        if (!session.waitForWindow("^Below$", 10000))
            return fail(QStringLiteral("no window below"));
        zavo = session.start(program);
        if (!session.waitForWindow("^Zavo$", 60000))
            return fail(session.output(zavo));
        session.xdotool({"key", toggleKey});
        if (!waitFor([&] { return !session.findWindows(overlayTitle).isEmpty(); }))
            return fail(session.output(zavo));
        QThread::msleep(500);
        dragOnScreen(session, from, to);
        if (!waitFor([&] { return countPixels(session.grabScreen(), stroke(), isInk) > 50; }))
            return fail(QStringLiteral("no stroke ") + session.output(zavo));
        session.xdotool({"key", toggleKey});
        QThread::msleep(800);
        return true;
    }
    bool fail(const QString& why) {
        problem = why;
        return false;
    }
    QRect stroke() const { return QRect(from, to).normalized().adjusted(-12, -12, 12, 12); }

    E2EHarness session;
    QProcess* window = nullptr;
    QProcess* zavo = nullptr;
    QString problem;
    const QPoint from{300, 200}, to{500, 320};
};

// Without a compositing manager the overlay in Operate is a window cut to its marks. Its stroke shows
// in its own colour to the edge, with nothing dark around it; taken back with the toolbar's Undo, it
// leaves the window below showing where it was, not a dark block.
TEST(DesktopOverlayForm, WithoutACompositorMarksShowWithoutADarkEdgeAndGoWithUndo) {
    OperateOverABlueWindow f;
    ASSERT_TRUE(f.start()) << f.problem.toStdString();
    QImage screen = waitForScreen(f.session, [&](const QImage& shot) {
        return countPixels(shot, f.stroke(), isInk) > 50 && nearColour(shot.pixel(700, 500), below);
    });
    screen.save(QStringLiteral("/tmp/zavo-shaped-stroke.png"));
    EXPECT_GT(countPixels(screen, f.stroke(), isInk), 50);
    EXPECT_EQ(countPixels(screen, f.stroke(), isDark), 0);

    // The full toolbar's Undo is the first of the history commands after the tools.
    const auto toolbar = toolbarFrame(f.session);
    ASSERT_TRUE(toolbar.has_value());
    ASSERT_EQ(clickOnScreen(f.session, toolbar->topLeft() + undoButton), 0);
    screen = waitForScreen(f.session,
                           [&](const QImage& shot) { return countPixels(shot, f.stroke(), isInk) == 0; });
    screen.save(QStringLiteral("/tmp/zavo-shaped-undone.png"));
    EXPECT_EQ(countPixels(screen, f.stroke(), isInk), 0);
    EXPECT_EQ(countPixels(screen, f.stroke(), isDark), 0) << "a block is left where the stroke was";
    EXPECT_EQ(countPixels(screen, f.stroke(), [](QRgb pixel) { return nearColour(pixel, below); }),
              f.stroke().width() * f.stroke().height());
    f.session.stop(f.zavo);
}

// With a compositing manager the toolbar's dark material still keeps what is behind it out: over a
// window that turns from white to green, its pixels stay as they were.
TEST(DesktopOverlayForm, WithACompositorTheToolbarHidesWhatIsBehindIt) {
    E2EHarness::Options options;
    options.windowManager = true;
    options.compositor = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* window = session.start(helper, {"Behind", "--fill", "#ffffff", "0", "0", "1280", "800",
                                              "--click-fill", "#00c000", "--text", "Busy busy busy"});
    ASSERT_TRUE(session.waitForWindow("^Behind$", 10000).has_value()) << session.output(window).toStdString();
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", toggleKey}), 0);
    ASSERT_TRUE(waitFor([&] { return toolbarFrame(session).has_value(); }))
        << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", toggleKey}), 0);
    QThread::msleep(1000);
    const auto toolbar = toolbarFrame(session);
    ASSERT_TRUE(toolbar.has_value());
    const QImage over = session.grabScreen();
    over.save(QStringLiteral("/tmp/zavo-toolbar-over-white.png"));
    // Operate: the click reaches the window, which turns green.
    ASSERT_EQ(clickOnScreen(session, QPoint(640, 100)), 0);
    const QImage after = waitForScreen(
        session, [](const QImage& shot) { return nearColour(shot.pixel(640, 100), QColor(0, 192, 0)); });
    after.save(QStringLiteral("/tmp/zavo-toolbar-over-green.png"));
    ASSERT_TRUE(nearColour(after.pixel(640, 100), QColor(0, 192, 0)));
    // Inside the rounded outline, away from the corners.
    const QRect inside = toolbar->adjusted(16, 16, -16, -16);
    int differing = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (!nearColour(after.pixel(x, y), QColor(over.pixel(x, y)), 10))
                ++differing;
    EXPECT_EQ(differing, 0) << "pixels of the toolbar that follow the window behind it";
    session.stop(zavo);
    session.stop(window);
}

// Without a compositing manager Annotate shows a still picture of the screen as it was when the
// session started: the program's own editor window is in it, where it stood.
TEST(DesktopOverlayForm, TheStillPictureOfAnnotateShowsTheProgramsOwnWindows) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* window = session.start(helper, {"Below", "--fill", below.name(), "0", "0", "1280", "800"});
    ASSERT_TRUE(session.waitForWindow("^Below$", 10000).has_value()) << session.output(window).toStdString();
    const QColor paper(30, 160, 90);
    const QString picture = writePlainPicture(session, "picture.png", paper);
    QProcess* zavo = session.start(program, {picture});
    const auto editor = session.waitForWindow("^picture\\*? — Zavo$", 60000);
    ASSERT_TRUE(editor.has_value()) << session.output(zavo).toStdString();
    const QRect frame = *windowFrame(session, *editor);
    const QRect shown = shownPicture(session, frame, paper);
    ASSERT_FALSE(shown.isEmpty());

    ASSERT_EQ(session.xdotool({"key", toggleKey}), 0);
    ASSERT_TRUE(waitFor([&] { return !session.findWindows(overlayTitle).isEmpty(); }))
        << session.output(zavo).toStdString();
    QThread::msleep(1000);
    const QImage screen = session.grabScreen();
    screen.save(QStringLiteral("/tmp/zavo-annotate-still-picture.png"));
    EXPECT_FALSE(session.findWindows(overlayTitle).isEmpty());
    const QRect middle = shown.adjusted(40, 40, -40, -40);
    EXPECT_EQ(countPixels(screen, middle, [&](QRgb pixel) { return nearColour(pixel, paper, 4); }),
              middle.width() * middle.height());
    session.stop(zavo);
    session.stop(window);
}

} // namespace
} // namespace zavo::test
