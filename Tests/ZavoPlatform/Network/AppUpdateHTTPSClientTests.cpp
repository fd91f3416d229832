/*
 * Runs the update client against a TLS server inside the test process. A test adds routes to the
 * server, starts a release query or a download, and turns the event loop until the completion
 * callback has reduced the AsyncResult to an Outcome, which it then compares. Client, server and
 * timers share that loop, so nothing moves while a test is not spinning it. The server's request
 * log and connection count show what reached the network, and the temporary folder shows whether a
 * download left something behind.
 */
#include "AsyncTestSupport.h"
#include "Foundation/PlatformError.h"
#include "Network/AppUpdateHTTPSClient.h"
#include "TestTlsServer.h"
#include "Update/AppUpdateError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zavo;
using namespace std::chrono_literals;

namespace {

// How an exchange ended, reduced to what the tests compare.
struct Outcome {
    // A release query that succeeds sets the body and a download that succeeds sets the file. An
    // Outcome with nothing set means that no callback came in time.
    std::optional<QByteArray> body;
    std::optional<QString> file;
    std::optional<AppUpdateError> updateError;
    bool connectionError = false;
    bool cancelled = false;
    bool platformError = false;
    std::string message;
};

// Calling get() either yields the value or throws the stored failure, and the type thrown selects
// the field. The value's type is decided at compile time, so the QString branch is not compiled
// for a QByteArray. An exception of a type not listed here passes through to the caller.
template <class T> Outcome outcomeOf(const AsyncResult<T>& result) {
    Outcome outcome;
    try {
        const T& value = result.get();
        if constexpr (std::is_same_v<T, QByteArray>)
            outcome.body = value;
        else
            outcome.file = value;
    } catch (const AppUpdateError& error) {
        outcome.updateError = error;
        outcome.message = error.what();
    } catch (const AppUpdateConnectionError& error) {
        outcome.connectionError = true;
        outcome.message = error.what();
    } catch (const CancellationError&) {
        outcome.cancelled = true;
    } catch (const PlatformError&) {
        outcome.platformError = true;
    }
    return outcome;
}

// Holds one server, one authority and one temporary folder for each test, since the test framework
// builds a new fixture every time. Request logs and connection counts therefore start from nothing
// in each test.
class AppUpdateHTTPSClientTests : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on a listening
    // server and a usable folder.
    void SetUp() override {
        ASSERT_TRUE(temporary.isValid());
        ASSERT_TRUE(server.listening());
    }

    // The client trusts the test's authority alone and puts its downloads where
    // downloadFoldersLeft looks. The totals of 5 seconds lie well below the 20 seconds the helpers
    // spin, so a stalled exchange ends with the client's own error before a helper gives up.
    AppUpdateHTTPSClient::Settings settings() const {
        AppUpdateHTTPSClient::Settings settings;
        settings.trustedAuthorities = QList<QSslCertificate>{authority.certificate()};
        settings.temporaryFolder = temporary.path();
        settings.releaseTotal = 5s;
        settings.downloadTotal = 5s;
        return settings;
    }

    // The callback writes to a local by reference, so the function must not return before it has
    // run; the spin sees to that. If the 20 seconds pass, the expectation fails and an empty
    // Outcome goes back, which lets the test carry on without reading an unset optional.
    Outcome fetch(const QString& address, AppUpdateHTTPSClient::Settings options) {
        AppUpdateHTTPSClient client(std::move(options));
        std::optional<Outcome> outcome;
        QObject context;
        client.release(address, OperationCancellation::make(), &context,
                       [&](AsyncResult<QByteArray> result) { outcome = outcomeOf(result); });
        EXPECT_TRUE(test::spinUntil([&] { return outcome.has_value(); }, 20000));
        return outcome.value_or(Outcome{});
    }
    // Takes a path on the test server with the fixture's usual settings; tests that change a
    // setting use the overload above.
    Outcome fetch(const QByteArray& path) {
        return fetch(server.address(QString::fromLatin1(path)), settings());
    }

