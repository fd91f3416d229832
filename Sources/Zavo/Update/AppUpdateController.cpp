/*
 * Moves one state value through checking for a release, downloading and verifying a package, and
 * opening the saved file. Slow steps run on pool threads or in the network services and come back
 * with the epoch they started under; a callback whose epoch is no longer the current one leaves
 * the state alone. A check needs both the release and the description of the running copy before
 * it decides. A download prepares its destination, fetches into a temporary folder, then verifies
 * and saves, and opening hashes the saved file once more. State changes go through one setter,
 * which also refreshes the window.
 */
#include "Update/AppUpdateController.h"

#include "Application/NotificationCenter.h"
#include "Foundation/DefaultsStore.h"
#include "Foundation/PlatformError.h"
#include "Kit/KitServices.h"
#include "Localization/Localizer.h"
#include "Network/AppUpdateTransport.h"
#include "Update/AppBundleInfo.h"
#include "Update/AppPayloadFingerprint.h"
#include "Update/AppUpdateDestination.h"
#include "Update/AppUpdateError.h"
#include "Update/AppUpdateWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QUrlQuery>
#include <algorithm>

Q_LOGGING_CATEGORY(updateLog, "zavo.updates")

namespace zavo {

namespace {

const char* kindName(AppUpdateController::Kind kind) {
    using Kind = AppUpdateController::Kind;
    switch (kind) {
    case Kind::idle:
        return "idle";
    case Kind::checking:
        return "checking";
    case Kind::current:
        return "current";
    case Kind::available:
        return "available";
    case Kind::olderPublished:
        return "olderPublished";
    case Kind::identityUnavailable:
        return "identityUnavailable";
    case Kind::unavailable:
        return "unavailable";
    case Kind::failed:
        return "failed";
    case Kind::downloading:
        return "downloading";
    case Kind::verifying:
        return "verifying";
    case Kind::verified:
        return "verified";
    case Kind::cancelled:
        return "cancelled";
    }
    return "unknown";
}

// Runs `work` on a pool thread and hands its outcome to `done` on the main thread while `context`
// lives. `lowPriority` is for work nobody waits for yet (the running copy's fingerprint).
template <class T>
void runDetached(QObject* context, const std::shared_ptr<OperationCancellation>& token, bool lowPriority,
                 std::function<T()> work, Completion<T> done) {
    // Shared ownership keeps the reply alive inside the pool task and makes the task copyable, as
    // std::function requires.
    auto reply = std::make_shared<AsyncReply<T>>(context, token, std::move(done));
    QThreadPool::globalInstance()->start(
        [reply, work = std::move(work), lowPriority] {
            QThread* thread = QThread::currentThread();
            // Pool threads are reused, so a lowered priority has to be put back or later unrelated
            // tasks would run with it.
            const QThread::Priority previous = thread->priority();
            if (lowPriority)
                thread->setPriority(QThread::LowPriority);
            try {
                reply->finish(AsyncResult<T>::success(work()));
            } catch (...) {
                reply->finish(AsyncResult<T>::failure(std::current_exception()));
            }
            // A pool thread that never had a priority set reports "inherit", which cannot be set back.
            if (lowPriority)
                thread->setPriority(previous == QThread::InheritPriority ? QThread::NormalPriority
                                                                         : previous);
        },
        lowPriority ? -1 : 0);
}

// The downloader's private folder goes with its file, whatever the download's outcome.
void removeDownloadFolder(const QString& temporary) {
    // Takes the path of the file but deletes the folder around it, so the file must sit in a
    // folder of its own. A failed download has an empty path, which names no such folder.
    if (!temporary.isEmpty())
        QDir(QFileInfo(temporary).absolutePath()).removeRecursively();
}

// Whether `link` (as the release wrote it) may be fetched: a relative link takes the endpoint's https,
// an absolute one must name "https" exactly as written.
bool isHTTPSLink(const std::string& link, const QUrl& endpoint) {
    const QString text = QString::fromStdString(link);
    const QUrl parsed(text);
    if (parsed.isRelative())
        return endpoint.toString().startsWith(QLatin1String("https://"));
    return text.startsWith(QLatin1String("https:"));
}

} // namespace

// Meeting point of the two answers a check waits for. Both callbacks share it, and each sets its
// own flag even when it brings an error, so a failure also counts as an answer.
struct AppUpdateController::CheckRun {
    QUuid epoch;
    bool includePreview = false;
    bool fetched = false;
    bool described = false;
    std::optional<AppUpdateRelease> release;
    std::exception_ptr error;
    std::optional<AppInstalledRelease> installed;
    std::exception_ptr installedError;
};

AppUpdateController::AppUpdateController(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), epoch_(QUuid::createUuid()) {
    // Without a provider the running copy is described by an empty version, build 0 and no
    // fingerprint.
    if (!services_.installedProvider)
        services_.installedProvider = bundleProvider(std::nullopt);
    // Made before the observers and before the first state change, since both use the window
    // without testing it.
    window_ = std::make_unique<AppUpdateWindow>(*this);
    if (services_.center) {
        observers_.append(
            services_.center->addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange), nullptr,
                                          this, [this](const Notification&) { window_->refresh(); }));
        observers_.append(
            services_.center->addObserver(QString::fromLatin1(KitKeys::productPreferencesDidChange), nullptr,
                                          this, [this](const Notification&) { preferencesChanged(); }));
    }
    window_->refresh();
}

