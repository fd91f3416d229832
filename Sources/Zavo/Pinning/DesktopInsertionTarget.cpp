/*
 * Records the state of the desktop session before an image is prepared and later compares it,
 * value by value, with the session as it is then. Capturing may change the session, as it ends
 * pending input and may sync the screens; the comparison only reads it. One difference is enough
 * to make the snapshot stale.
 */
#include "Pinning/DesktopInsertionTarget.h"

namespace zavo {

std::optional<DesktopInsertionTarget>
DesktopInsertionTarget::capture(DesktopPinningSession& session,
                                std::optional<std::int64_t> mainWindowNumber) {
    // Must come before any value is read: ending text input can change the scene, and a revision
    // recorded earlier would be stale at once.
    if (!session.finishInputs(false))
        return std::nullopt;
    std::optional<DesktopDisplay> display = session.current();
    // A screen connected since the last sync has no overlay yet, so the overlays are synced once
    // before giving up.
    if (!display) {
        session.syncScreens(true);
        display = session.current();
    }
    if (!display)
        return std::nullopt;
    DesktopInsertionTarget target;
    target.epoch = session.asyncInsertionEpoch();
    target.display = *display;
    // Kept for its identity only and never dereferenced. A null model is recorded too, but
    // isCurrent() then fails.
    target.model = session.model(display->number);
    target.revision = session.revision(display->number);
    target.active = session.active();
    target.suspended = session.suspended();
    target.paused = session.paused();
    target.suspensionEpoch = session.suspensionEpoch();
    target.visible = session.visible();
    target.annotating = session.annotating();
    target.mainWindowNumber = mainWindowNumber;
    return target;
}

bool DesktopInsertionTarget::isCurrent(const DesktopPinningSession& session,
                                       std::optional<std::int64_t> mainWindowNumber,
                                       bool documentsBusy) const {
    if (session.asyncInsertionEpoch() != epoch || !session.isDisplayCurrent(display))
        return false;
    const std::optional<DesktopDisplay> now = session.current();
    // Moving on to another display is enough to make the snapshot stale, even if the recorded
    // display has not changed.
    if (!now || now->number != display.number)
        return false;
    const void* shown = session.model(display.number);
    if (!shown || shown != model || session.revision(display.number) != revision)
        return false;
    if (session.canvasBusy(display.number))
        return false;
    if (session.active() != active || session.suspended() != suspended || session.paused() != paused ||
        session.suspensionEpoch() != suspensionEpoch || session.visible() != visible ||
        session.annotating() != annotating)
        return false;
    // Two empty values match; a window that has appeared or gone since the capture does not.
    if (mainWindowNumber != this->mainWindowNumber)
        return false;
    return !documentsBusy;
}

} // namespace zavo
