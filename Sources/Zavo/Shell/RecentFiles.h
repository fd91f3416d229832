#pragma once

#include <QString>
#include <QStringList>

namespace zavo {

class UserDefaults;

// The files the user opened or saved last, newest first, kept in the defaults as plain paths. The store
// keeps more than either list shows, so that closing a few does not empty the menu.
namespace RecentFiles {

inline constexpr const char* key = "recentFiles";
inline constexpr qsizetype storedLimit = 20;
inline constexpr qsizetype menuLimit = 12;
inline constexpr qsizetype homeLimit = 5;

// `list` with `path` moved (or put) at the front, without duplicates, cut to the stored limit.
QStringList adding(const QStringList& list, const QString& path);

// The stored list; empty when it is absent or holds anything but texts.
QStringList read(const UserDefaults& defaults);

// The first `limit` entries of the stored list.
QStringList newest(const UserDefaults& defaults, qsizetype limit);

// Records `path` unless a privacy session is on; answers whether the list was written.
bool record(UserDefaults& defaults, const QString& path);

} // namespace RecentFiles
} // namespace zavo
