#pragma once

#include "Pinning/DesktopPinningSession.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>

class QScreen;

namespace zavo {

class PinnedImageWindow;

// The desktop as pinning sees it while the full desktop annotation session does not exist: each display
// keeps a scene of pinned stickers, and each sticker floats as its own frameless window above all others.
// Moving, zooming or closing a window changes that display's scene and renews its revision, so a pin
// prepared meanwhile is refused. The session is always active and visible, never paused or annotating.
class PinnedImageDesktop : public QObject, public DesktopPinningSession {
    Q_OBJECT
public:
    // `pointerScreen` names the screen under the pointer (tests choose one); left empty, the platform
    // tells.
    explicit PinnedImageDesktop(std::function<QScreen*()> pointerScreen = {});
    ~PinnedImageDesktop() override;

    QUuid asyncInsertionEpoch() const override { return epoch_; }
    QUuid suspensionEpoch() const override { return suspensionEpoch_; }
    bool active() const override { return true; }
    bool suspended() const override { return false; }
    bool paused() const override { return false; }
    bool visible() const override { return true; }
    bool annotating() const override { return false; }
    bool finishInputs(bool) override { return true; }
    std::optional<DesktopDisplay> current() const override;
    void syncScreens(bool refreshToolbar) override;
    bool isDisplayCurrent(const DesktopDisplay& display) const override;
    const void* model(std::uint32_t display) const override;
    QUuid revision(std::uint32_t display) const override;
    std::map<std::uint32_t, QUuid> revisions() const override;
    bool canvasBusy(std::uint32_t) const override;
    bool isEditingHistoryAction(std::uint32_t) const override { return false; }
    Scene scene(std::uint32_t display) const override;
    bool show(const std::optional<QUuid>& allowingCaptureID) override;
    bool commit(std::uint32_t display, const Scene& scene) override;
    void chooseSelect() override {}
    void select(std::uint32_t display, const QUuid& id) override;

    // Drops every pinned image and the insertions still being prepared.
    void end();
    QList<PinnedImageWindow*> windows() const;

private:
    struct Overlay {
        QString screenName;
        Rect frame;
        Scene scene;
        QUuid revision = QUuid::createUuid();
        std::map<QUuid, QPointer<PinnedImageWindow>> windows;
    };
    std::optional<DesktopDisplay> displayOf(const QScreen* screen) const;
    const Overlay* overlay(std::uint32_t display) const;
    void showWindow(std::uint32_t display, const Sticker& sticker);
    void stickerMoved(std::uint32_t display, const QUuid& id, const QRect& global);
    void stickerClosed(std::uint32_t display, const QUuid& id);

    std::function<QScreen*()> pointerScreen_;
    QUuid epoch_ = QUuid::createUuid();
    QUuid suspensionEpoch_ = QUuid::createUuid();
    std::map<std::uint32_t, std::unique_ptr<Overlay>> overlays_;
    std::map<QString, std::uint32_t> numbers_;
};

} // namespace zavo
