// zavo-sign-bundle <bundle folder> <private key PEM file> <public key PEM file>: writes the bundle's signed
// manifest. The private key is given at packaging time and never stored with the sources; it must match
// the public key the installer was built with, so that a package never ships a bundle its own installer
// refuses.
#include "Install/BundleManifest.h"
#include "Install/InstallerServices.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

QByteArray readAll(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("cannot read ") + path);
    return file.readAll();
}

} // namespace

int main(int argc, char** argv) {
    using namespace zavo::installer;
    if (argc != 4) {
        std::fprintf(stderr, "usage: zavo-sign-bundle <bundle folder> <private key PEM> <public key PEM>\n");
        return 2;
    }
    try {
        const QString bundle = QString::fromLocal8Bit(argv[1]);
        const QByteArray privateKey = readAll(argv[2]);
        const QByteArray publicKey = BundleManifest::publicKeyOf(readAll(argv[3]));
        if (publicKey.isEmpty() || BundleManifest::publicKeyOf(privateKey) != publicKey)
            throw std::runtime_error("the private key does not belong to the installer's public key");
        const QString identifier = QString::fromLatin1(applicationIdentifier);
        BundleManifest::sign(bundle, identifier, privateKey);
        BundleManifest::verify(bundle, identifier, publicKey);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zavo-sign-bundle: %s\n", error.what());
        return 1;
    }
}
