/*
 * Stores the first check handed to it, even an empty one, and ignores later ones.
 */
#include "Capture/LoginItemMonitor.h"

namespace zavo {

LoginItemAuthorizationMonitor::LoginItemAuthorizationMonitor(QObject* parent) : QObject(parent) {}

void LoginItemAuthorizationMonitor::start(std::function<void()> check) {
    if (started_)
        return;
    started_ = true;
    check_ = std::move(check);
}

} // namespace zavo
