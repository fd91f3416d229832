#include "Shell/FileOpening.h"

#include "Application/NotificationCenter.h"
#include "Document/DocumentRegistry.h"
#include "Foundation/CoreError.h"
#include "Foundation/OperationCancellation.h"
#include "Foundation/ProgramNames.h"
#include "Kit/ActionButton.h"
#include "Kit/KitClock.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Output/ImageImportFormats.h"
#include "Output/ImageWorkQueue.h"
#include "Pasteboard/SystemPasteboard.h"
#include "Preferences/UserDefaults.h"
#include "Rendering/FontAliases.h"
#include "Rendering/SceneRenderer.h"
#include "Shell/AppHost.h"
#include "Shell/AppLaunch.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppServices.h"
#include "Shell/DocumentLoading.h"
#include "Shell/RecentFiles.h"
#include "Workspace/WorkspaceController.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QUrl>

Q_LOGGING_CATEGORY(openingLog, "zavo.opening")

namespace zavo {

namespace {

constexpr const char* composingMessage = "Finish composing text first";

// Drafts are named after their document's key, an upper-case UUID; any other package has no key.
std::optional<QUuid> draftKeyOf(const QString& path) {
    const QString name = QFileInfo(path).completeBaseName();
    const QUuid id = QUuid::fromString(name);
    if (id.isNull() || id.toString(QUuid::WithoutBraces).toUpper() != name)
        return std::nullopt;
    return id;
}

// Cancels an import when the watched window closes.
class CloseWatcher : public QObject {
public:
    CloseWatcher(QWidget* window, std::shared_ptr<OperationCancellation> cancellation)
        : window_(window), cancellation_(std::move(cancellation)) {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this] { cancellation_->cancel(); });
    }
    ~CloseWatcher() override {
        if (window_)
            window_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Close)
            cancellation_->cancel();
        return false;
    }

private:
    QPointer<QWidget> window_;
    std::shared_ptr<OperationCancellation> cancellation_;
};

// The project package first, then the image types every road in accepts.
QStringList runOpenDialog(const Localizer& localizer) {
    return ProductNativeModalPresentation::withModal(nullptr, [&] {
        QFileDialog dialog(nullptr, localizer.string(QStringLiteral("Open image or project")));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        const QStringList patterns = QStringList{QStringLiteral("*.zavo")} + ImageImportFormats::patterns();
        dialog.setNameFilter(QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' '))));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    });
}

} // namespace

struct FileOpening::OpeningRequest {
    QUuid id;
    QStringList paths;
    qsizetype next = 0;
    bool recovered = false;
    // Replaced whenever the request brings a document forward.
    DocumentPresentationContext context;
    std::shared_ptr<OperationProgress> operation;
};

FileOpening::FileOpening(AppHost& host, DocumentRegistry& documents, UserDefaults& defaults,
                         const Localizer& localizer, Peer<AppPresentation> presentation,
                         Peer<AppLaunch> launch, Peer<WorkspaceController> workspace,
                         const AppServices& services)
    : host_(host), documents_(documents), defaults_(defaults), localizer_(localizer),
      presentation_(presentation), launch_(launch), workspace_(workspace), services_(services) {}

FileOpening::~FileOpening() = default;

QStringList FileOpening::takePendingLaunchURLs() {
    return std::exchange(pendingLaunchURLs_, {});
}

void FileOpening::openFiles(const QStringList& paths) {
    loadURLs(paths, false, false);
}

void FileOpening::loadURLs(const QStringList& paths, bool recovered, bool allowInitialHomeActivation) {
    if (paths.isEmpty())
        return;
    // A snapshot needs the sessions that launch creates: what arrives earlier waits and is opened by
    // launch as a file of the start.
    if (!launch_->launched()) {
        pendingLaunchURLs_ += paths;
        return;
    }
    // Files handed over while an alert or a dialog is up (a second start, a drop) are the user's all the
    // same: they open once the last one has closed, each request in the order it came.
    if (ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget()) {
        QPointer<FileOpening> self(this);
        // With the program in front under the dialog, its window gets the keyboard back once the dialog
        // has gone; the request starts from there, or it would find the user moved on and stay behind.
        const bool focusExpected = QApplication::activeWindow() != nullptr;
        ProductNativeModalPresentation::deferUntilFinished(
            [self, paths, recovered, allowInitialHomeActivation, focusExpected] {
                if (!self)
                    return;
                self->onceFocusReturns(focusExpected, [self, paths, recovered, allowInitialHomeActivation] {
                    if (self)
                        self->loadURLs(paths, recovered, allowInitialHomeActivation);
                });
            });
        return;
    }
    if (!host_.finishWorkflowInputs()) {
        presentation_->toast(QString::fromLatin1(composingMessage));
        return;
    }
    openingID_ = QUuid::createUuid();
    auto request = std::make_shared<OpeningRequest>(OpeningRequest{
        openingID_, paths, 0, recovered,
        DocumentPresentationContext(presentation_->presentationState(), allowInitialHomeActivation),
        nullptr});
    const QString detail = paths.size() == 1
                               ? QFileInfo(DocumentLoading::standardized(paths.front())).fileName()
                               : QString::number(paths.size());
    request->operation = host_.operations().beginOperation(
        localizer_.string(QStringLiteral("Opening images and projects…")), detail);
    openNext(request);
}

