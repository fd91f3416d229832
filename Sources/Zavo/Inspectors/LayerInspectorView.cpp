/*
 * Builds a scrollable panel of sections from a snapshot of the canvas's scene and turns clicks
 * into changes of the model. Notifications and the panel's own actions lead to refresh(), which
 * replaces the whole content but waits while a field of the window is being typed in. Actions that
 * touch the scene or selection first pass canChange(), which settles open input and may refuse.
 * The page number and the set of composing fields live in the panel, outside the content that is
 * replaced.
 */
#include "Inspectors/LayerInspectorView.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Canvas/PropertyValueText.h"
#include "Editing/SceneModel.h"
#include "Inspectors/LayerInspectorRules.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Kit/ProductPalette.h"
#include "Kit/ToolArtwork.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(layerInspectorLog, "zavo.layers")

namespace zavo {

namespace {

QFont systemFont(int size, QFont::Weight weight = QFont::Normal) {
    QFont font = QApplication::font();
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

QWidget* hstack(const QList<QWidget*>& views, int spacing) {
    auto* holder = new QWidget();
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* view : views)
        layout->addWidget(view, 0, Qt::AlignVCenter);
    return holder;
}

QWidget* spacer() {
    auto* view = new QWidget();
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    return view;
}

// An icon button, or a titled one where the icon table has no picture for the symbol: a command must never
// end up as an empty, invisible button.
ActionButton* iconButton(const QString& key, const QString& symbol, std::function<void()> action) {
    if (ToolArtwork::image(symbol, key))
        return commandIconButton(key, symbol, std::move(action));
    return commandTextButton(key, QString(), std::move(action));
}

void enable(ActionButton* button, bool enabled) {
    button->setCommandEnabled(enabled);
}

} // namespace

// ---- stepper

InspectorStepper::InspectorStepper(double minimum, double maximum, double step, double value, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), step_(step), value_(value) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The up arrow counts as one step forward, the down arrow as one step back.
    for (const auto& [arrow, steps] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setFixedSize(16, 11);
        connect(button, &QToolButton::clicked, this, [this, steps = steps] { stepBy(steps); });
        layout->addWidget(button);
    }
}

void InspectorStepper::stepBy(int steps) {
    // Clamping keeps the value in range, yet the signal goes out even when a click at a limit
    // changed nothing, so listeners must cope with an unchanged value.
    value_ = std::clamp(value_ + steps * step_, minimum_, maximum_);
    emit stepped();
}

// ---- panel

LayerInspectorView::LayerInspectorView(CanvasView& canvas, LayerInspectorHost host,
                                       NotificationCenter& notifications, QWidget* parent)
    : QScrollArea(parent), host_(std::move(host)), notifications_(notifications), canvas_(&canvas),
      model_(canvas.model()) {
    setObjectName(QStringLiteral("layer-inspector"));
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // While applyingProperties_ is set, notifications are ignored, so a change that sends several
    // of them does not rebuild the panel in the middle of the work.
    const auto rebuild = [this](const auto&) {
        if (!applyingProperties_)
            refresh();
    };
    // The style and scene notifications are observed for this panel's model; the two preference
    // notifications below are registered without a particular object.
    for (const QString& name : {SceneModel::annotationStyleChanged, SceneModel::taskSceneDidChange})
        observers_.append(notifications_.addObserver(name, &model_, this, rebuild));
    for (const char* name :
         {KitKeys::interfaceLanguageDidChange, KitKeys::annotationToolbarPreferencesDidChange})
        observers_.append(notifications_.addObserver(QString::fromLatin1(name), nullptr, this, rebuild));
    refresh();
}

// The notification center outlives this panel by reference, so the tokens are given back before
// the panel goes.
LayerInspectorView::~LayerInspectorView() {
    for (const QUuid& token : observers_)
        notifications_.removeObserver(token);
}

QString LayerInspectorView::tr(const QString& key) const {
    return KitServices::current().tr(key);
}

