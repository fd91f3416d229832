// Stands in for the release service in end-to-end tests: an HTTPS server on localhost whose certificate
// comes from an authority made for this run alone.
//
//   zavo-e2e-release-server <folder> <package> [--hold-checks N]
//
// It writes the authority's certificate to <folder>/authority.pem, prints "listening <endpoint>" and then
// one line per request: "held <path>" for each of the first N release requests, which it never answers
// (the connection stays open), "answered <path>" for the later ones and "served <path>" for a package.
// The release is version 99.0.0, build 1, with a disk image and a zip archive that both hold the bytes
// of <package>, at "files/zavo.dmg" and "files/zavo.zip" beside the endpoint.
#include "TestTlsServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <cstdio>

namespace {

void say(const QByteArray& line) {
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

QByteArray releaseDescription(const QByteArray& package) {
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
    QJsonArray packages;
    for (const char* format : {"dmg", "zip"})
        packages.append(QJsonObject{{"format", format},
                                    {"url", QStringLiteral("files/zavo.") + QLatin1String(format)},
                                    {"sha256", digest},
                                    {"bytes", package.size()}});
    const QJsonObject release{
        {"version", "99.0.0"}, {"build", 1},           {"label", "Test release"},
        {"channel", "stable"}, {"date", "2026-01-01"}, {"notes", QJsonArray{"Served by the end-to-end test"}},
        {"packages", packages}};
    return QJsonDocument(release).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() < 2) {
        std::fputs("usage: zavo-e2e-release-server <folder> <package> [--hold-checks N]\n", stderr);
        return 2;
    }
    const QString folder = arguments[0];
    QFile packageFile(arguments[1]);
    if (!packageFile.open(QIODevice::ReadOnly)) {
        std::fputs("cannot read the package\n", stderr);
        return 1;
    }
    const QByteArray package = packageFile.readAll();
    const qsizetype hold = arguments.indexOf(QStringLiteral("--hold-checks"));
    int held = hold >= 0 ? arguments.value(hold + 1).toInt() : 0;

    zavo::test::TestAuthority authority;
    QFile pem(folder + QStringLiteral("/authority.pem"));
    if (!pem.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        pem.write(authority.certificate().toPem()) < 0)
        return 1;
    pem.close();

    zavo::test::TestTlsServer server(authority);
    if (!server.listening())
        return 1;
    // Held connections are kept for the server's life, so the client sees an answer that never comes.
    QList<QPointer<QSslSocket>> holding;
    const QByteArray release = releaseDescription(package);
    for (const char* channel : {"stable", "preview"}) {
        const QByteArray path = QByteArrayLiteral("/api/release?channel=") + channel;
        server.route(path, [&, path](QSslSocket* socket, const auto&) {
            if (held > 0) {
                --held;
                holding.append(socket);
                say("held " + path);
                return;
            }
            zavo::test::TestTlsServer::respond(socket, 200, release);
            say("answered " + path);
        });
    }
    for (const char* name : {"/files/zavo.dmg", "/files/zavo.zip"}) {
        const QByteArray path(name);
        server.route(path, [&, path](QSslSocket* socket, const auto&) {
            zavo::test::TestTlsServer::respond(socket, 200, package);
            say("served " + path);
        });
    }
    say("listening " + server.address(QStringLiteral("/api/release")).toUtf8());
    return application.exec();
}
