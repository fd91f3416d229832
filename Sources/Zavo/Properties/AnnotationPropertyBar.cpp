/*
 * Builds the row of property controls for the current tool or the single selected object.
 * propertyBarState() condenses model and canvas into a few facts, PropertyBarPlan turns these into
 * a layout, and Builder makes the widgets group by group. The controls read the current style
 * again whenever they refresh or act, and most write through the one step made by applyStep().
 * Object numbers, sticker opacity and aspect ratios have their own paths. The builder is gone once
 * the bar exists, so the callbacks carry their own model pointer, guarded canvas pointer and
 * shared services.
 */
#include "Properties/AnnotationPropertyBar.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Canvas/LineMeasurementProperties.h"
#include "Canvas/PropertyCanvasAccess.h"
#include "Canvas/PropertyValueText.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "Kit/CommandRows.h"
#include "Kit/ContentSizedControls.h"
#include "Kit/KitServices.h"
#include "Kit/MonochromePropertyControls.h"
#include "Kit/ProductPalette.h"
#include "Kit/RowFittingLabel.h"
#include "Properties/ImmediateParameterField.h"
#include "Properties/NumberingControls.h"
#include "Properties/PropertyControls.h"
#include "Properties/StyleValueField.h"
#include "Settings/LiveAspectRatioEditor.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <algorithm>
#include <cmath>
#include <memory>

namespace zavo {
namespace {

struct Swatch {
    const char* name;
    InkColor color;
};
const Swatch swatches[] = {
    {"Red", {0.91, 0.29, 0.33, 1}},  {"Blue", InkColor::blue()},   {"Green", {0.16, 0.6, 0.45, 1}},
    {"Gold", {0.89, 0.71, 0.21, 1}}, {"Black", InkColor::black()}, {"White", InkColor::white()},
};

struct Ratio {
    const char* title;
    std::optional<double> value;
};
// The position matters: dimensions() uses these four as popup rows 0 to 3 and puts the custom item
// at row 4. A missing value stands for no fixed ratio.
const Ratio ratios[] = {{"Free", std::nullopt}, {"1:1", 1.0}, {"4:3", 4.0 / 3.0}, {"16:9", 16.0 / 9.0}};

QString tr(const QString& key) {
    return KitServices::current().tr(key);
}

QLabel* label(const QString& key, QFont::Weight weight = QFont::Normal) {
    auto* result = new QLabel(tr(key));
    QFont font = result->font();
    font.setPointSizeF(12);
    font.setWeight(weight);
    result->setFont(font);
    return result;
}

// A guide in the property row: where one line would run past the row's visible end (the capture result
// panel is narrower than the editor, and some translations are long), it wraps at the visible width
// onto two lines, closed up so that both fit the row's height, instead of being cut off.
class FittingGuide : public RowFittingLabel {
public:
    explicit FittingGuide(const QString& text) : RowFittingLabel(text), plain_(text) {
        setWordWrap(true);
        setAccessibleName(text);
    }

private:
    // Works out what the other views leave of `room` and gives the guide that width. If the plain
    // text does not fit, it is set as rich text with a fixed line height, and the height is capped
    // to the row.
    void fit(int room) override {
        QScrollArea* scroller = this->scroller();
        auto* row = scroller ? qobject_cast<CommandStack*>(scroller->widget()) : nullptr;
        if (!row || room <= 0)
            return;
        const QMargins insets = row->edgeInsets();
        // Everything but this label: the row's insets, then each visible view's width plus one
        // spacing.
        int others = insets.left() + insets.right();
        for (QWidget* view : row->visibleArrangedViews())
            if (view != this)
                others += commandContentWidth(view) + row->spacing();
        const QFontMetrics metrics(font());
        // A line's advance rounds down; the spare pixels keep the last word on it.
        const int oneLine = metrics.horizontalAdvance(plain_) + 2;
        // With 500 of room, 300 taken and a text of 260, the label gets 200 and wraps. It is not
        // squeezed below 120, unless the text itself is shorter; taking the smaller of the two
        // also keeps the lower bound from passing the upper one.
        const int width = std::clamp(room - others, std::min(oneLine, 120), oneLine);
        // The plain text is set again because an earlier, narrower fit may have left the wrapped
        // markup in the label.
        if (width == oneLine) {
            setText(plain_);
            setFixedSize(width, heightForWidth(width));
            return;
        }
        // A scroller 40 high with insets of 4 and 4 leaves 32, so a line may be at most 16 high
        // for two to fit. The lower bound of 1 keeps the height positive.
        const int tall = std::max(1, scroller->sizeHint().height() - insets.top() - insets.bottom());
        const int line = std::min(metrics.lineSpacing(), tall / 2);
        // Plain label text has no line height setting, so markup is needed, and the guide must be
        // escaped or characters such as < would be read as tags.
        setText(QStringLiteral("<div style=\"line-height:%1px; -qt-line-height-type:fixed\">%2</div>")
                    .arg(line)
                    .arg(plain_.toHtmlEscaped()));
        setFixedSize(width, std::min(heightForWidth(width), tall));
    }

