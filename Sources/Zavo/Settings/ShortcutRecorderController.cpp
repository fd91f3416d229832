/*
 * Runs a modal sheet that captures a key combination for one global action and hands it to the
 * HotKeyManager on confirmation. show() builds the sheet, hooks the manager and filters the
 * application's events; handle() turns key events into calls to preview() or confirm(), or shows
 * the modifiers being held. preview() keeps the choice in pendingBinding_ and checks it, and
 * setState() then brings status line, buttons and capture field in line with the state. Only
 * confirm() stores anything. finish() undoes the hooks and reports completion, and the saving
 * state holds off cancelling, closing and further input meanwhile.
 */
#include "Settings/ShortcutRecorderController.h"

#include "Input/LocalKeyMonitor.h"
#include "Kit/ActionButton.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPalette.h"
#include "Localization/Localizer.h"
#include "Preferences/SharedLocalizer.h"
#include "Settings/HotKeyError.h"
#include "Settings/HotKeyManager.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace zavo {

namespace {

// Positions in the numbering that keyCodeOf() returns, so handle() can compare them with a key
// from either of its two sources.
constexpr std::uint32_t escapeKey = 53;
constexpr std::uint32_t tabKey = 48;
constexpr std::uint32_t returnKey = 36;
constexpr std::uint32_t deleteKey = 51;
constexpr std::uint32_t forwardDeleteKey = 117;

// The localizer installed in KitServices wins; the shared one serves when none is installed. It is
// looked up on each call, so a later installation takes effect.
const Localizer& activeLocalizer() {
    const Localizer* installed = KitServices::current().localizer;
    return installed ? *installed : sharedLocalizer();
}

// The stored bit of a modifier key itself; 0 for any other key.
std::uint32_t modifierOfKey(int key) {
    switch (key) {
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return KeyBinding::command;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return KeyBinding::option;
    case Qt::Key_Control:
        return KeyBinding::control;
    case Qt::Key_Shift:
        return KeyBinding::shift;
    default:
        return 0;
    }
}

// The stored position of the key; the few keys the recorder itself answers are also known by their Qt
// key, for keyboards whose events carry no position.
std::optional<std::uint32_t> keyCodeOf(const QKeyEvent& event) {
    // A position from the event itself wins. The Qt keys below are consulted only when there is
    // none, and any other key then yields nothing, which handle() swallows.
    if (const auto code = LocalKeyMonitor::keyDown(event).keyCode)
        return code;
    switch (event.key()) {
    case Qt::Key_Escape:
        return escapeKey;
    // Qt reports Shift+Tab as Key_Backtab, so both must map to Tab for backward focus movement to
    // be recognised.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return tabKey;
    case Qt::Key_Return:
        return returnKey;
    case Qt::Key_Backspace:
        return deleteKey;
    case Qt::Key_Delete:
        return forwardDeleteKey;
    default:
        return std::nullopt;
    }
}

// The sheet never closes by itself: closing or Escape go through the recorder, which knows whether a
// save is under way.
class RecorderPanel : public QDialog {
public:
    using QDialog::QDialog;
    // Set by show(). While it is empty, a close or reject request does nothing and the sheet stays
    // open.
    std::function<void()> onCloseRequest;

protected:
    // Ignoring the event keeps the window up; hiding and deleting it is left to finish(), which
    // the callback may call.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (onCloseRequest)
            onCloseRequest();
    }
    // QDialog calls this for Escape and would hide the dialog. The base is deliberately not
    // called, so the sheet cannot vanish while the recorder still has its hooks installed.
    void reject() override {
        if (onCloseRequest)
            onCloseRequest();
    }
};

// Screen readers meet the capture field as a text field whose value is the shortcut it would save and
// what the recorder says of it.
class CaptureFieldAccessible : public QAccessibleWidget {
public:
    // The cast in text() relies on this constructor accepting nothing but a ShortcutCaptureView.
    explicit CaptureFieldAccessible(ShortcutCaptureView* view)
        : QAccessibleWidget(view, QAccessible::EditableText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return static_cast<const ShortcutCaptureView*>(widget())->accessibleValue;
        return QAccessibleWidget::text(kind);
    }
};

