#pragma once

#include "Canvas/PropertyValueText.h"
#include "Properties/PropertyTextField.h"

#include <functional>
#include <optional>

namespace zavo {

class SceneModel;

// Shows and edits one number of the shown style in the units the user sees (task pixels, percent). Each
// keystroke that forms an acceptable new value is applied at once; a refused text keeps the error look
// and the keyboard until it is mended or Escape restores the applied value.
class StyleValueField : public PropertyTextField {
    Q_OBJECT
public:
    StyleValueField(SceneModel& model, CanvasView* canvas, StyleValueKind kind, QWidget* parent = nullptr);

    StyleValueKind kind() const { return kind_; }
    // Called each time the field processes an edit, before it reads the text.
    std::function<void()> interactionBegan;
    // Called at the start of every refresh and after every applied value (a companion slider).
    std::function<void()> refreshCompanion;

    // The value shown for the kind, from the shown style.
    std::optional<double> appliedValue() const;
    // The value a text stands for: the applied value when the text means it (also as displayed), else the
    // number within the kind's range; none when refused.
    std::optional<double> validValue(const QString& text) const;
    void refresh();
    // Reads the typed text and applies it; `beep` on refusal.
    void processValue(bool beep);
    void refreshDraft();

protected:
    bool refusesLeaving() override;
    bool restoreApplied() override;
    void action() override { processValue(true); }
    void editingEnded() override;

private:
    void showInvalidDraft(const QString& text);

    SceneModel& model_;
    StyleValueKind kind_;
};

} // namespace zavo
