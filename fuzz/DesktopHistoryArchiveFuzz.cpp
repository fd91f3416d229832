// Feeds arbitrary bytes to the desktop history archive reader and its checks. Every refusal must be a
// ZavoError; an archive that reads and validates must write and read back to an equal archive.
#include "DesktopHistory/DesktopHistoryArchive.h"
#include "Foundation/Json.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

using namespace zavo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Larger inputs only slow the run down; the limits they would test are tested with counts, not bytes.
    if (size > 1'048'576)
        return 0;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const DesktopHistoryArchive archive =
            DesktopHistoryArchive::fromJson(json::parse(bytes, "malformed desktop history archive"));
        archive.validate();
        const DesktopHistoryArchive again = DesktopHistoryArchive::fromJson(
            json::parse(json::dumpBytes(archive.toJson()), "malformed desktop history archive"));
        if (!(again == archive))
            std::abort();
    } catch (const ZavoError&) {
    }
    return 0;
}
