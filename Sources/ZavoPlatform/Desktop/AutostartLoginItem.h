#pragma once

#include "Foundation/ZavoError.h"

#include <QString>

namespace zavo::platform {

// The states a login item can be in; the numbers are the ones shown to the user's state key.
enum class LoginItemStatus : int { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

class LoginItemError : public ZavoError {
public:
    using ZavoError::ZavoError;
};

// The program's login item on a Linux desktop: an XDG autostart entry. The desktop starts every entry in
// the autostart folder at login unless the entry says it is hidden or switched off, which is what a
// desktop's own startup settings write when the user turns an entry off there; such an entry waits for
// the user's approval in those settings, so it reads as `requiresApproval`. An entry whose program is gone,
// or that is not a plain readable file, cannot start anything: `notFound`.
class AutostartLoginItem {
public:
    AutostartLoginItem(QString entryPath, QString programPath);
    // $XDG_CONFIG_HOME/autostart/zavo.desktop, starting this executable.
    static AutostartLoginItem forThisProgram();

    const QString& entryPath() const { return entryPath_; }
    LoginItemStatus status() const;
    // Writes the entry under a temporary name and moves it into place; a link in the entry's place is
    // replaced, never followed. Throws LoginItemError with the system's reason.
    void registerItem() const;
    // Removes the entry (a link is removed itself). Throws LoginItemError with the system's reason.
    void unregisterItem() const;

    // The Exec value that starts `program` with no arguments, quoted as desktop entries require.
    static QString execLine(const QString& program);
    // The program an Exec value starts, or empty when the value cannot be read.
    static QString programOfExecLine(const QString& exec);

private:
    QString entryPath_;
    QString programPath_;
};

} // namespace zavo::platform
