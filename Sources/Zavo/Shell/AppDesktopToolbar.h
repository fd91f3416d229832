#pragma once

#include <QString>
#include <memory>

namespace zavo {

class AppDesktopPeers;
class DesktopController;
class DesktopToolbar;
class DesktopToolbarHost;

// The desktop toolbar over the application object: its commands reach the captures, the documents, the
// inspectors and the workspace through the application.
std::unique_ptr<DesktopToolbar> makeDesktopToolbar(AppDesktopPeers& app, DesktopController& desktop);
// The same commands for the desktop page.
std::unique_ptr<DesktopToolbarHost> makeDesktopToolbarHost(AppDesktopPeers& app);
// Writes the annotations of the session's current display as a transparent PNG to a file the user picks,
// or puts it on the clipboard (`copy`), rendered off the main thread at the display's density.
void exportDesktopAnnotations(AppDesktopPeers& app, bool copy);
// Saves the desktop session as an editable project package the user picks: the current display's scene
// and canvas history with the whole session's history, written off the main thread.
void saveDesktopProject(AppDesktopPeers& app);
// Lets the user pick one image file and pins it as a sticker on the desktop session.
void addDesktopSticker(AppDesktopPeers& app);
// The same for a file already chosen.
void addDesktopStickerFile(AppDesktopPeers& app, const QString& path);
// Shows a new desktop page in the workspace window's desktop section.
void presentDesktopPage(AppDesktopPeers& app);

} // namespace zavo
