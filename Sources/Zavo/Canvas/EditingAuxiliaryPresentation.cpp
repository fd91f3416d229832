/*
 * Keeps an auxiliary window attached to an owner window: placed by it, held one level above it,
 * hidden when focus moves to an unrelated window of the program, closed along with the owner. The
 * presentation object is a direct child of the auxiliary window, which is how the static functions
 * find it again. present() starts a showing, detach() ends it but leaves the object ready for
 * another, and windowClosed() ends the association. Delayed work remembers focusEpoch_ and does
 * nothing once that has changed. While a window is presented, a shared timer also checks for
 * changes of visibility, owner state and level.
 */
#include "Canvas/EditingAuxiliaryPresentation.h"

#include "Canvas/CanvasView.h"
#include "Desktop/WindowFrame.h"
#include "Desktop/WindowLevel.h"
#include "Kit/ProductNativeModalPresentation.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace zavo {

using platform::WindowFrame;
using platform::WindowLevel;

namespace {

// Canvas -> its registered input windows. Kept here until the canvas carries the table itself.
QHash<const CanvasView*, QList<QPointer<QWidget>>>& inputTable() {
    // The canvas pointer serves only as a key and is not dereferenced through the table. The
    // windows are held weakly, so a destroyed one leaves a null entry that readers must skip.
    static QHash<const CanvasView*, QList<QPointer<QWidget>>> table;
    return table;
}

QWidget* widgetOf(QWindow* window) {
    if (!window)
        return nullptr;
    // Answers null for a QWindow that backs no top-level widget, so callers must accept null.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window)
            return widget;
    return nullptr;
}

// The window a window is attached to: its parent widget's window, else its transient parent.
QWidget* parentWindow(const QWidget* window) {
    if (QWidget* parent = window->parentWidget())
        return parent->window();
    if (const QWindow* handle = window->windowHandle())
        return widgetOf(handle->transientParent());
    return nullptr;
}

// Qt still reports a minimized window as visible, hence the separate test.
bool usable(const QWidget* owner) {
    return owner && owner->isVisible() && !owner->isMinimized();
}

} // namespace

// Two independent sources: the counted native modals and Qt's own modal widget. Either one holds
// back presenting, focus return and dismissal on a focus change.
bool EditingAuxiliaryPresentation::modalPresent() {
    return ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget() != nullptr;
}

// The window becomes the QObject parent and so owns this object. Its level is read here, before
// synchronizeLevel() raises it, because detach() restores that value.
EditingAuxiliaryPresentation::EditingAuxiliaryPresentation(QWidget* window, QWidget* owner,
                                                           CanvasView* canvas, bool registerInput,
                                                           Companions companions)
    : QObject(window), window_(window), owner_(owner), canvas_(canvas), companions_(std::move(companions)),
      registerInput_(registerInput), originalLevel_(WindowLevel::of(window)) {
    window->installEventFilter(this);
    owner->installEventFilter(this);
    const QPointer<EditingAuxiliaryPresentation> self(this);
    // An owner can be deleted without receiving a close event, which the event filter would miss.
    connect(owner, &QObject::destroyed, this, [self] {
        if (self)
            self->ownerClosed();
    });
    // A null focus window means that no window of this program has the focus, for example after a
    // switch to another program. That alone does not dismiss the auxiliary window.
    focusConnection_ = connect(qApp, &QGuiApplication::focusWindowChanged, this, [self](QWindow* focus) {
        if (self && focus)
            self->keyChanged(widgetOf(focus));
    });
}

CanvasView* EditingAuxiliaryPresentation::canvas() const {
    return canvas_;
}