AppUpdateController::~AppUpdateController() {
    // The observers' callbacks capture a plain pointer to this object, so they must be gone before
    // it is.
    if (services_.center)
        for (const QUuid& token : std::as_const(observers_))
            services_.center->removeObserver(token);
    // Work still out there finds the epoch changed and its tokens cancelled.
    if (operation_)
        operation_->cancel();
    if (cancellation_)
        cancellation_->cancel();
}

// Version and build are read once, when the provider is made; the fingerprint is computed on a
// pool thread each time the provider is called.
AppUpdateController::InstalledProvider
AppUpdateController::bundleProvider(const std::optional<QString>& bundleRoot) {
    std::string version;
    std::int64_t build = 0;
    if (bundleRoot) {
        if (const auto info = AppBundleInfo::read(*bundleRoot)) {
            version = info->text(AppBundleInfo::shortVersionKey).value_or(std::string());
            if (const auto text = info->text(AppBundleInfo::buildKey)) {
                bool ok = false;
                const qlonglong value = QString::fromStdString(*text).toLongLong(&ok, 10);
                // A build that is not wholly a decimal number counts as 0: "120" gives 120, "120a"
                // gives 0.
                build = ok ? value : 0;
            }
        }
    }
    return [bundleRoot, version, build](QObject* context, Completion<AppInstalledRelease> finish) {
        // The token is private to this call, so cancelling a check does not stop the fingerprint.
        // Its late answer is turned away by the epoch test in finishCheck.
        runDetached<AppInstalledRelease>(
            context, OperationCancellation::make(), true,
            [bundleRoot, version, build] {
                AppInstalledRelease installed{version, build, std::nullopt};
                if (bundleRoot) {
                    try {
                        installed.payloadSHA256 = AppPayloadFingerprint::bundle(*bundleRoot);
                    } catch (...) {
                        // A copy whose contents cannot be identified is compared by version alone.
                    }
                }
                return installed;
            },
            std::move(finish));
    };
}

// A missing store or a missing value means stable releases.
bool AppUpdateController::includesPreview() const {
    if (!services_.defaults)
        return false;
    const auto value = services_.defaults->object(QString::fromLatin1(includePreviewKey));
    return value && value->toBool();
}

