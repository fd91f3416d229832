#include "E2EDocumentSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString regionLine = QStringLiteral("global action region requests a capture");
const QString overlayTitle = QStringLiteral("^Zavo region capture$");

int regionRequests(const E2EHarness& session, QProcess* zavo) {
    return int(session.output(zavo).count(regionLine));
}

int waitForRegionRequests(const E2EHarness& session, QProcess* zavo, int count, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs && regionRequests(session, zavo) < count; waited += 50)
        zavo->waitForReadyRead(50);
    return regionRequests(session, zavo);
}

bool endCapture(const E2EHarness& session) {
    return session.waitForWindow(overlayTitle, 10000).has_value() &&
           session.xdotool({"key", "Escape"}) == 0 && session.waitForNoWindow(overlayTitle, 5000);
}

// The selected category button: the box of its light accent fill right of the workspace's sidebar (whose
// selected "Settings" has the same fill) and below the page's heading (the page's glow above it comes
// close to the fill).
std::optional<QRect> selectedCategory(const QImage& screen) {
    QRect area;
    for (int y = 140; y < std::min(screen.height(), 240); y += 2)
        for (int x = 280; x < screen.width(); x += 2)
            if (nearColour(screen.pixel(x, y), QColor(227, 236, 253), 4))
                area = area.united(QRect(x, y, 2, 2));
    return area.width() > 60 ? std::optional<QRect>(area) : std::nullopt;
}

// Preferences in place before the program starts: no wish to start at login (so no notice opens the
// permissions guide over the page).
bool storeNoLoginWish(const E2EHarness& session) {
    const QString folder = session.configHome() + QStringLiteral("/zavo.orvik.app");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/defaults.json"));
    return file.open(QIODevice::WriteOnly) &&
           file.write(R"({"version":1,"values":{"launchAtLoginDesired":{"bool":false}}})") > 0;
}

// A flip rebuilds the page once for the switch and once more for the entry's change notice, so the page's
// log line can come before the click that follows it is handled: the file is what tells.
bool entryBecomes(const QString& entry, bool exists) {
    QElapsedTimer waited;
    waited.start();
    while (QFile::exists(entry) != exists) {
        if (waited.elapsed() > 10000)
            return false;
        QThread::msleep(50);
    }
    return true;
}

int click(const E2EHarness& session, QPoint at) {
    const int moved =
        session.xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    return moved != 0 ? moved : session.xdotool({"click", "1"});
}

qsizetype waitForPage(const E2EHarness& session, QProcess* zavo, const char* category, qsizetype from) {
    return waitForLogLine(session, zavo,
                          QStringLiteral("settings page built: \"%1\"").arg(QLatin1String(category)), from);
}

// Sizes and places the workspace window, opens the settings page with Ctrl+, and gives the selected
// category's box (General) once the page shows; the permissions guide a first start opens goes first.
std::optional<QRect> openSettings(const E2EHarness& session, QProcess* zavo, const QString& window,
                                  qsizetype* at) {
    if (session.xdotool({"windowsize", "--sync", window, "960", "780"}) != 0 ||
        session.xdotool({"windowmove", "--sync", window, "0", "0"}) != 0 ||
        session.xdotool({"windowfocus", "--sync", window}) != 0 ||
        session.xdotool({"key", "ctrl+comma"}) != 0)
        return std::nullopt;
    *at = waitForPage(session, zavo, "General", *at);
    if (*at < 0)
        return std::nullopt;
    if (const auto guide = session.waitForWindow(QStringLiteral("^Permissions and setup$"), 3000)) {
        if (session.xdotool({"windowactivate", "--sync", *guide}) != 0 ||
            session.xdotool({"key", "alt+F4"}) != 0 ||
            !session.waitForNoWindow(QStringLiteral("^Permissions and setup$"), 5000) ||
            session.xdotool({"windowactivate", "--sync", window}) != 0)
            return std::nullopt;
    }
    return selectedCategory(
        waitForScreen(session, [](const QImage& shot) { return selectedCategory(shot).has_value(); }));
}

