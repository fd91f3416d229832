// Lays arbitrary bytes out as a project package folder and opens it with the real loader and its limits.
//
// The input is a list of sections, each a header line and a body:
//     @@ manifest.json
//     {"formatVersion":7,"height":2,"revision":"...","sceneSHA256":"#scene","width":2}
//     @@ scene.json
//     {...}
// A header is "@@ NAME" (a file holding the body), "@@ dir NAME" (a folder) or "@@ link NAME" (a symbolic
// link to a file outside the package that holds the body). A body runs to the next "\n@@ " or the end.
// In the manifest, "#scene", "#base", "#history" and "#desktop" stand for the checksum of that member's
// body, so mutations reach past the checksums into the members themselves.
//
// What must hold for every input: any refusal is a ZavoError; a member that is a folder or a link is
// never read; a package that opens writes back (through the writer's own checks) to members that open
// to the same project, and writing that project again gives the very same bytes.
#include "DesktopHistory/DesktopHistoryArchive.h"
#include "FuzzSupport.h"
#include "History/ActionHistoryArchive.h"
#include "Storage/ProjectStore.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zavo;

namespace {

enum class EntryKind { file, folder, link };

struct Section {
    EntryKind kind = EntryKind::file;
    std::string name;
    QByteArray body;
};

bool usableName(const std::string& name) {
    return !name.empty() && name.size() <= 64 && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

std::vector<Section> sections(const QByteArray& input) {
    static const QByteArray separator("\n@@ ");
    std::vector<Section> result;
    qsizetype at = 3;
    if (!input.startsWith("@@ ")) {
        at = input.indexOf(separator);
        if (at < 0)
            return result;
        at += separator.size();
    }
    while (at >= 0 && at <= input.size()) {
        const qsizetype next = input.indexOf(separator, at);
        const qsizetype end = next < 0 ? input.size() : next;
        const qsizetype lineEnd = std::min(end, input.indexOf('\n', at) < 0 ? end : input.indexOf('\n', at));
        QByteArray header = input.mid(at, lineEnd - at);
        Section section;
        if (header.startsWith("dir ")) {
            section.kind = EntryKind::folder;
            header.remove(0, 4);
        } else if (header.startsWith("link ")) {
            section.kind = EntryKind::link;
            header.remove(0, 5);
        }
        section.name = header.toStdString();
        section.body = lineEnd < end ? input.mid(lineEnd + 1, end - lineEnd - 1) : QByteArray();
        bool repeated = false;
        for (const Section& earlier : result)
            repeated = repeated || earlier.name == section.name;
        if (usableName(section.name) && !repeated)
            result.push_back(std::move(section));
        at = next < 0 ? -1 : next + separator.size();
    }
    return result;
}

QByteArray withChecksums(QByteArray manifest, const std::vector<Section>& all) {
    static const std::map<std::string, QByteArray> tokens{
        {ProjectStore::sceneName, "#scene"},
        {ProjectStore::baseName, "#base"},
        {ProjectStore::historyName, "#history"},
        {ProjectStore::desktopHistoryName, "#desktop"},
    };
    for (const Section& section : all) {
        const auto token = tokens.find(section.name);
        if (token != tokens.end() && section.kind == EntryKind::file)
            manifest.replace(token->second, QByteArray::fromStdString(ProjectStore::digest(section.body)));
    }
    return manifest;
}

// Returns whether a member name was laid out as something other than a file.
bool layOut(const std::vector<Section>& all, const std::filesystem::path& package,
            const std::filesystem::path& outside) {
    bool oddMember = false;
    int links = 0;
    for (const Section& section : all) {
        const std::filesystem::path path = package / section.name;
        const bool member = ProjectStore::resourceLimits().contains(section.name);
        switch (section.kind) {
        case EntryKind::file:
            fuzz::writeFile(path, section.name == ProjectStore::manifestName
                                      ? withChecksums(section.body, all)
                                      : section.body);
            break;
        case EntryKind::folder:
            std::filesystem::create_directory(path);
            oddMember = oddMember || member;
            break;
        case EntryKind::link: {
            const std::filesystem::path target = outside / ("target-" + std::to_string(links++));
            fuzz::writeFile(target, section.body);
            if (::symlink(target.c_str(), path.c_str()) != 0)
                fuzz::harnessFailure("cannot make a link");
            oddMember = oddMember || member;
            break;
        }
        }
    }
    return oddMember;
}

bool sameProject(const ProjectSnapshot& a, const ProjectSnapshot& b) {
    const bool sameHistory = a.history && b.history ? *a.history == *b.history : !a.history && !b.history;
    const bool sameDesktopHistory = a.desktopHistory && b.desktopHistory
                                        ? *a.desktopHistory == *b.desktopHistory
                                        : !a.desktopHistory && !b.desktopHistory;
    return a.scene == b.scene && a.base == b.base && a.size == b.size && a.revision == b.revision &&
           sameHistory && sameDesktopHistory;
}

void checkWritesBack(const ProjectSnapshot& loaded) {
    // The writer must take whatever the reader accepted, or the user could open a project and never save it.
    const ProjectStore::Resources written = ProjectStore::package(loaded);
    const ProjectSnapshot again = ProjectStore::decodeResources(written);
    if (!sameProject(loaded, again))
        fuzz::harnessFailure("a package that opened did not read back to the same project");
    if (again.sourceFingerprint != ProjectStore::fingerprint(written))
        fuzz::harnessFailure("the fingerprint of a read package is not that of its members");
    if (ProjectStore::package(again) != written)
        fuzz::harnessFailure("writing the same project twice gave different members");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<Section> all = sections(fuzz::bytesOf(data, size));
    const std::filesystem::path root = fuzz::freshFolder("package");
    const std::filesystem::path package = root / "Fuzzed.zavo";
    std::filesystem::create_directory(package);
    const bool oddMember = layOut(all, package, root);

    ProjectSnapshot loaded;
    try {
        loaded = ProjectStore::load(package);
    } catch (const ZavoError& error) {
        fuzz::report("refused", error.what());
        return 0;
    }
    if (oddMember)
        fuzz::harnessFailure("a member that is a folder or a link was read");
    fuzz::report("opened", "");
    checkWritesBack(loaded);
    return 0;
}
