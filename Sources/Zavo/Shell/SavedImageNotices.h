#pragma once

#include "Shell/Peer.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class QScreen;
class QWidget;

namespace zavo {

class AppCapture;
class AppHost;
class AppPresentation;
class DocumentRegistry;
class Localizer;
class WorkspaceController;
class ToastPresenter;
struct OutputDestination;

// The notice that announces a written file, and the hand-off of the task that wrote it while the user
// opens the file in another application. Owned by the application object.
class SavedImageNotices : public QObject {
    Q_OBJECT
public:
    SavedImageNotices(AppHost& host, DocumentRegistry& documents, const Localizer& localizer,
                      Peer<AppPresentation> presentation, Peer<WorkspaceController> workspace,
                      Peer<AppCapture> capture, ToastPresenter& toasts);
    ~SavedImageNotices() override;

    // Announces a written file in the toast slot. `holding` is kept while the notice can still open or
    // reveal the file. `sourceWindow` is the task that wrote it, put away when the user opens the file
    // elsewhere, as long as it still shows `expectedContent` (else its current content).
    void showImageSaved(const QString& path, QScreen* screen, std::shared_ptr<OutputDestination> holding,
                        QWidget* sourceWindow, QWidget* expectedContent,
                        std::optional<QUuid> expectedDesktopSession = std::nullopt);
    bool handoffSavedImageToExternalApp(QWidget* sourceWindow, QWidget* expectedContent,
                                        std::optional<QUuid> expectedDesktopSession);
    bool rollbackSavedImageExternalAppHandoff(QWidget* sourceWindow, QWidget* expectedContent,
                                              std::optional<QUuid> expectedDesktopSession);
    // Brings back the task put away for another application; true when it did.
    bool resumeSavedImageTask();
    // The task put away while the user works in another application with a file it saved.
    struct SavedImageExternalTaskContext;
    const SavedImageExternalTaskContext* savedImageExternalTask() const {
        return savedImageExternalTask_.get();
    }
    // Opens (false) or reveals (true) a file outside the program; false when that could not be asked.
    // Left empty, the desktop's default application and file manager are used.
    std::function<bool(const QString& path, bool reveal)> savedImageWorkspace;

private:
    AppHost& host_;
    DocumentRegistry& documents_;
    const Localizer& localizer_;
    Peer<AppPresentation> presentation_;
    Peer<WorkspaceController> workspace_;
    Peer<AppCapture> capture_;
    ToastPresenter& toasts_;
    std::shared_ptr<SavedImageExternalTaskContext> savedImageExternalTask_;
};

} // namespace zavo
