#pragma once

#include "Localization/Localizer.h"

namespace zavo {

class DefaultsStore;
class NotificationCenter;

// Wires a localizer to the program: its choice lives under "uiLanguage" in `defaults`, a change is
// announced as interfaceLanguageDidChange on `center` with the localizer as sender, and the system's
// preferred languages come from the locale settings of the session (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
LocalizerServices localizerServices(DefaultsStore& defaults, NotificationCenter& center);

// The program's one localizer, over the standard user defaults and the default notification center.
// Created on first use and kept for the life of the process.
Localizer& sharedLocalizer();

} // namespace zavo