    // The token is shared with the caller, which can cancel it during the download and inspect its
    // observers afterwards. Progress calls arrive while the spin below runs.
    Outcome download(const QByteArray& path, std::int64_t expected,
                     std::shared_ptr<OperationCancellation> token = OperationCancellation::make(),
                     std::function<void(double)> progress = {}) {
        AppUpdateHTTPSClient client(settings());
        std::optional<Outcome> outcome;
        QObject context;
        client.download(
            {QUrl(server.address(QString::fromLatin1(path))), expected, token, std::move(progress)}, &context,
            [&](AsyncResult<QString> result) { outcome = outcomeOf(result); });
        EXPECT_TRUE(test::spinUntil([&] { return outcome.has_value(); }, 20000));
        return outcome.value_or(Outcome{});
    }

    // True as soon as one entry with the client's folder prefix remains. The pattern has to match
    // the name the client gives its folders, or the checks for leftovers would pass without
    // looking at anything.
    bool downloadFoldersLeft() const {
        return !QDir(temporary.path())
                    .entryList({QStringLiteral("zavo-update-*")}, QDir::AllEntries)
                    .isEmpty();
    }

    // The TLS back end is chosen once, and needs the application object to find it.
    const bool applicationMade = (test::ensureApplication(), true);
    // Members are built in the order of declaration: the application object, then the authority,
    // then the server that needs it for its certificate. Moving the server above the authority
    // would hand it an object not yet built.
    test::TestAuthority authority;
    test::TestTlsServer server{authority};
    QTemporaryDir temporary;
};

// Writes a byte every 50 ms for as long as the client listens.
void trickle(QSslSocket* socket, const QByteArray& head) {
    socket->write(head);
    // The timer is a child of the socket and is deleted with it, so the writes stop when the
    // connection's socket goes away.
    auto* timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
    timer->start(50);
}

// Sends a body without end as fast as the client takes it.
void flood(QSslSocket* socket, const QByteArray& head) {
    socket->write(head);
    auto* timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [socket] {
        // Counts both the plain bytes waiting and the encrypted ones not yet sent. A new block of
        // 65536 is added only below 262144, so the backlog stays near 320 KiB even when the client
        // stops reading, instead of growing with each tick.
        if (socket->encryptedBytesToWrite() + socket->bytesToWrite() < 262144)
            socket->write(QByteArray(65536, 'f'));
    });
    timer->start(1);
}

} // namespace

// Checks the rules as a plain function, without server or fixture. A 404 means that no release is
// available only with the code no_release in its JSON body; the same body under a 500 stays an
// HTTP error. The last row is one byte over the limit of 1048576.
TEST(AppUpdateStatusRulesTests, StatusTable) {
    using K = AppUpdateError::Kind;
    const struct {
        std::optional<int> status;
        QByteArray body;
        std::optional<K> expected; // nothing: the body is returned
        // The value error.status() must return: the HTTP status for unexpectedHTTP and 0 for the
        // other kinds.
        int payload;
    } cases[] = {
        {200, "{}", std::nullopt, 0},
        {204, "", K::unavailable, 0},
        {404, R"({"code":"no_release"})", K::unavailable, 0},
        {404, R"({"code":"other"})", K::unexpectedHTTP, 404},
        {404, "<html>not found</html>", K::unexpectedHTTP, 404},
        {500, R"({"code":"no_release"})", K::unexpectedHTTP, 500},
        {302, "", K::unexpectedHTTP, 302},
        {std::nullopt, "{}", K::invalidRelease, 0},
        {200, QByteArray(1048577, ' '), K::invalidRelease, 0},
    };
    for (const auto& row : cases) {
        // Names the failing row by its status, with -1 for the row that has none.
        SCOPED_TRACE(row.status.value_or(-1));
        try {
            // Both ways out are checked. Without a throw the body must come back unchanged and the
            // row must expect no error; with a throw the kind is compared with the expected one,
            // which also fails for a row that expected the body.
            EXPECT_EQ(AppUpdateHTTPSClient::checkedRelease(row.body, row.status), row.body);
            EXPECT_FALSE(row.expected);
        } catch (const AppUpdateError& error) {
            EXPECT_EQ(std::optional<K>(error.kind()), row.expected);
            EXPECT_EQ(error.status(), row.payload);
        }
    }
}