// The search stops at direct children, so a presentation attached to a widget nested inside this
// window is not mistaken for its own.
EditingAuxiliaryPresentation* EditingAuxiliaryPresentation::binding(const QWidget* window) {
    return window ? window->findChild<EditingAuxiliaryPresentation*>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

bool EditingAuxiliaryPresentation::present(QWidget* window, QWidget* owner, CanvasView* canvas,
                                           bool registerInput, Companions companions) {
    if (!window || window == owner || !usable(owner))
        return false;
    // The same owner, canvas and registration reuse the existing object, with its remembered
    // placement and the companions it already holds. Any difference replaces it.
    if (auto* existing = binding(window)) {
        if (existing->owner_ == owner && existing->canvas_ == canvas &&
            existing->registerInput_ == registerInput)
            return existing->present();
        // This must come before the new object is built: it puts back the original level, which
        // the constructor then reads. Otherwise the raised level would be recorded as the original
        // one.
        existing->detach(false, true);
        existing->deleteLater();
        // deleteLater() acts only later, so unparenting takes the old object out of binding()'s
        // reach at once.
        existing->setParent(nullptr);
    }
    auto* presentation =
        new EditingAuxiliaryPresentation(window, owner, canvas, registerInput, std::move(companions));
    return presentation->present();
}

void EditingAuxiliaryPresentation::dismiss(QWidget* window, bool returnFocus) {
    if (!window)
        return;
    window->hide();
    // The input registration is kept, so a dismissed window still appears in inputWindows() and
    // can be presented again.
    if (auto* presentation = binding(window))
        presentation->detach(returnFocus, false);
}

QList<QWidget*> EditingAuxiliaryPresentation::inputWindows(const CanvasView* canvas) {
    QList<QWidget*> windows;
    for (const QPointer<QWidget>& window : inputTable().value(canvas))
        if (window)
            windows.append(window);
    return windows;
}

void EditingAuxiliaryPresentation::closeInputWindows(const CanvasView* canvas) {
    // inputWindows() returns its own list, so the removals below do not disturb this loop.
    for (QWidget* auxiliary : inputWindows(canvas)) {
        // Removing first also clears inputRegistered_, so the detach() that follows the close
        // leaves the table alone.
        removeInputWindow(canvas, auxiliary);
        if (auto* presentation = binding(auxiliary))
            presentation->ownerClosed();
        else
            auxiliary->close();
    }
}

void EditingAuxiliaryPresentation::closeOwnedBy(const QWidget* owner) {
    if (!owner)
        return;
    // A window closing may take others with it (its companions): each is looked at only while it lives.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows.append(window);
    // Only visible windows are closed; one that was dismissed earlier keeps its association.
    for (const QPointer<QWidget>& window : windows)
        if (EditingAuxiliaryPresentation* presentation = window ? binding(window) : nullptr;
            presentation && presentation->owner_ == owner && window->isVisible())
            presentation->ownerClosed();
}

void EditingAuxiliaryPresentation::addInputWindow(const CanvasView* canvas, QWidget* window) {
    if (!canvas || !window)
        return;
    // Indexing creates the list for a canvas seen for the first time. An entry added here does not
    // set inputRegistered_, so detach() will not remove it by itself; removeInputWindow() does.
    QList<QPointer<QWidget>>& windows = inputTable()[canvas];
    if (!windows.contains(window))
        windows.append(window);
}

void EditingAuxiliaryPresentation::removeInputWindow(const CanvasView* canvas, QWidget* window) {
    auto found = inputTable().find(canvas);
    if (found != inputTable().end()) {
        // Dead entries are dropped in the same pass, and a list left empty is erased so that the
        // canvas leaves no key behind.
        found->removeIf([window](const QPointer<QWidget>& entry) { return !entry || entry == window; });
        if (found->isEmpty())
            inputTable().erase(found);
    }
    if (auto* presentation = binding(window); presentation && presentation->canvas_ == canvas)
        presentation->inputRegistered_ = false;
}

void EditingAuxiliaryPresentation::place() {
    // The owner where it stands now: one mapped a moment ago may have been put somewhere the toolkit has
    // not been told of yet.
    const QRect ownerFrame = WindowFrame::onScreen(owner_);
    // No screen is found when the owner's centre lies off all of them. The owner's own screen is
    // tried next, then the primary one, and with none at all the owner's frame serves as the
    // bounds.
    const QScreen* screen = QGuiApplication::screenAt(ownerFrame.center());
    if (!screen)
        screen = owner_->screen() ? owner_->screen() : QGuiApplication::primaryScreen();
    const QRect visible = screen ? screen->availableGeometry() : ownerFrame;
    // For a window not yet shown, an owner with an 800x630 frame around an 800x600 client area
    // adds 30 to the height.
    QSize size = window_->frameGeometry().size();
    // A window not shown yet has no decoration; the window manager will give it one like its owner's.
    if (!window_->isVisible())
        size += (ownerFrame.size() - owner_->size()).expandedTo(QSize(0, 0));
    QPoint centred = ownerFrame.center() - QPoint(size.width() / 2, size.height() / 2);
    // A window as tall as its task, centred on it, would hide the task's top and bottom edges, where its
    // title bar or its own closing controls are (a capture result panel's Cancel): it goes beside the task
    // instead, on the side with more room, the left one on a tie since such controls sit on the right.
    if (size.height() >= ownerFrame.height()) {
        // With an 800x600 owner at (100,100) on a 1920 wide area starting at 0, the left room is
        // 100 and the right room 1919 - 899 = 1020, so a 300x600 window goes to x = 900.
        const int leftRoom = ownerFrame.left() - visible.left();
        const int rightRoom = visible.right() - ownerFrame.right();
        centred.setX(leftRoom >= rightRoom ? ownerFrame.left() - size.width() : ownerFrame.right() + 1);
    }
    // Keeps the window inside the visible area. A window longer than the area, say 1200 in 1080,
    // gets an upper limit of 0 and starts at the minimum edge; the inner max also keeps clamp's
    // bounds in order.
    auto axis = [](int position, int minimum, int extent, int length) {
        return minimum + std::clamp(position - minimum, 0, std::max(extent - length, 0));
    };
    window_->move(axis(centred.x(), visible.left(), visible.width(), size.width()),
                  axis(centred.y(), visible.top(), visible.height(), size.height()));
}

bool EditingAuxiliaryPresentation::present() {
    if (!window_ || !usable(owner_))
        return false;
    if (modalPresent()) {
        // The epoch stays the same while waiting, so a detach, an owner close or a completed
        // showing in between cancels this request. True here means accepted, not yet visible.
        const QUuid epoch = focusEpoch_;
        const QPointer<EditingAuxiliaryPresentation> self(this);
        ProductNativeModalPresentation::deferUntilFinished([self, epoch] {
            if (self && self->focusEpoch_ == epoch)
                self->present();
        });
        return true;
    }
    // Placed once only, so a later showing leaves the window where the user moved it.
    if (!hasBeenPresented_) {
        place();
        hasBeenPresented_ = true;
    }
    focusEpoch_ = QUuid::createUuid();
    presented_ = true;
    closingOwner_ = false;
    if (registerInput_ && !inputRegistered_) {
        if (canvas_)
            inputTable()[canvas_.data()].append(window_);
        inputRegistered_ = true;
    }
    // On X11 a transient window stays above the window it is transient for.
    window_->winId();
    // winId() forces the native windows into being; without them windowHandle() may be null and
    // the transient link could not be made.
    owner_->winId();
    if (window_->windowHandle() && window_->windowHandle()->transientParent() != owner_->windowHandle())
        window_->windowHandle()->setTransientParent(owner_->windowHandle());
    synchronizeLevel();

    const QPointer<QWidget> previousKey = QApplication::activeWindow();
    // Showing and activating can change the focus while this function still runs; keyChanged()
    // ignores that until the flag drops.
    opening_ = true;
    window_->show();
    window_->raise();
    window_->activateWindow();
    EditingAuxiliaryMonitor::shared().track(this);
    const QUuid epoch = focusEpoch_;
    const QPointer<EditingAuxiliaryPresentation> self(this);
    // Activation may settle only after the event loop runs, so it is asked for once more then. It
    // is skipped if the focus has meanwhile gone to an unrelated window; the previously active one
    // is accepted, since the change may simply not have happened yet.
    QMetaObject::invokeMethod(
        this,
        [self, epoch, previousKey] {
            if (!self || !self->presented_ || self->focusEpoch_ != epoch || !self->window_ || !self->owner_ ||
                modalPresent() || !self->window_->isVisible() || !self->owner_->isVisible())
                return;
            QWidget* key = QApplication::activeWindow();
            if (!key || key == self->window_ || key == self->owner_ || key == previousKey ||
                self->belongsToOwner(key)) {
                self->synchronizeLevel();
                self->window_->raise();
                self->window_->activateWindow();
            }
        },
        Qt::QueuedConnection);
    opening_ = false;
    return true;
}

void EditingAuxiliaryPresentation::synchronizeLevel() {
    if (!window_ || !owner_)
        return;
    // Under a native modal the window is kept below it, and under a Qt modal its level is left as
    // it is.
    if (ProductNativeModalPresentation::depth() > 0) {
        ProductNativeModalPresentation::keepBelowModal(window_);
        return;
    }
    if (QApplication::activeModalWidget())
        return;
    // One above the highest of the owner and its visible companions, but at least floatingLevel:
    // with the owner at 5 and a companion at 7 it asks for 8.
    int highest = WindowLevel::of(owner_);
    if (companions_)
        for (QWidget* companion : companions_())
            if (companion && companion->isVisible())
                highest = std::max(highest, WindowLevel::of(companion));
    // In place: re-showing the window to change its level would also take the focus from the task.
    WindowLevel::setInPlace(window_, std::max(highest + 1, floatingLevel));
}

bool EditingAuxiliaryPresentation::belongsToOwner(const QWidget* candidate) const {
    if (!candidate)
        return false;
    if (candidate == window_ || candidate == owner_)
        return true;
    if (companions_)
        for (QWidget* companion : companions_())
            if (companion == candidate)
                return true;
    // Climbs parents and transient parents, so a popup of a dialog of the owner counts as
    // belonging. The set stops the walk if the links form a loop.
    QSet<const QWidget*> seen{candidate};
    for (const QWidget* current = parentWindow(candidate); current; current = parentWindow(current)) {
        if (current == owner_ || current == window_)
            return true;
        if (seen.contains(current))
            return false;
        seen.insert(current);
    }
    return false;
}

void EditingAuxiliaryPresentation::keyChanged(QWidget* key) {
    if (!presented_ || opening_ || modalPresent() || !key)
        return;
    if (belongsToOwner(key)) {
        synchronizeLevel();
        return;
    }
    if (window_)
        window_->hide();
    // Focus stays with the window the user chose, and the input registration is kept for a later
    // present().
    detach(false, false);
}

void EditingAuxiliaryPresentation::detach(bool returnFocus, bool releaseInput) {
    if (!window_) {
        presented_ = false;
        return;
    }
    const bool wasPresented = presented_;
    presented_ = false;
    // Cancels a queued activation or a deferred present() that still holds the old epoch.
    focusEpoch_ = QUuid::createUuid();
    if (window_->windowHandle())
        window_->windowHandle()->setTransientParent(nullptr);
    WindowLevel::set(window_, originalLevel_);
    if (releaseInput && inputRegistered_) {
        if (canvas_)
            inputTable()[canvas_.data()].removeAll(window_);
        inputRegistered_ = false;
    }
    if (returnFocus && wasPresented && !closingOwner_ && !modalPresent() && usable(owner_)) {
        QWidget* key = QApplication::activeWindow();
        // Focus is handed back only if it is nowhere or still within the pair; a third window that
        // has become active keeps it.
        if (!key || key == window_ || key == owner_) {
            owner_->raise();
            owner_->activateWindow();
            if (canvas_ && canvas_->window() == owner_)
                canvas_->setFocus();
        }
    }
}

void EditingAuxiliaryPresentation::ownerClosed() {
    // Set before the close, so that windowClosed() does not send focus back to an owner that is
    // going away. present() clears it.
    closingOwner_ = true;
    focusEpoch_ = QUuid::createUuid();
    if (window_)
        window_->close();
}

void EditingAuxiliaryPresentation::windowClosed() {
    detach(!closingOwner_, true);
    // The association ends: the presentation goes with it.
    deleteLater();
}

bool EditingAuxiliaryPresentation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        const QPointer<EditingAuxiliaryPresentation> self(this);
        const QPointer<QObject> target(watched);
        // Act once the close went through: a window may still refuse it.
        QMetaObject::invokeMethod(
            this,
            [self, target] {
                if (!self)
                    return;
                auto* widget = qobject_cast<QWidget*>(target.data());
                if (widget && widget->isVisible())
                    return;
                // A null target can be read as the owner: deleting the auxiliary window would have
                // deleted this child object as well.
                if (target == self->owner_ || !target)
                    self->ownerClosed();
                else if (target == self->window_)
                    self->windowClosed();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

EditingAuxiliaryMonitor& EditingAuxiliaryMonitor::shared() {
    static auto* monitor = new EditingAuxiliaryMonitor();
    return *monitor;
}

void EditingAuxiliaryMonitor::track(EditingAuxiliaryPresentation* presentation) {
    if (!bindings_.contains(presentation))
        bindings_.append(presentation);
    if (!timer_) {
        timer_ = new QTimer(this);
        timer_->setInterval(200);
        timer_->setTimerType(Qt::CoarseTimer);
        connect(timer_, &QTimer::timeout, this, &EditingAuxiliaryMonitor::refresh);
        timer_->start();
    }
}

void EditingAuxiliaryMonitor::refresh() {
    bindings_.removeIf([](const QPointer<EditingAuxiliaryPresentation>& p) { return !p; });
    // During a modal, levels and visibility are left untouched; the checks resume on a later tick.
    if (ProductNativeModalPresentation::depth() == 0 && !QApplication::activeModalWidget()) {
        // Works on a copy, because closing or hiding a window can run code that calls track() and
        // changes the list.
        for (const QPointer<EditingAuxiliaryPresentation>& presentation : QList(bindings_)) {
            if (!presentation || !presentation->presented_ || !presentation->window_)
                continue;
            QWidget* window = presentation->window_;
            if (!presentation->owner_) {
                presentation->closingOwner_ = true;
                window->close();
            } else if (!usable(presentation->owner_)) {
                window->hide();
                presentation->detach(false, false);
            } else if (window->isVisible()) {
                presentation->synchronizeLevel();
            } else {
                // The window was hidden by other means than dismiss(), so the showing is ended
                // here and focus may return to the owner.
                presentation->detach(true, false);
            }
        }
    }
    const bool anyPresented =
        std::any_of(bindings_.begin(), bindings_.end(), [](const auto& p) { return p && p->presented(); });
    if (!anyPresented && timer_) {
        timer_->stop();
        // This runs inside the timer's own signal, so the timer is deleted later. The null pointer
        // makes the next track() start a new one.
        timer_->deleteLater();
        timer_ = nullptr;
    }
}

} // namespace zavo