// The new state is stored before the refresh, which gets no arguments and has to find it in the
// controller.
void AppUpdateController::setState(State state) {
    state_ = std::move(state);
    window_->refresh();
    qCInfo(updateLog).noquote() << "update state" << kindName(state_.kind) << state_.message;
}

void AppUpdateController::show() {
    window_->present(services_.environment.composing && services_.environment.composing());
    qCInfo(updateLog) << "update window shown in state" << kindName(state_.kind);
    if (services_.environment.activate)
        services_.environment.activate();
    // Reopening the window keeps an earlier outcome on display; only an idle controller starts a
    // check by itself.
    if (state_.kind == Kind::idle)
        check();
}

QUrl AppUpdateController::queryURL(const QUrl& endpoint, bool includePreview) {
    QUrl url = endpoint;
    QUrlQuery query(url);
    // An endpoint may already carry a channel, and adding another would send both.
    // "channel=stable&x=1" becomes "x=1&channel=preview" when previews are wanted.
    query.removeAllQueryItems(QStringLiteral("channel"));
    query.addQueryItem(QStringLiteral("channel"),
                       includePreview ? QStringLiteral("preview") : QStringLiteral("stable"));
    url.setQuery(query);
    return url;
}

void AppUpdateController::check() {
    if (state_.isBusy())
        return;
    // Retires what an earlier run left behind. The state is not busy here, so this does not show
    // up as a cancellation.
    cancel();
    epoch_ = QUuid::createUuid();
    auto run = std::make_shared<CheckRun>();
    run->epoch = epoch_;
    release_.reset();
    verifiedURL_.reset();
    verifiedPackage_.reset();
    setState({Kind::checking, {}});

    const QUrl address = queryURL(services_.endpoint, includesPreview());
    // The choice is kept with the run, so the decision in finishCheck uses the setting this
    // request was made with.
    run->includePreview = includesPreview();
    operation_ = OperationCancellation::make();

    QPointer<AppUpdateController> self(this);
    // The description and the release are requested side by side and may arrive in either order;
    // each callback tries to finish the check, and the second one succeeds.
    services_.installedProvider(this, [self, run](AsyncResult<AppInstalledRelease> result) {
        run->described = true;
        if (result.hasValue())
            run->installed = result.get();
        else
            run->installedError = result.error();
        if (self)
            self->finishCheck(run);
    });
    const auto fetched = [self, run](AsyncResult<QByteArray> result) {
        run->fetched = true;
        if (!self || self->epoch_ != run->epoch)
            return;
        // Taking the reply and parsing it share one try, so a failed connection and an unreadable
        // release are both recorded as the run's error.
        try {
            const AppUpdateRelease release = AppUpdateRelease::fromBytes(result.get());
            // The resolved addresses are thrown away: the call is made for the exception it can
            // raise, so one package with an unusable link fails the whole check before anything is
            // offered.
            for (const AppUpdatePackage& package : release.packages)
                package.resolvedURL(self->services_.endpoint);
            run->release = release;
        } catch (...) {
            run->error = std::current_exception();
        }
        self->finishCheck(run);
    };
    // Without a configured release service nothing is contacted: the check fails as unreachable.
    if (services_.endpoint.isEmpty() || !services_.transport) {
        AsyncReply<QByteArray>(this, operation_, fetched)
            .finish(AsyncResult<QByteArray>::failure(
                std::make_exception_ptr(AppUpdateConnectionError("no release service is configured"))));
        return;
    }
    services_.transport->release(address.toString(QUrl::FullyEncoded), operation_, this, fetched);
}

