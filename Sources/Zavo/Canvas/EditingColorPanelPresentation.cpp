/*
 * Lends the one shared colour panel to a single colour well at a time through a static weak
 * pointer. activate() records the well and presents the panel, completeActivation() then corrects
 * its level, and deactivate() clears the record and puts the panel away. The last two ignore a
 * well that is not the recorded one.
 */
#include "Canvas/EditingColorPanelPresentation.h"

#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Kit/ColorWell.h"
#include "Kit/ProductNativeModalPresentation.h"

#include <QApplication>
#include <QColorDialog>

namespace zavo {

namespace {

// Held weakly, so a destroyed well reads as no owner.
QPointer<ColorWell>& owningWell() {
    static QPointer<ColorWell> well;
    return well;
}

bool modalPresent() {
    return ProductNativeModalPresentation::depth() > 0 || QApplication::activeModalWidget() != nullptr;
}

} // namespace

ColorWell* EditingColorPanelPresentation::activeWell() {
    return owningWell();
}

void EditingColorPanelPresentation::activate(ColorWell* well, QWidget* owner) {
    // Overwriting the pointer is the whole handover: the former well's later deactivate() no
    // longer matches and leaves the panel to the new one.
    owningWell() = well;
    const EditingAuxiliaryPresentation* ownerPresentation = EditingAuxiliaryPresentation::binding(owner);
    EditingAuxiliaryPresentation::present(&ColorWell::sharedPanel(), owner,
                                          ownerPresentation ? ownerPresentation->canvas() : nullptr, false);
}

void EditingColorPanelPresentation::completeActivation(ColorWell* well) {
    if (!well || owningWell() != well)
        return;
    QColorDialog* panel = &ColorWell::sharedPanel();
    if (auto* presentation = EditingAuxiliaryPresentation::binding(panel))
        presentation->synchronizeLevel();
    const QPointer<ColorWell> weakWell(well);
    const QPointer<QColorDialog> weakPanel(panel);
    // The window system may restack the panel while it maps; the level is put right once more after.
    QMetaObject::invokeMethod(
        panel,
        [weakWell, weakPanel] {
            // Tested again because this runs later, when either object may be gone or another well
            // may have taken the panel.
            if (!weakWell || !weakPanel || owningWell() != weakWell || modalPresent())
                return;
            auto* presentation = EditingAuxiliaryPresentation::binding(weakPanel);
            if (presentation && presentation->presented())
                presentation->synchronizeLevel();
        },
        Qt::QueuedConnection);
}

void EditingColorPanelPresentation::deactivate(ColorWell* well) {
    if (!well || owningWell() != well)
        return;
    // Cleared before the hide, so code that runs on hiding already finds no active well.
    owningWell() = nullptr;
    QColorDialog* panel = &ColorWell::sharedPanel();
    panel->hide();
    if (auto* presentation = EditingAuxiliaryPresentation::binding(panel))
        presentation->detach(false, false);
}

} // namespace zavo
