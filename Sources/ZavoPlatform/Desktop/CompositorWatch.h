#pragma once

#include <QObject>
#include <memory>

namespace zavo::platform {

// Whether a compositing manager runs, and when that changes. Windows with an alpha channel blend with
// what is below them only while one runs; without one their transparent pixels show as black.
class CompositorWatch : public QObject {
    Q_OBJECT
public:
    virtual bool active() const = 0;

    // On X11 the owner of the screen's compositing selection is watched; elsewhere (the offscreen
    // platform) windows are taken to blend.
    static std::unique_ptr<CompositorWatch> makeDefault();

signals:
    void changed(bool active);
};

// A watch whose answer the caller sets (tests, platforms without a window system).
class FixedCompositorWatch : public CompositorWatch {
    Q_OBJECT
public:
    explicit FixedCompositorWatch(bool active) : active_(active) {}
    bool active() const override { return active_; }
    void setActive(bool active) {
        if (active_ == active)
            return;
        active_ = active;
        emit changed(active);
    }

private:
    bool active_;
};

} // namespace zavo::platform