// Returning null for other objects lets Qt go on to its other accessibility factories.
QAccessibleInterface* captureFieldFactory(const QString&, QObject* object) {
    if (auto* view = qobject_cast<ShortcutCaptureView*>(object))
        return new CaptureFieldAccessible(view);
    return nullptr;
}

} // namespace

// ---- ShortcutCaptureView

ShortcutCaptureView::ShortcutCaptureView(QWidget* parent) : QWidget(parent) {
    // A function-local static runs its initializer once, so the factory is installed with the
    // first view and not again for later recorders.
    static const bool accessible = [] {
        QAccessible::installFactory(captureFieldFactory);
        return true;
    }();
    (void)accessible;
    setFocusPolicy(Qt::StrongFocus);
    // Without an input method, key presses arrive as plain key events instead of being taken for
    // text composition.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // A starting colour only; setState() replaces it with the colour of the state and the real
    // appearance.
    presentationColor = ProductColors::forAppearance(false).secondaryLabel;
}

// Held modifiers come first, so the user sees them build up even when a binding is already
// pending. With none held, a missing binding reads as disabled, and a present one goes through the
// display callback if there is one.
QString ShortcutCaptureView::shownText() const {
    if (liveModifiers)
        return KeyBinding::modifierNames(liveModifiers);
    if (!binding)
        return activeLocalizer().string(QStringLiteral("Disabled"));
    return display ? display(*binding) : binding->display({});
}

// 510 is the sheet's width of 550 less its margins of 20 on either side; 82 is the height show()
// fixes.
QSize ShortcutCaptureView::sizeHint() const {
    return {510, 82};
}

bool ShortcutCaptureView::event(QEvent* event) {
    // Taking the override keeps a menu or window shortcut from acting on the combination: it arrives as
    // a key press for the recorder to preview.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void ShortcutCaptureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ProductColors colors = ProductColors::forAppearance(ProductPalette::dark(this));
    // The pen is 2 wide and centred on the outline, so an inset of 1 keeps the whole border inside
    // the widget.
    const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(presentationColor, 2));
    painter.setBrush(colors.controlBackground);
    painter.drawRoundedRect(bounds, 12, 12);

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(24);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const QString text = shownText();
    const QFontMetricsF metrics(font);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    // The badge grows with the text: 28 extra in width leaves 14 on either side, and 16 extra in
    // height leaves 8 above and below.
    const QRectF badge(QPointF(0, 0), QSizeF(textSize.width() + 28, textSize.height() + 16));
    QRectF placed = badge;
    placed.moveCenter(QRectF(rect()).center());
    QColor fill = presentationColor;
    // The badge uses the state's colour at a tenth of its opacity, so the text drawn in the full
    // colour stands out on it.
    fill.setAlphaF(0.1f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(placed, 8, 8);
    painter.setPen(presentationColor);
    painter.drawText(placed, Qt::AlignCenter, text);
}

// ---- ShortcutRecorderController

ShortcutRecorderController::ShortcutRecorderController(HotKeyManager& manager, GlobalAction action,
                                                       QString title, std::function<void()> completion,
                                                       QObject* parent)
    : QObject(parent), manager_(manager), action_(action), titleKey_(std::move(title)),
      completion_(std::move(completion)), originalBinding_([&]() -> std::optional<KeyBinding> {
          // Taken from the configured bindings, not the active ones: a shortcut that is stored but
          // could not be registered still counts as the original. No entry means the action is
          // disabled. The pending binding starts as a copy, which works because originalBinding_
          // is declared before it.
          const auto found = manager.configuredBindings().find(action);
          return found == manager.configuredBindings().end() ? std::nullopt
                                                             : std::optional<KeyBinding>(found->second);
      }()),
      pendingBinding_(originalBinding_) {}

ShortcutRecorderController::~ShortcutRecorderController() {
    if (!finished_ && window_) {
        // Torn down without finishing: leave the manager as the recorder found it, call nobody.
        completion_ = nullptr;
        finish();
    }
}

