/*
 * Decides when the stored notice appears, as banners and as one popup at a time. Window focus,
 * application state and workspacePresented feed maybeShowStartup, which tests its conditions and
 * calls showPopup; showPopup records popup, owner, owner's content and value together, and
 * dismissPopup clears them together. While a popup is up, an event filter on it and its owner and
 * a repeating timed inspection look for reasons to take it down. Banners are tracked through weak
 * pointers and receive the stored notice again from refreshBanners. Callbacks that may outlive the
 * controller hold it through a QPointer.
 */
#include "Advertisement/GeneralAdvertisementController.h"

#include "Advertisement/GeneralAdvertisementBannerView.h"
#include "Advertisement/GeneralAdvertisementEditor.h"
#include "Advertisement/GeneralAdvertisementHost.h"
#include "Advertisement/GeneralAdvertisementPopup.h"
#include "Canvas/CanvasView.h"
#include "Canvas/FieldCompositionWatch.h"
#include "Kit/KitClock.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace zavo {

namespace {

// A null, hidden or minimised window cannot carry a popup.
bool usable(const QWidget* window) {
    return window && window->isVisible() && !window->isMinimized();
}

// A text view that is being typed in: editable, or holding an input method's composition.
bool editsText(QWidget* focus) {
    if (!focus)
        return false;
    // Asked before the type checks, so a composition counts in a widget of any class, even one
    // that none of the casts below recognises.
    if (FieldCompositionWatch::shared().composing(focus))
        return true;
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return !plain->isReadOnly();
    return false;
}

// A canvas in the middle of an edit: a selection, an open text, a press in progress, a property field
// composing or holding an uncommitted edit.
bool canvasBusy(QWidget* focus) {
    // A null focus or a widget of another class gives a null cast and so false.
    auto* canvas = qobject_cast<CanvasView*>(focus);
    return canvas && (canvas->selectionMode() || canvas->textSession() || canvas->gestureInProgress() ||
                      canvas->hasMarkedFieldText() || canvas->hasPendingPropertyField());
}

} // namespace

GeneralAdvertisementController::GeneralAdvertisementController(GeneralAdvertisementHost& host,
                                                               DefaultsStore& defaults,
                                                               std::function<bool(const QUrl&)> openWeb,
                                                               KitClock* clock)
    : host_(host), store_(defaults), openWeb_(std::move(openWeb)),
      clock_(clock ? clock : &KitClock::system()) {
    if (!openWeb_)
        openWeb_ = [](const QUrl& url) {
            return QDesktopServices::openUrl(url);
        };
    // A window becoming key and the program becoming active or inactive; closing, hiding and minimising
    // of the popup's owner are watched on the owner itself.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        // Qt reports a QWindow, while the rest of this class works with widgets, so the top-level
        // widget owning that handle is searched. With a null focus nothing is found and no window
        // counts as key; leaving the program is handled by the state change below.
        QWidget* window = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (focus && top->windowHandle() == focus)
                window = top;
        if (window)
            windowBecameKey(window);
    });
    // Any state other than active takes the popup down, without returning the focus, since the
    // user has gone elsewhere.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            maybeShowStartup();
        else
            dismissPopup(false);
    });
}

// The pending inspection is cancelled first. The popup is deleted directly; if it is already gone
// the QPointer is null and the delete does nothing.
GeneralAdvertisementController::~GeneralAdvertisementController() {
    if (monitor_)
        monitor_->cancel();
    delete popupWindow_.data();
}

GeneralAdvertisementTicker::Environment GeneralAdvertisementController::tickerEnvironment() {
    const QPointer<GeneralAdvertisementController> self(this);
    GeneralAdvertisementTicker::Environment environment;
    environment.clock = clock_;
    // A ticker may outlive the controller; it is then told that the application shows.
    environment.applicationShowing = [self] {
        return !self || (self->host_.applicationActive() && !self->host_.applicationHidden());
    };
    return environment;
}

// A closed banner hides the notice in every live banner, and the stored notice itself stays
// untouched.
std::optional<GeneralAdvertisementConfiguration> GeneralAdvertisementController::bannerConfiguration() const {
    if (bannerDismissed)
        return std::nullopt;
    return store_.load();
}

void GeneralAdvertisementController::openLink(const QUrl& url) {
    if (!openWeb_(url))
        host_.toast(QStringLiteral("Advertisement link could not be opened."));
}

// The caller owns the banner, so banners_ holds only a QPointer to it. Closing one banner sets
// bannerDismissed and refreshes them together: with two workspace windows open, a close in the
// first empties the second too.
GeneralAdvertisementBannerView* GeneralAdvertisementController::makeBanner() {
    const QPointer<GeneralAdvertisementController> self(this);
    auto* banner = new GeneralAdvertisementBannerView(
        bannerConfiguration(),
        [self](const QUrl& url) {
            if (self)
                self->openLink(url);
        },
        [self] {
            if (!self)
                return;
            self->bannerDismissed = true;
            self->refreshBanners();
        },
        tickerEnvironment());
    // Entries of banners destroyed since the last call have become null and are dropped here,
    // which keeps the list from growing with each window.
    banners_.removeAll(nullptr);
    banners_.append(banner);
    return banner;
}

