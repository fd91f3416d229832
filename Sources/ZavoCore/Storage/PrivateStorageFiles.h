#pragma once

#include "Foundation/Date.h"
#include "Storage/ProjectStore.h"

#include <QByteArray>
#include <cstdint>
#include <filesystem>
#include <string>

// The file steps of the private store, run on its worker. Every step names items without following a
// symbolic link where an item of the store is expected; a missing item is a normal answer.
namespace zavo::PrivateStorageFiles {

// The folder `name` inside `root`, each examined first: a file or a link where a folder belongs fails
// with "expected an ordinary project package". With `create`, missing folders (intermediate ones
// included) are made with mode 0700.
std::filesystem::path folder(const std::filesystem::path& root, const std::string& name, bool create);

// Removes whatever is at `path` (a folder with everything in it; a link itself, never its target). A
// history image's valid favourite marker goes first; a marker that is not valid stays.
void removeIfPresent(const std::filesystem::path& root, const std::filesystem::path& path);

// Removes `path` and, when it is a real folder, everything in it. A link is unlinked, never followed.
// Nothing there is not an error.
void removeTree(const std::filesystem::path& path);

// Replaces `path` with a file holding `bytes`, written under a hidden name beside it and renamed over.
void writeFileAtomically(const std::filesystem::path& path, const QByteArray& bytes);

// Replaces the package `name` in `folder` with one holding `resources` in one step.
void replacePackage(const std::filesystem::path& folder, const std::string& name,
                    const ProjectStore::Resources& resources);

// Keeps the newest ".png" images of `historyFolder` that fit in `byteLimit` bytes and were made after
// `now` minus `days` days (at least one); removes the others with their favourite markers.
void prune(const std::filesystem::path& root, const std::filesystem::path& historyFolder,
           std::int64_t byteLimit, std::int64_t days, Date now, bool creationDatesHidden);

} // namespace zavo::PrivateStorageFiles
