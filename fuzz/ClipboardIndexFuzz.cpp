// Feeds arbitrary bytes to the clipboard store as its "index.json", beside two image files. What must
// hold for every input: a refused index is a ZavoError and every file of the folder stays exactly as it
// was; an accepted index is one the store can write back (a commit that changes nothing, which also
// backs up an older version first) and read again into the same records.
#include "ClipboardStore/ClipboardHistoryStore.h"
#include "FuzzSupport.h"

#include <QSet>
#include <cstdint>
#include <map>

using namespace zavo;
namespace fs = std::filesystem;

namespace {

const char* const firstImage = "00000000-0000-4000-8000-000000000001.png";
const char* const secondImage = "00000000-0000-4000-8000-000000000002.png";

std::map<std::string, QByteArray> filesIn(const fs::path& folder) {
    std::map<std::string, QByteArray> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        const auto status = fs::symlink_status(item.path());
        files[fs::relative(item.path(), folder).string()] =
            fs::is_regular_file(status) ? fuzz::readFile(item.path()) : QByteArray("<not a file>");
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceQtMessages();
    const fs::path folder = fuzz::freshFolder("Clipboard");
    fuzz::writeFile(folder / firstImage, "first image");
    fuzz::writeFile(folder / secondImage, "second");
    fuzz::writeFile(folder / "index.json", fuzz::bytesOf(data, size));
    const auto before = filesIn(folder);

    ClipboardHistoryStore store(folder, ClipboardHistoryStore::maximumEntries,
                                ClipboardHistoryStore::maximumTotalBytes);
    try {
        store.load();
    } catch (const ZavoError& error) {
        fuzz::report("refused", error.what());
        if (filesIn(folder) != before)
            fuzz::harnessFailure("a refused index changed the folder");
        if (store.isLoaded())
            fuzz::harnessFailure("a refused index left the store loaded");
        return 0;
    }
    const auto records = store.entries(true);
    try {
        // Committed even though nothing matches: the accepted records are written back as they are.
        store.setFavorite(QSet<QUuid>{QUuid::createUuid()}, true);
    } catch (const ZavoError& error) {
        fuzz::report("write back", error.what());
        fuzz::harnessFailure("an accepted index could not be written back");
    }
    if (store.entries(true) != records)
        fuzz::harnessFailure("writing back changed the records in memory");
    ClipboardHistoryStore reloaded(folder, ClipboardHistoryStore::maximumEntries,
                                   ClipboardHistoryStore::maximumTotalBytes);
    try {
        reloaded.load();
    } catch (const ZavoError& error) {
        fuzz::report("reload", error.what());
        fuzz::harnessFailure("an index the store wrote was refused");
    }
    if (reloaded.entries(true) != records)
        fuzz::harnessFailure("the written index reads back different records");
    fuzz::report("accepted", "");
    return 0;
}
