#pragma once

#include <functional>
#include <vector>

namespace zavo {

// A long-lived subsystem the application object drives: started by the launch sequence and ended by the
// quit review's teardown. Each subsystem implements this once and is registered in the session
// registry, so that launch and teardown walk one list instead of growing a branch per subsystem.
class AppSession {
public:
    virtual ~AppSession() = default;
    // Once, when the launch sequence has finished its own steps.
    virtual void launch() {}
    // At quit, once the review allowed it: ends whatever still runs.
    virtual void teardown() {}
};

// The subsystems in the order they are torn down; launched in the same order.
class SessionRegistry {
public:
    // `session` is asked each time the list is walked: a subsystem may be replaced meanwhile.
    void add(std::function<AppSession*()> session) { sessions_.push_back(std::move(session)); }
    void launch() const { walk(&AppSession::launch); }
    void teardown() const { walk(&AppSession::teardown); }
    int size() const { return static_cast<int>(sessions_.size()); }

private:
    void walk(void (AppSession::*step)()) const {
        for (const auto& session : sessions_)
            if (AppSession* current = session ? session() : nullptr)
                (current->*step)();
    }

    std::vector<std::function<AppSession*()>> sessions_;
};

} // namespace zavo