TEST(SettingsWindow, ARecordedShortcutReplacesTheRegionKeyAndTheRestoreBringsItBack) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    ASSERT_TRUE(storeNoLoginWish(session));
    QProcess* zavo = session.start(program, {}, documentLogging());
    const auto window = session.waitForWindow("^Zavo$", 60000);
    ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    qsizetype at = 0;
    const auto general = openSettings(session, zavo, *window, &at);
    ASSERT_TRUE(general.has_value()) << session.output(zavo).toStdString();
    // The categories stand in one row of equal columns 6 points apart.
    ASSERT_EQ(click(session, general->center() + QPoint(general->width() + 6, 0)), 0);
    at = waitForPage(session, zavo, "Shortcuts", at);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    QImage screen = waitForScreen(session, [&](const QImage& shot) {
        const auto selected = selectedCategory(shot);
        return selected && selected->left() > general->right();
    });
    const QPoint shortcuts = selectedCategory(screen)->center();

    // "Record shortcut" of the third card, "Capture region".
    ASSERT_EQ(click(session, shortcuts + QPoint(314, 426)), 0);
    const QString recorderTitle = QStringLiteral("^Record shortcut · Capture region$");
    const auto recorder = session.waitForWindow(recorderTitle, 5000);
    ASSERT_TRUE(recorder.has_value()) << session.output(zavo).toStdString();
    // While recording, the old shortcut is only shown and a menu's key names its command.
    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    EXPECT_EQ(waitForRegionRequests(session, zavo, 1, 1000), 0);
    ASSERT_EQ(session.xdotool({"key", "ctrl+q"}), 0);
    zavo->waitForReadyRead(500);
    ASSERT_EQ(zavo->state(), QProcess::Running);
    ASSERT_TRUE(session.findWindows(recorderTitle).size() == 1);
    ASSERT_EQ(session.xdotool({"key", "super+shift+r"}), 0);
    zavo->waitForReadyRead(300);
    ASSERT_EQ(session.xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(session.waitForNoWindow(recorderTitle, 5000)) << session.output(zavo).toStdString();

    ASSERT_EQ(session.xdotool({"key", "super+shift+r"}), 0);
    ASSERT_EQ(waitForRegionRequests(session, zavo, 1, 5000), 1) << session.output(zavo).toStdString();
    ASSERT_TRUE(endCapture(session));
    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    EXPECT_EQ(waitForRegionRequests(session, zavo, 2, 1500), 1);

    // "Restore global shortcuts", below the five cards. The capture put the window away: starting the
    // program again brings it back, and the settings page keeps its category.
    session.start(program);
    const auto back = session.waitForWindow("^Zavo$", 10000);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *back}), 0);
    ASSERT_EQ(session.xdotool({"key", "ctrl+comma"}), 0);
    at = waitForPage(session, zavo, "Shortcuts", at);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"mousemove", "--sync", QString::number(shortcuts.x()),
                               QString::number(shortcuts.y() + 300)}),
              0);
    ASSERT_EQ(session.xdotool({"click", "--repeat", "6", "5"}), 0);
    zavo->waitForReadyRead(500);
    screen = waitForScreen(session, [](const QImage& shot) { return selectedCategory(shot).has_value(); });
    ASSERT_EQ(click(session, selectedCategory(screen)->center() + QPoint(-111, 330)), 0);
    zavo->waitForReadyRead(300);
    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    ASSERT_EQ(waitForRegionRequests(session, zavo, 2, 5000), 2) << session.output(zavo).toStdString();
    ASSERT_TRUE(endCapture(session));
    ASSERT_EQ(session.xdotool({"key", "super+shift+r"}), 0);
    EXPECT_EQ(waitForRegionRequests(session, zavo, 3, 1500), 2);
    EXPECT_EQ(zavo->state(), QProcess::Running);
    session.stop(zavo);
}

// The program under test runs from its build folder: an autostart entry would start that binary at every
// login wherever the folder goes, so its switch writes none.
TEST(SettingsWindow, TheLaunchAtLoginSwitchOfABuildFolderCopyWritesNoAutostartEntry) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    ASSERT_TRUE(storeNoLoginWish(session));
    QProcess* zavo = session.start(program, {}, documentLogging());
    const auto window = session.waitForWindow("^Zavo$", 60000);
    ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    qsizetype at = 0;
    const auto general = openSettings(session, zavo, *window, &at);
    ASSERT_TRUE(general.has_value()) << session.output(zavo).toStdString();

    const QString entry = session.configHome() + QStringLiteral("/autostart/zavo.desktop");
    ASSERT_FALSE(QFile::exists(entry));
    // The switch heads the right column's first section.
    const QPoint launch = general->center() + QPoint(308, 150);
    ASSERT_EQ(clickOnScreen(session, launch), 0);
    EXPECT_FALSE(entryBecomes(entry, true));
    EXPECT_EQ(zavo->state(), QProcess::Running);
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test
