#pragma once

#include "Kit/KitClock.h"

#include <algorithm>
#include <map>
#include <vector>

namespace zavo::test {

// A clock that moves only when the test says so. Due actions run in time order inside `advance`, each
// seeing `now()` at its own due time; `pendingCount()` tells whether anything is still waiting.
class ManualKitClock : public KitClock {
public:
    double now() const override { return now_; }

    std::shared_ptr<ScheduledTask> schedule(double seconds, std::function<void()> action) override {
        auto task = std::make_shared<Task>();
        task->due = now_ + std::max(0.0, seconds);
        task->order = next_++;
        task->action = std::move(action);
        tasks_.push_back(task);
        return task;
    }

    void advance(double seconds) {
        const double end = now_ + seconds;
        for (;;) {
            auto due = std::min_element(tasks_.begin(), tasks_.end(), [](const auto& a, const auto& b) {
                return a->due < b->due || (a->due == b->due && a->order < b->order);
            });
            if (due == tasks_.end() || (*due)->due > end + 1e-12)
                break;
            auto task = *due;
            tasks_.erase(due);
            now_ = std::max(now_, task->due);
            if (!task->cancelled)
                task->action();
        }
        now_ = end;
        prune();
    }

    int pendingCount() {
        prune();
        return static_cast<int>(tasks_.size());
    }

private:
    struct Task : ScheduledTask {
        double due = 0;
        long order = 0;
        bool cancelled = false;
        std::function<void()> action;
        void cancel() override { cancelled = true; }
    };

    void prune() {
        tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return t->cancelled; }),
                     tasks_.end());
    }

    double now_ = 1000;
    long next_ = 0;
    std::vector<std::shared_ptr<Task>> tasks_;
};

} // namespace zavo::test
