/*
 * Fetches a release description or an update package over HTTPS on a network thread of its own,
 * and hands back one result for each request. The public calls check the address and the token on
 * the caller's thread, then queue the making of an exchange on the network thread. The exchange
 * sends the request, follows redirects itself and passes bytes to its subclass, which keeps a
 * release in memory and writes a package to a file in a fresh folder. The end of the reply, a
 * failure, a timeout and a cancel all lead to the same completion step, where the first to arrive
 * decides the result. The destructor ends running exchanges before it stops the thread.
 */
#include "Network/AppUpdateHTTPSClient.h"

#include "Foundation/Json.h"
#include "Foundation/PlatformError.h"
#include "Foundation/ScopedDescriptor.h"
#include "Update/AppUpdateError.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo {

namespace {

// Keeps nothing and offers nothing, whatever a server sets.
class RefusingCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Failures of the network itself, as opposed to an HTTP answer that carries an error status.
bool isConnectionFailure(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return (code >= 1 && code < 200) || error == QNetworkReply::ProtocolUnknownError ||
           error == QNetworkReply::ProtocolFailure;
}

std::exception_ptr connectionError(const QString& detail) {
    return std::make_exception_ptr(AppUpdateConnectionError(detail.toStdString()));
}

// Lets the token's observer, on any thread, reach an exchange that may be finishing on the network
// thread: the exchange clears `target` under the lock before it goes away, and the observer posts to it
// only under the same lock.
struct CancelLink {
    std::mutex lock;
    QObject* target = nullptr;
};

} // namespace

// State shared by the exchanges of one client. `settings` is filled before the thread starts and
// only read afterwards; `manager` and `configuration` are made and used on the network thread
// alone, so they need no lock.
struct AppUpdateHTTPSClient::Network {
    Settings settings;
    QThread thread;
    QObject* home = nullptr;                  // lives on `thread`; parent of every exchange
    QNetworkAccessManager* manager = nullptr; // made on `thread` at first use

    QNetworkAccessManager& accessManager() {
        // Made here and not in the constructor because a QObject must be created on the thread of
        // its parent, and `home` lives on the network thread.
        if (!manager) {
            manager = new QNetworkAccessManager(home);
            manager->setCookieJar(new RefusingCookieJar(manager));
            // Redirects come back as plain replies, so that `metaDataChanged` can check and count
            // each target before anything is sent to it.
            manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
            manager->setCache(nullptr);
            manager->setStrictTransportSecurityEnabled(false);
        }
        return *manager;
    }

    // Built once, on the network thread: reading the system's certificate store is not free.
    const QSslConfiguration& tls() {
        if (!configuration) {
            QSslConfiguration made = QSslConfiguration::defaultConfiguration();
            // Given authorities replace the system's and are not added to them: a server whose
            // certificate chains only to a system authority then fails the check.
            made.setCaCertificates(settings.trustedAuthorities ? *settings.trustedAuthorities
                                                               : QSslConfiguration::systemCaCertificates());
            made.setPeerVerifyMode(QSslSocket::VerifyPeer);
            made.setProtocol(QSsl::TlsV1_2OrLater);
            configuration = made;
        }
        return *configuration;
    }
    std::optional<QSslConfiguration> configuration;
};

namespace {

// One exchange with the network, from the first request through any redirects to one result. It lives
// on the network thread and deletes itself once it has delivered.
class Exchange : public QObject {
public:
    // Must run on the network thread: the parent lives there, and the timer belongs to the thread
    // that constructs it. `total` covers the whole exchange with its redirects, while `inactivity`
    // applies to each request separately.
    Exchange(AppUpdateHTTPSClient::Network& network, QUrl url, std::shared_ptr<OperationCancellation> token,
             std::chrono::milliseconds inactivity, std::chrono::milliseconds total)
        : QObject(network.home), network_(network), url_(std::move(url)), token_(std::move(token)),
          inactivity_(inactivity), link_(std::make_shared<CancelLink>()) {
        overall_.setSingleShot(true);
        overall_.setInterval(total);
        connect(&overall_, &QTimer::timeout, this,
                [this] { fail(connectionError(QStringLiteral("timed out"))); });
    }

