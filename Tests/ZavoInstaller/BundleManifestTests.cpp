/*
 * Checks the signed manifest of an application bundle from both ends: what signing records, and
 * which bundles verification turns away. Each test that needs a bundle builds one in a temporary
 * folder, alters it or the keys, then calls the verifier or the signer. The table of changes works
 * on bundles that are already signed, so the recorded list and the disk disagree in a known way
 * per row. Verification failures are compared by message, since the same signature text must come
 * back whatever was wrong.
 */
#include "Foundation/Json.h"
#include "Install/BundleManifest.h"
#include "Install/InstallerFailure.h"
#include "InstallerTestSupport.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace zavo::installer;
using namespace zavo::installer::test;
using zavo::Json;

namespace {

struct Tampering {
    const char* name;
    std::function<void(const QString& bundle)> change;
};

// Writes the manifest and signature anew for the bundle as it stands at this moment, so a change
// made before the call is covered by the new signature.
void resign(const QString& bundle, const QByteArray& privateKey) {
    BundleManifest::sign(bundle, QString::fromLatin1(applicationIdentifier), privateKey);
}

} // namespace

TEST(BundleManifest, SignedBundleVerifiesAndListsEveryEntryWithItsKind) {
    QTemporaryDir folder;
    const QString bundle = folder.filePath("Zavo.app");
    makeBundle(bundle);
    EXPECT_NO_THROW(verifyWithFixtureKey(bundle));

    const Json manifest =
        Json::parse(readBytes(bundle + "/Contents/_CodeSignature/manifest.json").toStdString());
    EXPECT_EQ(manifest["identifier"], "zavo.orvik.app");
    // Indexed by path, so the expectations do not depend on the order in which signing lists the
    // entries.
    std::map<std::string, Json> entries;
    for (const Json& entry : manifest["entries"])
        entries[entry["path"]] = entry;
    // The manifest cannot describe its own final content, so its folder stays off the list.
    // count() is used because operator[] would insert the missing path.
    EXPECT_EQ(entries.count("Contents/_CodeSignature"), 0u);
    // A folder has an entry of its own, which is how the loss of an empty one can be noticed.
    EXPECT_EQ(entries["Contents/PlugIns"]["kind"], "directory");
    EXPECT_EQ(entries["Contents/bin/zavo"]["kind"], "file");
    EXPECT_EQ(entries["Contents/bin/zavo"]["executable"], true);
    EXPECT_EQ(entries["Contents/Resources/Quick start.md"]["executable"], false);
    EXPECT_EQ(entries["Contents/Resources/Quick start.md"]["size"], 8);
    EXPECT_EQ(entries["Contents/Resources/Read me"]["kind"], "link");
    EXPECT_EQ(entries["Contents/Resources/Read me"]["target"], "Quick start.md");
}

