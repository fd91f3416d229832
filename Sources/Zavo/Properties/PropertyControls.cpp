/*
 * Provides the small controls of the property panels and keeps them in step with the scene model.
 * Those that mirror the model register with the notification center, read the model again on each
 * notice, and remove their observers when destroyed. User changes go the other way, through
 * closures supplied by the host, so the controls do not edit the scene themselves. The opacity
 * slider has no observers: the host moves it with showValue and hears of user input through begin,
 * preview and finish.
 */
#include "Properties/PropertyControls.h"

#include "Application/NotificationCenter.h"
#include "Canvas/PropertyCanvasAccess.h"
#include "Document/InkColorHex.h"
#include "Editing/SceneModel.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

namespace zavo {
namespace {

NotificationCenter* kitCenter() {
    return KitServices::current().center;
}

} // namespace

PropertyControlAction::PropertyControlAction(QWidget* control, const SceneModel* model,
                                             std::function<void()> refresh, std::function<void()> changed)
    : QObject(control), refresh_(std::move(refresh)), changed_(std::move(changed)) {
    // These signals report user action, not a state set from code: setChecked does not emit
    // clicked, and setCurrentIndex does not emit activated. A refresh closure can therefore set
    // the control without setting off another change. Other kinds of widget get no connection and
    // rely on a direct applyChange call.
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        connect(button, &QAbstractButton::clicked, this, &PropertyControlAction::applyChange);
    else if (auto* popup = qobject_cast<QComboBox*>(control))
        connect(popup, &QComboBox::activated, this, &PropertyControlAction::applyChange);
    else if (auto* field = qobject_cast<QLineEdit*>(control))
        connect(field, &QLineEdit::editingFinished, this, &PropertyControlAction::applyChange);
    // Without a center the control still applies changes, but it refreshes only when
    // refreshControl is called.
    if (NotificationCenter* center = kitCenter()) {
        auto run = [this](const Notification&) {
            refreshControl();
        };
        observers_.append(center->addObserver(QString::fromLatin1(KitKeys::textEditingToolbarDidChange),
                                              nullptr, this, run));
        // Limiting these two notices to the given model keeps a change in another model from
        // refreshing this control.
        if (model) {
            observers_.append(center->addObserver(SceneModel::annotationStyleChanged, model, this, run));
            observers_.append(center->addObserver(SceneModel::taskSceneDidChange, model, this, run));
        }
    }
}

PropertyControlAction::~PropertyControlAction() {
    if (NotificationCenter* center = kitCenter())
        for (const QUuid& token : observers_)
            center->removeObserver(token);
}

void PropertyControlAction::applyChange() {
    if (changed_)
        KitServices::current().runCommand(changed_);
}

void PropertyControlAction::refreshControl() {
    if (refresh_)
        refresh_();
}

PropertyColorButton::PropertyColorButton(const QString& title, InkColor color, SceneModel& model,
                                         CanvasView* canvas, std::function<void()> changed, QWidget* parent)
    : QAbstractButton(parent), ink_(color), model_(model), canvas_(canvas) {
    const QString translated = KitServices::current().tr(title);
    setToolTip(translated);
    setAccessibleName(translated);
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [changed = std::move(changed)] {
        if (changed)
            KitServices::current().runCommand(changed);
    });
    if (NotificationCenter* center = kitCenter()) {
        styleObserver_ = center->addObserver(SceneModel::annotationStyleChanged, &model_, this,
                                             [this](const Notification&) { refresh(); });
        sceneObserver_ = center->addObserver(SceneModel::taskSceneDidChange, &model_, this,
                                             [this](const Notification&) { refresh(); });
    }
    // Sets the accessible description at once, as no notice may arrive before the button is first
    // shown.
    refresh();
}

PropertyColorButton::~PropertyColorButton() {
    if (NotificationCenter* center = kitCenter()) {
        center->removeObserver(styleObserver_);
        center->removeObserver(sceneObserver_);
    }
}

// The style compared is that of the selected mark when the select tool has exactly one, and the
// model's own style otherwise, so the ring can move when just the selection changes.
bool PropertyColorButton::isSelectedSwatch() const {
    // Alpha is not part of the comparison, and channels that truncate to the same byte match.
    return hexString(propertyInkStyle(model_, canvas_).color) == hexString(ink_);
}

void PropertyColorButton::refresh() {
    // The description gives screen readers the state that the painted ring shows to the eye.
    setAccessibleDescription(isSelectedSwatch() ? QStringLiteral("selected") : QString());
    update();
}

void PropertyColorButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // In the 24-point button this leaves a swatch 16 across, with a 4-point margin for the outline
    // and the selection ring.
    const QRectF swatch = bounds.adjusted(4, 4, -4, -4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(float(ink_.r), float(ink_.g), float(ink_.b), float(ink_.a)));
    painter.drawEllipse(swatch);
    // A white swatch on a light bar needs an edge to be seen.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter.drawEllipse(swatch);
    if (!isSelectedSwatch())
        return;
    const InkStyle style = propertyInkStyle(model_, canvas_);
    // The outline preview is capped at 3: a style width of 8 is drawn 3 wide, reaching 1.5 beyond
    // the swatch and so staying clear of the ring.
    if (style.outline && style.outlineWidth > 0) {
        const InkColor o = style.outlineColor;
        painter.setPen(QPen(QColor::fromRgbF(float(o.r), float(o.g), float(o.b), float(o.a)),
                            std::min(style.outlineWidth, 3.0)));
        painter.drawEllipse(swatch);
    }
    painter.setPen(QPen(QColor(0, 122, 255), 1.5));
    // The inset is half the 1.5 pen width, so the ring touches the button's edge without being
    // clipped.
    painter.drawEllipse(bounds.adjusted(0.75, 0.75, -0.75, -0.75));
}

