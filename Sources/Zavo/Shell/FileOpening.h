#pragma once

#include "Document/DocumentRegistry.h"
#include "Shell/Peer.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QUuid>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zavo {

namespace platform {
class Pasteboard;
}

class AppHost;
class AppLaunch;
class AppPresentation;
class DocumentRegistry;
class Localizer;
class UserDefaults;
class WorkspaceController;
struct AppServices;
class DocumentPresentationContext;
class Scene;

// Opening files and image data as documents: files handed over by the system or another copy of the
// program, the open dialog, the pasteboard and dropped image data. Only the latest request may bring its
// documents forward, and only while the user is still where they were when it began. Owned by the
// application object.
class FileOpening : public QObject {
    Q_OBJECT
public:
    FileOpening(AppHost& host, DocumentRegistry& documents, UserDefaults& defaults,
                const Localizer& localizer, Peer<AppPresentation> presentation, Peer<AppLaunch> launch,
                Peer<WorkspaceController> workspace, const AppServices& services);
    ~FileOpening() override;

    // Files handed over by the system or by another copy of the program: held until launching has
    // finished, opened at once afterwards.
    void openFiles(const QStringList& paths);
    const QStringList& pendingLaunchURLs() const { return pendingLaunchURLs_; }
    // The files held until launch, handed to the caller that opens them now.
    QStringList takePendingLaunchURLs();
    void loadURLs(const QStringList& paths, bool recovered, bool allowInitialHomeActivation);
    // The files opened so far, in order.
    const QStringList& openedFiles() const { return openedFiles_; }
    void openPanel();
    void pasteImage();
    // Opens encoded image data as an untitled document. `requestIsCurrent` tells whether the request
    // still matters; closing `cancelWhenWindowCloses` cancels the import.
    void importImageData(const QByteArray& data, const std::optional<QString>& name = std::nullopt,
                         std::function<bool()> requestIsCurrent = {},
                         QWidget* cancelWhenWindowCloses = nullptr);
    void addRecent(const QString& path);

    static inline const QString clipboardImageUnreadable =
        QStringLiteral("The image on the clipboard could not be opened.");

signals:
    // The list of recent files changed; the menus that show it are built again.
    void recentFilesChanged();

private:
    struct OpeningRequest;
    void openNext(const std::shared_ptr<OpeningRequest>& request);
    // The window of the document it brought forward, if it did.
    QWidget* applyLoaded(const std::shared_ptr<OpeningRequest>& request, const QString& path,
                         LoadedDocument loaded);
    bool showIfAlreadyOpen(const std::shared_ptr<OpeningRequest>& request, const QString& path);
    bool showIfRecovered(const std::shared_ptr<OpeningRequest>& request, const QUuid& draftID);
    bool isLatestAndCurrent(const QUuid& id, const DocumentPresentationContext& context) const;
    // Runs `then` once a window of the program is active again after a dialog or an alert closed, or
    // after a short while when none becomes active; at once when `focusExpected` is false or one is active.
    void onceFocusReturns(bool focusExpected, std::function<void()> then);
    // Runs `then` once `window`, just brought forward, is the active window, or after a short while.
    void onceActive(QWidget* window, std::function<void()> then);
    // Runs `then` once `ready` holds, asked again every few milliseconds, or after a short while.
    void once(std::function<bool()> ready, std::function<void()> then);
    // The request's snapshot once it brought `document` forward.
    DocumentPresentationContext contextAfterShowing(const OpenDocument& document) const;
    // Whether it became an alert (a toast otherwise).
    bool reportOpeningError(const QUuid& id, const DocumentPresentationContext& context,
                            const std::exception_ptr& failure, const QString& path = {},
                            const QString& subject = {});
    std::shared_ptr<OpenDocument> addDocument(LoadedDocument loaded, bool forward, const QString& sourcePath);
    void checkFonts(const Scene& scene);
    platform::Pasteboard& pasteboard();
    void pasteImageData(QStringList formats);
    // `subject` heads a failure's message with where the data came from.
    void importImageData(const QByteArray& data, const std::optional<QString>& name,
                         std::function<bool()> requestIsCurrent, QWidget* cancelWhenWindowCloses,
                         const QString& subject);

    AppHost& host_;
    DocumentRegistry& documents_;
    UserDefaults& defaults_;
    const Localizer& localizer_;
    Peer<AppPresentation> presentation_;
    Peer<AppLaunch> launch_;
    Peer<WorkspaceController> workspace_;
    const AppServices& services_;
    QStringList pendingLaunchURLs_;
    QStringList openedFiles_;
    QUuid openingID_ = QUuid::createUuid();
    // The system clipboard, made on the first paste.
    std::unique_ptr<platform::Pasteboard> pasteboard_;

public:
    // How long a request waits for the window system to give the keyboard back after a dialog.
    static constexpr int focusReturnMilliseconds = 1000;
};

} // namespace zavo
