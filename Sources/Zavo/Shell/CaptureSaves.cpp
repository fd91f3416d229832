#include "Shell/CaptureSaves.h"

#include "Capture/CaptureSaving.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Output/OutputPreferences.h"
#include "Preferences/UserDefaults.h"
#include "Shell/AppCaptureHost.h"
#include "Shell/AppController.h"
#include "Shell/SavedImageNotices.h"

#include <QApplication>

namespace zavo {

CaptureSaves::CaptureSaves(AppController& app) : app_(app) {}

CaptureSaves::~CaptureSaves() = default;

OutputPreferences& CaptureSaves::captureOutput() {
    return captureOutputPreferences ? *captureOutputPreferences
                                    : OutputPreferences::over(app_.defaults(), &app_.localizer(), &app_);
}

CaptureSaver& CaptureSaves::captureSaver() {
    if (!captureSaver_) {
        QPointer<AppController> self(&app_);
        CaptureSaver::Services services;
        services.preferences = [this]() -> OutputPreferences& {
            return captureOutput();
        };
        services.queue = &app_.outputQueue();
        services.modalUp = [] {
            return ProductNativeModalPresentation::depth() > 0 ||
                   QApplication::activeModalWidget() != nullptr;
        };
        services.beginOperation = [self](const QString& title) -> std::shared_ptr<OperationProgress> {
            return self ? self->operations().beginOperation(title, QString()) : nullptr;
        };
        services.error = [self](const std::exception_ptr& failure) {
            if (self)
                self->error(failure);
        };
        services.showSaved = [self](const QString& path, QScreen* screen,
                                    std::shared_ptr<OutputDestination> holding, QWidget* window,
                                    QWidget* content) {
            if (self)
                self->savedImages().showImageSaved(path, screen, std::move(holding), window, content);
        };
        captureSaver_ = new CaptureSaver(std::move(services), this);
    }
    return *captureSaver_;
}

void CaptureSaves::saveCapture(CaptureSaveRequest request) {
    captureSaver().save(std::move(request));
}

} // namespace zavo

namespace zavo {

void AppCaptureHost::saveCapture(CaptureSaveRequest request) {
    app_.captureSaves().saveCapture(std::move(request));
}

std::optional<OutputPreferences::Snapshot>
AppCaptureHost::outputSnapshot(std::optional<ImageOutputOptions> options) {
    return app_.captureSaves().captureOutput().snapshot(options);
}

} // namespace zavo
