#pragma once

#include "Document/InkStyle.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QLineEdit;
class QSlider;

namespace zavo {

class CanvasView;
class SceneModel;
class StyleLiveInputBinding;
class StylePanelPresets;

// The "Annotation style" window of one task: fill colour and opacity, line width, text size, bold and
// italic, the text background, the contrast outline and numbering, each change applied at once. It
// refuses every change once the task moved on (an edit, undo or redo, another selection or tool, text
// editing starting or ending); opening it again builds a fresh one. Values are shown in panel units:
// task pixels for the sizes.
class StylePanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString identifierPrefix = QStringLiteral("task-style-");

    StylePanel(SceneModel& model, CanvasView* canvas, bool textBackgroundOnly, QWidget* parent = nullptr);

    // The panel still edits the task state it opened on.
    bool isCurrent() const;
    // Builds the style from the controls and applies it; false when refused or stale.
    bool apply();
    // The controls' style in panel units.
    InkStyle builtStyle() const;

    // Picks a colour for a colour well, starting from the one it shows; none when the user cancels. Left
    // empty, the standard colour dialog asks.
    static inline std::function<std::optional<InkColor>(const InkColor&)> colorChooser;

    // Shows a short notice; the English text is already translated. May be left empty.
    std::function<void(const QString& message)> toast;

    // The presets and factory-style commands of this panel.
    StylePanelPresets* presets() const { return presets_; }

private:
    void layOut(SceneModel& model, CanvasView* canvas);
    friend class StylePanelPresets;
    InkStyle referenceStyle() const;
    std::optional<QString> validate(QLineEdit* field) const;
    QString current(QLineEdit* field) const;
    bool numberAccepted(QLineEdit* field) const;
    std::pair<double, double> rangeOf(const QLineEdit* field) const;
    // The first refused value, in command order, marked, told and focused; false when there is one.
    bool acceptedForCommand();
    void markRefused(QLineEdit* field, const QString& message);
    void refreshDetails();
    // A colour well showing `*color`; a chosen colour is stored there and `picked` runs.
    QPushButton* colorWell(InkColor* color, const QString& label, std::function<void()> picked);
    static void showWellColor(QPushButton* well, const InkColor& color);

    SceneModel& model_;
    QPointer<CanvasView> canvas_;
    bool backgroundOnly_;
    QUuid revision_;
    QSet<QUuid> selection_;
    int tool_ = 0;
    bool hadTextEditor_ = false;
    InkStyle panelStyle_;

    InkColor fillColor_;
    InkColor outlineWellColor_;
    InkColor backgroundColor_;
    QPushButton* fillWell_ = nullptr;
    QPushButton* outlineWell_ = nullptr;
    QPushButton* backgroundWell_ = nullptr;
    QCheckBox* customColor_ = nullptr;
    QWidget* hexRow_ = nullptr;
    QLineEdit* hex_ = nullptr;
    QSlider* opacity_ = nullptr;
    QSlider* lineWidth_ = nullptr;
    QLineEdit* fontSize_ = nullptr;
    QCheckBox* bold_ = nullptr;
    QCheckBox* italic_ = nullptr;
    QCheckBox* background_ = nullptr;
    QWidget* backgroundDetails_ = nullptr;
    QLineEdit* backgroundOpacity_ = nullptr;
    QLineEdit* backgroundPadding_ = nullptr;
    QCheckBox* outline_ = nullptr;
    QWidget* outlineDetails_ = nullptr;
    QLineEdit* outlineHex_ = nullptr;
    QLineEdit* outlineWidth_ = nullptr;
    QSlider* outlineOpacity_ = nullptr;
    QComboBox* font_ = nullptr;
    StylePanelPresets* presets_ = nullptr;
};

} // namespace zavo