// Hides QObject::tr, so the texts here go through the application's Localizer and not Qt's
// translators.
QString ShortcutRecorderController::tr(const QString& english) const {
    return activeLocalizer().string(english);
}

// Empty when the action has no factory shortcut; Reset then previews a cleared shortcut, just as
// Clear does.
std::optional<KeyBinding> ShortcutRecorderController::factoryBinding() const {
    const auto& factory = HotKeyManager::defaultBindings();
    const auto found = factory.find(action_);
    return found == factory.end() ? std::nullopt : std::optional<KeyBinding>(found->second);
}

QDialog* ShortcutRecorderController::window() const {
    return window_;
}

ActionButton* ShortcutRecorderController::doneButton() const {
    return done_;
}

ActionButton* ShortcutRecorderController::resetButton() const {
    return reset_;
}

ActionButton* ShortcutRecorderController::clearButton() const {
    return clear_;
}

QString ShortcutRecorderController::statusText() const {
    return status_ ? status_->text() : QString();
}

// Works once per recorder: a second call returns while the sheet is open, and also after finish(),
// when window_ is null again but finished_ stays set.
void ShortcutRecorderController::show(QWidget* parent, bool pendingDisable) {
    if (window_ || finished_)
        return;
    parent_ = parent;

    auto* panel = new RecorderPanel(parent);
    // The sheet must not delete itself on close, as finish() hides it and schedules its deletion.
    panel->setAttribute(Qt::WA_DeleteOnClose, false);
    panel->setWindowModality(Qt::WindowModal);
    panel->setObjectName(QStringLiteral("shortcut-recorder"));
    panel->setWindowTitle(tr(QStringLiteral("Record shortcut")) + QStringLiteral(" \u00b7 ") + tr(titleKey_));
    panel->setFixedSize(550, 304);
    panel->onCloseRequest = [this] {
        if (state_ != State::saving)
            finish();
    };
    // Assigned before the first setState() below, which reads the light or dark appearance from
    // it.
    window_ = panel;

    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);
    auto* heading = new QLabel(tr(titleKey_));
    QFont headingFont = heading->font();
    headingFont.setPixelSize(18);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    stack->addWidget(heading);
    auto* hint = new QLabel(tr(QStringLiteral("Press a combination with Super or Ctrl. Alt with an arrow or "
                                              "function key also works. Escape cancels; confirm to save.")));
    hint->setWordWrap(true);
    QFont small = hint->font();
    small.setPixelSize(12);
    hint->setFont(small);
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::WindowText, ProductPalette::colors(panel).secondaryLabel);
    hint->setPalette(hintPalette);
    stack->addWidget(hint);

    captureView_ = new ShortcutCaptureView;
    captureView_->setObjectName(QStringLiteral("shortcut-capture"));
    captureView_->setAccessibleName(tr(QStringLiteral("Press the new shortcut")));
    captureView_->setFixedHeight(82);
    // Reads bindings through the manager, the same way setState() builds the accessible value, so
    // the visible and the spoken shortcut agree.
    captureView_->display = [this](const KeyBinding& binding) {
        return manager_.display(binding);
    };
    stack->addWidget(captureView_);

    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("shortcut-recorder-status"));
    status_->setWordWrap(true);
    status_->setFont(small);
    stack->addWidget(status_);
    stack->addStretch(1);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // Reset and Clear only change the pending choice; it still takes Done to store it. Passing
    // false for captured tells handle() that no key was pressed to make this choice.
    reset_ =
        new ActionButton(QStringLiteral("Reset"), QString(), [this] { preview(factoryBinding(), false); });
    reset_->setObjectName(QStringLiteral("shortcut-reset"));
    clear_ = new ActionButton(QStringLiteral("Clear"), QString(), [this] { preview(std::nullopt, false); });
    clear_->setObjectName(QStringLiteral("shortcut-clear"));
    // setState() does not disable Cancel, so the check for a save under way has to be made here.
    auto* cancel = new ActionButton(QStringLiteral("Cancel"), QString(), [this] {
        if (state_ != State::saving)
            finish();
    });
    cancel->setObjectName(QStringLiteral("shortcut-cancel"));
    done_ = new ActionButton(QStringLiteral("Done"), QString(), [this] { confirm(); });
    done_->setObjectName(QStringLiteral("shortcut-done"));
    // Tab focus alone means a mouse click on a button leaves the focus in the capture field, where
    // handle() needs it to record the next combination.
    for (ActionButton* button : {reset_.data(), clear_.data(), cancel, done_.data()}) {
        button->setCommandRole(ActionButton::CommandRole::quiet);
        button->setFocusPolicy(Qt::TabFocus);
    }
    row->addWidget(reset_, 0, Qt::AlignVCenter);
    row->addWidget(clear_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(cancel, 0, Qt::AlignVCenter);
    row->addWidget(done_, 0, Qt::AlignVCenter);
    stack->addLayout(row);

    // All views exist by now, so this first setState() reaches every one of them.
    captureView_->binding = pendingBinding_;
    setState(State::waiting, tr(QStringLiteral("Press the new shortcut")));

    manager_.recording = true;
    const QPointer<ShortcutRecorderController> self(this);
    // The manager outlives the sheet and could call this late, hence the guarded pointer. The
    // focus conditions match those in handle(): a combination counts only while the sheet is
    // active and the capture field has the focus.
    manager_.onRecordedBinding = [self](const KeyBinding& binding) {
        // A registered shortcut pressed while recording: the system delivered it as a hot key.
        if (self && self->window_ && QApplication::activeWindow() == self->window_ && self->captureView_ &&
            self->window_->focusWidget() == self->captureView_)
            self->preview(binding, true);
    };
    // Installed on the application, the filter sees events of all its objects before they do, so
    // handle() has to pick out those of the sheet.
    qApp->installEventFilter(this);
    monitoring_ = true;
    inactiveObserver_ = connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                &ShortcutRecorderController::applicationStateChanged);

    panel->show();
    panel->raise();
    panel->activateWindow();
    // handle() records nothing unless this field has the focus, so without this line the first
    // combination would be missed.
    captureView_->setFocus(Qt::OtherFocusReason);
    // Comes after the waiting state was set, which would otherwise overwrite the pending disable
    // and its message.
    if (pendingDisable)
        preview(std::nullopt, false);
}

