#pragma once

#include "Kit/ColorWell.h"

#include <QPointer>

namespace zavo {

// The colour well of every preference and style page. It follows the window it is in: the shared colour
// panel comes up above that window (above its canvas when the window is an editing auxiliary window),
// only while the window is shown, and goes away when the window closes or the well leaves it: a panel left
// behind would edit a page that is no longer there.
class PreferenceColorWell : public ColorWell {
    Q_OBJECT
public:
    explicit PreferenceColorWell(QWidget* parent = nullptr);
    ~PreferenceColorWell() override;

    QWidget* observedWindow() const { return observedWindow_; }

    // Only in a window that exists and is visible (and while canActivate holds); otherwise nothing.
    void activate() override;
    void deactivate() override;

protected:
    // What a kind of well adds to "its window is shown" before it may take the panel.
    virtual bool canActivate() const { return true; }
    // The observed window will close, or the well's region of use ended.
    void ownerClosed();

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Follows the window the well is in now: the close of the previous one no longer concerns it.
    void movedToWindow();

    QPointer<QWidget> observedWindow_;
};

} // namespace zavo
