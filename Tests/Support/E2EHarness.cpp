/*
 * Runs programs against a private X server with a temporary home folder, and drives and inspects
 * them through command-line tools and short xcb connections. The constructor makes the folders,
 * then starts the server, then on request the window manager and the compositor; a step that fails
 * leaves its reason in problem_. The server's display number goes into display_, which
 * environment() passes on, so the server has to be up before anything else is started. Programs
 * from start() lead their own process groups, noted in groups_, so that stop() reaches their
 * children too. Waits poll against a deadline and report its passing through an empty value, false
 * or null.
 */
#include "E2EHarness.h"

#include "E2EScrollPage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace zavo::test {

namespace {

// The pause between two looks in the polling loops, and the longest that one poll() on the
// server's pipe blocks before the deadline is checked again.
constexpr int pollIntervalMs = 50;

// Runs in the child between fork and exec: only async-signal-safe calls.
void enterOwnGroup() {
    ::setpgid(0, 0);
}

// Signal 0 delivers nothing and only asks whether the group exists; the negative number addresses
// the group instead of one process. EPERM means that it exists but may not be signalled, so it
// counts as alive. Zero is ruled out first, because kill() would take it as the caller's own
// group.
bool groupAlive(qint64 group) {
    return group > 0 && (::kill(-static_cast<pid_t>(group), 0) == 0 || errno == EPERM);
}

} // namespace

E2EHarness::E2EHarness() : E2EHarness(Options{}) {}

// A failed step returns early and leaves the later ones undone, but the object still exists and
// can be destroyed normally. Whoever creates a session has to look at the recorded problem before
// using it.
E2EHarness::E2EHarness(Options options) : root_(std::make_unique<QTemporaryDir>()) {
    if (!root_->isValid()) {
        problem_ = QStringLiteral("cannot create a temporary folder");
        return;
    }
    // mkpath also creates missing parents, so the nested folders need no particular order. The
    // runtime folder is then narrowed to its owner, as the XDG base directory rules ask.
    for (const QString& folder : {home(), configHome(), dataHome(), cacheHome(), runtimeDir()})
        QDir().mkpath(folder);
    ::chmod(QFile::encodeName(runtimeDir()).constData(), 0700);
    if (!startServer(options))
        return;
    if (options.windowManager && !startWindowManager(options))
        return;
    // Nothing comes after this step, so its result is not needed here; the reason for a failure is
    // already in problem_.
    if (options.compositor)
        startCompositor(options);
}

// Going backwards stops the test's programs before the compositor and the window manager, which
// the constructor put into processes_ ahead of them. Each process gets a second to leave by itself
// before it is killed.
E2EHarness::~E2EHarness() {
    // Programs first, the server last, so none of them sees its display vanish mid-test.
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it)
        stop(it->get(), 1000);
    // Null when the constructor gave up before it came to the server.
    if (server_)
        stop(server_.get(), 1000);
}

// The folder getters only build paths below root_; the constructor creates the folders. The
// configuration, data and cache folders lie where the XDG defaults would put them under HOME, so a
// program that ignores the XDG variables ends up in the same places.
QString E2EHarness::home() const {
    return root_->filePath(QStringLiteral("home"));
}
QString E2EHarness::configHome() const {
    return root_->filePath(QStringLiteral("home/.config"));
}
QString E2EHarness::dataHome() const {
    return root_->filePath(QStringLiteral("home/.local/share"));
}
QString E2EHarness::cacheHome() const {
    return root_->filePath(QStringLiteral("home/.cache"));
}
QString E2EHarness::runtimeDir() const {
    return root_->filePath(QStringLiteral("runtime"));
}

// The end-to-end runners check windows, keys and files, not memory: the program runs in the processes they
// start, and its leaks are the unit tests' business, which run its code in their own process with the leak
// check. A runner's own memory is only the harness's.
extern "C" __attribute__((visibility("default"))) int __lsan_is_turned_off() {
    return 1;
}

