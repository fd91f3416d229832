/*
 * Checks how a state of the property bar is turned into a plan of what the bar shows. Each test
 * builds a PropertyBarState, passes it to PropertyBarPlan::make and compares the resulting layout,
 * title and control groups, so no widget or model is needed. An open text editor outranks the
 * tool, and a selected mark stands in for the tool under the select tool. What is left falls to a
 * guide or the sticker layout, which have no groups.
 */
#include "Properties/PropertyGroupPlan.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

using C = PropertyControl;
using Groups = QList<std::pair<QString, QList<PropertyControl>>>;

// A state of the bar; only what a case names differs from nothing selected in a drawn document.
PropertyBarState state(Tool tool, std::optional<Tool> selectedMark = {}, bool numberedArrow = false) {
    PropertyBarState result;
    result.tool = tool;
    result.selectedMarkTool = selectedMark;
    // Passed on its own rather than worked out from the tool or the mark, because a numbered arrow
    // can be either the one about to be drawn or the one selected.
    result.numberedArrow = numberedArrow;
    return result;
}

// The select tool with no mark would otherwise give the "Edit" guide, so a text bar for this state
// can come only from the open editor.
PropertyBarState editingText() {
    PropertyBarState result = state(Tool::select);
    result.textEditorOpen = true;
    return result;
}

// The bar of every drawing tool, left to right.
TEST(PropertyGroupPlan, EveryToolShowsItsGroupsInOrder) {
    struct Case {
        PropertyBarState state;
        QString title;
        Groups groups;
    };
    // Group identifiers that several bars share. The lists are compared as they stand, so a
    // changed identifier, a missing control or a different order of groups or controls fails the
    // case.
    const QString colors = "colors", lineShape = "line-shape", effects = "effects", numbering = "numbering";
    // The number of a single object can be edited only when there is one: objectNumber appears for
    // a selected number or numbered arrow, but not while the same tool is about to draw. A
    // numbered arrow has numberSize in its numbering group, while the number tool sets its size
    // through textSize in "number-style". Highlight, mosaic and cover have no outline checkbox.
    const Case cases[] = {
        {state(Tool::pen),
         "Pen",
         {{colors, {C::colorSwatches}},
          {lineShape, {C::lineWidth}},
          {effects, {C::outlineCheckbox, C::customStyle}}}},
        {state(Tool::line),
         "Line",
         {{colors, {C::colorSwatches}},
          {lineShape, {C::lineWidth}},
          {"line-measurement", {C::lineMeasurement}},
          {effects, {C::outlineCheckbox, C::customStyle}}}},
        {state(Tool::arrow),
         "Arrow",
         {{colors, {C::colorSwatches}},
          {lineShape, {C::lineWidth, C::kindPopup}},
          {effects, {C::outlineCheckbox, C::customStyle}}}},
        {state(Tool::arrow, {}, true),
         "Arrow",
         {{colors, {C::colorSwatches}},
          {lineShape, {C::lineWidth, C::kindPopup}},
          {numbering, {C::numberSize, C::numberSequence}},
          {effects, {C::outlineCheckbox, C::customStyle}}}},
        {state(Tool::select, Tool::arrow, true),
         "Arrow",
         {{colors, {C::colorSwatches}},
          {lineShape, {C::lineWidth, C::kindPopup}},
          {numbering, {C::numberSize, C::objectNumber, C::numberSequence}},
          {effects, {C::outlineCheckbox, C::customStyle}}}},
        {state(Tool::rectangle),
         "Rectangle",
         {{colors, {C::colorSwatches}},
          {lineShape, {C::fillCheckbox, C::lineWidth}},
          {"dimensions", {C::dimensions, C::ratioPopup}},
          {effects, {C::outlineCheckbox, C::customStyle}}}},
        {state(Tool::ellipse),
         "Ellipse",
         {{colors, {C::colorSwatches}},
          {lineShape, {C::fillCheckbox, C::lineWidth}},
          {"dimensions", {C::dimensions, C::ratioPopup}},
          {effects, {C::outlineCheckbox, C::customStyle}}}},
        {state(Tool::text),
         "Text",
         {{colors, {C::colorSwatches}},
          {"text-layout", {C::textSize, C::boldCheckbox, C::italicCheckbox}},
          {effects, {C::textBackground, C::outlineCheckbox, C::customStyle}}}},
        {state(Tool::number),
         "Number",
         {{colors, {C::colorSwatches}},
          {"number-style", {C::textSize, C::kindPopup}},
          {numbering, {C::numberSequence}},
          {effects, {C::outlineCheckbox, C::customStyle}}}},
        {state(Tool::select, Tool::number),
         "Number",
         {{colors, {C::colorSwatches}},
          {"number-style", {C::textSize, C::kindPopup}},
          {numbering, {C::objectNumber, C::numberSequence}},
          {effects, {C::outlineCheckbox, C::customStyle}}}},
        {state(Tool::highlight),
         "Highlight",
         {{colors, {C::colorSwatches}}, {lineShape, {C::lineWidth}}, {effects, {C::customStyle}}}},
        {state(Tool::mosaic),
         "Mosaic",
         {{colors, {C::colorSwatches}},
          {"mosaic", {C::mosaicMode, C::blockSize}},
          {"opacity", {C::opacityRegion}},
          {effects, {C::customStyle}}}},
        {state(Tool::cover),
         "Cover",
         {{colors, {C::colorSwatches}}, {"opacity", {C::opacityRegion}}, {effects, {C::customStyle}}}},
        // An open text editor shows the text bar whatever the tool.
        {editingText(),
         "Text",
         {{colors, {C::colorSwatches}},
          {"text-layout", {C::textSize, C::boldCheckbox, C::italicCheckbox}},
          {effects, {C::textBackground, C::outlineCheckbox, C::customStyle}}}},
    };
    for (const Case& c : cases) {
        const PropertyBarPlan plan = PropertyBarPlan::make(c.state);
        // The layout is checked as well as the groups, since the guide and sticker layouts share
        // the same plan type.
        EXPECT_EQ(plan.layout, PropertyBarPlan::Layout::tool) << c.title.toStdString();
        EXPECT_EQ(plan.title, c.title);
        EXPECT_FALSE(plan.boldTitle) << c.title.toStdString();
        EXPECT_EQ(plan.groups, c.groups) << c.title.toStdString();
    }
}

