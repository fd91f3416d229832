#include "E2EDocumentSupport.h"
#include "E2EHarness.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString objectType = QStringLiteral("zavo.orvik.app.objects");

bool isRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// Selects everything on the canvas under the keyboard and copies it with the keys; the objects the
// clipboard then holds, as their JSON, or nothing when no objects came.
std::optional<QJsonObject> copyAll(const E2EHarness& session) {
    if (session.xdotool({"key", "--delay", "100", "ctrl+a", "ctrl+c"}) != 0)
        return std::nullopt;
    for (int waited = 0; waited <= 5000; waited += 100) {
        if (const auto data = session.clipboardData(objectType, 1000)) {
            const QJsonDocument document = QJsonDocument::fromJson(*data);
            if (document.isObject())
                return document.object();
        }
        QThread::msleep(100);
    }
    return std::nullopt;
}

qsizetype count(const std::optional<QJsonObject>& objects, const char* kind) {
    return objects ? objects->value(QLatin1String(kind)).toArray().size() : -1;
}

// The capture result panel has no menu bar of its own: Ctrl+V there brings another program's PNG in as
// a sticker, and Ctrl+A, Ctrl+C and Ctrl+V then copy and paste it as the program's own object.
TEST(CanvasEditKeys, TheResultPanelTakesTheEditKeys) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();

    ASSERT_EQ(session.xdotool({"key", "super+alt+s"}), 0);
    const auto panel = session.waitForWindow(QStringLiteral("^Zavo capture result$"), 20000);
    ASSERT_TRUE(panel.has_value()) << session.output(zavo).toStdString();
    QThread::msleep(500);
    const auto frame = windowFrame(session, *panel);
    ASSERT_TRUE(frame.has_value());
    // Offered only now: the full screen was black where the red comes in.
    const QString picture = writePlainPicture(session, QStringLiteral("pasted.png"), Qt::red, QSize(120, 80));
    QProcess* owner =
        session.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", picture});
    ASSERT_TRUE(session.clipboardData("image/png", 5000).has_value()) << session.output(owner).toStdString();

    // Into the picture shown between the heading and the command rows.
    const QPoint inside(frame->center().x(), frame->top() + 40 + (frame->height() - 210) / 2);
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *panel}), 0);
    ASSERT_EQ(clickOnScreen(session, inside), 0);
    QThread::msleep(300);
    const int redBefore = countPixels(session.grabScreen(), *frame, isRed);
    ASSERT_EQ(session.xdotool({"key", "ctrl+v"}), 0);
    const QImage shown = waitForScreen(
        session, [&](const QImage& screen) { return countPixels(screen, *frame, isRed) > redBefore + 100; });
    ASSERT_GT(countPixels(shown, *frame, isRed), redBefore + 100) << session.output(zavo).toStdString();

    const auto one = copyAll(session);
    ASSERT_TRUE(one) << session.output(zavo).toStdString();
    EXPECT_EQ(count(one, "stickers"), 1);
    ASSERT_EQ(session.xdotool({"key", "ctrl+v"}), 0);
    QThread::msleep(500);
    EXPECT_EQ(count(copyAll(session), "stickers"), 2) << session.output(zavo).toStdString();
    session.stop(zavo);
}

// A desktop display's overlay has no menu bar either: a drawn mark goes out with Ctrl+A and Ctrl+C and
// comes back as a second one with Ctrl+V.
TEST(CanvasEditKeys, ADesktopDisplayTakesTheEditKeys) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = session.start(program);
    ASSERT_TRUE(session.waitForWindow("^Zavo$", 60000).has_value()) << session.output(zavo).toStdString();

    ASSERT_EQ(session.xdotool({"key", "super+alt+d"}), 0);
    ASSERT_TRUE(session.waitForWindow(QStringLiteral("^Zavo desktop annotation$"), 10000))
        << session.output(zavo).toStdString();
    QThread::msleep(500);
    ASSERT_EQ(dragOnScreen(session, QPoint(200, 200), QPoint(400, 300)), 0);
    QThread::msleep(300);

    const auto one = copyAll(session);
    ASSERT_TRUE(one) << session.output(zavo).toStdString();
    EXPECT_EQ(count(one, "marks"), 1);
    ASSERT_EQ(session.xdotool({"key", "ctrl+v"}), 0);
    QThread::msleep(500);
    EXPECT_EQ(count(copyAll(session), "marks"), 2) << session.output(zavo).toStdString();

    ASSERT_EQ(session.xdotool({"key", "super+alt+q"}), 0);
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test