    QString plain_;
};

// Unit signs read the same in every language and are not translated.
QLabel* unitLabel(const QString& sign) {
    auto* result = new QLabel(sign);
    QFont font = result->font();
    font.setPointSizeF(12);
    result->setFont(font);
    return result;
}

// The canvas keeps one hint state for its opacity groups, so a silenced hint stays silent across
// rebuilds of the bar until the pointer leaves.
class OpacityHintHolder : public QObject {
public:
    // As a child of the canvas the holder lives as long as the canvas does, and so outlasts any
    // single bar.
    explicit OpacityHintHolder(QObject* parent) : QObject(parent) {
        setObjectName(QStringLiteral("propertyOpacityHintState"));
    }
    std::shared_ptr<PropertyGroupHintState> state = std::make_shared<PropertyGroupHintState>();
};

// Finds the canvas's holder by its object name, which must match the one set in the constructor,
// and makes it on first use. Later bars on the same canvas share the same state object.
std::shared_ptr<PropertyGroupHintState> opacityHintState(CanvasView& canvas) {
    auto* holder = canvas.findChild<OpacityHintHolder*>(QStringLiteral("propertyOpacityHintState"),
                                                        Qt::FindDirectChildrenOnly);
    if (!holder)
        holder = new OpacityHintHolder(&canvas);
    return holder->state;
}

// Both are needed: a gesture that is current and a button still held down. The number and opacity
// fields refuse to commit meanwhile, so they do not change the scene in the middle of a drag.
bool canvasHoldsMouse(const CanvasView& canvas) {
    return canvas.gestureIsCurrent() && QGuiApplication::mouseButtons() != Qt::NoButton;
}

// Builds one bar; lives only during the build (the controls capture what they need).
class Builder {
public:
    // The services go into a shared pointer because callbacks made here keep using them after the
    // builder is destroyed.
    Builder(SceneModel& model, CanvasView& canvas, PropertyBarServices services)
        : model_(model), canvas_(&canvas),
          services_(std::make_shared<PropertyBarServices>(std::move(services))) {}

    AnnotationCommandScrollView* build();

private:
    InkStyle shown() const { return propertyInkStyle(model_, canvas_); }
    std::function<void(const InkStyle&)> applyStep() const;

    QWidget* colorSwatches();
    QWidget* numberRow(const QString& key, StyleValueKind kind, const QString& accessible, double minimum,
                       double maximum, const QString& identifier = {});
    QWidget* checkbox(const QString& title, bool InkStyle::*field, bool smallFont, const QString& identifier);
    QWidget* kindPopup(Tool tool);
    QWidget* objectNumber(Tool tool);
    QWidget* textBackground();
    QList<QWidget*> dimensions();
    QList<QWidget*> mosaic();
    QWidget* opacityRegion();
    QWidget* customStyle();
    QWidget* stickerOpacity();