void LayerInspectorView::toast(const QString& message) const {
    if (host_.toast)
        host_.toast(message);
}

// During a text session the model's current style counts, whatever is selected. Otherwise the
// selection's ink wins, and the model's style fills in when the selection has none.
InkStyle LayerInspectorView::ink() const {
    if (canvas_ && canvas_->textSession())
        return model_.style();
    const ObjectStyle selected = model_.selectedStyle();
    return selected.ink ? *selected.ink : model_.style();
}

// Only the focused widget of this panel's own window matters; a composition recorded for a field
// that has lost focus does not block anything.
bool LayerInspectorView::composingInWindow() const {
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == window() && composing_.contains(focus);
}

// Returns true when no field of this window holds unfinished input. An open composition refuses
// with a message, since leaving the field would cut it off. Otherwise the field is made to lose
// focus, which ends its editing, and the result tells whether it really let go.
bool LayerInspectorView::finishOwnPropertyInput() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != window())
        return true;
    auto* editor = qobject_cast<QLineEdit*>(focus);
    if (!editor)
        return true;
    if (composing_.contains(editor)) {
        toast(QStringLiteral("Finish composing text first"));
        return false;
    }
    if (editor->isReadOnly())
        return true;
    editor->clearFocus();
    return !editor->hasFocus();
}

// The gate in front of changes to the scene and selection. The checks run from the panel outwards:
// composition, own field, canvas still alive, canvas still the task's current one, text on the
// canvas. A missing isTaskCanvasCurrent callback counts as a refusal. Callers must do nothing when
// this returns false.
bool LayerInspectorView::canChange() {
    if (composingInWindow()) {
        toast(QStringLiteral("Finish composing text first"));
        return false;
    }
    if (!finishOwnPropertyInput())
        return false;
    if (!canvas_)
        return false;
    if (!host_.isTaskCanvasCurrent || !host_.isTaskCanvasCurrent(*canvas_))
        return false;
    if (!canvas_->finishText())
        return false;
    // Comes last, so that a refused action leaves a running gesture alone.
    canvas_->cancelGesture();
    return true;
}

bool LayerInspectorView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::InputMethod) {
        // An empty preedit string means that the composition was committed or dropped; a non-empty
        // one means that it is still open.
        if (static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty())
            composing_.remove(watched);
        else
            composing_.insert(watched);
    } else if (event->type() == QEvent::Destroy) {
        // The set holds bare addresses, so a destroyed widget has to leave it, or a later object
        // at the same address would pass for a composing one.
        composing_.remove(watched);
    }
    return QScrollArea::eventFilter(watched, event);
}

void LayerInspectorView::fieldEditingEnded() {
    if (!deferredRefresh_)
        return;
    const QPointer<LayerInspectorView> self(this);
    // Waits for the next turn of the event loop, when the field's own handling is over. The flag
    // is tested again because another rebuild may have run by then, and refresh() puts itself off
    // once more if an editable field still has the focus.
    QTimer::singleShot(0, this, [self] {
        if (self && self->deferredRefresh_ && !self->composingInWindow())
            self->refresh();
    });
}

