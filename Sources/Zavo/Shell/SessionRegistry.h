#pragma once

#include "Kit/AppSession.h"

#include <functional>
#include <vector>

namespace zavo {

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
