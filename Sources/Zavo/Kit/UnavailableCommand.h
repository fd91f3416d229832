#pragma once

#include <QString>

namespace zavo {

// The toast of a command whose work this build does not do yet: the command's translated title, without
// the ellipsis that announces a window, followed by " is not available yet". Every place that offers such a
// command says it the same way.
QString unavailableCommandMessage(const QString& translatedTitle);

} // namespace zavo
