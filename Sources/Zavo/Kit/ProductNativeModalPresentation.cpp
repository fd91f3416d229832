#include "Kit/ProductNativeModalPresentation.h"

#include "Desktop/WindowLevel.h"
#include "Input/KeyboardGrab.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <utility>
#include <vector>

namespace zavo {

using platform::WindowLevel;

namespace {

struct Lowered {
    QPointer<QWidget> window;
    int level = 0;
};

struct State {
    int depth = 0;
    std::vector<Lowered> lowered;
    std::deque<std::function<void()>> deferred;
    // Who had the keyboard when the first dialog began: the window holding a keyboard grab (a capture
    // overlay, which lends it to the dialog) and the active window. They get it back on the turn after
    // the last dialog ends; a dialog that begins before then keeps them for its own end.
    QPointer<QWidget> grabber;
    QPointer<QWidget> active;
    bool keyboardLent = false;
};

State& state() {
    static State shared;
    return shared;
}

bool isLowered(const QWidget* window) {
    for (const Lowered& entry : state().lowered)
        if (entry.window == window)
            return true;
    return false;
}

QWidget* contentOf(QWidget* window) {
    if (auto* main = qobject_cast<QMainWindow*>(window))
        return main->centralWidget();
    return window;
}

// Cancels the dialog the moment the program closes or hides its source window, without waiting for the
// next look of the watch timer.
class SourceCloseWatch : public QObject {
public:
    explicit SourceCloseWatch(QDialog* panel) : panel_(panel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && !event->spontaneous() && panel_)
            panel_->reject();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QDialog> panel_;
};

void centre(QWidget* panel, QWidget* source) {
    if (!source || !source->screen())
        return;
    const QRect visible = source->screen()->availableGeometry();
    const QSize size = panel->frameGeometry().size();
    panel->move(visible.x() + std::max(0, (visible.width() - size.width()) / 2),
                visible.y() + std::max(0, (visible.height() - size.height()) / 2));
}

} // namespace

int ProductNativeModalPresentation::depth() {
    return state().depth;
}

ProductNativeModalPresentation::Scope::Scope(QWidget* window) {
    QWidget* runningModal = QApplication::activeModalWidget();
    if (++state().depth == 1 && !std::exchange(state().keyboardLent, true)) {
        state().active = QApplication::activeWindow();
        state().grabber = nullptr;
    }
    // X11 sends every key to the grabbing window: the dialog could not be typed in. The grab is lent to
    // the program's own windows, not let go: the window manager's switcher, or a window opened meanwhile,
    // would take the keys from the dialog and the overlay under it.
    QWidget* grabber = platform::KeyboardGrab::heldBy();
    if (!grabber)
        grabber = QWidget::keyboardGrabber();
    if (grabber && grabber != window) {
        if (!state().grabber)
            state().grabber = grabber;
        platform::KeyboardGrab::lend(grabber);
    }
    // Shown above whatever was given the keyboard last, and given it.
    if (window)
        QTimer::singleShot(0, window, [dialog = QPointer<QWidget>(window)] {
            if (dialog && dialog->isVisible()) {
                dialog->raise();
                dialog->activateWindow();
            }
        });
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        if (!candidate->isVisible() || candidate == window || candidate == runningModal)
            continue;
        const int level = WindowLevel::of(candidate);
        if (WindowLevel::staysOnTop(level))
            keepBelowModal(candidate, level);
    }
}

ProductNativeModalPresentation::Scope::~Scope() {
    if (--state().depth > 0)
        return;
    std::vector<Lowered> lowered;
    lowered.swap(state().lowered);
    std::deque<std::function<void()>> deferred;
    deferred.swap(state().deferred);
    for (const Lowered& entry : lowered)
        if (entry.window && entry.window->isVisible())
            WindowLevel::setInPlace(entry.window, entry.level);
    QTimer::singleShot(0, qApp, [] {
        if (state().depth > 0 || !state().keyboardLent)
            return;
        state().keyboardLent = false;
        giveKeyboardBack(std::exchange(state().grabber, nullptr), std::exchange(state().active, nullptr));
    });
    if (deferred.empty())
        return;
    // Released on a later turn, each meeting whatever dialog runs by then as a new action would.
    QTimer::singleShot(0, qApp, [deferred = std::move(deferred)]() mutable {
        for (auto& action : deferred)
            deferUntilFinished(std::move(action));
    });
}

void ProductNativeModalPresentation::Scope::giveKeyboardBack(QWidget* grabber, QWidget* active) {
    // Left to itself the window manager gives the focus to whatever stands below the dialog, which may
    // be another program's window hidden under a full-screen overlay.
    if (QApplication::activeModalWidget())
        return;
    if (grabber && grabber->isVisible()) {
        grabber->window()->activateWindow();
        platform::KeyboardGrab::hold(grabber);
        return;
    }
    if (active && active->isVisible() && !active->isMinimized())
        active->activateWindow();
}

