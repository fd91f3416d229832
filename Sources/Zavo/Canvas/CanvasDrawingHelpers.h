#pragma once

#include "Document/Mark.h"
#include "Foundation/Geometry.h"
#include "Rendering/TextLayout.h"

#include <QColor>
#include <QRectF>
#include <QString>

// What the canvas's painting and its selection chrome draw with.
namespace zavo::canvasDrawing {

inline const QColor systemBlue(0, 122, 255);
inline const QColor systemYellow(255, 204, 0);
inline const QColor dimming(0, 0, 0, 89);

inline QRectF toQt(const Rect& r) {
    return QRectF(r.minX(), r.minY(), r.width(), r.height());
}

inline Rect grown(const Rect& r, double by) {
    return r.insetBy(-by, -by);
}

// Where the canvas draws the hint `text` while nothing is selected, in view points at `zoom`: what is put
// over the canvas keeps clear of it.
QRectF selectionHintFrame(const QString& text, double zoom);

// The text box of a text mark before rotation.
inline Size textBox(const Mark& mark) {
    return TextLayout::size(mark.text, mark.style, mark.textContainerWidth);
}

} // namespace zavo::canvasDrawing
