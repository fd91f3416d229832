/*
 * Keeps hot-key registrations in a map from reference to binding and id, and lets a caller play
 * the system by pressing a binding. The public fields steer refusals and count calls, refused ones
 * included.
 */
#include "Input/FakeHotKeyService.h"

#include <algorithm>

namespace zavo {

std::int32_t FakeHotKeyService::installHandler(PressHandler onPress) {
    // A nonzero status refuses and leaves an earlier handler in place.
    if (handlerStatus != 0)
        return handlerStatus;
    onPress_ = std::move(onPress);
    handlerInstalled = true;
    return 0;
}

void FakeHotKeyService::removeHandler() {
    onPress_ = nullptr;
    handlerInstalled = false;
}

HotKeyService::Registration FakeHotKeyService::registerHotKey(const KeyBinding& binding, std::uint32_t id) {
    ++registerCalls;
    const bool held = std::find(heldElsewhere.begin(), heldElsewhere.end(), binding) != heldElsewhere.end();
    const bool ours = std::any_of(active_.begin(), active_.end(),
                                  [&](const auto& entry) { return entry.second.binding == binding; });
    if (held || ours)
        return {refusedStatus, std::nullopt};
    // References count up from 1 and are not reused, so a stale one unregisters nothing; a refusal
    // uses none up.
    const auto reference = nextReference_++;
    active_[reference] = {binding, id};
    return {0, reference};
}

void FakeHotKeyService::unregisterHotKey(std::uint64_t reference) {
    ++unregisterCalls;
    active_.erase(reference);
}

std::optional<QString> FakeHotKeyService::keyText(std::uint32_t keyCode) const {
    const auto found = layout.constFind(keyCode);
    if (found == layout.constEnd())
        return std::nullopt;
    return *found;
}

bool FakeHotKeyService::press(const KeyBinding& binding) const {
    for (const auto& [reference, entry] : active_) {
        if (entry.binding == binding && onPress_) {
            // Returning right after the call means the loop does not go on over registrations the
            // handler may have changed.
            onPress_(entry.id);
            return true;
        }
    }
    return false;
}

std::vector<KeyBinding> FakeHotKeyService::registeredBindings() const {
    std::vector<KeyBinding> bindings;
    for (const auto& [reference, entry] : active_)
        bindings.push_back(entry.binding);
    return bindings;
}

} // namespace zavo
