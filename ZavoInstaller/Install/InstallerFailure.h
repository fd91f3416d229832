#pragma once

#include "Foundation/ZavoError.h"

#include <string>

namespace zavo::installer {

// The installer's one error type. `message()` is the English user text; `translatedError` picks the
// shown language. Errors of file operations are not wrapped: they arrive as PlatformError (or the
// refusal of the bundle information reader) and are shown with their own message.
class InstallerFailure : public ZavoError {
public:
    explicit InstallerFailure(std::string message) : ZavoError(std::move(message)) {}

    static constexpr const char* pathNotSupported = "The installation path is not supported.";
    static constexpr const char* notRegularDirectory = "The application path is not a regular directory.";
    static constexpr const char* identityUnverified = "The application identity could not be verified.";
    static constexpr const char* invalidVersion = "Invalid application version.";
    static constexpr const char* newerInstalled = "A newer version is already installed.";
    static constexpr const char* stillRunning =
        "The previous version is still running. Save your work and quit, then try again.";
    static constexpr const char* contentsChanged =
        "The installer contents changed. Download the installer again.";
    static constexpr const char* installedChanged = "The installed application changed. Please try again.";
    static constexpr const char* signatureUnverified = "The application signature could not be verified.";
    // Followed directly by the backup's path.
    static constexpr const char* failedPreserved =
        "Installation failed. The previous application is preserved at: ";
    static constexpr const char* changedPreserved =
        "Installation changed unexpectedly. The previous application is preserved at: ";
    // A first installation has no previous copy to point at.
    static constexpr const char* changedUnexpectedly = "Installation changed unexpectedly.";
    // The privileged run failed and said nothing readable.
    static constexpr const char* installationFailed = "Installation failed.";
    // A staged copy met an item that is neither a folder, a regular file nor a symbolic link.
    static constexpr const char* specialFile = "The application contains an item that cannot be installed.";
};

} // namespace zavo::installer