GeneralAdvertisementBannerView*
GeneralAdvertisementController::makeDetachedBanner(std::function<void(const QUrl&)> open,
                                                   std::function<void()> dismiss) {
    // Not added to banners_, so refreshBanners never overwrites what the caller shows in it.
    return new GeneralAdvertisementBannerView(std::nullopt, std::move(open), std::move(dismiss),
                                              tickerEnvironment());
}

QList<GeneralAdvertisementBannerView*> GeneralAdvertisementController::banners() const {
    QList<GeneralAdvertisementBannerView*> live;
    for (const auto& banner : banners_)
        if (banner)
            live.append(banner);
    return live;
}

void GeneralAdvertisementController::refreshBanners() {
    const auto configuration = bannerConfiguration();
    for (GeneralAdvertisementBannerView* banner : banners())
        banner->setConfiguration(configuration);
}

// Other windows, such as the editor, give null. A popup above the editor therefore compares null
// with null and stays.
QWidget* GeneralAdvertisementController::contentOf(QWidget* window) {
    if (auto* workspace = qobject_cast<WorkspaceWindow*>(window))
        return workspace->page();
    return nullptr;
}

// A popup belongs to one window and one page, so another window, a replaced page or a section
// other than start takes it down. The window, its content and the section must be stored before
// maybeShowStartup, which reads all three.
void GeneralAdvertisementController::workspacePresented(QWidget* window, ProductNavigationSection section) {
    if (popupOwner_ != window || popupOwnerContent_ != contentOf(window))
        dismissPopup(false);
    host_window_ = window;
    hostContent_ = contentOf(window);
    section_ = section;
    if (section != ProductNavigationSection::start)
        dismissPopup(false);
    maybeShowStartup();
    for (GeneralAdvertisementBannerView* banner : banners())
        banner->ticker()->refreshAnimation();
}

// The checks go from the whole program down to the focused widget: captures and the desktop, a
// dialog attached to the host, another active window, then typing or canvas work inside the host.
// With no active window at all, that check does not block.
bool GeneralAdvertisementController::startupBlockedByWork(QWidget* host) const {
    if (host_.captureRunning() || host_.longCaptureActive() || host_.desktopShowing())
        return true;
    // A sheet of the host: a window-modal dialog attached to it.
    if (QWidget* modal = QApplication::activeModalWidget();
        modal && modal != host && modal->parentWidget() && modal->parentWidget()->window() == host)
        return true;
    if (QWidget* key = QApplication::activeWindow(); key && key != host)
        return true;
    QWidget* focus = host->focusWidget();
    return editsText(focus) || canvasBusy(focus);
}

// Called from several events and cheap to repeat: it returns unchanged until every condition
// holds. The host's content must still be the page recorded in workspacePresented.
void GeneralAdvertisementController::maybeShowStartup() {
    const GeneralAdvertisementConfiguration configuration = store_.load();
    QWidget* host = host_window_;
    if (startupShown_ || startupSuppressed || section_ != ProductNavigationSection::start ||
        configuration.frequency != GeneralAdvertisementConfiguration::Frequency::startupOnce ||
        !configuration.popupEnabled || !configuration.hasContent() || !host || !host->isVisible() ||
        contentOf(host) != hostContent_ || !host_.applicationActive() || host_.applicationHidden())
        return;
    if (startupBlockedByWork(host)) {
        // Being busy uses up the chance for this launch. If the start page appears while an
        // editable field has the focus, startupSuppressed becomes true, and leaving the field
        // later shows no popup. A condition that fails above leaves the chance open.
        startupSuppressed = true;
        return;
    }
    // Marked as shown only on success, so a popup the host did not present may be tried again at
    // the next event.
    if (showPopup(configuration, host, false))
        startupShown_ = true;
}

