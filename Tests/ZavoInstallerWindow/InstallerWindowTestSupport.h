/*
 * Lets tests drive the installer flow without real time, files or processes. A hand-moved clock
 * keeps scheduled actions in a list, and a fake of the outside world hands the flow a set of
 * callbacks that count calls and answer from its fields. A test sets those fields, passes the
 * services to the flow, moves the shared clock forward, then reads the counters or looks up
 * widgets in the controller's window. The callbacks point back into the fake, so it has to stay
 * alive and in place for as long as they may run.
 */
#pragma once

#include "AsyncTestSupport.h"
#include "Window/InstallerController.h"
#include "Window/InstallerFlow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zavo::installer::test {

// A clock that moves only when the test says so; due actions run in time order inside `advance`.
class ManualInstallerClock : public InstallerClock {
public:
    double now() const { return now_; }

    // The list and the caller share the task, so a cancel through the returned handle is seen
    // here, while merely dropping the handle cancels nothing. A negative delay counts as zero, and
    // nothing runs until the next `advance`.
    std::shared_ptr<InstallerTimer> schedule(double seconds, std::function<void()> action) override {
        auto task = std::make_shared<Task>();
        task->due = now_ + std::max(0.0, seconds);
        task->action = std::move(action);
        tasks_.push_back(task);
        return task;
    }

    void advance(double seconds) {
        const double end = now_ + seconds;
        for (;;) {
            // Repeated on each round because the action just run may have cancelled another task.
            prune();
            // Of several tasks due at the same time the first in the list wins, so ties run in the
            // order they were scheduled.
            auto due = std::min_element(tasks_.begin(), tasks_.end(),
                                        [](const auto& a, const auto& b) { return a->due < b->due; });
            // The small tolerance lets a task run whose due time lands a rounding error past the
            // end, as repeated sums of fractions can.
            if (due == tasks_.end() || (*due)->due > end + 1e-9)
                break;
            auto task = *due;
            // Taken out before it runs, since the action may schedule more and so invalidate the
            // iterator; the local pointer keeps the task alive meanwhile.
            tasks_.erase(due);
            // Time stands at the task's due moment while it runs, so a chain repeats correctly: an
            // action that reschedules itself every 0.5 runs at 0.5 and 1.0 within a single
            // `advance(1)`.
            now_ = std::max(now_, task->due);
            task->action();
        }
        now_ = end;
    }

    int pending() {
        prune();
        return static_cast<int>(tasks_.size());
    }

private:
    struct Task : InstallerTimer {
        double due = 0;
        bool cancelled = false;
        std::function<void()> action;
        // Only marks the task, so cancelling from inside a running action leaves the list
        // untouched until the next prune.
        void cancel() override { cancelled = true; }
    };
    void prune() {
        tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return t->cancelled; }),
                     tasks_.end());
    }

    double now_ = 0;
    std::vector<std::shared_ptr<Task>> tasks_;
};

// Stand-ins for everything the flow does outside itself, recording what it was asked.
struct FakeInstaller {
    // The language of every text: 0 English, 1 Chinese, 2 Thai.
    int language = 0;
    QStringList existing;
    bool privileged = false;
    QString version = QStringLiteral("2.1");
    std::vector<RunningCopy> running;
    // Thrown by the preflight or the replacement when set.
    std::string preflightFailure;
    std::string installFailure;
    // What a successful replacement returns; empty unless a test sets it.
    std::optional<QString> backup;
    bool openSucceeds = true;
    // Held closed, these keep the preflight or the replacement running.
    std::shared_ptr<zavo::test::Gate> preflightGate;
    std::shared_ptr<zavo::test::Gate> installGate;

    int preflights = 0;
    int installs = 0;
    int privilegedRuns = 0;
    std::vector<RunningCopy> asked;
    QStringList started;
    int beeps = 0;
    int quits = 0;
    std::shared_ptr<ManualInstallerClock> clock = std::make_shared<ManualInstallerClock>();

    static constexpr uid_t user = 1000;

    InstallerLocations locations() const {
        return {QStringLiteral("/pkg/Zavo.app"), QStringLiteral("/opt/Zavo.app"),
                QStringLiteral("/home/u/Applications/Zavo.app")};
    }

    // The fields are read at each call and not copied here, so a test can change an answer between
    // two steps of the flow.
    InstallerFlowServices services() {
        InstallerFlowServices s;
        s.preflight = [this](const QString&, const QString&) {
            // Counted before the gate, so a test can tell that the preflight has begun while it is
            // still held.
            ++preflights;
            if (preflightGate)
                preflightGate->pass();
            if (!preflightFailure.empty())
                throw std::runtime_error(preflightFailure);
        };
        s.install = [this](const QString&, const QString&) {
            ++installs;
            if (installGate)
                installGate->pass();
            if (!installFailure.empty())
                throw std::runtime_error(installFailure);
            return backup;
        };
        // Shares `installFailure` with the ordinary replacement but ignores the gate and returns
        // no backup.
        s.privilegedReplace = [this] {
            ++privilegedRuns;
            if (!installFailure.empty())
                throw std::runtime_error(installFailure);
        };
        s.runningCopies = [this] {
            return running;
        };
        s.askToQuit = [this](const RunningCopy& copy) {
            asked.push_back(copy);
        };
        s.exists = [this](const QString& path) {
            return existing.contains(path);
        };
        s.needsPrivileged = [this](const QString&) {
            return privileged;
        };
        s.startDetached = [this](const QString& executable) {
            started.append(executable);
            return openSucceeds;
        };
        s.sourceVersion = [this](const QString&) {
            // A null string stands for an unreadable source; an empty but non-null one is returned
            // as it is.
            if (version.isNull())
                throw std::runtime_error("no bundle");
            return version;
        };
        s.text = [this](const TextTriple& t) {
            return QString::fromUtf8(language == 1 ? t.chinese : language == 2 ? t.thai : t.english);
        };
        // An exception pointer gives no access to its message, so it is thrown again and caught
        // here.
        s.translatedError = [](const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
        };
        s.beep = [this] {
            ++beeps;
        };
        s.quit = [this] {
            ++quits;
        };
        s.clock = clock;
        s.user = user;
        return s;
    }
};

// Gives null when no child has both this object name and the type `T`.
template <class T> T* control(const InstallerController& controller, const char* name) {
    return controller.window().findChild<T*>(QString::fromLatin1(name));
}

inline QString statusOf(const InstallerController& controller) {
    return control<QLabel>(controller, "installer-status")->text();
}

} // namespace zavo::installer::test