void FileOpening::openNext(const std::shared_ptr<OpeningRequest>& request) {
    const auto& cancellation = request->operation->cancellation();
    // One file at a time: the next is read only once the previous became a document or was dropped.
    while (request->next < request->paths.size()) {
        if (cancellation->isCancelled())
            break;
        const QString path = request->paths[request->next++];
        if (!request->recovered && showIfAlreadyOpen(request, path))
            continue;
        qCInfo(openingLog).noquote() << "opening" << path;
        QPointer<FileOpening> self(this);
        ImageWorkQueue::shared().perform<LoadedDocument>(
            cancellation, [path, cancellation] { return DocumentLoading::load(path, *cancellation); }, this,
            [self, request, path](AsyncResult<LoadedDocument> result) {
                if (!self)
                    return;
                if (result.isCancelled() || request->operation->cancellation()->isCancelled()) {
                    request->operation->finish();
                    return;
                }
                if (result.error()) {
                    qCWarning(openingLog) << "cannot open" << path;
                    const bool focusExpected = QApplication::activeWindow() != nullptr;
                    const bool alerted =
                        self->reportOpeningError(request->id, request->context, result.error(), path);
                    // The next file is read once the alert has given the keyboard back, so that the window
                    // system's moment without an active window does not send it behind. After the last
                    // one the request ends with its alert: a quit asked for meanwhile finds no work left.
                    if (alerted && request->next < request->paths.size()) {
                        self->onceFocusReturns(focusExpected, [self, request] {
                            if (self)
                                self->openNext(request);
                        });
                        return;
                    }
                } else if (QWidget* forward = self->applyLoaded(request, path, result.get());
                           forward && request->next < request->paths.size()) {
                    // The window system activates the window a moment later: until then the user seems
                    // to have turned away, and a failure of the next file would lose its alert.
                    self->onceActive(forward, [self, request] {
                        if (self)
                            self->openNext(request);
                    });
                    return;
                }
                self->openNext(request);
            });
        return;
    }
    request->operation->finish();
}

bool FileOpening::showIfAlreadyOpen(const std::shared_ptr<OpeningRequest>& request, const QString& path) {
    const QString standard = DocumentLoading::standardized(path);
    for (const auto& document : documents_.documents()) {
        const auto project = document->projectURL();
        if (!project || DocumentLoading::standardized(*project) != standard)
            continue;
        if (isLatestAndCurrent(request->id, request->context)) {
            document->show();
            request->context = contextAfterShowing(*document);
        }
        return true;
    }
    return false;
}

bool FileOpening::showIfRecovered(const std::shared_ptr<OpeningRequest>& request, const QUuid& draftID) {
    for (const auto& document : documents_.documents()) {
        if (document->draftID() != draftID)
            continue;
        if (isLatestAndCurrent(request->id, request->context)) {
            document->show();
            request->context = contextAfterShowing(*document);
        }
        return true;
    }
    return false;
}

DocumentPresentationContext FileOpening::contextAfterShowing(const OpenDocument& document) const {
    const AppPresentation& presentation = *presentation_;
    return DocumentPresentationContext::afterBringingForward(
        presentation.presentationState(),
        presentation.presentationStateInFront(document.window(), document.canvas()));
}

bool FileOpening::isLatestAndCurrent(const QUuid& id, const DocumentPresentationContext& context) const {
    return openingID_ == id && context.isCurrent(presentation_->presentationState());
}

bool FileOpening::reportOpeningError(const QUuid& id, const DocumentPresentationContext& context,
                                     const std::exception_ptr& failure, const QString& path,
                                     const QString& subject) {
    // The alert names the file: of several files opened together the reader must know which one failed.
    const QString name = !path.isEmpty() ? QFileInfo(DocumentLoading::standardized(path)).fileName()
                                         : (subject.isEmpty() ? QString() : localizer_.string(subject));
    // An alert over whatever the user turned to would be a surprise; a late failure is a toast.
    if (isLatestAndCurrent(id, context)) {
        presentation_->error(failure, name);
        return true;
    }
    const QString message = presentation_->localizedError(failure);
    presentation_->toast(subject.isEmpty() ? message : name + QLatin1Char(' ') + message,
                         TransientToastContent::Kind::warning);
    return false;
}