    // Callbacks take this as a plain pointer, so the model has to outlive the bar. The canvas is
    // held by QPointer and is checked before use.
    SceneModel& model_;
    QPointer<CanvasView> canvas_;
    std::shared_ptr<PropertyBarServices> services_;
    // Copies taken when the bar is built. Callbacks that change the object look it up again by its
    // identifier, since the scene may have moved on.
    std::optional<Mark> selectedMark_;
    std::optional<Sticker> selectedSticker_;
};

// Returns the function that swatches, checkboxes and popups call with a complete new style. When
// the canvas accepts it there is nothing more to do; the rest handles a refusal.
std::function<void(const InkStyle&)> Builder::applyStep() const {
    SceneModel* model = &model_;
    QPointer<CanvasView> canvas = canvas_;
    auto services = services_;
    return [model, canvas, services](const InkStyle& style) {
        if (!canvas)
            return;
        if (propertyCanvas::updateEditingStyle(*canvas, style))
            return;
        // A refusal is explained to the user as unfinished text composition.
        if (services->toast)
            services->toast(QStringLiteral("Finish composing text first"));
        // The control used may already show the refused value. The notice lets listeners read the
        // style that is really in force.
        if (NotificationCenter* center = KitServices::current().center)
            center->post(SceneModel::annotationStyleChanged, model);
        // Queued, so the callback runs only after the control's own handler has returned;
        // rebuilding the bar inside that handler could delete the control it belongs to. The
        // canvas is the context object, so Qt drops the call if the canvas goes first.
        QMetaObject::invokeMethod(
            canvas,
            [canvas] {
                if (canvas && canvas->onToolChanged)
                    canvas->onToolChanged();
            },
            Qt::QueuedConnection);
    };
}

QWidget* Builder::colorSwatches() {
    QList<QWidget*> buttons;
    const auto apply = applyStep();
    for (const Swatch& swatch : swatches) {
        SceneModel* model = &model_;
        QPointer<CanvasView> canvas = canvas_;
        const InkColor ink = swatch.color;
        buttons.append(new PropertyColorButton(QString::fromLatin1(swatch.name), ink, model_, canvas_,
                                               [model, canvas, ink, apply] {
                                                   // The style is read at the click, not when the bar
                                                   // was built, so changes made since then are kept.
                                                   // With an alpha of 0.5, Red gives (0.91, 0.29, 0.33,
                                                   // 0.5).
                                                   InkStyle style = propertyInkStyle(*model, canvas);
                                                   // The swatch sets the hue; the style keeps its alpha.
                                                   style.color = InkColor(ink.r, ink.g, ink.b, style.color.a);
                                                   apply(style);
                                               }));
    }
    CommandStack* row = stack(buttons, false, 4);
    row->setObjectName(QStringLiteral("annotation-property-colors"));
    return row;
}

// `key` is the visible label and `accessible` the spoken name of the field; both are translated
// here. The limits go to the number control around the field, which steps by 1.
QWidget* Builder::numberRow(const QString& key, StyleValueKind kind, const QString& accessible,
                            double minimum, double maximum, const QString& identifier) {
    auto* field = new StyleValueField(model_, canvas_, kind);
    field->setAccessibleName(tr(accessible));
    sizePropertyFieldToContents(field, 32, 16);
    auto* control = new ProductNumberControl(field, minimum, maximum, 1);
    CommandStack* row = propertyControlRow({label(key), control}, 8);
    if (!identifier.isEmpty())
        row->setObjectName(identifier);
    return row;
}

// The pointer to member lets one function serve every yes or no property of a style: the same
// member is read by the refresh and written by the action.
QWidget* Builder::checkbox(const QString& title, bool InkStyle::*field, bool smallFont,
                           const QString& identifier) {
    auto* box = new MonochromePropertyCheckbox(tr(title));
    if (smallFont) {
        QFont font = box->font();
        font.setPointSizeF(12);
        box->setFont(font);
    }
    if (!identifier.isEmpty())
        box->setObjectName(identifier);
    SceneModel* model = &model_;
    QPointer<CanvasView> canvas = canvas_;
    QPointer<MonochromePropertyCheckbox> weak(box);
    const auto apply = applyStep();
    auto refresh = [model, canvas, weak, field] {
        if (weak)
            weak->setChecked(propertyInkStyle(*model, canvas).*field);
    };
    refresh();
    new PropertyControlAction(box, model, refresh, [model, canvas, weak, field, apply] {
        if (!weak)
            return;
        // Starts from the whole current style and changes one member, so the other properties pass
        // through unchanged.
        InkStyle style = propertyInkStyle(*model, canvas);
        style.*field = weak->isChecked();
        apply(style);
    });
    return box;
}

// The rows are added in the order of the enum's name table, so a row index converts directly to a
// kind and back. Arrows list ArrowKind; otherwise NumberKind is listed.
QWidget* Builder::kindPopup(Tool tool) {
    auto* popup = new MonochromePropertyPopup(true);
    QFont font = popup->font();
    font.setPointSizeF(12);
    popup->setFont(font);
    popup->setAccessibleName(tr(QStringLiteral("Style")));
    const bool arrows = tool == Tool::arrow;
    if (arrows)
        for (std::string_view name : EnumNames<ArrowKind>::names)
            popup->addItem(tr(QString::fromLatin1(name.data(), qsizetype(name.size()))));
    else
        for (std::string_view name : EnumNames<NumberKind>::names)
            popup->addItem(tr(QString::fromLatin1(name.data(), qsizetype(name.size()))));
    SceneModel* model = &model_;
    QPointer<CanvasView> canvas = canvas_;
    QPointer<MonochromePropertyPopup> weak(popup);
    auto refresh = [model, canvas, weak, arrows] {
        if (!weak)
            return;
        const InkStyle style = propertyInkStyle(*model, canvas);
        weak->setCurrentIndex(arrows ? int(style.arrowKind) : int(style.numberKind));
    };
    refresh();
    const auto apply = applyStep();
    // The selected mark as it was at build time, or nothing when the bar shows a tool's own style.
    // Its identifier and lock state decide below whether a mark is to be numbered.
    const std::optional<Mark> built = selectedMark_;
    auto services = services_;
    // The chosen kind is part of what the plan is made from, a numbered arrow for one, so the set
    // of controls may have to change with it. The call is queued for the same reason as in
    // applyStep().
    auto rebuild = [canvas] {
        QMetaObject::invokeMethod(
            canvas,
            [canvas] {
                if (canvas && canvas->onToolChanged)
                    canvas->onToolChanged();
            },
            Qt::QueuedConnection);
    };
    new PropertyControlAction(popup, model, refresh, [=] {
        if (!weak || !canvas)
            return;
        const int index = weak->currentIndex();
        InkStyle style = propertyInkStyle(*model, canvas);
        if (!arrows) {
            // A popup without a current row gives -1, which must not be converted to a kind. The
            // arrow branch has the same check against its own table.
            if (index < 0 || index >= int(EnumNames<NumberKind>::names.size()))
                return;
            style.numberKind = NumberKind(index);
            apply(style);
            rebuild();
            return;
        }
        if (index < 0 || index >= int(EnumNames<ArrowKind>::names.size()))
            return;
        // Has to be read before the next line overwrites the kind.
        const bool wasNumbered = style.arrowKind == ArrowKind::numbered;
        style.arrowKind = ArrowKind(index);
        // Only an unlocked selected arrow that turns numbered now needs a number of its own. An
        // arrow that was numbered already, or a change of the tool's style alone, takes the plain
        // path in the else branch.
        if (style.arrowKind == ArrowKind::numbered && !wasNumbered && built && !built->locked) {
            Scene scene = model->scene();
            // Where arrow numbers may repeat, no number counts as taken, so the set stays empty.
            const QSet<std::int64_t> reserved =
                scene.allowsRepeatedArrowNumbers ? QSet<std::int64_t>() : model->reservedNumbers(Tool::arrow);
            const std::optional<std::int64_t> number =
                numbering::availableArrowNumber(scene.nextArrowNumber, reserved);
            // Nothing has been written to the scene copy yet, so leaving here keeps the document
            // unchanged.
            if (!number) {
                if (services->toast)
                    services->toast(QStringLiteral("No free arrow number is available."));
                return;
            }
            // Style and number are set in the same scene copy and committed together, so there is
            // no state with a numbered arrow that still lacks its number.
            scene.updateMarks([&](MarkList& marks) {
                for (qsizetype i = 0; i < marks.size(); ++i)
                    if (marks.at(i).id == built->id) {
                        marks[i].style = style;
                        marks[i].number = *number;
                    }
            });
            // The sequence goes on after the number handed out: after 5 the next arrow starts
            // looking at 6.
            scene.nextArrowNumber = *number + 1;
            // The style is remembered for later arrows only if the scene was accepted.
            if (model->commit(scene))
                model->rememberStyle(style, Tool::arrow);
        } else {
            apply(style);
        }
        rebuild();
    });
    return popup;
}

// Makes the field for the selected object's own number; `selectedMark_` must be set. The field
// gets three functions: one reads the number, one gives an error text or nothing, and one writes
// the number and tells whether that worked.
QWidget* Builder::objectNumber(Tool tool) {
    SceneModel* model = &model_;
    QPointer<CanvasView> canvas = canvas_;
    const QUuid id = selectedMark_->id;
    // Searched anew on each call, because marks can be replaced or removed while the field exists.
    // A mark that has gone gives null, and the field then shows empty text.
    auto find = [model, id]() -> const Mark* {
        for (const Mark& mark : model->scene().marks())
            if (mark.id == id)
                return &mark;
        return nullptr;
    };
    auto* field = new ImmediateParameterField(
        model_, canvas_,
        [find] {
            const Mark* mark = find();
            return mark ? QString::number(mark->number) : QString();
        },
        [model, tool, id](const QString& text) -> std::optional<QString> {
            const std::optional<std::int64_t> number = propertyText::parseInteger(text.trimmed());
            if (!number || *number < 1 || *number > numbering::maximumNumber)
                return tr(QStringLiteral("Enter a number from 1 to 1000000."));
            // Arrows that may repeat numbers skip the check for taken ones, but the range above
            // still holds for them.
            if (tool == Tool::arrow && model->scene().allowsRepeatedArrowNumbers)
                return std::nullopt;
            // The mark's own identifier is left out of the search, so entering the number it
            // already has is not refused.
            if (model->reservedNumbers(tool, {id}).contains(*number))
                return tr(QStringLiteral("This number is reserved by another history object."));
            return std::nullopt;
        },
        [model, canvas, id](const QString& text) {
            // Any text being edited on the canvas is finished first. That can change the scene, so
            // the copy below must be taken after this line or the commit would put back the older
            // state.
            if (!canvas || canvasHoldsMouse(*canvas) || !canvas->finishText())
                return false;
            const std::optional<std::int64_t> number = propertyText::parseInteger(text.trimmed());
            if (!number)
                return false;
            Scene scene = model->scene();
            bool found = false, locked = false;
            for (const Mark& mark : scene.marks())
                if (mark.id == id) {
                    found = true;
                    locked = mark.locked;
                }
            // The lock is checked again here, because the mark may have been locked or removed
            // since the field was built.
            if (!found || locked)
                return false;
            scene.updateMarks([&](MarkList& marks) {
                for (qsizetype i = 0; i < marks.size(); ++i)
                    if (marks.at(i).id == id)
                        marks[i].number = *number;
            });
            if (!model->commit(scene))
                return false;
            // Sent only after the commit, so listeners that read the model find the new number.
            if (NotificationCenter* center = KitServices::current().center)
                center->post(SceneModel::annotationStyleChanged, model);
            return true;
        });
    sizePropertyFieldToContents(field, 32, 16);
    field->setAccessibleName(tr(QStringLiteral("Number")));
    field->setObjectName(QStringLiteral("property-") +
                         (tool == Tool::number ? QStringLiteral("badge") : QStringLiteral("arrow")) +
                         QStringLiteral("-number"));
    field->setEnabled(!selectedMark_->locked);
    return propertyControlRow({label(QStringLiteral("Number")), field}, 8);
}

QWidget* Builder::textBackground() {
    QWidget* box = checkbox(QStringLiteral("Text background"), &InkStyle::textBackgroundEnabled, false, {});
    QPointer<CanvasView> canvas = canvas_;
    auto services = services_;
    ActionButton* settings = commandIconButton(QStringLiteral("Text background settings…"),
                                               QStringLiteral("paintpalette"), [canvas, services] {
                                                   // Opening the settings moves the focus away from a
                                                   // field, so nothing happens while that field still
                                                   // holds uncommitted input.
                                                   if (!canvas || propertyCanvas::hasMarkedFieldText(canvas))
                                                       return;
                                                   // The canvas takes the focus before the host is
                                                   // asked to show its settings. The argument true asks
                                                   // for the text background part; customStyle() passes
                                                   // false.
                                                   propertyCanvas::focusCanvas(canvas);
                                                   if (services->showStyle)
                                                       services->showStyle(true);
                                               });
    settings->setObjectName(QStringLiteral("property-text-background-settings"));
    CommandStack* row = propertyControlRow({box, settings}, 8);
    row->setObjectName(QStringLiteral("annotation-property-text-background"));
    return row;
}

// Returns the size field and the ratio popup as a pair, which is why build() adds nothing for the
// separate ratio entry.
QList<QWidget*> Builder::dimensions() {
    // Without a selected mark the field gets no identifier and is not tied to one shape.
    auto* size =
        new ShapeDimensionsField(model_, selectedMark_ ? std::optional(selectedMark_->id) : std::nullopt);
    auto* popup = new MonochromePropertyPopup(true);
    for (const Ratio& ratio : ratios)
        popup->addItem(ratio.value ? QString::fromLatin1(ratio.title) : tr(QString::fromLatin1(ratio.title)));
    popup->addItem(tr(QStringLiteral("Custom ratio…")));
    popup->setAccessibleName(tr(QStringLiteral("Aspect ratio")));
    popup->setObjectName(QStringLiteral("property-shape-ratio"));
    SceneModel* model = &model_;
    QPointer<CanvasView> canvas = canvas_;
    QPointer<MonochromePropertyPopup> weak(popup);
    auto refresh = [model, canvas, weak] {
        // Left alone while a field holds uncommitted input, so a refresh does not disturb the
        // composition.
        if (!weak || propertyCanvas::hasMarkedFieldText(canvas))
            return;
        const InkStyle style = propertyInkStyle(*model, canvas);
        // Stays empty unless the ratio is locked. A remembered ratio that is not locked therefore
        // shows as Free, because an empty value equals the empty entry in the table.
        std::optional<double> locked;
        if (style.shapeAspectLocked)
            locked = style.shapeAspectRatio;
        // Custom is the starting answer and a table entry replaces it. A locked 1.5 matches none,
        // so row 4 is shown and reads 1.5:1 after its title; the comparison is exact.
        int index = 4;
        for (int i = 0; i < 4; ++i)
            if (ratios[i].value == locked) {
                index = i;
                break;
            }
        // The title is written again each time, so an old ratio disappears from it once the lock
        // is off.
        weak->setItemText(
            4, tr(QStringLiteral("Custom ratio…")) +
                   (locked ? QStringLiteral(" \u00b7 ") + QString::asprintf("%.3g:1", *locked) : QString()));
        weak->setCurrentIndex(index);
    };
    refresh();
    auto services = services_;
    new PropertyControlAction(popup, model, refresh, [model, canvas, weak, refresh, services] {
        if (!weak || !canvas)
            return;
        const int index = weak->currentIndex();
        if (index >= 0 && index < 4) {
            propertyCanvas::setShapeAspectRatio(*canvas, ratios[index].value);
        } else {
            const InkStyle style = propertyInkStyle(*model, canvas);
            const std::optional<double> locked =
                style.shapeAspectLocked ? style.shapeAspectRatio : std::nullopt;
            // The editor can call this long after the popup's handler has ended, so the canvas is
            // checked again. The result tells the editor whether the ratio was taken.
            auto changed = [canvas](double ratio) {
                return canvas && propertyCanvas::setShapeAspectRatio(*canvas, ratio);
            };
            // A host that shows no editor of its own still gets one: the item is never a dead end.
            if (services->showCustomRatio)
                services->showCustomRatio(QStringLiteral("Custom ratio"), locked, std::move(changed));
            else
                showLiveAspectRatioEditor(QStringLiteral("Custom ratio"), locked, false, std::move(changed));
        }
        // The popup now shows the row just clicked. Reading the style again sets it to the ratio
        // really in force, for instance when the custom item has only opened an editor.
        refresh();
    });
    return {size, popup};
}

// Returns the mode popup together with the block size row, so build() has nothing to add for the
// separate block size entry.
QList<QWidget*> Builder::mosaic() {
    auto* popup = new MonochromePropertyPopup(true);
    popup->addItem(tr(QStringLiteral("Pixelate")));
    popup->addItem(tr(QStringLiteral("Blur")));
    popup->setObjectName(QStringLiteral("property-mosaic-mode"));
    SceneModel* model = &model_;
    QPointer<CanvasView> canvas = canvas_;
    QPointer<MonochromePropertyPopup> weak(popup);
    auto refresh = [model, canvas, weak] {
        if (weak)
            weak->setCurrentIndex(propertyInkStyle(*model, canvas).mosaicMode == MosaicMode::blur ? 1 : 0);
    };
    refresh();
    const auto apply = applyStep();
    new PropertyControlAction(popup, model, refresh, [model, canvas, weak, apply] {
        if (!weak)
            return;
        InkStyle style = propertyInkStyle(*model, canvas);
        // Row 1 is blur, and any other index counts as pixelate.
        style.mosaicMode = weak->currentIndex() == 1 ? MosaicMode::blur : MosaicMode::pixelate;
        apply(style);
    });
    return {popup,
            numberRow(QStringLiteral("Block size"), StyleValueKind::mosaicBlockSize,
                      QStringLiteral("Block size"), 2, 100, QStringLiteral("property-mosaic-block-size"))};
}

// Joins a slider and a percent field that show the same opacity and keep each other up to date.
// Both work from 0 to 100, while the style stores 0 to 1.
QWidget* Builder::opacityRegion() {
    SceneModel* model = &model_;
    QPointer<CanvasView> canvas = canvas_;
    auto* field = new StyleValueField(model_, canvas_, StyleValueKind::opacity);
    field->setObjectName(QStringLiteral("property-effect-opacity-percent"));
    sizePropertyFieldToContents(field, 24, 8);
    auto* slider = new EffectOpacitySlider;
    slider->setRange(0, 100);
    slider->showValue(shown().opacity * 100);
    slider->setFixedWidth(57);
    slider->setAccessibleName(tr(QStringLiteral("Opacity")));
    slider->setObjectName(QStringLiteral("property-effect-opacity-slider"));
    const std::shared_ptr<PropertyGroupHintState> hint = opacityHintState(*canvas_);
    // Called on every use of the slider or the field. It silences the hover hint through the
    // shared state and also takes down a tooltip already showing, so neither covers the work.
    auto quiet = [hint] {
        hint->suppressed = true;
        if (FastCommandTooltip* tooltip = KitServices::current().tooltip)
            tooltip->cancel();
    };
    QPointer<EffectOpacitySlider> weakSlider(slider);
    QPointer<StyleValueField> weakField(field);
    // Clamped before dividing: 35 gives 0.35 and 150 gives 1. The other properties come from the
    // current style.
    auto styleAt = [model, canvas](double v) {
        InkStyle style = propertyInkStyle(*model, canvas);
        style.opacity = std::clamp(v, 0.0, 100.0) / 100;
        return style;
    };
    // Starts the canvas preview and returns whether it could start; a canvas that has gone gives
    // false.
    slider->begin = [canvas, quiet] {
        quiet();
        return canvas && propertyCanvas::beginPropertyStylePreview(*canvas);
    };
    // The field shows whole percents while the canvas gets the exact value: at 35.6 the field
    // reads 36 and the preview uses 0.356.
    slider->preview = [canvas, quiet, weakField, styleAt](double v) {
        quiet();
        if (weakField)
            weakField->setText(QString::number(std::round(std::clamp(v, 0.0, 100.0)), 'f', 0));
        if (canvas)
            propertyCanvas::previewPropertyStyle(*canvas, styleAt(v));
    };
    // Ends the preview with the final value. Dragging goes through these three steps and not
    // through applyStep(), so the intermediate values stay a preview.
    slider->finish = [canvas, quiet, styleAt](double v) {
        quiet();
        if (canvas)
            propertyCanvas::finishPropertyStylePreview(*canvas, styleAt(v));
    };
    field->interactionBegan = quiet;
    // The other direction: when the field changes, the slider takes its position from the style
    // and not from the typed text.
    field->refreshCompanion = [model, canvas, weakSlider] {
        if (weakSlider)
            weakSlider->showValue(propertyInkStyle(*model, canvas).opacity * 100);
    };
    QLabel* title = label(QStringLiteral("Opacity"));
    QLabel* percent = unitLabel(QStringLiteral("%"));
    auto* region = new PropertyGroupHintView(
        {title, slider, field, percent}, QStringLiteral("Lower opacity reveals underlying pixels"), hint, 4);
    region->setCustomSpacing(3, field);
    region->setObjectName(QStringLiteral("property-effect-opacity-region"));
    return region;
}

QWidget* Builder::customStyle() {
    QPointer<CanvasView> canvas = canvas_;
    auto services = services_;
    return commandIconButton(QStringLiteral("Custom color and outline…"),
                             QStringLiteral("slider.horizontal.3"), [canvas, services] {
                                 if (!canvas)
                                     return;
                                 // Uncommitted input in a field blocks the style settings, and the
                                 // user is told why. Only past this point does the focus go to the
                                 // canvas and the host open them.
                                 if (propertyCanvas::hasMarkedFieldText(canvas)) {
                                     if (services->toast)
                                         services->toast(QStringLiteral("Finish composing text first"));
                                     return;
                                 }
                                 propertyCanvas::focusCanvas(canvas);
                                 if (services->showStyle)
                                     services->showStyle(false);
                             });
}

// Makes the opacity field of the selected sticker; `selectedSticker_` must be set. The field works
// in percent, so a stored 0.35 reads 35, and an entry of 35 is divided by 100 again before it goes
// to the model.
QWidget* Builder::stickerOpacity() {
    SceneModel* model = &model_;
    QPointer<CanvasView> canvas = canvas_;
    const QUuid id = selectedSticker_->id;
    auto* field = new ImmediateParameterField(
        model_, canvas_,
        [model, id] {
            // The sticker is looked up at each read, and one that has been removed leaves the
            // field empty.
            for (const Sticker& sticker : model->scene().stickers())
                if (sticker.id == id)
                    return propertyText::shortest(sticker.opacity * 100);
            return QString();
        },
        [](const QString& text) -> std::optional<QString> {
            const std::optional<double> value = propertyText::parseNumber(text);
            // Both ends are allowed. Text that is no number gets the same message as one out of
            // range.
            if (value && *value >= 0 && *value <= 100)
                return std::nullopt;
            return tr(QStringLiteral("Allowed range")) + QStringLiteral(": 0\u2013100");
        },
        [model, canvas](const QString& text) {
            // Refuses during a drag on the canvas or when its open text cannot be finished, so the
            // entry is not applied halfway through another edit.
            if (!canvas || canvasHoldsMouse(*canvas) || !canvas->finishText())
                return false;
            const std::optional<double> value = propertyText::parseNumber(text);
            if (!value)
                return false;
            model->updateStickers(selectionEditing::StickerChange::opacity(*value / 100));
            return true;
        });
    sizePropertyFieldToContents(field, 32, 16);
    field->setAccessibleName(tr(QStringLiteral("Opacity")));
    field->setObjectName(QStringLiteral("selected-sticker-opacity"));
    return propertyControlRow({label(QStringLiteral("Opacity")), field, unitLabel(QStringLiteral("%"))}, 8);
}

// Takes the plan first, then copies the selected object, and only then makes controls, because
// several of them read that copy. The rows gathered on the way become one scrolling bar at the
// end.
AnnotationCommandScrollView* Builder::build() {
    const PropertyBarState state = propertyBarState(model_, canvas_);
    const PropertyBarPlan plan = PropertyBarPlan::make(state);
    // Only a single object chosen with the Select tool counts. With none or several selected both
    // copies stay empty, and the controls work on the style without an object of their own.
    if (model_.tool() == Tool::select && model_.selected().size() == 1) {
        const QUuid id = *model_.selected().begin();
        for (const Mark& mark : model_.scene().marks())
            if (mark.id == id) {
                selectedMark_ = mark;
                break;
            }
        for (const Sticker& sticker : model_.scene().stickers())
            if (sticker.id == id) {
                selectedSticker_ = sticker;
                break;
            }
    }

    QList<QWidget*> rows;
    if (!plan.title.isEmpty()) {
        QLabel* title = label(plan.title, plan.boldTitle ? QFont::Bold : QFont::DemiBold);
        title->setObjectName(QStringLiteral("annotation-active-tool-title"));
        title->setStyleSheet(QStringLiteral("color: black"));
        rows.append(title);
    }
    switch (plan.layout) {
    // This layout relies on the selected sticker having been found just above.
    case PropertyBarPlan::Layout::sticker:
        rows.append(stickerOpacity());
        break;
    case PropertyBarPlan::Layout::guide: {
        auto* guide = new FittingGuide(tr(plan.guide));
        QFont font = guide->font();
        font.setPointSizeF(12);
        guide->setFont(font);
        guide->setObjectName(plan.guideIdentifier);
        guide->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 128)"));
        rows.append(guide);
        break;
    }
    case PropertyBarPlan::Layout::tool: {
        const Tool tool = plan.effectiveTool;
        // Tells whether a divider is due: one goes before each group except the first that really
        // has controls.
        bool first = true;
        for (const auto& [key, controls] : plan.groups) {
            QList<QWidget*> views;
            for (PropertyControl control : controls) {
                using C = PropertyControl;
                switch (control) {
                case C::colorSwatches:
                    views.append(colorSwatches());
                    break;
                case C::textSize:
                    views.append(numberRow(QStringLiteral("Text size"), StyleValueKind::fontSize,
                                           QStringLiteral("Text size"), 6, 400));
                    break;
                case C::fillCheckbox:
                    views.append(checkbox(QStringLiteral("Fill"), &InkStyle::filled, true,
                                          QStringLiteral("property-fill")));
                    break;
                case C::boldCheckbox:
                    views.append(checkbox(QStringLiteral("Bold"), &InkStyle::bold, true,
                                          QStringLiteral("property-bold")));
                    break;
                case C::italicCheckbox:
                    views.append(checkbox(QStringLiteral("Italic"), &InkStyle::italic, true,
                                          QStringLiteral("property-italic")));
                    break;
                case C::lineWidth:
                    views.append(numberRow(QStringLiteral("Line width"), StyleValueKind::lineWidth,
                                           QStringLiteral("Line width"), 1, 100));
                    break;
                case C::lineMeasurement:
                    // The canvas is held by a guarded pointer, and this control needs a reference
                    // to it, so the pointer is checked before it is followed.
                    if (canvas_)
                        views.append(new LineMeasurementProperties(*canvas_));
                    break;
                case C::kindPopup:
                    views.append(kindPopup(tool));
                    break;
                case C::numberSize:
                    views.append(numberRow(QStringLiteral("Number size"), StyleValueKind::fontSize,
                                           QStringLiteral("Number size"), 6, 400));
                    break;
                case C::objectNumber:
                    views.append(objectNumber(tool));
                    break;
                case C::numberSequence:
                    views.append(numberSequenceControl(model_, canvas_, tool));
                    break;
                case C::textBackground:
                    views.append(textBackground());
                    break;
                case C::dimensions:
                    views.append(dimensions());
                    break;
                // Already made by dimensions(), which returns the popup along with the size field;
                // adding it here would show it twice.
                case C::ratioPopup:
                    break;
                case C::mosaicMode:
                    views.append(mosaic());
                    break;
                // Already made by mosaic(), together with the mode popup.
                case C::blockSize:
                    break;
                case C::opacityRegion:
                    views.append(opacityRegion());
                    break;
                case C::outlineCheckbox:
                    views.append(checkbox(QStringLiteral("Outline"), &InkStyle::outline, true, {}));
                    break;
                case C::customStyle:
                    views.append(customStyle());
                    break;
                }
            }
            // A group can end up without views, for example when it holds only entries that add
            // nothing. It is skipped before the divider is made, so no divider stands alone or
            // comes first.
            if (views.isEmpty())
                continue;
            if (!first) {
                auto* divider = new CommandGroupDivider;
                divider->setObjectName(QStringLiteral("annotation-property-divider-") + key);
                rows.append(divider);
            }
            first = false;
            CommandStack* group = propertyControlRow(views, 12);
            group->setObjectName(QStringLiteral("annotation-property-group-") + key);
            rows.append(group);
        }
        break;
    }
    }
    AnnotationCommandScrollView* bar = annotationRow(rows, 6, true);
    // Needs the finished row, since the dividers have to be in it before their spacing can be set.
    applyCommandGroupDividerSpacing(bar->row());
    // The bar is always drawn light, on the under-page colour, whatever the window around it.
    ProductPalette::applyAppearance(bar, false);
    // Without this a child widget lets its parent's background show through, and the light palette
    // set above would not fill the bar.
    bar->setAutoFillBackground(true);
    bar->setObjectName(QStringLiteral("annotation-properties-row"));
    return bar;
}

} // namespace