// Selections that show no tool controls.
TEST(PropertyGroupPlan, SelectionsWithoutToolControls) {
    struct Case {
        PropertyBarState state;
        PropertyBarPlan::Layout layout;
        QString title;
        QString guideIdentifier;
        bool bold;
    };
    using L = PropertyBarPlan::Layout;
    // Differs from the plain "Edit" case by the emptyDocument flag alone, which is enough to
    // switch the guide and drop the title.
    PropertyBarState empty = state(Tool::select);
    empty.emptyDocument = true;
    PropertyBarState sticker = state(Tool::select);
    sticker.stickerSelected = true;
    // The guide identifier tells the two guides apart and is empty for stickers. The bold flag
    // follows the guide layout and not the text: it is set even when the title is empty.
    const Case cases[] = {
        {state(Tool::select), L::guide, "Edit", "annotation-edit-guide", true},
        {empty, L::guide, "", "annotation-initial-guide", true},
        {sticker, L::sticker, "Stickers", "", false},
    };
    for (const Case& c : cases) {
        const PropertyBarPlan plan = PropertyBarPlan::make(c.state);
        EXPECT_EQ(plan.layout, c.layout) << c.guideIdentifier.toStdString();
        EXPECT_EQ(plan.title, c.title);
        EXPECT_EQ(plan.guideIdentifier, c.guideIdentifier);
        EXPECT_EQ(plan.boldTitle, c.bold) << c.title.toStdString();
        // A guide or sticker bar must carry no groups, or it would offer style controls with no
        // tool or mark to apply them to.
        EXPECT_TRUE(plan.groups.isEmpty());
    }
}

// A selected mark decides the bar only under the select tool.
TEST(PropertyGroupPlan, ASelectedMarkCountsOnlyForTheSelectTool) {
    // The same selected number under the select tool gives the "Number" bar. With the pen in use
    // the selection is ignored, so the bar describes the next stroke.
    const PropertyBarPlan plan = PropertyBarPlan::make(state(Tool::pen, Tool::number));
    EXPECT_EQ(plan.effectiveTool, Tool::pen);
}

} // namespace
} // namespace zavo
