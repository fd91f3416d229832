#pragma once

#include <QString>

class QWidget;

namespace zavo {

// Gives `window` the translation of `key` as its title, now and after every change of the interface
// language. Windows that are kept between uses (overlays, toolbars) would otherwise carry the language
// they were made in for the rest of the run. The observation ends with the window.
void setLocalizedWindowTitle(QWidget* window, const QString& key);

} // namespace zavo
