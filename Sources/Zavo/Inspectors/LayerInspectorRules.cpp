/*
 * Turns scene objects and field texts into what a layer panel shows, and a set of optional edits
 * into a new ink style. These are free functions without shared state, so they may be called in
 * any order. Paging runs from the topmost object down, and opacity is read and written through the
 * same test of the tool.
 */
#include "Inspectors/LayerInspectorRules.h"

#include "Canvas/PropertyValueText.h"
#include "Kit/ToolArtwork.h"

#include <algorithm>
#include <cmath>

namespace zavo::layerInspector {

RowTitle rowTitle(const SceneObject& object, const std::function<QString(const QString&)>& translate) {
    const Mark* mark = object.mark();
    if (!mark)
        return {translate(QStringLiteral("Stickers")), QStringLiteral("photo")};
    const QString symbol = toolSymbol(mark->tool);
    if (mark->tool == Tool::text && !mark->text.isEmpty()) {
        // Whole characters: a pair of surrogates is never cut in two.
        QString text;
        // Counts characters, not QChars: 48 emoji stored as surrogate pairs take 96 QChars and
        // still fit.
        int characters = 0;
        for (qsizetype i = 0; i < mark->text.size() && characters < 48; ++characters) {
            const qsizetype width = mark->text[i].isHighSurrogate() && i + 1 < mark->text.size() ? 2 : 1;
            text += mark->text.mid(i, width);
            i += width;
        }
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return {text, symbol};
    }
    const QString title = translate(toolTitle(mark->tool));
    if (mark->tool == Tool::number)
        return {title + QLatin1Char(' ') + QString::number(mark->number), symbol};
    return {title, symbol};
}

int pageCount(qsizetype count) {
    // Rounds up by adding 11 before dividing by 12: 12 objects give 23 / 12 = 1 page, 13 give 24 /
    // 12 = 2. An empty list gives 0, raised to 1.
    return std::max<qsizetype>(1, (count + pageSize - 1) / pageSize);
}

int clampedPage(int page, qsizetype count) {
    return std::clamp(page, 0, pageCount(count) - 1);
}

QList<SceneObject> pageObjects(const QList<SceneObject>& bottomToTop, int page) {
    QList<SceneObject> shown;
    const qsizetype first = static_cast<qsizetype>(page) * pageSize;
    // Reads the list from its end. With 30 objects, page 1 starts at 12 and takes indexes 17 down
    // to 6; a page past the end gives an empty list.
    for (qsizetype i = first; i < first + pageSize && i < bottomToTop.size(); ++i)
        shown.append(bottomToTop[bottomToTop.size() - 1 - i]);
    return shown;
}

bool isTextBearingTool(Tool tool, const InkStyle& style) {
    return tool == Tool::text || tool == Tool::number ||
           (tool == Tool::arrow && style.arrowKind == ArrowKind::numbered);
}

bool isTextBearing(const Mark& mark) {
    return isTextBearingTool(mark.tool, mark.style);
}

bool usesEffectOpacity(Tool tool) {
    return tool == Tool::mosaic || tool == Tool::cover;
}

double opacityOf(const SceneObject& object) {
    if (const Sticker* sticker = object.sticker())
        return sticker->opacity;
    const Mark& mark = *object.mark();
    return usesEffectOpacity(mark.tool) ? mark.style.opacity : mark.style.color.a;
}

QString formatG(double value) {
    return QString::asprintf("%g", value);
}

QString common(const QList<double>& values, double fallback) {
    if (values.isEmpty())
        return formatG(fallback);
    const double first = values.first();
    // The test is negated so that a NaN, which fails every comparison, counts as mixed.
    for (double value : values)
        if (!(std::abs(value - first) <= 1e-6))
            return {};
    return formatG(first);
}

FieldReading readField(const QString& text, const QString& initial, double minimum, double maximum) {
    // An untouched field means no edit, not an error, so a blank field standing for mixed values
    // leaves them as they are.
    if (text == initial || text.trimmed().isEmpty())
        return {};
    // Read as typed: a value with spaces around it is not a number.
    std::optional<double> value;
    if (text == text.trimmed())
        value = propertyText::parseNumber(text);
    if (!value || *value < minimum || *value > maximum)
        return {std::nullopt, true};
    return {value, false};
}

InkStyle factoryStyle(Tool tool) {
    InkStyle style(InkColor(0.91, 0.29, 0.33, 1), 4, 28, false, QString());
    if (tool == Tool::text)
        style.fontSize = 24;
    if (tool == Tool::arrow) {
        style.width = 5;
        style.fontSize = 20;
    }
    return style;
}

InkStyle edited(InkStyle style, Tool tool, bool textBearing, const StyleEdit& edit) {
    // Alpha is left out on purpose: for tools other than mosaic and cover it holds the opacity,
    // which has its own edit below.
    if (edit.color) {
        style.color.r = edit.color->r;
        style.color.g = edit.color->g;
        style.color.b = edit.color->b;
    }
    if (edit.opacity) {
        if (usesEffectOpacity(tool))
            style.opacity = *edit.opacity;
        else
            style.color.a = *edit.opacity;
    }
    if (edit.width)
        style.width = *edit.width;
    if (edit.fontSize && textBearing)
        style.fontSize = *edit.fontSize;
    if (edit.outline)
        style.outline = *edit.outline;
    return style;
}

} // namespace zavo::layerInspector
