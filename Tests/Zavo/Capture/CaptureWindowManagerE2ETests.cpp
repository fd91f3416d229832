#include "E2EDocumentSupport.h"
#include "E2EHarness.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QThread>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);
const QString helper = QStringLiteral(ZAVO_E2E_BARE_WINDOW);
const QString workspaceTitle = QStringLiteral("^Zavo$");
const QString overlayTitle = QStringLiteral("^Zavo region capture$");

bool running(QProcess* process) {
    // Without an event loop a QProcess learns of its end only in a wait.
    if (process->state() != QProcess::NotRunning)
        process->waitForFinished(0);
    return process->state() != QProcess::NotRunning;
}

// A window list on the root window (bottom to top for the stacking one), as decimal ids like xdotool's.
QStringList rootWindowList(const E2EHarness& session, const QString& property) {
    QProcess xprop;
    xprop.setProcessEnvironment(session.environment());
    xprop.start(QStringLiteral("xprop"), {"-root", property});
    xprop.waitForFinished(3000);
    const QString text = QString::fromUtf8(xprop.readAllStandardOutput());
    QStringList ids;
    for (const QString& hex : text.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.append(QString::number(hex.trimmed().toULong(nullptr, 16)));
    return ids;
}

// After a capture ended: the window manager still runs, and the workspace window shows again and is one
// of its clients.
bool workspaceManaged(const E2EHarness& session, QProcess* manager, QProcess* zavo,
                      const QString& workspace) {
    bool shown = false;
    bool listed = false;
    for (int waited = 0; waited <= 10000; waited += 100) {
        if (!running(manager))
            break;
        shown = session.findWindows(workspaceTitle).contains(workspace);
        listed = rootWindowList(session, "_NET_CLIENT_LIST").contains(workspace);
        if (shown && listed)
            return true;
        QThread::msleep(100);
    }
    ADD_FAILURE() << (running(manager) ? "the workspace window did not come back"
                                       : "the window manager ended: " + session.output(manager).toStdString())
                  << " (shown " << shown << ", managed " << listed << ")\n"
                  << session.output(zavo).toStdString();
    return false;
}

// The program with its workspace window shown and active; the window's id.
std::optional<QString> startProgram(E2EHarness& session, QProcess*& zavo) {
    zavo = session.start(program);
    const auto home = session.waitForWindow(workspaceTitle, 60000);
    if (!home) {
        ADD_FAILURE() << session.output(zavo).toStdString();
        return std::nullopt;
    }
    session.xdotool({"windowactivate", "--sync", *home});
    return home;
}

// Opens the Capture menu of the workspace window's menu bar from the keyboard and runs its item `index`:
// the first menu opens under the pointer, and three menus right is Capture with its first item lit.
void captureMenuItem(const E2EHarness& session, const QString& workspace, int index) {
    const auto origin = clientOrigin(session, workspace);
    ASSERT_TRUE(origin.has_value());
    ASSERT_EQ(session.xdotool({"mousemove", "--sync", QString::number(origin->x() + 25),
                               QString::number(origin->y() + 8), "click", "1"}),
              0);
    QThread::msleep(300);
    QStringList keys{"key", "--delay", "80", "Right", "Right", "Right"};
    for (int down = 0; down < index; ++down)
        keys << "Down";
    ASSERT_EQ(session.xdotool(keys << "Return"), 0);
}

qsizetype waitForCompletedCapture(const E2EHarness& session, QProcess* zavo, qsizetype from) {
    return waitForLogLine(session, zavo, QStringLiteral("capture completed"), from, 20000);
}

// Each kind of capture hides the program's windows and shows them again. None may upset the window
// manager (one that is handed a window it does not manage may fail on it, as openbox 3.6 does), and after
// each the workspace window is back and managed.
TEST(CaptureWindowManager, EveryCaptureLeavesTheWindowManagerRunningAndTheWorkspaceManaged) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* manager = session.windowManager();
    QProcess* other = session.start(helper, {"Alpha helper"});
    ASSERT_TRUE(session.waitForWindow("^Alpha helper$", 10000).has_value())
        << session.output(other).toStdString();
    QProcess* zavo = nullptr;
    const auto workspace = startProgram(session, zavo);
    ASSERT_TRUE(workspace);

    // The long screenshot: its region confirmed, the region panel closes as the first frame is grabbed.
    captureMenuItem(session, *workspace, 0);
    ASSERT_TRUE(session.waitForWindow("^Zavo long screenshot region$", 15000))
        << session.output(zavo).toStdString();
    QThread::msleep(300);
    dragOnScreen(session, QPoint(100, 100), QPoint(400, 300));
    ASSERT_EQ(session.xdotool({"key", "Return"}), 0);
    const auto controls = session.waitForWindow("^Manual long screenshot$", 15000);
    ASSERT_TRUE(controls) << session.output(zavo).toStdString();
    ASSERT_GE(waitForLogLine(session, zavo, "long screenshot frames 1: Frame collected", 0, 20000), 0)
        << session.output(zavo).toStdString();
    // The grab's restacking has reached the window manager.
    QThread::msleep(1000);
    ASSERT_TRUE(running(manager)) << "the window manager ended: " << session.output(manager).toStdString();
    EXPECT_TRUE(rootWindowList(session, "_NET_CLIENT_LIST").contains(*controls));
    ASSERT_TRUE(workspaceManaged(session, manager, zavo, *workspace));
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *controls, "key", "alt+F4"}), 0);
    ASSERT_TRUE(session.waitForNoWindow("^Manual long screenshot$", 10000))
        << session.output(zavo).toStdString();

    // A region capture cancelled at once.
    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
    ASSERT_TRUE(workspaceManaged(session, manager, zavo, *workspace));

    // A window capture: the helper is the picker's first row.
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *workspace}), 0);
    captureMenuItem(session, *workspace, 2);
    const auto picker = session.waitForWindow("^Capture window$", 10000);
    ASSERT_TRUE(picker) << session.output(zavo).toStdString();
    QThread::msleep(200);
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *picker, "key", "Return"}), 0);
    qsizetype log = waitForCompletedCapture(session, zavo, 0);
    ASSERT_GE(log, 0) << session.output(zavo).toStdString();
    ASSERT_TRUE(workspaceManaged(session, manager, zavo, *workspace));

    // A full-screen capture.
    ASSERT_EQ(session.xdotool({"key", "super+alt+s"}), 0);
    ASSERT_GE(waitForCompletedCapture(session, zavo, log), 0) << session.output(zavo).toStdString();
    QThread::msleep(500);
    ASSERT_TRUE(workspaceManaged(session, manager, zavo, *workspace));
    session.stop(zavo);
    session.stop(other);
}

// Stored shortcuts as the settings write them: the region on Ctrl+Alt+R, the full screen on its factory
// Super+Alt+S.
void recordShortcuts(const E2EHarness& session) {
    const QByteArray table = R"({"region":{"keyCode":15,"modifiers":6144},)"
                             R"("fullScreen":{"keyCode":1,"modifiers":2304}})";
    const QString text = QStringLiteral(R"({"version":1,"values":{"Zavo.globalHotKeys.v1":{"data":"%1"}}})")
                             .arg(QString::fromLatin1(table.toBase64()));
    const QString folder = session.configHome() + "/zavo.orvik.app";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + "/defaults.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Whether `above` stands above `below` in the window manager's stacking order.
bool standsAbove(const E2EHarness& session, const QString& above, const QString& below) {
    const QStringList order = rootWindowList(session, "_NET_CLIENT_LIST_STACKING");
    return order.contains(above) && order.contains(below) && order.indexOf(above) > order.indexOf(below);
}

// Whatever way a capture ends, and whatever shortcut began it, the workspace window it put away comes
// back where it stood: at its place on the screen and under the program that was in front of it. On a
// desktop without a tray it is the only way back into the program.
TEST(CaptureWindowManager, EveryEndOfACaptureBringsTheWorkspaceBackInItsPlace) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    recordShortcuts(session);
    QProcess* manager = session.windowManager();
    QProcess* zavo = nullptr;
    const auto workspace = startProgram(session, zavo);
    ASSERT_TRUE(workspace);
    ASSERT_GE(waitForLogLine(session, zavo, "no system tray on this desktop", 0, 10000), 0)
        << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowmove", "--sync", *workspace, "60", "40"}), 0);
    QProcess* other = session.start(helper, {"Beta helper", "--fill", "red", "700", "300", "400", "300"});
    const auto otherWindow = session.waitForWindow("^Beta helper$", 10000);
    ASSERT_TRUE(otherWindow) << session.output(other).toStdString();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *otherWindow}), 0);
    QThread::msleep(300);
    const auto place = clientOrigin(session, *workspace);
    ASSERT_TRUE(place);
    ASSERT_TRUE(standsAbove(session, *otherWindow, *workspace));

    struct Case {
        const char* name;
        std::function<void()> capture;
    };
    qsizetype log = 0;
    const Case cases[] = {
        {"left with Escape",
         [&] {
             ASSERT_EQ(session.xdotool({"key", "ctrl+alt+r"}), 0);
             ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
         }},
        {"a region copied",
         [&] {
             ASSERT_EQ(session.xdotool({"key", "ctrl+alt+r"}), 0);
             ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
             QThread::msleep(300);
             dragOnScreen(session, QPoint(100, 100), QPoint(300, 250));
             QThread::msleep(300);
             ASSERT_EQ(session.xdotool({"key", "ctrl+c"}), 0);
         }},
        {"the full screen taken",
         [&] {
             ASSERT_EQ(session.xdotool({"key", "super+alt+s"}), 0);
             log = waitForCompletedCapture(session, zavo, log);
             ASSERT_GE(log, 0) << session.output(zavo).toStdString();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.capture();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
        ASSERT_TRUE(workspaceManaged(session, manager, zavo, *workspace));
        QThread::msleep(500);
        EXPECT_EQ(clientOrigin(session, *workspace), place);
        EXPECT_TRUE(standsAbove(session, *otherWindow, *workspace));
    }
    session.stop(zavo);
    session.stop(other);
}

// A terminal beside the program whose typed lines go to a file: what reaches it shows in the file.
struct Terminal {
    QProcess* process = nullptr;
    QString window;
    QString file;
};

std::optional<Terminal> startTerminal(E2EHarness& session, const QString& title, const QString& geometry) {
    Terminal terminal;
    terminal.file = session.home() + "/" + title + ".typed";
    if (QFile empty(terminal.file); !empty.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << terminal.file.toStdString();
        return std::nullopt;
    }
    // Every key typed into the terminal reaches the file at once.
    terminal.process =
        session.start(QStringLiteral("xterm"), {"-T", title, "-geometry", geometry, "-e", "sh", "-c",
                                                "stty -icanon; exec cat > '" + terminal.file + "'"});
    const auto window = session.waitForWindow("^" + title + "$", 10000);
    if (!window) {
        ADD_FAILURE() << "no terminal: " << session.output(terminal.process).toStdString();
        return std::nullopt;
    }
    terminal.window = *window;
    return terminal;
}

// The program under openbox with no tray between two terminals: one opened before it, below its workspace,
// and one opened after it, above the workspace and active.
struct BetweenTwoTerminals {
    Terminal below;
    QString workspace;
    Terminal above;
    QPoint place;
};
std::optional<BetweenTwoTerminals> startBetweenTwoTerminals(E2EHarness& session, QProcess*& zavo,
                                                            const QString& lower, const QString& upper) {
    const auto below = startTerminal(session, lower, "60x12+20+420");
    if (!below)
        return std::nullopt;
    const auto workspace = startProgram(session, zavo);
    if (!workspace)
        return std::nullopt;
    if (waitForLogLine(session, zavo, "no system tray on this desktop", 0, 10000) < 0) {
        ADD_FAILURE() << session.output(zavo).toStdString();
        return std::nullopt;
    }
    const auto above = startTerminal(session, upper, "60x12+700+60");
    if (!above)
        return std::nullopt;
    if (session.xdotool({"windowactivate", "--sync", above->window}) != 0) {
        ADD_FAILURE() << "the upper terminal could not be activated";
        return std::nullopt;
    }
    const auto place = clientOrigin(session, *workspace);
    if (!place) {
        ADD_FAILURE() << "the workspace has no place";
        return std::nullopt;
    }
    return BetweenTwoTerminals{*below, *workspace, *above, *place};
}

QString typed(const Terminal& terminal) {
    QFile file(terminal.file);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("?");
}

// The window with the keyboard (its client window), as the server has it.
QString keyboardWindow(const E2EHarness& session) {
    QString focus;
    session.xdotool({"getwindowfocus"}, &focus);
    return focus.trimmed();
}

QString netState(const E2EHarness& session, const QString& window) {
    QProcess xprop;
    xprop.setProcessEnvironment(session.environment());
    xprop.start(QStringLiteral("xprop"), {"-id", window, "_NET_WM_STATE"});
    xprop.waitForFinished(3000);
    return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
}

bool waitUntil(const std::function<bool()>& test, int timeoutMs = 5000) {
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        if (test())
            return true;
        QThread::msleep(100);
    }
    return false;
}

