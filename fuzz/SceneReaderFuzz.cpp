// Feeds arbitrary bytes to the scene readers. Every refusal must be a ZavoError. A scene that reads and
// passes the validator must write and read back to an equal scene; one the validator refuses may hold a
// value no writer can store (an outline width worked out from a zero decoration scale), so for it only
// a written form that reads back must equal it.
// The scene reader builds its document with its own JSON reader; the general parser it replaced stays
// here as the oracle: both must refuse the same bytes with the same error, or read the same scene.
#include "Document/ProjectValidation.h"
#include "Document/Scene.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <typeinfo>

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

struct Outcome {
    std::optional<Scene> scene;
    const std::type_info* errorType = nullptr;
    std::string message;
};

template <typename Read> Outcome outcomeOf(Read read) {
    try {
        return {read(), nullptr, {}};
    } catch (const ZavoError& error) {
        return {std::nullopt, &typeid(error), error.what()};
    }
}

// Reads the scene as the reader did before it had its own JSON reader.
Scene readThroughGeneralParser(const QByteArray& bytes, const DecoderUserInfo& userInfo) {
    return Scene::fromJson(json::parse(bytes, "malformed scene"), userInfo);
}

void compareWithOracle(const QByteArray& bytes, const DecoderUserInfo& userInfo) {
    const Outcome read = outcomeOf([&] { return Scene::fromJsonBytes(bytes, userInfo); });
    const Outcome oracle = outcomeOf([&] { return readThroughGeneralParser(bytes, userInfo); });
    if (read.scene.has_value() != oracle.scene.has_value())
        std::abort();
    if (read.scene ? !(*read.scene == *oracle.scene)
                   : *read.errorType != *oracle.errorType || read.message != oracle.message)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    DecoderUserInfo strict;
    strict.insert(Scene::requiresLayerOrder, true);
    for (const DecoderUserInfo& userInfo : {DecoderUserInfo{}, strict}) {
        compareWithOracle(bytes, userInfo);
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