// Reads everything the sections need in one go, so that they agree with each other. The canvas is
// used without a test here: the caller must have checked it, as refresh() does.
LayerInspectorView::Snapshot LayerInspectorView::snapshot() const {
    Snapshot s;
    s.scene = model_.scene();
    s.revision = canvas_->currentRevision();
    s.objects = s.scene.orderedObjects();
    const QSet<QUuid>& selected = model_.selected();
    s.textEditing = canvas_->textSession() != nullptr;
    // Walks the scene rather than the set of selected ids. The lists therefore come out in scene
    // order, and an id that is no longer in the scene drops out.
    for (const SceneObject& object : s.objects) {
        if (!selected.contains(object.id()))
            continue;
        s.selectedObjects.append(object);
        const bool locked = object.mark() ? object.mark()->locked : object.sticker()->locked;
        if (!locked)
            s.editableObjects.append(object);
        if (const Mark* mark = object.mark())
            s.selectedMarks.append(*mark);
        else
            s.selectedStickers.append(*object.sticker());
    }
    // An open text session decides first, then the first selected mark, then the active tool. With
    // a sticker and an arrow selected the panel works for the arrow; with only a sticker it falls
    // through to the active tool.
    s.panelTool = s.textEditing                ? Tool::text
                  : !s.selectedMarks.isEmpty() ? s.selectedMarks.first().tool
                                               : model_.tool();
    s.stickersOnly = !s.selectedObjects.isEmpty() && s.selectedMarks.isEmpty() && !s.textEditing;
    // An empty selection keeps editing enabled. With a selection, at least one object must be
    // unlocked: one locked of two still allows it, two locked of two do not.
    s.editingEnabled = s.selectedObjects.isEmpty() || !s.editableObjects.isEmpty();
    s.stylePixelScale = model_.stylePixelScale();
    s.ink = ink();
    s.selection = selected;
    return s;
}

void LayerInspectorView::refresh() {
    if (!canvas_)
        return;
    // Rebuilding now would throw away the field the user is typing in. The request is only
    // remembered, and fieldEditingEnded() takes it up again; a read-only field without a
    // composition does not hold it back.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == window()) {
        auto* editor = qobject_cast<QLineEdit*>(focus);
        if (editor && (composing_.contains(editor) || !editor->isReadOnly())) {
            deferredRefresh_ = true;
            return;
        }
    }
    deferredRefresh_ = false;
    ++rebuilds_;
    // Read before the content is swapped, because the scroll bar follows the new content
    // afterwards.
    const int scroll = verticalScrollBar()->value();
    // The fields recorded here belong to the content about to be replaced.
    composing_.clear();

    const Snapshot s = snapshot();
    // The list may have become shorter since the last build. If one of 13 objects is deleted while
    // page 1 is shown, 12 remain, which is one page, and page_ falls back to 0.
    page_ = layerInspector::clampedPage(page_, s.objects.size());
    // What the list shows, for whoever follows the program from outside (end-to-end tests among them).
    qCInfo(layerInspectorLog) << "layer inspector lists" << s.objects.size() << "objects";

    auto* document = new QWidget();
    document->setObjectName(QStringLiteral("layer-inspector-document"));
    auto* column = new QVBoxLayout(document);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);
    column->addWidget(propertiesSection(s));
    column->addWidget(layersSection(s));
    column->addWidget(actionsSection(s));
    column->addStretch(1);
    // The old content goes later, not now: a rebuild often runs inside one of its own buttons' actions.
    if (QWidget* old = takeWidget()) {
        // takeWidget() gives up ownership, so the old content has to be disposed of here.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    setWidget(document);
    // Gives the new content its size before the scroll bar's maximum is read below.
    document->adjustSize();
    // Keep the user's place as far as the new content allows.
    verticalScrollBar()->setValue(std::min(scroll, verticalScrollBar()->maximum()));
}

// ---- builders

QWidget* LayerInspectorView::section(const QString& title, const QList<QWidget*>& views, const QString& id) {
    auto* surface = new ProductSurfaceView();
    surface->setObjectName(id);
    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto* heading = new QLabel(tr(title));
    heading->setFont(systemFont(14, QFont::DemiBold));
    column->addWidget(heading);
    auto* line = new QFrame();
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // The colour is written into the style sheet as a fixed value, so it changes only when the
    // section is built again.
    line->setStyleSheet(
        QStringLiteral("color: %1").arg(ProductPalette::colors(this).separator.name(QColor::HexArgb)));
    column->addWidget(line);
    for (QWidget* view : views)
        column->addWidget(view);
    return surface;
}

QWidget* LayerInspectorView::row(const QString& title, QWidget* control) {
    auto* text = new QLabel(tr(title));
    text->setFont(systemFont(12));
    // A fixed title width lines the controls of successive rows up in one column; the spacer takes
    // up the rest.
    text->setFixedWidth(92);
    return hstack({text, control, spacer()}, 10);
}

