/*
 * Decides whether a finished asynchronous open or insertion may still come to the front, by
 * comparing the state saved when it started with the state now. The constructor copies the values
 * to compare, and isCurrent tests them through holds, first for this snapshot and then for the
 * nested one that afterBringingForward adds. No state changes after construction, so a context can
 * be asked any number of times.
 */
#include "Shell/DocumentPresentationContext.h"

namespace zavo {

DocumentPresentationContext::DocumentPresentationContext(const PresentationState& now,
                                                         bool allowInitialHomeActivation)
    : mainWindowNumber_(now.mainWindowNumber), homePresentationEpoch_(now.homePresentationEpoch),
      appIsActive_(now.appIsActive), foregroundPID_(now.foregroundPID), desktop_(now.desktop),
      model_(now.model), hadModel_(!now.model.isNull()), revision_(now.revision) {
    // A file handed over while the program was starting may still come forward over the start page
    // that nobody has touched yet, although the program became active in between.
    if (allowInitialHomeActivation && !now.appIsActive && !now.mainWindowNumber && now.home &&
        now.homeVisible && now.startPageShown)
        initialHomeWindow_ = now.home;
}

bool DocumentPresentationContext::foregroundUnchanged(const PresentationState& now) const {
    return now.mainWindowNumber == mainWindowNumber_ && now.appIsActive == appIsActive_ &&
           now.foregroundPID == foregroundPID_;
}

bool DocumentPresentationContext::initialHomeApplies(const PresentationState& now) const {
    // Without a saved start page window this is false at once, so a changed foreground is not
    // excused.
    return initialHomeWindow_ && now.home == initialHomeWindow_ && now.startPageShown && now.homeVisible &&
           now.appIsActive && !now.appIsHidden && now.homeIsMainAndKey && now.foregroundPID == now.ownPID &&
           !now.captureRunning && !now.longScreenshotActive;
}

DocumentPresentationContext
DocumentPresentationContext::afterBringingForward(const PresentationState& now,
                                                  const PresentationState& inFront) {
    DocumentPresentationContext context(now, false);
    context.inFront_ = std::make_shared<const DocumentPresentationContext>(inFront, false);
    return context;
}

bool DocumentPresentationContext::isCurrent(const PresentationState& now) const {
    return holds(now) || (inFront_ && inFront_->holds(now));
}

bool DocumentPresentationContext::holds(const PresentationState& now) const {
    // The start page excuses only a changed foreground; every check below must still pass.
    if (!foregroundUnchanged(now) && !initialHomeApplies(now))
        return false;
    if (now.homePresentationEpoch != homePresentationEpoch_)
        return false;
    if (now.desktop != desktop_)
        return false;
    // If the saved model has been destroyed, model_ is null and the result is refused, even when
    // no model is open now.
    const bool sameModel = hadModel_ ? (model_ && now.model == model_) : now.model.isNull();
    if (!sameModel || now.revision != revision_)
        return false;
    return !now.inputUnderway;
}

} // namespace zavo
