/*
 * Passes capture saves to one CaptureSaver, built on first use and wired to the program through a
 * set of callbacks. The callbacks supply the output preferences, the export queue and the modal
 * state, and carry progress, errors and saved-image notices back to the application's own objects.
 * Later saves go through the same saver, so they share its state.
 */
#include "Shell/CaptureSaves.h"

#include "Capture/CaptureSaving.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Output/FileExportQueue.h"
#include "Output/OutputPreferences.h"
#include "Preferences/UserDefaults.h"
#include "Shell/AppCaptureHost.h"
#include "Shell/AppHost.h"
#include "Shell/AppPresentation.h"
#include "Shell/SavedImageNotices.h"

#include <QApplication>

namespace zavo {

CaptureSaves::CaptureSaves(QObject& context, AppHost& host, UserDefaults& defaults,
                           const Localizer& localizer, FileExportQueue& outputQueue,
                           Peer<AppPresentation> presentation, Peer<SavedImageNotices> savedImages)
    : context_(context), host_(host), defaults_(defaults), localizer_(localizer), outputQueue_(outputQueue),
      presentation_(presentation), savedImages_(savedImages) {}

CaptureSaves::~CaptureSaves() = default;

// The override is looked at on each call, so setting or clearing `captureOutputPreferences` also
// takes effect for a saver that already exists.
OutputPreferences& CaptureSaves::captureOutput() {
    return captureOutputPreferences ? *captureOutputPreferences
                                    : OutputPreferences::over(defaults_, &localizer_, &context_);
}

CaptureSaver& CaptureSaves::captureSaver() {
    if (!captureSaver_) {
        QPointer<CaptureSaves> self(this);
        CaptureSaver::Services services;
        services.preferences = [this]() -> OutputPreferences& {
            return captureOutput();
        };
        services.queue = &outputQueue_;
        services.modalUp = [] {
            // Either sign is enough: a product modal counted by depth, or a modal widget known to
            // Qt.
            return ProductNativeModalPresentation::depth() > 0 ||
                   QApplication::activeModalWidget() != nullptr;
        };
        // Once this object is gone the callback gives a null operation, so its caller has to
        // accept one.
        services.beginOperation = [self](const QString& title) -> std::shared_ptr<OperationProgress> {
            return self ? self->host_.operations().beginOperation(title, QString()) : nullptr;
        };
        services.error = [self](const std::exception_ptr& failure) {
            if (self)
                self->presentation_->error(failure);
        };
        services.showSaved = [self](const QString& path, QScreen* screen,
                                    std::shared_ptr<OutputDestination> holding, QWidget* window,
                                    QWidget* content) {
            if (self)
                self->savedImages_->showImageSaved(path, screen, std::move(holding), window, content);
        };
        // Parented to this object, which deletes it; should it go earlier, the QPointer turns null
        // and the next call builds another.
        captureSaver_ = new CaptureSaver(std::move(services), this);
    }
    return *captureSaver_;
}

void CaptureSaves::saveCapture(CaptureSaveRequest request) {
    captureSaver().save(std::move(request));
}

} // namespace zavo

namespace zavo {} // namespace zavo