QLineEdit* LayerInspectorView::field(const QString& title, const QString& value, const QString& id) {
    auto* edit = new QLineEdit(value);
    edit->setObjectName(id);
    edit->setAccessibleName(tr(title));
    edit->setFixedWidth(76);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    edit->setFont(font);
    // Shows only while the field is empty, which is the text layerInspector::common() gives for
    // differing values.
    edit->setPlaceholderText(tr(QStringLiteral("Mixed")));
    // The filter is how the panel learns of input-method compositions in this field; without it
    // composingInWindow() would miss them.
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::editingFinished, this, [this] { fieldEditingEnded(); });
    return edit;
}

QCheckBox* LayerInspectorView::checkbox(const QString& title, const QString& id) {
    auto* box = new QCheckBox(tr(title));
    box->setObjectName(id);
    return box;
}

QWidget* LayerInspectorView::numericControl(QLineEdit* edit, double minimum, double maximum, double step,
                                            double fallback) {
    const std::optional<double> read = propertyText::parseNumber(edit->text());
    auto* stepper = new InspectorStepper(minimum, maximum, step, read.value_or(fallback));
    stepper->setAccessibleName(edit->accessibleName());
    stepper->setObjectName(
        (edit->objectName().isEmpty() ? QStringLiteral("inspector-value") : edit->objectName()) +
        QStringLiteral("-stepper"));
    // The stepper's value before the click, shared because it must carry over from one call of the
    // handler to the next.
    auto last = std::make_shared<double>(stepper->value());
    const QPointer<LayerInspectorView> self(this);
    const QPointer<QLineEdit> weakField(edit);
    const QPointer<InspectorStepper> weakStepper(stepper);
    connect(stepper, &InspectorStepper::stepped, this,
            [self, weakField, weakStepper, last, minimum, maximum] {
                if (!self || !weakField || !weakStepper)
                    return;
                if (self->composingInWindow()) {
                    QApplication::beep();
                    // The stepper has already moved when the signal arrives, so it is set back to
                    // match the untouched field.
                    weakStepper->setValue(*last);
                    return;
                }
                const std::optional<double> typed = propertyText::parseNumber(weakField->text());
                const double base = typed.value_or(*last);
                // Applies the stepper's movement to whatever the field says now. If the stepper
                // stood at 4 with step 1 and the user typed 10, a click up moves it to 5, a
                // difference of 1, and the field gets 11, provided the range allows it. Unreadable
                // text falls back to the last value. The stepper then takes over the result, so
                // the next click starts from there.
                const double value = std::clamp(base + (weakStepper->value() - *last), minimum, maximum);
                weakStepper->setValue(value);
                *last = value;
                weakField->setText(layerInspector::formatG(value));
            });
    return hstack({edit, stepper}, 3);
}

// ---- layers and actions

