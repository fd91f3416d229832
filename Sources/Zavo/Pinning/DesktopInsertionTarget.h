#pragma once

#include "Pinning/DesktopPinningSession.h"

#include <QUuid>
#include <cstdint>
#include <optional>

namespace zavo {

// A snapshot of the desktop session taken before an image is prepared for pinning. The prepared image is
// inserted only while the snapshot still describes the session exactly: otherwise the user has moved on
// (another display, a drawing, the session ended or paused, another main window) and the image would land
// somewhere they no longer look.
struct DesktopInsertionTarget {
    QUuid epoch;
    DesktopDisplay display;
    const void* model = nullptr;
    QUuid revision;
    bool active = false;
    bool suspended = false;
    bool paused = false;
    QUuid suspensionEpoch;
    bool visible = false;
    bool annotating = false;
    std::optional<std::int64_t> mainWindowNumber;

    // Commits the session's pending text and takes the snapshot; none when the session cannot take an
    // insertion now.
    static std::optional<DesktopInsertionTarget> capture(DesktopPinningSession& session,
                                                         std::optional<std::int64_t> mainWindowNumber);

    // True only while every recorded value still holds, no display canvas is busy and
    // `documentsBusy` is false (no open image document holds unfinished input).
    bool isCurrent(const DesktopPinningSession& session, std::optional<std::int64_t> mainWindowNumber,
                   bool documentsBusy) const;
};

} // namespace zavo
