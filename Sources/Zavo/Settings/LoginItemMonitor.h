#pragma once

#include "Desktop/AutostartLoginItem.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace zavo {

class NotificationCenter;

// Watches the login item: tells the rest of the program whenever its status changes, registers it once
// per run when the user wants it but it is missing, and asks for the permissions guide when the wish is
// on but the item does not work, once for each such status.
class LoginItemAuthorizationMonitor : public QObject {
    Q_OBJECT
public:
    using Status = platform::LoginItemStatus;
    static constexpr const char* didChangeNotification = "zavo.login-item-authorization-changed";
    static constexpr int checkIntervalMs = 30'000;

    // Empty callbacks read and register the program's own autostart entry; an empty center is the
    // program's default one.
    explicit LoginItemAuthorizationMonitor(std::function<Status()> status = {},
                                           std::function<void()> registerItem = {},
                                           NotificationCenter* center = nullptr, QObject* parent = nullptr);
    ~LoginItemAuthorizationMonitor() override;

    // Calls `check` every 30 seconds for as long as the monitor lives; a second start does nothing.
    void start(std::function<void()> check);
    bool isStarted() const { return timer_ != nullptr; }
    // Reads the status again and tells the program when it changed (the entry was just written or
    // removed).
    void noteStatus();
    // Never fails: a failed registration leaves the status as it was, which the guide then shows.
    void check(bool desired, bool registerDefault, bool canPresent,
               const std::function<void(Status)>& present);

    std::optional<Status> notifiedStatus() const { return notifiedStatus_; }
    std::optional<Status> previousStatus() const { return previousStatus_; }
    bool attemptedRegistration() const { return attemptedRegistration_; }

private:
    std::unique_ptr<QTimer> timer_;
    std::optional<Status> notifiedStatus_;
    std::optional<Status> previousStatus_;
    bool showing_ = false;
    bool attemptedRegistration_ = false;
    std::function<Status()> status_;
    std::function<void()> register_;
    NotificationCenter* center_;
};

} // namespace zavo
