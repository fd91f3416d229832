#include "Settings/HotKeyManager.h"

namespace zavo {

HotKeyManager::HotKeyManager(UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {}

} // namespace zavo
