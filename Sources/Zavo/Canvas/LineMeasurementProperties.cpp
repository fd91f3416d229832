/*
 * Shows a line's measurement as two rows of text beside a levelling button. The constructor builds
 * the widgets, subscribes to canvas, scene and language notices and fills the panel once. Each
 * notice leads to the same refresh(), which reads everything anew from the canvas, so no copy of
 * the measurement is kept here that could fall out of step.
 */
#include "Canvas/LineMeasurementProperties.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavo {
namespace {

QLabel* measurementLabel(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    // Digits of a fixed-pitch font share one width, so a value changing during a drag does not
    // shift the text as long as its length stays the same.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    // The numbers are never squeezed: the bar scrolls instead.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

} // namespace

LineMeasurementProperties::LineMeasurementProperties(CanvasView& canvas, QWidget* parent)
    : QWidget(parent), canvas_(&canvas) {
    setObjectName(QStringLiteral("property-line-measurement"));
    first_ = measurementLabel("property-line-measurement-length-angle");
    second_ = measurementLabel("property-line-measurement-deltas");
    // The button's action captures this weak pointer rather than the reference, as the panel does
    // not own the canvas and a click may come after it is gone.
    const QPointer<CanvasView> weak(&canvas);
    align_ =
        commandTextButton(QStringLiteral("Make horizontal"), QStringLiteral("arrow.left.and.right"), [weak] {
            if (weak)
                weak->makeSelectedLineHorizontal();
        });
    align_->setObjectName(QStringLiteral("property-line-horizontal"));

    auto* labels = new QVBoxLayout;
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(2);
    labels->addWidget(first_, 0, Qt::AlignLeft);
    labels->addWidget(second_, 0, Qt::AlignLeft);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addLayout(labels);
    row->addWidget(align_, 0, Qt::AlignVCenter);

    // Every observation ends with this panel.
    NotificationCenter& notifications = canvas.notificationCenter();
    const QString language = QString::fromLatin1(KitKeys::interfaceLanguageDidChange);
    const auto again = [this](const Notification&) {
        refresh();
    };
    notifications.addObserver(CanvasView::canvasLineMeasurementDidChange, &canvas, this, again);
    notifications.addObserver(SceneModel::taskSceneDidChange, &canvas.model(), this, again);
    notifications.addObserver(language, nullptr, this, again);
    // The kit may use a notification center of its own. When both are the same object, a second
    // registration would run refresh() twice for one language change.
    if (NotificationCenter* kit = KitServices::current().center; kit && kit != &notifications)
        kit->addObserver(language, nullptr, this, again);
    // The labels start empty, and no notice need arrive before the panel is first shown.
    refresh();
}

void LineMeasurementProperties::refresh() {
    // Once the canvas is gone the last texts simply stay; the lines below all read from it.
    if (!canvas_)
        return;
    const auto tr = [this](const QString& key) {
        return canvas_->localized(key);
    };
    const std::optional<LineMeasurement> measurement = canvas_->lineMeasurement();
    // Without a measurement the placeholder rows still carry a unit: px when the canvas has a base
    // image, pt when it has none.
    const QStringList lines =
        measurement
            ? measurement->lines(tr)
            : LineMeasurement::emptyLines(canvas_->base() ? QStringLiteral("px") : QStringLiteral("pt"), tr);
    // Texts are set only when they differ, so an unchanged measurement costs no layout.
    if (first_->text() != lines.value(0))
        first_->setText(lines.value(0));
    // value() yields an empty string for a missing row, so a list with fewer than two lines clears
    // the label instead of reading out of range.
    if (second_->text() != lines.value(1))
        second_->setText(lines.value(1));
    align_->setCommandEnabled(canvas_->canMakeSelectedLineHorizontal());
    // Title and tooltips are set again on each refresh, because a language change arrives by this
    // same path and has no separate handler.
    const QString title = tr(QStringLiteral("Make horizontal"));
    align_->setTitle(title);
    align_->setAccessibleName(title);
    align_->setCommandToolTip(tr(QStringLiteral("Make the selected line horizontal • Shift-H")));
    setToolTip(tr(QStringLiteral("Hold Shift to keep the line level or align it in 45° steps.")) +
               QLatin1Char('\n') +
               tr(QStringLiteral("Image measurements use source pixels; desktop measurements use points. "
                                 "Positive ΔY points down.")));
}

} // namespace zavo
