// The update window, made on its first request and kept for the rest of the run.
#include "Canvas/CanvasView.h"
#include "Canvas/FieldCompositionWatch.h"
#include "Desktop/FileManagerReveal.h"
#include "Desktop/ZipUnpacking.h"
#include "Editing/TextEditingSession.h"
#include "Foundation/PlatformError.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Network/AppUpdateHTTPSClient.h"
#include "Preferences/UserDefaults.h"
#include "Shell/AppController.h"
#include "Update/AppBundleInfo.h"
#include "Update/AppUpdateController.h"
#include "Update/AppUpdateError.h"
#include "Update/RunningBundle.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QSslCertificate>

#ifndef ZAVO_RELEASE_HOST
#define ZAVO_RELEASE_HOST ""
#endif

namespace zavo {

namespace {

// The release service the build was configured with; a build without one contacts nothing.
QUrl releaseEndpoint() {
    const QString host = QString::fromUtf8(ZAVO_RELEASE_HOST);
    // Without this check an empty host would still be joined into a URL, one with a scheme and
    // path but no host.
    if (host.isEmpty())
        return {};
    return QUrl(QStringLiteral("https://") + host + QStringLiteral("/api/release"));
}

#ifdef ZAVO_UPDATE_TEST_SWITCH
// Test builds only: the end-to-end tests point the client at their own server and authority.
constexpr const char* testEndpointVariable = "ZAVO_UPDATE_TEST_ENDPOINT";
constexpr const char* testAuthorityVariable = "ZAVO_UPDATE_TEST_CA";
#endif

// The endpoint is both input and output: a build with the test switch may replace it from the
// environment, and other builds leave it as it came. The caller must therefore fill it in first.
std::unique_ptr<AppUpdateHTTPSClient> makeUpdateClient(QUrl& endpoint) {
    AppUpdateHTTPSClient::Settings settings;
#ifdef ZAVO_UPDATE_TEST_SWITCH
    if (qEnvironmentVariableIsSet(testEndpointVariable))
        endpoint = QUrl(qEnvironmentVariable(testEndpointVariable));
    if (qEnvironmentVariableIsSet(testAuthorityVariable))
        settings.trustedAuthorities = QSslCertificate::fromPath(qEnvironmentVariable(testAuthorityVariable));
#else
    Q_UNUSED(endpoint);
#endif
    return std::make_unique<AppUpdateHTTPSClient>(settings);
}

// Whether the keyboard's window holds text an input method is still composing.
bool keyWindowComposing() {
    QWidget* window = QApplication::activeWindow();
    // The window's focus widget is the child that has the keyboard; with no active window or no
    // such child, nothing counts as composing.
    QWidget* focus = window ? window->focusWidget() : nullptr;
    if (!focus)
        return false;
    // A canvas keeps marked text in its own text session, so it is asked directly. One without
    // marked text still falls through to the shared watch.
    if (const auto* canvas = qobject_cast<const CanvasView*>(focus))
        if (canvas->textSession() && canvas->textSession()->hasMarkedText())
            return true;
    return FieldCompositionWatch::shared().composing(focus);
}

// Returns the chosen path, or nothing when the panel is cancelled or ends without a selected file.
std::optional<QString> savePanel(QWidget* window, const QString& proposedName, const QString& suffix,
                                 const Localizer& localizer) {
    QFileDialog panel(window, localizer.string(QStringLiteral("Save update download")));
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setNameFilter(QStringLiteral("*.") + suffix);
    // Completes a name typed without an extension: with the suffix "zip", "update" becomes
    // "update.zip", which also matches the filter "*.zip".
    panel.setDefaultSuffix(suffix);
    panel.selectFile(proposedName);
    if (ProductNativeModalPresentation::runProductSavePanel(&panel, window) != QDialog::Accepted ||
        panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().constFirst();
}

} // namespace

// Member order matters: members are destroyed in reverse, so the controller goes before the client
// whose raw pointers it was given.
struct AppController::UpdateClient {
    std::unique_ptr<AppUpdateHTTPSClient> client;
    std::unique_ptr<AppUpdateController> controller;
};

// Null until the update window has been requested for the first time.
AppUpdateController* AppController::appUpdates() const {
    return updates_ ? updates_->controller.get() : nullptr;
}

void AppController::showAppUpdates() {
    if (!updates_) {
        // Everything is built in this local and stored in the member only at the end. If a step
        // throws, the member stays empty and the next request starts again.
        auto updates = std::make_shared<UpdateClient>();
        AppUpdateController::Services services;
        services.endpoint = releaseEndpoint();
        // Comes after the endpoint is set and before the services are moved, since the call may
        // change the endpoint in place.
        updates->client = makeUpdateClient(services.endpoint);
        // One client serves as both transport and downloader. The services hold plain pointers to
        // it, and ownership stays with the UpdateClient.
        services.transport = updates->client.get();
        services.downloader = updates->client.get();
        services.defaults = defaults_;
        services.center = center_;
        services.localizer = localizer_;
        const std::optional<QString> bundle = RunningBundle::current().root();
        services.installedProvider = AppUpdateController::bundleProvider(bundle);
        // The lambda below copies this pointer rather than capturing the controller, so the
        // localizer must outlive the update window.
        const Localizer* localizer = localizer_;
        auto& environment = services.environment;
        environment.savePanel = [localizer](QWidget* window, const QString& name, const QString& suffix) {
            return savePanel(window, name, suffix, *localizer);
        };
        environment.modalRunning = [] {
            // Qt's active modal widget covers only Qt's own modal windows, so the depth of native
            // presentations is asked as well.
            return ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget();
        };
        environment.open = [](const QString& path) {
            return platform::openWithDefaultApplication(path);
        };
        environment.unpack = [](const QString& archive, qint64 largestTotal,
                                OperationCancellation& cancellation) {
            try {
                return platform::unpackZipBesideIt(archive, largestTotal, &cancellation);
            } catch (const PlatformError& error) {
                // Only the zip domain's "too large" failure becomes an update error. The domain is
                // compared along with the code because a code number has meaning only within its
                // domain; other errors pass on unchanged.
                if (error.domain() == platform::zipUnpackDomain &&
                    error.code() == int(platform::ZipUnpackFailure::tooLarge))
                    throw AppUpdateError::packageTooLarge();
                throw;
            }
        };
        environment.reveal = [](const QString& path) {
            platform::revealInFileManager(path);
        };
        environment.openURL = [](const QUrl& url) {
            QDesktopServices::openUrl(url);
        };
        environment.composing = keyWindowComposing;
        // Read once: the window asks on every refresh, and the running copy's information does not change.
        const auto info = bundle ? AppBundleInfo::read(*bundle) : std::nullopt;
        // A missing bundle, unreadable information or an absent version key each leave the version
        // empty, and the provider then returns nothing.
        const auto shortVersion = info ? info->text(AppBundleInfo::shortVersionKey) : std::nullopt;
        const std::optional<QString> bundleVersion =
            shortVersion ? std::optional<QString>(QString::fromStdString(*shortVersion)) : std::nullopt;
        environment.bundleVersion = [bundleVersion] {
            return bundleVersion;
        };
        // The services are moved away here, so every field and environment callback has to be set
        // before this line.
        updates->controller = std::make_unique<AppUpdateController>(std::move(services));
        updates_ = std::move(updates);
    }
    // Reached on the first request and on later ones, which reuse the same controller.
    updates_->controller->show();
}

} // namespace zavo
