#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zavo::test {

// A private X session for tests that drive real programs: its own Xvfb on a free display, a window
// manager only when asked for, and a throwaway HOME with its own XDG folders, so a test never touches
// the user's screen, preferences or data. Every process it starts runs in a process group of its own
// and is killed with that group when the harness goes away; nothing else is ever signalled.
class E2EHarness {
public:
    struct Options {
        bool windowManager = false;
        int width = 1280;
        int height = 800;
        // How long Xvfb (and the window manager) may take to come up.
        int startTimeoutMs = 10000;
        // Two or more displays, placed left to right in this order with their tops aligned. Xvfb shows
        // only one screen to Qt, so such a session runs Xorg with the dummy video driver and one RandR
        // output per display; `width` and `height` are then unused.
        std::vector<QSize> displays;
        // A compositing manager (picom), under which translucent windows blend with what is below.
        bool compositor = false;
    };

    E2EHarness();
    explicit E2EHarness(Options options);
    ~E2EHarness();
    E2EHarness(const E2EHarness&) = delete;
    E2EHarness& operator=(const E2EHarness&) = delete;

    // Empty when the session is up; otherwise why it is not (tests skip or fail on it).
    const QString& problem() const { return problem_; }
    bool ready() const { return problem_.isEmpty(); }

    // ":N" of the private server.
    QString display() const { return display_; }
    QString home() const;
    QString configHome() const;
    QString dataHome() const;
    QString cacheHome() const;
    QString runtimeDir() const;
    // The environment every started program gets: DISPLAY, HOME, the XDG folders and the xcb platform.
    QProcessEnvironment environment() const;

    // Starts `program` in the session. The harness owns the process; the pointer stays valid for the
    // harness's life. Its output is kept and can be read with `output`.
    QProcess* start(const QString& program, const QStringList& arguments = {},
                    const QProcessEnvironment& extra = {});
    QString output(QProcess* process) const;
    // Waits for a started process to end by itself; true when it did within the time.
    bool waitForExit(QProcess* process, int timeoutMs);
    // Ends one started process and its group: SIGTERM, then SIGKILL after `graceMs`.
    void stop(QProcess* process, int graceMs = 2000);
    // The window manager the harness started; nullptr when it was not asked for one.
    QProcess* windowManager() const { return windowManager_; }
    // Whether any process of the groups the harness started still exists (children included).
    bool anyStartedProcessAlive() const;

    // Ids of the visible windows whose title (or class) matches the regular expression.
    QStringList findWindows(const QString& titlePattern) const;
    QStringList findWindowsByClass(const QString& classPattern) const;
    // Polls until a matching visible window exists; its id, or nothing when the time ran out.
    std::optional<QString> waitForWindow(const QString& titlePattern, int timeoutMs) const;
    std::optional<QString> waitForWindowByClass(const QString& classPattern, int timeoutMs) const;
    // Polls until no visible window matches; true when that happened in time.
    bool waitForNoWindow(const QString& titlePattern, int timeoutMs) const;
    QString windowName(const QString& windowId) const;

    // Runs xdotool in the session; its exit code (-1 when it did not finish) and its standard output.
    int xdotool(const QStringList& arguments, QString* output = nullptr, int timeoutMs = 5000) const;
    // The CLIPBOARD selection as text; nothing when it is empty or has no owner.
    std::optional<QString> clipboardText(int timeoutMs = 3000) const;
    // The CLIPBOARD selection in `mimeType` ("image/png"); nothing when it is not offered.
    std::optional<QByteArray> clipboardData(const QString& mimeType, int timeoutMs = 3000) const;
    // The targets (types) the CLIPBOARD selection's owner offers; empty when it has none.
    QStringList clipboardTargets(int timeoutMs = 3000) const;
    // The whole screen as an image (null image when the grab failed).
    QImage grabScreen() const;
    // Whether a compositing manager owns the screen's compositing selection.
    bool compositorRunning() const;
    // Whether another client could take the keyboard grab now (it is let go at once): false while a
    // program holds it.
    bool keyboardFree() const;

    // Programs that stand in for other applications.
    // A window that owns the CLIPBOARD, offering `text` and each extra (type, value) target; nullptr when
    // the clipboard did not hold the text in time.
    QProcess* offerClipboard(const QString& text,
                             const std::vector<std::pair<QString, QByteArray>>& extraTargets = {});
    // A frameless window at `geometry` showing a long page of rows that all differ (E2EScrollPage.h),
    // moved `step` pixels per wheel click; nullptr when its window did not appear in time.
    QProcess* startScrollPage(const QRect& geometry, int step);

private:
    bool startServer(const Options& options);
    bool startServerProcess(const QString& program, const QStringList& arguments, int timeoutMs);
    bool arrangeDisplays(const Options& options);
    bool startWindowManager(const Options& options);
    bool startCompositor(const Options& options);
    int runTool(const QString& program, const QStringList& arguments, QString* output, int timeoutMs,
                QByteArray* binaryOutput = nullptr, QString* errors = nullptr) const;
    // xdotool's search dies on an X error when a window it walks goes away meanwhile, and then finds
    // nothing: a closing window could pass for "no such window". The search is run again until it ends
    // cleanly.
    QStringList searchWindows(const QStringList& arguments) const;
    std::optional<QString> pollWindow(const QStringList& searchArguments, int timeoutMs) const;
    // What the started programs and the server were doing when a wait ran out: state, the kernel call
    // each sleeps in and every thread's stack, so a failure under load names the call that held it up.
    QString describeStartedProcesses() const;

    QString problem_;
    QString display_;
    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<QProcess> server_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    std::vector<qint64> groups_;
    QProcess* windowManager_ = nullptr;
};

} // namespace zavo::test
