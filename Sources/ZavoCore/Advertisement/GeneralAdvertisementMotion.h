#pragma once

#include <QRectF>

namespace zavo {

// What the banner's ticker decides, as plain functions of what it sees, so that the widget only reads
// its state and the rules can be checked as tables.
struct GeneralAdvertisementMotion {
    static constexpr double frameInterval = 1.0 / 15.0;
    static constexpr double pointsPerSecond = 28;
    // A stall longer than this moves the text by no more than this much time would.
    static constexpr double longestStep = 0.2;
    // The gap between the text and the copy that follows it.
    static constexpr double gap = 40;

    struct Situation {
        bool motionReduced = false;
        // The application is active and the program has not hidden itself.
        bool applicationShowing = false;
        // The ticker's window is visible, not minimised and exposed.
        bool windowShowing = false;
        // Neither the ticker nor an ancestor is hidden.
        bool shown = false;
        // The visible part of the ticker within its bounds.
        double visibleWidth = 0;
        double visibleHeight = 0;
        double boundsWidth = 0;
        double textWidth = 0;
    };

    static bool mayScroll(const Situation& situation);
    // Where the text stands once it may not scroll: it pauses in place while it would still scroll with
    // motion allowed, and otherwise goes back to its start.
    static double restingOffset(const Situation& situation, double offset);

    struct Step {
        double offset;
        double lastTick;
    };
    // One frame at uptime `now`: 28 points a second, at most 0.2 s of it, nothing when time went back;
    // once the text has travelled its width and the gap it starts again at 0.
    static Step step(double offset, double lastTick, double now, double textWidth);
    // Where the copy that follows the text is drawn, or none while the text fits or stands at its start.
    static bool drawsFollowingCopy(double offset, double textWidth, double boundsWidth) {
        return textWidth > boundsWidth && offset > 0;
    }
};

// The frames of the banner's parts, in points with y downward, for a banner of `bounds` whose badge
// needs `badge` and whose link button shows or not.
struct GeneralAdvertisementBannerLayout {
    static constexpr double height = 50;
    static constexpr double paintedHeight = 42;
    static constexpr double cornerRadius = 9;

    QRectF badge;
    QRectF close;
    QRectF link;
    QRectF ticker;

    static GeneralAdvertisementBannerLayout compute(QSizeF bounds, QSizeF badgeNatural, bool linkShown);
};

} // namespace zavo