// Collects what the plan depends on without changing model or canvas. The selection counts only
// with the Select tool and exactly one object; otherwise the mark's tool stays unset and no
// sticker is reported.
PropertyBarState propertyBarState(const SceneModel& model, const CanvasView* canvas) {
    PropertyBarState state;
    state.tool = model.tool();
    state.textEditorOpen = propertyCanvas::hasTextEditor(canvas);
    const Scene& scene = model.scene();
    if (model.tool() == Tool::select && model.selected().size() == 1) {
        const QUuid id = *model.selected().begin();
        for (const Mark& mark : scene.marks())
            if (mark.id == id) {
                state.selectedMarkTool = mark.tool;
                break;
            }
        for (const Sticker& sticker : scene.stickers())
            if (sticker.id == id)
                state.stickerSelected = true;
    }
    // Only annotation edits count: a restart of the numbering alone leaves the document untouched.
    const auto* canvasHistory = dynamic_cast<const CanvasSceneHistory*>(&model.history());
    const bool hasHistory = canvasHistory ? canvasHistory->canvas().hasAnnotationHistory()
                                          : model.history().canUndo() || model.history().canRedo();
    // No marks and no stickers are not enough. A document whose only mark was undone still has
    // history and is not treated as empty.
    state.emptyDocument = scene.marks().isEmpty() && scene.stickers().isEmpty() && !hasHistory;
    state.numberedArrow = propertyInkStyle(model, canvas).arrowKind == ArrowKind::numbered;
    return state;
}

AnnotationCommandScrollView* annotationProperties(SceneModel& model, CanvasView& canvas,
                                                  PropertyBarServices services) {
    // The opener is handed to the canvas before the services are moved into the builder; after the
    // move `showStyle` could no longer be relied on here.
    if (services.showStyle)
        setCanvasStyleOpener(canvas, services.showStyle);
    return Builder(model, canvas, std::move(services)).build();
}

} // namespace zavo
