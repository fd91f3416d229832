/*
 * Runs the block page as a separate program on an X server and works it with real pointer and key
 * events. The program prints where its chips are, the test clicks the first one there, and the
 * results are read back from the clipboard and from pictures of the screen. The window must have
 * the focus before any key is sent.
 */
#include "E2EHarness.h"

#include <QDir>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <map>

namespace zavo::test {
namespace {

const QString host = QStringLiteral(ZAVO_E2E_OCR_BLOCK_PAGE);

// The screen centres of the chips the host printed once its window was shown.
std::map<int, QPoint> chipCentres(const E2EHarness& session, QProcess* page) {
    std::map<int, QPoint> centres;
    // Matches lines such as "chip 0 120 -45"; the multiline option lets the anchors work at each
    // line of the output instead of only at its ends.
    const QRegularExpression line(QStringLiteral("^chip (\\d+) (-?\\d+) (-?\\d+)$"),
                                  QRegularExpression::MultilineOption);
    // Waits about ten seconds at most and stops at the first output that has a chip, so the caller
    // still checks for the one it needs.
    for (int i = 0; i < 100 && centres.empty(); ++i) {
        auto matches = line.globalMatch(session.output(page));
        while (matches.hasNext()) {
            const auto match = matches.next();
            centres[match.captured(1).toInt()] = QPoint(match.captured(2).toInt(), match.captured(3).toInt());
        }
        if (centres.empty())
            page->waitForReadyRead(100);
    }
    return centres;
}

// Copying passes through other processes and takes time, so the key is pressed again until the
// text arrives. The last text read is returned even when it is wrong, so a failure shows it.
std::optional<QString> copied(const E2EHarness& session, const QString& expected) {
    std::optional<QString> text;
    for (int attempt = 0; attempt < 20; ++attempt) {
        session.xdotool({"key", "ctrl+c"});
        text = session.clipboardText(1000);
        if (text == expected)
            break;
        QThread::msleep(200);
    }
    return text;
}

// On a real X server: a click selects a chip (drawn selected), Ctrl-C copies it, Ctrl-A selects every block.
TEST(OCRBlockPage, ChipsAnswerThePointerAndTheKeyboard) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcessEnvironment english;
    english.insert("LANGUAGE", "en");
    QProcess* page = session.start(host, {}, english);
    const auto window = session.waitForWindow("^OCR block page$", 30000);
    ASSERT_TRUE(window.has_value()) << session.output(page).toStdString();
    const auto centres = chipCentres(session, page);
    ASSERT_TRUE(centres.count(0)) << session.output(page).toStdString();
    // Waits until the window has the focus, since the keys go to whichever window holds it.
    ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *window}), 0);

    const QPoint first = centres.at(0);
    const QImage before = session.grabScreen();
    ASSERT_EQ(
        session.xdotool({"mousemove", QString::number(first.x()), QString::number(first.y()), "click", "1"}),
        0);
    EXPECT_EQ(copied(session, QStringLiteral("Invoice")), QStringLiteral("Invoice"));

    // The chip's fill turned blue where it was white; the picture is kept for a look when asked for.
    const QImage after = session.grabScreen();
    // Eight pixels below the centre, to read the chip's fill and not its letters.
    const QPoint probe = first + QPoint(0, 8);
    EXPECT_EQ(before.pixelColor(probe), QColor(Qt::white));
    // White is high in blue as well, so the drop in red is what tells the two apart.
    EXPECT_LT(after.pixelColor(probe).red(), 240);
    EXPECT_GT(after.pixelColor(probe).blue(), 240);
    if (const QString folder = qEnvironmentVariable("ZAVO_E2E_SCREENSHOTS"); !folder.isEmpty())
        after.save(QDir(folder).filePath(QStringLiteral("ocr-block-page.png")));

    session.xdotool({"key", "ctrl+a"});
    const QString all =
        QString::fromUtf8("Invoice No. 2026-117\n会议室 预订 确认单\nใบเสร็จ รับเงิน\nTotal: 1,250.00\n"
                          "a block whose text is far wider than its box");
    EXPECT_EQ(copied(session, all), all);
    session.stop(page);
}

} // namespace
} // namespace zavo::test