ShapeDimensionsField::ShapeDimensionsField(SceneModel& model, std::optional<QUuid> objectID, QWidget* parent)
    : QLabel(parent), model_(model), objectID_(objectID) {
    setObjectName(QStringLiteral("property-shape-dimensions"));
    QFont small = font();
    small.setPointSizeF(12);
    setFont(small);
    setTextInteractionFlags(Qt::NoTextInteraction);
    if (NotificationCenter* center = kitCenter())
        observer_ = center->addObserver(SceneModel::taskSceneDidChange, &model_, this,
                                        [this](const Notification&) { refresh(); });
    refresh();
}

ShapeDimensionsField::~ShapeDimensionsField() {
    if (NotificationCenter* center = kitCenter())
        center->removeObserver(observer_);
}

// Returns a pointer into the model's own mark list, to be used at once and not kept across a scene
// change. It is not const because it updates the remembered index.
const Mark* ShapeDimensionsField::shownMark() {
    if (!objectID_)
        return nullptr;
    const Scene& scene = model_.scene();
    const MarkList& marks = scene.marks();
    // Every change of the scene asks this, and the scene may hold 100,000 marks: with ids known to be
    // unique the mark is looked for where it was last, and not at all when the layer order (one
    // compact list) lacks its id, as after its deletion.
    const bool unique = scene.hasValidLayerOrder();
    if (unique) {
        // The bounds check comes first because deletions may have left the list shorter than the
        // remembered index.
        if (markIndex_ < marks.size() && marks[markIndex_].id == *objectID_)
            return &marks[markIndex_];
        const LayerOrder& order = scene.layerOrder();
        bool listed = false;
        for (qsizetype i = order.size() - 1; i >= 0 && !listed; --i)
            listed = order[i] == *objectID_;
        if (!listed)
            return nullptr;
    }
    // Reached when the mark has moved in the list, or when ids may repeat; in the latter case the
    // first match counts.
    for (qsizetype i = 0; i < marks.size(); ++i)
        if (marks[i].id == *objectID_) {
            markIndex_ = i;
            return &marks[i];
        }
    return nullptr;
}

void ShapeDimensionsField::refresh() {
    QString text = KitServices::current().tr(QStringLiteral("Ratio"));
    if (const Mark* mark = shownMark()) {
        const Rect bounds = mark->bounds();
        const double w = bounds.size.width, h = bounds.size.height, s = model_.stylePixelScale();
        // The size is scaled to pixels, the ratio is not, since the scale would cancel out. Bounds
        // of 100 by 50 at scale 2 read "200 × 100 · 2:1". Heights below 1 count as 1 in the ratio,
        // so a flat 30 by 0 shape gives 30:1 instead of a division by zero.
        text = QString::asprintf("%.0f \u00d7 %.0f", w * s, h * s) + QStringLiteral(" \u00b7 ") +
               QString::asprintf("%.3g:1", w / std::max(h, 1.0));
    }
    setText(text);
    setAccessibleName(text);
}

EffectOpacitySlider::EffectOpacitySlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // Tracking makes valueChanged fire during the drag, which the previews depend on.
    setTracking(true);
    connect(this, &QSlider::valueChanged, this, &EffectOpacitySlider::changed);
}

void EffectOpacitySlider::showValue(double value) {
    // With signals blocked, setValue still moves the knob but does not reach changed, so a refresh
    // cannot be taken for a user's step.
    const QSignalBlocker quiet(this);
    setValue(int(std::round(value)));
}

void EffectOpacitySlider::mousePressEvent(QMouseEvent* event) {
    // A missing begin counts as consent. After a refusal the base class does not see the press, so
    // no drag starts.
    refusedPress_ = begin && !begin();
    if (refusedPress_) {
        event->accept();
        return;
    }
    // Set before the base class handles the press, because a click on the groove can change the
    // value right there. That change then counts as a preview of this gesture, not as a step with
    // its own begin and finish.
    trackingGesture_ = true;
    QSlider::mousePressEvent(event);
}

void EffectOpacitySlider::mouseReleaseEvent(QMouseEvent* event) {
    if (refusedPress_) {
        refusedPress_ = false;
        event->accept();
        return;
    }
    // The base class goes first while the gesture is still open, so a last value change is
    // previewed and finish then receives the settled value.
    QSlider::mouseReleaseEvent(event);
    if (trackingGesture_) {
        // Cleared before finish runs, so isTrackingGesture already answers false inside the
        // callback. Finish is called even if the value ended where it began.
        trackingGesture_ = false;
        if (finish)
            finish(value());
    }
}

void EffectOpacitySlider::changed(int value) {
    if (trackingGesture_) {
        if (preview)
            preview(value);
        return;
    }
    // Outside a drag, as with a key, each value change is a whole edit of its own; a refused begin
    // withholds finish.
    if (begin && !begin())
        return;
    if (finish)
        finish(value);
}

namespace {

QLabel* panelLabel(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSizeF(13);
    label->setFont(font);
    return label;
}

} // namespace

QLabel* panelCaption(const QString& key) {
    return panelLabel(KitServices::current().tr(key));
}

QLabel* panelUnit(const char* sign) {
    return panelLabel(QString::fromLatin1(sign));
}

QWidget* panelRow(const QList<QWidget*>& views) {
    return stack(views, false, 8);
}

} // namespace zavo
