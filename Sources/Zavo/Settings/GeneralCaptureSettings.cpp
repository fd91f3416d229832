#include "Settings/GeneralCaptureSettings.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureAspectGeometry.h"
#include "Document/ProjectValidation.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "Editing/TextEditingSession.h"
#include "Foundation/CoreError.h"
#include "History/ActionHistoryError.h"
#include "History/CanvasHistory.h"
#include "History/CanvasHistoryPersistence.h"
#include "Kit/KitServices.h"
#include "Output/ImageOutputEncoder.h"

#include <algorithm>
#include <cmath>

namespace zavo {

namespace {

CanvasHistory* canvasHistory(CanvasView& canvas) {
    auto* history = dynamic_cast<CanvasSceneHistory*>(&canvas.model().history());
    return history ? &history->canvas() : nullptr;
}

bool editingPastAction(CanvasView& canvas) {
    const CanvasHistory* history = canvasHistory(canvas);
    return history && history->isEditingHistoryAction();
}

// One canvas's change, worked out before any canvas is touched.
struct Prepared {
    CanvasView* canvas = nullptr;
    Scene scene;
    CanvasHistoryPersistence saved;
    QSet<QUuid> selected;
};

// The parts of a scene the shared settings touch, with the counters, and no objects.
Scene settingsOf(const Scene& scene) {
    Scene settings;
    settings.imageFrame = scene.imageFrame;
    settings.outputOptions = scene.outputOptions;
    settings.nextArrowNumber = scene.nextArrowNumber;
    settings.nextNumber = scene.nextNumber;
    settings.allowsRepeatedArrowNumbers = scene.allowsRepeatedArrowNumbers;
    settings.captureRegion = scene.captureRegion;
    settings.captureAspectRatio = scene.captureAspectRatio;
    return settings;
}

// The actions the history keeps. After an undo the actions stepped back over are not in view, but the
// next action carries them along, so they count against the limit too.
qsizetype keptActions(const CanvasHistoryPersistence& history) {
    const QList<HistoryAction>& live = history.journal.actions();
    const bool undone = history.navigation && history.navigationJournals &&
                        history.navigation->cursor + 1 < history.navigationJournals->size();
    if (!undone)
        return live.size();
    QSet<QUuid> ids;
    for (const HistoryAction& action : live)
        ids.insert(action.id);
    for (const HistoryAction& action : history.navigationJournals->back().actions())
        ids.insert(action.id);
    return ids.size();
}

double pixels(double points, double scale) {
    return std::max(1.0, std::round(points * scale));
}

// The region-capture canvas's selection for the preset: its fixed size, when it has one, around the same
// centre, then fitted to the ratio, the bounds and the pixel grid.
Rect presetSelection(const CanvasView& canvas, const CaptureSelectionDefaults& selection) {
    Rect rect = *canvas.selectionRect();
    const Size scale = canvas.capturePixelScale();
    if (selection.width >= 1) {
        const Point centre = rect.center();
        const Size size{static_cast<double>(selection.width) / scale.width,
                        static_cast<double>(selection.height) / scale.height};
        rect = Rect(Point{centre.x - size.width / 2, centre.y - size.height / 2}, size);
    }
    const Size logical = canvas.logicalSize();
    return CaptureAspectGeometry::centered(rect, selection.ratio, Rect(0, 0, logical.width, logical.height),
                                           scale);
}

} // namespace

CaptureParameterSnapshot::CaptureParameterSnapshot(CanvasView& view) : canvas(&view) {
    const Scene& scene = view.model().scene();
    region = scene.captureRegion;
    ratio = scene.captureAspectRatio;
    frame = scene.imageFrame;
    output = scene.outputOptions;
}

namespace GeneralCaptureSettings {

Size effectiveNativeSize(const CanvasView& canvas) {
    const Size scale = canvas.capturePixelScale();
    if (canvas.regionCaptureMode() && canvas.selectionRect())
        return {pixels(canvas.selectionRect()->width(), scale.width),
                pixels(canvas.selectionRect()->height(), scale.height)};
    if (const auto& base = canvas.base())
        return {std::max(1.0, static_cast<double>(base->width())),
                std::max(1.0, static_cast<double>(base->height()))};
    return {pixels(canvas.logicalSize().width, scale.width),
            pixels(canvas.logicalSize().height, scale.height)};
}

QList<QWidget*> allCaptureSettingsSubviews(const QList<QWidget*>& views) {
    QList<QWidget*> result;
    for (QWidget* view : views) {
        if (!view)
            continue;
        result.append(view);
        QList<QWidget*> children;
        for (QObject* child : view->children())
            if (auto* widget = qobject_cast<QWidget*>(child))
                children.append(widget);
        result.append(allCaptureSettingsSubviews(children));
    }
    return result;
}

GeneralCaptureCheckpoint checkpoint(const GeneralCaptureServices& services) {
    GeneralCaptureCheckpoint point;
    point.parameters.selection = CaptureSelectionDefaults::current(*services.defaults);
    point.parameters.frame = ProductPreferences::defaultImageFrame(*services.defaults);
    if (services.outputOptions)
        point.parameters.output = services.outputOptions();
    for (CanvasView* canvas : services.canvases())
        point.tasks.emplace_back(*canvas);
    return point;
}

namespace {

// The new scene of `canvas`, checked, with what puts its history back; none when the scene stays as it is.
// Throws what refuses the change.
std::optional<Prepared> prepareCanvas(CanvasView& canvas, const GeneralCaptureParameters& parameters,
                                      bool selection, bool frame, bool output,
                                      const std::vector<CaptureParameterSnapshot>& restoring) {
    const Scene& current = canvas.model().scene();
    Scene scene = current;
    const auto snapshot = std::find_if(restoring.begin(), restoring.end(),
                                       [&](const auto& taken) { return taken.canvas == &canvas; });
    if (snapshot != restoring.end()) {
        scene.captureRegion = snapshot->region;
        scene.captureAspectRatio = snapshot->ratio;
        scene.imageFrame = snapshot->frame;
        scene.outputOptions = snapshot->output;
    } else {
        if (frame)
            scene.imageFrame = parameters.frame;
        if (output)
            scene.outputOptions = parameters.output;
        if (selection && canvas.regionCaptureMode() && canvas.selectionRect()) {
            scene.captureAspectRatio = parameters.selection.ratio;
            scene.captureRegion = presetSelection(canvas, parameters.selection);
        }
    }
    const Size scale = canvas.capturePixelScale();
    const Size native = canvas.regionCaptureMode() && scene.captureRegion
                            ? Size{pixels(scene.captureRegion->width(), scale.width),
                                   pixels(scene.captureRegion->height(), scale.height)}
                            : effectiveNativeSize(canvas);
    ImageOutputEncoder(scene.outputOptions.value_or(canvas.initialOutputOptions))
        .finalSize(native, scene.imageFrame);
    CanvasHistory* history = canvasHistory(canvas);
    const Size logical = history && history->state().size ? *history->state().size : canvas.logicalSize();
    // The objects are the current scene's, which the history holds only after validating them; the
    // settings are what changed, so they are validated alone, with the counters they travel with.
    ProjectStore::validateScene(settingsOf(scene), logical, false);
    if (scene == current)
        return std::nullopt;
    // Only a history that can be put back exactly takes part.
    if (!history)
        throw CoreError::invalidProject("The canvas history cannot be restored.");
    Prepared change{&canvas, std::move(scene), history->persistence(), canvas.model().selected()};
    // The history must take one more action. Appending it to a copy would replay the whole journal
    // of every canvas; what refuses a plain scene change there is the journal's limit on actions,
    // so that is what is checked.
    if (keptActions(change.saved) >= ActionHistoryJournal::maximumActions)
        throw ActionHistoryError::limit();
    return change;
}

} // namespace

bool apply(const GeneralCaptureServices& services, const GeneralCaptureParameters& parameters, bool selection,
           bool frame, bool output, const std::vector<CaptureParameterSnapshot>& restoring,
           QWidget* preserving) {
    const auto toast = [&](const char* message) {
        if (services.toast)
            services.toast(QString::fromLatin1(message));
    };
    const auto report = [&](std::exception_ptr failure) {
        if (services.error)
            services.error(failure);
    };

    // 1. Nothing is looked at before the parameters themselves hold.
    const auto& formats = ImageOutputEncoder::availableFormats();
    const bool qualityValid = std::isfinite(parameters.output.quality) &&
                              parameters.output.quality >= ImageOutputOptions::minimumQuality &&
                              parameters.output.quality <= ImageOutputOptions::maximumQuality;
    if (!parameters.selection.isValid() || (parameters.frame && !parameters.frame->isValid()) ||
        !qualityValid ||
        std::find(formats.begin(), formats.end(), parameters.output.format) == formats.end()) {
        toast(invalidMessage);
        return false;
    }

    // 2. Text being composed anywhere, or a past action being edited, holds everything back.
    const QList<CanvasView*> canvases = services.canvases ? services.canvases() : QList<CanvasView*>();
    for (CanvasView* canvas : canvases) {
        const TextEditingSession* text = canvas->textSession();
        if ((text && !text->markedText().isEmpty()) || canvas->hasMarkedFieldText() ||
            editingPastAction(*canvas)) {
            toast(composingMessage);
            return false;
        }
    }
    // 3. Typed text and field edits are committed first, so they are part of the current scenes.
    for (CanvasView* canvas : canvases)
        if (!canvas->finishText() || !canvas->finishPropertyFieldEditing(preserving))
            return false;

    // 4, 5. The output with the frame must make an image at all, and what is stored must encode.
    QByteArray frameData;
    QByteArray selectionData;
    try {
        ImageOutputEncoder(parameters.output).finalSize(Size{1, 1}, parameters.frame);
        if (parameters.frame)
            frameData = json::dumpBytes(parameters.frame->toJson());
        selectionData = json::dumpBytes(parameters.selection.toJson());
    } catch (...) {
        report(std::current_exception());
        return false;
    }

    // 6. Every canvas's new scene is worked out and checked before any canvas changes.
    std::vector<Prepared> prepared;
    try {
        for (CanvasView* canvas : canvases) {
            if (std::optional<Prepared> change =
                    prepareCanvas(*canvas, parameters, selection, frame, output, restoring))
                prepared.push_back(std::move(*change));
        }
    } catch (...) {
        report(std::current_exception());
        return false;
    }

    // 7, 8. One action per changed canvas; a refusal puts back the canvases already changed, last first.
    for (std::size_t index = 0; index < prepared.size(); ++index) {
        CanvasView& canvas = *prepared[index].canvas;
        canvas.cancelGesture();
        if (canvas.model().commit(prepared[index].scene)) {
            canvas.syncCaptureSelection();
            canvas.update();
            continue;
        }
        for (std::size_t back = index; back-- > 0;) {
            const Prepared& undo = prepared[back];
            SceneModel& model = undo.canvas->model();
            try {
                canvasHistory(*undo.canvas)->adoptPersistence(undo.saved);
            } catch (...) {
                report(std::current_exception());
                return false;
            }
            model.setSelected(undo.selected);
            if (model.changed)
                model.changed();
            undo.canvas->syncCaptureSelection();
            undo.canvas->update();
            if (services.center)
                services.center->post(SceneModel::taskSceneDidChange, &model);
        }
        toast(failedMessage);
        return false;
    }

    // 9, 10. Only now are the settings the new defaults.
    if (selection)
        services.defaults->set(QString::fromLatin1(CaptureSelectionDefaults::key), selectionData);
    if (frame) {
        if (parameters.frame)
            services.defaults->set(ProductPreferences::defaultImageFrameKey, frameData);
        else
            services.defaults->removeObject(ProductPreferences::defaultImageFrameKey);
    }
    if (output && services.setOutputOptions)
        services.setOutputOptions(parameters.output);
    if (services.center)
        services.center->post(QString::fromLatin1(KitKeys::productPreferencesDidChange));
    return true;
}

} // namespace GeneralCaptureSettings

} // namespace zavo
