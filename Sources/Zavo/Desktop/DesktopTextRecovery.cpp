// The text of a display that went away while it was being typed: finished or cancelled in a window of
// its own, on a display that is still there.
#include "Desktop/DesktopTextRecovery.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Desktop/DesktopController.h"
#include "Desktop/DesktopHost.h"
#include "Desktop/DesktopOverlayPanel.h"
#include "Desktop/WindowLevel.h"
#include "Foundation/ProgramNames.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Localization/Localizer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace zavo {

// The window's close button asks the controller first; a refused close leaves the window up.
class RecoveryWindow : public ProductPageView {
public:
    // The window is owned by the controller it refers to, so the reference holds for the window's
    // whole life.
    explicit RecoveryWindow(DisconnectedDesktopInput& input) : input_(input) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        // The controller is closing the window itself: it has already returned the canvas and
        // reports the end on its own. Asking again or scheduling closed() would repeat that work.
        if (input_.dismissing_) {
            event->accept();
            return;
        }
        if (!input_.shouldClose()) {
            event->ignore();
            return;
        }
        event->accept();
        // Deferred: the close handler may release this window.
        QTimer::singleShot(0, &input_, [input = &input_] { input->closed(); });
    }

private:
    DisconnectedDesktopInput& input_;
};

namespace {

// The host's localizer comes first; the kit's translation serves a host that has none.
QString translated(const DesktopController& desktop, const QString& key) {
    if (const Localizer* localizer = desktop.host().localizer())
        return localizer->string(key);
    return KitServices::current().tr(key);
}

// Leaves 48 points free in each direction, within fixed limits. An available area of 800 by 600
// gives 752 by 552, while the fallback of 900 by 650 gives 820 by 602. The lower limits equal the
// window's minimum size.
QSize contentSize() {
    QRect frame(0, 0, 900, 650);
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        frame = primary->availableGeometry();
    else if (!QGuiApplication::screens().isEmpty())
        frame = QGuiApplication::screens().first()->availableGeometry();
    return QSize(std::clamp(frame.width() - 48, 360, 820), std::clamp(frame.height() - 48, 300, 620));
}

} // namespace