void FileOpening::onceFocusReturns(bool focusExpected, std::function<void()> then) {
    if (!focusExpected) {
        then();
        return;
    }
    once([] { return QApplication::activeWindow() != nullptr; }, std::move(then));
}

void FileOpening::onceActive(QWidget* window, std::function<void()> then) {
    once([window = QPointer<QWidget>(
              window)] { return !window || !window->isVisible() || window->isActiveWindow(); },
         std::move(then));
}

void FileOpening::once(std::function<bool()> ready, std::function<void()> then) {
    if (ready()) {
        then();
        return;
    }
    // Polled: the window system hands the keyboard over through events of its own.
    auto* poll = new QTimer(this);
    poll->setInterval(20);
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + focusReturnMilliseconds;
    connect(poll, &QTimer::timeout, this, [poll, deadline, ready = std::move(ready), then = std::move(then)] {
        if (!ready() && QDateTime::currentMSecsSinceEpoch() < deadline)
            return;
        poll->stop();
        poll->deleteLater();
        then();
    });
    poll->start();
}

QWidget* FileOpening::applyLoaded(const std::shared_ptr<OpeningRequest>& request, const QString& path,
                                  LoadedDocument loaded) {
    const bool project = DocumentLoading::isProjectPath(path);
    // The same project may have been opened by another request while this one loaded it.
    if (!request->recovered && project && showIfAlreadyOpen(request, path))
        return nullptr;
    const QString standard = DocumentLoading::standardized(path);
    if (request->recovered) {
        loaded.draftID = draftKeyOf(standard);
        // A draft already recovered is that document's draft: a second document would write another.
        if (loaded.draftID && showIfRecovered(request, *loaded.draftID))
            return nullptr;
    }
    const bool forward = isLatestAndCurrent(request->id, request->context);
    loaded.name = request->recovered ? localizer_.string(QStringLiteral("Recovered draft"))
                                     : QFileInfo(standard).completeBaseName();
    if (project && !request->recovered)
        loaded.projectURL = standard;
    else
        loaded.projectURL.reset();
    const Scene scene = loaded.scene;
    const auto document = addDocument(std::move(loaded), forward, standard);
    if (forward)
        request->context = contextAfterShowing(*document);
    if (!request->recovered)
        addRecent(standard);
    checkFonts(scene);
    return forward ? document->window() : nullptr;
}

std::shared_ptr<OpenDocument> FileOpening::addDocument(LoadedDocument loaded, bool forward,
                                                       const QString& sourcePath) {
    DocumentRegistry::Opening how;
    how.forward = forward;
    // The standalone "Image editor" window gives way to the document it opened.
    how.listed = [this, forward](OpenDocument&) {
        if (QWidget* importWindow = forward ? workspace_->emptyImageWindow() : nullptr)
            importWindow->hide();
    };
    how.made = [&](OpenDocument&) {
        if (!sourcePath.isEmpty()) {
            qCInfo(openingLog).noquote() << "opened" << sourcePath;
            openedFiles_.append(sourcePath);
        }
    };
    return documents_.open(std::move(loaded), how);
}

void FileOpening::checkFonts(const Scene& scene) {
    for (const Mark& mark : scene.marks()) {
        const QString& name = mark.style.fontName;
        // Names of the system's own interface face begin with a dot and always resolve.
        if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || !fonts::faceFor(name).system)
            continue;
        presentation_->toast(QStringLiteral("A document font is unavailable. A system font is being used."));
        return;
    }
}

void FileOpening::addRecent(const QString& path) {
    if (RecentFiles::record(defaults_, path))
        emit recentFilesChanged();
}

void FileOpening::openPanel() {
    if (!host_.finishWorkflowInputs()) {
        presentation_->toast(QString::fromLatin1(composingMessage));
        return;
    }
    // Chosen over one of the program's windows, the files come forward over it once it has the keyboard
    // back; read in the window system's moment between the two, they would open behind it.
    const bool focusExpected = QApplication::activeWindow() != nullptr;
    const QStringList paths = services_.openDialog ? services_.openDialog() : runOpenDialog(localizer_);
    if (paths.isEmpty())
        return;
    QPointer<FileOpening> self(this);
    onceFocusReturns(focusExpected, [self, paths] {
        if (self)
            self->loadURLs(paths, false, false);
    });
}

