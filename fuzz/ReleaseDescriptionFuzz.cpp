// Feeds arbitrary bytes to the release description reader as a response body. What must hold for every
// input: the reader either gives a description that passes its own rules, or refuses it with a decoding
// error or `invalidRelease`, never another failure; an accepted description's package links resolve to
// an https address with a host or are refused as `insecureURL`; its packages write and read back the same;
// and the update decision is made without failing.
#include "FuzzSupport.h"
#include "Update/AppInstalledRelease.h"
#include "Update/AppUpdateError.h"
#include "Update/AppUpdateRelease.h"

#include <QUrl>
#include <cstdint>

using namespace zavo;

namespace {

void checkAccepted(const AppUpdateRelease& release) {
    try {
        release.validate();
    } catch (...) {
        fuzz::harnessFailure("an accepted description broke its own rules");
    }
    static const QUrl endpoint(QStringLiteral("https://updates.example.com/api/release?channel=stable"));
    for (const AppUpdatePackage& package : release.packages) {
        if (AppUpdatePackage::fromJson(package.toJson()) != package)
            fuzz::harnessFailure("a package did not write and read back the same");
        try {
            const QUrl resolved = package.resolvedURL(endpoint);
            if (resolved.scheme() != QLatin1String("https") || resolved.host().isEmpty() ||
                resolved.hasFragment())
                fuzz::harnessFailure("a package link resolved to an unacceptable address");
        } catch (const AppUpdateError& error) {
            if (error.kind() != AppUpdateError::Kind::insecureURL)
                fuzz::harnessFailure("a package link failed with another error than insecureURL");
        }
    }
    const AppInstalledRelease installed{"1.2", 5, std::string(64, 'a')};
    (void)installed.decision(release, true);
    (void)installed.decision(release, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body = fuzz::bytesOf(data, size);
    try {
        checkAccepted(AppUpdateRelease::fromBytes(body));
        fuzz::report("read", "");
    } catch (const AppUpdateDecodingError& error) {
        fuzz::report("not a description", error.what());
    } catch (const AppUpdateError& error) {
        if (error.kind() != AppUpdateError::Kind::invalidRelease)
            fuzz::harnessFailure("a description failed with another error than invalidRelease");
        fuzz::report("refused", error.what());
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceQtMessages();
    return 0;
}
