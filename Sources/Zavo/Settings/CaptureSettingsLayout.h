#pragma once

#include <QBoxLayout>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace zavo {

// The page switcher of the per-task settings window: one text button per title, the selected one marked,
// each named "capture-settings-tab-" and its index, on a surface card.
QWidget* captureSettingsTabs(const QStringList& titles, const QStringList& symbols, int selected,
                             std::function<void(int)> onSelect);

// The settings form beside its preview: side by side from `stackingWidth` points on (the form taking
// 59 parts of the width, the preview 44), the preview under the form below it.
class CaptureSettingsColumns : public QWidget {
    Q_OBJECT
public:
    static constexpr int stackingWidth = 590;
    static constexpr int spacing = 18;

    CaptureSettingsColumns(QWidget* form, QWidget* preview, QWidget* parent = nullptr);

    // Whether the columns stack at `width`: only below the stacking width.
    static bool stacksAt(int width) { return width < stackingWidth; }
    // The form's and the preview's widths side by side in a container of `width`.
    static std::pair<int, int> columnWidths(int width);

    void adapt(bool stacked);
    std::optional<bool> isStacked() const { return stacked_; }
    QWidget* form() const { return form_; }
    QWidget* preview() const { return preview_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* form_;
    QWidget* preview_;
    QBoxLayout* layout_;
    std::optional<bool> stacked_;
};

} // namespace zavo