    // Called when the client goes away with the exchange still running.
    void abandon() {
        if (!finished_) {
            cancelled_ = true;
            stopReply();
            complete();
        }
    }

protected:
    // Called from the subclass's `start`, not from a constructor, because it reaches virtual
    // methods that need the finished object. An already cancelled token completes the exchange
    // without sending anything.
    void begin() {
        if (token_->isCancelled()) {
            cancelled_ = true;
            complete();
            return;
        }
        {
            // The target is set before the observer is registered, so a cancel arriving straight
            // after registration finds it.
            std::lock_guard guard(link_->lock);
            link_->target = this;
        }
        std::weak_ptr<CancelLink> weakLink = link_;
        // The observer may run on any thread, so it only queues a call to the network thread,
        // where the exchange's state is used without a lock. Qt drops the queued call if the
        // exchange is destroyed first.
        observer_ = token_->observeCancellation([weakLink] {
            const auto link = weakLink.lock();
            if (!link)
                return;
            std::lock_guard guard(link->lock);
            if (QObject* target = link->target)
                QMetaObject::invokeMethod(
                    target, [target] { static_cast<Exchange*>(target)->cancelByToken(); },
                    Qt::QueuedConnection);
        });
        overall_.start();
        send(url_);
    }

    virtual void prepare(QNetworkRequest& request) const = 0;
    virtual void headersArrived(int status) = 0;
    virtual void bytesArrived(const QByteArray& bytes) = 0;
    // Delivers the result: `failure` when set, else what the finished reply stands for.
    virtual void deliver(std::exception_ptr failure, QNetworkReply* reply) = 0;

    // Records the first failure and ends the exchange; later failures are dropped.
    void fail(std::exception_ptr error) {
        // A subclass may call this from within its byte or header handlers. The exchange is then
        // finished but still exists until control returns to the event loop, so callers must
        // return after it and touch no reply.
        if (finished_)
            return;
        if (!failure_)
            failure_ = std::move(error);
        stopReply();
        complete();
    }

    bool finished() const { return finished_; }

private:
    // Used for the first request and again for each redirect, so every hop gets the same cache,
    // cookie, timeout and TLS settings. `current_` follows along as the base for the next relative
    // redirect.
    void send(const QUrl& url) {
        current_ = url;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        // Qt aborts the reply when no data moves for this long. That shows up as
        // `OperationCanceledError`, which `replyFinished` turns into a timeout.
        request.setTransferTimeout(static_cast<int>(inactivity_.count()));
        request.setSslConfiguration(network_.tls());
        prepare(request);
        reply_ = network_.accessManager().get(request);
        // Bytes are taken as they arrive; a small read buffer keeps an unread body from piling up.
        reply_->setReadBufferSize(256 * 1024);
        connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { metaDataChanged(); });
        connect(reply_, &QNetworkReply::readyRead, this, [this] { readAvailable(); });
        connect(reply_, &QNetworkReply::finished, this, [this] { replyFinished(); });
    }

