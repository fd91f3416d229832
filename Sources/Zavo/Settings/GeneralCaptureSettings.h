#pragma once

#include "Document/ImageFrameStyle.h"
#include "Foundation/DefaultsStore.h"
#include "Foundation/Geometry.h"
#include "Output/ImageOutputOptions.h"
#include "Settings/CaptureSelectionDefaults.h"
#include "Settings/ProductPreferences.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace zavo {

class CanvasView;
class NotificationCenter;

// The three settings every capture and every open task shares: the region selection preset, the default
// image frame and the output options.
struct GeneralCaptureParameters {
    CaptureSelectionDefaults selection;
    std::optional<ImageFrameStyle> frame;
    ImageOutputOptions output;

    bool operator==(const GeneralCaptureParameters&) const = default;
};

// One canvas's own values of those settings at one moment, so that they can be put back exactly. The
// canvas is held weakly: a closed canvas matches nothing.
struct CaptureParameterSnapshot {
    explicit CaptureParameterSnapshot(CanvasView& canvas);

    QPointer<CanvasView> canvas;
    std::optional<Rect> region;
    std::optional<double> ratio;
    std::optional<ImageFrameStyle> frame;
    std::optional<ImageOutputOptions> output;
};

// The shared settings and the values of every canvas they reach, for undo and redo of a change.
struct GeneralCaptureCheckpoint {
    GeneralCaptureParameters parameters;
    std::vector<CaptureParameterSnapshot> tasks;
};

// What applying the settings needs of the application: the canvases it reaches, where the defaults go,
// and how it tells the user.
struct GeneralCaptureServices {
    std::function<QList<CanvasView*>()> canvases;
    DefaultsStore* defaults = nullptr;
    NotificationCenter* center = nullptr;
    std::function<ImageOutputOptions()> outputOptions;
    std::function<void(const ImageOutputOptions&)> setOutputOptions;
    std::function<void(const QString& message)> toast;
    std::function<void(std::exception_ptr failure)> error;
};

namespace GeneralCaptureSettings {

inline constexpr const char* actionName = "General settings";
inline constexpr const char* invalidMessage =
    "Enter valid output pixel dimensions within the image safety limits.";
inline constexpr const char* composingMessage = "Finish composing text first";
inline constexpr const char* failedMessage = "Unable to complete";

// Applies changed settings (the flags say which) to every canvas as one undoable action per canvas that
// changes, then stores them and announces the change; all or nothing. Canvases with a snapshot in
// `restoring` take the snapshot's values instead. Field editing in `preserving` is left open. True when
// applied and stored.
bool apply(const GeneralCaptureServices& services, const GeneralCaptureParameters& parameters, bool selection,
           bool frame, bool output, const std::vector<CaptureParameterSnapshot>& restoring = {},
           QWidget* preserving = nullptr);

// The stored settings and a snapshot of every canvas now.
GeneralCaptureCheckpoint checkpoint(const GeneralCaptureServices& services);

// Every view of `views` followed by all its descendants, depth first, each before its children.
QList<QWidget*> allCaptureSettingsSubviews(const QList<QWidget*>& views);

// The canvas's pixel size: its image's, or in region capture its selection's, at least 1 by 1.
Size effectiveNativeSize(const CanvasView& canvas);

} // namespace GeneralCaptureSettings

} // namespace zavo
