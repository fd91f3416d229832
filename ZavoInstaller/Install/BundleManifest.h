#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace zavo::installer {

// The signature of a bundle: "Contents/_CodeSignature/manifest.json" lists the bundle's identifier and
// every folder, file and symbolic link below the bundle folder (the signature folder aside) with its
// kind, size, SHA-256, link target and executable bit; "manifest.sig" is the Ed25519 signature of the
// manifest's exact bytes. A bundle verifies only when every entry on disk is listed and equal, nothing
// unlisted is there (hidden files included), nothing is a special file or set-uid/set-gid, and the
// signature matches `publicKey` (the 32 raw bytes of an Ed25519 public key).
class BundleManifest {
public:
    BundleManifest() = delete;

    static constexpr const char* folder = "Contents/_CodeSignature";
    static constexpr const char* manifestName = "manifest.json";
    static constexpr const char* signatureName = "manifest.sig";
    static constexpr std::int64_t maximumManifestBytes = 16 * 1024 * 1024;
    static constexpr std::int64_t signatureBytes = 64;

    // The manifest of the bundle at `bundle` as it is now, for `identifier`. Throws on a special file,
    // a set-uid or set-gid entry, or a file-system failure.
    static QByteArray describe(const QString& bundle, const QString& identifier);
    // Writes the manifest and its signature made with `privateKeyPem` (an Ed25519 private key in PEM)
    // into the bundle's signature folder.
    static void sign(const QString& bundle, const QString& identifier, const QByteArray& privateKeyPem);
    // Checks the bundle at `bundle` against its manifest. Throws InstallerFailure with the signature
    // message on every mismatch; never follows a link out of the bundle.
    static void verify(const QString& bundle, const QString& identifier, const QByteArray& publicKey);

    // The 32 raw bytes of the public key of an Ed25519 key in PEM (private or public); empty when the
    // text holds no such key.
    static QByteArray publicKeyOf(const QByteArray& pem);
};

} // namespace zavo::installer
