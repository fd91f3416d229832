#pragma once

#include "Foundation/OperationCancellation.h"
#include "Update/AppInstalledRelease.h"
#include "Update/AppUpdateRelease.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zavo {

class AppUpdateDestination;
class AppUpdateDownloader;
class AppUpdateTransport;
class AppUpdateWindow;
class DefaultsStore;
class Localizer;
class NotificationCenter;

// The update client. It never checks on its own: the first showing of its window starts a check, and
// every later step (download, verified save, opening) is the user's command. Results of background work
// come back to the main thread and are applied only while the operation's epoch is still current, so a
// cancel, a closed window or a newer check turns every late answer into a no-op. Main thread only.
class AppUpdateController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* includePreviewKey = "updatesIncludePreview";
    // No published package needs more room unpacked than this many times its download, nor more than
    // `largestUnpackedTotal`; a small package may always take `smallestUnpackedLimit`.
    static constexpr qint64 largestUnpackRatio = 20;
    static constexpr qint64 smallestUnpackedLimit = qint64(64) << 20;
    static constexpr qint64 largestUnpackedTotal = qint64(4) << 30;
    static qint64 unpackedLimit(std::int64_t packageBytes);

    static constexpr const char* openFailedMessage =
        "The verified download could not be opened. Show it in Files and try again.";

    struct State {
        enum class Kind {
            idle,
            checking,
            current,
            available,
            olderPublished,
            identityUnavailable,
            unavailable,
            failed,
            downloading,
            verifying,
            verified,
            cancelled,
        };
        Kind kind = Kind::idle;
        // The English message of `failed`.
        QString message;

        bool isBusy() const {
            return kind == Kind::checking || kind == Kind::downloading || kind == Kind::verifying;
        }
        bool operator==(const State&) const = default;
    };
    using Kind = State::Kind;

    // Describes the running copy; `finish` may be called on any thread, once.
    using InstalledProvider = std::function<void(QObject* context, Completion<AppInstalledRelease> finish)>;

    // What the controller asks of the desktop and its dialogs; tests record instead.
    struct Environment {
        // The save dialog: the chosen path, none when cancelled. Given the proposed name and the suffix.
        std::function<std::optional<QString>(QWidget* window, const QString& proposedName,
                                             const QString& suffix)>
            savePanel;
        // Whether a dialog of the program or a modal window is up (no save dialog is offered then).
        std::function<bool()> modalRunning;
        // Hands a verified file (or the folder a package unpacked to) to the desktop; false when it could
        // not.
        std::function<bool(const QString& path)> open;
        // Unpacks a verified zip package into a new folder beside it and returns that folder; throws when
        // it cannot: `AppUpdateError::packageTooLarge` for an archive declaring more than `largestTotal`
        // bytes, CancellationError once `cancellation` is cancelled (having removed what it wrote). Called
        // off the main thread. Without it the package itself is opened.
        std::function<QString(const QString& archive, qint64 largestTotal,
                              OperationCancellation& cancellation)>
            unpack;
        std::function<void(const QString& path)> reveal;
        std::function<void(const QUrl& url)> openURL;
        // Whether the focused widget of the active window holds uncommitted input-method text.
        std::function<bool()> composing;
        // Brings the application forward.
        std::function<void()> activate;
        // The running copy's short version text, shown before any check; none when unknown.
        std::function<std::optional<QString>()> bundleVersion;
    };

    struct Services {
        QUrl endpoint;
        AppUpdateTransport* transport = nullptr;
        AppUpdateDownloader* downloader = nullptr;
        DefaultsStore* defaults = nullptr;
        NotificationCenter* center = nullptr;
        const Localizer* localizer = nullptr;
        InstalledProvider installedProvider;
        Environment environment;
    };

    explicit AppUpdateController(Services services, QObject* parent = nullptr);
    ~AppUpdateController() override;
    AppUpdateController(const AppUpdateController&) = delete;
    AppUpdateController& operator=(const AppUpdateController&) = delete;

    // The default description of the running copy: its information keys read now, the fingerprint of
    // `bundleRoot` computed afresh at low priority for every call (no digest when it fails or there is
    // no bundle). Never stopped by a cancel; a dropped result costs only the hashing.
    static InstalledProvider bundleProvider(const std::optional<QString>& bundleRoot);

    void show();
    void check();
    void download(const AppUpdatePackage& package, const QString& destination);
    void cancel();
    void openVerified();
    // The window's download commands: asks for a file and downloads the release's package of `format`.
    void chooseDownload(const QString& format);
    // The window's reveal and store commands.
    void revealVerified();
    void openStore();
    // A click on the preview checkbox.
    void setIncludePreview(bool include);

    const State& state() const { return state_; }
    const std::optional<AppUpdateRelease>& release() const { return release_; }
    const std::optional<AppInstalledRelease>& installed() const { return installed_; }
    const std::optional<QString>& verifiedURL() const { return verifiedURL_; }
    const std::optional<AppUpdatePackage>& verifiedPackage() const { return verifiedPackage_; }
    const OperationCancellation* cancellation() const { return cancellation_.get(); }
    double fraction() const { return fraction_; }
    QUuid epoch() const { return epoch_; }
    bool includesPreview() const;
    const QUrl& endpoint() const { return services_.endpoint; }
    const Environment& environment() const { return services_.environment; }
    const Localizer& localizer() const { return *services_.localizer; }
    AppUpdateWindow& window() const { return *window_; }

    // The English user message for an error of the update flow.
    static QString message(const std::exception_ptr& error);
    // The decision's state.
    static Kind stateFor(AppUpdateDecision decision);
    // The check's address: `endpoint` with exactly one "channel" item, after its other items.
    static QUrl queryURL(const QUrl& endpoint, bool includePreview);
    // "zavo-<version>-build<build>.<format>".
    static QString proposedFileName(const AppUpdateRelease& release, const QString& format);

private:
    struct CheckRun;
    void setState(State state);
    void finishCheck(const std::shared_ptr<CheckRun>& run);
    void failDownload(const QUuid& epoch, const std::exception_ptr& error);
    void continueDownload(const QUuid& epoch, const AppUpdatePackage& package,
                          const std::shared_ptr<AppUpdateDestination>& destination, const QUrl& source);
    void saveDownload(const QUuid& epoch, const AppUpdatePackage& package,
                      const std::shared_ptr<AppUpdateDestination>& destination, const QString& temporary);
    void preferencesChanged();

    Services services_;
    State state_;
    std::optional<AppUpdateRelease> release_;
    std::optional<AppInstalledRelease> installed_;
    std::optional<QString> verifiedURL_;
    std::optional<AppUpdatePackage> verifiedPackage_;
    // What cancelling the running operation cancels directly: the fetch, or the download's token.
    std::shared_ptr<OperationCancellation> operation_;
    std::shared_ptr<OperationCancellation> cancellation_;
    QUuid epoch_;
    double fraction_ = 0;
    std::unique_ptr<AppUpdateWindow> window_;
    QList<QUuid> observers_;
};

} // namespace zavo
