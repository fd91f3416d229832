#pragma once

#include <QWidget>

namespace zavo {

// The frameless full-screen window that hosts region overlays over one display. It outlives the
// captures: kept hidden between them, the next capture finds its native window and its backing store
// already made, so the frozen display shows without a new window being set up. Each capture's overlay lives
// in it as a child filling it.
class RegionOverlayWindow : public QWidget {
    Q_OBJECT
public:
    RegionOverlayWindow();

    // Places the window over `geometry` (points of the virtual desktop) and makes its native window
    // now, so that the first capture on this display does not wait for it; the first time, also brings
    // in its picture memory at once, ahead of the first paint.
    void prepare(const QRect& geometry);
    // Also makes the window's picture memory, without touching it; done once after launch so that the
    // first capture finds it ready.
    void prepareAhead(const QRect& geometry);

signals:
    // The window manager asked the window to close: the overlay in it decides.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void place(const QRect& geometry);
    // Whether the picture memory has been brought in once.
    bool populated_ = false;
};

} // namespace zavo