// popupEnabled and frequency are not looked at here; the startup path tests them itself, and a
// preview has to work without them.
bool GeneralAdvertisementController::showPopup(const GeneralAdvertisementConfiguration& configuration,
                                               QWidget* owner, bool preview) {
    if (!usable(owner) || !configuration.hasContent())
        return false;
    // The same notice over the same owner is brought forward. A different value or owner replaces
    // the popup, since only one is tracked.
    if (popupWindow_ && popupOwner_ == owner && popupValue_ == configuration && popupWindow_->isVisible()) {
        popupWindow_->raise();
        popupWindow_->activateWindow();
        return true;
    }
    dismissPopup(false);
    const QPointer<GeneralAdvertisementController> self(this);
    // The link callback keeps its own copy, so it opens the link of the notice on display,
    // whatever is stored later.
    const GeneralAdvertisementConfiguration shown = configuration;
    auto* popup = new GeneralAdvertisementPopup(
        configuration, preview, GeneralAdvertisementPopup::sizeFor(owner->frameGeometry().size()),
        [self] {
            if (self)
                self->dismissPopup(true);
        },
        [self, shown] {
            const auto url = GeneralAdvertisementConfiguration::webURL(shown.link);
            if (url && self)
                self->openLink(*url);
        },
        // The title bar's close reaches the controller through its watch of the popup.
        {});
    // Recorded before presenting: if the popup becomes the key window meanwhile, windowBecameKey
    // must recognise it, or it would dismiss it at once.
    popupWindow_ = popup;
    popupOwner_ = owner;
    popupOwnerContent_ = contentOf(owner);
    popupValue_ = configuration;
    owner->installEventFilter(this);
    popup->installEventFilter(this);
    if (host_.presentAuxiliary(popup, owner)) {
        scheduleInspection();
        return true;
    }
    // Undoes the records, the filters and the popup itself when the host does not present it.
    dismissPopup(false);
    return false;
}

// The clock's task runs once, so each run schedules the next, 0.2 seconds later, as long as a
// popup remains. Cancelling first keeps a single chain alive.
void GeneralAdvertisementController::scheduleInspection() {
    if (monitor_)
        monitor_->cancel();
    const QPointer<GeneralAdvertisementController> self(this);
    monitor_ = clock_->schedule(monitorInterval, [self] {
        if (!self)
            return;
        // The handle of the task now running is dropped first, so that a dismissal inside
        // inspectPopup does not cancel it.
        self->monitor_.reset();
        self->inspectPopup();
        if (self->popupWindow_)
            self->scheduleInspection();
    });
}

// Catches what sends no event to the filter, above all a workspace window whose page was exchanged
// under the popup.
void GeneralAdvertisementController::inspectPopup() {
    QWidget* owner = popupOwner_;
    if (!popupWindow_ || !usable(owner) || contentOf(owner) != popupOwnerContent_ ||
        !popupWindow_->isVisible() || host_.applicationHidden())
        dismissPopup(false);
}

void GeneralAdvertisementController::dismissPopup(bool returnFocus) {
    if (monitor_) {
        monitor_->cancel();
        monitor_.reset();
    }
    // The members are emptied before the host is called, because that call can move the focus and
    // lead back here; a nested call then finds no popup. The local copies carry the work on.
    const QPointer<QWidget> popup = popupWindow_;
    QWidget* owner = popupOwner_;
    popupWindow_ = nullptr;
    popupOwner_ = nullptr;
    popupOwnerContent_ = nullptr;
    popupValue_.reset();
    if (owner)
        owner->removeEventFilter(this);
    if (popup) {
        popup->removeEventFilter(this);
        host_.dismissAuxiliary(popup, returnFocus);
        popup->hide();
        // Deleted later by the event loop, since the popup's own dismiss callback may still be
        // running.
        popup->deleteLater();
    }
}

void GeneralAdvertisementController::popupWillClose(QWidget* window) {
    if (window && window == popupWindow_)
        dismissPopup(true);
}

// Focus moving between the popup and its owner keeps the popup; any third window takes it down.
void GeneralAdvertisementController::windowBecameKey(QWidget* window) {
    if (popupWindow_ && window != popupWindow_ && window != popupOwner_)
        dismissPopup(false);
    maybeShowStartup();
}

bool GeneralAdvertisementController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == popupWindow_ && event->type() == QEvent::Close) {
        // After the close has been accepted: the popup is then gone from the screen.
        QMetaObject::invokeMethod(
            this,
            [self = QPointer(this), window = QPointer<QWidget>(popupWindow_)] {
                if (self && window)
                    self->popupWillClose(window);
            },
            Qt::QueuedConnection);
    } else if (watched == popupOwner_) {
        switch (event->type()) {
        case QEvent::Close:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            // The event arrives before the window has finished changing, so the state is judged
            // once the event loop runs again. A close the owner refused or a mere maximising
            // leaves it usable, and the popup stays.
            QMetaObject::invokeMethod(
                this,
                [self = QPointer(this)] {
                    if (self && self->popupWindow_ && !usable(self->popupOwner_))
                        self->dismissPopup(false);
                },
                Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Without a visible source window there is nothing to present the editor above, and it is not
// created either.
void GeneralAdvertisementController::showSettings(QWidget* sourceWindow) {
    if (!sourceWindow || !sourceWindow->isVisible())
        return;
    if (!editor_)
        editor_ = std::make_unique<GeneralAdvertisementEditor>(*this);
    host_.presentAuxiliary(editor_->window(), sourceWindow);
}

} // namespace zavo
