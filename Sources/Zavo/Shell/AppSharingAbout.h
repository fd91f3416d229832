#pragma once

#include <functional>

class QObject;

namespace zavo {

class AppHost;
class AppMenus;
class WorkspaceController;

// The sidebar's "Share and about": the page is made on its first showing and kept for the rest of the
// run, so the store keys, the release history and the version are read once.
// `owner`, the application object, keeps the page; `checkUpdates` opens the update window.
void showSharingAbout(QObject& owner, AppHost& host, WorkspaceController& workspace, AppMenus& menus,
                      std::function<void()> checkUpdates);

} // namespace zavo