void ShortcutRecorderController::applicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive)
        return;
    // Finishing waits for the next turn of the event loop, so the sheet is not torn down inside
    // the signal. The state is checked again then, but the application's activity is not:
    // returning at once still ends the recording.
    const QPointer<ShortcutRecorderController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->state_ != State::saving)
            self->finish();
    });
}

bool ShortcutRecorderController::eventFilter(QObject* watched, QEvent* event) {
    if (!finished_ && window_ && watched == window_ && event->type() == QEvent::WindowDeactivate &&
        state_ != State::saving) {
        // The sheet stopped being the key window.
        const QPointer<ShortcutRecorderController> self(this);
        // Deferred so that a brief loss of activation does no harm: if the sheet is active again
        // when the timer fires, recording goes on.
        QTimer::singleShot(0, this, [self] {
            if (self && !self->finished_ && self->state_ != State::saving && self->window_ &&
                !self->window_->isActiveWindow())
                self->finish();
        });
    }
    // A true result stops the event here, so keys the recorder takes do not reach the focused
    // widget.
    return handle(watched, event) || QObject::eventFilter(watched, event);
}

// Returning true means the key is used up; false lets Qt deliver it as usual. The order of the
// tests matters: Escape works from any widget of the sheet, while recording needs the capture
// field focused, and bare Tab, Delete and Return are sorted out before a combination is previewed.
bool ShortcutRecorderController::handle(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    if (finished_ || !window_)
        return false;
    // Only the sheet's own keys; the first delivery (its window, or the widget an event was sent to)
    // decides, so a key is never looked at twice.
    QWidget* widget = qobject_cast<QWidget*>(watched);
    const bool ours =
        widget ? widget->window() == window_ : watched == static_cast<QObject*>(window_->windowHandle());
    if (!ours)
        return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    const std::optional<std::uint32_t> code = keyCodeOf(key);
    const bool press = event->type() == QEvent::KeyPress;

    // Escape before anything else, whatever is held: Command and Escape cancels too.
    if (press && code == escapeKey) {
        // Escape is taken even during a save, where it does nothing, so that it does not reach the
        // dialog.
        if (state_ != State::saving)
            finish();
        return true;
    }
    if (state_ == State::saving)
        return false;
    // With a button focused, keys such as Space belong to that button.
    if (window_->focusWidget() != captureView_)
        return false;

    if (const std::uint32_t modifier = modifierOfKey(key.key())) {
        // The key's own bit is added or removed by hand. Pressing Control may come with no
        // modifiers, and 0 with control added gives control; releasing it may still report
        // control, and taking that bit out gives 0.
        std::uint32_t held = LocalKeyMonitor::storedModifiers(key.modifiers());
        held = press ? held | modifier : held & ~modifier;
        heldModifiers_ = held & KeyBinding::allModifiers;
        // After a captured combination, letting go of the modifiers must not wipe the result. For
        // Ctrl+Shift+K, releasing Shift leaves control held and changes nothing; releasing Ctrl
        // brings the held bits to 0 and clears the flag, so the next modifier press is shown live
        // again.
        if (capturedKey_) {
            if (heldModifiers_ == 0) {
                capturedKey_ = false;
                captureView_->liveModifiers = 0;
                captureView_->update();
            }
            return true;
        }
        captureView_->liveModifiers = heldModifiers_;
        captureView_->update();
        // Neither state enables Done, so a half-pressed combination cannot be confirmed.
        if (heldModifiers_)
            setState(State::modifiersOnly, tr(QStringLiteral("Press a key as well as the modifiers.")));
        else
            setState(State::waiting, tr(QStringLiteral("Press the new shortcut")));
        return true;
    }
    if (!press)
        return false;
    const std::uint32_t modifiers = LocalKeyMonitor::storedModifiers(key.modifiers());
    // Shift is left out on purpose: Tab and Shift+Tab keep moving the focus through the sheet,
    // while Ctrl+Tab goes on to be recorded.
    const bool strong = modifiers & (KeyBinding::control | KeyBinding::option | KeyBinding::command);
    if (code == tabKey && !strong)
        return false;
    // Only the bare keys clear the shortcut. With a modifier, even Shift, they are treated as a
    // combination like any other.
    if (!modifiers && (code == deleteKey || code == forwardDeleteKey)) {
        preview(std::nullopt, false);
        return true;
    }
    // Bare Return acts as Done. confirm() ignores it in states where Done is disabled, but the key
    // is taken either way.
    if (!modifiers && code == returnKey) {
        confirm();
        return true;
    }
    // Holding a combination down previews it once; the repeats are swallowed without validating
    // again.
    if (key.isAutoRepeat())
        return true;
    // A key that has no stored position cannot be a shortcut: taken, and nothing else happens.
    if (!code)
        return true;
    preview(KeyBinding{*code, modifiers}, true);
    return true;
}