    void metaDataChanged() {
        const QVariant statusValue = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusValue.isValid())
            return;
        const int status = statusValue.toInt();
        const QByteArray location = reply_->rawHeader("Location");
        // A redirect status without a Location header is not treated as a redirect; it goes to the
        // subclass like any other status.
        if (isRedirect(status) && !location.isEmpty()) {
            // A relative Location is resolved against the address last requested, which after a
            // redirect is no longer the first one.
            const QUrl target = current_.resolved(QUrl(QString::fromUtf8(location), QUrl::StrictMode));
            if (!target.isValid() || target.scheme().toLower() != QLatin1String("https") ||
                target.host().isEmpty()) {
                // Not followed: the redirect itself is the answer.
                fail(std::make_exception_ptr(AppUpdateError::unexpectedHTTP(status)));
                return;
            }
            // Counts before comparing: with a maximum of 3 the third redirect is followed and the
            // fourth fails. A loop of redirects ends here too.
            if (++redirects_ > network_.settings.maximumRedirects) {
                fail(connectionError(QStringLiteral("too many redirects")));
                return;
            }
            // The old reply is detached before the next request goes out, so the redirect's own
            // body and its finish never reach the subclass.
            stopReply();
            send(target);
            return;
        }
        headersArrived(status);
    }

    void readAvailable() {
        // Both `finished_` and `reply_` are tested again on each pass, since `bytesArrived` can
        // fail the exchange, which sets `reply_` to null in the middle of the loop. One read takes
        // at most 1 MiB.
        while (!finished_ && reply_ && reply_->bytesAvailable() > 0)
            bytesArrived(reply_->read(std::min<qint64>(reply_->bytesAvailable(), 1'048'576)));
    }

    void replyFinished() {
        if (finished_)
            return;
        // The reply can finish with bytes still in its buffer. They are drained first, or the end
        // of the body would be lost; the draining itself may fail and complete the exchange.
        readAvailable();
        if (finished_)
            return;
        // The exchange's own aborts go through `stopReply`, which disconnects first, so a
        // cancelled reply seen here is one that Qt's transfer timeout ended. This is tested first
        // because the code also lies in the range of connection failures.
        if (reply_->error() == QNetworkReply::OperationCanceledError && !cancelled_)
            failure_ = connectionError(QStringLiteral("timed out"));
        else if (isConnectionFailure(reply_->error()))
            failure_ = connectionError(reply_->errorString());
        complete();
    }

    void cancelByToken() {
        if (finished_)
            return;
        cancelled_ = true;
        stopReply();
        complete();
    }

    // Detaches and aborts the running reply; its signals reach this exchange no more.
    void stopReply() {
        if (!reply_)
            return;
        // The member is cleared and the signals are disconnected before `abort`, because `abort`
        // emits `finished` at once and would otherwise re-enter `replyFinished`.
        QNetworkReply* reply = std::exchange(reply_, nullptr);
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }

    void complete() {
        if (finished_)
            return;
        // Set before anything else so that whatever calls back into the exchange from here on
        // finds it finished, and `deliver` runs once.
        finished_ = true;
        overall_.stop();
        {
            // From here on the observer finds no target and posts nothing, so no new message can
            // be sent to an exchange about to be deleted.
            std::lock_guard guard(link_->lock);
            link_->target = nullptr;
        }
        token_->removeCancellationObserver(observer_);
        std::exception_ptr failure = failure_;
        // The token is asked again: a cancel whose message to this thread is still queued behind the
        // finished answer ends the exchange as cancelled, so no result reaches a caller that gave up.
        if (!failure && (cancelled_ || token_->isCancelled()))
            failure = std::make_exception_ptr(CancellationError());
        // After a natural end `reply_` is still set, so the subclass can read its status; after
        // `stopReply` it is null. A recorded failure takes precedence over a cancel.
        deliver(failure, reply_);
        if (reply_) {
            disconnect(reply_, nullptr, this, nullptr);
            reply_->deleteLater();
            reply_ = nullptr;
        }
        // Deferred, since this often runs inside a signal handler or the read loop of this same
        // object, which still looks at `finished_` on the way out.
        deleteLater();
    }

    AppUpdateHTTPSClient::Network& network_;
    QUrl url_;
    QUrl current_;
    std::shared_ptr<OperationCancellation> token_;
    std::chrono::milliseconds inactivity_;
    std::shared_ptr<CancelLink> link_;
    QUuid observer_;
    QTimer overall_;
    QNetworkReply* reply_ = nullptr;
    int redirects_ = 0;
    bool cancelled_ = false;
    bool finished_ = false;
    std::exception_ptr failure_;

    // The subclasses read the private `network_` and `reply_`.
    friend class ReleaseFetch;
    friend class PackageDownload;
};

