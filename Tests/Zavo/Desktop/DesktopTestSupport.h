/*
 * Fakes the surroundings of a desktop session so that a real DesktopController runs without real
 * displays, timers or dialogs. DesktopFixture builds the platform fake, gives it to the controller
 * and keeps a pointer through which tests change its state. Nothing delayed finishes by itself:
 * timers wait for tick(), screen grabs for answerGrabs(), and actions put off by a modal for the
 * test to call them. The host fake records toasts, errors and draft saves for later checks.
 */
#pragma once

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Desktop/DesktopController.h"
#include "Desktop/DesktopHost.h"
#include "Desktop/DesktopOverlayPanel.h"
#include "Editing/SceneModel.h"
#include "MemoryDefaults.h"
#include "WidgetTestSupport.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace zavo::test {

// Displays, pointer, compositor, focus, grabs and timers under the test's hand: scheduled work runs
// only when the test says the time has come.
class FakeDesktopPlatform : public DesktopPlatform {
public:
    // Changing this list does not notify the controller; call its syncScreens() afterwards.
    std::vector<DesktopDisplayState> screens;
    std::optional<std::uint32_t> main;
    Point pointer;
    bool held = false;
    bool composite = true;
    std::optional<std::uint32_t> foreign;
    bool ours = false;
    // Window numbers in the order they were activated. Activating one changes neither foreign nor
    // ours; a test sets those itself.
    std::vector<std::uint32_t> activated;
    // Requests not yet answered, each with the callback that waits for its picture.
    std::vector<std::pair<std::uint32_t, std::function<void(std::optional<QImage>)>>> grabs;

    std::vector<DesktopDisplayState> displays() const override { return screens; }
    std::optional<std::uint32_t> mainDisplay() const override { return main; }
    Point pointerLocation() const override { return pointer; }
    bool leftButtonHeld() const override { return held; }
    bool compositing() const override { return composite; }
    std::optional<std::uint32_t> foreignActiveWindow() const override { return foreign; }
    bool thisProgramActive() const override { return ours; }
    void activate(std::uint32_t window) override { activated.push_back(window); }
    void grabDisplay(std::uint32_t display, std::function<void(std::optional<QImage>)> done) override {
        grabs.emplace_back(display, std::move(done));
    }
    DesktopPoll schedule(int milliseconds, std::function<void()> work) override {
        // The timer and the returned DesktopPoll share this flag, so a cancellation made through
        // one is seen by the other even after the timer has moved to another list.
        auto cancelled = std::make_shared<bool>(false);
        timers.push_back({milliseconds, cancelled, std::move(work)});
        return DesktopPoll(cancelled);
    }

    // Work still waiting to run.
    int scheduled() const {
        // Cancelled timers stay in the list until the next tick(), so its size would count too
        // many: three timers with one cancelled give 2.
        int count = 0;
        for (const Timer& timer : timers)
            count += !*timer.cancelled;
        return count;
    }
    // Runs what is due now (work it schedules waits for the next call).
    void tick() {
        // Taken out first because the work may call schedule(), which would otherwise grow the
        // list during the loop.
        auto due = std::move(timers);
        // A moved-from vector has no guaranteed content; clearing it makes sure that it starts
        // empty.
        timers.clear();
        // The delay is ignored: every waiting timer counts as due. The flag is read just before
        // each one runs, so work that cancels a later timer of the same round still stops it.
        for (Timer& timer : due)
            if (!*timer.cancelled) {
                *timer.cancelled = true;
                // The flag is already set at this point, so the work finds its own timer spent and
                // scheduled() does not count it.
                timer.work();
            }
    }
    void setCompositing(bool on) {
        // Set before the signal, so a slot that asks compositing() gets the new value.
        composite = on;
        emit compositingChanged(on);
    }
    // Answers every pending grab with a picture of one colour, or as failed.
    void answerGrabs(std::optional<QColor> colour) {
        // Emptied before the callbacks run; a grab requested by one of them waits for the next
        // call.
        auto pending = std::move(grabs);
        grabs.clear();
        for (auto& [display, done] : pending) {
            std::optional<QImage> image;
            if (colour) {
                // The same small size for every display, whatever its frame. The fill is needed
                // because a new QImage has undefined pixels.
                image = QImage(64, 48, QImage::Format_RGB32);
                image->fill(*colour);
            }
            done(image);
        }
    }

private:
    struct Timer {
        int milliseconds;
        std::shared_ptr<bool> cancelled;
        std::function<void()> work;
    };
    std::vector<Timer> timers;
};

