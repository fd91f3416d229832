/*
 * Stacks a translated heading, a thin line and the given views in one column, then pins that
 * column into a card and returns the card for the caller to place.
 */
#include "Settings/CaptureSettingsGroup.h"

#include "Kit/CommandRows.h"
#include "Kit/CommandStack.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"

#include <QFrame>
#include <QLabel>

namespace zavo {

ProductSurfaceView* captureSettingsGroup(const QString& title, const QList<QWidget*>& views,
                                         const QString& id) {
    auto* column = new CommandStack(Qt::Vertical, 12);
    auto* heading = new QLabel(KitServices::current().tr(title));
    QFont font = heading->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    column->addArrangedView(heading);
    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setForegroundRole(QPalette::Mid);
    separator->setFixedHeight(1);
    column->addArrangedView(separator);
    // The line has no text or content to give it a width, so it must be stretched across the
    // column.
    column->setFillsAcross(separator, true);
    // The views keep the order of the list; an empty list leaves just the heading and the line.
    for (QWidget* view : views) {
        column->addArrangedView(view);
        column->setFillsAcross(view, true);
    }
    auto* surface = new ProductSurfaceView;
    surface->setObjectName(id);
    pin(column, surface, 14);
    return surface;
}

} // namespace zavo
