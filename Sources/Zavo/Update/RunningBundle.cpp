#include "Update/RunningBundle.h"

namespace zavo {

namespace {

class BuildTreeBundle final : public RunningBundle {
public:
    std::optional<QString> root() const override { return std::nullopt; }
};

} // namespace

const RunningBundle& RunningBundle::current() {
    static const BuildTreeBundle bundle;
    return bundle;
}

} // namespace zavo
