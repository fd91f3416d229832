#pragma once

#include "Document/InkStyle.h"
#include "Shell/Peer.h"

#include <QString>
#include <map>

class QObject;
class QWidget;

namespace zavo {

class AppHost;
class AppPresentation;
class TaskAuxiliaries;
class UserDefaults;
class StylePresetsWindow;

// The user's style presets and their managers, one per source window. Owned by the application object.
class StylePresetManagers {
public:
    // `context`, the application object, ends the windows with it.
    StylePresetManagers(QObject& context, AppHost& host, UserDefaults& defaults,
                        Peer<AppPresentation> presentation, Peer<TaskAuxiliaries> auxiliaries)
        : context_(context), host_(host), defaults_(defaults), presentation_(presentation),
          auxiliaries_(auxiliaries) {}

    // The user's style presets; an unreadable set is told with a toast and read as empty.
    std::map<QString, InkStyle> loadPresets();
    // Opens or brings back the presets manager of `sourceWindow` (else the home window, else a standalone
    // one); null when the presets cannot be read (reported) or nothing could be shown.
    StylePresetsWindow* showStylePresets(QWidget* sourceWindow = nullptr);

private:
    QObject& context_;
    AppHost& host_;
    UserDefaults& defaults_;
    Peer<AppPresentation> presentation_;
    Peer<TaskAuxiliaries> auxiliaries_;
};

} // namespace zavo