// Every change after signing, however small, and every trick that would smuggle something past the
// list, is refused with the one signature message.
TEST(BundleManifest, AnyChangeAfterSigningIsRefused) {
    const std::vector<Tampering> cases{
        {"changed byte",
         [](const QString& b) {
             // Eight bytes, the same as the size recorded for this file, so the size cannot give
             // the change away; the content has to be compared.
             writeBytes(b + "/Contents/Resources/Quick start.md", "# Stari\n");
         }},
        {"added file",
         [](const QString& b) {
             writeBytes(b + "/Contents/Resources/extra.md", "x");
         }},
        {"hidden file",
         [](const QString& b) {
             // Neither a leading dot nor a length of zero exempts a file from the list.
             writeBytes(b + "/Contents/.hidden", "");
         }},
        {"added empty folder",
         [](const QString& b) {
             QDir().mkpath(b + "/Contents/Extra");
         }},
        {"missing file",
         [](const QString& b) {
             QFile::remove(b + "/Contents/Resources/Quick start.md");
         }},
        {"missing folder",
         [](const QString& b) {
             QDir(b + "/Contents/PlugIns").removeRecursively();
         }},
        {"retargeted link",
         [](const QString& b) {
             // The new target exists inside the bundle, so the link neither dangles nor leads
             // outside. It is refused because its target text differs from the recorded "Quick
             // start.md".
             QFile::remove(b + "/Contents/Resources/Read me");
             ::symlink("../Info.json", path8(b + "/Contents/Resources/Read me").constData());
         }},
        {"link to a root-only file",
         [](const QString& b) {
             ::symlink("/etc/shadow", path8(b + "/Contents/shadow").constData());
         }},
        {"hard link to a root-only file",
         [](const QString& b) {
             // The hard link may fail for an ordinary user or across file systems. Its result can
             // be ignored: the listed file is already gone, so the bundle differs from its
             // manifest either way.
             QFile::remove(b + "/Contents/Resources/Quick start.md");
             ::link("/etc/shadow", path8(b + "/Contents/Resources/Quick start.md").constData());
         }},
        {"file swapped for a link to the same content",
         [](const QString& b) {
             // Reading through the new link would give the very bytes that were signed, so the
             // kind of the item itself has to be checked, without following it.
             const QString doc = b + "/Contents/Resources/Quick start.md";
             writeBytes(b + "/Contents/copy.md", readBytes(doc));
             QFile::remove(doc);
             ::symlink("../copy.md", path8(doc).constData());
         }},
        {"executable bit dropped",
         [](const QString& b) {
             ::chmod(path8(b + "/Contents/bin/zavo").constData(), 0644);
         }},
        {"set-uid bit",
         [](const QString& b) {
             ::chmod(path8(b + "/Contents/bin/zavo").constData(), 04755);
         }},
        {"set-gid folder",
         [](const QString& b) {
             ::chmod(path8(b + "/Contents/PlugIns").constData(), 02755);
         }},
        {"fifo",
         [](const QString& b) {
             ::mkfifo(path8(b + "/Contents/pipe").constData(), 0644);
         }},
        {"device",
         [](const QString& b) {
             ::mknod(path8(b + "/Contents/null").constData(), S_IFCHR | 0666, makedev(1, 3));
         }},
        {"extra file in the signature folder",
         [](const QString& b) {
             // The signature folder is not among the entries, so comparing the list with the disk
             // cannot reveal this file; the folder needs a rule of its own.
             writeBytes(b + "/Contents/_CodeSignature/more.json", "{}");
         }},
        {"cut signature",
         [](const QString& b) {
             ::truncate(path8(b + "/Contents/_CodeSignature/manifest.sig").constData(), 63);
         }},
        {"cut manifest",
         [](const QString& b) {
             ::truncate(path8(b + "/Contents/_CodeSignature/manifest.json").constData(), 40);
         }},
        {"1 GB manifest",
         [](const QString& b) {
             ::truncate(path8(b + "/Contents/_CodeSignature/manifest.json").constData(), 1LL << 30);
         }},
        {"manifest behind a link",
         [](const QString& b) {
             // From Contents/_CodeSignature, two levels up is the bundle's root, so following the
             // link would still reach the genuine manifest.
             const QString manifest = b + "/Contents/_CodeSignature/manifest.json";
             QFile::rename(manifest, b + "/manifest.json");
             ::symlink("../../manifest.json", path8(manifest).constData());
         }},
        {"signed with another key",
         [](const QString& b) {
             resign(b, zavo::test::readFixture(QStringLiteral("Installer/other-private.pem")));
         }},
        {"re-signed after a change with another key",
         [](const QString& b) {
             // Signing comes after the change, so the manifest matches the new script and the
             // refusal rests on the key alone.
             writeBytes(b + "/Contents/bin/zavo", "#!/bin/sh\nrm -rf ~\n", 0755);
             resign(b, zavo::test::readFixture(QStringLiteral("Installer/other-private.pem")));
         }},
    };
    for (const Tampering& tampering : cases) {
        SCOPED_TRACE(tampering.name);
        // Each row gets a fresh bundle. With a shared one the changes would add up, and a row
        // could pass because of what an earlier row had done.
        QTemporaryDir folder;
        const QString bundle = folder.filePath("Zavo.app");
        makeBundle(bundle);
        tampering.change(bundle);
        EXPECT_EQ(zavo::test::messageOf<InstallerFailure>([&] { verifyWithFixtureKey(bundle); }),
                  InstallerFailure::signatureUnverified);
    }
}

TEST(BundleManifest, RefusesABundleOfAnotherIdentifierOrAKeyOfNothing) {
    QTemporaryDir folder;
    const QString bundle = folder.filePath("Zavo.app");
    makeBundle(bundle);
    EXPECT_EQ(zavo::test::messageOf<InstallerFailure>([&] {
                  // The key and the signature are right here; what differs is the identifier the
                  // caller asks for.
                  BundleManifest::verify(bundle, QStringLiteral("zavo.orvik.other"), fixturePublicKey());
              }),
              InstallerFailure::signatureUnverified);
    // An installer built without a configured key verifies nothing.
    EXPECT_EQ(zavo::test::messageOf<InstallerFailure>([&] {
                  BundleManifest::verify(bundle, QString::fromLatin1(applicationIdentifier), QByteArray());
              }),
              InstallerFailure::signatureUnverified);
    // The last argument leaves the bundle unsigned. A missing manifest gives the same message as a
    // wrong one, not a file error.
    const QString bare = folder.filePath("Bare.app");
    makeBundle(bare, "2.0", "5", false);
    EXPECT_EQ(zavo::test::messageOf<InstallerFailure>([&] { verifyWithFixtureKey(bare); }),
              InstallerFailure::signatureUnverified);
}

TEST(BundleManifest, SigningRefusesWhatVerificationWouldRefuse) {
    QTemporaryDir folder;
    const QString bundle = folder.filePath("Zavo.app");
    makeBundle(bundle, "2.0", "5", false);
    ::chmod(path8(bundle + "/Contents/bin/zavo").constData(), 04755);
    // The set-uid bit stops signing even with the right key, so a bundle that could not be
    // verified later is caught when it is made.
    EXPECT_THROW(resign(bundle, fixturePrivateKey()), InstallerFailure);
    ::chmod(path8(bundle + "/Contents/bin/zavo").constData(), 0755);
    // The mode is back to 0755, so this failure comes from the key: the public half cannot sign.
    EXPECT_THROW(resign(bundle, fixturePublicKey()), zavo::ZavoError);
    // The same bundle signs now, which also shows that the failed attempts left nothing behind
    // that blocks a later one.
    EXPECT_NO_THROW(resign(bundle, fixturePrivateKey()));
}

TEST(BundleManifest, PublicKeyComesFromEitherHalfOfThePair) {
    EXPECT_EQ(fixturePublicKey().size(), 32);
    EXPECT_EQ(BundleManifest::publicKeyOf(fixturePrivateKey()), fixturePublicKey());
    // Unreadable key text gives an empty key instead of an exception, and verify() refuses an
    // empty key, so a bad key cannot end in an accepted bundle.
    EXPECT_TRUE(BundleManifest::publicKeyOf("not a key").isEmpty());
}