// A region capture begun by its shortcut with a region dragged over the screen's upper left.
void selectRegion(E2EHarness& session, QProcess* zavo) {
    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
    QThread::msleep(300);
    ASSERT_EQ(dragOnScreen(session, QPoint(200, 150), QPoint(500, 350)), 0);
    QThread::msleep(300);
}

// Runs item `index` of the region bar's More menu (General settings, Pin to desktop, Magnifier and color
// picker, Open in image editor, Layers), for the region `selectRegion` drags: the bar is pinned to the
// screen's left margin 36 points under the region, and More is the third command of its bottom row.
void regionMoreMenuItem(const E2EHarness& session, int index) {
    ASSERT_EQ(session.xdotool({"mousemove", "--sync", "350", "522", "click", "1"}), 0);
    // The menu opens under the button, light over the dimmed screen, one 22-point row per item.
    ASSERT_TRUE(waitUntil([&] { return qGray(session.grabScreen().pixel(480, 610)) > 200; }));
    QThread::msleep(200);
    ASSERT_EQ(
        session.xdotool({"mousemove", "--sync", "400", QString::number(549 + 22 * index), "click", "1"}), 0);
}

// Once a road has ended: the workspace is not left above other windows, and no key reached a terminal.
void expectNothingLeftAboveOrTyped(const E2EHarness& session, const QString& workspace, const Terminal& below,
                                   const Terminal& above) {
    EXPECT_FALSE(netState(session, workspace).contains("_NET_WM_STATE_ABOVE"));
    EXPECT_EQ(typed(below), QString());
    EXPECT_EQ(typed(above), QString());
}

