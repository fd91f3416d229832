#pragma once

#include "Document/InkStyle.h"

#include <QString>
#include <map>

class QWidget;

namespace zavo {

class AppController;
class StylePresetsWindow;

// The user's style presets and their managers, one per source window. Owned by the application object.
class StylePresetManagers {
public:
    explicit StylePresetManagers(AppController& app) : app_(app) {}

    // The user's style presets; an unreadable set is told with a toast and read as empty.
    std::map<QString, InkStyle> loadPresets();
    // Opens or brings back the presets manager of `sourceWindow` (else the home window, else a standalone
    // one); null when the presets cannot be read (reported) or nothing could be shown.
    StylePresetsWindow* showStylePresets(QWidget* sourceWindow = nullptr);

private:
    AppController& app_;
};

} // namespace zavo
