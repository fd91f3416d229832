// The overlay window's level: lowered while a window of the task or an alert must show above it, back at
// the capture level once the user returns to the overlay.
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Desktop/WindowLevel.h"
#include "Input/InputFocus.h"
#include "Input/KeyboardGrab.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Region/RegionCaptureOverlay.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <utility>

namespace zavo {

using platform::WindowLevel;

namespace {

QWidget* widgetOf(const QWindow* window) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window)
            return widget;
    return nullptr;
}

// Tells of every pop-up (a menu, a list of choices) shown or hidden in the program.
class PopupWatch : public QObject {
public:
    PopupWatch(QObject* owner, std::function<void(bool)> changed)
        : QObject(owner), changed_(std::move(changed)) {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->windowType() == Qt::Popup)
            changed_(event->type() == QEvent::Show);
        return false;
    }

private:
    std::function<void(bool)> changed_;
};

} // namespace

bool RegionCaptureOverlay::isLive() const {
    return !invalidated_ && (!commandBar_->isLive || commandBar_->isLive());
}

void RegionCaptureOverlay::connectPanelLevel() {
    const QPointer<RegionCaptureOverlay> self(this);
    canvas_->onInteraction = [self] {
        if (self)
            self->restorePanelLevel();
    };
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [self](QWindow* focus) {
        if (self)
            self->focusChanged(focus);
    });
    new PopupWatch(this, [self](bool shown) {
        if (self)
            self->popupShown(shown);
    });
}

void RegionCaptureOverlay::popupShown(bool shown) {
    if (invalidated_)
        return;
    // A menu over the overlay takes the keys, as any menu does (arrows move in it, Escape closes it):
    // while the overlay holds the grab every key would come to the overlay instead.
    if (shown) {
        if (holdsKeyboard_) {
            lendKeyboard();
            keyboardLentToPopup_ = true;
        }
        return;
    }
    // Looked at once the menu has gone and its command has run: a command that opened a window above the
    // overlay lowered it, and the keyboard stays lent to that window until the user comes back.
    const QPointer<RegionCaptureOverlay> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->keyboardLentToPopup_ || QApplication::activePopupWidget())
            return;
        self->keyboardLentToPopup_ = false;
        if (WindowLevel::of(self->window()) == WindowLevel::capturePanel)
            self->restorePanelLevel();
    });
}

void RegionCaptureOverlay::lowerPanel() {
    if (invalidated_)
        return;
    WindowLevel::setInPlace(window(), WindowLevel::normal);
    // X11 sends every key to the grabbing window: the window opened above the overlay could not be typed
    // in while the overlay holds the keyboard.
    lendKeyboard();
}

void RegionCaptureOverlay::lendKeyboard() {
    if (!holdsKeyboard_)
        return;
    holdsKeyboard_ = false;
    keyboardLent_ = true;
    // Lent to the program's own windows alone: the frozen screen still stands under them, and a key
    // that reached another program (its window raised by the switcher, or opened meanwhile and hidden
    // under the overlay) would be typed where the user cannot see.
    platform::KeyboardGrab::lend(this);
}

void RegionCaptureOverlay::restorePanelLevel() {
    if (!isLive() || ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget())
        return;
    if (WindowLevel::of(window()) != WindowLevel::capturePanel)
        WindowLevel::setInPlace(window(), WindowLevel::capturePanel);
    if (keyboardLent_ && isVisible()) {
        keyboardLent_ = false;
        platform::KeyboardGrab::hold(this);
        holdsKeyboard_ = true;
    }
}

void RegionCaptureOverlay::focusChanged(QWindow* focus) {
    if (invalidated_ || !focus)
        return;
    if (focus == window()->windowHandle()) {
        // Taking the keyboard back is a grab, which the toolkit reports as the overlay becoming active
        // although the input focus stays on the lent window; letting it go again reports that window.
        // Answering those reports, the overlay and the window would trade the keyboard for ever: a lent
        // keyboard comes back when the overlay really gets the input focus (or its canvas is touched).
        if (keyboardLent_ && platform::InputFocus::isOn(window()) == false)
            return;
        restorePanelLevel();
        return;
    }
    // The user turned to a window the task opened above the overlay (its layers, its inspector...): the
    // keyboard goes with them until they come back to the overlay.
    const EditingAuxiliaryPresentation* presentation = EditingAuxiliaryPresentation::binding(widgetOf(focus));
    if (presentation && presentation->owner() == window())
        lendKeyboard();
}

} // namespace zavo