// Under openbox with no tray, a terminal below the workspace and one above it with the keyboard: every
// road that covers the screen or lends the keyboard gives back what it took. The workspace is mapped
// again at its place between the same two terminals, the keyboard goes back to the terminal (or to the
// window the road opened), nothing of ours stays above other windows once its task has ended, and no key
// typed while an overlay of ours is up reaches a terminal.
TEST(CaptureWindowManager, EveryRoadGivesBackTheWindowsAndTheKeyboardItTook) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = nullptr;
    const auto start = startBetweenTwoTerminals(session, zavo, "Below term", "Above term");
    ASSERT_TRUE(start);
    const Terminal* below = &start->below;
    const Terminal* above = &start->above;
    const std::optional<QString> workspace = start->workspace;
    const std::optional<QPoint> place = start->place;
    ASSERT_TRUE(waitUntil([&] {
        return standsAbove(session, *workspace, below->window) &&
               standsAbove(session, above->window, *workspace) && keyboardWindow(session) == above->window;
    })) << rootWindowList(session, "_NET_CLIENT_LIST_STACKING").join(' ').toStdString();

    const QString deskOverlay = QStringLiteral("^Zavo desktop annotation$");
    const QString deskToolbar = QStringLiteral("^Zavo desktop toolbar$");
    const QString editorTitle = QStringLiteral("^Screenshot\\*? — Zavo$");
    // Keys typed at an overlay of ours: harmless to it, and they would show in a terminal's file at once
    // (its line discipline hands each key on).
    const auto typeAtOverlay = [&] {
        ASSERT_EQ(session.xdotool({"type", "--delay", "30", "=="}), 0);
    };
    const auto saveAs = [&](const QString& path) {
        ASSERT_TRUE(session.waitForWindow("^Save As$", 10000)) << session.output(zavo).toStdString();
        QThread::msleep(500);
        ASSERT_EQ(session.xdotool({"key", "ctrl+a"}), 0);
        ASSERT_EQ(session.xdotool({"type", "--delay", "10", path}, nullptr, 15000), 0);
        ASSERT_EQ(session.xdotool({"key", "Return"}), 0);
        ASSERT_TRUE(session.waitForNoWindow("^Save As$", 10000));
    };
    const auto moreMenuItem = [&](int index) {
        regionMoreMenuItem(session, index);
    };
    const auto overlayHasTheKeyboard = [&](const QString& title) {
        const QStringList overlays = session.findWindows(title);
        ASSERT_FALSE(overlays.isEmpty());
        EXPECT_TRUE(waitUntil([&] { return overlays.contains(keyboardWindow(session)); }))
            << keyboardWindow(session).toStdString();
        typeAtOverlay();
    };

    const auto startDesktopSession = [&] {
        ASSERT_EQ(session.xdotool({"key", "super+alt+d"}), 0);
        ASSERT_TRUE(session.waitForWindow(deskToolbar, 10000)) << session.output(zavo).toStdString();
        ASSERT_TRUE(session.waitForWindow(deskOverlay, 10000));
        QThread::msleep(500);
        overlayHasTheKeyboard(deskOverlay);
    };
    // A road that shows the workspace on purpose leaves it in front with the keyboard, where it stood;
    // the user then turns back to the terminal.
    const auto workspaceInFront = [&] {
        ASSERT_TRUE(workspaceManaged(session, session.windowManager(), zavo, *workspace));
        EXPECT_TRUE(waitUntil([&] { return keyboardWindow(session) == *workspace; }))
            << keyboardWindow(session).toStdString();
        EXPECT_TRUE(waitUntil([&] { return standsAbove(session, *workspace, above->window); }))
            << rootWindowList(session, "_NET_CLIENT_LIST_STACKING").join(' ').toStdString();
        EXPECT_EQ(clientOrigin(session, *workspace), place);
    };

    struct Road {
        const char* name;
        std::function<void()> run;
    };
    qsizetype log = 0;
    const Road roads[] = {
        {"region capture ended by Escape",
         [&] {
             ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
             ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
             overlayHasTheKeyboard(overlayTitle);
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
         }},
        {"region copied",
         [&] {
             selectRegion(session, zavo);
             overlayHasTheKeyboard(overlayTitle);
             ASSERT_EQ(session.xdotool({"key", "ctrl+c"}), 0);
         }},
        {"region saved through the panel",
         [&] {
             selectRegion(session, zavo);
             ASSERT_EQ(session.xdotool({"key", "ctrl+s"}), 0);
             saveAs(session.home() + "/region.png");
             ASSERT_TRUE(waitUntil([&] { return QFile::exists(session.home() + "/region.png"); }, 10000));
             // Saving keeps the task: the overlay has the keyboard again, and Escape ends it.
             overlayHasTheKeyboard(overlayTitle);
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
         }},
        {"region pinned, and the desktop session it began ended",
         [&] {
             selectRegion(session, zavo);
             moreMenuItem(1);
             ASSERT_TRUE(session.waitForWindow(deskOverlay, 15000)) << session.output(zavo).toStdString();
             ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
             QThread::msleep(500);
             overlayHasTheKeyboard(deskOverlay);
             ASSERT_EQ(session.xdotool({"key", "super+alt+q"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(deskOverlay, 10000)) << session.output(zavo).toStdString();
         }},
        {"region opened in the image editor",
         [&] {
             selectRegion(session, zavo);
             // The More menu has the keys, as any menu: Escape closes it and leaves the capture on, and
             // the arrows choose in it ("Open in image editor" is next to last).
             ASSERT_TRUE(openMenuAt(session, QPoint(350, 522)));
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
             QThread::msleep(500);
             ASSERT_FALSE(session.findWindows(overlayTitle).isEmpty());
             ASSERT_TRUE(openMenuAt(session, QPoint(350, 522)));
             ASSERT_EQ(session.xdotool({"key", "--delay", "80", "Up", "Up", "Return"}), 0);
             const auto editor = session.waitForWindow(editorTitle, 15000);
             ASSERT_TRUE(editor) << session.output(zavo).toStdString();
             ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
             // The capture has ended: the editor is an ordinary window in front, with the keyboard.
             EXPECT_TRUE(waitUntil([&] { return keyboardWindow(session) == *editor; }))
                 << keyboardWindow(session).toStdString();
             EXPECT_TRUE(waitUntil([&] { return standsAbove(session, *editor, above->window); }));
             // The step down is asked of the window manager once the overlay has gone; a busy one answers
             // late.
             EXPECT_TRUE(
                 waitUntil([&] { return !netState(session, *editor).contains("_NET_WM_STATE_ABOVE"); }));
             // Another program turned to: the editor stays on the screen behind it.
             ASSERT_EQ(session.xdotool({"windowactivate", "--sync", above->window}), 0);
             QThread::msleep(500);
             EXPECT_TRUE(session.findWindows(editorTitle).contains(*editor));
             EXPECT_TRUE(standsAbove(session, above->window, *editor))
                 << rootWindowList(session, "_NET_CLIENT_LIST_STACKING").join(' ').toStdString();
             // Closed unsaved, so the next road starts as this one did.
             ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *editor, "key", "ctrl+w"}), 0);
             const auto review = session.waitForWindow("^Save editable project before closing\\?$", 10000);
             ASSERT_TRUE(review) << session.output(zavo).toStdString();
             ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *review, "key", "Tab", "space"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(editorTitle, 10000));
             ASSERT_EQ(session.xdotool({"windowactivate", "--sync", above->window}), 0);
         }},
        {"desktop session ended by the toolbar's End",
         [&] {
             startDesktopSession();
             const auto toolbar = windowFrame(session, session.findWindows(deskToolbar).value(0));
             ASSERT_TRUE(toolbar);
             ASSERT_EQ(session.xdotool({"mousemove", "--sync", QString::number(toolbar->right() - 50),
                                        QString::number(toolbar->y() + 31), "click", "1"}),
                       0);
             ASSERT_TRUE(session.waitForNoWindow(deskOverlay, 10000)) << session.output(zavo).toStdString();
             // The End leads to the desktop page: the workspace comes forward with it and the keyboard.
             workspaceInFront();
             ASSERT_EQ(session.xdotool({"windowactivate", "--sync", above->window}), 0);
         }},
        {"a region capture inside the desktop session, then the session ended by the toolbar's End",
         [&] {
             startDesktopSession();
             ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
             ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
             typeAtOverlay();
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
             ASSERT_TRUE(session.waitForWindow(deskToolbar, 10000)) << session.output(zavo).toStdString();
             QThread::msleep(300);
             // Away from the End the road before clicked: a move to where the pointer stands is never seen.
             ASSERT_EQ(session.xdotool({"mousemove", "0", "0"}), 0);
             const auto toolbar = windowFrame(session, session.findWindows(deskToolbar).value(0));
             ASSERT_TRUE(toolbar);
             ASSERT_EQ(session.xdotool({"mousemove", "--sync", QString::number(toolbar->right() - 50),
                                        QString::number(toolbar->y() + 31), "click", "1"}),
                       0);
             ASSERT_TRUE(session.waitForNoWindow(deskOverlay, 10000)) << session.output(zavo).toStdString();
             workspaceInFront();
             ASSERT_EQ(session.xdotool({"windowactivate", "--sync", above->window}), 0);
         }},
        {"desktop session ended from its page",
         [&] {
             startDesktopSession();
             const auto toolbar = windowFrame(session, session.findWindows(deskToolbar).value(0));
             ASSERT_TRUE(toolbar);
             // "Desktop control centre", the fourth item from the end of the toolbar's More menu.
             ASSERT_TRUE(openMenuAt(session, QPoint(toolbar->right() - 50, toolbar->y() + 75)));
             ASSERT_EQ(session.xdotool({"key", "--delay", "80", "Up", "Up", "Up", "Up", "Return"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(deskOverlay, 10000)) << session.output(zavo).toStdString();
             workspaceInFront();
             // The page's End, the last of its row of icons under the session's commands.
             const qsizetype before = session.output(zavo).size();
             ASSERT_EQ(clickOnScreen(session, *place + QPoint(419, 543)), 0);
             ASSERT_GE(waitForLogLine(session, zavo, "session ended", before, 10000), 0)
                 << session.output(zavo).toStdString();
             workspaceInFront();
             ASSERT_EQ(session.xdotool({"windowactivate", "--sync", above->window}), 0);
         }},
        // Its result panel stays on the screen, above the windows of the roads after it.
        {"full screen",
         [&] {
             ASSERT_EQ(session.xdotool({"key", "super+alt+s"}), 0);
             log = waitForLogLine(session, zavo, "capture completed", log, 20000);
             ASSERT_GE(log, 0) << session.output(zavo).toStdString();
         }},
        {"desktop session ended by its shortcut",
         [&] {
             startDesktopSession();
             ASSERT_EQ(session.xdotool({"key", "super+alt+q"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(deskOverlay, 10000)) << session.output(zavo).toStdString();
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        road.run();
        if (HasFatalFailure())
            break;
        ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
        ASSERT_TRUE(workspaceManaged(session, session.windowManager(), zavo, *workspace));
        EXPECT_TRUE(waitUntil([&] {
            return standsAbove(session, *workspace, below->window) &&
                   standsAbove(session, above->window, *workspace);
        })) << rootWindowList(session, "_NET_CLIENT_LIST_STACKING").join(' ').toStdString();
        EXPECT_EQ(clientOrigin(session, *workspace), place);
        EXPECT_TRUE(waitUntil([&] { return keyboardWindow(session) == above->window; }))
            << keyboardWindow(session).toStdString();
        expectNothingLeftAboveOrTyped(session, *workspace, *below, *above);
        // The next road starts as this one did.
        ASSERT_EQ(session.xdotool({"windowactivate", "--sync", above->window}), 0);
    }
    session.stop(zavo);
}

// The program in front of the workspace window closes while a capture has put the workspace away, and the
// window manager is replaced during another and during a desktop session: each still ends, the workspace
// window comes back managed, and the program goes on taking captures.
TEST(CaptureWindowManager, AWindowGoneOrAWindowManagerReplacedDuringACaptureLeavesNothingBehind) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = nullptr;
    const auto workspace = startProgram(session, zavo);
    ASSERT_TRUE(workspace);
    QProcess* other = session.start(helper, {"Gamma helper"});
    const auto otherWindow = session.waitForWindow("^Gamma helper$", 10000);
    ASSERT_TRUE(otherWindow) << session.output(other).toStdString();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *otherWindow}), 0);
    QThread::msleep(300);

    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
    session.stop(other);
    ASSERT_TRUE(session.waitForNoWindow("^Gamma helper$", 10000));
    ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
    ASSERT_TRUE(workspaceManaged(session, session.windowManager(), zavo, *workspace));

    // The keyboard is in another program's window and the pointer over a third one: the window manager
    // that takes over during the capture gives the focus to the window under the pointer as the overlay
    // goes, and the capture's end gives it back to the window that had it.
    QProcess* typing = session.start(helper, {"Delta helper", "--fill", "blue", "800", "450", "300", "200"});
    QProcess* pointed =
        session.start(helper, {"Epsilon helper", "--fill", "green", "100", "450", "300", "200"});
    const auto typingWindow = session.waitForWindow("^Delta helper$", 10000);
    const auto pointedWindow = session.waitForWindow("^Epsilon helper$", 10000);
    ASSERT_TRUE(typingWindow && pointedWindow);
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *typingWindow}), 0);
    ASSERT_EQ(session.xdotool({"mousemove", "--sync", "250", "550"}), 0);
    ASSERT_TRUE(waitUntil([&] { return keyboardWindow(session) == *typingWindow; }));

    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
    QProcess* first = session.windowManager();
    QProcess* second = session.start(QStringLiteral("openbox"), {"--replace"});
    for (int waited = 0; running(first) && waited < 10000; waited += 100)
        QThread::msleep(100);
    ASSERT_FALSE(running(first)) << "the first window manager did not give way";
    // The new one has taken over the overlay: framing it unmapped it for a moment, which ended its grab.
    const QStringList overlays = session.findWindows(overlayTitle);
    ASSERT_FALSE(overlays.isEmpty());
    EXPECT_TRUE(waitUntil(
        [&] { return rootWindowList(session, "_NET_CLIENT_LIST").contains(overlays.first()); }, 10000));
    // The overlay holds the keyboard again once the new window manager has settled: held on three looks
    // in a row, longer than the program waits between its own looks at its grab.
    int heldLooks = 0;
    EXPECT_TRUE(waitUntil([&] {
        heldLooks = session.keyboardFree() ? 0 : heldLooks + 1;
        return heldLooks >= 4;
    })) << keyboardWindow(session).toStdString()
        << " has the keyboard";
    ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
    ASSERT_TRUE(workspaceManaged(session, second, zavo, *workspace));
    EXPECT_TRUE(waitUntil([&] { return keyboardWindow(session) == *typingWindow; }))
        << keyboardWindow(session).toStdString() << " has the keyboard";
    session.stop(typing);
    session.stop(pointed);
    ASSERT_TRUE(session.waitForNoWindow("^(Delta|Epsilon) helper$", 10000));
    // Nothing was left hanging: the next capture starts and ends.
    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
    ASSERT_TRUE(workspaceManaged(session, second, zavo, *workspace));

    // Replaced again in the middle of a desktop session, which ends as asked and gives the workspace back.
    const QString deskOverlay = QStringLiteral("^Zavo desktop annotation$");
    ASSERT_EQ(session.xdotool({"key", "super+alt+d"}), 0);
    ASSERT_TRUE(session.waitForWindow(deskOverlay, 10000)) << session.output(zavo).toStdString();
    ASSERT_TRUE(session.waitForNoWindow(workspaceTitle, 10000));
    QProcess* third = session.start(QStringLiteral("openbox"), {"--replace"});
    for (int waited = 0; running(second) && waited < 10000; waited += 100)
        QThread::msleep(100);
    ASSERT_FALSE(running(second)) << "the second window manager did not give way";
    for (int waited = 0; running(third) && waited < 10000; waited += 100) {
        if (!rootWindowList(session, "_NET_CLIENT_LIST").isEmpty())
            break;
        QThread::msleep(100);
    }
    ASSERT_EQ(session.xdotool({"key", "super+alt+q"}), 0);
    ASSERT_TRUE(session.waitForNoWindow(deskOverlay, 10000)) << session.output(zavo).toStdString();
    ASSERT_TRUE(workspaceManaged(session, third, zavo, *workspace));
    session.stop(zavo);
}

