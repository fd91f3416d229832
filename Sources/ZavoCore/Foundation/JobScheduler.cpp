#include "Foundation/JobScheduler.h"

#include <algorithm>
#include <thread>

namespace zavo {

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
        std::thread([self = shared_from_this(), job] {
            std::function<void()> run;
            {
                std::lock_guard guard(self->lock_);
                run = job->run;
            }
            if (run)
                run();
            run = nullptr;
            self->complete(job);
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
}

} // namespace zavo
