#include "E2EDocumentSupport.h"
#include "E2EHarness.h"

#include <QColor>
#include <QProcess>
#include <QRect>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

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
// Its Highlight tool, from the same corner.
const QPoint highlightButton(313, 132);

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
// Over another window, or with another tool, when they are given.
struct OperateOverABlueWindow {
    OperateOverABlueWindow() : session(options()) {}
    static E2EHarness::Options options() { return {}; }
    // False (with `problem` set) when a step failed.
    bool start(const QStringList& windowBelow = {"--fill", below.name(), "0", "0", "1280", "800"},
               std::optional<QPoint> tool = std::nullopt) {
        if (!session.ready())
            return fail(session.problem());
        window = session.start(helper, QStringList{"Below"} + windowBelow);
        if (!session.waitForWindow("^Below$", 10000))
            return fail(QStringLiteral("no window below"));
        QThread::msleep(300);
        before = session.grabScreen();
        zavo = session.start(program);
        if (!session.waitForWindow("^Zavo$", 60000))
            return fail(session.output(zavo));
        session.xdotool({"key", toggleKey});
        if (!waitFor([&] { return !session.findWindows(overlayTitle).isEmpty(); }))
            return fail(session.output(zavo));
        QThread::msleep(500);
        if (tool) {
            if (!waitFor([&] { return toolbarFrame(session).has_value(); }))
                return fail(QStringLiteral("no toolbar ") + session.output(zavo));
            QThread::msleep(300);
            clickOnScreen(session, toolbarFrame(session)->topLeft() + *tool);
            QThread::msleep(300);
        }
        const QImage unmarked = session.grabScreen();
        const auto marked = [&](QRgb pixel, QPoint at) {
            return tool ? !nearColour(pixel, QColor(unmarked.pixel(at)), 24) : isInk(pixel);
        };
        dragOnScreen(session, from, to);
        if (!waitFor([&] {
                const QImage shot = session.grabScreen();
                int count = 0;
                for (int y = stroke().top(); y <= stroke().bottom(); ++y)
                    for (int x = stroke().left(); x <= stroke().right(); ++x)
                        count += marked(shot.pixel(x, y), QPoint(x, y));
                return count > 50;
            }))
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
    // The screen with the window below alone.
    QImage before;
    QPoint from{300, 200}, to{500, 320};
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

// Without a compositing manager a highlighter in Operate keeps the print below it readable: the print
// shows between the highlighter's own pixels, and every pixel of the screen the overlay changed is in
// the highlighter's one colour, none darker nor of another colour.
TEST(DesktopOverlayForm, WithoutACompositorTextUnderAHighlighterStaysReadable) {
    OperateOverABlueWindow f;
    f.from = QPoint(380, 400);
    f.to = QPoint(900, 400);
    ASSERT_TRUE(
        f.start({"--fill", "#ffffff", "0", "0", "1280", "800", "--text", "Busy busy busy"}, highlightButton))
        << f.problem.toStdString();
    const QRect band = QRect(f.from, f.to).adjusted(20, -3, -20, 3);
    const auto changed = [&](const QImage& shot) {
        std::vector<QPoint> points;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                if (!nearColour(shot.pixel(x, y), QColor(f.before.pixel(x, y)), 24))
                    points.emplace_back(x, y);
        return points;
    };
    // Pixels changed by the overlay that differ from the first of them: the highlighter blended with
    // the print, as over the still picture of Annotate, or any other colour.
    const auto strays = [&](const QImage& shot, const std::vector<QPoint>& marked) {
        int count = 0;
        for (const QPoint at : marked)
            count += !nearColour(shot.pixel(at), QColor(shot.pixel(marked.front())), 3);
        return count;
    };
    // The switch to Operate may take a moment on a busy machine: Annotate shows the stroke blended.
    const QImage screen = waitForScreen(f.session, [&](const QImage& shot) {
        const std::vector<QPoint> marked = changed(shot);
        return marked.size() > 200 && strays(shot, marked) == 0;
    });
    screen.save(QStringLiteral("/tmp/zavo-shaped-highlighter.png"));
    const std::vector<QPoint> marked = changed(screen);
    ASSERT_GT(marked.size(), 200u);
    EXPECT_EQ(strays(screen, marked), 0) << "pixels of colours the highlighter does not draw";
    // The print, black, still shows inside the stroke, and so does the white page around it.
    EXPECT_GT(countPixels(screen, band, [](QRgb pixel) { return nearColour(pixel, QColor(Qt::black), 40); }),
              0);
    EXPECT_GT(countPixels(screen, band, [](QRgb pixel) { return nearColour(pixel, QColor(Qt::white), 8); }),
              0);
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
