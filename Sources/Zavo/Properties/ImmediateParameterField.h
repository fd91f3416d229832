#pragma once

#include "Properties/PropertyTextField.h"

#include <functional>
#include <optional>

namespace zavo {

class SceneModel;

// A free-form parameter applied while it is typed (a next number, a sticker opacity). The host gives
// what the present value reads as, what a typed text is refused for and how it is applied.
class ImmediateParameterField : public PropertyTextField {
    Q_OBJECT
public:
    using Current = std::function<QString()>;
    // None when the text is acceptable, else the translated message.
    using Validate = std::function<std::optional<QString>(const QString&)>;
    // False when the change was refused.
    using Change = std::function<bool(const QString&)>;

    ImmediateParameterField(SceneModel& model, CanvasView* canvas, Current current, Validate validate,
                            Change change, QWidget* parent = nullptr);

    void refresh();
    void apply(bool beep);
    // Whether two texts stand for the same value: equal finite whole-text numbers ("12" and "12.0"), or
    // equal strings.
    static bool same(const QString& a, const QString& b);
    bool isChanging() const { return changing_; }

protected:
    bool refusesLeaving() override;
    bool restoreApplied() override;
    void action() override { apply(true); }
    void editingEnded() override;

private:
    Current current_;
    Validate validate_;
    Change change_;
    bool changing_ = false;
};

} // namespace zavo