// Another client holding the keyboard grab (a locker's prompt, a game) from its start until it goes.
class KeyboardHolder {
public:
    explicit KeyboardHolder(const E2EHarness& session)
        : connection_(xcb_connect(session.display().toLatin1().constData(), nullptr)) {
        if (xcb_connection_has_error(connection_))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        auto* reply = xcb_grab_keyboard_reply(connection_,
                                              xcb_grab_keyboard(connection_, 0, root, XCB_CURRENT_TIME,
                                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                              nullptr);
        held_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
    }
    // The server ends a client's grab as the client goes.
    ~KeyboardHolder() { xcb_disconnect(connection_); }
    KeyboardHolder(const KeyboardHolder&) = delete;
    KeyboardHolder& operator=(const KeyboardHolder&) = delete;
    bool held() const { return held_; }

private:
    xcb_connection_t* connection_;
    bool held_ = false;
};

// Another program holds the keyboard (a locker's prompt, a game) as a region capture begins from the
// workspace's Capture menu: the capture still starts, says it waits for the keyboard, takes it as soon as
// it is free and keeps it from every other client, and Escape then reaches it.
TEST(CaptureWindowManager, ACaptureBegunWhileAnotherProgramHoldsTheKeyboardTakesItOnceFree) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = nullptr;
    const auto workspace = startProgram(session, zavo);
    ASSERT_TRUE(workspace);
    const auto origin = clientOrigin(session, *workspace);
    ASSERT_TRUE(origin);
    auto holder = std::make_unique<KeyboardHolder>(session);
    ASSERT_TRUE(holder->held());
    // Capture › Capture region with the pointer, the menu's second item: the keyboard, the shortcuts
    // with it, is the other client's.
    ASSERT_TRUE(openMenuAt(session, *origin + QPoint(150, 8))) << session.output(zavo).toStdString();
    ASSERT_EQ(clickOnScreen(session, *origin + QPoint(195, 51)), 0);
    ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
    const qsizetype log = waitForLogLine(session, zavo, "another program holds the keyboard", 0, 10000);
    ASSERT_GE(log, 0) << session.output(zavo).toStdString();
    QThread::msleep(1000);
    ASSERT_FALSE(session.findWindows(overlayTitle).isEmpty()) << session.output(zavo).toStdString();
    holder.reset();
    EXPECT_TRUE(waitUntil([&] { return !session.keyboardFree(); })) << "the overlay holds no keyboard grab";
    EXPECT_GE(waitForLogLine(session, zavo, "the keyboard is free again", log, 10000), 0)
        << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
    ASSERT_TRUE(workspaceManaged(session, session.windowManager(), zavo, *workspace));
    session.stop(zavo);
}

// The order in which `windows` stand, bottom to top, as the window manager stacks them.
QStringList stackingOf(const E2EHarness& session, const QStringList& windows) {
    QStringList order = rootWindowList(session, "_NET_CLIENT_LIST_STACKING");
    order.removeIf([&](const QString& window) { return !windows.contains(window); });
    return order;
}

// The window with the keyboard and its title, for a failure's message.
std::string keyboardSeen(const E2EHarness& session) {
    const QString window = keyboardWindow(session);
    return (window + " \"" + session.windowName(window) + "\"").toStdString();
}

// Keys typed while an overlay of ours has the keyboard: harmless to it, and shown at once in a terminal's
// file had they gone there.
void typeAtOverlay(const E2EHarness& session, const QString& title) {
    const QStringList overlays = session.findWindows(title);
    ASSERT_FALSE(overlays.isEmpty()) << title.toStdString();
    EXPECT_TRUE(waitUntil([&] { return overlays.contains(keyboardWindow(session)); }))
        << title.toStdString() << " has not the keyboard, " << keyboardSeen(session) << " has";
    ASSERT_EQ(session.xdotool({"type", "--delay", "30", "=="}), 0);
}

