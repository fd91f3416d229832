#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <optional>

namespace zavo {

// The borderless, see-through window over one display that holds the display's canvas. It shows on
// every virtual desktop, never activates itself when shown, and is never closed: a close request from
// the window manager goes to `closeRequest`. Click-through (Operate) is set on the native window, not
// through the widget's flags, which would re-create and hide it; a click-through panel takes no focus.
//
// Without a compositing manager its transparent pixels would show black, so it takes one of two forms
// (`setShape`, `setBackdrop`): shaped to its painted area, or unshaped over a still picture of its
// display. Either way nothing of it is see-through, and it is then an opaque window (`setBlended`).
class DesktopOverlayPanel : public QWidget {
    Q_OBJECT
public:
    explicit DesktopOverlayPanel(const QRect& frame, bool blended = true);

    // See-through, for a compositing manager to blend with what is below. Without one an X server still
    // keeps a see-through window's pixels apart and copies them to the screen itself after every paint,
    // a full-screen copy each time the overlay comes up; an opaque window is drawn on the screen
    // directly. The kind of window is fixed when it is made: a change makes it anew (out of sight).
    bool blended() const { return testAttribute(Qt::WA_TranslucentBackground); }
    void setBlended(bool blended);

    bool ignoresMouseEvents() const { return ignoresMouseEvents_; }
    void setIgnoresMouseEvents(bool ignores);
    // Like a panel that cannot become key while it lets clicks through.
    bool canBecomeKey() const { return !ignoresMouseEvents_; }

    // The picture drawn under the canvas; none lets the desktop show through.
    const std::optional<QImage>& backdrop() const { return backdrop_; }
    void setBackdrop(std::optional<QImage> backdrop);
    // Limits the window (its picture and its input) to `region`; none gives it its whole frame.
    void setShape(const std::optional<QRegion>& region);
    const std::optional<QRegion>& shape() const { return shape_; }

    std::function<void()> closeRequest;
    // Runs on the turn after each picture of the window has been handed to the window system.
    std::function<void()> painted;

    void setVisible(bool visible) override;

    // The points of `image` (in this window's coordinates, at its pixel ratio) where some pixel is not
    // fully transparent.
    static QRegion paintedRegion(const QImage& image);

signals:
    // Told before every repaint of a shaped window, so that its shape follows whatever changed what the
    // canvas shows (a commit, an undo, a history jump, a preview...) before the new picture reaches the
    // screen: a part of the picture left outside the shape would never show, a part of the shape left
    // over would show as a dark block over the programs below. Receivers connect directly.
    void aboutToRepaintShaped();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyInputFlags();

    bool ignoresMouseEvents_ = false;
    std::optional<QImage> backdrop_;
    std::optional<QRegion> shape_;
};

} // namespace zavo