QWidget* LayerInspectorView::objectRow(const Snapshot& s, const SceneObject& object) {
    const QUuid id = object.id();
    // Ends the object names of this row's widgets, which keeps them distinct from those of other
    // rows.
    const QString key = id.toString(QUuid::WithoutBraces).toUpper();
    const auto title = layerInspector::rowTitle(object, [this](const QString& k) { return tr(k); });
    const bool selected = s.selection.contains(id);
    const bool visible = object.visible();
    const bool locked = object.mark() ? object.mark()->locked : object.sticker()->locked;
    // The handlers hold the panel weakly, as canChange() and the model run callbacks from outside
    // that may end its life.
    const QPointer<LayerInspectorView> self(this);

    auto* check = new QCheckBox();
    check->setObjectName(QStringLiteral("layer-selected-") + key);
    check->setChecked(selected);
    check->setAccessibleName(tr(QStringLiteral("Select layer")) + QLatin1Char(' ') + title.title);
    connect(check, &QCheckBox::clicked, this, [self, id](bool on) {
        if (!self || !self->canChange())
            return;
        QSet<QUuid> ids = self->model_.selected();
        if (on)
            ids.insert(id);
        else
            ids.remove(id);
        self->select(ids);
    });

    auto* name = commandTextButton(title.title, title.symbol, [self, id] {
        if (!self || !self->canChange())
            return;
        QSet<QUuid> ids;
        const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
        // With Ctrl or Shift the click toggles this row alone; there is no range selection. From a
        // selection of A and B, a plain click on B leaves only B, while a Ctrl click on B leaves
        // only A.
        if (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) {
            ids = self->model_.selected();
            if (ids.contains(id))
                ids.remove(id);
            else
                ids.insert(id);
        } else {
            ids = {id};
        }
        self->select(ids);
        // Both pointers are tested again because select() has just run outside callbacks.
        if (self && self->canvas_)
            self->canvas_->setFocus(Qt::OtherFocusReason);
    });
    name->setObjectName(QStringLiteral("layer-select-") + key);
    name->setTitle(title.title);
    name->setCommandRole(ActionButton::CommandRole::tool);
    name->setCommandSelected(selected);
    name->setAccessibleName(title.title);
    name->setAccessibleDescription(selected ? QStringLiteral("true") : QStringLiteral("false"));
    name->setFlat(true);
    // Ignoring the width hint keeps a long title from widening the panel, which has no horizontal
    // scroll bar. The stretch factor below gives the button the space the others leave.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    const QString visibilityKey = visible ? QStringLiteral("Hide layer") : QStringLiteral("Show layer");
    auto* eye = iconButton(visibilityKey, visible ? QStringLiteral("eye") : QStringLiteral("eye.slash"),
                           [self, id, visible] {
                               if (!self || !self->canChange())
                                   return;
                               // Acts on this row's object alone, whatever is selected. The new
                               // state is the opposite of the one the row was built with, not of
                               // the state at the time of the click.
                               self->model_.setObjectsVisible({id}, !visible);
                               self->refresh();
                           });
    eye->setObjectName(QStringLiteral("layer-visibility-") + key);
    eye->setCommandToolTip(tr(visibilityKey) + QStringLiteral(" · ") + title.title);

    auto* lock =
        iconButton(locked ? QStringLiteral("Unlock") : QStringLiteral("Lock"),
                   locked ? QStringLiteral("lock.fill") : QStringLiteral("lock.open"), [self, id, locked] {
                       if (!self || !self->canChange())
                           return;
                       self->model_.setObjectsLocked({id}, !locked);
                       self->refresh();
                   });
    lock->setObjectName(QStringLiteral("layer-lock-") + key);

    auto* line = hstack({check, name, eye, lock}, 4);
    line->setObjectName(QStringLiteral("layer-row-") + key);
    // The cast holds because hstack() gives its holder a QHBoxLayout.
    static_cast<QBoxLayout*>(line->layout())->setStretchFactor(name, 1);
    auto* surface = new ProductSurfaceView();
    pin(line, surface, 5);
    return surface;
}

void LayerInspectorView::select(const QSet<QUuid>& ids) {
    if (!canvas_)
        return;
    // The tool is switched before the selection is set, so the ids given here have the last word
    // over anything the switch does to the selection.
    model_.selectTool(Tool::select);
    model_.setSelected(ids);
    if (model_.changed)
        model_.changed();
    // Tested again, since the changed callback may have closed the canvas.
    if (canvas_ && canvas_->onToolChanged)
        canvas_->onToolChanged();
    refresh();
}

