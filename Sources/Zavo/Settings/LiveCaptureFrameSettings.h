#pragma once

#include "Document/ImageFrameStyle.h"

#include <QPointer>
#include <QSlider>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace zavo {

class CommandStack;
class PreferenceColorWell;
class SettingsTextField;
class SettingsToggle;

// Edits one optional image frame: whether there is one, its width, colour and opacity, and a contrast
// outline. It stores nothing itself: an accepted change goes to the embedder's `apply`, and only when that
// reports success does the editor take the new frame as its own. Main thread only.
class LiveCaptureFrameSettings : public QWidget {
    Q_OBJECT
public:
    // Hands a new frame (or none) to the embedder; true when it was applied.
    using Apply = std::function<bool(const std::optional<ImageFrameStyle>&)>;

    LiveCaptureFrameSettings(std::optional<ImageFrameStyle> value, Apply apply, QWidget* parent = nullptr);

    // Blue, 4 pixels, fully opaque, a white contrast outline of width 0, outside the image.
    static ImageFrameStyle defaultStyle();

    // The frame in force; none means no frame. An embedder whose frame changed elsewhere sets it (and,
    // for a frame, `remembered`) and calls refresh.
    std::optional<ImageFrameStyle> current;
    // The last frame style edited: shown in the controls and restored when the frame is switched on.
    ImageFrameStyle remembered;

    // Shows `current` and `remembered`; while one of the fields is being edited, its values are left.
    void refresh();
    // Builds a frame from the controls and applies it; refused input is reported under the groups and
    // left for correction.
    void commit();
    void toggleFrame();
    void restoreDefaults();

    QString feedback() const;

private:
    bool composing() const;
    bool editingField() const;
    void fieldEditingEnded();
    void refreshLater();

    Apply apply_;
    SettingsToggle* enabled_ = nullptr;
    SettingsToggle* contrastEnabled_ = nullptr;
    PreferenceColorWell* color_ = nullptr;
    PreferenceColorWell* contrast_ = nullptr;
    SettingsTextField* width_ = nullptr;
    SettingsTextField* hex_ = nullptr;
    SettingsTextField* contrastWidth_ = nullptr;
    SettingsTextField* alpha_ = nullptr;
    QPointer<QWidget> outlineControls_;
    QSlider* slider_ = nullptr;
    QLabel* feedback_ = nullptr;
    CommandStack* controls_ = nullptr;
};

} // namespace zavo
