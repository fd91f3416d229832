/*
 * Routes the colours of one shared dialog to whichever well is active. `activate` claims the
 * dialog and loads the well's colour into it; later changes arrive at the static
 * `panelColorChanged`, which stores, shows and announces them. `settingPanel` separates the
 * program's own changes to the dialog from the user's choices.
 */
#include "Kit/ColorWell.h"

#include <QColorDialog>
#include <QPointer>

namespace zavo {

namespace {

// A `QPointer` turns null when the well is destroyed, so the destructor need not deactivate it.
QPointer<ColorWell>& active() {
    static QPointer<ColorWell> well;
    return well;
}

QPointer<QColorDialog>& panelStorage() {
    static QPointer<QColorDialog> panel;
    return panel;
}

// True while the program moves the panel to a well's colour, so that the move is not taken as a choice.
bool settingPanel = false;

} // namespace

ColorWell::ColorWell(QWidget* parent) : QPushButton(parent) {
    setFixedSize(44, 24);
    setCheckable(false);
    connect(this, &QPushButton::clicked, this, &ColorWell::toggleActivation);
    showColor();
}

ColorWell::~ColorWell() = default;

QColorDialog& ColorWell::sharedPanel() {
    QPointer<QColorDialog>& panel = panelStorage();
    if (!panel) {
        panel = new QColorDialog();
        panel->setObjectName(QStringLiteral("shared-color-panel"));
        // A panel, not a question: every change applies at once and there is nothing to confirm.
        panel->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::NoButtons |
                          QColorDialog::DontUseNativeDialog);
        panel->setModal(false);
        QObject::connect(panel, &QColorDialog::currentColorChanged, panel, &ColorWell::panelColorChanged);
    }
    return *panel;
}

ColorWell* ColorWell::activeWell() {
    return active();
}

void ColorWell::panelColorChanged(const QColor& color) {
    ColorWell* well = active();
    // `setCurrentColor` can signal before it returns; without the flag, a colour set by the
    // program would be announced as chosen.
    if (settingPanel || !well || !color.isValid())
        return;
    well->color_ = color;
    well->showColor();
    emit well->colorChanged(color);
}

void ColorWell::setColor(const QColor& color) {
    color_ = color;
    showColor();
    if (isActive() && panelStorage()) {
        settingPanel = true;
        panelStorage()->setCurrentColor(color);
        settingPanel = false;
    }
}

void ColorWell::activate() {
    if (ColorWell* previous = active(); previous && previous != this)
        previous->deactivate();
    // Set before `showColor`, which reads the active state to pick the frame.
    active() = this;
    showColor();
    QColorDialog& panel = sharedPanel();
    settingPanel = true;
    panel.setCurrentColor(color_);
    settingPanel = false;
    panel.show();
    panel.raise();
}

void ColorWell::deactivate() {
    // Deactivating a well that is not active must leave the active one in place.
    if (active() == this)
        active() = nullptr;
    showColor();
}

void ColorWell::toggleActivation() {
    // If the panel was closed while this well stayed active, a press shows it again.
    if (isActive() && panelStorage() && panelStorage()->isVisible())
        deactivate();
    else
        activate();
}

void ColorWell::showColor() {
    // Alpha is left out of the swatch only: half-transparent red shows as #ff0000 while `color_`
    // keeps its alpha. An invalid colour shows black.
    const QColor shown = color_.isValid() ? color_.toRgb() : QColor(Qt::black);
    // An active well is framed more strongly, as a pressed control.
    setStyleSheet(QStringLiteral("background: %1; border: %2px solid %3; border-radius: 4px")
                      .arg(QColor::fromRgbF(shown.redF(), shown.greenF(), shown.blueF(), 1).name(),
                           isActive() ? QStringLiteral("2") : QStringLiteral("1"),
                           isActive() ? QStringLiteral("palette(highlight)") : QStringLiteral("gray")));
}

} // namespace zavo
