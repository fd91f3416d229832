#pragma once

#include <QString>

namespace zavo::platform {

// Opening a saved file with the desktop's default application, and showing it selected in the file
// manager. Main thread.

// True when the desktop's file manager answers on the session bus.
bool fileManagerServiceAvailable();

// Asks the file manager's own service to show `path` selected; without that service, opens the folder
// that holds it. False when neither could be asked.
bool revealInFileManager(const QString& path);

// Opens `path` with the application the desktop associates with its type.
bool openWithDefaultApplication(const QString& path);

} // namespace zavo::platform