class FakeDesktopHost : public DesktopHost {
public:
    NotificationCenter center;
    MemoryDefaults store;
    QStringList toasts;
    // The messages of the errors reported, in order.
    QStringList errors;
    // Runs as each error shows, to look at the displays at that moment.
    std::function<void()> showingError;
    int draftSaves = 0;
    bool modal = false;
    bool frozenRegion = false;
    bool capturing = false;
    // Kept even while modal is false, and never run from here.
    std::vector<std::function<void()>> deferred;

    NotificationCenter& notifications() override { return center; }
    DefaultsStore& defaults() override { return store; }
    void toast(const QString& key) override { toasts << key; }
    void error(const std::exception_ptr& failure) override {
        // Rethrowing is the way to reach the message inside an exception_ptr. Something not
        // derived from std::exception would pass on to the caller.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            errors << QString::fromUtf8(error.what());
        }
        // Called after the message is stored, so the hook can already read it in errors.
        if (showingError)
            showingError();
    }
    bool modalUp() const override { return modal; }
    void deferUntilModalsFinish(std::function<void()> action) override {
        deferred.push_back(std::move(action));
    }
    bool frozenRegionOwnsPresentation(const std::optional<QUuid>&) const override { return frozenRegion; }
    bool captureRunning() const override { return capturing; }
    void scheduleDraftSave() override { ++draftSaves; }
};

inline DesktopDisplayState display(std::uint32_t number, Rect frame, double scale = 1) {
    return {number, frame, scale, QString()};
}

// A controller over fake displays 1 (400x300 at the origin) and 2 (320x240 to its right).
struct DesktopFixture {
    DesktopFixture() {
        // Must come first: Qt widgets cannot be created without an application object.
        ensureWidgetApplication();
        auto fake = std::make_unique<FakeDesktopPlatform>();
        // Taken before the controller becomes the owner below; the pointer is good only as long as
        // the controller lives.
        platform = fake.get();
        platform->screens = {display(1, Rect(0, 0, 400, 300)), display(2, Rect(400, 0, 320, 240))};
        platform->main = 1;
        controller = std::make_unique<DesktopController>(host, std::move(fake));
    }
    // The controller must know the display already, through syncScreens() or show(); an unknown
    // number has no screen to refer to.
    DesktopScreen& at(std::uint32_t number) { return *controller->screen(number); }
    DesktopOverlayPanel& panel(std::uint32_t number) { return *at(number).panel; }
    CanvasView& canvas(std::uint32_t number) { return *at(number).canvas; }
    // Starts a drag on a display's canvas; the button stays down.
    void beginDrag(std::uint32_t number) {
        PointerScript pointer(canvas(number));
        // Set before the press, so code asking the platform during the events sees the button
        // down. endDrag() likewise clears it before the release.
        platform->held = true;
        pointer.press({20, 20});
        pointer.move({60, 50});
    }
    void endDrag(std::uint32_t number) {
        platform->held = false;
        PointerScript(canvas(number)).release({80, 60});
    }

    // Declared before the controller, which refers to it, and therefore destroyed after it.
    FakeDesktopHost host;
    FakeDesktopPlatform* platform = nullptr;
    std::unique_ptr<DesktopController> controller;
};

} // namespace zavo::test
