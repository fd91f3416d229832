// Feeds arbitrary bytes to the user defaults as their file. Reading never throws: a file that cannot be
// read is reported and kept. What must hold for every input: the first change moves an unreadable file
// aside byte for byte instead of overwriting it; a readable file keeps every value through a change (the
// file is rewritten then) and reads again to the same values, stated the same way in the new file.
#include "Foundation/Json.h"
#include "FuzzSupport.h"
#include "Preferences/UserDefaults.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

using namespace zavo;

namespace {

const QString changedKey = QStringLiteral("zavo.fuzz.changed");

std::vector<QString> storedKeys(const Json& document) {
    std::vector<QString> keys;
    const Json& values = document.at("values");
    for (auto member = values.begin(); member != values.end(); ++member)
        keys.push_back(QString::fromStdString(member.key()));
    return keys;
}

// A tagged value as a document that compares by meaning: members in any order (the writer sorts them),
// and data by its bytes, since Base64 has more than one spelling of the same bytes.
nlohmann::json comparable(const Json& tagged) {
    nlohmann::json result = nlohmann::json::parse(tagged.dump());
    const std::function<void(nlohmann::json&)> normalize = [&normalize](nlohmann::json& value) {
        if (value.is_object() && value.size() == 1 && value.contains("data") && value["data"].is_string()) {
            const QByteArray text = QByteArray::fromStdString(value["data"].get<std::string>());
            value["data"] = QByteArray::fromBase64(text).toBase64().toStdString();
            return;
        }
        if (value.is_structured())
            for (auto& member : value)
                normalize(member);
    };
    normalize(result);
    return result;
}

void checkDamagedFileKept(UserDefaults& defaults, const std::filesystem::path& file,
                          const QByteArray& bytes) {
    if (!defaults.set(changedKey, true))
        fuzz::harnessFailure("the defaults could not be written");
    const std::filesystem::path aside = file.string() + ".damaged";
    if (!std::filesystem::exists(aside) || fuzz::readFile(aside) != bytes)
        fuzz::harnessFailure("an unreadable defaults file was not kept aside unchanged");
}

void checkRoundTrip(UserDefaults& defaults, const std::filesystem::path& file, const QByteArray& bytes) {
    const Json before = json::parse(bytes, "unreadable defaults");
    const std::vector<QString> keys = storedKeys(before);
    if (!defaults.set(changedKey, true))
        fuzz::harnessFailure("the defaults could not be written");
    UserDefaults again(QString::fromStdString(file.string()));
    if (again.loadProblem())
        fuzz::harnessFailure("rewritten defaults could not be read");
    for (const QString& key : keys) {
        if (key == changedKey)
            continue;
        const auto value = defaults.object(key);
        if (!value || again.object(key) != value)
            fuzz::harnessFailure("a stored value did not read back the same");
        // The rewritten file must state the value the user's file stated, not a wrapped or rounded one.
        const Json after = json::parse(fuzz::readFile(file), "unreadable defaults");
        if (comparable(after.at("values").at(key.toStdString())) !=
            comparable(before.at("values").at(key.toStdString())))
            fuzz::harnessFailure("a stored value was written back differently");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const std::filesystem::path file = fuzz::freshFolder("defaults") / "defaults.json";
    fuzz::writeFile(file, bytes);
    UserDefaults defaults(QString::fromStdString(file.string()));
    if (const auto problem = defaults.loadProblem()) {
        fuzz::report("refused", problem->toUtf8().constData());
        checkDamagedFileKept(defaults, file, bytes);
    } else {
        fuzz::report("read", "");
        checkRoundTrip(defaults, file, bytes);
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceQtMessages();
    return 0;
}
