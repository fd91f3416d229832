#pragma once

#include "Foundation/OperationCancellation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#if __has_include(<QApplication>)
#include <QApplication>
#define ZAVO_TEST_WIDGETS 1
#endif
#include <QObject>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>

namespace zavo::test {

// One application object per test process, made on first use, so queued results reach the main
// thread and fonts and painting work; suites linked with the widgets get a widget application.
// Never destroyed: worker threads may outlive the last test.
inline void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "zavo-tests";
    static char* argv[] = {name, nullptr};
#ifdef ZAVO_TEST_WIDGETS
    new QApplication(argc, argv);
#else
    new QGuiApplication(argc, argv);
#endif
}

// A door that worker jobs wait at until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard guard(lock_);
        open_ = true;
        changed_.notify_all();
    }
    void pass() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Spins the main thread's event loop until `done` holds or the time runs out. The default allows for a
// sanitized build on two cores that other work keeps busy: a wait ends as soon as `done` holds, so only a
// failing one takes it all.
inline bool spinUntil(const std::function<bool()>& done, int milliseconds = 60000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Collects one asynchronous outcome delivered to the main thread through `context()`.
template <class T> class Awaited {
public:
    Awaited() { ensureApplication(); }
    QObject* context() { return &context_; }
    Completion<T> completion() {
        return [this](AsyncResult<T> result) {
            result_ = std::move(result);
        };
    }
    bool arrived() const { return result_.has_value(); }
    // Waits for the outcome; fails the test when none arrives.
    const AsyncResult<T>& wait() {
        if (!spinUntil([this] { return arrived(); }))
            ADD_FAILURE() << "no result arrived";
        if (!result_)
            result_ = AsyncResult<T>::failure(std::make_exception_ptr(std::runtime_error("no result")));
        return *result_;
    }

private:
    QObject context_;
    std::optional<AsyncResult<T>> result_;
};

} // namespace zavo::test
