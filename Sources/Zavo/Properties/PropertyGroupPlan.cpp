/*
 * Decides what the property bar shows for a given state, without creating widgets.
 * PropertyBarPlan::make first settles which tool the bar stands for, then picks a sticker, guide
 * or tool layout. The first two return early; the tool layout collects controls into keyed groups.
 * The order of the add calls matters, as it fixes both the order of the groups and that of the
 * controls within them.
 */
#include "Properties/PropertyGroupPlan.h"

#include <initializer_list>

namespace zavo {
namespace {

bool among(Tool tool, std::initializer_list<Tool> tools) {
    for (Tool t : tools)
        if (t == tool)
            return true;
    return false;
}

// A group keeps the position of its first insertion; later controls join it.
void add(PropertyBarPlan& plan, const QList<PropertyControl>& controls, const QString& key) {
    if (controls.isEmpty())
        return;
    // For text, textSize opens "text-layout" and the bold and italic checkboxes, added later, join
    // it. Keys have to match exactly, or a second group appears.
    for (auto& group : plan.groups)
        if (group.first == key) {
            group.second += controls;
            return;
        }
    plan.groups.append({key, controls});
}

} // namespace

QString propertyToolTitle(Tool tool) {
    switch (tool) {
    case Tool::select:
        return QStringLiteral("Edit");
    case Tool::pen:
        return QStringLiteral("Pen");
    case Tool::line:
        return QStringLiteral("Line");
    case Tool::arrow:
        return QStringLiteral("Arrow");
    case Tool::rectangle:
        return QStringLiteral("Rectangle");
    case Tool::ellipse:
        return QStringLiteral("Ellipse");
    case Tool::text:
        return QStringLiteral("Text");
    case Tool::number:
        return QStringLiteral("Number");
    case Tool::highlight:
        return QStringLiteral("Highlight");
    case Tool::mosaic:
        return QStringLiteral("Mosaic");
    case Tool::cover:
        return QStringLiteral("Cover");
    }
    // Reached for a value outside the listed tools. With no default case, a compiler that checks
    // switches can point out a new tool that lacks a title.
    return {};
}

PropertyBarPlan PropertyBarPlan::make(const PropertyBarState& state) {
    using C = PropertyControl;
    PropertyBarPlan plan;
    const bool selecting = state.tool == Tool::select;
    // A selected mark counts only under the select tool; while the pen is active, for example, the
    // bar stays with the pen.
    const bool hasMark = selecting && state.selectedMarkTool.has_value();
    // A selected mark takes precedence over a selected sticker.
    const bool sticker = selecting && state.stickerSelected && !hasMark;
    // An open text editor wins, then the selected mark's tool, then the current tool. Selecting a
    // rectangle with the select tool thus gives the rectangle's controls.
    const Tool tool = state.textEditorOpen ? Tool::text : hasMark ? *state.selectedMarkTool : state.tool;
    plan.effectiveTool = tool;
    // True when the select tool has no mark to stand for, since a selected mark has already
    // replaced the tool above.
    const bool selectMode = !state.textEditorOpen && tool == Tool::select;
    const bool initial = selectMode && state.emptyDocument;
    plan.boldTitle = !sticker && selectMode;
    if (!initial)
        plan.title = sticker ? QStringLiteral("Stickers") : propertyToolTitle(tool);

    if (sticker && !state.textEditorOpen) {
        plan.layout = Layout::sticker;
        return plan;
    }
    if (selectMode) {
        plan.layout = Layout::guide;
        if (initial) {
            plan.guide =
                QStringLiteral("Choose tools above to annotate, or use OCR and image import below. You "
                               "can also save or copy directly.");
            plan.guideIdentifier = QStringLiteral("annotation-initial-guide");
        } else {
            plan.guide = QStringLiteral("Double-click text to edit \u2022 Drag objects");
            plan.guideIdentifier = QStringLiteral("annotation-edit-guide");
        }
        return plan;
    }

    plan.layout = Layout::tool;
    // The state's flag counts only together with the arrow tool, so a leftover flag adds no
    // numbering to other tools.
    const bool numberedArrow = tool == Tool::arrow && state.numberedArrow;
    add(plan, {C::colorSwatches}, QStringLiteral("colors"));
    if (among(tool, {Tool::text, Tool::number}))
        add(plan, {C::textSize},
            tool == Tool::text ? QStringLiteral("text-layout") : QStringLiteral("number-style"));
    if (among(tool, {Tool::rectangle, Tool::ellipse}))
        add(plan, {C::fillCheckbox}, QStringLiteral("line-shape"));
    if (tool == Tool::text)
        add(plan, {C::boldCheckbox, C::italicCheckbox}, QStringLiteral("text-layout"));
    if (among(tool, {Tool::pen, Tool::line, Tool::arrow, Tool::rectangle, Tool::ellipse, Tool::highlight}))
        add(plan, {C::lineWidth}, QStringLiteral("line-shape"));
    if (tool == Tool::line)
        add(plan, {C::lineMeasurement}, QStringLiteral("line-measurement"));
    if (among(tool, {Tool::arrow, Tool::number}))
        add(plan, {C::kindPopup},
            tool == Tool::arrow ? QStringLiteral("line-shape") : QStringLiteral("number-style"));
    if (numberedArrow)
        add(plan, {C::numberSize}, QStringLiteral("numbering"));
    // An object's own number needs a selected mark, while the sequence added next is offered
    // without one. A selected numbered arrow gets "numbering" with numberSize, objectNumber and
    // numberSequence, in that order.
    if ((tool == Tool::number || numberedArrow) && hasMark)
        add(plan, {C::objectNumber}, QStringLiteral("numbering"));
    if (tool == Tool::number || numberedArrow)
        add(plan, {C::numberSequence}, QStringLiteral("numbering"));
    if (tool == Tool::text)
        add(plan, {C::textBackground}, QStringLiteral("effects"));
    if (among(tool, {Tool::rectangle, Tool::ellipse}))
        add(plan, {C::dimensions, C::ratioPopup}, QStringLiteral("dimensions"));
    if (tool == Tool::mosaic)
        add(plan, {C::mosaicMode, C::blockSize}, QStringLiteral("mosaic"));
    if (among(tool, {Tool::mosaic, Tool::cover}))
        add(plan, {C::opacityRegion}, QStringLiteral("opacity"));
    if (among(tool,
              {Tool::text, Tool::number, Tool::arrow, Tool::line, Tool::pen, Tool::rectangle, Tool::ellipse}))
        add(plan, {C::outlineCheckbox}, QStringLiteral("effects"));
    // Added for each tool that reaches this layout. For highlight, mosaic and cover it forms the
    // "effects" group alone; for text it follows the background and outline controls.
    add(plan, {C::customStyle}, QStringLiteral("effects"));
    return plan;
}

} // namespace zavo
