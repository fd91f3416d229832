/*
 * Runs delayed actions on single-shot QTimers and measures uptime with a QElapsedTimer. Each
 * scheduled timer deletes itself after firing or cancelling, and the returned task merely watches
 * it through a QPointer.
 */
#include "Kit/KitClock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <cmath>

namespace zavo {

namespace {

class TimerTask : public ScheduledTask {
public:
    explicit TimerTask(QTimer* timer) : timer_(timer) {}
    // Dropping the task leaves the timer running; the action is stopped only by cancel().
    ~TimerTask() override = default;
    void cancel() override {
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
        }
    }

private:
    QPointer<QTimer> timer_;
};

class SystemClock : public KitClock {
public:
    SystemClock() { elapsed_.start(); }
    double now() const override { return double(elapsed_.nsecsElapsed()) / 1e9; }
    std::shared_ptr<ScheduledTask> schedule(double seconds, std::function<void()> action) override {
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
            // Queued first, so the timer is freed even if the action throws. Deletion waits for
            // the event loop, so this lambda outlives its own call.
            timer->deleteLater();
            action();
        });
        // A negative wait counts as zero; 0.8 seconds becomes 800 ms.
        timer->start(static_cast<int>(std::lround(std::max(0.0, seconds) * 1000)));
        return std::make_shared<TimerTask>(timer);
    }

private:
    QElapsedTimer elapsed_;
};

} // namespace

KitClock& KitClock::system() {
    static SystemClock clock;
    return clock;
}

} // namespace zavo