void AppUpdateController::finishCheck(const std::shared_ptr<CheckRun>& run) {
    // The outcome waits for the running copy's description, whichever came first.
    if (!run->fetched || !run->described || epoch_ != run->epoch)
        return;
    operation_.reset();
    // When both halves failed, the release's error is the one reported.
    std::exception_ptr error = run->error ? run->error : run->installedError;
    if (!error && run->release && run->installed) {
        release_ = run->release;
        installed_ = run->installed;
        setState({stateFor(installed_->decision(*release_, run->includePreview)), {}});
        return;
    }
    // No error and still no complete pair of answers is treated as an invalid release, so the
    // check cannot end without a state.
    if (!error)
        error = std::make_exception_ptr(AppUpdateError::invalidRelease());
    if (isCancellation(error)) {
        setState({Kind::cancelled, {}});
        return;
    }
    // The exception is rethrown only to learn its type. An unavailable release gets its own state
    // without a message; other errors fall through to the failed state below.
    try {
        std::rethrow_exception(error);
    } catch (const AppUpdateError& failure) {
        if (failure.kind() == AppUpdateError::Kind::unavailable) {
            setState({Kind::unavailable, {}});
            return;
        }
    } catch (...) {
    }
    setState({Kind::failed, message(error)});
}

AppUpdateController::Kind AppUpdateController::stateFor(AppUpdateDecision decision) {
    switch (decision) {
    case AppUpdateDecision::available:
        return Kind::available;
    case AppUpdateDecision::current:
        return Kind::current;
    case AppUpdateDecision::olderPublished:
        return Kind::olderPublished;
    // A release left out because previews are off looks the same to the user as no release at all.
    case AppUpdateDecision::previewExcluded:
        return Kind::unavailable;
    case AppUpdateDecision::identityUnavailable:
        return Kind::identityUnavailable;
    }
    // Reached only by a value outside the enumeration.
    return Kind::failed;
}

// Caps how much a package may unpack to, in proportion to its size, between a floor and a ceiling.
// Dividing the ceiling first keeps the product from overflowing. With illustrative values of ratio
// 10, ceiling 1000 and floor 200, a package of 150 gets 1000, one of 50 gets 500 and one of 5 gets
// 200.
qint64 AppUpdateController::unpackedLimit(std::int64_t packageBytes) {
    if (packageBytes >= largestUnpackedTotal / largestUnpackRatio)
        return largestUnpackedTotal;
    return std::max(smallestUnpackedLimit, packageBytes * largestUnpackRatio);
}

// Version 1.2, build 34 and format zip give "zavo-1.2-build34.zip".
QString AppUpdateController::proposedFileName(const AppUpdateRelease& release, const QString& format) {
    return QStringLiteral("zavo-%1-build%2.%3")
        .arg(QString::fromStdString(release.version))
        .arg(release.build)
        .arg(format);
}

void AppUpdateController::chooseDownload(const QString& format) {
    const Environment& environment = services_.environment;
    if (environment.modalRunning && environment.modalRunning())
        return;
    // A release older than the running copy is never offered for download; download() repeats this
    // test for callers that come to it directly.
    if (!release_ || state_.isBusy() || state_.kind == Kind::olderPublished)
        return;
    const auto package =
        std::find_if(release_->packages.begin(), release_->packages.end(),
                     [&](const AppUpdatePackage& p) { return p.format == format.toStdString(); });
    if (package == release_->packages.end() || !environment.savePanel)
        return;
    // Copied before the panel opens: if release_ is reset while the panel is up, the iterator into
    // its packages dangles.
    const AppUpdatePackage chosen = *package;
    const auto path = environment.savePanel(window_.get(), proposedFileName(*release_, format), format);
    if (path && !path->isEmpty())
        download(chosen, *path);
}