// Repeats the limit and the status rules over a real connection: 1048576 bytes pass whole and
// 1048577 are refused.
TEST_F(AppUpdateHTTPSClientTests, ReleaseBodyLimitAndStatuses) {
    const QByteArray largest(1048576, 'x');
    server.route("/largest", [&](QSslSocket* s, auto&) { test::TestTlsServer::respond(s, 200, largest); });
    server.route("/larger",
                 [&](QSslSocket* s, auto&) { test::TestTlsServer::respond(s, 200, largest + 'x'); });
    server.route("/none", [](QSslSocket* s, auto&) { test::TestTlsServer::respond(s, 204, ""); });
    server.route("/gone", [](QSslSocket* s, auto&) {
        test::TestTlsServer::respond(s, 404, R"({"code":"no_release"})");
    });
    server.route("/broken", [](QSslSocket* s, auto&) { test::TestTlsServer::respond(s, 500, "oops"); });

    const Outcome largestOutcome = fetch("/largest");
    EXPECT_EQ(largestOutcome.body, largest) << largestOutcome.message;
    EXPECT_EQ(fetch("/larger").updateError, AppUpdateError::invalidRelease());
    // The limit holds as bytes arrive: an endless body ends with the same error, not with the time-out.
    server.route("/endless",
                 [](QSslSocket* s, auto&) { flood(s, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"); });
    EXPECT_EQ(fetch("/endless").updateError, AppUpdateError::invalidRelease());
    EXPECT_EQ(fetch("/none").updateError, AppUpdateError::unavailable());
    EXPECT_EQ(fetch("/gone").updateError, AppUpdateError::unavailable());
    EXPECT_EQ(fetch("/broken").updateError, AppUpdateError::unexpectedHTTP(500));
    // Stops the test here if the log is empty, because first() needs at least one entry.
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_TRUE(server.requests().first().head.contains("Accept: application/json"));
}

// Follows the server's request log through three redirects. The relative hop is followed and costs
// two requests, the http target is refused after one, and the loop ends once the client's maximum
// is used up.
TEST_F(AppUpdateHTTPSClientTests, RedirectsOnlyToHTTPSAndNoCookies) {
    server.route("/hop", [&](QSslSocket* s, auto&) {
        test::TestTlsServer::respond(s, 302, "", "Location: /release\r\nSet-Cookie: session=1; Secure\r\n");
    });
    server.route("/release", [](QSslSocket* s, auto&) { test::TestTlsServer::respond(s, 200, "{}"); });
    server.route("/plain", [&](QSslSocket* s, auto&) {
        test::TestTlsServer::respond(
            s, 301, "", "Location: http://localhost:" + QByteArray::number(server.port()) + "/release\r\n");
    });
    server.route("/loop", [](QSslSocket* s, auto&) {
        test::TestTlsServer::respond(s, 307, "", "Location: /loop\r\n");
    });

    EXPECT_EQ(fetch("/hop").body, QByteArray("{}"));
    // Must be fatal, as the next lines index the second request.
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].path, "/release");
    // Header names may come in either case, so the head is lowered before the search. The cookie
    // set by the first answer must not appear in the second request.
    EXPECT_FALSE(server.requests()[1].head.toLower().contains("cookie"));

    EXPECT_EQ(fetch("/plain").updateError, AppUpdateError::unexpectedHTTP(301));
    EXPECT_EQ(server.requests().size(), 3) << "the http address must not be asked";

    EXPECT_TRUE(fetch("/loop").connectionError);
    // Three requests came before. The loop adds the first one and one for each redirect followed,
    // so a maximum of 5 would give 3 + 1 + 5 = 9.
    EXPECT_EQ(server.requests().size(), 3 + 1 + settings().maximumRedirects);
}

TEST_F(AppUpdateHTTPSClientTests, TrustAndSchemeAreCheckedBeforeAnyAnswer) {
    server.route("/release", [](QSslSocket* s, auto&) { test::TestTlsServer::respond(s, 200, "{}"); });
    AppUpdateHTTPSClient::Settings strangers = settings();
    // A second authority is made on the spot; it did not sign the server's certificate, so the
    // client must refuse the connection.
    strangers.trustedAuthorities = QList<QSslCertificate>{test::TestAuthority().certificate()};
    EXPECT_TRUE(fetch(server.address(QStringLiteral("/release")), strangers).connectionError);
    // The system's store does not know the test's authority either.
    AppUpdateHTTPSClient::Settings system = settings();
    system.trustedAuthorities.reset();
    EXPECT_TRUE(fetch(server.address(QStringLiteral("/release")), system).connectionError);

    // Taken after the two refused handshakes, so only connections opened by the addresses below
    // would raise the count.
    const int before = server.connections();
    // The address with HTTPS in capitals is refused too: a release address must carry the scheme
    // in lower case.
    for (const QString& address :
         {QStringLiteral("http://localhost:%1/release"), QStringLiteral("HTTPS://localhost:%1/release"),
          QStringLiteral("ftp://localhost:%1/release")})
        EXPECT_EQ(fetch(address.arg(server.port()), settings()).updateError, AppUpdateError::insecureURL())
            << address.toStdString();
    // Built by hand because the download helper takes only a path and asks the test server for the
    // address. The client must outlive the spin below.
    AppUpdateHTTPSClient client(settings());
    std::optional<Outcome> plain;
    QObject context;
    client.download({QUrl(QStringLiteral("http://localhost:%1/p.zip").arg(server.port())),
                     10,
                     OperationCancellation::make(),
                     {}},
                    &context, [&](AsyncResult<QString> result) { plain = outcomeOf(result); });
    ASSERT_TRUE(test::spinUntil([&] { return plain.has_value(); }));
    EXPECT_EQ(plain->updateError, AppUpdateError::insecureURL());
    EXPECT_EQ(server.connections(), before);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(downloadFoldersLeft());
}

// At one byte every 50 ms the promised 100000 bytes would take 5000 seconds. Bytes keep arriving,
// so a limit on silence would not trigger; the limit on the whole exchange, here 600 ms, has to
// end it.
TEST_F(AppUpdateHTTPSClientTests, ATricklingServerRunsOutOfTime) {
    server.route("/slow", [](QSslSocket* s, auto&) {
        trickle(s, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
    });
    AppUpdateHTTPSClient::Settings quick = settings();
    quick.releaseTotal = 600ms;
    EXPECT_TRUE(fetch(server.address(QStringLiteral("/slow")), quick).connectionError);
}

TEST_F(AppUpdateHTTPSClientTests, DownloadsIntoAPrivateFolder) {
    const QByteArray package(300000, 'z');
    server.route("/p.zip", [&](QSslSocket* s, auto&) { test::TestTlsServer::respond(s, 200, package); });
    double lastProgress = 0;
    bool progressAboveOne = false;
    const Outcome outcome =
        download("/p.zip", package.size(), OperationCancellation::make(), [&](double fraction) {
            // Remembers any value above 1, since the last value alone would hide an overshoot that
            // was corrected later.
            progressAboveOne = progressAboveOne || fraction > 1;
            lastProgress = fraction;
        });
    ASSERT_TRUE(outcome.file) << "no file";
    EXPECT_TRUE(outcome.file->endsWith(QLatin1String("/download.part")));
    QFile file(*outcome.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), package);
    struct stat status {};
    // Asks for the mode of the folder holding the file. 0700 gives the user full access and gives
    // group and others none.
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(*outcome.file).absolutePath()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_DOUBLE_EQ(lastProgress, 1.0);
    EXPECT_FALSE(progressAboveOne);
    // Without this header Qt asks for compressed answers and unpacks them itself, and the bytes on
    // the wire would no longer match the expected size.
    EXPECT_TRUE(server.requests().last().head.contains("Accept-Encoding: identity"));
}

TEST_F(AppUpdateHTTPSClientTests, DownloadGuardsLeaveNothingBehind) {
    const QByteArray package(200000, 'z');
    // Announces far more than the expected 200000 bytes, sends 1000 and leaves the connection
    // open. The size error can therefore come only from the announced length, as waiting would end
    // in a time-out.
    server.route("/lies", [&](QSslSocket* s, auto&) {
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\n" + package.left(1000));
    });
    // Gives no length and sends 400000 bytes, so the surplus shows only while the body is being
    // received.
    server.route("/more", [&](QSslSocket* s, auto&) {
        s->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + package + package);
        s->disconnectFromHost();
    });
    // Sends 199999 bytes and closes. With no length announced this looks like a complete answer,
    // and only the comparison with the expected size finds the missing byte.
    server.route("/fewer", [&](QSslSocket* s, auto&) {
        s->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + package.chopped(1));
        s->disconnectFromHost();
    });
    server.route("/endless",
                 [](QSslSocket* s, auto&) { flood(s, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"); });
    server.route("/missing", [](QSslSocket* s, auto&) { test::TestTlsServer::respond(s, 404, "nothing"); });
    server.route("/away", [&](QSslSocket* s, auto&) {
        test::TestTlsServer::respond(
            s, 302, "", "Location: http://localhost:" + QByteArray::number(server.port()) + "/p\r\n");
    });
    const struct {
        const char* path;
        AppUpdateError expected;
    } cases[] = {
        {"/lies", AppUpdateError::invalidSize()},          {"/more", AppUpdateError::invalidSize()},
        {"/fewer", AppUpdateError::invalidSize()},         {"/endless", AppUpdateError::invalidSize()},
        {"/missing", AppUpdateError::unexpectedHTTP(404)}, {"/away", AppUpdateError::unexpectedHTTP(302)},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(download(row.path, package.size()).updateError, row.expected) << row.path;
        // Checked after each row, so a folder left behind is reported with the case that left it.
        EXPECT_FALSE(downloadFoldersLeft()) << row.path;
    }
}

TEST_F(AppUpdateHTTPSClientTests, CancellingEndsTheDownloadAndRemovesItsFolder) {
    auto token = OperationCancellation::make();
    server.route("/slow.zip", [&](QSslSocket* s, auto&) {
        trickle(s, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        // Cancels 200 ms after the request arrived, when the body is under way and far from
        // complete.
        QTimer::singleShot(200, [token] { token->cancel(); });
    });
    EXPECT_TRUE(download("/slow.zip", 100000, token).cancelled);
    EXPECT_FALSE(downloadFoldersLeft());
    // The client must take its observer off the token when the download ends, because the token
    // can outlive it.
    EXPECT_EQ(token->observerCount(), 0);

    const int before = server.connections();
    // The token is still cancelled from the first run, so the same call must end without opening a
    // connection.
    EXPECT_TRUE(download("/slow.zip", 100000, token).cancelled);
    EXPECT_EQ(server.connections(), before) << "a cancelled token must not reach the network";
}

TEST_F(AppUpdateHTTPSClientTests, ACancelBeforeTheDownloadIsDeliveredWins) {
    // The token is cancelled as the last bytes arrive, before the finished answer is handled: the
    // download must end cancelled, not hand over a file its caller has given up on.
    const QByteArray package(1000, 'z');
    server.route("/p.zip", [&](QSslSocket* s, auto&) { test::TestTlsServer::respond(s, 200, package); });
    // How the last bytes and the end of the answer fall into turns of the event loop can differ
    // between runs, so one pass would prove little.
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto token = OperationCancellation::make();
        // The cancel happens inside the client's own progress call, once all 1000 bytes are
        // counted, so the client has to look at the token again before it delivers the file.
        const Outcome outcome = download("/p.zip", package.size(), token, [token](double fraction) {
            if (fraction >= 1)
                token->cancel();
        });
        EXPECT_TRUE(outcome.cancelled) << "attempt " << attempt;
        EXPECT_FALSE(downloadFoldersLeft());
    }
}
