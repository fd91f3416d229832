#pragma once

#include "Input/HotKeyService.h"

#include <QHash>
#include <map>
#include <vector>

namespace zavo {

// A hot-key service held in memory, for tests and for sessions without a system-wide service. It
// refuses what a real service would: a combination registered twice, or one that `heldElsewhere` lists.
class FakeHotKeyService : public HotKeyService {
public:
    struct Active {
        KeyBinding binding;
        std::uint32_t id = 0;
    };

    std::int32_t installHandler(PressHandler onPress) override;
    void removeHandler() override;
    Registration registerHotKey(const KeyBinding& binding, std::uint32_t id) override;
    void unregisterHotKey(std::uint64_t reference) override;
    std::optional<QString> keyText(std::uint32_t keyCode) const override;

    // Delivers a press of `binding` as the system would: to the handler, when the binding is registered.
    bool press(const KeyBinding& binding) const;
    std::vector<KeyBinding> registeredBindings() const;

    // Knobs for tests.
    std::int32_t handlerStatus = 0;
    std::vector<KeyBinding> heldElsewhere;
    std::int32_t refusedStatus = -9878;
    QHash<std::uint32_t, QString> layout;
    int registerCalls = 0;
    int unregisterCalls = 0;
    bool handlerInstalled = false;

private:
    PressHandler onPress_;
    std::map<std::uint64_t, Active> active_;
    std::uint64_t nextReference_ = 1;
};

} // namespace zavo
