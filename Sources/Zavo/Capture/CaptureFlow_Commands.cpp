// The region overlay's command bar, as the capture flow serves it.
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "Kit/UnavailableCommand.h"
#include "Region/RegionCaptureOverlay.h"

#include <stdexcept>

namespace zavo {

void CaptureFlow::connectRegionCommands(RegionCaptureOverlay& overlay) {
    QPointer<CaptureFlow> self(this);
    QPointer<RegionCaptureOverlay> guard(&overlay);
    RegionCommandBar& bar = overlay.commandBar();
    bar.isLive = [self, guard] {
        return self && self->isLive(guard);
    };
    const auto copy = [self, guard](bool keepTask) {
        return [self, guard, keepTask] {
            if (!self || !self->isLive(guard))
                return;
            if (const auto region = guard->validRegion())
                self->copyRegion(*region, keepTask);
        };
    };
    bar.actions.copyKeep = copy(true);
    bar.actions.copyFinish = copy(false);
    bar.historyHooks.isTaskCanvasCurrent = [self, guard](CanvasView&) {
        return self && self->isLive(guard);
    };
    bar.historyHooks.unlockRegionSelection = [self, guard](CanvasView&) {
        return self && self->isLive(guard) && guard->unlockSelection();
    };
    // Opens above the overlay, which goes down to the normal level for it, as the layers do.
    bar.historyHooks.showEditingHistory = [self, guard](CanvasView& canvas, bool) {
        if (!self || !self->isLive(guard))
            return;
        guard->lowerPanel();
        self->host_.showEditingHistory(canvas);
    };
    bar.actions.save = [self] {
        if (self)
            self->saveRegion();
    };
    bar.actions.openEditor = [self] {
        if (self)
            self->openRegionInEditor();
    };
    bar.actions.pin = [self] {
        if (self)
            self->pinRegion();
    };
    // Both open a window above the overlay, which goes down to the normal level for it.
    bar.actions.layers = [self, guard] {
        if (!self || !self->isLive(guard))
            return;
        guard->lowerPanel();
        self->host_.showRegionLayers(*guard);
    };
    bar.actions.settings = [self, guard] {
        if (!self || !self->isLive(guard))
            return;
        guard->lowerPanel();
        self->host_.showTaskSettings(guard->canvas());
    };
    bar.actions.importClipboard = [self, guard] {
        if (!self || !self->isLive(guard))
            return;
        guard->lowerPanel();
        self->host_.showClipboardImport(guard->canvas());
    };
    bar.actions.inspector = [self, guard] {
        if (!self || !self->isLive(guard))
            return;
        if (const auto region = guard->validRegion())
            self->prepareRegion(*region, [self, guard](const CaptureResult& result) {
                if (!self || !guard)
                    return;
                guard->lowerPanel();
                self->host_.showRegionInspector(*guard, result.image);
            });
    };
    // A canvas error of a live overlay is shown above it; one of an overlay that no longer acts is
    // dropped.
    overlay.canvas().onError = [self, guard](const std::exception& error) {
        if (!self || !self->isLive(guard))
            return;
        guard->lowerPanel();
        self->toasts_.error(std::make_exception_ptr(std::runtime_error(error.what())));
    };
    bar.actions.preparingSave = [guard] {
        return guard && guard->isPreparingSave;
    };
    connect(&overlay, &RegionCaptureOverlay::saveRequested, this, [this] { saveRegion(); });
    bar.actions.cancel = [self, guard] {
        if (self && guard)
            guard->requestCancel();
    };
    // Commands whose work this build does not do yet say so instead of doing nothing.
    bar.actions.unavailable = [self, guard](const QString& key) {
        if (self && self->isLive(guard))
            self->toasts_.toast(unavailableCommandMessage(self->localized(key)));
    };
    bar.actions.toast = [self, guard](const QString& key) {
        if (self && self->isLive(guard))
            self->toasts_.toast(key);
    };
    overlay.rebuildCommands(true);
}

} // namespace zavo
