/*
 * Keeps the recent files list by reading the whole stored array, rebuilding it with the new path
 * in front and writing it back.
 */
#include "Shell/RecentFiles.h"

#include "Foundation/ProgramNames.h"
#include "Preferences/UserDefaults.h"

namespace zavo::RecentFiles {

QStringList adding(const QStringList& list, const QString& path) {
    QStringList result;
    result.reserve(storedLimit);
    result.append(path);
    // With 20 stored entries, a new path keeps the first 19 and drops the oldest; a path already
    // among them only moves to the front and nothing is lost.
    for (const QString& entry : list) {
        if (result.size() >= storedLimit)
            break;
        if (entry != path)
            result.append(entry);
    }
    return result;
}

QStringList read(const UserDefaults& defaults) {
    const auto stored = defaults.arrayForKey(QString::fromLatin1(key));
    if (!stored)
        return {};
    QStringList paths;
    for (const DefaultsValue& value : *stored) {
        const auto text = value.string();
        if (!text)
            return {};
        // One entry that is not text discards the whole list, so the next record() then stores
        // just its own path.
        paths.append(*text);
    }
    return paths;
}

QStringList newest(const UserDefaults& defaults, qsizetype limit) {
    return read(defaults).mid(0, limit);
}

bool record(UserDefaults& defaults, const QString& path) {
    // A privacy session leaves no trace of what was opened.
    if (defaults.boolForKey(preferenceKeys::privacySession))
        return false;
    DefaultsValue::Array values;
    for (const QString& entry : adding(read(defaults), path))
        values.emplace_back(entry);
    defaults.set(QString::fromLatin1(key), DefaultsValue(std::move(values)));
    return true;
}

} // namespace zavo::RecentFiles
