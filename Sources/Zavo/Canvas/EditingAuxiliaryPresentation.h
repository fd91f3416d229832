#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

namespace zavo {

class CanvasView;
class EditingAuxiliaryMonitor;

// Ties an auxiliary window (history, style panel, layers, settings...) to the task window it serves: kept
// one level above the task and its companion windows, transient for it, hidden when the user turns to an
// unrelated window or the task hides, closed with the task, and giving focus back to the task's canvas
// when it goes. One presentation per window; it lives as a child object of the window and holds the
// window, the owner and the canvas weakly. Main thread only.
class EditingAuxiliaryPresentation : public QObject {
    Q_OBJECT
public:
    using Companions = std::function<QList<QWidget*>()>;
    // The floating level: an auxiliary window is never below it.
    static constexpr int floatingLevel = 3;

    // Presents `window` above `owner`, reusing the window's presentation when owner, canvas and
    // registerInput are the same, else replacing it. False when refused (the window is the owner, or the
    // owner is hidden or minimised); the window is then untouched.
    static bool present(QWidget* window, QWidget* owner, CanvasView* canvas, bool registerInput,
                        Companions companions = {});
    static EditingAuxiliaryPresentation* binding(const QWidget* window);
    // Hides the window; with a presentation, it is detached too (it stays associated).
    static void dismiss(QWidget* window, bool returnFocus);
    // The windows registered as input windows of `canvas` while presented.
    static QList<QWidget*> inputWindows(const CanvasView* canvas);
    // Counts `window` among the input windows of `canvas` without presenting it: a window that places
    // itself (the desktop toolbar) but whose fields edit the canvas.
    static void addInputWindow(const CanvasView* canvas, QWidget* window);
    // Takes `window` out of the input windows of `canvas`; its presentation, if any, no longer counts it
    // as registered.
    static void removeInputWindow(const CanvasView* canvas, QWidget* window);
    // Closes the input windows of a task that ends, without taking the focus back. Each leaves the
    // canvas's input windows before it closes, so that nothing it does while closing edits the canvas.
    static void closeInputWindows(const CanvasView* canvas);
    // Closes every window presented above `owner`, a task window that ends, at once and without taking
    // the focus back: what the task put away comes back as it ends, and a window of the task still
    // showing then would keep the keyboard the window manager hands on as it closes.
    static void closeOwnedBy(const QWidget* owner);

    bool present();
    void detach(bool returnFocus, bool releaseInput);
    void synchronizeLevel();
    bool belongsToOwner(const QWidget* candidate) const;
    void keyChanged(QWidget* key);
    void ownerClosed();
    void windowClosed();

    bool presented() const { return presented_; }
    bool inputRegistered() const { return inputRegistered_; }
    const QUuid& focusEpoch() const { return focusEpoch_; }
    QWidget* owner() const { return owner_; }
    QWidget* window() const { return window_; }
    CanvasView* canvas() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class EditingAuxiliaryMonitor;
    EditingAuxiliaryPresentation(QWidget* window, QWidget* owner, CanvasView* canvas, bool registerInput,
                                 Companions companions);
    void place();
    static bool modalPresent();

    QPointer<QWidget> window_;
    QPointer<QWidget> owner_;
    QPointer<CanvasView> canvas_;
    Companions companions_;
    bool registerInput_ = false;
    int originalLevel_ = 0;
    bool opening_ = false;
    bool presented_ = false;
    bool hasBeenPresented_ = false;
    bool closingOwner_ = false;
    bool inputRegistered_ = false;
    QUuid focusEpoch_ = QUuid::createUuid();
    QMetaObject::Connection focusConnection_;
};

// Re-checks every presented auxiliary window five times a second: a hidden or minimised task hides its
// windows, a vanished task closes them.
class EditingAuxiliaryMonitor : public QObject {
    Q_OBJECT
public:
    static EditingAuxiliaryMonitor& shared();
    void track(EditingAuxiliaryPresentation* presentation);
    void refresh();
    bool ticking() const { return timer_ != nullptr; }

private:
    QList<QPointer<EditingAuxiliaryPresentation>> bindings_;
    QPointer<QTimer> timer_;
};

} // namespace zavo
