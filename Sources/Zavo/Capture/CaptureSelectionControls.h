#pragma once

#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

class QLineEdit;

namespace zavo {

class ActionButton;
class CanvasView;
class DefaultsStore;

// A small floating bar inside a canvas in selection mode: the selection's size in image pixels as
// editable fields, a ratio menu, undo and redo, confirm and cancel.
class CaptureSelectionControls : public QWidget {
    Q_OBJECT
public:
    // `valid` tells whether the selection the owner opened is still the current one: every action is
    // dropped when it is not. `defaults` hold the common ratios; none means the program's own. Undo and
    // redo are the canvas's shared commands.
    CaptureSelectionControls(CanvasView& canvas, std::function<bool()> valid,
                             std::function<void(std::exception_ptr)> failure,
                             DefaultsStore* defaults = nullptr);

    // Reloads the fields, the ratio title, the confirm state, visibility and frame from the canvas.
    void refresh();
    void setDragging(bool dragging) { dragging_ = dragging; }
    bool isDragging() const { return dragging_; }

    // The ratio menu's entries, in order: title and the ratio it applies ("Swap" applies the inverse).
    struct RatioEntry {
        QString title;
        std::optional<double> ratio;
        bool checked = false;
        bool enabled = true;
        bool custom = false;
    };
    std::vector<RatioEntry> ratioEntries() const;
    void chooseRatio(std::optional<double> ratio, bool focusCanvas = true);
    void showRatios();
    void customRatio();

    // The frame the bar takes inside a canvas of `canvasSize` points at `zoom`, for a selection whose
    // midX and minY are given in canvas coordinates (none without a selection). A bar that would cover
    // `hint` (what the canvas draws while nothing is selected, in view points) goes below it.
    static QRect placement(QSizeF canvasSize, double logicalWidth, double zoom,
                           std::optional<double> selectionMidX, std::optional<double> selectionMinY,
                           const QRectF& hint = {});
    // Both fields as pixel sizes, when both are decimal integers within 1...32768.
    static std::optional<std::pair<std::int64_t, std::int64_t>> parseSize(const QString& width,
                                                                          const QString& height);

    QLineEdit* widthField() const { return width_; }
    QLineEdit* heightField() const { return height_; }
    ActionButton* ratioButton() const { return ratioButton_; }
    ActionButton* confirmButton() const { return confirmButton_; }

signals:
    // Confirm and Cancel were chosen while the selection was still the owner's.
    void confirmed();
    void cancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sizeTyped(bool widthDrives, bool ended);

    QPointer<CanvasView> canvas_;
    std::function<bool()> valid_;
    std::function<void(std::exception_ptr)> failure_;
    QLineEdit* width_;
    QLineEdit* height_;
    ActionButton* ratioButton_ = nullptr;
    ActionButton* confirmButton_ = nullptr;
    DefaultsStore* defaults_;
    bool dragging_ = false;
    bool composing_ = false;
};

} // namespace zavo
