#include "Update/RunningBundle.h"

#include "Application/AppBundleLocation.h"

namespace zavo {

namespace {

// The bundle holding the running executable, found once: the program does not move while it runs, and a
// copy moved aside by an update keeps describing itself.
class ExecutableBundle final : public RunningBundle {
public:
    ExecutableBundle() : root_(platform::runningBundle()) {}
    std::optional<QString> root() const override { return root_; }

private:
    std::optional<QString> root_;
};

} // namespace

const RunningBundle& RunningBundle::current() {
    static const ExecutableBundle bundle;
    return bundle;
}

} // namespace zavo
