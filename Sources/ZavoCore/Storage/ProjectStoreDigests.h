#pragma once

#include "Storage/ProjectStore.h"

#include <map>
#include <string>

// The checksums of a package's members, computed once and shared by the manifest, its checks and the
// package's fingerprint: a member of hundreds of megabytes is read by the hash a single time.
namespace zavo::ProjectStore::detail {

// Member name to the digest of its bytes; only package member names appear in it.
using Digests = std::map<std::string, std::string>;

Digests digests(const Resources& resources);
// The fingerprint of the members whose digests are given.
std::string fingerprint(const Digests& digests);

// The members of `snapshot`'s package with their digests. A large member (the history) is not held
// whole but written piece by piece, once to be hashed and once more where it is stored.
struct Package {
    Resources resources;
    ProjectPackageDirectory::StreamedMembers streamed;
    Digests digests;
};
// Every member of `package` whole.
Resources collectedResources(const Package& package);
Package packageWithDigests(const ProjectSnapshot& snapshot);

// decodeResources for members whose digests are already known.
ProjectSnapshot decodeResources(const Resources& resources, const Digests& digests);

} // namespace zavo::ProjectStore::detail
