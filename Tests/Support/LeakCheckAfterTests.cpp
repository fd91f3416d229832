#include "Foundation/JobScheduler.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace zavo::test {
namespace {

// The threads of this process besides the main one, by their kernel ids, with their names.
QHash<QString, QByteArray> otherThreads() {
    QHash<QString, QByteArray> threads;
    const QString mainThread = QString::number(getpid());
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString& id : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (id == mainThread)
            continue;
        QFile name(tasks + QLatin1Char('/') + id + QStringLiteral("/comm"));
        threads.insert(id, name.open(QIODevice::ReadOnly) ? name.readAll().trimmed() : QByteArray());
    }
    return threads;
}

// The leak check stops every thread and reads their stacks and thread-local storage. At exit it would meet
// threads half torn down (the global pool's, which the pool's destructor ends just before; the workers
// of background jobs, which had counted themselves done but not yet exited), whose memory is neither
// held nor yet given back. So the check runs here instead, after the last test, once the threads the
// tests set going have ended and are gone: what stays (the main thread, the event library's and the
// session bus's) sleeps and is safe to stop. The exit-time check is then skipped, as one check per
// process is all the runtime makes.
class LeakCheckAfterTests : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        JobScheduler::waitForAll(30000);
        // Qt joins none of its threads: a pool thread says it finished before its exit runs, so the pool's
        // are watched until they are gone.
        const QHash<QString, QByteArray> before = otherThreads();
        QThreadPool::globalInstance()->waitForDone(30000);
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && poolThreadLeft(before))
            QThread::msleep(5);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_do_leak_check();
#endif
    }

private:
    static bool poolThreadLeft(const QHash<QString, QByteArray>& before) {
        const QHash<QString, QByteArray> now = otherThreads();
        for (auto thread = before.begin(); thread != before.end(); ++thread)
            if (thread.value() == "Thread (pooled)" && now.contains(thread.key()))
                return true;
        return false;
    }
};

const bool leakCheckAfterTests = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeakCheckAfterTests);
    return true;
}();

} // namespace
} // namespace zavo::test