// Builds the window and then moves the overlay's live canvas into it, so the open text session
// goes on in the same widget. `desk` is kept by reference and must outlive this object, which
// gives the canvas back to its panel.
DisconnectedDesktopInput::DisconnectedDesktopInput(DesktopController& desktop, std::uint32_t display,
                                                   DesktopScreen& desk)
    : desktop_(&desktop), display_(display), desk_(desk) {
    auto* window = new RecoveryWindow(*this);
    window_.reset(window);
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMaximizeButtonHint);
    const QString name =
        desk.screen.name.isEmpty() ? QStringLiteral("Display ") + QString::number(display) : desk.screen.name;
    window->setWindowTitle(translated(desktop, titleKey) + QStringLiteral(" · ") + name);
    window->setObjectName(QStringLiteral("desktop-disconnected-input-") + QString::number(display));
    window->setMinimumSize(360, 300);
    window->resize(contentSize());

    auto* explanation = new QLabel(translated(desktop, explanationKey));
    explanation->setWordWrap(true);
    QFont font = explanation->font();
    font.setPointSizeF(13);
    explanation->setFont(font);
    explanation->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("disconnected-input-scroll"));
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area must not resize the canvas to its viewport: the canvas keeps the display's
    // size and scrolls when the window is smaller.
    scroll_->setWidgetResizable(false);
    QPalette palette = scroll_->palette();
    palette.setColor(QPalette::Window, Qt::white);
    scroll_->setPalette(palette);
    scroll_->setBackgroundRole(QPalette::Window);

    // Button and notice callbacks hold this weak pointer, since any of them may come after the
    // controller was released.
    const QPointer<DisconnectedDesktopInput> self(this);
    ActionButton* cancel = commandTextButton(cancelKey, QStringLiteral("xmark"), [self] {
        if (self)
            self->resolve(true);
    });
    cancel->setObjectName(QStringLiteral("disconnected-input-cancel"));
    ActionButton* finish = commandPrimaryButton(finishKey, QStringLiteral("checkmark"), [self] {
        if (self)
            self->resolve(false);
    });
    finish->setObjectName(QStringLiteral("disconnected-input-finish"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(cancel, 0, Qt::AlignVCenter);
    buttons->addWidget(finish, 0, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(explanation);
    layout->addWidget(scroll_, 1);
    layout->addLayout(buttons);

    // The overlay stays, empty, while its canvas is here; the canvas keeps its size so the whole
    // drawing scrolls around the text.
    CanvasView* canvas = desk_.canvas;
    const QSize size = canvas->size();
    // QScrollArea::setWidget turns on automatic background filling for its widget, so the
    // overlay's setting is saved first and restored in returnCanvas.
    canvasFilledBackground_ = canvas->autoFillBackground();
    canvas->setParent(nullptr);
    // The scroll area now owns the canvas and would delete it along with the window. returnCanvas
    // must therefore run before the window is destroyed.
    scroll_->setWidget(canvas);
    canvas->resize(size);
    // Changing a widget's parent hides it, so it has to be shown again.
    canvas->show();

    platform::WindowLevel::set(window, platform::WindowLevel::desktopRecovery);
    platform::WindowLevel::setOnAllDesktops(window);

    // Listens to this canvas alone. It catches a text session that ends by some way other than the
    // window's buttons, and inputChanged then closes the window.
    observation_ = desktop.host().notifications().addObserver(CanvasView::canvasEditingControlsDidChange,
                                                              canvas, this, [self](const Notification&) {
                                                                  // Looked at once the change that posted the
                                                                  // notice is complete.
                                                                  QTimer::singleShot(0, self.data(), [self] {
                                                                      if (self)
                                                                          self->inputChanged();
                                                                  });
                                                              });
}

DisconnectedDesktopInput::~DisconnectedDesktopInput() {
    if (desktop_)
        desktop_->host().notifications().removeObserver(observation_);
    // The canvas belongs to the overlay: it leaves before the window that shows it goes.
    returnCanvas();
    dismissing_ = true;
    window_.reset();
}

// Serves the first opening and also each refused finish or close, where it brings the window and
// the unfinished input back to the user.
void DisconnectedDesktopInput::show() {
    QWidget* window = window_.get();
    // A window that is already up keeps the place the user gave it; centring is for a hidden one.
    if (!window->isVisible()) {
        // Centred on the screen it opens on.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect available = screen->availableGeometry();
            window->move(available.center() - QPoint(window->width() / 2, window->height() / 2));
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
    // Applies the layout at once, because ensureVisible below depends on the viewport's final
    // size.
    window->layout()->activate();
    CanvasView* canvas = desk_.canvas;
    // The canvas is back in its overlay, so there is nothing here to scroll to or focus.
    if (returnedCanvas_)
        return;
    if (canvas->textSession()) {
        const Rect frame = canvas->textEditorFrame();
        const Point origin = canvas->textEditorToCanvas({0, 0});
        // ensureVisible takes a point and margins, so the editor's centre is passed with half its
        // size plus 16. An editor of 200 by 40 at 500, 300 gives the point 600, 320 with margins
        // 116 and 36, which asks for 484 to 716 across and 284 to 356 down.
        scroll_->ensureVisible(int(origin.x + frame.width() / 2), int(origin.y + frame.height() / 2),
                               int(frame.width() / 2) + 16, int(frame.height() / 2) + 16);
    }
    canvas->setFocus(Qt::OtherFocusReason);
}

// True means the input was settled and the window dismissed; false means the canvas refused and
// the window is shown again. After dismiss() the session has let go of this object, so only a
// constant is returned.
bool DisconnectedDesktopInput::resolve(bool cancel) {
    CanvasView& canvas = *desk_.canvas;
    // An open property field has to finish first on both paths, so even a cancel can be refused
    // here.
    if (!canvas.finishPropertyFieldEditing(nullptr)) {
        show();
        return false;
    }
    if (cancel) {
        if (canvas.textSession())
            canvas.acceptComposition();
        canvas.cancelText();
        dismiss();
        return true;
    }
    // Text still being composed by an input method is taken into the session first, so finishText
    // works on all that was typed.
    if (canvas.textSession())
        canvas.acceptComposition();
    if (!canvas.finishText()) {
        show();
        return false;
    }
    dismiss();
    return true;
}

// The close button finishes the text as the finish button does; it does not cancel. The property
// field goes first, and if it refuses, finishText is not tried.
bool DisconnectedDesktopInput::shouldClose() {
    CanvasView& canvas = *desk_.canvas;
    if (canvas.finishPropertyFieldEditing(nullptr) && canvas.finishText())
        return true;
    show();
    return false;
}

// Runs one turn after the window accepted its close, so the window needs no closing here: the
// canvas goes home and the session is told.
void DisconnectedDesktopInput::closed() {
    returnCanvas();
    if (desktop_)
        desktop_->disconnectedInputClosed(display_, this);
}

// The canvas leaves before the window closes, and the flag is raised before close(), so closeEvent
// accepts without trying to finish the text. An open text session therefore survives and goes on
// in the overlay.
void DisconnectedDesktopInput::dismiss() {
    returnCanvas();
    dismissing_ = true;
    window_->close();
    // The session may release this controller here: nothing is touched afterwards.
    if (desktop_)
        desktop_->disconnectedInputClosed(display_, this);
}

// Works once: dismiss() and closed() call it, and the destructor calls it again for an object
// released without either.
void DisconnectedDesktopInput::returnCanvas() {
    if (returnedCanvas_)
        return;
    returnedCanvas_ = true;
    // takeWidget ends the scroll area's ownership; the overlay's panel becomes the parent again
    // below.
    QWidget* canvas = scroll_->takeWidget();
    if (!canvas)
        return;
    const QSize size = canvas->size();
    canvas->setAutoFillBackground(canvasFilledBackground_);
    canvas->setParent(desk_.panel.get());
    // The canvas fills its overlay from the top left corner at the size it had. It is shown
    // explicitly because the new parent left it hidden.
    canvas->setGeometry(QRect(QPoint(0, 0), size));
    canvas->show();
}

void DisconnectedDesktopInput::inputChanged() {
    // The notice is handled a turn late, when resolve() may already have returned the canvas. The
    // first test keeps that from dismissing twice.
    if (!returnedCanvas_ && !desk_.canvas->textSession())
        dismiss();
}

// ---- the session's side

DisconnectedDesktopInput* DesktopController::disconnectedInput(std::uint32_t display) const {
    const auto found = disconnectedInputs_.find(display);
    return found == disconnectedInputs_.end() ? nullptr : found->second.get();
}

// Opens a window only for a screen the session still holds, whose display is disconnected and
// whose text is still open. The deferred call runs all these tests again, since the display may
// have come back by then.
void DesktopController::showDisconnectedInput(std::uint32_t display) {
    if (modalUp()) {
        // Deferred, never dropped: asked again once the dialogs are gone.
        const QPointer<DesktopController> self(this);
        host_.deferUntilModalsFinish([self, display] {
            if (self)
                self->showDisconnectedInput(display);
        });
        return;
    }
    DesktopScreen* desk = screen(display);
    if (!desk)
        return;
    for (const DesktopDisplayState& state : platform_->displays())
        if (state.number == display)
            return;
    if (!desk->canvas->textSession())
        return;
    // One window per display: a repeated request brings up the existing one, because the canvas
    // can be in one place only.
    if (DisconnectedDesktopInput* existing = disconnectedInput(display)) {
        existing->show();
        return;
    }
    auto input = std::make_unique<DisconnectedDesktopInput>(*this, display, *desk);
    DisconnectedDesktopInput& shown = *input;
    // Stored before it is shown, so a lookup made while the window opens already finds it.
    disconnectedInputs_[display] = std::move(input);
    shown.show();
    post();
}

void DesktopController::disconnectedInputClosed(std::uint32_t display,
                                                const DisconnectedDesktopInput* input) {
    const auto found = disconnectedInputs_.find(display);
    // The entry must still hold this very controller. A second report from it, or one made after
    // another took its place, changes nothing.
    if (found == disconnectedInputs_.end() || found->second.get() != input)
        return;
    // Released on the next turn: the caller is still running on it.
    QObject* leaving = found->second.release();
    disconnectedInputs_.erase(found);
    leaving->deleteLater();
    post();
    host_.scheduleDraftSave();
    // The overlays let the keyboard go while the rescued text was finished in its window: with the
    // window gone, it comes back to the session as its state asks.
    restoreInputFocus(std::nullopt);
}

// Stops at the first disconnected display with open text, so one call brings up at most one
// window.
void DesktopController::showBlockedDisconnectedInput() {
    std::set<std::uint32_t> connected;
    for (const DesktopDisplayState& state : platform_->displays())
        connected.insert(state.number);
    for (const auto& [number, desk] : screens_)
        if (!connected.count(number) && desk->canvas->textSession()) {
            showDisconnectedInput(number);
            return;
        }
}

// Works in two passes because dismiss() leads back to disconnectedInputClosed, which erases the
// entry from the map being walked. The collected pointers stay valid, since deletion waits for a
// later turn.
void DesktopController::dismissResolvedDisconnectedInputs() {
    std::vector<DisconnectedDesktopInput*> resolved;
    // at() throws for an unknown number, so a screen must stay in `screens_` as long as its
    // recovery window is in the map.
    for (const auto& [number, input] : disconnectedInputs_)
        if (!screens_.at(number)->canvas->textSession())
            resolved.push_back(input.get());
    for (DisconnectedDesktopInput* input : resolved)
        input->dismiss();
}

// Collects first and dismisses afterwards, since each dismissal erases a map entry. True tells the
// caller that at least one canvas went back to its overlay.
bool DesktopController::dismissReturnedDisplays() {
    // A display that came back takes its canvas back with the text still open.
    std::vector<DisconnectedDesktopInput*> returned;
    for (const auto& [number, input] : disconnectedInputs_)
        if (isConnected(number))
            returned.push_back(input.get());
    for (DisconnectedDesktopInput* input : returned)
        input->dismiss();
    return !returned.empty();
}

} // namespace zavo
