/*
 * Decides whether the banner's ticker scrolls, how far each frame moves it and where the banner's
 * parts lie. No state is kept here: step returns the new offset with the tick time, and the caller
 * hands both back at the next frame.
 */
#include "Advertisement/GeneralAdvertisementMotion.h"

#include <algorithm>
#include <cmath>

namespace zavo {

bool GeneralAdvertisementMotion::mayScroll(const Situation& s) {
    // The one-point margin applies only here: text 200.5 wide in bounds of 200 does not scroll,
    // yet restingOffset leaves its offset alone.
    return !s.motionReduced && s.applicationShowing && s.windowShowing && s.shown && s.visibleWidth > 0 &&
           s.visibleHeight > 0 && s.boundsWidth > 0 && s.textWidth > s.boundsWidth + 1;
}

double GeneralAdvertisementMotion::restingOffset(const Situation& s, double offset) {
    return !s.motionReduced && s.textWidth > s.boundsWidth ? offset : 0;
}

GeneralAdvertisementMotion::Step GeneralAdvertisementMotion::step(double offset, double lastTick, double now,
                                                                  double textWidth) {
    const double elapsed = now - lastTick;
    // When time went back the offset stays, but `now` is still returned, so the next frame
    // measures from the new time.
    if (elapsed >= 0)
        offset += std::min(elapsed, longestStep) * pointsPerSecond;
    if (offset >= textWidth + gap)
        offset = 0;
    return {offset, now};
}

GeneralAdvertisementBannerLayout GeneralAdvertisementBannerLayout::compute(QSizeF bounds, QSizeF badgeNatural,
                                                                           bool linkShown) {
    GeneralAdvertisementBannerLayout layout;
    const double h = std::min(bounds.height(), paintedHeight);
    const double badgeWidth = std::clamp(std::ceil(badgeNatural.width()), 28.0, 110.0);
    layout.badge =
        QRectF(10, std::max(0.0, (h - badgeNatural.height()) / 2), badgeWidth, badgeNatural.height());
    const double closeX = std::max(0.0, bounds.width() - 36);
    layout.close = QRectF(closeX, 7, 28, 28);
    const double linkWidth = linkShown ? 36 : 0;
    layout.link = QRectF(closeX - linkWidth - 3, 4, linkWidth, 34);
    // For width 320, badge 50 and a shown link, closeX is 284, the link starts at 245 and the
    // ticker runs from 70 to 239.
    layout.ticker = QRectF(badgeWidth + 20, 0, std::max(0.0, closeX - linkWidth - 9 - badgeWidth - 20), h);
    return layout;
}

} // namespace zavo
