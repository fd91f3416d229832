#pragma once

#include <QString>

namespace zavo {

// Names of notices posted between the program's parts, each written once.
namespace notices {
// The list of open documents, or the name or place of one of them, changed.
inline const QString documentsDidChange = QStringLiteral("zavo.workspaceDocumentsDidChange");
// A region capture ended, whichever way; posted with the overlay's canvas.
inline const QString regionCaptureDidEnd = QStringLiteral("regionCaptureDidEnd");
// The desktop annotation session started, ended, was suspended or resumed.
inline const QString desktopSessionDidChange = QStringLiteral("zavo.desktopSessionDidChange");
} // namespace notices

// Preference keys read in more than one part of the program.
namespace preferenceKeys {
// Nothing the user does is remembered: no drafts, history or recent files.
inline const QString privacySession = QStringLiteral("privacySession");
inline const QString enableDrafts = QStringLiteral("enableDrafts");
} // namespace preferenceKeys

} // namespace zavo
