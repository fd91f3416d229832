#include "Canvas/CanvasView.h"
#include "Properties/AnnotationPropertyBar.h"

#include <QObject>

namespace zavo {

namespace {

// Kept on the canvas: the style panel opener its task's property bar was last built with. Each task (a
// document, a capture panel, the region overlay, a desktop display) opens its own style panel.
class CanvasStyleOpener final : public QObject {
public:
    static inline const QString name = QStringLiteral("canvas-style-opener");
    explicit CanvasStyleOpener(CanvasView& canvas) : QObject(&canvas) { setObjectName(name); }
    std::function<void(bool focusTextBackground)> open;
};

CanvasStyleOpener* styleOpener(const CanvasView& canvas) {
    // Only this file names a child so; the name stands for the type.
    return static_cast<CanvasStyleOpener*>(
        canvas.findChild<QObject*>(CanvasStyleOpener::name, Qt::FindDirectChildrenOnly));
}

} // namespace

void setCanvasStyleOpener(CanvasView& canvas, std::function<void(bool focusTextBackground)> open) {
    CanvasStyleOpener* opener = styleOpener(canvas);
    if (!opener)
        opener = new CanvasStyleOpener(canvas);
    opener->open = std::move(open);
}

bool showCanvasStyle(CanvasView& canvas, bool focusTextBackground) {
    const CanvasStyleOpener* opener = styleOpener(canvas);
    if (!opener || !opener->open)
        return false;
    // A copy: opening may rebuild the bar, which replaces the opener.
    const auto open = opener->open;
    open(focusTextBackground);
    return true;
}

} // namespace zavo
