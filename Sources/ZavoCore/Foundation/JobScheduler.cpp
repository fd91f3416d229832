#include "Foundation/JobScheduler.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <pthread.h>
#include <system_error>
#include <vector>

namespace zavo {

namespace {

// Every job of every scheduler, from submission until it was rejected or its worker thread let go of
// everything it held, and the worker threads not yet joined. A worker that counted its job as ended
// still has its own exit to go through (thread-local destructors, the runtime's clean-up): only a join
// tells that it is gone, and a leak check or an unloaded library must not meet it half torn down.
struct AllJobs {
    std::mutex lock;
    std::condition_variable idle;
    int count = 0;
    std::vector<pthread_t> workers;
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

void* runWorker(void* body) {
    const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(body));
    (*work)();
    return nullptr;
}

// Starts `work` on a thread of its own, joined by waitForAll or, once it has exited, by a later start.
// Listed before it can count its job as ended (which takes the same lock), so that waitForAll never
// misses it.
void startWorker(std::function<void()> work) {
    auto body = std::make_unique<std::function<void()>>(std::move(work));
    AllJobs& jobs = allJobs();
    std::lock_guard guard(jobs.lock);
    std::erase_if(jobs.workers, [](pthread_t worker) { return pthread_tryjoin_np(worker, nullptr) == 0; });
    pthread_t thread;
    if (const int failure = pthread_create(&thread, nullptr, runWorker, body.get()))
        throw std::system_error(failure, std::generic_category(), "starting a worker thread");
    body.release();
    jobs.workers.push_back(thread);
}

} // namespace

bool JobScheduler::waitForAll(int timeoutMilliseconds) {
    AllJobs& jobs = allJobs();
    std::unique_lock guard(jobs.lock);
    if (!jobs.idle.wait_for(guard, std::chrono::milliseconds(timeoutMilliseconds),
                            [&] { return jobs.count == 0; }))
        return false;
    // Every worker listed is past its job, so each join waits only for the rest of its exit.
    std::vector<pthread_t> ended;
    ended.swap(jobs.workers);
    guard.unlock();
    for (pthread_t worker : ended)
        pthread_join(worker, nullptr);
    return true;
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
        startWorker([self = shared_from_this(), job]() mutable {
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
        });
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
