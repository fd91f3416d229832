/*
 * Runs the update controller over real HTTPS against a server in the same process, once with a
 * whole package and once with the connection cut inside the body. The fixture passes one client in
 * as both transport and downloader, and replaces the save panel and the file opener with lambdas
 * over its own fields. Each test lets the release fetch finish first, then sets the path the panel
 * will return, starts the download and spins the event loop until the state is no longer busy.
 */
#include "Network/AppUpdateHTTPSClient.h"
#include "TestTlsServer.h"
#include "UpdateTestSupport.h"

namespace zavo::test {
namespace {

using Kind = AppUpdateController::Kind;

// The controller over the real HTTPS client, against a server in the test process: fetch, download,
// verified save, re-hash and opening.
class AppUpdateNetworkTest : public KitTest {
protected:
    AppUpdateNetworkTest() {
        AppUpdateHTTPSClient::Settings settings;
        // The server is built from the same authority, so its certificate can be verified by this
        // client.
        settings.trustedAuthorities = QList<QSslCertificate>{authority.certificate()};
        settings.temporaryFolder = temporary.path();
        client = std::make_unique<AppUpdateHTTPSClient>(settings);
        server.route("/api/release?channel=stable",
                     [](QSslSocket* s, auto&) { TestTlsServer::respond(s, 200, releaseBody("9.0.0", 1)); });
        AppUpdateController::Services services;
        services.endpoint = QUrl(server.address(QStringLiteral("/api/release")));
        services.transport = client.get();
        services.downloader = client.get();
        services.defaults = &defaults;
        services.center = &center;
        services.localizer = &localizer();
        services.installedProvider = AppUpdateController::bundleProvider(std::nullopt);
        // The lambda reads chosenPath when the panel is asked for, so a test may set the path
        // after the controller is built.
        services.environment.savePanel = [this](QWidget*, const QString&, const QString&) {
            return chosenPath;
        };
        services.environment.open = [this](const QString& path) {
            opened.append(path);
            return true;
        };
        controller = std::make_unique<AppUpdateController>(std::move(services));
    }
    // The controller holds a bare pointer to the client, so it has to go first.
    ~AppUpdateNetworkTest() override {
        controller.reset();
        client.reset();
    }

    // Looks by name pattern in the folder the client was given for its temporary files; true means
    // at least one is still there.
    bool temporaryLeft() const {
        return !QDir(temporary.path())
                    .entryList({QStringLiteral("zavo-update-*")}, QDir::AllEntries)
                    .isEmpty();
    }

    // Members are initialised in declaration order, so this makes the application before the
    // server and the client are built. The comma expression just gives the field a value.
    const bool applicationMade = (ensureApplication(), true);
    TestAuthority authority;
    TestTlsServer server{authority};
    QTemporaryDir temporary;
    QTemporaryDir folder;
    std::unique_ptr<AppUpdateHTTPSClient> client;
    std::optional<QString> chosenPath;
    QStringList opened;
    std::unique_ptr<AppUpdateController> controller;
};

TEST_F(AppUpdateNetworkTest, DownloadsSavesRehashesAndOpens) {
    server.route("/files/z.zip", [](QSslSocket* s, auto&) { TestTlsServer::respond(s, 200, packageBytes); });
    controller->show();
    // Without a bundle the running copy has no version: the decision cannot compare.
    ASSERT_TRUE(spinUntil([&] { return !controller->state().isBusy(); }));
    ASSERT_TRUE(controller->release()) << controller->state().message.toStdString();
    chosenPath = folder.filePath(QStringLiteral("saved.zip"));
    controller->chooseDownload(QStringLiteral("zip"));
    ASSERT_TRUE(spinUntil([&] { return !controller->state().isBusy(); }));
    ASSERT_EQ(controller->state().kind, Kind::verified) << controller->state().message.toStdString();
    EXPECT_FALSE(temporaryLeft());
    // The opening is not finished when this call returns, so the test waits for the path to arrive
    // in opened.
    controller->openVerified();
    ASSERT_TRUE(spinUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{*chosenPath});
}

TEST_F(AppUpdateNetworkTest, ServerClosingMidDownloadLeavesNothingBehind) {
    server.route("/files/z.zip", [](QSslSocket* s, auto&) {
        // The header promises the full package size but four bytes follow, so the client can tell
        // that the body is short.
        s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(packageBytes.size()) +
                 "\r\nConnection: close\r\n\r\n" + packageBytes.left(4));
        s->flush();
        s->disconnectFromHost();
    });
    controller->show();
    ASSERT_TRUE(spinUntil([&] { return !controller->state().isBusy(); }));
    chosenPath = folder.filePath(QStringLiteral("saved.zip"));
    controller->chooseDownload(QStringLiteral("zip"));
    ASSERT_TRUE(spinUntil([&] { return !controller->state().isBusy(); }));
    EXPECT_EQ(controller->state().kind, Kind::failed);
    EXPECT_FALSE(controller->state().message.isEmpty());
    EXPECT_FALSE(temporaryLeft());
    // Hidden entries are listed too, so a partial file with a leading dot would also fail the
    // test.
    EXPECT_TRUE(
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
} // namespace zavo::test
