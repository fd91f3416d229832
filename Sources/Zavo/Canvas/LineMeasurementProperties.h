#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace zavo {

class ActionButton;
class CanvasView;

// The property bar's panel for a selected line: its length and angle, its extents, and the command that
// levels it. Follows the canvas's measurement notices, its model's scene changes and the interface
// language; holds the canvas weakly.
class LineMeasurementProperties : public QWidget {
    Q_OBJECT
public:
    explicit LineMeasurementProperties(CanvasView& canvas, QWidget* parent = nullptr);

    void refresh();

    QLabel* first() const { return first_; }
    QLabel* second() const { return second_; }
    ActionButton* align() const { return align_; }

private:
    QPointer<CanvasView> canvas_;
    QLabel* first_ = nullptr;
    QLabel* second_ = nullptr;
    ActionButton* align_ = nullptr;
};

} // namespace zavo
