#pragma once

#include "Foundation/OperationCancellation.h"

#include <QHash>
#include <QUuid>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace zavo {

// The shared engine of the background queues: jobs start strictly in submission order, at most
// `maximumActive` at once, each on its own worker thread. A job cancelled through its token while it
// waits is removed at once and its `reject` runs instead of `run`; a running job is never interrupted.
//
// The scheduler's lock and a token's lock are never held together. Running jobs keep the scheduler
// alive; the observers they register on tokens hold it weakly.
class JobScheduler : public std::enable_shared_from_this<JobScheduler> {
public:
    static std::shared_ptr<JobScheduler> make(int maximumActive = 2);

    // `run` is called on a worker thread; `reject` on the thread that cancelled the waiting job.
    // Exactly one of them is called, once.
    void submit(const std::shared_ptr<OperationCancellation>& token, std::function<void()> run,
                std::function<void()> reject);

    // Jobs waiting plus jobs running.
    int jobCount() const;

    // Blocks until no job of any scheduler waits or runs any more, its worker thread included, or
    // until `timeoutMilliseconds` have passed; true when none is left. The program calls it at quit,
    // so that no job outlives the objects it reports to.
    static bool waitForAll(int timeoutMilliseconds);
    // Jobs of every scheduler, waiting or running, their worker threads included.
    static int allJobCount();

private:
    struct Job {
        QUuid id;
        std::shared_ptr<OperationCancellation> cancellation;
        std::function<void()> run;
        std::function<void()> reject;
        QUuid observer;
    };

    explicit JobScheduler(int maximumActive) : maximumActive_(maximumActive) {}
    void startLocked();
    void complete(const std::shared_ptr<Job>& job);
    void cancelPending(const QUuid& id);

    const int maximumActive_;
    mutable std::mutex lock_;
    QHash<QUuid, std::shared_ptr<Job>> jobs_;
    std::deque<QUuid> pending_;
    int active_ = 0;
};

} // namespace zavo
