#pragma once

#include "Foundation/Geometry.h"
#include "Foundation/OperationCancellation.h"
#include "Pinning/DesktopInsertionTarget.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace zavo {

// Inserts a prepared PNG as one sticker on the desktop session, only while the snapshot taken before the
// preparation still holds: checked before the validation, after it, and again inside the token's commit,
// so that a late change of the desktop never receives an image meant for a state that is gone.
namespace desktopPinning {

constexpr qsizetype maximumBytes = 67'108'864;

inline const QString desktopChanged =
    QStringLiteral("The desktop changed. The prepared sticker was not added.");
inline const QString undecodable = QStringLiteral("This image could not be decoded.");
inline const QString historyEdit = QStringLiteral("Apply or cancel the history edit first");
// The name of the history action that records a pinned sticker.
inline constexpr const char* addStickerAction = "Add sticker\u2026";
inline const QString budgetReached = QStringLiteral(
    "This scene has reached its object or resource limit. Save a project and start another document.");

struct Request {
    QByteArray png;
    // The image's logical size in points.
    Size size;
    DesktopInsertionTarget target;
    std::shared_ptr<OperationCancellation> cancellation;
    // The region capture that pins, if any.
    std::optional<QUuid> regionCaptureID;
};

struct Hooks {
    // The target still describes the application (the session and every open document).
    std::function<bool()> targetCurrent;
    // The pinning region capture is still the live one; left empty when no region capture pins.
    std::function<bool()> regionCaptureCurrent;
    // Shows a toast from the toast table by its English key.
    std::function<void(const QString& key)> toast;
    // Runs once the validation has finished, before the checks that follow it (tests change the
    // desktop here).
    std::function<void()> afterValidation;
};

// The completion gets true when the sticker was inserted, false when refused (a toast has said why, unless
// the model refused the commit), or the validation's error or the cancellation error. It runs on the main
// thread while `context` exists.
void pinEncodedImage(std::shared_ptr<DesktopPinningSession> session, Request request, Hooks hooks,
                     QObject* context, Completion<bool> completion);

} // namespace desktopPinning
} // namespace zavo
