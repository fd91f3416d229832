/*
 * Builds the two halves of the practice document, a plain background and a scene of marks laid
 * over it. Both use the coordinates of `size`, so changing that size means checking the positions
 * in scene() too.
 */
#include "Practice/PracticeCanvas.h"

#include "Document/InkColor.h"
#include "Document/InkStyle.h"
#include "Document/Mark.h"
#include "Rendering/SceneRenderer.h"

namespace zavo::PracticeCanvas {
namespace {

Mark sample(Tool tool, QList<Point> points, QString text, InkColor color, double width, double fontSize,
            bool outline) {
    Mark mark(tool, std::move(points), std::move(text), InkStyle(color, width, fontSize, outline, QString()),
              1);
    mark.locked = false;
    mark.visible = true;
    mark.textRotation = 0;
    mark.textContainerWidth.reset();
    return mark;
}

} // namespace

// No picture and an empty scene go in, so the pale colour is all there is to see.
QImage baseImage() {
    return SceneRenderer::composite(std::nullopt, Scene(), size, 1, InkColor(0.94, 0.97, 1.0, 1.0), false,
                                    true);
}

// The hint at (580, 350) lies inside the rectangle from (550, 280) to (940, 480); move them
// together. Without a `translate` function the hint stays in English.
Scene scene(const std::function<QString(const QString&)>& translate) {
    const QString hint = QStringLiteral("Double-click text to edit");
    QList<Mark> marks{
        sample(Tool::text, {{70, 70}},
               QStringLiteral("Zavo\n") + QString::fromUtf8("中文 · English · ภาษาไทย"),
               InkColor(0.05, 0.2, 0.42, 1), 4, 42, false),
        sample(Tool::arrow, {{90, 300}, {480, 390}}, QString(), InkColor(0.08, 0.45, 0.95, 1), 8, 28, true),
        sample(Tool::rectangle, {{550, 280}, {940, 480}}, QString(), InkColor(0.94, 0.64, 0.12, 1), 5, 28,
               false),
        sample(Tool::text, {{580, 350}}, translate ? translate(hint) : hint, InkColor(0.05, 0.2, 0.4, 1), 4,
               24, false),
    };
    return Scene(std::move(marks), {});
}

} // namespace zavo::PracticeCanvas