// Records the choice first and judges it afterwards, so a refused combination stays visible next
// to the reason. An empty binding means disabling the shortcut and needs no validation. `captured`
// is true when keys produced the choice, and then keeps the release of their modifiers from
// resetting the state.
void ShortcutRecorderController::preview(const std::optional<KeyBinding>& binding, bool captured) {
    if (finished_ || state_ == State::saving)
        return;
    pendingBinding_ = binding;
    capturedKey_ = captured;
    if (captureView_) {
        captureView_->liveModifiers = 0;
        captureView_->binding = binding;
        captureView_->update();
    }
    if (binding) {
        try {
            // Throws HotKeyError when the combination cannot be used. The menu bar, from mainMenu
            // or else found under the parent, is passed along for the search for menu conflicts.
            manager_.validateCandidate(*binding, action_,
                                       mainMenu ? mainMenu()
                                                : (parent_ ? parent_->findChild<QMenuBar*>() : nullptr));
        } catch (const HotKeyError& error) {
            setValidationFailure(error);
            return;
        }
    }
    // What is configured and what is active can differ, so both are compared before a choice is
    // called unchanged.
    const auto& active = manager_.bindings();
    const auto activeBinding = active.find(action_);
    const bool hasActive = activeBinding != active.end();
    const bool failed = manager_.startupFailures.count(action_) > 0;
    if (!binding) {
        // Clearing is a change if anything is stored, active or failed at startup. Only an action
        // with none of these is already disabled, and then there is nothing to confirm.
        if (originalBinding_ || hasActive || failed)
            setState(State::clearPending,
                     tr(QStringLiteral("This shortcut will be disabled when you confirm.")));
        else
            setState(
                State::unchanged,
                tr(QStringLiteral("This shortcut is unchanged. Record a different combination or cancel.")));
        return;
    }
    // Pressing the stored combination again is unchanged only if it is also active and did not
    // fail at startup. If it did fail, the same keys give validChanged, so the user can confirm
    // them to try once more.
    if (binding == originalBinding_ && hasActive && activeBinding->second == *binding && !failed)
        setState(State::unchanged,
                 tr(QStringLiteral("This shortcut is unchanged. Record a different combination or cancel.")));
    else
        setState(State::validChanged, tr(QStringLiteral("Ready. Confirm to save this shortcut.")));
}