void AppUpdateController::download(const AppUpdatePackage& package, const QString& destination) {
    if (state_.isBusy() || state_.kind == Kind::olderPublished || !release_)
        return;
    // The package must belong to the release held now. A choice made from a release that a newer
    // check has since replaced is dropped without a message.
    if (std::find(release_->packages.begin(), release_->packages.end(), package) == release_->packages.end())
        return;
    QUrl source;
    try {
        source = package.resolvedURL(services_.endpoint);
    } catch (...) {
        setState({Kind::failed, message(std::current_exception())});
        return;
    }
    auto token = OperationCancellation::make();
    // From here on, callbacks of earlier work no longer match and are ignored.
    epoch_ = QUuid::createUuid();
    const QUuid epoch = epoch_;
    // Both members hold the same token during a download. A check sets operation_ alone, so
    // cancellation_ tells whether a download or an opening is under way.
    cancellation_ = token;
    operation_ = token;
    verifiedURL_.reset();
    verifiedPackage_.reset();
    fraction_ = 0;
    setState({Kind::downloading, {}});

    // Judged from the link as written, because the resolved address has already been normalised.
    const bool secure = isHTTPSLink(package.url, services_.endpoint);
    QPointer<AppUpdateController> self(this);
    // The destination is prepared before anything is fetched, so a folder that cannot be used
    // fails the download without network traffic.
    runDetached<std::shared_ptr<AppUpdateDestination>>(
        this, token, false,
        [token, destination] {
            token->check();
            return std::make_shared<AppUpdateDestination>(destination);
        },
        [self, epoch, package, source, secure](AsyncResult<std::shared_ptr<AppUpdateDestination>> result) {
            if (!self || self->epoch_ != epoch)
                return;
            if (!result.hasValue())
                return self->failDownload(epoch, result.error());
            // Tested after the destination, so a problem with the chosen folder is reported first.
            // Nothing has been requested from the link yet.
            if (!secure)
                return self->failDownload(epoch, std::make_exception_ptr(AppUpdateError::insecureURL()));
            self->continueDownload(epoch, package, result.get(), source);
        });
}

void AppUpdateController::continueDownload(const QUuid& epoch, const AppUpdatePackage& package,
                                           const std::shared_ptr<AppUpdateDestination>& destination,
                                           const QUrl& source) {
    const auto token = cancellation_;
    // cancel() clears cancellation_, so a missing token means the same as a cancelled one. Having
    // no downloader also ends as cancelled, not as failed.
    if (!token || token->isCancelled() || !services_.downloader)
        return failDownload(epoch, std::make_exception_ptr(CancellationError()));
    QPointer<AppUpdateController> self(this);
    AppUpdateDownloadRequest request;
    request.url = source;
    request.expectedBytes = package.bytes;
    request.cancellation = token;
    // Reported on the network thread; only the bar moves, and only for the download still current.
    request.progress = [self, epoch](double fraction) {
        // Queued to the application object, not to the controller, which may be destroyed while
        // the network thread is reporting. The controller is looked at only once the call runs on
        // the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, epoch, fraction] {
                // The state test stops a report still in the queue from moving the bar after
                // verification has begun.
                if (!self || self->epoch_ != epoch || self->state_.kind != Kind::downloading)
                    return;
                self->fraction_ = fraction;
                self->window_->setProgress(fraction);
            },
            Qt::QueuedConnection);
    };
    services_.downloader->download(
        std::move(request), this, [self, epoch, package, destination](AsyncResult<QString> result) {
            const QString temporary = result.hasValue() ? result.get() : QString();
            // A file nobody wants any more is deleted even when the controller is gone. If the
            // epoch still matches, this download still owns the state and must end it as
            // cancelled; otherwise the state belongs to later work.
            if (!self || self->epoch_ != epoch ||
                (self->cancellation_ && self->cancellation_->isCancelled())) {
                removeDownloadFolder(temporary);
                if (self && self->epoch_ == epoch && result.hasValue())
                    self->failDownload(epoch, std::make_exception_ptr(CancellationError()));
                return;
            }
            if (!result.hasValue())
                return self->failDownload(epoch, result.error());
            self->saveDownload(epoch, package, destination, temporary);
        });
}

