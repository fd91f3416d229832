#pragma once

#include <QHash>
#include <QPointer>
#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

namespace zavo {

// The one road for the program's alerts and file dialogs. While one runs, every visible window of the
// program that floats above normal windows is lowered so the dialog stays in front, and work that must
// not start under a dialog (overlays, toolbars, notices) waits until the last dialog has ended. The
// keyboard goes back, when the last dialog ends, to the window that had it (or grabbed it) before.
// Main thread only.
class ProductNativeModalPresentation {
public:
    // Dialogs running through `withModal`, nested ones counted each.
    static int depth();

    // Runs `body` (which runs the dialog's own loop) with the floating windows lowered; `window` is the
    // dialog itself, which is never lowered.
    template <class F> static auto withModal(QWidget* window, F&& body) -> decltype(body()) {
        const Scope scope(window);
        return body();
    }

    // A window shown while a dialog runs stays at the normal level and gets `restoreTo` (else its current
    // level) back when the dialog ends. Nothing happens when no dialog runs.
    static void keepBelowModal(QWidget* window, std::optional<int> restoreTo = std::nullopt);

    // Runs `action` now, or after the last dialog has ended (on a later turn of the event loop, in the
    // order the actions were deferred). A dialog that did not come through here delays it as well.
    static void deferUntilFinished(std::function<void()> action);

    // Runs a save or open dialog for `sourceWindow` (else the active window): attached to and centred on
    // it, cancelled when it closes, hides or changes its content. Returns the dialog's result.
    // A save dialog without a folder of its own opens in the folder the user last saved into during
    // this run, else in the desktop's Pictures folder.
    static int runProductSavePanel(QFileDialog* panel, QWidget* sourceWindow = nullptr);
    // That first folder: the last one saved into while it still exists, else Pictures when it exists,
    // else the home folder.
    static QString saveFolder(const QString& lastSaved, const QString& pictures, const QString& home);

    // How often a deferred action looks again for a dialog that did not come through here.
    static constexpr int retryMilliseconds = 100;

private:
    static int runPanel(QFileDialog* panel, QWidget* sourceWindow);

private:
    class Scope {
    public:
        explicit Scope(QWidget* window);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        static void giveKeyboardBack(QWidget* grabber, QWidget* active);
    };
};

} // namespace zavo