void ProductNativeModalPresentation::keepBelowModal(QWidget* window, std::optional<int> restoreTo) {
    if (state().depth <= 0 || !window)
        return;
    if (!isLowered(window))
        state().lowered.push_back({window, restoreTo.value_or(WindowLevel::of(window))});
    // Lowered in place: a window taken off the screen and shown again would drop its keyboard grab and
    // come back inactive.
    WindowLevel::setInPlace(window, WindowLevel::normal);
    // The window manager does not stack a window that bypasses it, so its level alone would leave it
    // over the panel.
    if (window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint) && window->isVisible())
        window->lower();
}

void ProductNativeModalPresentation::deferUntilFinished(std::function<void()> action) {
    if (state().depth >= 1) {
        state().deferred.push_back(std::move(action));
        return;
    }
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(retryMilliseconds, qApp,
                           [action = std::move(action)]() mutable { deferUntilFinished(std::move(action)); });
        return;
    }
    action();
}

namespace {

// Where the user last saved through a save dialog in this run.
QString& lastSaveFolder() {
    static QString folder;
    return folder;
}

// A dialog given only a file name would open in the program's working folder, which means nothing to
// the user.
bool hasOwnFolder(const QFileDialog* panel) {
    const QString current = panel->directory().absolutePath();
    return current != QDir::currentPath() && !current.isEmpty();
}

} // namespace

QString ProductNativeModalPresentation::saveFolder(const QString& lastSaved, const QString& pictures,
                                                   const QString& home) {
    if (!lastSaved.isEmpty() && QFileInfo(lastSaved).isDir())
        return lastSaved;
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return home;
}

int ProductNativeModalPresentation::runProductSavePanel(QFileDialog* panel, QWidget* sourceWindow) {
    const bool saving = panel->acceptMode() == QFileDialog::AcceptSave;
    if (saving && !hasOwnFolder(panel)) {
        const QString name = QFileInfo(panel->selectedFiles().value(0)).fileName();
        panel->setDirectory(saveFolder(lastSaveFolder(),
                                       QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                       QDir::homePath()));
        if (!name.isEmpty())
            panel->selectFile(name);
    }
    const int response = runPanel(panel, sourceWindow);
    if (saving && response == QDialog::Accepted && !panel->selectedFiles().isEmpty())
        lastSaveFolder() = QFileInfo(panel->selectedFiles().constFirst()).absolutePath();
    return response;
}

int ProductNativeModalPresentation::runPanel(QFileDialog* panel, QWidget* sourceWindow) {
    QWidget* candidate = sourceWindow ? sourceWindow : QApplication::activeWindow();
    // An auxiliary window shown above a task window hands the dialog to its task window.
    if (!sourceWindow && candidate && candidate->parentWidget() && candidate->isWindow())
        candidate = candidate->parentWidget()->window();
    QWidget* source = candidate && candidate->isVisible() && !candidate->isMinimized() && candidate != panel
                          ? candidate
                          : nullptr;
    QPointer<QWidget> watched = source;
    QPointer<QWidget> content = source ? contentOf(source) : nullptr;
    QWidget* formerParent = panel->parentWidget();
    const int formerLevel = WindowLevel::of(panel);
    const Qt::WindowFlags formerFlags = panel->windowFlags();

    return withModal(panel, [&] {
        if (source)
            panel->setParent(source, formerFlags | Qt::Dialog);
        WindowLevel::set(panel, WindowLevel::modalPanel);
        centre(panel, source);
        panel->activateWindow();
        QTimer::singleShot(0, panel, [panel, source] {
            if (panel->isVisible())
                centre(panel, source);
        });
        QTimer watch;
        QMetaObject::Connection closed;
        SourceCloseWatch closeWatch(panel);
        if (source) {
            source->installEventFilter(&closeWatch);
            closed = QObject::connect(source, &QObject::destroyed, panel, &QDialog::reject);
            QObject::connect(&watch, &QTimer::timeout, panel, [panel, watched, content] {
                if (!watched || !watched->isVisible() || contentOf(watched) != content)
                    panel->reject();
            });
            watch.start(retryMilliseconds);
        }
        const int response = panel->exec();
        watch.stop();
        QObject::disconnect(closed);
        if (watched)
            watched->removeEventFilter(&closeWatch);
        if (source && panel->parentWidget() == source)
            panel->setParent(nullptr, formerFlags);
        if (formerParent)
            panel->setParent(formerParent, formerFlags);
        WindowLevel::set(panel, formerLevel);
        return response;
    });
}

} // namespace zavo
