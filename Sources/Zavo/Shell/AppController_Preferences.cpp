/*
 * Connects the general capture settings to the running application. generalCaptureCanvases()
 * gathers the canvases they apply to, and generalCaptureServices() wraps that list with the
 * defaults, output options and messages. Applying parameters and taking a checkpoint both go
 * through a fresh set of these services, so they work on the same sources.
 */
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultPanel.h"
#include "Output/OutputPreferences.h"
#include "Preferences/UserDefaults.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppAuthorization.h"
#include "Shell/AppController.h"
#include "Shell/AppPresentation.h"
#include "Shell/CaptureResults.h"
#include "Shell/CaptureSaves.h"

namespace zavo {

QList<CanvasView*> AppController::generalCaptureCanvases() const {
    QList<CanvasView*> canvases;
    // Drops null pointers and repeats, so the sources below need no checks of their own. A canvas
    // reported by two sources appears once, at the position of the first.
    const auto add = [&canvases](CanvasView* canvas) {
        if (canvas && !canvases.contains(canvas))
            canvases.append(canvas);
    };
    for (CanvasView* canvas : tasks_.canvases({TaskRegistry::Kind::document}))
        add(canvas);
    for (CanvasView* canvas : sessions_->desktop->canvases())
        add(canvas);
    // The overlay's canvas counts only while it is in region capture mode.
    if (RegionCaptureOverlay* overlay = captureFlow().selectionPanel())
        if (overlay->canvas().regionCaptureMode())
            add(&overlay->canvas());
    add(sessions_->longCapture->outputCanvas());
    // The panel's subviews can be of other widget types; the cast turns those into null, which
    // add() drops.
    if (QWidget* panel = results_->resultPanel())
        for (QWidget* view : GeneralCaptureSettings::allCaptureSettingsSubviews({panel}))
            add(qobject_cast<CanvasView*>(view));
    return canvases;
}

// The callbacks capture this controller and must not be called after it is gone. The canvas list
// and output options are read at each call, so canvases opened after the services were built are
// still included.
GeneralCaptureServices AppController::generalCaptureServices() {
    GeneralCaptureServices services;
    services.canvases = [this] {
        return generalCaptureCanvases();
    };
    services.defaults = defaults_;
    services.center = center_;
    services.outputOptions = [this] {
        return captureSaves_->captureOutput().options();
    };
    services.setOutputOptions = [this](const ImageOutputOptions& options) {
        captureSaves_->captureOutput().setOptions(options);
    };
    services.toast = [this](const QString& message) {
        presentation_->toast(message);
    };
    services.error = [this](std::exception_ptr failure) {
        presentation_->error(failure);
    };
    return services;
}

bool AppController::applyGeneralCaptureParameters(const GeneralCaptureParameters& parameters, bool selection,
                                                  bool frame, bool output,
                                                  const std::vector<CaptureParameterSnapshot>& restoring,
                                                  QWidget* preservingFieldEditorIn) {
    return GeneralCaptureSettings::apply(generalCaptureServices(), parameters, selection, frame, output,
                                         restoring, preservingFieldEditorIn);
}

GeneralCaptureCheckpoint AppController::generalCaptureCheckpoint() {
    return GeneralCaptureSettings::checkpoint(generalCaptureServices());
}

PreferenceRestoreServices AppController::preferenceRestoreServices() {
    // The first four members are dereferenced here, so the defaults, center, localizer and hotkeys
    // must exist before this is called. The login item is read and changed through callbacks, at
    // the time they run.
    return {*defaults_,
            *center_,
            *localizer_,
            *hotkeys_,
            [this] { return authorization_->loginItemStatus(); },
            [this](bool enabled) {
                authorization_->setLoginItemEnabled(enabled);
            }};
}

} // namespace zavo
