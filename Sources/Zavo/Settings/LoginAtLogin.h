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
// Whether the autostart entry is there: it starts the program at login unless the desktop's startup
// settings switched it off. What every place shows of the login item is read from this.
bool inPlace(platform::LoginItemStatus status);
// Whether the login item wants the user's attention: the user wants an installed copy to start at login
// and its entry does not start it. A copy that is not installed writes no entry by itself, so it never
// asks.
bool needsAttention(platform::LoginItemStatus status, bool desired, bool installed);
// The localized sentence for the item's status; a copy that is not installed and has no entry says why.
QString description(platform::LoginItemStatus status, const Localizer& localizer, bool installed = true);

} // namespace LoginAtLogin

} // namespace zavo
