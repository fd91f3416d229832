/*
 * Converts the four scale-dependent sizes of a style between stored and canvas form, and builds
 * starting styles already converted. At a pixelScale of 2 a stored width of 4 becomes 2 on the
 * canvas and 4 again when stored.
 */
#include "Editing/ToolStyles.h"

namespace zavo::toolStyles {

QString key(Tool tool) {
    return QString::fromUtf8(toString(tool));
}

InkStyle starting(Tool tool, double pixelScale) {
    InkStyle style(InkColor(0.91, 0.29, 0.33, 1), 4, 28, false, QString());
    if (tool == Tool::text) {
        style.fontSize = 24;
        style.textBackgroundEnabled = true;
    } else if (tool == Tool::arrow) {
        style.arrowKind = ArrowKind::filled;
        style.width = 5;
        style.fontSize = 20;
    }
    // Sizes must be set before this call to be scaled: text at pixelScale 2 starts with font size
    // 12.
    style = rescaled(style, 1 / pixelScale);
    style.textBackgroundColor = InkColor(1, 232.0 / 255, 163.0 / 255, 1);
    style.textBackgroundOpacity = 0.6;
    return style;
}

InkStyle rescaled(InkStyle style, double factor) {
    style.width *= factor;
    style.fontSize *= factor;
    style.decorationScale *= factor;
    style.mosaicBlockSize *= factor;
    style.usesPixelMetrics = true;
    return style;
}

InkStyle toCanvas(const InkStyle& stored, double pixelScale) {
    return rescaled(stored, 1 / pixelScale);
}

InkStyle toStored(InkStyle canvas, double pixelScale) {
    // Multiplied here because rescaled would switch usesPixelMetrics on.
    canvas.width *= pixelScale;
    canvas.fontSize *= pixelScale;
    canvas.decorationScale *= pixelScale;
    canvas.mosaicBlockSize *= pixelScale;
    return canvas;
}

} // namespace zavo::toolStyles
