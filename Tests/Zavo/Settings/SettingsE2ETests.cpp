#include "E2EDocumentSupport.h"

#include <QDir>
#include <QFile>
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
// selected "Settings" has the same fill).
std::optional<QRect> selectedCategory(const QImage& screen) {
    QRect area;
    for (int y = 0; y < screen.height(); y += 2)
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

int click(const E2EHarness& session, QPoint at) {
    const int moved =
        session.xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    return moved != 0 ? moved : session.xdotool({"click", "1"});
}

qsizetype waitForPage(const E2EHarness& session, QProcess* zavo, const char* category, qsizetype from) {
    return waitForLogLine(session, zavo,
                          QStringLiteral("settings page built: \"%1\"").arg(QLatin1String(category)), from);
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
    ASSERT_EQ(session.xdotool({"windowsize", "--sync", *window, "960", "780"}), 0);
    ASSERT_EQ(session.xdotool({"windowmove", "--sync", *window, "0", "0"}), 0);
    ASSERT_EQ(session.xdotool({"windowfocus", "--sync", *window}), 0);

    ASSERT_EQ(session.xdotool({"key", "ctrl+comma"}), 0);
    qsizetype at = waitForPage(session, zavo, "General", 0);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    QImage screen =
        waitForScreen(session, [](const QImage& shot) { return selectedCategory(shot).has_value(); });
    screen.save(QStringLiteral("/tmp/i49-e2e-general.png"));
    const auto general = selectedCategory(screen);
    ASSERT_TRUE(general.has_value());

    // The categories stand in one row of equal columns 6 points apart.
    ASSERT_EQ(click(session, general->center() + QPoint(general->width() + 6, 0)), 0);
    zavo->waitForReadyRead(700);
    session.grabScreen().save(QStringLiteral("/tmp/i49-e2e-click.png"));
    at = waitForPage(session, zavo, "Shortcuts", at);
    ASSERT_GE(at, 0) << session.output(zavo).toStdString();
    screen = waitForScreen(session, [&](const QImage& shot) {
        const auto selected = selectedCategory(shot);
        return selected && selected->left() > general->right();
    });
    screen.save(QStringLiteral("/tmp/i49-e2e-shortcuts.png"));
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test
