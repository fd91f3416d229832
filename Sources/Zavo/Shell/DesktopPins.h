#pragma once

#include "Shell/Peer.h"

#include <QByteArray>
#include <QObject>
#include <QUuid>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zavo {

class AppCapture;
class AppPresentation;
class DocumentRegistry;
class DesktopPinningSession;
class OperationCancellation;
struct DesktopInsertionTarget;

// Pinning prepared images to the desktop: the desktop session they go to, the snapshot of the desktop
// taken when an image is prepared, and the insertion while that snapshot still holds. Owned by the
// application object.
class DesktopPins : public QObject {
    Q_OBJECT
public:
    DesktopPins(DocumentRegistry& documents, Peer<AppPresentation> presentation, Peer<AppCapture> capture);
    ~DesktopPins() override;

    // The desktop session that pinned images go to; without one nothing is pinned.
    void setPinningDesktop(std::shared_ptr<DesktopPinningSession> desktop);
    // A snapshot of the desktop for an image about to be prepared; none when it cannot take one now.
    std::optional<DesktopInsertionTarget> captureDesktopInsertionTarget();
    // Inserts the prepared PNG while `target` still holds; see desktopPinning::pinEncodedImage.
    void pinEncodedImage(QByteArray png, double width, double height, const DesktopInsertionTarget& target,
                         std::shared_ptr<OperationCancellation> cancellation,
                         std::optional<QUuid> regionCaptureID,
                         std::function<void(bool, std::exception_ptr)> completion);
    // Runs once a pin's validation has finished (tests change the desktop there).
    std::function<void()> pinValidated;

private:
    bool isInsertionTargetCurrent(const DesktopInsertionTarget& target) const;

    DocumentRegistry& documents_;
    Peer<AppPresentation> presentation_;
    Peer<AppCapture> capture_;
    std::shared_ptr<DesktopPinningSession> pinningDesktop_;
};

} // namespace zavo
