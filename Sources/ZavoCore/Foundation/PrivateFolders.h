#pragma once

#include <filesystem>

namespace zavo {

// Makes `path` and its missing ancestors with mode 0700; ancestors that exist (even through a link) are
// left alone, and a folder made meanwhile by another process is not an error. Fails with the POSIX error.
void makePrivateFolders(const std::filesystem::path& path);

} // namespace zavo
