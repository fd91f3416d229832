#pragma once

#include "Desktop/AutostartLoginItem.h"

#include <QString>

namespace zavo {

class DefaultsStore;
class Localizer;

// The user's wish to start the program at login, and the login item that carries it out.
namespace LoginAtLogin {

inline constexpr const char* desiredKey = "launchAtLoginDesired";

// True when the stored wish is absent or is not a Boolean: starting at login is the factory choice.
bool desired(const DefaultsStore& defaults);
// With true, registers the item unless it is enabled or waits for approval; with false, removes it when
// it is enabled or waits for approval. Throws platform::LoginItemError.
void setEnabled(bool enabled, const platform::AutostartLoginItem& item);
// The localized sentence for the item's status.
QString description(platform::LoginItemStatus status, const Localizer& localizer);

} // namespace LoginAtLogin

} // namespace zavo
