// Feeds arbitrary bytes to the scene readers. Every refusal must be a ZavoError; a scene that reads must
// validate or be refused cleanly, and must write and read back to an equal scene.
#include "ProjectValidation.h"
#include "Scene.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

using namespace zavo;

namespace {

void roundTrip(const Scene& scene) {
    const Scene again = Scene::fromJsonBytes(json::dumpBytes(scene.toJson()));
    if (!(again == scene))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    DecoderUserInfo strict;
    strict.insert(Scene::requiresLayerOrder, true);
    for (const DecoderUserInfo& userInfo : {DecoderUserInfo{}, strict}) {
        try {
            const Scene scene = Scene::fromJsonBytes(bytes, userInfo);
            roundTrip(scene);
            try {
                ProjectStore::validateScene(scene, Size{1, 1}, false);
            } catch (const ZavoError&) {
            }
        } catch (const ZavoError&) {
        }
    }
    try {
        roundTrip(Scene::decodeLegacyMarks(bytes));
    } catch (const ZavoError&) {
    }
    return 0;
}
