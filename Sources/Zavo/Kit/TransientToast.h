#pragma once

#include "Kit/TransientToastContent.h"

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QScreen;
class QWidget;

namespace zavo {

class Localizer;

// The small dark panel that tells the user, without taking focus or the mouse, how a command ended.
namespace TransientToast {

constexpr int displayMilliseconds = 1500;
constexpr int maximumLines = 3;

// The screen under the pointer, else the screen of the active window, else the primary screen.
QScreen* currentScreen();

// Where the panel goes and how its text is laid out, worked out from the screen's available area.
struct Layout {
    QRect panel;       // in screen coordinates
    QStringList lines; // at most maximumLines; the last one elided when the text was longer
    int textWidth = 0;
};
QFont font();
Layout layout(const QString& text, const QFont& font, const QRect& available);

// A new, not yet shown panel for one toast. The caller owns it.
std::unique_ptr<QWidget> make(const QString& message, TransientToastContent::Kind kind, QScreen* screen);

} // namespace TransientToast

// Keeps the one visible toast: a new toast hides the visible one at once, and each toast hides itself
// 1.5 s after it was shown without ever clearing the toast that replaced it.
class ToastPresenter {
public:
    struct Services {
        std::function<QScreen*()> screen = TransientToast::currentScreen;
        std::function<std::unique_ptr<QWidget>(const QString&, TransientToastContent::Kind, QScreen*)> make =
            TransientToast::make;
        // Runs the callback after the delay on the main thread.
        std::function<void(int milliseconds, std::function<void()>)> schedule;
    };

    ToastPresenter(const Localizer& localizer, Services services);
    ~ToastPresenter();

    void show(const QString& message, std::optional<TransientToastContent::Kind> kind = std::nullopt);
    // The visible toast, if any.
    QWidget* panel() const { return panel_.get(); }
    // Puts another panel (the saved-image notice) in the slot: the visible toast is hidden, and the next
    // toast hides this panel in turn. The panel closes itself; it is not timed here.
    void occupy(std::shared_ptr<QWidget> panel);
    // Empties the slot if it still holds `panel`.
    void vacate(const QWidget* panel);

private:
    const Localizer& localizer_;
    Services services_;
    std::shared_ptr<QWidget> panel_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zavo