// None for a null reply, or for one that ended before an HTTP status arrived.
std::optional<int> statusOf(QNetworkReply* reply) {
    if (!reply)
        return std::nullopt;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

class ReleaseFetch final : public Exchange {
public:
    ReleaseFetch(AppUpdateHTTPSClient::Network& network, QUrl url,
                 std::shared_ptr<OperationCancellation> token, std::shared_ptr<AsyncReply<QByteArray>> result)
        : Exchange(network, std::move(url), std::move(token), network.settings.releaseInactivity,
                   network.settings.releaseTotal),
          result_(std::move(result)) {
        body_.reserve(16'384);
    }

    void start() { begin(); }

private:
    void prepare(QNetworkRequest& request) const override {
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("Accept-Encoding", "identity");
    }

    // Any status is let through here: `checkedRelease` judges it at the end, because a 404 needs
    // its body to be understood.
    void headersArrived(int) override {}

    void bytesArrived(const QByteArray& bytes) override {
        // Checked before appending, so the body in memory never exceeds the limit; a body of
        // exactly the limit is accepted.
        if (body_.size() + bytes.size() > AppUpdateHTTPSClient::maximumReleaseBytes) {
            fail(std::make_exception_ptr(AppUpdateError::invalidRelease()));
            return;
        }
        body_.append(bytes);
    }

    void deliver(std::exception_ptr failure, QNetworkReply* reply) override {
        if (failure) {
            result_->finish(AsyncResult<QByteArray>::failure(failure));
            return;
        }
        // `checkedRelease` reports a bad answer by throwing. The exception is turned into a failed
        // result here, as it must not escape into Qt's event loop.
        try {
            result_->finish(AsyncResult<QByteArray>::success(
                AppUpdateHTTPSClient::checkedRelease(body_, statusOf(reply))));
        } catch (...) {
            result_->finish(AsyncResult<QByteArray>::failure(std::current_exception()));
        }
    }

    std::shared_ptr<AsyncReply<QByteArray>> result_;
    QByteArray body_;
};

class PackageDownload final : public Exchange {
public:
    // The base is initialised before the members, so it copies the address and token out of
    // `request` before `request_` moves it away.
    PackageDownload(AppUpdateHTTPSClient::Network& network, AppUpdateDownloadRequest request,
                    std::shared_ptr<AsyncReply<QString>> result)
        : Exchange(network, request.url, request.cancellation, network.settings.downloadInactivity,
                   network.settings.downloadTotal),
          request_(std::move(request)), result_(std::move(result)) {}

    // Creates the folder and file before any network traffic, so a full or unwritable disk
    // location fails without a request. Failing before `begin` is allowed: completion then finds
    // no reply and no registered observer.
    void start() {
        const QString parent = network_.settings.temporaryFolder.isEmpty()
                                   ? QDir::tempPath()
                                   : network_.settings.temporaryFolder;
        folder_ = parent + QStringLiteral("/zavo-update-") +
                  QString::fromStdString(json::uuidText(QUuid::createUuid()));
        // Mode 0700 lets only the current user enter the folder. `mkdir` also fails when the name
        // exists, so a folder made by something else is never reused.
        if (::mkdir(QFile::encodeName(folder_).constData(), 0700) != 0) {
            const int error = errno;
            // `errno` is saved first because later calls may change it. The name is cleared so
            // that `deliver` does not remove a folder this download did not create.
            folder_.clear();
            fail(std::make_exception_ptr(PlatformError::posix(error)));
            return;
        }
        // `O_EXCL` demands a new file, and `O_CLOEXEC` keeps the descriptor out of programs
        // started meanwhile.
        file_.reset(
            ::open(QFile::encodeName(path()).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!file_.valid()) {
            fail(std::make_exception_ptr(PlatformError::fromErrno()));
            return;
        }
        begin();
    }

private:
    QString path() const { return folder_ + QStringLiteral("/download.part"); }

    void prepare(QNetworkRequest& request) const override {
        // Sizes and digests are the package's own bytes, never a compressed transfer of them.
        request.setRawHeader("Accept-Encoding", "identity");
    }

    void headersArrived(int status) override {
        if (status != 200) {
            fail(std::make_exception_ptr(AppUpdateError::unexpectedHTTP(status)));
            return;
        }
        bool known = false;
        const qint64 length = currentReply()->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // A wrong announced size fails before the body is read. A missing or zero length decides
        // nothing here; the count of written bytes is compared in `deliver`.
        if (known && length > 0 && length != request_.expectedBytes)
            fail(std::make_exception_ptr(AppUpdateError::invalidSize()));
    }

    void bytesArrived(const QByteArray& bytes) override {
        if (const auto status = statusOf(currentReply()); status && *status != 200) {
            fail(std::make_exception_ptr(AppUpdateError::unexpectedHTTP(*status)));
            return;
        }
        // Tested before writing: with 1000 bytes expected and 990 written, a block of 20 fails and
        // none of it reaches the file.
        if (written_ + bytes.size() > request_.expectedBytes) {
            fail(std::make_exception_ptr(AppUpdateError::invalidSize()));
            return;
        }
        const char* next = bytes.constData();
        qsizetype left = bytes.size();
        // `write` may take only part of the block, so the loop continues from where it stopped. An
        // interrupted call is repeated; a write of zero bytes counts as an I/O error, since
        // repeating it could go on forever.
        while (left > 0) {
            const ssize_t count = ::write(file_.get(), next, static_cast<size_t>(left));
            if (count > 0) {
                next += count;
                left -= count;
            } else if (count == 0 || errno != EINTR) {
                fail(std::make_exception_ptr(count == 0 ? PlatformError::posix(EIO)
                                                        : PlatformError::fromErrno()));
                return;
            }
        }
        written_ += bytes.size();
        // Runs on the network thread, once per block, so a slow callback holds up the transfer.
        // With 250 of 1000 bytes written it receives 0.25.
        if (request_.progress)
            request_.progress(
                std::min(1.0, static_cast<double>(written_) / static_cast<double>(request_.expectedBytes)));
    }

    QNetworkReply* currentReply() const { return Exchange::reply_; }

    void deliver(std::exception_ptr failure, QNetworkReply* reply) override {
        // A reply that ended without a network failure still has to carry status 200 and the exact
        // byte count. The file is closed last and the outcome checked, because some file systems
        // report a failed write only on closing.
        if (!failure) {
            const auto status = statusOf(reply);
            if (!status)
                failure = std::make_exception_ptr(AppUpdateError::invalidRelease());
            else if (*status != 200)
                failure = std::make_exception_ptr(AppUpdateError::unexpectedHTTP(*status));
            else if (written_ != request_.expectedBytes)
                failure = std::make_exception_ptr(AppUpdateError::invalidSize());
            else if (!file_.close())
                failure = std::make_exception_ptr(PlatformError::fromErrno());
        }
        if (failure) {
            // The descriptor is released before the folder goes, and a partial file goes with it.
            // On success both stay on disk, and whoever receives the path has to remove them.
            file_.reset();
            if (!folder_.isEmpty())
                QDir(folder_).removeRecursively();
            result_->finish(AsyncResult<QString>::failure(failure));
            return;
        }
        result_->finish(AsyncResult<QString>::success(path()));
    }

    AppUpdateDownloadRequest request_;
    std::shared_ptr<AsyncReply<QString>> result_;
    QString folder_;
    ScopedDescriptor file_;
    std::int64_t written_ = 0;
};

} // namespace

AppUpdateHTTPSClient::AppUpdateHTTPSClient() : AppUpdateHTTPSClient(Settings{}) {}

AppUpdateHTTPSClient::AppUpdateHTTPSClient(Settings settings) : network_(std::make_unique<Network>()) {
    network_->settings = std::move(settings);
    network_->thread.setObjectName(QStringLiteral("zavo-update-network"));
    // Created without a parent, as Qt refuses to move an object that has one to another thread.
    // Everything queued to `home` runs in the event loop of the started thread.
    network_->home = new QObject;
    network_->home->moveToThread(&network_->thread);
    network_->thread.start();
}

// Waits for the network thread, so it must not run on that thread: the blocking call would
// deadlock. Starts queued earlier to `home` run before the clean-up, so their exchanges are
// abandoned too and deliver a cancellation.
AppUpdateHTTPSClient::~AppUpdateHTTPSClient() {
    Network& network = *network_;
    QMetaObject::invokeMethod(
        network.home,
        [&network] {
            // Abandoning an exchange only schedules its deletion, so the list of children does not
            // change during the loop. The cast skips the access manager, which is also a child.
            for (QObject* child : network.home->children())
                if (auto* exchange = dynamic_cast<Exchange*>(child))
                    exchange->abandon();
            // Deletes the manager and the remaining exchanges as children, on the thread they live
            // on and while it still runs.
            delete network.home;
            network.home = nullptr;
            network.manager = nullptr;
        },
        Qt::BlockingQueuedConnection);
    network.thread.quit();
    network.thread.wait();
}

bool AppUpdateHTTPSClient::isHTTPSAddress(const QString& address) {
    // Compares the text as written, with its case: an address beginning with `HTTPS:` is refused.
    return address.startsWith(QLatin1String("https:")) && QUrl(address, QUrl::StrictMode).isValid();
}

// Returns the body for status 200 and throws for everything else, so callers must be ready to
// catch. Status 204 means that no release is available.
QByteArray AppUpdateHTTPSClient::checkedRelease(const QByteArray& body, std::optional<int> status) {
    if (body.size() > maximumReleaseBytes || !status)
        throw AppUpdateError::invalidRelease();
    if (*status == 204)
        throw AppUpdateError::unavailable();
    if (*status == 404) {
        const std::string_view text(body.constData(), static_cast<std::size_t>(body.size()));
        // Parsing with exceptions turned off gives a discarded value for malformed text. Only a
        // JSON object whose `code` is the string `no_release` makes a 404 mean no release; any
        // other 404 is reported as an unexpected status.
        const Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object()) {
            const auto code = parsed.find("code");
            if (code != parsed.end() && code->is_string() &&
                code->get_ref<const std::string&>() == "no_release")
                throw AppUpdateError::unavailable();
        }
    }
    if (*status == 200)
        return body;
    throw AppUpdateError::unexpectedHTTP(*status);
}

void AppUpdateHTTPSClient::release(const QString& address,
                                   const std::shared_ptr<OperationCancellation>& cancellation,
                                   QObject* context, Completion<QByteArray> completion) {
    // The exchange uses its token without a null check, so a caller that passes none gets a fresh
    // one.
    const std::shared_ptr<OperationCancellation> token =
        cancellation ? cancellation : OperationCancellation::make();
    auto reply = std::make_shared<AsyncReply<QByteArray>>(context, token, std::move(completion));
    if (!isHTTPSAddress(address)) {
        reply->finish(
            AsyncResult<QByteArray>::failure(std::make_exception_ptr(AppUpdateError::insecureURL())));
        return;
    }
    if (token->isCancelled()) {
        reply->finish(AsyncResult<QByteArray>::cancelled());
        return;
    }
    Network& network = *network_;
    const QUrl url(address, QUrl::StrictMode);
    // The exchange is constructed inside the queued call, so that it and its timer belong to the
    // network thread. `network` is captured by reference and stays valid because the destructor
    // waits for that thread.
    QMetaObject::invokeMethod(
        network.home,
        [&network, url, token, reply] { (new ReleaseFetch(network, url, token, reply))->start(); },
        Qt::QueuedConnection);
}

void AppUpdateHTTPSClient::download(AppUpdateDownloadRequest request, QObject* context,
                                    Completion<QString> completion) {
    // The token is filled in before the request is moved into the queued call, so the reply and
    // the exchange share the same one.
    if (!request.cancellation)
        request.cancellation = OperationCancellation::make();
    auto reply = std::make_shared<AsyncReply<QString>>(context, request.cancellation, std::move(completion));
    if (!request.url.isValid() || request.url.scheme() != QLatin1String("https") ||
        request.url.host().isEmpty()) {
        reply->finish(AsyncResult<QString>::failure(std::make_exception_ptr(AppUpdateError::insecureURL())));
        return;
    }
    // Spares a cancelled request the folder and file that `start` would create; a cancel that
    // comes later is caught in `begin` or by the observer.
    if (request.cancellation->isCancelled()) {
        reply->finish(AsyncResult<QString>::cancelled());
        return;
    }
    Network& network = *network_;
    QMetaObject::invokeMethod(
        network.home,
        [&network, request = std::move(request), reply]() mutable {
            (new PackageDownload(network, std::move(request), reply))->start();
        },
        Qt::QueuedConnection);
}

} // namespace zavo