// The roads the other table leaves out, each with the same checks: windows a capture opens from the
// workspace's Capture menu, an alert and the save panel over the region overlay, the alerts, panels and
// captures over the desktop session, and a terminal beside the workspace closed during a capture.
TEST(CaptureWindowManager, CaptureWindowsDialogsAndTheDesktopSessionGiveBackWhatTheyTook) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = nullptr;
    const auto start = startBetweenTwoTerminals(session, zavo, "Lower term", "Upper term");
    ASSERT_TRUE(start);
    const Terminal* below = &start->below;
    const Terminal* above = &start->above;
    const std::optional<QString> workspace = start->workspace;
    const std::optional<QPoint> place = start->place;
    const QStringList three{below->window, *workspace, above->window};

    const QString deskOverlay = QStringLiteral("^Zavo desktop annotation$");
    const QString deskToolbar = QStringLiteral("^Zavo desktop toolbar$");
    const QString resultTitle = QStringLiteral("^Zavo capture result$");
    const QString longControls = QStringLiteral("^Manual long screenshot$");
    const auto desktopSession = [&]() -> std::optional<QRect> {
        EXPECT_EQ(session.xdotool({"key", "super+alt+d"}), 0);
        const auto toolbar = session.waitForWindow(deskToolbar, 10000);
        EXPECT_TRUE(toolbar && session.waitForWindow(deskOverlay, 10000))
            << session.output(zavo).toStdString();
        QThread::msleep(500);
        return toolbar ? windowFrame(session, *toolbar) : std::nullopt;
    };
    // The toolbar's output menu: Capture region, Capture screen, Export transparent annotations…, Copy
    // transparent annotations, Save desktop project…; `up` counts from its last item.
    const auto outputMenuItem = [&](const QRect& toolbar, int up) {
        const QPoint output = toolbar.bottomRight() - QPoint(106, 46);
        ASSERT_EQ(session.xdotool(
                      {"mousemove", QString::number(output.x()), QString::number(output.y()), "click", "1"}),
                  0);
        QThread::msleep(500);
        QStringList keys{"key", "--delay", "80"};
        for (int step = 0; step < up; ++step)
            keys << "Up";
        ASSERT_EQ(session.xdotool(keys << "Return"), 0);
    };

    // The window manager's switcher, then a window of another program opened meanwhile: the overlay
    // holds the keyboard against every other client (a probe cannot grab it), so neither takes a key
    // from it, and the Escape or shortcut after them still reaches the program.
    const auto otherProgramsReachForTheKeyboard = [&](const QString& overlay) {
        typeAtOverlay(session, overlay);
        EXPECT_TRUE(waitUntil([&] { return !session.keyboardFree(); }))
            << overlay.toStdString() << " holds no keyboard grab";
        ASSERT_EQ(session.xdotool({"key", "alt+Tab"}), 0);
        QProcess* other = session.start(helper, {"Delta helper"});
        ASSERT_TRUE(session.waitForWindow("^Delta helper$", 10000)) << session.output(other).toStdString();
        QThread::msleep(500);
        ASSERT_EQ(session.xdotool({"type", "--delay", "30", "=="}), 0);
        EXPECT_FALSE(session.keyboardFree()) << keyboardSeen(session);
        session.stop(other);
        ASSERT_TRUE(session.waitForNoWindow("^Delta helper$", 10000));
    };

    struct Road {
        const char* name;
        // Run before the state to give back is noted: a road begun from the workspace's menu begins with
        // the workspace in front.
        bool fromWorkspace;
        std::function<void()> run;
    };
    const Road roads[] = {
        {"the switcher and a new window during the region overlay", false,
         [&] {
             ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
             ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
             otherProgramsReachForTheKeyboard(overlayTitle);
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
         }},
        {"the switcher and a new window during Annotate", false,
         [&] {
             ASSERT_TRUE(desktopSession());
             otherProgramsReachForTheKeyboard(deskOverlay);
             ASSERT_EQ(session.xdotool({"key", "super+alt+q"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(deskOverlay, 10000)) << session.output(zavo).toStdString();
         }},
        {"the switcher and a new window during the long screenshot's selection", true,
         [&] {
             captureMenuItem(session, *workspace, 0);
             ASSERT_TRUE(session.waitForWindow("^Zavo long screenshot region$", 15000))
                 << session.output(zavo).toStdString();
             QThread::msleep(300);
             otherProgramsReachForTheKeyboard("^Zavo long screenshot region$");
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
             ASSERT_TRUE(session.waitForNoWindow("^Zavo long screenshot region$", 10000))
                 << session.output(zavo).toStdString();
         }},
        {"an alert, the export panel and a capture over the desktop session", false,
         [&] {
             const auto toolbar = desktopSession();
             ASSERT_TRUE(toolbar);
             ASSERT_EQ(dragOnScreen(session, QPoint(200, 200), QPoint(400, 300)), 0);
             QThread::msleep(300);
             // Clear annotations and history, answered with Cancel.
             ASSERT_EQ(clickOnScreen(session, toolbar->topLeft() + QPoint(752, 131)), 0);
             // The question bears the program's name, as the workspace window put away meanwhile does.
             ASSERT_TRUE(session.waitForWindow(workspaceTitle, 10000)) << session.output(zavo).toStdString();
             QThread::msleep(300);
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(workspaceTitle, 10000));
             typeAtOverlay(session, deskOverlay);
             outputMenuItem(*toolbar, 3);
             QThread::msleep(1000);
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
             typeAtOverlay(session, deskOverlay);
             // Capture region, beside Stickers.
             ASSERT_EQ(clickOnScreen(session, toolbar->topLeft() + QPoint(505, 236)), 0);
             ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
             typeAtOverlay(session, overlayTitle);
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
             typeAtOverlay(session, deskOverlay);
             ASSERT_EQ(session.xdotool({"key", "super+alt+q"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(deskOverlay, 10000)) << session.output(zavo).toStdString();
         }},
        {"a region capture inside the desktop session, the session ended during it", false,
         [&] {
             ASSERT_TRUE(desktopSession());
             ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
             ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
             typeAtOverlay(session, overlayTitle);
             // The toolbar, above the overlay's level, leaves the screen while the capture runs.
             EXPECT_TRUE(waitUntil([&] { return session.findWindows(deskToolbar).isEmpty(); }));
             ASSERT_EQ(session.xdotool({"key", "super+alt+q"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(deskOverlay, 10000)) << session.output(zavo).toStdString();
             // The workspace the session put away waits for the capture's end, under its overlay.
             QThread::msleep(500);
             EXPECT_TRUE(session.findWindows(workspaceTitle).isEmpty());
             typeAtOverlay(session, overlayTitle);
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
         }},
        {"a region capture inside the desktop session, then the session ended", false,
         [&] {
             ASSERT_TRUE(desktopSession());
             ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
             ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
             typeAtOverlay(session, overlayTitle);
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
             // The session shows again as it was, its toolbar with it.
             ASSERT_TRUE(session.waitForWindow(deskToolbar, 10000)) << session.output(zavo).toStdString();
             typeAtOverlay(session, deskOverlay);
             ASSERT_EQ(session.xdotool({"key", "super+alt+q"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(deskOverlay, 10000)) << session.output(zavo).toStdString();
         }},
        {"an alert and the save panel over the region overlay", false,
         [&] {
             selectRegion(session, zavo);
             // An arrow drawn, then Clear annotations and history from the bar under the region, answered
             // with Cancel.
             ASSERT_EQ(clickOnScreen(session, QPoint(92, 418)), 0);
             QThread::msleep(300);
             ASSERT_EQ(dragOnScreen(session, QPoint(250, 200), QPoint(400, 300)), 0);
             QThread::msleep(300);
             ASSERT_EQ(clickOnScreen(session, QPoint(706, 418)), 0);
             ASSERT_TRUE(session.waitForWindow(workspaceTitle, 10000)) << session.output(zavo).toStdString();
             QThread::msleep(300);
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(workspaceTitle, 10000));
             typeAtOverlay(session, overlayTitle);
             ASSERT_EQ(session.xdotool({"key", "ctrl+s"}), 0);
             ASSERT_TRUE(session.waitForWindow("^Save As$", 10000)) << session.output(zavo).toStdString();
             QThread::msleep(500);
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
             ASSERT_TRUE(session.waitForNoWindow("^Save As$", 10000));
             typeAtOverlay(session, overlayTitle);
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
         }},
        {"window capture from the Capture menu", true,
         [&] {
             captureMenuItem(session, *workspace, 2);
             const auto picker = session.waitForWindow("^Capture window$", 10000);
             ASSERT_TRUE(picker) << session.output(zavo).toStdString();
             QThread::msleep(200);
             ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *picker, "key", "Return"}), 0);
             const auto result = session.waitForWindow(resultTitle, 15000);
             ASSERT_TRUE(result) << session.output(zavo).toStdString();
             // The result panel shows without taking the keyboard; a click gives it.
             EXPECT_TRUE(waitUntil([&] { return keyboardWindow(session) == *workspace; }))
                 << keyboardSeen(session);
             ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *result, "key", "alt+F4"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(resultTitle, 10000));
         }},
        {"long screenshot of the terminal above", true,
         [&] {
             captureMenuItem(session, *workspace, 0);
             ASSERT_TRUE(session.waitForWindow("^Zavo long screenshot region$", 15000))
                 << session.output(zavo).toStdString();
             QThread::msleep(300);
             typeAtOverlay(session, "^Zavo long screenshot region$");
             const auto terminal = clientOrigin(session, above->window);
             ASSERT_TRUE(terminal);
             // Begun under the size bar, which stands under the hint on a screen this narrow.
             const QRect region(*terminal + QPoint(20, 50), QSize(280, 100));
             dragOnScreen(session, region.topLeft(), region.bottomRight());
             ASSERT_EQ(session.xdotool({"key", "Return"}), 0);
             const auto controls = session.waitForWindow(longControls, 15000);
             ASSERT_TRUE(controls) << session.output(zavo).toStdString();
             qsizetype log =
                 waitForLogLine(session, zavo, "long screenshot frames 1: Frame collected", 0, 20000);
             ASSERT_GE(log, 0) << session.output(zavo).toStdString();
             // The controls leave the region to be scrolled clear, and show whole.
             const auto origin = clientOrigin(session, *controls);
             const auto frame = windowFrame(session, *controls);
             ASSERT_TRUE(origin && frame);
             const QRect shown(*origin, frame->size());
             EXPECT_FALSE(shown.intersects(region))
                 << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
             EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(shown));
             // Each frame collected hides the controls for its grab, and the window manager turns to a
             // terminal meanwhile: keys typed right after Collect next frame (301 points in, on Finish
             // capture's row) reach no terminal, which the road's end reads.
             for (int collect = 0; collect < 3; ++collect) {
                 const QPoint button = *origin + QPoint(301, frame->height() - 116);
                 ASSERT_EQ(
                     session.xdotool({"mousemove", QString::number(button.x()), QString::number(button.y()),
                                      "click", "1", "type", "--delay", "15", "=========="}),
                     0);
                 log = waitForLogLine(session, zavo, "Collecting frame", log, 10000);
                 ASSERT_GE(log, 0) << session.output(zavo).toStdString();
                 log = waitForLogLine(session, zavo, "Scroll", log, 20000);
                 ASSERT_GE(log, 0) << session.output(zavo).toStdString();
                 EXPECT_TRUE(waitUntil([&] { return keyboardWindow(session) == *controls; }))
                     << keyboardSeen(session);
             }
             ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *controls, "key", "alt+F4"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(longControls, 10000)) << session.output(zavo).toStdString();
         }},
        {"long screenshot finished at once and closed", true,
         [&] {
             captureMenuItem(session, *workspace, 0);
             ASSERT_TRUE(session.waitForWindow("^Zavo long screenshot region$", 15000))
                 << session.output(zavo).toStdString();
             QThread::msleep(300);
             typeAtOverlay(session, "^Zavo long screenshot region$");
             dragOnScreen(session, QPoint(100, 100), QPoint(400, 300));
             ASSERT_EQ(session.xdotool({"key", "Return"}), 0);
             const auto controls = session.waitForWindow(longControls, 15000);
             ASSERT_TRUE(controls) << session.output(zavo).toStdString();
             ASSERT_GE(waitForLogLine(session, zavo, "long screenshot frames 1: Frame collected", 0, 20000),
                       0)
                 << session.output(zavo).toStdString();
             EXPECT_TRUE(waitUntil([&] { return keyboardWindow(session) == *controls; }))
                 << keyboardSeen(session);
             const auto origin = clientOrigin(session, *controls);
             const auto frame = windowFrame(session, *controls);
             ASSERT_TRUE(origin && frame);
             // Finish capture, 116 points above the bottom of a window made smaller to leave the region
             // clear on this small screen.
             ASSERT_EQ(clickOnScreen(session, *origin + QPoint(438, frame->height() - 116)), 0);
             ASSERT_GE(waitForLogLine(session, zavo, "Long screenshot ready", 0, 20000), 0)
                 << session.output(zavo).toStdString();
             ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *controls, "key", "alt+F4"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(longControls, 10000)) << session.output(zavo).toStdString();
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_EQ(
            session.xdotool({"windowactivate", "--sync", road.fromWorkspace ? *workspace : above->window}),
            0);
        // Away from where the last road clicked: a move to where the pointer stands is never seen.
        ASSERT_EQ(session.xdotool({"mousemove", "0", "0"}), 0);
        QThread::msleep(300);
        const QStringList order = stackingOf(session, three);
        const QString keyboard = keyboardWindow(session);
        road.run();
        if (HasFatalFailure())
            break;
        ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
        ASSERT_TRUE(workspaceManaged(session, session.windowManager(), zavo, *workspace));
        EXPECT_TRUE(waitUntil([&] { return stackingOf(session, three) == order; }))
            << stackingOf(session, three).join(' ').toStdString() << " was " << order.join(' ').toStdString();
        EXPECT_EQ(clientOrigin(session, *workspace), place);
        EXPECT_TRUE(waitUntil([&] { return keyboardWindow(session) == keyboard; }))
            << keyboardSeen(session) << " has the keyboard, " << keyboard.toStdString() << " had it";
        expectNothingLeftAboveOrTyped(session, *workspace, *below, *above);
    }
    if (HasFatalFailure()) {
        session.stop(zavo);
        return;
    }

    // Operate hands the screen to the programs below, and the user clicks into the lower terminal, which
    // comes to the top with the keyboard. Ending the session gives back only what it took: the workspace
    // goes back under the terminal that stood above it, and the terminal the user turned to stays on top
    // with the keyboard.
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", above->window}), 0);
    ASSERT_EQ(session.xdotool({"mousemove", "0", "0"}), 0);
    const auto toolbar = desktopSession();
    ASSERT_TRUE(toolbar);
    ASSERT_EQ(session.xdotool({"key", "super+alt+d"}), 0);
    // In Operate the keyboard goes back to the program the user was in.
    ASSERT_TRUE(waitUntil([&] { return keyboardWindow(session) == above->window; })) << keyboardSeen(session);
    const auto lower = clientOrigin(session, below->window);
    ASSERT_TRUE(lower);
    const QPoint into = *lower + QPoint(40, 40);
    ASSERT_FALSE(toolbar->contains(into));
    ASSERT_EQ(clickOnScreen(session, into), 0);
    ASSERT_TRUE(waitUntil([&] { return keyboardWindow(session) == below->window; })) << keyboardSeen(session);
    ASSERT_EQ(session.xdotool({"key", "super+alt+q"}), 0);
    ASSERT_TRUE(session.waitForNoWindow(deskOverlay, 10000)) << session.output(zavo).toStdString();
    ASSERT_TRUE(workspaceManaged(session, session.windowManager(), zavo, *workspace));
    const QStringList userOrder{*workspace, above->window, below->window};
    EXPECT_TRUE(waitUntil([&] { return stackingOf(session, three) == userOrder; }))
        << stackingOf(session, three).join(' ').toStdString() << " for " << userOrder.join(' ').toStdString();
    EXPECT_EQ(clientOrigin(session, *workspace), place);
    // Long enough for a late restack or activation to have shown.
    QThread::msleep(1000);
    EXPECT_EQ(stackingOf(session, three), userOrder);
    EXPECT_EQ(keyboardWindow(session), below->window) << keyboardSeen(session);
    expectNothingLeftAboveOrTyped(session, *workspace, *below, *above);
    // The order the rest of the test starts from.
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *workspace}), 0);
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", above->window}), 0);
    ASSERT_TRUE(waitUntil([&] {
        return stackingOf(session, three) == QStringList{below->window, *workspace, above->window};
    }));

    // The terminal in front of the workspace closes while a capture has put the workspace away: the
    // capture still ends, the workspace comes back managed, and the keyboard goes to a window that is left.
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", above->window}), 0);
    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
    session.stop(above->process);
    ASSERT_TRUE(session.waitForNoWindow("^Upper term$", 10000));
    typeAtOverlay(session, overlayTitle);
    ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
    ASSERT_TRUE(workspaceManaged(session, session.windowManager(), zavo, *workspace));
    EXPECT_EQ(clientOrigin(session, *workspace), place);
    EXPECT_TRUE(waitUntil([&] { return standsAbove(session, *workspace, below->window); }));
    EXPECT_TRUE(waitUntil([&] {
        const QString focus = keyboardWindow(session);
        return focus == *workspace || focus == below->window;
    })) << keyboardWindow(session).toStdString();
    EXPECT_EQ(typed(*below), QString());
    if (HasFatalFailure()) {
        session.stop(zavo);
        return;
    }

    // Begun from the workspace, which had the keyboard: in Operate the user clicks into the terminal and
    // types there. Ending the session leaves the terminal in front with the keyboard; the workspace,
    // brought back, stays under it.
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *workspace}), 0);
    ASSERT_TRUE(waitUntil([&] { return keyboardWindow(session) == *workspace; })) << keyboardSeen(session);
    ASSERT_EQ(session.xdotool({"mousemove", "0", "0"}), 0);
    const auto fromWorkspace = desktopSession();
    ASSERT_TRUE(fromWorkspace);
    ASSERT_EQ(session.xdotool({"key", "super+alt+d"}), 0);
    QThread::msleep(500);
    const auto terminal = clientOrigin(session, below->window);
    ASSERT_TRUE(terminal);
    ASSERT_FALSE(fromWorkspace->contains(*terminal + QPoint(40, 40)));
    ASSERT_EQ(clickOnScreen(session, *terminal + QPoint(40, 40)), 0);
    ASSERT_TRUE(waitUntil([&] { return keyboardWindow(session) == below->window; })) << keyboardSeen(session);
    ASSERT_EQ(session.xdotool({"type", "--delay", "30", "ok"}), 0);
    ASSERT_TRUE(waitUntil([&] { return typed(*below) == QStringLiteral("ok"); }, 10000))
        << typed(*below).toStdString() << " typed, the keyboard "
        << (session.keyboardFree() ? "free" : "held") << "\n"
        << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", "super+alt+q"}), 0);
    ASSERT_TRUE(session.waitForNoWindow(deskOverlay, 10000)) << session.output(zavo).toStdString();
    ASSERT_TRUE(workspaceManaged(session, session.windowManager(), zavo, *workspace));
    EXPECT_TRUE(waitUntil([&] { return standsAbove(session, below->window, *workspace); }))
        << rootWindowList(session, "_NET_CLIENT_LIST_STACKING").join(' ').toStdString();
    EXPECT_EQ(clientOrigin(session, *workspace), place);
    // Long enough for a late restack or activation to have shown.
    QThread::msleep(1000);
    EXPECT_TRUE(standsAbove(session, below->window, *workspace));
    EXPECT_EQ(keyboardWindow(session), below->window) << keyboardSeen(session);
    EXPECT_FALSE(netState(session, *workspace).contains("_NET_WM_STATE_ABOVE"));
    EXPECT_EQ(typed(*below), QStringLiteral("ok"));
    session.stop(zavo);
}

