#include "Foundation/JobScheduler.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

namespace zavo {

namespace {

// Every job of every scheduler, from submission until it was rejected or its worker thread let go of
// everything it held.
struct AllJobs {
    std::mutex lock;
    std::condition_variable idle;
    int count = 0;
};

AllJobs& allJobs() {
    static AllJobs* jobs = new AllJobs; // never destroyed: workers may end after static destruction began
    return *jobs;
}

void jobBegan() {
    AllJobs& jobs = allJobs();
    std::lock_guard guard(jobs.lock);
    ++jobs.count;
}

void jobEnded() {
    AllJobs& jobs = allJobs();
    std::lock_guard guard(jobs.lock);
    if (--jobs.count == 0)
        jobs.idle.notify_all();
}

} // namespace

bool JobScheduler::waitForAll(int timeoutMilliseconds) {
    AllJobs& jobs = allJobs();
    std::unique_lock guard(jobs.lock);
    return jobs.idle.wait_for(guard, std::chrono::milliseconds(timeoutMilliseconds),
                              [&] { return jobs.count == 0; });
}

int JobScheduler::allJobCount() {
    AllJobs& jobs = allJobs();
    std::lock_guard guard(jobs.lock);
    return jobs.count;
}

std::shared_ptr<JobScheduler> JobScheduler::make(int maximumActive) {
    return std::shared_ptr<JobScheduler>(new JobScheduler(maximumActive));
}

void JobScheduler::submit(const std::shared_ptr<OperationCancellation>& token, std::function<void()> run,
                          std::function<void()> reject) {
    auto job = std::make_shared<Job>();
    job->id = QUuid::createUuid();
    job->cancellation = token;
    job->run = std::move(run);
    job->reject = std::move(reject);
    const QUuid id = job->id;
    jobBegan();
    {
        std::lock_guard guard(lock_);
        jobs_.insert(id, job);
        pending_.push_back(id);
        startLocked();
    }
    std::weak_ptr<JobScheduler> weakSelf = shared_from_this();
    const QUuid observer = token->observeCancellation([weakSelf, id] {
        if (auto self = weakSelf.lock())
            self->cancelPending(id);
    });
    bool stillThere = false;
    {
        std::lock_guard guard(lock_);
        if (jobs_.contains(id)) {
            job->observer = observer;
            stillThere = true;
        }
    }
    if (!stillThere)
        token->removeCancellationObserver(observer);
}

int JobScheduler::jobCount() const {
    std::lock_guard guard(lock_);
    return static_cast<int>(jobs_.size());
}

void JobScheduler::startLocked() {
    while (active_ < maximumActive_ && !pending_.empty()) {
        const QUuid id = pending_.front();
        pending_.pop_front();
        auto found = jobs_.find(id);
        if (found == jobs_.end())
            continue;
        std::shared_ptr<Job> job = found.value();
        ++active_;
        job->reject = nullptr;
        // A thread per job: at most two run at once, and a worker owning the last reference to the
        // scheduler can release it without waiting on itself, which a pool could not.
        std::thread([self = shared_from_this(), job]() mutable {
            std::function<void()> run;
            {
                std::lock_guard guard(self->lock_);
                run = job->run;
            }
            if (run)
                run();
            run = nullptr;
            self->complete(job);
            // Whatever the job held is released before it counts as ended.
            job.reset();
            self.reset();
            jobEnded();
        }).detach();
    }
}

void JobScheduler::complete(const std::shared_ptr<Job>& job) {
    QUuid observer;
    std::function<void()> run;
    {
        std::lock_guard guard(lock_);
        jobs_.remove(job->id);
        --active_;
        observer = job->observer;
        run = std::move(job->run);
        job->run = nullptr;
        job->reject = nullptr;
        startLocked();
    }
    if (!observer.isNull())
        job->cancellation->removeCancellationObserver(observer);
}

void JobScheduler::cancelPending(const QUuid& id) {
    std::shared_ptr<Job> job;
    std::function<void()> reject;
    QUuid observer;
    {
        std::lock_guard guard(lock_);
        auto waiting = std::find(pending_.begin(), pending_.end(), id);
        if (waiting == pending_.end())
            return;
        pending_.erase(waiting);
        job = jobs_.take(id);
        if (!job)
            return;
        reject = std::move(job->reject);
        observer = job->observer;
        job->run = nullptr;
        job->reject = nullptr;
    }
    if (!observer.isNull())
        job->cancellation->removeCancellationObserver(observer);
    if (reject)
        reject();
    reject = nullptr;
    job.reset();
    jobEnded();
}

} // namespace zavo
