#pragma once

#include "Document/InkStyle.h"
#include "Document/SceneObject.h"
#include "Document/ToolKinds.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace zavo::layerInspector {

// The rules of the layer inspector that need no widget: titles, paging, common values and the stored
// opacity of an object, kept here so they can be checked as tables.

inline constexpr int pageSize = 12;

// The row title and its symbol. `translate` gives the translated text of an English key.
struct RowTitle {
    QString title;
    QString symbol;
};
RowTitle rowTitle(const SceneObject& object, const std::function<QString(const QString&)>& translate);

// max(1, ceil(count / 12)).
int pageCount(qsizetype count);
// The page index lowered onto the last page.
int clampedPage(int page, qsizetype count);
// The objects a page lists: top to bottom, starting at page x 12.
QList<SceneObject> pageObjects(const QList<SceneObject>& bottomToTop, int page);

// Marks that show and take a text size: text and number marks, and numbered arrows.
bool isTextBearing(const Mark& mark);
bool isTextBearingTool(Tool tool, const InkStyle& style);
// Which stored value is an object's opacity: a sticker's own, a mosaic or cover mark's effect opacity,
// else the colour's alpha.
double opacityOf(const SceneObject& object);
bool usesEffectOpacity(Tool tool);

QString formatG(double value);
// The text of the common value: the fallback for no values, the first when every value lies within
// 1e-6 of it, else empty (mixed).
QString common(const QList<double>& values, double fallback);

// A numeric field read against the text it was built with: none when unchanged or blank; otherwise the
// text exactly as typed (surrounding spaces make it invalid) when finite and within the range.
struct FieldReading {
    std::optional<double> value;
    bool invalid = false;
};
FieldReading readField(const QString& text, const QString& initial, double minimum, double maximum);

// The factory style "Restore defaults" fills in for a tool.
InkStyle factoryStyle(Tool tool);

// What Apply writes into one style: the new colour's red, green and blue, the opacity where the tool
// keeps it, the width, the font size for text-bearing styles, and the outline.
struct StyleEdit {
    std::optional<InkColor> color;
    std::optional<double> opacity;
    std::optional<double> width;
    std::optional<double> fontSize;
    std::optional<bool> outline;
};
InkStyle edited(InkStyle style, Tool tool, bool textBearing, const StyleEdit& edit);

} // namespace zavo::layerInspector
