#pragma once

#include <QObject>
#include <functional>

namespace zavo {

// Watches whether the program is still registered to start at login. This form only remembers its
// check; the periodic check and the autostart entry arrive with the capture pipeline's settings.
class LoginItemAuthorizationMonitor : public QObject {
    Q_OBJECT
public:
    explicit LoginItemAuthorizationMonitor(QObject* parent = nullptr);

    // Schedules `check`; a second start does nothing.
    void start(std::function<void()> check);
    bool isStarted() const { return started_; }

private:
    bool started_ = false;
    std::function<void()> check_;
};

} // namespace zavo
