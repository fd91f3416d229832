#include "Shell/ClipboardTaskHosting.h"

#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Clipboard/ClipboardHistoryController.h"
#include "Clipboard/ClipboardTaskImport.h"
#include "Desktop/DesktopControl.h"
#include "Desktop/WindowLevel.h"
#include "Document/DocumentRegistry.h"
#include "Document/HideOnDeactivate.h"
#include "Document/ImageDocument.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Kit/UnavailableCommand.h"
#include "Localization/Localizer.h"
#include "Output/ImageWorkQueue.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppCapture.h"
#include "Shell/AppHost.h"
#include "Shell/AppMenus.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppSessions.h"
#include "Shell/FileOpening.h"
#include "Shell/TaskAuxiliaries.h"
#include "Shell/TaskHistories.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace zavo {

namespace {

const QString changedMessage = QStringLiteral("The document changed. The prepared result was not applied.");
const QString composingInCanvasMessage = QStringLiteral("Finish the current input-method composition first.");

bool canvasComposes(const CanvasView& canvas) {
    return canvas.hasMarkedFieldText() || canvas.hasMarkedText();
}

bool desktopShowing(const DesktopControl& desktop) {
    return desktop.active() && !desktop.suspended() && !desktop.paused() && desktop.visible();
}

// The history page inside the workspace window. The window deletes the page it replaces, while the
// history's contents live as long as its controller: the holder hands them back once another page takes
// the window, and leaving the page ends its presentation as closing a window would, so that nothing
// still under way writes into a task from a page no longer shown.
class ClipboardPageHolder : public QWidget {
public:
    ClipboardPageHolder(ClipboardHistoryController& controller, WorkspaceController& workspace)
        : controller_(&controller), content_(controller.pageContent()) {
        setObjectName(QStringLiteral("clipboard-page-holder"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content_);
        content_->show();
        setFocusProxy(content_);
        // The replaced page goes only on a later turn of the event loop, when a write may already have
        // come: the page is left as soon as another one is in the window.
        connect(&workspace, &WorkspaceController::pagePresented, this, [this, &workspace] {
            if (workspace.home() && !workspace.home()->isAncestorOf(this))
                release();
        });
    }
    ~ClipboardPageHolder() override { release(); }

private:
    void release() {
        // Contents already taken by a newer page belong to that page's presentation.
        if (!content_ || content_->parentWidget() != this)
            return;
        content_->hide();
        content_->setParent(nullptr);
        if (controller_ && !controller_->isWindowClosed())
            controller_->windowWillClose();
    }

    QPointer<ClipboardHistoryController> controller_;
    QPointer<QWidget> content_;
};

} // namespace

ClipboardTaskHosting::ClipboardTaskHosting(Peers peers, QObject* parent) : QObject(parent), peers_(peers) {}

ClipboardImportTarget ClipboardTaskHosting::findTarget(CanvasView* given) const {
    ClipboardImportTarget target;
    DesktopControl& desktop = *peers_.sessions.desktop;
    CanvasView* working = given ? given : qobject_cast<CanvasView*>(peers_.menus->currentCanvas());
    QWidget* panel = working ? peers_.histories->capturePanel(*working) : nullptr;
    CanvasView* output = peers_.sessions.longCapture->outputCanvas();
    const bool scrolling = working && working == output;
    if (panel || scrolling) {
        target.canvas = working;
        target.hasCapturePanel = panel != nullptr;
        target.capturePanel = panel;
        target.scrollingOutput = scrolling;
    } else if (given) {
        target.canvas = given;
        if (ImageDocument* document = peers_.histories->documentOf(*given)) {
            target.hasDocument = true;
            target.document = document;
        } else {
            // A canvas of no document and no capture is a desktop display's.
            target.desktopCanvas = given;
        }
    } else if (ImageDocument* own = working ? peers_.histories->documentOf(*working) : nullptr) {
        target.canvas = working;
        target.hasDocument = true;
        target.document = own;
    } else {
        ImageDocument* document = nullptr;
        if (OpenDocument* chosen = peers_.menus->commandDocument())
            if (auto* canvas = qobject_cast<CanvasView*>(chosen->canvas()))
                document = peers_.histories->documentOf(*canvas);
        if (!document && (!desktop.active() || desktop.suspended()))
            document = peers_.documents.active();
        if (document) {
            target.canvas = &document->canvas();
            target.hasDocument = true;
            target.document = document;
        } else if (desktopShowing(desktop)) {
            target.canvas = desktop.currentCanvas();
            target.desktopCanvas = target.canvas;
        }
    }
    target.insertionEpoch = desktop.asyncInsertionEpoch();
    target.suspensionEpoch = desktop.suspensionEpoch();
    if (target.desktopCanvas)
        target.display = desktop.displayOf(*target.desktopCanvas);
    return target;
}

CanvasView* ClipboardTaskHosting::check(const ClipboardImportTarget& target) const {
    CanvasView* canvas = target.canvas;
    if (!canvas)
        return nullptr;
    if (target.hasCapturePanel)
        return target.capturePanel && peers_.histories->capturePanel(*canvas) == target.capturePanel
                   ? canvas
                   : nullptr;
    if (target.hasDocument)
        return target.document && peers_.documents.imageDocuments().contains(target.document.data())
                   ? canvas
                   : nullptr;
    if (target.scrollingOutput)
        return peers_.sessions.longCapture->outputCanvas() == canvas ? canvas : nullptr;
    const DesktopControl& desktop = *peers_.sessions.desktop;
    if (target.desktopCanvas != canvas || !desktopShowing(desktop) ||
        desktop.asyncInsertionEpoch() != target.insertionEpoch ||
        desktop.suspensionEpoch() != target.suspensionEpoch || !target.display ||
        desktop.displayOf(*canvas) != target.display)
        return nullptr;
    return canvas;
}

void ClipboardTaskHosting::returnToTask(CanvasView& canvas) {
    // A dialog is waiting for its answer; the task would come up behind it, or over it and out of reach.
    if (ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget())
        return;
    if (ImageDocument* document = peers_.histories->documentOf(canvas)) {
        document->show();
        return;
    }
    // A region capture set aside for the page comes back by its own road, which restores what it paused.
    CaptureFlow& flow = peers_.capture->flow();
    if (RegionCaptureOverlay* overlay = flow.selectionPanel();
        overlay && &overlay->canvas() == &canvas && overlay->isPaused()) {
        flow.resume(*overlay);
        return;
    }
    // The page the user returns from would otherwise stay in front of the task, and keep the keyboard.
    if (QWidget* home = peers_.workspace->home())
        home->hide();
    QWidget* target = nullptr;
    if (QWidget* panel = peers_.histories->capturePanel(canvas)) {
        target = panel->window();
        if (platform::WindowLevel::of(target) != platform::WindowLevel::capturePanel)
            platform::WindowLevel::setInPlace(target, platform::WindowLevel::capturePanel);
    } else if (&canvas == peers_.sessions.longCapture->outputCanvas()) {
        const QList<QWidget*> windows = peers_.sessions.longCapture->presentationWindows();
        target = windows.isEmpty() ? nullptr : windows.last();
    }
    if (!target && canvas.parentWidget())
        target = canvas.window();
    if (target) {
        target->show();
        target->raise();
        target->activateWindow();
    }
    // An open text editor lives inside the canvas and takes the keys from it.
    canvas.setFocus(Qt::OtherFocusReason);
}

void ClipboardTaskHosting::show(ClipboardHistoryController& window, CanvasView* canvas) {
    if (canvas) {
        if (canvasComposes(*canvas) || !canvas->finishPropertyFieldEditing(nullptr)) {
            peers_.presentation->toast(QStringLiteral("Finish composing text first"));
            return;
        }
        canvas->cancelGesture();
        window.beginTaskImportPresentation();
    } else if (!peers_.host.canSwitchWorkspace()) {
        return;
    }
    window.beginPresentation();
    const QUuid epoch = window.presentationEpoch();
    QPointer<ClipboardTaskHosting> app(this);
    window.canSwitchWorkspace = [app] {
        return !app || app->peers_.host.canSwitchWorkspace();
    };
    window.onEditImage = nullptr;
    if (!window.isTaskImport()) {
        QPointer<ClipboardHistoryController> owner(&window);
        window.onEditImage = [app, owner](const QByteArray& png, const QString& name) {
            if (!app || !owner)
                return;
            app->peers_.files->importImageData(png, name, owner->captureImageEditorValidity(),
                                               owner->window());
        };
    }
    if (!window.isTaskImport()) {
        window.installProductNavigation(peers_.workspace->productMenuRow(), [app] {
            if (app)
                app->peers_.host.showHome();
        });
        window.setReadingCard(readingCard(window));
        window.installReadingReminderObservation(
            QString::fromLatin1(ReadingReminderControl::didChangeNotification),
            peers_.sessions.readingReminder.get());
    }
    if (window.annotateImageButton())
        window.refreshDetail();
    const ClipboardImportTarget target = findTarget(canvas);
    installCallbacks(window, target, epoch);
    present(window, target);
}

ClipboardReadingCard ClipboardTaskHosting::readingCard(ClipboardHistoryController& window) {
    QPointer<ClipboardTaskHosting> app(this);
    QPointer<ClipboardHistoryController> owner(&window);
    // Each call asks the reminders the program has now.
    auto reminder = [app]() -> ReadingReminderControl* {
        return app ? app->peers_.sessions.readingReminder.get() : nullptr;
    };
    auto opens = [app, owner, reminder](const char* key, void (ReadingReminderControl::*open)(QWidget*)) {
        return [app, owner, reminder, key, open] {
            ReadingReminderControl* reading = reminder();
            if (!reading)
                return;
            if (!reading->available())
                return app->peers_.presentation->toast(
                    unavailableCommandMessage(app->peers_.localizer.string(QString::fromUtf8(key))));
            (reading->*open)(owner ? owner->window() : nullptr);
        };
    };
    // Pausing or resuming means nothing while the reminders are off, whatever the card showed last.
    auto flips = [owner, reminder](bool (ReadingReminderControl::*state)() const,
                                   void (ReadingReminderControl::*set)(bool), bool onlyWhenEnabled) {
        return [owner, reminder, state, set, onlyWhenEnabled] {
            if (ReadingReminderControl* reading = reminder();
                reading && (!onlyWhenEnabled || reading->enabled()))
                (reading->*set)(!(reading->*state)());
            if (owner)
                owner->refreshReadingReminderControls();
        };
    };
    ClipboardReadingCard card;
    card.statusCaption = [reminder] {
        ReadingReminderControl* reading = reminder();
        return reading ? reading->statusCaption() : QString();
    };
    card.enabled = [reminder] {
        ReadingReminderControl* reading = reminder();
        return reading && reading->enabled();
    };
    card.paused = [reminder] {
        ReadingReminderControl* reading = reminder();
        return reading && reading->paused();
    };
    card.hasCurrentMatch = [reminder] {
        ReadingReminderControl* reading = reminder();
        return reading && reading->hasCurrentMatch();
    };
    card.configure = opens("Configure reading reminders…", &ReadingReminderControl::showConfiguration);
    card.current = opens("Current reading topic", &ReadingReminderControl::showCurrentPrompt);
    card.toggle = flips(&ReadingReminderControl::enabled, &ReadingReminderControl::setEnabled, false);
    card.pause = flips(&ReadingReminderControl::paused, &ReadingReminderControl::setPaused, true);
    return card;
}

void ClipboardTaskHosting::installCallbacks(ClipboardHistoryController& window,
                                            const ClipboardImportTarget& target, const QUuid& epoch) {
    window.setOnReturnToTask({});
    window.onInsertText = nullptr;
    window.onImportSelection = nullptr;
    window.cancelImport();
    window.refreshDetail();
    window.refreshBatchActions();
    if (!target.canvas)
        return;

    QPointer<ClipboardTaskHosting> self(this);
    QPointer<ClipboardHistoryController> owner(&window);
    const bool page = !window.isTaskImport();
    // The same presentation of a window that still stands.
    auto windowCurrent = [owner, epoch] {
        return owner && !owner->isWindowClosed() && owner->presentationEpoch() == epoch;
    };
    window.setOnReturnToTask([self, target] {
        if (!self)
            return;
        if (CanvasView* canvas = self->check(target))
            self->returnToTask(*canvas);
        else
            self->peers_.presentation->toast(changedMessage);
    });
    window.onInsertText = [self, owner, target, windowCurrent, page](const QString& text) {
        if (!self || !windowCurrent() || !owner->canCompleteImport())
            return;
        CanvasView* canvas = self->check(target);
        if (!canvas)
            return self->peers_.presentation->toast(changedMessage);
        if (canvasComposes(*canvas))
            return self->peers_.presentation->toast(composingInCanvasMessage);
        if (target.desktopCanvas)
            self->peers_.sessions.desktop->setMode(true);
        if (canvas->regionCaptureMode())
            canvas->setSelectionMode(false);
        if (!canvas->insertAnnotationText(text))
            return;
        if (page)
            self->returnToTask(*canvas);
        else if (owner->canCompleteImport() && owner->window())
            owner->window()->close();
    };
    window.onImportSelection = [self, owner, target, windowCurrent,
                                page](std::vector<ClipboardTaskItem> items,
                                      std::shared_ptr<OperationCancellation> cancellation,
                                      Completion<bool> done) {
        if (!self || !owner)
            return done(AsyncResult<bool>::success(false));
        CanvasView* canvas = self->check(target);
        if (!canvas)
            return done(AsyncResult<bool>::success(false));
        if (canvasComposes(*canvas)) {
            self->peers_.presentation->toast(composingInCanvasMessage);
            return done(AsyncResult<bool>::success(false));
        }
        QPointer<CanvasView> written(canvas);
        auto isCurrent = [self, owner, target, written, windowCurrent, page] {
            if (!self || !written || self->check(target) != written || !windowCurrent() ||
                !owner->canCompleteImport())
                return false;
            // A page counts only while its window shows it: a closed workspace window writes nothing.
            if (page) {
                if (!owner->embedded())
                    return true;
                const QWidget* home = self->peers_.workspace->home();
                return home && home->isVisible() &&
                       self->peers_.workspace->workspaceSection() == ProductNavigationSection::clipboard;
            }
            return owner->window() && owner->window()->isVisible();
        };
        ClipboardTaskImport::run(std::move(items), *canvas, std::move(cancellation), isCurrent,
                                 ImageWorkQueue::shared(),
                                 [self, owner, target, written, page, done](AsyncResult<bool> result) {
                                     if (result.hasValue() && result.get() && self && written) {
                                         if (target.desktopCanvas)
                                             self->peers_.sessions.desktop->setMode(true);
                                         if (page)
                                             self->returnToTask(*written);
                                         else if (owner && owner->canCompleteImport() && owner->window())
                                             owner->window()->close();
                                     }
                                     done(std::move(result));
                                 });
    };
    window.cancelImport();
    window.refreshDetail();
    window.refreshBatchActions();
}

void ClipboardTaskHosting::presentPage(ClipboardHistoryController& window) {
    const QPointer<QWidget> previousKey = QApplication::activeWindow();
    const DesktopControl& desktop = *peers_.sessions.desktop;
    CanvasView* desktopCanvas = desktop.currentCanvas();
    const QPointer<QWidget> desktopPanel = desktopCanvas ? desktopCanvas->window() : nullptr;
    QWidget* shown = window.window();
    if (window.embedded()) {
        // Made before the page is asked for: a refusal deletes the holder, which hands the contents back.
        // Asked for again while shown, the page is presented anew, which also brings the window back. The
        // workspace window keeps its own level over capture panels and the desktop, as for every page.
        if (!peers_.workspace->presentWorkspace(ProductNavigationSection::clipboard,
                                                new ClipboardPageHolder(window, *peers_.workspace)))
            return;
        // The workspace window is a task window: it carries the main menu.
        peers_.menus->registerTaskWindow(peers_.workspace->home());
    } else if (shown) {
        // Over the desktop session or a region capture the window stays above their panels; over the
        // desktop it also steps aside when the user turns to another program. Once they have gone it is an
        // ordinary window again.
        const bool floats = desktopShowing(desktop);
        QList<QWidget*> covering;
        if (floats)
            covering = desktop.overlayPanels();
        else if (QWidget* overlay = peers_.capture->flow().liveSelectionPanel())
            covering.append(overlay->window());
        platform::WindowLevel::set(shown, covering.isEmpty() ? platform::WindowLevel::normal
                                                             : platform::WindowLevel::aboveCapturePanel);
        HideOnDeactivate::whileShown(shown, covering, floats);
    }
    window.showWindow();
    // The window manager may hand the focus back to the window that had it, or to the desktop's panel,
    // once the page is up: take it once more, unless the user has turned to another window meanwhile.
    QTimer::singleShot(0, &window,
                       [owner = QPointer<ClipboardHistoryController>(&window),
                        page = QPointer<QWidget>(shown), previousKey, desktopPanel] {
                           if (!owner || !page || owner->window() != page || !page->isVisible() ||
                               QGuiApplication::applicationState() != Qt::ApplicationActive)
                               return;
                           QWidget* key = QApplication::activeWindow();
                           if (key == page || (key && key != previousKey && key != desktopPanel))
                               return;
                           page->raise();
                           page->activateWindow();
                       });
}

void ClipboardTaskHosting::present(ClipboardHistoryController& window, const ClipboardImportTarget& target) {
    if (!window.isTaskImport()) {
        presentPage(window);
        return;
    }
    CanvasView* canvas = target.canvas;
    QWidget* source = canvas ? peers_.auxiliaries->taskSourceWindow(*canvas) : nullptr;
    if (!source || !source->isVisible() || !window.window())
        return;
    if (peers_.auxiliaries->presentTaskAuxiliary(window.window(), canvas, source, false))
        window.showWindow();
}

} // namespace zavo
