/*
 * Checks capture sizes, places a window on its display and builds the sorted list of windows to
 * offer. Sizes and rectangles that cannot be captured end in a CaptureError, whereas unsuitable
 * window candidates are skipped silently. The list and naturalCompare share one collator setup, so
 * both order names alike.
 */
#include "Capture/CaptureGeometry.h"

#include "Capture/CaptureError.h"

#include <QCollator>
#include <algorithm>
#include <cmath>

namespace zavo {

std::pair<std::int64_t, std::int64_t> CapturePixelDimensions::forSize(Size size, double scale) {
    const auto positive = [](double value) {
        return std::isfinite(value) && value > 0;
    };
    if (!positive(size.width) || !positive(size.height) || !positive(scale))
        throw CaptureError::invalidImage();
    // Rounded before the range check, so a side of 0.2 points at scale 2 becomes 0 pixels and is
    // refused, while 100.4 becomes 201.
    const double w = std::round(size.width * scale);
    const double h = std::round(size.height * scale);
    const auto inRange = [](double side) {
        return std::isfinite(side) && side >= 1 && side <= maximumSide;
    };
    // The product is taken in floating point after both sides passed their limit, so it cannot
    // overflow an integer.
    if (!inRange(w) || !inRange(h) || w * h > maximumPixels)
        throw CaptureError::invalidImage();
    return {static_cast<std::int64_t>(w), static_cast<std::int64_t>(h)};
}

std::size_t VisibleWindowGeometry::displayIndex(const Rect& window, const std::vector<Rect>& displays) {
    if (!window.isFinite() || window.width() < 2 || window.height() < 2)
        throw CaptureError::targetChanged();
    std::optional<std::size_t> found;
    for (std::size_t index = 0; index < displays.size(); ++index) {
        // The display must hold the whole window: one that straddles two displays matches neither,
        // and one inside two overlapping displays is refused as ambiguous.
        if (!displays[index].contains(window))
            continue;
        if (found)
            throw CaptureError::unsupportedVisibleWindow();
        found = index;
    }
    if (!found)
        throw CaptureError::unsupportedVisibleWindow();
    return *found;
}

Rect VisibleWindowGeometry::localRect(const Rect& window, const Rect& display, Size logicalSize) {
    // The comparisons are negated so that NaN fails them as well. The display and the logical size
    // may differ by less than 0.01 per side.
    if (!display.isFinite() || !logicalSize.isFinite() || !(display.width() > 0) || !(display.height() > 0) ||
        !(std::abs(display.width() - logicalSize.width) < 0.01) ||
        !(std::abs(display.height() - logicalSize.height) < 0.01))
        throw CaptureError::unsupportedVisibleWindow();
    // Called only for its exceptions: it refuses a window that is too small or not wholly inside
    // this display.
    displayIndex(window, {display});
    // On a display starting at x 1920, a window at x 2000 gets the local x 80.
    return window.offsetBy(-display.minX(), -display.minY());
}

namespace {

QCollator naturalCollator(const QLocale& locale) {
    // The C locale compares code points and ignores the numeric mode: the root order stands in for it.
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
    // Digits compare as numbers, so "Window 2" comes before "Window 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setIgnorePunctuation(false);
    return collator;
}

int sign(int value) {
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

} // namespace

std::vector<CaptureWindow> captureWindowList(const std::vector<CaptureWindowCandidate>& candidates,
                                             std::int32_t ownPID, const QLocale& locale) {
    // The QString is kept beside each window as the sort key, because the window itself holds its
    // name as a std::string.
    std::vector<std::pair<QString, CaptureWindow>> windows;
    for (const auto& candidate : candidates) {
        // A candidate without an owner PID passes this test and is listed with PID 0.
        if (candidate.ownWindow || (candidate.ownerPID && *candidate.ownerPID == ownPID) ||
            !candidate.normalLayer || !candidate.onScreen)
            continue;
        // Written as a negation so that a NaN side is dropped too.
        if (!(candidate.frame.width() >= 2) || !(candidate.frame.height() >= 2))
            continue;
        // A window is offered under the application that owns it; one that names none is nobody's to
        // offer.
        const QString application = candidate.applicationName.trimmed();
        if (application.isEmpty())
            continue;
        const QString title = candidate.windowTitle.trimmed();
        const QString shown = title.isEmpty() ? application : application + QStringLiteral(" — ") + title;
        windows.emplace_back(shown, CaptureWindow{candidate.id, shown.toStdString(), candidate.frame,
                                                  candidate.ownerPID.value_or(0)});
    }
    const QCollator collator = naturalCollator(locale);
    // Names the collator finds equal keep the order of the candidates.
    std::stable_sort(windows.begin(), windows.end(), [&collator](const auto& a, const auto& b) {
        return collator.compare(a.first, b.first) < 0;
    });
    std::vector<CaptureWindow> sorted;
    sorted.reserve(windows.size());
    for (auto& window : windows)
        sorted.push_back(std::move(window.second));
    return sorted;
}

int naturalCompare(const QString& left, const QString& right, const QLocale& locale) {
    // Reduced to -1, 0 or 1, so callers do not depend on the size of the collator's result. Each
    // call builds a new collator, while the list above uses one for its whole sort.
    return sign(naturalCollator(locale).compare(left, right));
}

} // namespace zavo
