// Feeds arbitrary bytes to the bundle information reader as a bundle's "Contents/Info.json". What must
// hold for every input: the reader either gives an object that holds exactly the bytes read, or refuses
// with its own refusal, never another failure; the file and the bytes alone are judged alike; and the
// typed look-ups give a value only for a value of their type.
#include "FuzzSupport.h"
#include "Update/AppBundleInfo.h"

#include <cstdint>
#include <filesystem>

using namespace zavo;

namespace {

void checkAccepted(const AppBundleInfo& info, const QByteArray& bytes) {
    if (!info.values().is_object())
        fuzz::harnessFailure("an accepted file is not an object");
    if (info.bytes() != bytes)
        fuzz::harnessFailure("an accepted file kept other bytes than it read");
    for (const char* key :
         {AppBundleInfo::identifierKey, AppBundleInfo::shortVersionKey, AppBundleInfo::buildKey,
          AppBundleInfo::appStoreURLKey, AppBundleInfo::appStoreIsDemoKey}) {
        const auto found = info.values().find(key);
        const bool isText = found != info.values().end() && found->is_string();
        const bool isFlag = found != info.values().end() && found->is_boolean();
        if (info.text(key).has_value() != isText || info.flag(key).has_value() != isFlag)
            fuzz::harnessFailure("a typed look-up disagreed with the value's type");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path bundle = [] {
        const std::filesystem::path folder = fuzz::freshFolder("Zavo.app");
        std::filesystem::create_directory(folder / "Contents");
        return folder;
    }();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    fuzz::writeFile(bundle / "Contents" / "Info.json", bytes);

    bool fromFile = false;
    try {
        checkAccepted(AppBundleInfo::load(QString::fromStdString(bundle.string())), bytes);
        fromFile = true;
        fuzz::report("read", "");
    } catch (const AppBundleInfoRefusal& error) {
        fuzz::report("refused", error.what());
    }
    bool fromBytes = false;
    try {
        checkAccepted(AppBundleInfo::fromBytes(std::string_view(bytes.constData(), size)), bytes);
        fromBytes = true;
    } catch (const AppBundleInfoRefusal&) {
    }
    if (fromFile != fromBytes)
        fuzz::harnessFailure("the file and its bytes were judged differently");
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceQtMessages();
    return 0;
}
