/*
 * Builds, signs and inspects small application bundles on disk for the installer's tests.
 * makeBundle writes the files through writeBytes and signs last, since a signature made earlier
 * would not cover what is added later. verifyWithFixtureKey checks with the matching public key,
 * and the remaining helpers read back contents, modes and names.
 */
#pragma once

#include "Install/BundleManifest.h"
#include "Install/InstallerServices.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo::installer::test {

// A throwaway key pair made for these tests only; no shipped bundle is signed with it.
inline QByteArray fixturePrivateKey() {
    return zavo::test::readFixture(QStringLiteral("Installer/throwaway-private.pem"));
}
inline QByteArray fixturePublicKey() {
    return BundleManifest::publicKeyOf(
        zavo::test::readFixture(QStringLiteral("Installer/throwaway-public.pem")));
}

inline QByteArray path8(const QString& path) {
    return QFile::encodeName(path);
}

// A failed assertion leaves only this function, and the caller goes on unless it checks for it.
inline void writeBytes(const QString& path, const QByteArray& bytes, mode_t mode = 0644) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    // The mode is set explicitly because the process's umask would limit that of a newly created
    // file.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

inline QByteArray infoJson(const char* identifier, const char* shortVersion, const char* build) {
    return QStringLiteral(
               R"({"CFBundleIdentifier":"%1","CFBundleShortVersionString":"%2","CFBundleVersion":"%3"})")
        .arg(QLatin1String(identifier), QLatin1String(shortVersion), QLatin1String(build))
        .toUtf8();
}

// A small bundle as the build lays it out: information file, executable, a resource, a link and an
// empty folder; signed with the throwaway key unless asked otherwise.
inline void makeBundle(const QString& bundle, const char* shortVersion = "2.0", const char* build = "5",
                       bool sign = true, const char* identifier = applicationIdentifier) {
    writeBytes(bundle + "/Contents/Info.json", infoJson(identifier, shortVersion, build));
    writeBytes(bundle + "/Contents/bin/zavo", QByteArray("#!/bin/sh\necho ") + shortVersion + "\n", 0755);
    writeBytes(bundle + "/Contents/Resources/Quick start.md", "# Start\n");
    // The link is relative, so it still resolves when the bundle is moved. An existing link makes
    // this fail, so a bundle cannot be made twice in one place.
    ASSERT_EQ(
        ::symlink("Quick start.md", QFile::encodeName(bundle + "/Contents/Resources/Read me").constData()),
        0);
    QDir().mkpath(bundle + "/Contents/PlugIns");
    // The signature names the expected identifier even if `identifier` differs, which then appears
    // in the information file alone.
    if (sign)
        BundleManifest::sign(bundle, QString::fromLatin1(applicationIdentifier), fixturePrivateKey());
}

inline void verifyWithFixtureKey(const QString& bundle) {
    BundleManifest::verify(bundle, QString::fromLatin1(applicationIdentifier), fixturePublicKey());
}

// A file that cannot be opened reads as empty, just like an empty one.
inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reports a link's own mode, not its target's, and 0 when nothing is there.
inline mode_t modeOf(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

// The names in `folder`, hidden ones included.
inline QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace zavo::installer::test