// Built anew at each call from the runner's own environment, so it carries display_ as it stands
// at that moment. The leak setting goes to the end of ASAN_OPTIONS because a later entry overrides
// an earlier one of the same name.
QProcessEnvironment E2EHarness::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These would lead a program to the desktop session that the tests run in, or to its settings.
    // The bus address is taken out here and set to a dead one below.
    for (const char* name : {"WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_DIRS",
                             "XDG_DATA_DIRS", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    // No session bus: without an address the bus library starts one by forking, and a fork while the
    // program's other threads allocate can leave the child hung in a sanitized build. An address where
    // nothing listens fails at once, as a desktop without a bus would.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + runtimeDir() + QStringLiteral("/no-session-bus"));
    // The test runner itself may run offscreen; the programs it starts must reach the X server.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A sanitized build's exit-time leak report would turn a clean quit into a failure status; leaks
    // are the unit tests' business, the exit status here is the program's own.
    if (env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    return env;
}

// With fewer than two displays, Xvfb gets one screen of options.width by options.height: 1280 and
// 800 give "1280x800x24", where 24 is the colour depth. From two displays on, Xorg runs with a
// configuration of its own and the sizes come from options.displays, since the outputs are then
// arranged through xrandr.
bool E2EHarness::startServer(const Options& options) {
    // -noreset: a server resets whenever its last client leaves, as a window search between two
    // program starts does, and refuses a program that connects during the reset; under load the reset
    // takes long enough to be hit.
    if (options.displays.size() < 2)
        return startServerProcess(QStringLiteral("Xvfb"),
                                  {QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                                   QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                   QStringLiteral("%1x%2x24").arg(options.width).arg(options.height)},
                                  options.startTimeoutMs);
    const QString config = QStringLiteral(ZAVO_E2E_DUMMY_XORG_CONF);
    if (!startServerProcess(QStringLiteral("Xorg"),
                            {QStringLiteral("-noreset"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                             QStringLiteral("-config"), config, QStringLiteral("-logfile"),
                             root_->filePath(QStringLiteral("xorg.log"))},
                            options.startTimeoutMs))
        return false;
    // Only possible now: xrandr is a client and needs the display number that startServerProcess()
    // has just stored.
    return arrangeDisplays(options);
}

// Lets the server pick a free display number and report it through a pipe, so sessions running
// side by side do not compete for one number. On success display_ is set; on failure problem_
// holds what the server printed.
bool E2EHarness::startServerProcess(const QString& program, const QStringList& arguments, int timeoutMs) {
    int fds[2];
    // Close-on-exec keeps the pipe's ends from leaking into other programs started from this
    // process.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        problem_ = QStringLiteral("cannot create a pipe for ") + program;
        return false;
    }
    // A plain number captured by value, because the modifier runs in the forked child.
    const int writeEnd = fds[1];
    server_ = std::make_unique<QProcess>();
    server_->setProcessChannelMode(QProcess::MergedChannels);
    // The server writes the display number it chose to descriptor 3 once it accepts connections.
    server_->setChildProcessModifier([writeEnd] {
        ::setpgid(0, 0);
        ::dup2(writeEnd, 3);
    });
    // Our own write end is closed once the server has been launched. If it stayed open, read()
    // would not report the end of the pipe when the server dies, and the loop below would sit out
    // its whole deadline.
    server_->start(program, QStringList{QStringLiteral("-displayfd"), QStringLiteral("3")} + arguments);
    ::close(writeEnd);
    const bool started = server_->waitForStarted(timeoutMs);
    // The child made itself a group leader, so its process id is also its group id.
    if (started)
        groups_.push_back(server_->processId());
    QByteArray number;
    QDeadlineTimer deadline(timeoutMs);
    // The number may arrive in pieces and only the newline says that it is complete: "1" followed
    // by "7\n" is display 17, not display 1.
    while (started && !number.contains('\n') && !deadline.hasExpired()) {
        pollfd pfd{fds[0], POLLIN, 0};
        // A timeout and an interrupted call both go round again, where the deadline decides.
        if (::poll(&pfd, 1, pollIntervalMs) <= 0)
            continue;
        char buffer[32];
        const ssize_t count = ::read(fds[0], buffer, sizeof buffer);
        // Zero bytes mean that the server's end is closed, as when it has exited: no number can
        // come any more.
        if (count <= 0)
            break;
        number.append(buffer, count);
    }
    ::close(fds[0]);
    // One test for every failure: the server did not start, ended early, or took too long. Its
    // channels are merged, so the text read here includes its error messages.
    if (!number.contains('\n')) {
        problem_ = program + QStringLiteral(" did not start: ") + QString::fromLocal8Bit(server_->readAll());
        return false;
    }
    // "17\n" becomes ":17", the form that DISPLAY and xcb_connect take.
    display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return true;
}

// Expects the server's outputs to be called DUMMY0, DUMMY1 and so on, in the order of
// options.displays. The layout is one row: with 1920x1080 and 1280x720 the first output sits at
// 0,0 and the second starts at x 1920.
bool E2EHarness::arrangeDisplays(const Options& options) {
    // Every output gets its mode first; placing one right of the other then fixes the layout.
    QString previous;
    for (std::size_t index = 0; index < options.displays.size(); ++index) {
        const QString output = QStringLiteral("DUMMY%1").arg(index);
        const QSize size = options.displays[index];
        const QString mode = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        QStringList place{QStringLiteral("--output"), output, QStringLiteral("--mode"), mode};
        if (previous.isEmpty())
            place << QStringLiteral("--pos") << QStringLiteral("0x0");
        else
            place << QStringLiteral("--right-of") << previous;
        // The second output starts without modes; adding one the output already has is harmless.
        runTool(QStringLiteral("xrandr"), {QStringLiteral("--addmode"), output, mode}, nullptr, 5000);
        // This call decides about success; the exit code of the one before it is ignored on
        // purpose.
        if (runTool(QStringLiteral("xrandr"), place, nullptr, 5000) != 0) {
            problem_ = QStringLiteral("xrandr could not give %1 the mode %2").arg(output, mode);
            return false;
        }
        previous = output;
    }
    return true;
}

// The marker lies in the session's fresh temporary folder, so a file left by an earlier run cannot
// pass for readiness. Programs started before the window manager is ready could have their windows
// mapped unmanaged.
bool E2EHarness::startWindowManager(const Options& options) {
    // openbox runs its startup command once it manages the screen: the file it touches says so.
    const QString marker = root_->filePath(QStringLiteral("wm-ready"));
    windowManager_ =
        start(QStringLiteral("openbox"), {QStringLiteral("--startup"), QStringLiteral("touch ") + marker});
    QDeadlineTimer deadline(options.startTimeoutMs);
    while (!QFile::exists(marker)) {
        if (deadline.hasExpired()) {
            problem_ = QStringLiteral("openbox did not start");
            return false;
        }
        QThread::msleep(pollIntervalMs);
    }
    return true;
}

bool E2EHarness::startCompositor(const Options& options) {
    // No user configuration, and the renderer that needs no GPU; fading, shadows and vsync are off by
    // default, so a window shows at its final opacity at once.
    QProcess* picom =
        start(QStringLiteral("picom"), {QStringLiteral("--config"), QStringLiteral("/dev/null"),
                                        QStringLiteral("--backend"), QStringLiteral("xrender")});
    QDeadlineTimer deadline(options.startTimeoutMs);
    // A started process is not enough: windows are composited only once picom has taken over the
    // screen, which shows in the selection that compositorRunning() looks up.
    while (!compositorRunning()) {
        if (deadline.hasExpired() || picom->state() == QProcess::NotRunning) {
            problem_ = QStringLiteral("picom did not start: ") + output(picom) + describeStartedProcesses();
            return false;
        }
        QThread::msleep(pollIntervalMs);
    }
    return true;
}

// By convention the compositing manager of screen 0 owns the selection _NET_WM_CM_S0, so an owner
// means that one is at work. The question goes over a short connection of its own.
bool E2EHarness::compositorRunning() const {
    xcb_connection_t* connection = xcb_connect(display_.toLatin1().constData(), nullptr);
    bool owned = false;
    // xcb_connect returns an object even when it fails, so the error has to be asked for, and the
    // object has to be released by xcb_disconnect in both cases.
    if (!xcb_connection_has_error(connection)) {
        const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
        // The 0 lets the server create the name if nobody has used it yet, so a missing compositor
        // shows as a selection without an owner and not as a missing atom.
        auto* atom = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.constData()),
            nullptr);
        if (atom) {
            auto* owner = xcb_get_selection_owner_reply(
                connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            // Replies are allocated by xcb and freed by the caller with free(), which also accepts
            // the null of a failed request.
            owned = owner && owner->owner != XCB_NONE;
            std::free(owner);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return owned;
}

// The process stays owned by processes_. The returned pointer remains valid when that vector
// grows, since only the unique_ptr moves and not the QProcess. A program that fails to start is
// kept and returned as well, so callers find out from its state and not from a null.
QProcess* E2EHarness::start(const QString& program, const QStringList& arguments,
                            const QProcessEnvironment& extra) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = environment();
    // The caller's variables go in last and so win over the session's own.
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(home());
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setChildProcessModifier(enterOwnGroup);
    process->start(program, arguments);
    // Only after a successful start is there a process id to note as the group.
    if (process->waitForStarted(5000))
        groups_.push_back(process->processId());
    processes_.push_back(std::move(process));
    return processes_.back().get();
}

QString E2EHarness::output(QProcess* process) const {
    // Without an event loop a QProcess takes in its pipe only in a wait: one of no time reads what the
    // program wrote so far, and its end when it has ended.
    if (process->state() != QProcess::NotRunning)
        process->waitForFinished(0);
    // Output read so far is kept as a property so repeated calls see all of it.
    QByteArray all = process->property("zavo.output").toByteArray() + process->readAll();
    // readAll() empties the process's buffer, so code that reads the process directly would take
    // text away from later calls. Raw bytes are kept and decoded as a whole each time, so a
    // character split between two reads comes out right once its rest has arrived.
    process->setProperty("zavo.output", all);
    return QString::fromLocal8Bit(all);
}

// QProcess reports false when asked to wait for a process that has already ended, which here
// counts as success; hence the test up front.
bool E2EHarness::waitForExit(QProcess* process, int timeoutMs) {
    if (process->state() == QProcess::NotRunning)
        return true;
    return process->waitForFinished(timeoutMs);
}

// Asks the whole group to end with SIGTERM and kills it when its leader is still there after
// graceMs. The wait after the kill has the same limit, so a call can take up to twice graceMs.
// Null is accepted and does nothing.
void E2EHarness::stop(QProcess* process, int graceMs) {
    if (!process)
        return;
    // Taken before any wait, because processId() falls back to 0 once the process has ended, and
    // the group is still needed for its remaining children.
    const qint64 group = process->processId();
    if (process->state() != QProcess::NotRunning && group > 0) {
        ::kill(-static_cast<pid_t>(group), SIGTERM);
        if (!process->waitForFinished(graceMs)) {
            ::kill(-static_cast<pid_t>(group), SIGKILL);
            process->waitForFinished(graceMs);
        }
    }
    // Children that outlived their leader still carry its group id.
    for (qint64 known : groups_)
        if (known == group && groupAlive(group))
            ::kill(-static_cast<pid_t>(group), SIGKILL);
}

// Asks about groups and not about the QProcess objects, so it also notices children left behind by
// a program that has ended. The server is left out, since it is meant to run until the end. A
// program that has ended but has not been reaped by its QProcess still counts as alive.
bool E2EHarness::anyStartedProcessAlive() const {
    const qint64 server = server_ ? server_->processId() : 0;
    for (qint64 group : groups_)
        if (group != server && groupAlive(group))
            return true;
    return false;
}

// Runs a tool to its end inside the session and returns its exit code, or -1 when it did not
// start, ran out of time or crashed. The limit applies to starting and finishing separately. The
// three output pointers may be null; when the tool does not start or times out, they are left
// untouched.
int E2EHarness::runTool(const QString& program, const QStringList& arguments, QString* output, int timeoutMs,
                        QByteArray* binaryOutput, QString* errors) const {
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(program, arguments);
    if (!tool.waitForStarted(timeoutMs))
        return -1;
    if (!tool.waitForFinished(timeoutMs)) {
        // Killed and waited for, so that no running process is left when the local QProcess is
        // destroyed.
        tool.kill();
        tool.waitForFinished(1000);
        return -1;
    }
    // Reading empties the buffer, so text and bytes are both served from this one copy. Pictures
    // need the bytes, as decoding them as text would damage them.
    const QByteArray bytes = tool.readAllStandardOutput();
    if (output)
        *output = QString::fromLocal8Bit(bytes);
    if (binaryOutput)
        *binaryOutput = bytes;
    if (errors)
        *errors = QString::fromLocal8Bit(tool.readAllStandardError());
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

int E2EHarness::xdotool(const QStringList& arguments, QString* output, int timeoutMs) const {
    return runTool(QStringLiteral("xdotool"), arguments, output, timeoutMs);
}

// A window that disappears while xdotool walks the window tree can make it stop with an X error
// and an incomplete list. Such a search is repeated, up to twenty times in all, and the last
// result stands. Ids come back one per line; an empty list means no match.
QStringList E2EHarness::searchWindows(const QStringList& arguments) const {
    QString found;
    for (int attempt = 0; attempt < 20; ++attempt) {
        QString errors;
        // runTool() leaves the text alone when it fails to run the tool, so ids from the previous
        // attempt would otherwise remain.
        found.clear();
        runTool(QStringLiteral("xdotool"), QStringList{QStringLiteral("search")} + arguments, &found, 5000,
                nullptr, &errors);
        if (!errors.contains(QStringLiteral("X Error")))
            break;
    }
    return found.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Only windows that are shown count here. xdotool reads the pattern as a regular expression, so a
// part of the title matches unless the pattern is anchored.
QStringList E2EHarness::findWindows(const QString& titlePattern) const {
    return searchWindows({QStringLiteral("--onlyvisible"), QStringLiteral("--name"), titlePattern});
}

QStringList E2EHarness::findWindowsByClass(const QString& classPattern) const {
    return searchWindows({QStringLiteral("--onlyvisible"), QStringLiteral("--class"), classPattern});
}

// Searches before it looks at the deadline, so even a timeout of 0 gives one try. When several
// windows match, the first one listed is returned.
std::optional<QString> E2EHarness::pollWindow(const QStringList& searchArguments, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const QStringList ids = searchWindows(QStringList{QStringLiteral("--onlyvisible")} + searchArguments);
        if (!ids.isEmpty())
            return ids.first();
        // A second search without the visibility filter tells a window that exists but is not
        // shown from one that was never made. The process report is gathered at this point too,
        // while the programs are still in the state that caused the timeout.
        if (deadline.hasExpired()) {
            const QString hidden = searchWindows(searchArguments).join(QLatin1Char(' '));
            std::fprintf(stderr, "E2EHarness: no visible window for \"%s\" in %d ms; hidden matches: %s\n%s",
                         qPrintable(searchArguments.join(QLatin1Char(' '))), timeoutMs,
                         qPrintable(hidden.simplified()), qPrintable(describeStartedProcesses()));
            return std::nullopt;
        }
        QThread::msleep(pollIntervalMs);
    }
}

// Gathers what is needed to explain a hang or an early end: the output of programs that have
// ended, then the process table lines and the thread stacks of those still there. It can take
// minutes, so it is called only when a wait has failed.
QString E2EHarness::describeStartedProcesses() const {
    QString table;
    // Taken before the loop below reaps anything, so a program that has just ended can still
    // appear in the table.
    runTool(QStringLiteral("ps"),
            {QStringLiteral("-eo"), QStringLiteral("pid,pgid,stat,wchan:32,etime,time,args")}, &table, 10000);
    // A copy, because the server's group is added for this report only. Having it twice does no
    // harm, as the list is merely searched.
    std::vector<qint64> groups = groups_;
    if (server_)
        groups.push_back(server_->processId());
    QString report =
        QStringLiteral("E2EHarness: the session's processes (pid pgid stat wchan etime time args):\n");
    // A program that already ended is reaped here, which its QProcess does only in a wait or an event loop.
    for (const auto& process : processes_) {
        if (process->state() != QProcess::NotRunning)
            process->waitForFinished(1);
        if (process->state() != QProcess::NotRunning)
            continue;
        // output() also returns what the test has read before, so the report holds the program's
        // text from its beginning.
        report += QStringLiteral("E2EHarness: %1 %2 ended: %3 %4; its output: %5\n")
                      .arg(process->program(), process->arguments().join(QLatin1Char(' ')),
                           process->exitStatus() == QProcess::CrashExit ? QStringLiteral("signal")
                                                                        : QStringLiteral("exit code"))
                      .arg(process->exitCode())
                      .arg(output(process.get()));
    }
    QStringList pids;
    for (const QString& line : table.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        // Matching the group column and not the process id brings in children as well: "812 800 S"
        // belongs to group 800, and 812 is the process whose stacks are read.
        if (fields.size() < 2 ||
            std::find(groups.begin(), groups.end(), fields[1].toLongLong()) == groups.end())
            continue;
        report += line + QLatin1Char('\n');
        pids.append(fields[0]);
    }
    for (const QString& pid : pids) {
        QString stacks;
        // gdb halts the process while it reads the stacks. If it cannot run or takes too long, the
        // text stays empty and the report goes on with the next process.
        runTool(QStringLiteral("gdb"),
                {QStringLiteral("-p"), pid, QStringLiteral("-batch"), QStringLiteral("-ex"),
                 QStringLiteral("thread apply all bt")},
                &stacks, 60000);
        report += QStringLiteral("E2EHarness: stacks of %1:\n%2\n").arg(pid, stacks);
    }
    return report;
}

std::optional<QString> E2EHarness::waitForWindow(const QString& titlePattern, int timeoutMs) const {
    return pollWindow({QStringLiteral("--name"), titlePattern}, timeoutMs);
}

std::optional<QString> E2EHarness::waitForWindowByClass(const QString& classPattern, int timeoutMs) const {
    return pollWindow({QStringLiteral("--class"), classPattern}, timeoutMs);
}

// A window that is merely hidden counts as gone, because findWindows() lists only the shown ones.
bool E2EHarness::waitForNoWindow(const QString& titlePattern, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    while (!findWindows(titlePattern).isEmpty()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(pollIntervalMs);
    }
    return true;
}

// The exit code is dropped, so a tool that could not run gives an empty name, just as an untitled
// window does.
QString E2EHarness::windowName(const QString& windowId) const {
    QString name;
    xdotool({QStringLiteral("getwindowname"), windowId}, &name);
    return name.trimmed();
}

// Nothing on the clipboard and an empty text both give no value. The text is not trimmed, so it
// can be compared exactly. It is fetched from the program that owns the clipboard, which must be
// handling its events to answer within the time.
std::optional<QString> E2EHarness::clipboardText(int timeoutMs) const {
    QString text;
    const int code = runTool(
        QStringLiteral("xclip"),
        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")}, &text, timeoutMs);
    if (code != 0 || text.isEmpty())
        return std::nullopt;
    return text;
}

// Asks for one format by name and returns its bytes undecoded, which suits pictures as well as
// text.
std::optional<QByteArray> E2EHarness::clipboardData(const QString& mimeType, int timeoutMs) const {
    QByteArray bytes;
    const int code = runTool(QStringLiteral("xclip"),
                             {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                              mimeType, QStringLiteral("-o")},
                             nullptr, timeoutMs, &bytes);
    if (code != 0 || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// TARGETS is the standard request by which a clipboard owner lists the formats it offers, one name
// per line here. A failed request looks the same as an empty list.
QStringList E2EHarness::clipboardTargets(int timeoutMs) const {
    QString text;
    if (runTool(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                 QStringLiteral("TARGETS"), QStringLiteral("-o")},
                &text, timeoutMs) != 0)
        return {};
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Tries to grab the keyboard itself: the server refuses while another client, such as an open
// menu, holds it. The answer is true only for that moment, and keys sent during the short grab
// would not reach the program under test.
bool E2EHarness::keyboardFree() const {
    xcb_connection_t* connection = xcb_connect(display_.toLatin1().constData(), nullptr);
    bool free = false;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        auto* reply = xcb_grab_keyboard_reply(connection,
                                              xcb_grab_keyboard(connection, 0, root, XCB_CURRENT_TIME,
                                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                              nullptr);
        // No reply means that the request failed, which counts as not free.
        free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        // Given back at once, and without effect if the grab was refused. Closing the connection
        // would release it too.
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    }
    xcb_disconnect(connection);
    return free;
}

// The root window covers the whole screen, so a pixel's place in the image is its place on the
// screen. The picture comes as PNG through standard output, with no file in between. A failure
// gives a null image, which callers have to test for.
QImage E2EHarness::grabScreen() const {
    QByteArray png;
    if (runTool(QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")}, nullptr, 10000,
                &png) != 0)
        return {};
    return QImage::fromData(png, "PNG");
}

// Under X the clipboard's content stays with the program that offers it, so the returned process
// has to keep running for as long as the content is needed. The text must not be empty, since
// clipboardText() never confirms an empty one. A null result leaves the process in processes_, to
// be stopped with the session.
QProcess* E2EHarness::offerClipboard(const QString& text,
                                     const std::vector<std::pair<QString, QByteArray>>& extraTargets) {
    // The title comes first and the options after it, as the bare window program reads them.
    // Values travel as command-line text and are turned back into UTF-8 there, so they must be
    // valid UTF-8 to arrive unchanged.
    QStringList arguments{QStringLiteral("Clipboard owner"), QStringLiteral("--set-clipboard"), text};
    for (const auto& [type, value] : extraTargets)
        arguments << QStringLiteral("--clipboard-target") << type << QString::fromUtf8(value);
    QProcess* owner = start(QStringLiteral(ZAVO_E2E_BARE_WINDOW), arguments);
    // The owner takes the clipboard once it runs its event loop, which a loaded machine may delay.
    QDeadlineTimer deadline(30000);
    // Read back through xclip, so success means that another program can really fetch the text.
    while (clipboardText(1000) != text) {
        if (deadline.hasExpired() || owner->state() == QProcess::NotRunning)
            return nullptr;
        QThread::msleep(pollIntervalMs);
    }
    return owner;
}

// Returns the page once its first row can be seen, or null after 30 seconds or when the program
// has ended. The probed point must lie on the screen and be covered by nothing, or the colour
// never appears.
QProcess* E2EHarness::startScrollPage(const QRect& geometry, int step) {
    QProcess* page =
        start(QStringLiteral(ZAVO_E2E_SCROLL_PAGE),
              {QStringLiteral("Scroll page"), QStringLiteral("--step"), QString::number(step),
               QStringLiteral("--place"), QString::number(geometry.x()), QString::number(geometry.y()),
               QString::number(geometry.width()), QString::number(geometry.height())});
    // The first row's colour on the screen: the page is not only mapped but painted.
    const QPoint probe = geometry.topLeft() + QPoint(geometry.width() / 2, scrollpage::rowHeight / 2);
    // The point lies in the middle of the first row: a page at x 100 with a width of 400 is probed
    // at x 300, half a row below its top edge.
    const QRgb first = scrollpage::rowColour(0).rgb();
    QDeadlineTimer deadline(30000);
    for (;;) {
        const QImage screen = grabScreen();
        // The bounds are tested before the pixel is read. The mask drops the alpha byte, which may
        // differ between a captured picture and a QColor, and leaves red, green and blue to match
        // exactly.
        if (!screen.isNull() && screen.rect().contains(probe) &&
            (screen.pixel(probe) & 0xffffff) == (first & 0xffffff))
            return page;
        if (deadline.hasExpired() || page->state() == QProcess::NotRunning)
            return nullptr;
        QThread::msleep(pollIntervalMs);
    }
}

} // namespace zavo::test
