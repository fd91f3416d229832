#pragma once

#include "Canvas/CanvasView.h"
#include "Document/InkColor.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QUuid>
#include <QVector>
#include <functional>
#include <optional>

class QLabel;

namespace zavo {

class SceneModel;

// Binds a control to a change closure and a refresh closure; the refresh runs on the text-editing
// toolbar notice and, with a model, on the model's scene and style notices. Owned by the control.
class PropertyControlAction : public QObject {
    Q_OBJECT
public:
    PropertyControlAction(QWidget* control, const SceneModel* model, std::function<void()> refresh,
                          std::function<void()> changed);
    ~PropertyControlAction() override;

    void applyChange();
    void refreshControl();

private:
    std::function<void()> refresh_;
    std::function<void()> changed_;
    QVector<QUuid> observers_;
};

// One colour swatch: selected while the shown style's colour has the same 8-bit red, green and blue.
class PropertyColorButton : public QAbstractButton {
    Q_OBJECT
public:
    PropertyColorButton(const QString& title, InkColor color, SceneModel& model, CanvasView* canvas,
                        std::function<void()> changed, QWidget* parent = nullptr);
    ~PropertyColorButton() override;

    InkColor ink() const { return ink_; }
    bool isSelectedSwatch() const;
    void refresh();
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    InkColor ink_;
    SceneModel& model_;
    QPointer<CanvasView> canvas_;
    QUuid styleObserver_, sceneObserver_;
};

// The size in task pixels and the aspect ratio of one shape, read only; "Ratio" without the shape.
class ShapeDimensionsField : public QLabel {
    Q_OBJECT
public:
    ShapeDimensionsField(SceneModel& model, std::optional<QUuid> objectID, QWidget* parent = nullptr);
    ~ShapeDimensionsField() override;
    void refresh();

private:
    // The first mark of the object's id in the shown scene, if any.
    const Mark* shownMark();

    SceneModel& model_;
    std::optional<QUuid> objectID_;
    // Where the mark was found last.
    qsizetype markIndex_ = 0;
    QUuid observer_;
};

// A slider that turns one drag into a begin, previews and one finish; a keyboard step is a begin and a
// finish. A press refused by `begin` leaves the knob where it was.
class EffectOpacitySlider : public QSlider {
    Q_OBJECT
public:
    explicit EffectOpacitySlider(QWidget* parent = nullptr);

    std::function<bool()> begin;
    std::function<void(double)> preview;
    std::function<void(double)> finish;
    bool isTrackingGesture() const { return trackingGesture_; }
    // Moves the knob without a begin, preview or finish (a refresh from the model).
    void showValue(double value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void changed(int value);

    bool trackingGesture_ = false;
    bool refusedPress_ = false;
};

// The side windows' 13-point labels: a caption translated from its English key, and a unit sign, which
// reads the same in every language and is not translated.
QLabel* panelCaption(const QString& key);
QLabel* panelUnit(const char* sign);
// A row of a side window's controls, 8 points apart.
QWidget* panelRow(const QList<QWidget*>& views);

} // namespace zavo
