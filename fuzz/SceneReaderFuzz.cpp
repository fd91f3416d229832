// Feeds arbitrary bytes to the scene readers. Every refusal must be a ZavoError. A scene that reads and
// passes the validator must write and read back to an equal scene; one the validator refuses may hold a
// value no writer can store (an outline width worked out from a zero decoration scale), so for it only
// a written form that reads back must equal it.
#include "Document/ProjectValidation.h"
#include "Document/Scene.h"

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

void check(const Scene& scene) {
    bool valid = true;
    try {
        ProjectStore::validateScene(scene, Size{1, 1}, false);
    } catch (const ZavoError&) {
        valid = false;
    }
    try {
        roundTrip(scene);
    } catch (const ZavoError&) {
        if (valid)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    DecoderUserInfo strict;
    strict.insert(Scene::requiresLayerOrder, true);
    for (const DecoderUserInfo& userInfo : {DecoderUserInfo{}, strict}) {
        try {
            check(Scene::fromJsonBytes(bytes, userInfo));
        } catch (const ZavoError&) {
        }
    }
    try {
        check(Scene::decodeLegacyMarks(bytes));
    } catch (const ZavoError&) {
    }
    return 0;
}
