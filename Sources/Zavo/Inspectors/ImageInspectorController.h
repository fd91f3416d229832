#pragma once

#include "Inspectors/PixelInspectorWorkspace.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace zavo {

class CanvasView;
class NotificationCenter;

// Shows the "Magnifier and color picker" window: one at a time for the whole program; showing another
// image replaces the open window. Main thread only.
class ImageInspectorController : public QObject {
    Q_OBJECT
public:
    static constexpr int windowWidth = 880;
    static constexpr int windowHeight = 580;
    static constexpr int minimumWidth = 520;
    static constexpr int minimumHeight = 500;

    explicit ImageInspectorController(NotificationCenter& notifications, QObject* parent = nullptr);
    ~ImageInspectorController() override;

    // With a source window the inspector is presented above it as an auxiliary window of the task and
    // closed again when that presentation is refused; without one it is simply brought to the front.
    void show(const QImage& image, CanvasView* canvas, QWidget* sourceWindow);
    QWidget* window() const { return window_; }
    PixelInspectorWorkspace* workspace() const;

    // The other auxiliary windows of a canvas's task, kept above with the inspector.
    std::function<QList<QWidget*>(CanvasView*)> companions;
    // Tests replace the pasteboard.
    PixelInspectorTextWriter writer = systemPixelInspectorTextWriter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowWillClose(QWidget* window);

    NotificationCenter& notifications_;
    QPointer<QWidget> window_;
};

} // namespace zavo
