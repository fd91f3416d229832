#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The program's registration with the desktop: a desktop entry that opens images and projects with one
// copy, and the project package type. One copy is registered per user, since the file names are fixed;
// each entry names its copy's bundle folder, which is how the registered copies are found again.
namespace zavo::platform {

struct DesktopRegistrationFolders {
    // $XDG_DATA_HOME, and the folders of $XDG_DATA_DIRS (at most `maximumFolders`).
    QString dataHome;
    QStringList dataDirs;
    static constexpr int maximumFolders = 128;
    static DesktopRegistrationFolders fromEnvironment();
};

inline constexpr const char* desktopEntryName = "zavo.orvik.app.desktop";
// The share program's entry: hidden from menus, offered by file managers under "Open With" for images.
inline constexpr const char* shareEntryName = "zavo.orvik.app.share.desktop";
inline constexpr const char* shareExecutablePath = "Contents/PlugIns/zavo-share";
// Listed type by type: not every desktop honours "image/*".
inline constexpr const char* imageMimeTypes =
    "image/png;image/jpeg;image/gif;image/bmp;image/tiff;image/webp;";
inline constexpr const char* mimePackageName = "zavo.orvik.app.xml";
inline constexpr const char* bundleKey = "X-Zavo-Bundle";
inline constexpr qint64 maximumRegistrationFileBytes = 65'536;
inline constexpr const char* updateDesktopDatabase = "/usr/bin/update-desktop-database";
inline constexpr const char* updateMimeDatabase = "/usr/bin/update-mime-database";

// The desktop entry of the copy in `bundle`.
QString desktopEntryText(const QString& bundle);
// The share program's desktop entry of the copy in `bundle`.
QString shareEntryText(const QString& bundle);
// The bundle named by the entry at `path`: nothing for a link, anything but a small regular readable
// file, or an entry without the key.
std::optional<QString> entryBundle(const QString& path);
// The bundles named by the program's entries, the user's first, then the system's in folder order.
QStringList registeredBundles(const DesktopRegistrationFolders& folders);

// Writes the user's entries (the program's and the share program's) and project type for `bundle` (the type
// from the bundle's resources), each under a temporary name moved into place, never through a link. False
// when anything could not be written.
bool registerBundle(const DesktopRegistrationFolders& folders, const QString& bundle);
// Removes the user's entries that name `bundle`. False when it could not be removed.
bool unregisterBundle(const DesktopRegistrationFolders& folders, const QString& bundle);

// Runs `program` with `arguments` (never through a shell), null input and output; true only when it
// exits normally with status 0 within `timeoutSeconds`. An overrunning tool is asked to terminate, then
// killed, each after 0.15 s more.
bool runTool(const QString& program, const QStringList& arguments, double timeoutSeconds);

// Brings the desktop's caches up to date after a change (each tool only when it is installed).
void refreshDesktopDatabases(const DesktopRegistrationFolders& folders, double timeoutSeconds);

} // namespace zavo::platform