// A clash with a menu command or another shortcut gets the conflict state, everything else the
// invalid one. They differ in colour; both leave Done disabled.
void ShortcutRecorderController::setValidationFailure(const HotKeyError& error) {
    const bool conflict =
        error.kind() == HotKeyError::Kind::menuConflict || error.kind() == HotKeyError::Kind::duplicate;
    setState(conflict ? State::conflict : State::invalid, error.localizedDescription(activeLocalizer()));
}

// Goes ahead only in the states that enable Done, so a Return key and a button click obey the same
// rule. Success ends the recorder; failure keeps the sheet open with the reason.
void ShortcutRecorderController::confirm() {
    if (finished_ || state_ == State::saving || !done_ || !doneEnabled(state_))
        return;
    // Set before the manager is called, as this state makes preview(), a second confirm() and the
    // requests to close or cancel return without effect.
    setState(State::saving, tr(QStringLiteral("Saving shortcut…")));
    const QWidget* menu = mainMenu ? mainMenu() : (parent_ ? parent_->findChild<QMenuBar*>() : nullptr);
    try {
        // Validated again because menus or other shortcuts may have changed since the preview. An
        // empty choice skips this and goes to the manager as a request to disable.
        if (pendingBinding_)
            manager_.validateCandidate(*pendingBinding_, action_, menu);
        manager_.set(pendingBinding_, action_);
        finish();
        return;
    } catch (const std::exception& failure) {
        if (pendingBinding_) {
            // Asks whether the combination itself is what is wrong. If so, the user sees the
            // conflict or invalid state and must choose another; if it still passes, the failure
            // lay in saving and is shown as such below.
            try {
                manager_.validateCandidate(*pendingBinding_, action_, menu);
            } catch (const HotKeyError& error) {
                state_ = State::saveFailed; // leaves saving, so the failure can be shown
                setValidationFailure(error);
                return;
            }
        }
        // A HotKeyError brings its own localized text; for other exceptions the what() text is
        // looked up as an English string.
        const auto* hotKeyError = dynamic_cast<const HotKeyError*>(&failure);
        state_ = State::saveFailed;
        setState(State::saveFailed, hotKeyError ? hotKeyError->localizedDescription(activeLocalizer())
                                                : tr(QString::fromUtf8(failure.what())));
    }
}

// saveFailed is included so the same choice can be tried again without pressing it anew.
bool ShortcutRecorderController::doneEnabled(State state) {
    return state == State::validChanged || state == State::clearPending || state == State::saveFailed;
}

QColor ShortcutRecorderController::stateColor(State state, bool dark) {
    switch (state) {
    case State::validChanged:
        return dark ? QColor(48, 209, 88) : QColor(40, 167, 69);
    case State::clearPending:
    case State::conflict:
        return dark ? QColor(255, 159, 10) : QColor(230, 126, 0);
    case State::invalid:
    case State::saveFailed:
        return dark ? QColor(255, 69, 58) : QColor(215, 48, 39);
    case State::saving:
        return ProductColors::forAppearance(dark).systemBlue;
    // These states call for no signal colour and fall through to the neutral secondary one.
    case State::waiting:
    case State::modifiersOnly:
    case State::unchanged:
        break;
    }
    return ProductColors::forAppearance(dark).secondaryLabel;
}

