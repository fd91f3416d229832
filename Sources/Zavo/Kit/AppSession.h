#pragma once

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

} // namespace zavo