// Whether `upper` stands above `lower` in the server's stacking order, each as the child of the root that
// holds it (its frame, or itself when the window manager does not manage it).
bool standsHigherOnServer(const E2EHarness& session, const QString& upper, const QString& lower) {
    xcb_connection_t* c = xcb_connect(session.display().toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto childOfRoot = [&](xcb_window_t window) {
        for (;;) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
            const xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
            std::free(tree);
            if (parent == XCB_WINDOW_NONE || parent == root)
                return parent == root ? window : xcb_window_t(XCB_WINDOW_NONE);
            window = parent;
        }
    };
    const xcb_window_t high = childOfRoot(upper.toUInt());
    const xcb_window_t low = childOfRoot(lower.toUInt());
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    int highAt = -1;
    int lowAt = -1;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int index = 0; index < xcb_query_tree_children_length(tree); ++index) {
            if (children[index] == high)
                highAt = index;
            if (children[index] == low)
                lowAt = index;
        }
    }
    std::free(tree);
    xcb_disconnect(c);
    return highAt >= 0 && lowAt >= 0 && highAt > lowAt;
}

// Under openbox (and picom, when asked), a terminal below the workspace and one above it with the
// keyboard: a window of the program opened over the region overlay (the save panel, the magnifier) has the
// keys the user types, and no other program gets one, nor the focus for long. The window manager's
// switcher changes nothing, a terminal opened meanwhile (which the window manager gives the focus) takes
// no key, a probe cannot grab the keyboard, and once the capture has ended the windows and the keyboard
// are back where they were.
void panelsOverTheRegionOverlayKeepTheKeyboard(bool compositor) {
    E2EHarness::Options options;
    options.windowManager = true;
    options.compositor = compositor;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = nullptr;
    const auto start = startBetweenTwoTerminals(session, zavo, "Bottom term", "Top term");
    ASSERT_TRUE(start);
    const Terminal* below = &start->below;
    const Terminal* above = &start->above;
    const QString workspace = start->workspace;
    const QStringList three{below->window, workspace, above->window};
    QProcess* manager = session.windowManager();
    const QString savePanel = QStringLiteral("^Save As$");
    const QString magnifier = QStringLiteral("^Magnifier and color picker$");

    // `panel` shows over the overlay with the keyboard, which no other program can take from it.
    const auto panelKeepsTheKeyboard = [&](const QString& panel) {
        const QStringList panels = session.findWindows(panel);
        ASSERT_FALSE(panels.isEmpty()) << panel.toStdString();
        const QStringList overlays = session.findWindows(overlayTitle);
        ASSERT_FALSE(overlays.isEmpty());
        EXPECT_TRUE(waitUntil([&] { return panels.contains(keyboardWindow(session)); }))
            << panel.toStdString() << " has not the keyboard, " << keyboardSeen(session) << " has";
        EXPECT_TRUE(waitUntil([&] { return !session.keyboardFree(); }))
            << "the keyboard is free while " << panel.toStdString() << " shows over the overlay";
        ASSERT_EQ(session.xdotool({"key", "alt+Tab"}), 0);
        QThread::msleep(500);
        EXPECT_TRUE(standsHigherOnServer(session, panels.first(), overlays.first()))
            << "the switcher raised the overlay over " << panel.toStdString();
        EXPECT_FALSE(standsAbove(session, above->window, overlays.first()))
            << "the switcher raised the terminal over the overlay: "
            << rootWindowList(session, "_NET_CLIENT_LIST_STACKING").join(' ').toStdString();
        const auto meanwhile = startTerminal(session, "Meanwhile term", "60x12+300+500");
        ASSERT_TRUE(meanwhile);
        QThread::msleep(500);
        ASSERT_EQ(session.xdotool({"type", "--delay", "30", "=="}), 0);
        EXPECT_FALSE(session.keyboardFree()) << keyboardSeen(session);
        // The window the user was in has the focus back.
        EXPECT_TRUE(waitUntil([&] { return panels.contains(keyboardWindow(session)); }))
            << keyboardSeen(session);
        QThread::msleep(300);
        EXPECT_EQ(typed(*meanwhile), QString());
        session.stop(meanwhile->process);
        ASSERT_TRUE(session.waitForNoWindow("^Meanwhile term$", 10000));
    };
    // Keys typed into the save panel reach it: a file saved under the name typed.
    const auto saveThroughThePanel = [&](const QString& name) {
        QThread::msleep(300);
        ASSERT_EQ(session.xdotool({"key", "ctrl+a"}), 0);
        ASSERT_EQ(session.xdotool({"type", "--delay", "10", session.home() + "/" + name}, nullptr, 15000), 0);
        ASSERT_EQ(session.xdotool({"key", "Return"}), 0);
        ASSERT_TRUE(session.waitForNoWindow(savePanel, 10000));
        EXPECT_TRUE(waitUntil([&] { return QFile::exists(session.home() + "/" + name); }, 10000))
            << session.output(zavo).toStdString();
    };

    struct Road {
        const char* name;
        std::function<void()> run;
    };
    const Road roads[] = {
        {"the save panel over the region overlay",
         [&] {
             selectRegion(session, zavo);
             typeAtOverlay(session, overlayTitle);
             ASSERT_EQ(session.xdotool({"key", "ctrl+s"}), 0);
             ASSERT_TRUE(session.waitForWindow(savePanel, 10000)) << session.output(zavo).toStdString();
             QThread::msleep(500);
             panelKeepsTheKeyboard(savePanel);
             saveThroughThePanel("kept.png");
             // The notice of the saved image shows over the overlay, which keeps the keyboard.
             QStringList seen;
             const auto notice = [&]() -> QString {
                 seen.clear();
                 for (const QString& window : session.findWindowsByClass("^zavo$"))
                     if (const auto frame = windowFrame(session, window)) {
                         seen << session.windowName(window) +
                                     QString(" %1x%2").arg(frame->width()).arg(frame->height());
                         if (frame->size() == QSize(400, 146))
                             return window;
                     }
                 return {};
             };
             ASSERT_TRUE(waitUntil([&] { return !notice().isEmpty(); }))
                 << seen.join(", ").toStdString() << "\n"
                 << session.output(zavo).toStdString();
             EXPECT_TRUE(waitUntil([&] {
                 return standsHigherOnServer(session, notice(), session.findWindows(overlayTitle).value(0));
             })) << "the notice stands under the overlay";
             // Saving keeps the task: the overlay has the keyboard again, and Escape ends it.
             typeAtOverlay(session, overlayTitle);
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
         }},
        {"the magnifier over the region overlay",
         [&] {
             selectRegion(session, zavo);
             regionMoreMenuItem(session, 2);
             ASSERT_TRUE(session.waitForWindow(magnifier, 10000)) << session.output(zavo).toStdString();
             QThread::msleep(500);
             const QStringList windows = session.findWindows(magnifier);
             ASSERT_FALSE(windows.isEmpty());
             ASSERT_EQ(session.xdotool({"windowactivate", "--sync", windows.first()}), 0);
             panelKeepsTheKeyboard(magnifier);
             // Back on the overlay, which takes the keyboard back; its end closes the magnifier with it.
             ASSERT_EQ(
                 session.xdotool({"windowactivate", "--sync", session.findWindows(overlayTitle).value(0)}),
                 0);
             typeAtOverlay(session, overlayTitle);
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(magnifier, 10000)) << session.output(zavo).toStdString();
         }},
        {"a second start with an image while the save panel is open",
         [&] {
             const QString picture = session.home() + "/handed.png";
             ASSERT_TRUE(QFile::copy(QStringLiteral(ZAVO_FIXTURES_DIR "/recognition/receipt.png"), picture));
             selectRegion(session, zavo);
             ASSERT_EQ(session.xdotool({"key", "ctrl+s"}), 0);
             ASSERT_TRUE(session.waitForWindow(savePanel, 10000)) << session.output(zavo).toStdString();
             QThread::msleep(500);
             QProcess* second = session.start(program, {picture});
             EXPECT_TRUE(session.waitForExit(second, 30000)) << session.output(second).toStdString();
             QThread::msleep(1000);
             // The program's windows still keep every key from other programs, and have them.
             panelKeepsTheKeyboard(savePanel);
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
             ASSERT_TRUE(session.waitForNoWindow(savePanel, 10000));
             if (!session.findWindows(overlayTitle).isEmpty()) {
                 typeAtOverlay(session, overlayTitle);
                 ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
             }
             ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
         }},
        {"the window manager replaced while the save panel is open",
         [&] {
             selectRegion(session, zavo);
             ASSERT_EQ(session.xdotool({"key", "ctrl+s"}), 0);
             ASSERT_TRUE(session.waitForWindow(savePanel, 10000)) << session.output(zavo).toStdString();
             QThread::msleep(500);
             QProcess* replaced = manager;
             manager = session.start(QStringLiteral("openbox"), {"--replace"});
             for (int waited = 0; running(replaced) && waited < 10000; waited += 100)
                 QThread::msleep(100);
             ASSERT_FALSE(running(replaced)) << "the window manager did not give way";
             EXPECT_TRUE(
                 waitUntil([&] { return !rootWindowList(session, "_NET_CLIENT_LIST").isEmpty(); }, 10000));
             // Held on four looks in a row, longer than the program waits between its looks at its grab.
             int heldLooks = 0;
             EXPECT_TRUE(waitUntil([&] {
                 heldLooks = session.keyboardFree() ? 0 : heldLooks + 1;
                 return heldLooks >= 4;
             })) << keyboardSeen(session);
             panelKeepsTheKeyboard(savePanel);
             saveThroughThePanel("replaced.png");
             typeAtOverlay(session, overlayTitle);
             ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_EQ(session.xdotool({"windowactivate", "--sync", above->window}), 0);
        ASSERT_EQ(session.xdotool({"mousemove", "0", "0"}), 0);
        QThread::msleep(300);
        const QStringList order = stackingOf(session, three);
        road.run();
        if (::testing::Test::HasFatalFailure())
            break;
        ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
        ASSERT_TRUE(session.waitForNoWindow(savePanel, 10000));
        ASSERT_TRUE(workspaceManaged(session, manager, zavo, workspace));
        EXPECT_TRUE(waitUntil([&] { return stackingOf(session, three) == order; }))
            << stackingOf(session, three).join(' ').toStdString() << " was " << order.join(' ').toStdString();
        EXPECT_EQ(clientOrigin(session, workspace), start->place);
        EXPECT_TRUE(waitUntil([&] { return keyboardWindow(session) == above->window; }))
            << keyboardSeen(session) << "\n"
            << session.output(zavo).toStdString();
        expectNothingLeftAboveOrTyped(session, workspace, *below, *above);
    }
    session.stop(zavo);
}

TEST(OverlayPanelKeyboard, PanelsOverTheRegionOverlayKeepTheKeyboardFromOtherPrograms) {
    panelsOverTheRegionOverlayKeepTheKeyboard(false);
}

TEST(OverlayPanelKeyboard, PanelsOverTheRegionOverlayKeepTheKeyboardUnderACompositor) {
    panelsOverTheRegionOverlayKeepTheKeyboard(true);
}

// The desktop session's Operate hands the screen to the programs below; what the user does there stands
// when the session ends: the terminal they clicked into keeps the keyboard and its place in front, and
// the workspace goes back to its own place, at the bottom where it stood. A terminal opened and closed
// during Annotate does not leave Operate's keyboard nowhere: it goes to the program the user was in.
TEST(DesktopSessionNeighbours, OperateGivesTheKeyboardAndTheOrderBackToTheProgramsBelow) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = nullptr;
    const auto start = startBetweenTwoTerminals(session, zavo, "Lower term", "Upper term");
    ASSERT_TRUE(start);
    const Terminal* below = &start->below;
    const Terminal* above = &start->above;
    const QString workspace = start->workspace;
    const QStringList three{below->window, workspace, above->window};
    const QString deskOverlay = QStringLiteral("^Zavo desktop annotation$");
    const QString deskToolbar = QStringLiteral("^Zavo desktop toolbar$");
    const auto annotate = [&] {
        ASSERT_EQ(session.xdotool({"key", "super+alt+d"}), 0);
        ASSERT_TRUE(session.waitForWindow(deskToolbar, 10000)) << session.output(zavo).toStdString();
        ASSERT_TRUE(session.waitForWindow(deskOverlay, 10000));
        QThread::msleep(500);
        typeAtOverlay(session, deskOverlay);
    };
    const auto end = [&] {
        ASSERT_EQ(session.xdotool({"key", "super+alt+q"}), 0);
        ASSERT_TRUE(session.waitForNoWindow(deskOverlay, 10000)) << session.output(zavo).toStdString();
        ASSERT_TRUE(workspaceManaged(session, session.windowManager(), zavo, workspace));
    };

    // A terminal opened during Annotate (the window manager turns to it, the overlay keeps the keys) and
    // closed again: Operate gives the keyboard to the terminal the user was in, and a word typed reaches it.
    ASSERT_EQ(session.xdotool({"mousemove", "0", "0"}), 0);
    annotate();
    {
        const auto meanwhile = startTerminal(session, "Meanwhile term", "60x12+300+500");
        ASSERT_TRUE(meanwhile);
        QThread::msleep(500);
        session.stop(meanwhile->process);
        ASSERT_TRUE(session.waitForNoWindow("^Meanwhile term$", 10000));
        QThread::msleep(500);
    }
    ASSERT_EQ(session.xdotool({"key", "super+alt+d"}), 0);
    EXPECT_TRUE(waitUntil([&] { return keyboardWindow(session) == above->window; })) << keyboardSeen(session);
    ASSERT_EQ(session.xdotool({"type", "--delay", "30", "ok"}), 0);
    EXPECT_TRUE(waitUntil([&] { return typed(*above) == QStringLiteral("ok"); }))
        << typed(*above).toStdString() << " typed, " << keyboardSeen(session) << " has the keyboard";
    end();
    if (HasFatalFailure()) {
        session.stop(zavo);
        return;
    }

    // The workspace at the bottom, the lower terminal over it and the upper one on top. In Operate the
    // user clicks into the lower terminal, which comes to the top.
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", below->window}), 0);
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", above->window}), 0);
    ASSERT_TRUE(waitUntil([&] {
        return stackingOf(session, three) == QStringList({workspace, below->window, above->window});
    })) << stackingOf(session, three).join(' ').toStdString();
    ASSERT_EQ(session.xdotool({"mousemove", "0", "0"}), 0);
    annotate();
    const auto toolbar = windowFrame(session, session.findWindows(deskToolbar).value(0));
    ASSERT_TRUE(toolbar);
    ASSERT_EQ(session.xdotool({"key", "super+alt+d"}), 0);
    ASSERT_TRUE(waitUntil([&] { return keyboardWindow(session) == above->window; })) << keyboardSeen(session);
    const auto lower = clientOrigin(session, below->window);
    ASSERT_TRUE(lower);
    ASSERT_FALSE(toolbar->contains(*lower + QPoint(40, 40)));
    ASSERT_EQ(clickOnScreen(session, *lower + QPoint(40, 40)), 0);
    ASSERT_TRUE(waitUntil([&] { return keyboardWindow(session) == below->window; })) << keyboardSeen(session);
    ASSERT_EQ(session.xdotool({"type", "--delay", "30", "ok"}), 0);
    ASSERT_TRUE(waitUntil([&] { return typed(*below) == QStringLiteral("ok"); }, 10000))
        << typed(*below).toStdString();
    end();
    const QStringList userOrder{workspace, above->window, below->window};
    EXPECT_TRUE(waitUntil([&] { return stackingOf(session, three) == userOrder; }))
        << stackingOf(session, three).join(' ').toStdString() << " for " << userOrder.join(' ').toStdString();
    // Long enough for a late restack or activation to have shown.
    QThread::msleep(1000);
    EXPECT_EQ(stackingOf(session, three), userOrder);
    EXPECT_EQ(keyboardWindow(session), below->window) << keyboardSeen(session);
    EXPECT_EQ(clientOrigin(session, workspace), start->place);
    session.stop(zavo);
}