// The one place that turns a state into what is seen and read aloud. It uses pendingBinding_ for
// titles, buttons and the spoken value, so callers must update that first, as preview() does. Each
// view is checked, since the guarded pointers become null once the sheet is gone.
void ShortcutRecorderController::setState(State state, const QString& message) {
    state_ = state;
    const bool dark = window_ && ProductPalette::dark(window_);
    const QColor color = stateColor(state, dark);
    if (status_) {
        status_->setText(message);
        QPalette palette = status_->palette();
        palette.setColor(QPalette::WindowText, color);
        status_->setPalette(palette);
        status_->setAccessibleDescription(message);
        // Changing a label's text is not enough for a screen reader to speak it, so the new
        // message is announced as a value change.
        QAccessibleValueChangeEvent announced(status_.data(), message);
        QAccessible::updateAccessibility(&announced);
    }
    if (done_) {
        const bool enabled = doneEnabled(state);
        done_->setCommandEnabled(enabled);
        // Saving takes precedence. After that, an enabled button with no pending binding can only
        // mean disabling, so clearPending reads "Confirm disable", as does a failed attempt to
        // clear.
        const QString title = state == State::saving        ? tr(QStringLiteral("Saving…"))
                              : enabled && !pendingBinding_ ? tr(QStringLiteral("Confirm disable"))
                                                            : tr(QStringLiteral("Done"));
        done_->setTitle(title);
        done_->setAccessibleName(title);
        done_->setCommandRole(enabled ? ActionButton::CommandRole::primary
                                      : ActionButton::CommandRole::quiet);
        const QColor tint = enabled ? color : ProductColors::forAppearance(dark).secondaryLabel;
        done_->setContentTint([tint](bool) { return tint; });
    }
    if (reset_) {
        const std::optional<KeyBinding> factory = factoryBinding();
        // Reset is off when it would change nothing, which includes the case where both the
        // pending and the factory binding are empty.
        reset_->setCommandEnabled(state != State::saving && pendingBinding_ != factory);
    }
    if (clear_)
        clear_->setCommandEnabled(state != State::saving && pendingBinding_.has_value());
    if (captureView_) {
        captureView_->presentationColor = color;
        // A cleared shortcut, for instance, reads in English as "Disabled. This shortcut will be
        // disabled when you confirm."
        const QString shown =
            pendingBinding_ ? manager_.display(*pendingBinding_) : tr(QStringLiteral("Disabled"));
        captureView_->accessibleValue = shown + QStringLiteral(". ") + message;
        QAccessibleValueChangeEvent changed(captureView_.data(), captureView_->accessibleValue);
        QAccessible::updateAccessibility(&changed);
        captureView_->update();
    }
}

// Takes down whatever show() set up, in any outcome: saved, cancelled or deactivated. Further
// calls return at once.
void ShortcutRecorderController::finish() {
    if (finished_)
        return;
    // Set before anything else, so events caused by hiding the sheet or by the completion cannot
    // start a second teardown.
    finished_ = true;
    if (monitoring_) {
        qApp->removeEventFilter(this);
        monitoring_ = false;
    }
    disconnect(inactiveObserver_);
    manager_.recording = false;
    manager_.onRecordedBinding = nullptr;
    if (window_) {
        QDialog* panel = window_;
        // Cleared before hiding, so code that runs during hide() finds no open sheet.
        window_ = nullptr;
        panel->hide();
        // Deletion is deferred because the call may come from a button or event handler of this
        // very sheet, which must return first.
        panel->deleteLater();
    }
    captureView_ = nullptr;
    // Moved into a local so it runs once and outlives the member. It comes last, with no member
    // used after it, so the callback may let go of the recorder.
    if (auto completion = std::move(completion_))
        completion();
}

} // namespace zavo
