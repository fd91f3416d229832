#pragma once

namespace zavo {

class AppController;

// The sidebar's "Share and about": the page is made on its first showing and kept for the rest of the
// run, so the store keys, the release history and the version are read once.
void showSharingAbout(AppController& app);

} // namespace zavo