QWidget* LayerInspectorView::layersSection(const Snapshot& s) {
    QList<QWidget*> views;
    const QPointer<LayerInspectorView> self(this);
    // Fewer editable than selected objects means that some are locked. The note appears only for a
    // mix: with one locked of three it shows, with three of three it does not, as nothing would
    // then be edited at all.
    const bool anyLocked = s.editableObjects.size() < s.selectedObjects.size();
    if (anyLocked && !s.editableObjects.isEmpty()) {
        auto* note = new QLabel(tr(QStringLiteral("Locked layers are skipped.")));
        note->setFont(systemFont(12));
        views.append(note);
    }
    // Takes in the objects of every page, not just the rows listed, as they were when the section
    // was built.
    QList<QUuid> all;
    for (const SceneObject& object : s.objects)
        all.append(object.id());
    auto* selectAll =
        iconButton(QStringLiteral("Select all layers"), QStringLiteral("checkmark.square"), [self, all] {
            if (self && self->canChange())
                self->select(QSet<QUuid>(all.begin(), all.end()));
        });
    selectAll->setObjectName(QStringLiteral("layer-select-all"));
    enable(selectAll, !s.objects.isEmpty());
    auto* clear =
        iconButton(QStringLiteral("Clear selection"), QStringLiteral("zavo.layer-clear-selection"), [self] {
            if (!self || !self->canChange())
                return;
            // Unlike select(), this leaves the active tool as it is.
            self->model_.setSelected({});
            if (self->model_.changed)
                self->model_.changed();
            self->refresh();
        });
    clear->setObjectName(QStringLiteral("layer-clear-selection"));
    enable(clear, !s.selectedObjects.isEmpty());
    auto* count = new QLabel(QStringLiteral("%1 / %2").arg(s.selectedObjects.size()).arg(s.objects.size()));
    count->setObjectName(QStringLiteral("layer-count"));
    count->setFont(systemFont(12));
    views.append(hstack({selectAll, clear, count, spacer()}, 6));

    if (s.objects.isEmpty()) {
        auto* icon = new QLabel();
        icon->setFixedSize(30, 30);
        icon->setAccessibleName(tr(QStringLiteral("Layers")));
        if (const auto art =
                ToolArtwork::image(QStringLiteral("square.3.layers.3d"), tr(QStringLiteral("Layers")))) {
            QImage tinted = art->image.scaled(30, 30, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QPainter painter(&tinted);
            // SourceIn keeps the picture's transparency and replaces its colours, so the fill
            // below tints the shape and not its surroundings.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(tinted.rect(), ProductPalette::colors(this).secondaryLabel);
            painter.end();
            icon->setPixmap(QPixmap::fromImage(tinted));
        }
        auto* heading = new QLabel(tr(QStringLiteral("No layers yet.")));
        heading->setFont(systemFont(13, QFont::DemiBold));
        auto* detail =
            new QLabel(tr(QStringLiteral("Add annotations or import an image to manage its layers here.")));
        detail->setFont(systemFont(12));
        detail->setWordWrap(true);
        QPalette palette = detail->palette();
        palette.setColor(QPalette::WindowText, ProductPalette::colors(this).secondaryLabel);
        detail->setPalette(palette);
        auto* texts = new QWidget();
        auto* textColumn = new QVBoxLayout(texts);
        textColumn->setContentsMargins(0, 0, 0, 0);
        textColumn->setSpacing(6);
        textColumn->addWidget(heading);
        textColumn->addWidget(detail);
        auto* empty = hstack({icon, texts}, 12);
        empty->layout()->setContentsMargins(0, 16, 0, 16);
        static_cast<QBoxLayout*>(empty->layout())->setStretchFactor(texts, 1);
        empty->setObjectName(QStringLiteral("layer-empty-state"));
        views.append(empty);
    } else {
        // Lists one page, at most 12 rows with the topmost object first. page_ is in range because
        // refresh() clamps it before the sections are built.
        for (const SceneObject& object : layerInspector::pageObjects(s.objects, page_))
            views.append(objectRow(s, object));
    }

    // The selection is read when the button is clicked: a rebuild may have waited for typing to end.
    auto visibility = [self](bool visible) {
        return [self, visible] {
            if (self && self->canChange())
                self->model_.setObjectsVisible(self->model_.selected(), visible);
        };
    };
    auto* show =
        commandTextButton(QStringLiteral("Show selected layers"), QStringLiteral("eye"), visibility(true));
    show->setObjectName(QStringLiteral("layers-show-selected"));
    auto* hide = commandTextButton(QStringLiteral("Hide selected layers"), QStringLiteral("eye.slash"),
                                   visibility(false));
    hide->setObjectName(QStringLiteral("layers-hide-selected"));
    // Depends on the whole selection, locked objects included, unlike the buttons of the actions
    // section, which ask for the editable part.
    enable(show, !s.selectedObjects.isEmpty());
    enable(hide, !s.selectedObjects.isEmpty());
    views.append(show);
    views.append(hide);
    return section(QStringLiteral("Layers"), views, QStringLiteral("layer-list-section"));
}

QWidget* LayerInspectorView::actionsSection(const Snapshot& s) {
    const QPointer<LayerInspectorView> self(this);
    const bool editable = !model_.editableSelection().isEmpty();
    // Wraps a model command so that it runs only if the panel still exists and canChange() agrees.
    // The commands receive the model as an argument and need to capture nothing.
    auto guarded = [self](std::function<void(SceneModel&)> work) {
        return [self, work] {
            if (self && self->canChange())
                work(self->model_);
        };
    };
    auto* backward = iconButton(QStringLiteral("Send backward"), QStringLiteral("arrow.down"),
                                guarded([](SceneModel& m) { m.reorder(false, true); }));
    backward->setObjectName(QStringLiteral("layer-send-backward"));
    auto* forward = iconButton(QStringLiteral("Bring forward"), QStringLiteral("arrow.up"),
                               guarded([](SceneModel& m) { m.reorder(true, true); }));
    forward->setObjectName(QStringLiteral("layer-bring-forward"));
    auto* duplicate = iconButton(QStringLiteral("Duplicate"), QStringLiteral("plus.square.on.square"),
                                 guarded([](SceneModel& m) { m.duplicate(); }));
    duplicate->setObjectName(QStringLiteral("layer-duplicate"));
    auto* remove = iconButton(QStringLiteral("Delete"), QStringLiteral("trash"),
                              guarded([](SceneModel& m) { m.deleteSelection(); }));
    remove->setObjectName(QStringLiteral("layer-delete"));
    for (ActionButton* button : {backward, forward, duplicate, remove})
        enable(button, editable);
    QList<QWidget*> views{hstack({backward, forward, duplicate, remove, spacer()}, 8)};

    const int pages = layerInspector::pageCount(s.objects.size());
    // A single page needs no controls: they appear from the 13th object on.
    if (pages > 1) {
        auto* previous = iconButton(QStringLiteral("Previous"), QStringLiteral("chevron.left"), [self] {
            // Turning a page alters neither scene nor selection, so it does without canChange().
            // The bound is tested again at the click because page_ can change while this button
            // still exists.
            if (self && self->page_ > 0) {
                --self->page_;
                self->refresh();
            }
        });
        previous->setObjectName(QStringLiteral("layer-previous-page"));
        enable(previous, page_ > 0);
        // Pages are counted from 0 inside and shown from 1.
        auto* label = new QLabel(QStringLiteral("%1 / %2").arg(page_ + 1).arg(pages));
        label->setObjectName(QStringLiteral("layer-page"));
        auto* next = iconButton(QStringLiteral("Next"), QStringLiteral("chevron.right"), [self, pages] {
            // The page count dates from when the button was built. Should objects have gone since,
            // refresh() brings page_ back onto the last page.
            if (self && self->page_ + 1 < pages) {
                ++self->page_;
                self->refresh();
            }
        });
        next->setObjectName(QStringLiteral("layer-next-page"));
        enable(next, page_ + 1 < pages);
        views.append(hstack({previous, label, next, spacer()}, 8));
    }
    return section(QStringLiteral("Layer actions"), views, QStringLiteral("layer-actions-section"));
}

} // namespace zavo
