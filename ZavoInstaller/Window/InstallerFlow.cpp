/*
 * Supplies the pieces of the window's flow that need no window: the default paths, the timer
 * behind the wait for running copies, and the small decisions on states, destinations and owners.
 * A scheduled action belongs to a Qt timer, while the caller holds a handle that can cancel it.
 * The decisions depend on their arguments alone.
 */
#include "Window/InstallerFlow.h"

#include <QDir>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace zavo::installer {

InstallerLocations InstallerLocations::standard() {
    return {sourceBesideInstaller(), installTarget(InstallDestination::allUsers),
            installTarget(InstallDestination::onlyMe)};
}

namespace {

class EventLoopTimer : public InstallerTimer {
public:
    explicit EventLoopTimer(QTimer* timer) : timer_(timer) {}
    // Dropping the last handle cancels too, so the caller must keep it for as long as the action
    // is wanted.
    ~EventLoopTimer() override { cancel(); }
    void cancel() override {
        if (timer_)
            timer_->deleteLater();
        timer_ = nullptr;
    }

private:
    // Becomes null once the fired timer is deleted, so a later cancel does nothing.
    QPointer<QTimer> timer_;
};

} // namespace

std::shared_ptr<InstallerTimer> EventLoopClock::schedule(double seconds, std::function<void()> action) {
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    // Seconds become whole milliseconds: 0.25 gives 250, and a negative delay gives 0.
    timer->setInterval(static_cast<int>(std::lround(std::max(0.0, seconds) * 1000)));
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
        // Deletion waits for the event loop, so the action held by this connection survives its
        // own call.
        timer->deleteLater();
        action();
    });
    timer->start();
    return std::make_shared<EventLoopTimer>(timer);
}

bool isBusy(InstallerState state) {
    return state == InstallerState::checking || state == InstallerState::waiting ||
           state == InstallerState::replacing;
}

InstallDestination preselectedDestination(const InstallerLocations& locations,
                                          const std::function<bool(const QString&)>& exists) {
    return !exists(locations.system) && exists(locations.personal) ? InstallDestination::onlyMe
                                                                   : InstallDestination::allUsers;
}

std::vector<RunningCopy> copiesToAsk(const std::vector<RunningCopy>& copies, uid_t user) {
    std::vector<RunningCopy> own;
    std::copy_if(copies.begin(), copies.end(), std::back_inserter(own),
                 [user](const RunningCopy& copy) { return copy.uid == user; });
    return own;
}

} // namespace zavo::installer