// An image editor opened from a capture, then another program turned to: the next capture leaves the
// editor where it stands, behind that program, and its end gives back the order as it was, the workspace
// under the editor.
TEST(DesktopSessionNeighbours, AnEditorOpenBeforeACaptureKeepsItsPlace) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = nullptr;
    const auto start = startBetweenTwoTerminals(session, zavo, "Low term", "High term");
    ASSERT_TRUE(start);
    const Terminal* below = &start->below;
    const Terminal* above = &start->above;
    const QString workspace = start->workspace;
    const QString editorTitle = QStringLiteral("^Screenshot\\*? — Zavo$");

    selectRegion(session, zavo);
    regionMoreMenuItem(session, 3);
    ASSERT_TRUE(session.waitForWindow(editorTitle, 15000)) << session.output(zavo).toStdString();
    ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", above->window}), 0);
    const auto editor = [&] {
        return session.findWindows(editorTitle).value(0);
    };
    const auto order = [&] {
        return stackingOf(session, {below->window, workspace, editor(), above->window});
    };
    const QStringList before{below->window, workspace, editor(), above->window};
    ASSERT_TRUE(waitUntil([&] { return order() == before; })) << order().join(' ').toStdString();

    ASSERT_EQ(session.xdotool({"key", "super+r"}), 0);
    ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
    QThread::msleep(500);
    EXPECT_TRUE(standsAbove(session, above->window, editor()))
        << rootWindowList(session, "_NET_CLIENT_LIST_STACKING").join(' ').toStdString();
    typeAtOverlay(session, overlayTitle);
    ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
    ASSERT_TRUE(workspaceManaged(session, session.windowManager(), zavo, workspace));
    const QStringList after{below->window, workspace, editor(), above->window};
    EXPECT_TRUE(waitUntil([&] { return order() == after; }))
        << order().join(' ').toStdString() << " for " << after.join(' ').toStdString() << "\n"
        << session.output(zavo).toStdString();
    EXPECT_TRUE(waitUntil([&] { return keyboardWindow(session) == above->window; })) << keyboardSeen(session);
    expectNothingLeftAboveOrTyped(session, workspace, *below, *above);
    // Closed unsaved.
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", editor(), "key", "ctrl+w"}), 0);
    const auto review = session.waitForWindow("^Save editable project before closing\\?$", 10000);
    ASSERT_TRUE(review) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *review, "key", "Tab", "space"}), 0);
    EXPECT_TRUE(session.waitForNoWindow(editorTitle, 10000));
    session.stop(zavo);
}