void AppUpdateController::saveDownload(const QUuid& epoch, const AppUpdatePackage& package,
                                       const std::shared_ptr<AppUpdateDestination>& destination,
                                       const QString& temporary) {
    setState({Kind::verifying, {}});
    const auto token = cancellation_;
    QPointer<AppUpdateController> self(this);
    // The reply has a token of its own, while the save watches the download's token, which is the
    // one cancel() reaches.
    runDetached<bool>(
        this, OperationCancellation::make(), false,
        [destination, temporary, package, token] {
            // The folder goes on every way out, the save's own failure included.
            struct Cleanup {
                QString path;
                ~Cleanup() { removeDownloadFolder(path); }
            } cleanup{temporary};
            // Checks the file against the package and moves it to the chosen place. The cleanup
            // object runs after this call, whether it returns or throws.
            destination->saveVerified(temporary, package, *token);
            return true;
        },
        [self, epoch, package, destination](AsyncResult<bool> result) {
            if (!self || self->epoch_ != epoch)
                return;
            if (!result.hasValue())
                return self->failDownload(epoch, result.error());
            // The destination is captured by this callback too, which keeps it alive until its
            // path is read here.
            self->verifiedURL_ = destination->path();
            self->verifiedPackage_ = package;
            // Cleared before the verified state is set: a token whose commit has started would
            // make later calls of cancel() return at once.
            self->operation_.reset();
            self->cancellation_.reset();
            self->setState({Kind::verified, {}});
        });
}

// Common end of an unsuccessful download. The epoch test makes a late failure harmless to a newer
// run, and a cancellation is shown as such, without an error message.
void AppUpdateController::failDownload(const QUuid& epoch, const std::exception_ptr& error) {
    if (epoch_ != epoch)
        return;
    operation_.reset();
    cancellation_.reset();
    if (isCancellation(error))
        setState({Kind::cancelled, {}});
    else
        setState({Kind::failed, message(error)});
}

void AppUpdateController::cancel() {
    // The final move of a verified file is never interrupted; the download ends by its own outcome.
    if (cancellation_ && cancellation_->hasStartedCommit())
        return;
    if (cancellation_)
        cancellation_->cancel();
    cancellation_.reset();
    if (operation_)
        operation_->cancel();
    operation_.reset();
    // The new epoch shuts out callbacks still on their way, so none of them can overwrite the
    // state set below.
    epoch_ = QUuid::createUuid();
    // Finished outcomes such as available or verified stay as they are; only work in progress
    // turns into cancelled.
    if (state_.isBusy())
        setState({Kind::cancelled, {}});
}

void AppUpdateController::openVerified() {
    if (state_.kind != Kind::verified || !verifiedURL_ || !verifiedPackage_)
        return;
    // The busy state blocks another check, download or opening while the file is read again.
    setState({Kind::verifying, {}});
    auto token = OperationCancellation::make();
    cancellation_ = token;
    operation_ = token;
    // The current epoch is reused, not renewed; a cancel() during the work replaces it, and the
    // result is then ignored.
    const QUuid epoch = epoch_;
    const QString path = *verifiedURL_;
    const AppUpdatePackage package = *verifiedPackage_;
    // Copied so that the worker does not reach into the controller's services from its own thread.
    const auto unpack = services_.environment.unpack;
    QPointer<AppUpdateController> self(this);
    runDetached<std::optional<QString>>(
        this, OperationCancellation::make(), false,
        [path, package, token, unpack]() -> std::optional<QString> {
            // The file has been lying in a folder other programs can write to since it was saved,
            // so its size and hash are compared with the release again before it is opened.
            const AppPayloadFingerprint::FileDigest digest = AppPayloadFingerprint::sha256(path, token.get());
            token->check();
            if (digest.bytes != package.bytes)
                throw AppUpdateError::invalidSize();
            if (digest.sha256 != package.sha256)
                throw AppUpdateError::checksumMismatch();
            // This desktop opens the zip package as the folder it holds: the program and its installer.
            if (package.format != "zip" || !unpack)
                return path;
            try {
                // Cancellation and update errors travel on as failures, which make the controller
                // forget the file. Other standard exceptions become an empty result: the package
                // itself matched, so its path stays recorded and only the opening is reported as
                // failed.
                return unpack(path, unpackedLimit(package.bytes), *token);
            } catch (const CancellationError&) {
                qCInfo(updateLog) << "unpacking cancelled; its unfinished folder was removed";
                throw;
            } catch (const AppUpdateError&) {
                throw;
            } catch (const std::exception& error) {
                qCWarning(updateLog) << "the verified package could not be unpacked:" << error.what();
                return std::nullopt;
            }
        },
        [self, epoch](AsyncResult<std::optional<QString>> result) {
            if (!self || self->epoch_ != epoch)
                return;
            self->operation_.reset();
            self->cancellation_.reset();
            if (!result.hasValue()) {
                // A file changed since it was saved is not offered again; it stays on disk.
                self->verifiedURL_.reset();
                self->verifiedPackage_.reset();
                self->setState({Kind::failed, message(result.error())});
                return;
            }
            const std::optional<QString> shown = result.get();
            // Verified is set first and replaced at once if opening fails. A failed unpacking, a
            // missing open hook and a refusal by the hook all end in the same message.
            self->setState({Kind::verified, {}});
            const auto& open = self->services_.environment.open;
            if (!shown || !open || !open(*shown))
                self->setState({Kind::failed, QString::fromLatin1(openFailedMessage)});
        });
}