platform::Pasteboard& FileOpening::pasteboard() {
    if (!pasteboard_)
        pasteboard_ = std::make_unique<platform::SystemPasteboard>();
    return *pasteboard_;
}

void FileOpening::pasteImage() {
    // Files copied in a file manager come as a list of URLs; only files on this machine can be opened.
    QStringList files;
    if (const auto list = pasteboard().data(QStringLiteral("text/uri-list")))
        for (const QByteArray& line : list->split('\n')) {
            const QByteArray entry = line.trimmed();
            if (entry.isEmpty() || entry.startsWith('#'))
                continue;
            const QUrl url(QString::fromUtf8(entry));
            if (url.isLocalFile())
                files.append(url.toLocalFile());
        }
    if (!files.isEmpty()) {
        loadURLs(files, false, false);
        return;
    }
    QStringList formats;
    const QStringList offered = pasteboard().formats();
    for (const QString& format : {QStringLiteral("image/png"), QStringLiteral("image/tiff")})
        if (offered.contains(format))
            formats.append(format);
    pasteImageData(formats);
}

// Reads the first of `formats` the owner hands over; another program's large image arrives without
// holding up the windows. An image offered with no bytes is a damaged image, reported as one, not a
// clipboard without an image.
void FileOpening::pasteImageData(QStringList formats) {
    if (formats.isEmpty()) {
        presentation_->toast(QStringLiteral("No image on clipboard"));
        return;
    }
    const QString format = formats.takeFirst();
    QPointer<FileOpening> self(this);
    pasteboard().readData(
        format, DocumentLoading::decodedByteLimit, this, [self, formats](std::optional<QByteArray> data) {
            if (!self)
                return;
            if (!data) {
                self->pasteImageData(formats);
                return;
            }
            // A transfer cut short at the limit would read as a damaged image; it is one
            // too large.
            if (data->size() > DocumentLoading::decodedByteLimit) {
                self->presentation_->error(std::make_exception_ptr(CoreError::tooLarge()),
                                           self->localizer_.string(clipboardImageUnreadable));
                return;
            }
            self->importImageData(*data, std::nullopt, {}, nullptr, clipboardImageUnreadable);
        });
}

void FileOpening::importImageData(const QByteArray& data, const std::optional<QString>& name,
                                  std::function<bool()> requestIsCurrent, QWidget* cancelWhenWindowCloses) {
    importImageData(data, name, std::move(requestIsCurrent), cancelWhenWindowCloses, QString());
}

void FileOpening::importImageData(const QByteArray& data, const std::optional<QString>& name,
                                  std::function<bool()> requestIsCurrent, QWidget* cancelWhenWindowCloses,
                                  const QString& subject) {
    if (!requestIsCurrent)
        requestIsCurrent = [] {
            return true;
        };
    if (!requestIsCurrent())
        return;
    if (!host_.finishWorkflowInputs()) {
        presentation_->toast(QString::fromLatin1(composingMessage));
        return;
    }
    openingID_ = QUuid::createUuid();
    const QUuid id = openingID_;
    auto context = std::make_shared<DocumentPresentationContext>(presentation_->presentationState(), false);
    auto operation = host_.operations().beginOperation(
        localizer_.string(QStringLiteral("Opening images and projects…")), QString());
    std::shared_ptr<CloseWatcher> watcher;
    if (cancelWhenWindowCloses)
        watcher = std::make_shared<CloseWatcher>(cancelWhenWindowCloses, operation->cancellation());
    if (!requestIsCurrent()) {
        operation->finish();
        return;
    }
    const auto cancellation = operation->cancellation();
    QPointer<FileOpening> self(this);
    ImageWorkQueue::shared().perform<QImage>(
        cancellation, [data] { return SceneRenderer::decodeImage(data, DocumentLoading::decodedByteLimit); },
        this,
        [self, id, context, operation, watcher, name, requestIsCurrent,
         subject](AsyncResult<QImage> result) mutable {
            watcher.reset();
            if (!self) {
                return;
            }
            const bool cancelled = result.isCancelled() || operation->cancellation()->isCancelled();
            if (!cancelled && result.error()) {
                if (requestIsCurrent())
                    self->reportOpeningError(id, *context, result.error(), QString(), subject);
            } else if (!cancelled && requestIsCurrent()) {
                LoadedDocument loaded;
                loaded.image = result.get();
                loaded.name = name.value_or(self->localizer_.string(QStringLiteral("Pasted image")));
                self->addDocument(std::move(loaded), self->isLatestAndCurrent(id, *context), QString());
            }
            operation->finish();
        });
}

} // namespace zavo