// Without a tray, every road that hides the program leaves a window to come back to. The last editor
// opened over a desktop session closes: the workspace shows the session's page, from which it resumes.
// "Copy and keep task" hides the program: the workspace stays behind the program the user turns to, its
// "Continue current screenshot" in focus, which brings the kept capture back.
TEST(DesktopSessionNeighbours, EveryRoadThatHidesTheProgramLeavesAWindowToComeBackTo) {
    E2EHarness::Options options;
    options.windowManager = true;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = nullptr;
    const auto start = startBetweenTwoTerminals(session, zavo, "Back term", "Front term");
    ASSERT_TRUE(start);
    const Terminal* below = &start->below;
    const Terminal* above = &start->above;
    const QString workspace = start->workspace;
    const QString deskOverlay = QStringLiteral("^Zavo desktop annotation$");
    const QString editorTitle = QStringLiteral("^Screenshot\\*? — Zavo$");

    ASSERT_EQ(session.xdotool({"mousemove", "0", "0"}), 0);
    ASSERT_EQ(session.xdotool({"key", "super+alt+d"}), 0);
    ASSERT_TRUE(session.waitForWindow(deskOverlay, 10000)) << session.output(zavo).toStdString();
    ASSERT_TRUE(session.waitForNoWindow(workspaceTitle, 10000));
    QThread::msleep(500);
    selectRegion(session, zavo);
    regionMoreMenuItem(session, 3);
    const auto editor = session.waitForWindow(editorTitle, 15000);
    ASSERT_TRUE(editor) << session.output(zavo).toStdString();
    ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *editor, "key", "ctrl+w"}), 0);
    const auto review = session.waitForWindow("^Save editable project before closing\\?$", 10000);
    ASSERT_TRUE(review) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *review, "key", "Tab", "space"}), 0);
    ASSERT_TRUE(session.waitForNoWindow(editorTitle, 10000));
    EXPECT_TRUE(session.waitForWindow(workspaceTitle, 10000)) << session.output(zavo).toStdString();
    ASSERT_EQ(session.xdotool({"key", "super+alt+q"}), 0);
    ASSERT_TRUE(waitUntil([&] { return session.findWindows(deskOverlay).isEmpty(); }, 10000));
    ASSERT_TRUE(workspaceManaged(session, session.windowManager(), zavo, workspace));
    if (HasFatalFailure()) {
        session.stop(zavo);
        return;
    }

    // "Copy and keep task", on the region bar's bottom row beside Save.
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", above->window}), 0);
    ASSERT_EQ(session.xdotool({"mousemove", "0", "0"}), 0);
    QThread::msleep(300);
    selectRegion(session, zavo);
    ASSERT_EQ(clickOnScreen(session, QPoint(598, 522)), 0);
    ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
    // The workspace stands behind the terminal, which keeps the keyboard.
    EXPECT_TRUE(session.waitForWindow(workspaceTitle, 10000)) << session.output(zavo).toStdString();
    EXPECT_TRUE(waitUntil([&] { return standsAbove(session, above->window, workspace); }))
        << rootWindowList(session, "_NET_CLIENT_LIST_STACKING").join(' ').toStdString();
    EXPECT_TRUE(waitUntil([&] { return keyboardWindow(session) == above->window; })) << keyboardSeen(session);
    // The user turns to it: "Continue current screenshot" has its focus and brings the capture back.
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", workspace}), 0);
    QThread::msleep(300);
    ASSERT_EQ(session.xdotool({"key", "space"}), 0);
    ASSERT_TRUE(session.waitForWindow(overlayTitle, 10000)) << session.output(zavo).toStdString();
    typeAtOverlay(session, overlayTitle);
    ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(session.waitForNoWindow(overlayTitle, 10000));
    ASSERT_TRUE(workspaceManaged(session, session.windowManager(), zavo, workspace));
    EXPECT_EQ(typed(*below), QString());
    EXPECT_EQ(typed(*above), QString());
    session.stop(zavo);
}

// On a 1600x900 screen, a region as wide as the screen leaves room only above and below it: the long
// screenshot's controls open there, clear of the region to be scrolled and whole on the screen.
TEST(DesktopSessionNeighbours, TheLongScreenshotsControlsLeaveAWideRegionClear) {
    E2EHarness::Options options;
    options.windowManager = true;
    options.width = 1600;
    options.height = 900;
    E2EHarness session(options);
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = nullptr;
    const auto workspace = startProgram(session, zavo);
    ASSERT_TRUE(workspace);
    captureMenuItem(session, *workspace, 0);
    ASSERT_TRUE(session.waitForWindow("^Zavo long screenshot region$", 15000))
        << session.output(zavo).toStdString();
    QThread::msleep(300);
    const QRect region(QPoint(60, 300), QSize(1500, 260));
    ASSERT_EQ(dragOnScreen(session, region.topLeft(), region.bottomRight()), 0);
    ASSERT_EQ(session.xdotool({"key", "Return"}), 0);
    const auto controls = session.waitForWindow("^Manual long screenshot$", 15000);
    ASSERT_TRUE(controls) << session.output(zavo).toStdString();
    ASSERT_GE(waitForLogLine(session, zavo, "long screenshot frames 1: Frame collected", 0, 20000), 0)
        << session.output(zavo).toStdString();
    const auto origin = clientOrigin(session, *controls);
    const auto frame = windowFrame(session, *controls);
    ASSERT_TRUE(origin && frame);
    const QRect shown(*origin, frame->size());
    EXPECT_FALSE(shown.intersects(region))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    EXPECT_TRUE(QRect(0, 0, 1600, 900).contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *controls, "key", "alt+F4"}), 0);
    EXPECT_TRUE(session.waitForNoWindow("^Manual long screenshot$", 10000))
        << session.output(zavo).toStdString();
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test
