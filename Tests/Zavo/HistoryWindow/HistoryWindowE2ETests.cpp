#include "E2EDocumentSupport.h"

#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString historyTitle = QStringLiteral("^Editing history$");
const QColor paper(30, 160, 90);
// The arrow's factory colour.
const QColor red(232, 74, 84);

int redPixels(const QImage& screen, const QRect& area) {
    return countPixels(screen, area, [](QRgb pixel) { return nearColour(pixel, red, 12); });
}

TEST(EditingHistoryWindow, SwitchingAnActionOffAndOnChangesTheCanvasAndClosingTheDocumentClosesIt) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString picture = writePlainPicture(session, "picture.png", paper);
    QProcess* zavo = session.start(program, {picture}, documentLogging());
    const auto window = session.waitForWindow("^picture\\*? — Zavo$", 60000);
    ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *window}), 0);
    const auto frame = windowFrame(session, *window);
    ASSERT_TRUE(frame.has_value());

    // The document shows its 400 x 300 image at 100% in the middle of its page.
    QImage screen = waitForScreen(session, [&](const QImage& shot) {
        return countPixels(shot, *frame, [](QRgb pixel) { return nearColour(pixel, paper, 2); }) >
               400 * 300 * 9 / 10;
    });
    QRect image;
    for (int y = frame->top(); y <= frame->bottom(); ++y)
        for (int x = frame->left(); x <= frame->right(); ++x)
            if (nearColour(screen.pixel(x, y), paper, 2))
                image = image.united(QRect(x, y, 1, 1));
    ASSERT_EQ(image.size(), QSize(400, 300)) << session.output(zavo).toStdString();

    // Two arrows, one in the upper half and one in the lower half of the image.
    const QRect upper(image.left(), image.top(), image.width(), image.height() / 2);
    const QRect lower(image.left(), image.top() + image.height() / 2, image.width(), image.height() / 2);
    ASSERT_EQ(dragOnScreen(session, upper.topLeft() + QPoint(40, 30), upper.topLeft() + QPoint(200, 110)), 0);
    qsizetype at = waitForLogLine(session, zavo, "document picture objects 1");
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    ASSERT_EQ(dragOnScreen(session, lower.topLeft() + QPoint(60, 110), lower.topLeft() + QPoint(300, 40)), 0);
    at = waitForLogLine(session, zavo, "document picture objects 2", at);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();

    // The history button stands in the task's command row, third from its right end.
    ASSERT_EQ(clickOnScreen(session, frame->bottomRight() - QPoint(135, 199)), 0);
    const auto history = session.waitForWindow(historyTitle, 10000);
    ASSERT_TRUE(history.has_value()) << session.output(zavo).toStdString();
    // Moved off the image, so that the canvas can be seen beside it.
    ASSERT_EQ(session.xdotool({"windowmove", *history, QString::number(image.right() + 20), "40"}), 0);
    screen = waitForScreen(session, [&](const QImage& shot) {
        return redPixels(shot, upper) > 100 && redPixels(shot, lower) > 100;
    });
    ASSERT_GT(redPixels(screen, upper), 100);
    ASSERT_GT(redPixels(screen, lower), 100);

    // Switching the first action off ("Participates" of the first row) leaves the second arrow alone.
    const auto participates = [&] {
        return session.xdotool({"mousemove", "--window", *history, "45", "235", "click", "1"});
    };
    ASSERT_EQ(participates(), 0);
    at = waitForLogLine(session, zavo, "document picture objects 1", at);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    screen = waitForScreen(session, [&](const QImage& shot) { return redPixels(shot, upper) == 0; });
    EXPECT_EQ(redPixels(screen, upper), 0);
    EXPECT_GT(redPixels(screen, lower), 100);

    // On again, the first arrow is back.
    ASSERT_EQ(participates(), 0);
    at = waitForLogLine(session, zavo, "document picture objects 2", at);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    screen = waitForScreen(session, [&](const QImage& shot) { return redPixels(shot, upper) > 100; });
    EXPECT_GT(redPixels(screen, upper), 100);
    EXPECT_GT(redPixels(screen, lower), 100);

    // Closing the document (its changes discarded) takes its history window with it.
    ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *window}), 0);
    ASSERT_EQ(session.xdotool({"key", "ctrl+w"}), 0);
    const auto review = session.waitForWindow("^Save editable project before closing\\?$", 10000);
    ASSERT_TRUE(review.has_value()) << session.output(zavo).toStdString();
    session.xdotool({"windowfocus", "--sync", *review});
    session.xdotool({"key", "Tab", "space"});
    EXPECT_TRUE(session.waitForNoWindow("^picture\\*? — Zavo$", 5000));
    EXPECT_TRUE(session.waitForNoWindow(historyTitle, 5000));
    EXPECT_EQ(zavo->state(), QProcess::Running);
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test
