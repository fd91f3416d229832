#pragma once

#include "Pinning/DesktopPinningSession.h"

#include <QPointer>

namespace zavo {

class DesktopController;

// The desktop session as pinning sees it: pinned images become stickers of a display's scene, one
// history step each. Holds the session weakly: once it is gone, nothing is current and nothing commits.
class DesktopPinningAdapter : public DesktopPinningSession {
public:
    explicit DesktopPinningAdapter(DesktopController& controller);

    QUuid asyncInsertionEpoch() const override;
    QUuid suspensionEpoch() const override;
    bool active() const override;
    bool suspended() const override;
    bool paused() const override;
    bool visible() const override;
    bool annotating() const override;
    bool finishInputs(bool commitComposition) override;
    std::optional<DesktopDisplay> current() const override;
    void syncScreens(bool refreshToolbar) override;
    bool isDisplayCurrent(const DesktopDisplay& display) const override;
    const void* model(std::uint32_t display) const override;
    QUuid revision(std::uint32_t display) const override;
    std::map<std::uint32_t, QUuid> revisions() const override;
    bool canvasBusy(std::uint32_t display) const override;
    bool isEditingHistoryAction(std::uint32_t display) const override;
    Scene scene(std::uint32_t display) const override;
    std::optional<Histories> histories(std::uint32_t display) const override;
    bool show(const std::optional<QUuid>& allowingCaptureID) override;
    bool commit(std::uint32_t display, const Scene& scene) override;
    void chooseSelect() override;
    void select(std::uint32_t display, const QUuid& id) override;

private:
    QPointer<DesktopController> controller_;
};

} // namespace zavo
