#pragma once

#include "Settings/GlobalAction.h"
#include "Settings/KeyBinding.h"

#include <QColor>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

class QDialog;
class QKeyEvent;
class QLabel;

namespace zavo {

class ActionButton;
class HotKeyError;
class HotKeyManager;

// The large field of the recorder that shows the pressed combination. It takes every key while it has
// the focus, also those the menus bind (Ctrl+Q must reach the recorder, which then names the menu
// command it would clash with, instead of quitting).
class ShortcutCaptureView : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutCaptureView(QWidget* parent = nullptr);

    std::optional<KeyBinding> binding;
    // Held modifiers in stored bits, shown in place of the binding while any is held.
    std::uint32_t liveModifiers = 0;
    QColor presentationColor;
    // What assistive technology reads as the field's value: the pending shortcut and the status.
    QString accessibleValue;
    // How a binding reads on this keyboard layout.
    std::function<QString(const KeyBinding&)> display;

    QString shownText() const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// One recording of a new global shortcut for one action, in a window-modal sheet over the settings
// window: the user presses a combination, sees at once whether it can be used, and confirms, clears,
// resets to the factory shortcut or cancels. Finished once, and never shown again.
class ShortcutRecorderController : public QObject {
    Q_OBJECT
public:
    enum class State {
        waiting,
        modifiersOnly,
        unchanged,
        validChanged,
        clearPending,
        invalid,
        conflict,
        saving,
        saveFailed
    };

    // `title` is the English name of the action, translated when shown.
    ShortcutRecorderController(HotKeyManager& manager, GlobalAction action, QString title,
                               std::function<void()> completion, QObject* parent = nullptr);
    ~ShortcutRecorderController() override;

    // Shows the sheet on `parent`; with `pendingDisable` the shortcut starts out set to be disabled.
    void show(QWidget* parent, bool pendingDisable = false);
    // Ends the recorder; the settings window calls it too.
    void finish();

    // Where menu conflicts are looked for; the carrying window's menu bar when not set.
    std::function<const QWidget*()> mainMenu;

    State state() const { return state_; }
    const std::optional<KeyBinding>& pendingBinding() const { return pendingBinding_; }
    bool finished() const { return finished_; }
    QDialog* window() const;
    ShortcutCaptureView* captureView() const { return captureView_; }
    QString statusText() const;
    ActionButton* doneButton() const;
    ActionButton* resetButton() const;
    ActionButton* clearButton() const;

    void preview(const std::optional<KeyBinding>& binding, bool captured);
    void confirm();
    // Whether the recorder took the event: key presses and releases of the sheet's own widgets.
    bool handle(QObject* watched, QEvent* event);

    // The colour of a state, for the light or dark appearance.
    static QColor stateColor(State state, bool dark);
    static bool doneEnabled(State state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setState(State state, const QString& message);
    void setValidationFailure(const HotKeyError& error);
    QString tr(const QString& english) const;
    std::optional<KeyBinding> factoryBinding() const;
    void applicationStateChanged(Qt::ApplicationState state);

    HotKeyManager& manager_;
    const GlobalAction action_;
    const QString titleKey_;
    std::function<void()> completion_;
    const std::optional<KeyBinding> originalBinding_;
    QPointer<QWidget> parent_;
    QPointer<QDialog> window_;
    std::optional<KeyBinding> pendingBinding_;
    State state_ = State::waiting;
    bool monitoring_ = false;
    QMetaObject::Connection inactiveObserver_;
    QPointer<ShortcutCaptureView> captureView_;
    QPointer<QLabel> status_;
    QPointer<ActionButton> done_;
    QPointer<ActionButton> reset_;
    QPointer<ActionButton> clear_;
    // Modifiers held now, kept from the keys themselves: on X11 a modifier's own press is not yet in
    // the event's modifiers, and its release still is.
    std::uint32_t heldModifiers_ = 0;
    bool capturedKey_ = false;
    bool finished_ = false;
};

} // namespace zavo
