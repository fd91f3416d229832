#pragma once

#include <QPointer>

class QWidget;

namespace zavo {

class ColorWell;

// The shared colour panel belongs to one colour well at a time and is kept above that well's window as
// one of its auxiliary windows, so that it shows over task windows that stay on top (a region overlay
// and the panels above it). Main thread only.
class EditingColorPanelPresentation {
public:
    EditingColorPanelPresentation() = delete;

    // The well that owns the shared colour panel; none when none does.
    static ColorWell* activeWell();
    // Records `well` as the owner and presents the shared panel above `owner` (the well's window), with
    // the canvas of that window's own presentation and no input registration.
    static void activate(ColorWell* well, QWidget* owner);
    // For the active well only: puts the panel's level right at once and once more on the next turn of
    // the event loop, when the well and the presentation still stand and no modal window is up.
    static void completeActivation(ColorWell* well);
    // For the active well only: it stops owning the panel, which is hidden and detached without taking
    // the keyboard back to the owner. Any other well changes nothing.
    static void deactivate(ColorWell* well);
};

} // namespace zavo
