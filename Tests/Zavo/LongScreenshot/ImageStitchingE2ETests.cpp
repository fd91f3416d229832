#include "E2EDocumentSupport.h"

#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QColor paper(30, 160, 90);
const QColor sky(40, 90, 220);
// The accent of an available primary button.
const QColor accent(0x17, 0x68, 0xF3);

// An image's "Stitch images" opens the stitching window with the image; a second one added through the
// file dialog goes below it, and "Create stitched image" opens the 400 × 500 result as a new document.
TEST(ImageStitching, TwoImagesBecomeOneNewDocument) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString picture = writePlainPicture(session, "picture.png", paper);
    const QString second = writePlainPicture(session, "second.png", sky, {200, 100});
    QProcess* zavo = session.start(program, {picture}, documentLogging());
    const auto document = session.waitForWindow(QStringLiteral("^picture\\*? — Zavo$"), 60000);
    ASSERT_TRUE(document.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *document}), 0);
    const auto frame = windowFrame(session, *document);
    ASSERT_TRUE(frame.has_value());
    ASSERT_EQ(shownPicture(session, *frame, paper).size(), QSize(400, 300))
        << session.output(zavo).toStdString();

    // More › Stitch images: the sixth item. More sits after OCR and "Import from clipboard".
    ASSERT_TRUE(openMenuAt(session, frame->bottomLeft() + QPoint(350, -96)))
        << session.output(zavo).toStdString();
    ASSERT_EQ(
        session.xdotool({"key", "--delay", "60", "Down", "Down", "Down", "Down", "Down", "Down", "Return"}),
        0);
    const auto stitching = session.waitForWindow(QStringLiteral("^Stitch images$"), 10000);
    ASSERT_TRUE(stitching.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *stitching}), 0);
    const auto page = windowFrame(session, *stitching);
    ASSERT_TRUE(page.has_value());

    // "Add images…" under the column's heading; the dialog takes a typed path.
    ASSERT_EQ(clickOnScreen(session, page->topLeft() + QPoint(128, 141)), 0);
    const auto dialog = session.waitForWindow(QStringLiteral("^Add images…$"), 10000);
    ASSERT_TRUE(dialog.has_value()) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *dialog}), 0);
    QThread::msleep(300);
    ASSERT_EQ(session.xdotool({"type", "--delay", "20", second}), 0);
    ASSERT_EQ(session.xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(session.waitForNoWindow(QStringLiteral("^Add images…$"), 10000));

    // Once the preview of both is shown, the primary button is available.
    // Its left end, before the icon: the title is white.
    const QPoint create = page->bottomRight() + QPoint(-219, -35);
    const QImage ready = waitForScreen(
        session, [&](const QImage& shot) { return nearColour(shot.pixel(create), accent, 40); });
    ASSERT_TRUE(nearColour(ready.pixel(create), accent, 40)) << session.output(zavo).toStdString();
    ASSERT_EQ(clickOnScreen(session, create), 0);

    EXPECT_GE(waitForLogLine(session, zavo, "stitched image 400 x 500"), 0)
        << session.output(zavo).toStdString();
    const auto result = session.waitForWindow(QStringLiteral("^Stitched image\\*? — Zavo$"), 10000);
    ASSERT_TRUE(result.has_value()) << session.output(zavo).toStdString();
    EXPECT_TRUE(session.waitForNoWindow(QStringLiteral("^Stitch images$"), 5000));
    // The second picture, matched to the first one's width, lies right below it in the new document.
    const auto resultFrame = windowFrame(session, *result);
    ASSERT_TRUE(resultFrame.has_value());
    // It steps down and right from the document it was made from, rather than hiding it exactly.
    EXPECT_GT(resultFrame->x(), frame->x());
    const QImage shown = waitForScreen(session, [&](const QImage& shot) {
        return countPixels(shot, *resultFrame, [](QRgb p) { return nearColour(p, sky, 2); }) > 1000;
    });
    const auto bounds = [&](const QColor& colour) {
        QRect area;
        const QRect visible = resultFrame->intersected(shown.rect());
        for (int y = visible.top(); y <= visible.bottom(); ++y)
            for (int x = visible.left(); x <= visible.right(); ++x)
                if (nearColour(shown.pixel(x, y), colour, 2))
                    area = area.united(QRect(x, y, 1, 1));
        return area;
    };
    const QRect upper = bounds(paper);
    const QRect lower = bounds(sky);
    ASSERT_FALSE(lower.isEmpty());
    EXPECT_NEAR(upper.width(), lower.width(), 2);
    EXPECT_NEAR(upper.left(), lower.left(), 2);
    EXPECT_NEAR(upper.bottom() + 1, lower.top(), 2);
    EXPECT_EQ(zavo->state(), QProcess::Running);
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test
