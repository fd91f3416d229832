// Feeds arbitrary bytes to the history archive reader. Every refusal must be a ZavoError; an archive that
// reads must write and read back to an equal archive, and must validate or be refused cleanly.
#include "History/ActionHistoryArchive.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

using namespace zavo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const ActionHistoryArchive archive = ActionHistoryArchive::fromJsonBytes(bytes);
        const ActionHistoryArchive again =
            ActionHistoryArchive::fromJsonBytes(json::dumpBytes(archive.toJson()));
        if (!(again == archive))
            std::abort();
        try {
            archive.validate();
        } catch (const ZavoError&) {
        }
    } catch (const ZavoError&) {
    }
    return 0;
}
