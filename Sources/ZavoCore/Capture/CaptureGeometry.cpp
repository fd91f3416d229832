#include "Capture/CaptureGeometry.h"

#include "Capture/CaptureError.h"

#include <algorithm>
#include <cmath>

namespace zavo {

std::pair<std::int64_t, std::int64_t> CapturePixelDimensions::forSize(Size size, double scale) {
    const auto positive = [](double value) {
        return std::isfinite(value) && value > 0;
    };
    if (!positive(size.width) || !positive(size.height) || !positive(scale))
        throw CaptureError::invalidImage();
    const double w = std::round(size.width * scale);
    const double h = std::round(size.height * scale);
    const auto inRange = [](double side) {
        return std::isfinite(side) && side >= 1 && side <= maximumSide;
    };
    if (!inRange(w) || !inRange(h) || w * h > maximumPixels)
        throw CaptureError::invalidImage();
    return {static_cast<std::int64_t>(w), static_cast<std::int64_t>(h)};
}

std::size_t VisibleWindowGeometry::displayIndex(const Rect& window, const std::vector<Rect>& displays) {
    if (!window.isFinite() || window.width() < 2 || window.height() < 2)
        throw CaptureError::targetChanged();
    std::optional<std::size_t> found;
    for (std::size_t index = 0; index < displays.size(); ++index) {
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
    if (!display.isFinite() || !logicalSize.isFinite() || !(display.width() > 0) || !(display.height() > 0) ||
        !(std::abs(display.width() - logicalSize.width) < 0.01) ||
        !(std::abs(display.height() - logicalSize.height) < 0.01))
        throw CaptureError::unsupportedVisibleWindow();
    displayIndex(window, {display});
    return window.offsetBy(-display.minX(), -display.minY());
}

std::vector<CaptureWindow> captureWindowList(const std::vector<CaptureWindowCandidate>& candidates,
                                             std::int32_t ownPID) {
    std::vector<CaptureWindow> windows;
    for (const auto& candidate : candidates) {
        if (!candidate.ownerPID || *candidate.ownerPID == ownPID || !candidate.normalLayer ||
            !candidate.onScreen)
            continue;
        if (!(candidate.frame.width() >= 2) || !(candidate.frame.height() >= 2))
            continue;
        const QString title = candidate.windowTitle.trimmed();
        const QString shown = title.isEmpty() ? candidate.applicationName
                                              : candidate.applicationName + QStringLiteral(" — ") + title;
        windows.push_back({candidate.id, shown.toStdString(), candidate.frame, *candidate.ownerPID});
    }
    std::stable_sort(windows.begin(), windows.end(), [](const CaptureWindow& a, const CaptureWindow& b) {
        return naturalCompare(QString::fromStdString(a.title), QString::fromStdString(b.title)) < 0;
    });
    return windows;
}

int naturalCompare(const QString& left, const QString& right) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < left.size() && j < right.size()) {
        if (left[i].isDigit() && right[j].isDigit()) {
            qsizetype endI = i;
            qsizetype endJ = j;
            while (endI < left.size() && left[endI].isDigit())
                ++endI;
            while (endJ < right.size() && right[endJ].isDigit())
                ++endJ;
            // Compare by value without converting: skip leading zeros, then longer is larger.
            qsizetype startI = i;
            qsizetype startJ = j;
            while (startI + 1 < endI && left[startI] == u'0')
                ++startI;
            while (startJ + 1 < endJ && right[startJ] == u'0')
                ++startJ;
            const qsizetype lengthI = endI - startI;
            const qsizetype lengthJ = endJ - startJ;
            if (lengthI != lengthJ)
                return lengthI < lengthJ ? -1 : 1;
            const int digits =
                QStringView(left).mid(startI, lengthI).compare(QStringView(right).mid(startJ, lengthJ));
            if (digits != 0)
                return digits < 0 ? -1 : 1;
            i = endI;
            j = endJ;
            continue;
        }
        const int compared = QString::compare(QString(left[i]), QString(right[j]), Qt::CaseInsensitive);
        if (compared != 0)
            return compared < 0 ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < left.size())
        return 1;
    if (j < right.size())
        return -1;
    return 0;
}

} // namespace zavo
