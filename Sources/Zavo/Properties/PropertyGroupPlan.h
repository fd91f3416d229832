#pragma once

#include "Document/ToolKinds.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace zavo {

// Every control the property bar can show.
enum class PropertyControl {
    colorSwatches,
    textSize,
    fillCheckbox,
    boldCheckbox,
    italicCheckbox,
    lineWidth,
    lineMeasurement,
    kindPopup,
    numberSize,
    objectNumber,
    numberSequence,
    textBackground,
    dimensions,
    ratioPopup,
    mosaicMode,
    blockSize,
    opacityRegion,
    outlineCheckbox,
    customStyle,
};

// What decides the bar, read from the model and the canvas at the start of a build.
struct PropertyBarState {
    Tool tool = Tool::select;
    bool textEditorOpen = false;
    // The tool of the one mark selected with the select tool.
    std::optional<Tool> selectedMarkTool;
    bool stickerSelected = false;
    // Nothing drawn and nothing in the history.
    bool emptyDocument = false;
    // The shown style's arrow kind is numbered.
    bool numberedArrow = false;
};

// Which controls the bar shows, in which groups, decided without building a widget so that every tool
// and selection can be checked as a table.
struct PropertyBarPlan {
    enum class Layout { sticker, guide, tool };
    Layout layout = Layout::tool;
    Tool effectiveTool = Tool::select;
    // The English title; empty in the initial state, which shows only the guide.
    QString title;
    bool boldTitle = false;
    // The guide's English text and identifier (guide layout).
    QString guide;
    QString guideIdentifier;
    // Group keys ("colors", "line-shape"...) with their controls, in the order they show.
    QList<std::pair<QString, QList<PropertyControl>>> groups;

    static PropertyBarPlan make(const PropertyBarState& state);
};

// The display title of a tool: "Edit" for select, else its case name capitalised.
QString propertyToolTitle(Tool tool);

} // namespace zavo