void AppUpdateController::revealVerified() {
    if (state_.kind == Kind::verified && verifiedURL_ && services_.environment.reveal)
        services_.environment.reveal(*verifiedURL_);
}

void AppUpdateController::openStore() {
    if (release_ && release_->storeURL && services_.environment.openURL)
        services_.environment.openURL(QUrl(QString::fromStdString(*release_->storeURL)));
}

void AppUpdateController::setIncludePreview(bool include) {
    // The setting cannot change during work, so nothing is stored and the window is refreshed to
    // go back to the value still in force. A failed write below is handled the same way.
    if (state_.isBusy()) {
        window_->refresh();
        return;
    }
    if (!services_.defaults ||
        !services_.defaults->set(QString::fromLatin1(includePreviewKey), DefaultsValue(include))) {
        window_->refresh();
        return;
    }
    // What was found or saved under the other channel no longer applies, so the check starts from
    // nothing.
    release_.reset();
    verifiedURL_.reset();
    verifiedPackage_.reset();
    check();
}

void AppUpdateController::preferencesChanged() {
    // When the window's box already agrees with the stored value, the notification was about
    // something else or came from this window, and current work goes on. Box off and stored value
    // on means the channel was changed elsewhere.
    if (window_->previewChecked() == includesPreview()) {
        window_->refresh();
        return;
    }
    // A save in its final move is left to finish. The epoch stays the same, so its callback still
    // sets the outcome; only the release, found under the old channel, is dropped.
    if (cancellation_ && cancellation_->hasStartedCommit()) {
        release_.reset();
        window_->refresh();
        return;
    }
    cancel();
    release_.reset();
    verifiedURL_.reset();
    verifiedPackage_.reset();
    // Idle, not checking: the next show() starts the check for the new channel.
    setState({Kind::idle, {}});
}

// Rethrows the error to choose a sentence by its type. An update error brings its own text; a null
// pointer or an unlisted type falls through to the last sentence.
QString AppUpdateController::message(const std::exception_ptr& error) {
    const auto text = [](const char* english) {
        return QString::fromUtf8(english);
    };
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AppUpdateError& failure) {
        return QString::fromStdString(failure.message());
    } catch (const AppUpdateDecodingError&) {
        return text("The website returned invalid update information. Try again later.");
    } catch (const AppUpdateConnectionError&) {
        return text("Could not connect to the update service. Check your connection and try again.");
    } catch (...) {
    }
    return text("The download could not be saved. Choose another folder and try again.");
}

} // namespace zavo
