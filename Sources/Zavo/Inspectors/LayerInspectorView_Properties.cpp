// The "Properties" section of the layer inspector: the selection's common colour, opacity, sizes,
// outline and capture inclusion, written in one go by Apply.
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Canvas/PropertyValueText.h"
#include "Document/InkColorHex.h"
#include "Editing/SceneModel.h"
#include "Inspectors/LayerInspectorRules.h"
#include "Inspectors/LayerInspectorView.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ToolArtwork.h"
#include "Properties/CaptureColorWell.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace zavo {

namespace {

// A button showing a colour; choosing another colour fills the HEX field only.
class InspectorColorWell : public QPushButton {
public:
    explicit InspectorColorWell(const InkColor& color) {
        setObjectName(QStringLiteral("inspector-color"));
        setFixedWidth(44);
        setColor(color.toQColor());
    }
    // The stylesheet takes the colour as #rrggbb, which drops alpha, so a half-transparent red
    // shows as solid red. The full colour stays in `color_`, where the colour dialog takes its
    // starting value.
    void setColor(const QColor& color) {
        color_ = color;
        setStyleSheet(QStringLiteral("background-color: %1").arg(color.name(QColor::HexRgb)));
    }
    const QColor& color() const { return color_; }

private:
    QColor color_;
};

// The layout reparents the views to the holder; the holder itself has no parent until the caller
// places it. No view gets a stretch factor, so a caller that wants one to grow sets that on the
// returned widget's layout.
QWidget* pair(const QList<QWidget*>& views, int spacing) {
    auto* holder = new QWidget();
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* view : views)
        layout->addWidget(view, 0, Qt::AlignVCenter);
    return holder;
}

Qt::CheckState checkState(bool on) {
    return on ? Qt::Checked : Qt::Unchecked;
}

} // namespace

// What Apply and Restore defaults take from the build: the controls with the values they were built with.
struct LayerInspectorView::PropertiesCapture {
    // Revision and selection at build time. Both must still match when a button is pressed,
    // otherwise the press does nothing.
    QUuid revision;
    QSet<QUuid> selection;
    bool stickersOnly = false;
    Tool panelTool = Tool::select;
    // The fields show model values multiplied by this and Apply divides by it again: at scale 2 a
    // width of 3 shows as 6, and typing 8 stores 4.
    double stylePixelScale = 1;
    // The controls are held weakly because a rebuild may delete them while a button's closure
    // still keeps this capture alive.
    QPointer<QLineEdit> hex;
    // Apply compares the field with this starting text, so an untouched colour is not written to
    // the marks.
    QString hexInitial;
    QPointer<QLineEdit> opacity;
    QString opacityInitial;
    QPointer<QLineEdit> lineWidth;
    QString lineWidthInitial;
    QPointer<QLineEdit> textSize;
    QString textSizeInitial;
    QPointer<QCheckBox> outline;
    Qt::CheckState outlineInitial = Qt::Unchecked;
    QPointer<QCheckBox> capture;
    Qt::CheckState captureInitial = Qt::Unchecked;
    QPointer<QPushButton> well;
};

// Creates every control whatever the selection, records each with its starting value in one shared
// capture, then lays out the rows that fit the selection. The rest stay as hidden children, so
// Apply and Restore defaults work on the same set in all cases.
QWidget* LayerInspectorView::propertiesSection(const Snapshot& s) {
    using namespace layerInspector;
    auto capture = std::make_shared<PropertiesCapture>();
    capture->revision = s.revision;
    capture->selection = s.selection;
    capture->stickersOnly = s.stickersOnly;
    capture->panelTool = s.panelTool;
    capture->stylePixelScale = s.stylePixelScale;
    const double scale = s.stylePixelScale;
    const InkStyle& ink = s.ink;

    const PropertyTexts texts = propertyTexts(s);

    // Controls.
    QPushButton* well = nullptr;
    if (canvas_ && canvas_->regionCaptureMode()) {
        // Over a region overlay the shared colour panel comes up above the inspector.
        auto* captureWell = new CaptureColorWell(canvas_);
        captureWell->setObjectName(QStringLiteral("inspector-color"));
        captureWell->setColor(ink.color.toQColor());
        well = captureWell;
    } else {
        well = new InspectorColorWell(ink.color);
    }
    well->setAccessibleName(tr(QStringLiteral("Color")));
    auto* hex = field(QStringLiteral("HEX"), texts.hex, QStringLiteral("inspector-hex"));
    auto* opacity = field(QStringLiteral("Opacity"), texts.opacity, QStringLiteral("inspector-opacity"));
    auto* lineWidth =
        field(QStringLiteral("Line width"), texts.width, QStringLiteral("inspector-line-width"));
    auto* textSize = field(QStringLiteral("Text size"), texts.size, QStringLiteral("inspector-text-size"));
    auto* outline = checkbox(QStringLiteral("Outline"), QStringLiteral("inspector-outline"));
    outline->setTristate(true);
    outline->setCheckState(texts.outline);
    auto* captured =
        checkbox(QStringLiteral("Include in capture"), QStringLiteral("inspector-included-in-capture"));
    captured->setTristate(true);
    captured->setCheckState(texts.capture);
    // A click moves a mixed box to on or off, never back to mixed.
    for (QCheckBox* box : {outline, captured})
        connect(box, &QCheckBox::clicked, box, [box] {
            // A tristate box steps from unchecked to mixed to checked and back to unchecked. A
            // click on an unchecked box therefore lands on mixed and is pushed on to checked here,
            // while a click on a checked box clears it.
            if (box->checkState() == Qt::PartiallyChecked)
                box->setCheckState(Qt::Checked);
        });
    capture->hex = hex;
    capture->hexInitial = texts.hex;
    capture->opacity = opacity;
    capture->opacityInitial = texts.opacity;
    capture->lineWidth = lineWidth;
    capture->lineWidthInitial = texts.width;
    capture->textSize = textSize;
    capture->textSizeInitial = texts.size;
    capture->outline = outline;
    capture->outlineInitial = texts.outline;
    capture->capture = captured;
    capture->captureInitial = texts.capture;
    capture->well = well;

    connectColorWell(well, hex);

    // With differing opacities the field starts empty, so the first selected object supplies the
    // number handed to the stepper as its fallback: 0.4 becomes 40.
    const double firstOpacity =
        s.selectedObjects.isEmpty() ? texts.opacityFallback : opacityOf(s.selectedObjects.first());
    // The bounds of these three steppers are the same as those `applyProperties` reads the fields
    // with; change both together, or stepping could reach values that Apply rejects.
    QWidget* opacityControl = numericControl(opacity, 0, 100, 1, 100 * firstOpacity);
    QWidget* widthControl = numericControl(lineWidth, 1, 100, 1, scale * ink.width);
    QWidget* sizeControl = numericControl(textSize, 6, 400, 1, scale * ink.fontSize);

    const QPointer<LayerInspectorView> self(this);
    auto* apply = commandTextButton(QStringLiteral("Apply"), QStringLiteral("checkmark"), [self, capture] {
        if (self)
            self->applyProperties(capture);
    });
    apply->setObjectName(QStringLiteral("inspector-apply"));
    auto* restore = commandTextButton(QStringLiteral("Restore defaults"),
                                      QStringLiteral("zavo.reset-initial"), [self, capture] {
                                          if (self)
                                              self->restoreDefaults(capture);
                                      });
    restore->setObjectName(QStringLiteral("inspector-restore-defaults"));
    restore->setCommandToolTip(tr(QStringLiteral("Apply to confirm the restored defaults.")));
    apply->setCommandEnabled(s.editingEnabled);
    restore->setCommandEnabled(s.editingEnabled);

    for (QWidget* control :
         {static_cast<QWidget*>(well), static_cast<QWidget*>(hex), opacityControl, widthControl, sizeControl,
          static_cast<QWidget*>(outline), static_cast<QWidget*>(captured)})
        control->setEnabled(s.editingEnabled);

    // Layout.
    QList<QWidget*> views;
    auto* heading = new QLabel(s.stickersOnly ? tr(QStringLiteral("Stickers")) : tr(toolTitle(s.panelTool)));
    heading->setObjectName(QStringLiteral("inspector-title"));
    QFont font = heading->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    views.append(heading);
    // Collects the controls that get no row, so that they can be given an owner at the end.
    QList<QWidget*> unused;
    if (!s.stickersOnly)
        views.append(row(QStringLiteral("Color"), pair({well, hex}, 4)));
    else
        unused << well << hex;
    views.append(row(QStringLiteral("Opacity"), opacityControl));
    const bool textTool = s.panelTool == Tool::text || s.panelTool == Tool::number;
    // Text size appears for the text and number tools, for a tool whose current ink makes it
    // text-bearing, or as soon as one selected mark bears text.
    const bool showsSize =
        !s.stickersOnly && (textTool || isTextBearingTool(s.panelTool, ink) || texts.anyTextBearing);
    if (showsSize)
        views.append(row(QStringLiteral("Text size"), sizeControl));
    else
        unused << sizeControl;
    // Starts true, so an empty selection counts as text only and the text tool with nothing
    // selected shows no line width. One selected mark of another tool brings the row back.
    bool onlyTextMarks = true;
    for (const Mark& mark : s.selectedMarks)
        onlyTextMarks = onlyTextMarks && (mark.tool == Tool::text || mark.tool == Tool::number);
    const bool showsWidth = !s.stickersOnly && !(textTool && onlyTextMarks);
    if (showsWidth)
        views.append(row(QStringLiteral("Line width"), widthControl));
    else
        unused << widthControl;
    if (!s.stickersOnly)
        views.append(outline);
    else
        unused << outline;
    if (!s.selectedStickers.isEmpty())
        views.append(captured);
    else
        unused << captured;
    views.append(pair({restore, new QWidget(), apply}, 8));
    // Index 1 is the empty widget between the buttons. Giving it the stretch pushes Restore
    // defaults to the left edge and Apply to the right. The cast relies on `pair` building a
    // QHBoxLayout.
    static_cast<QHBoxLayout*>(views.last()->layout())->setStretch(1, 1);
    if (!s.stickersOnly) {
        auto* custom = commandTextButton(QStringLiteral("Custom color and outline…"),
                                         QStringLiteral("slider.horizontal.3"), [self] {
                                             if (!self || !self->canvas_)
                                                 return;
                                             if (self->composingInWindow())
                                                 return;
                                             // Focus leaves the panel's fields before the style
                                             // panel is asked for; the check above has already
                                             // ruled out an open composition.
                                             self->canvas_->setFocus(Qt::OtherFocusReason);
                                             if (self->host_.showStyle)
                                                 self->host_.showStyle(self->model_, false);
                                         });
        custom->setObjectName(QStringLiteral("inspector-custom-style"));
        views.append(custom);
    }
    QWidget* built = section(QStringLiteral("Properties"), views, QStringLiteral("layer-properties-section"));
    // Controls that are not shown still carry the values Apply compares against; they live hidden.
    for (QWidget* control : unused) {
        // The parent now owns the control and deletes it with the section. The explicit hide is
        // needed too, since showing a parent also shows children that were not hidden explicitly.
        control->setParent(built);
        control->hide();
    }
    return built;
}

// Works from the snapshot alone and changes nothing. Opacity is turned into a percentage, while
// width and text size are multiplied by the pixel scale to match what the fields display.
LayerInspectorView::PropertyTexts LayerInspectorView::propertyTexts(const Snapshot& s) {
    using namespace layerInspector;
    PropertyTexts texts;
    const double scale = s.stylePixelScale;
    const InkStyle& ink = s.ink;
    QList<double> opacities;
    // During text editing the alpha of the current ink stands for the opacity, and the selected
    // objects are not consulted.
    if (s.textEditing)
        opacities = {ink.color.a};
    else
        for (const SceneObject& object : s.selectedObjects)
            opacities.append(opacityOf(object));
    texts.opacityFallback = usesEffectOpacity(s.panelTool) ? ink.opacity : ink.color.a;
    const QString commonOpacity = common(opacities, texts.opacityFallback);
    if (!commonOpacity.isEmpty()) {
        // The common value comes back as text for a fraction, so it is parsed again before
        // becoming a percentage: 0.5 ends up as 50. An empty common value skips this and leaves
        // the field blank.
        const std::optional<double> read = propertyText::parseNumber(commonOpacity);
        texts.opacity = formatG(100 * read.value_or(texts.opacityFallback));
    }
    QList<double> widths;
    QList<double> fontSizes;
    for (const Mark& mark : s.selectedMarks) {
        widths.append(scale * mark.style.width);
        // Marks without text add no font size, so a plain shape selected beside a text cannot make
        // the size look mixed.
        if (isTextBearing(mark)) {
            fontSizes.append(scale * mark.style.fontSize);
            texts.anyTextBearing = true;
        }
    }
    texts.width = common(widths, scale * ink.width);
    texts.size = common(fontSizes, scale * ink.fontSize);
    if (s.selectedMarks.isEmpty()) {
        texts.hex = hexString(ink.color);
    } else {
        texts.hex = hexString(s.selectedMarks.first().style.color);
        // Colours are compared by their HEX text, so two that print alike count as common. The
        // first mismatch empties the field, which Apply takes as leaving each mark's colour alone.
        for (const Mark& mark : s.selectedMarks)
            if (hexString(mark.style.color) != texts.hex) {
                texts.hex.clear();
                break;
            }
    }
    texts.outline = checkState(ink.outline);
    for (const Mark& mark : s.selectedMarks)
        if (mark.style.outline != s.selectedMarks.first().style.outline)
            texts.outline = Qt::PartiallyChecked;
    if (!s.selectedStickers.isEmpty()) {
        texts.capture = checkState(s.selectedStickers.first().includedInCapture);
        // Comparing with the first sticker is enough: if none differs from it, all agree.
        for (const Sticker& sticker : s.selectedStickers)
            if (sticker.includedInCapture != s.selectedStickers.first().includedInCapture)
                texts.capture = Qt::PartiallyChecked;
    }
    return texts;
}

// The well's colour shows in the HEX field as it is chosen.
void LayerInspectorView::connectColorWell(QPushButton* well, QLineEdit* hex) {
    const QPointer<QLineEdit> weakHex(hex);
    if (auto* captureWell = qobject_cast<CaptureColorWell*>(well)) {
        connect(captureWell, &ColorWell::colorChanged, this, [weakHex](const QColor& chosen) {
            // Converted to RGB first, as the dialog or panel may deliver another colour model.
            // Alpha is fixed at 1 because opacity has its own field.
            const QColor srgb = chosen.toRgb();
            if (weakHex)
                weakHex->setText(hexString(InkColor(srgb.redF(), srgb.greenF(), srgb.blueF(), 1)));
        });
    }
    // Null for a capture well, whose click then does nothing here and whose colours arrive through
    // the connection above. The class declares no Q_OBJECT, hence dynamic_cast rather than
    // qobject_cast.
    const QPointer<InspectorColorWell> weakWell(dynamic_cast<InspectorColorWell*>(well));
    connect(well, &QPushButton::clicked, this, [weakHex, weakWell] {
        if (!weakWell)
            return;
        const QColor chosen = QColorDialog::getColor(weakWell->color(), weakWell);
        // The dialog runs its own event loop, during which a rebuild can delete the well or the
        // field, so both are checked again. A cancelled dialog returns an invalid colour.
        if (!chosen.isValid() || !weakWell || !weakHex)
            return;
        const QColor srgb = chosen.toRgb();
        weakWell->setColor(srgb);
        weakHex->setText(hexString(InkColor(srgb.redF(), srgb.greenF(), srgb.blueF(), 1)));
    });
}

// The null check on the canvas comes first because the later terms dereference it. A host without
// the task callback counts as not current, so Apply and Restore defaults then do nothing.
bool LayerInspectorView::captureIsCurrent(const PropertiesCapture& capture) const {
    return canvas_ && host_.isTaskCanvasCurrent && host_.isTaskCanvasCurrent(*canvas_) &&
           canvas_->currentRevision() == capture.revision && model_.selected() == capture.selection;
}

// Reads and validates every control before touching the model, so one bad entry leaves everything
// as it was. The resulting edit then goes either to the selected objects as one commit or, with a
// text session open or nothing selected, to the canvas's editing style.
void LayerInspectorView::applyProperties(const std::shared_ptr<PropertiesCapture>& capture) {
    using namespace layerInspector;
    // Typing has to be finished before the fields are read; if a field will not let go, nothing is
    // applied.
    if (!captureIsCurrent(*capture) || !finishOwnPropertyInput())
        return;
    const auto text = [](const QPointer<QLineEdit>& edit) {
        return edit ? edit->text() : QString();
    };
    const FieldReading opacity = readField(text(capture->opacity), capture->opacityInitial, 0, 100);
    const FieldReading width = readField(text(capture->lineWidth), capture->lineWidthInitial, 1, 100);
    const FieldReading size = readField(text(capture->textSize), capture->textSizeInitial, 6, 400);
    if (opacity.invalid || width.invalid || size.invalid) {
        toast(QStringLiteral("Invalid parameter"));
        return;
    }
    StyleEdit edit;
    if (!capture->stickersOnly) {
        const QString hex = text(capture->hex);
        // An empty field means mixed colours or a cleared entry, and in both cases the marks keep
        // their own colours.
        if (hex != capture->hexInitial && !hex.isEmpty()) {
            const std::optional<InkColor> color = inkColorFromHex(hex, 1);
            if (!color) {
                toast(QStringLiteral("Invalid HEX color"));
                return;
            }
            edit.color = color;
        }
    }
    // From percent back to a fraction: 45 becomes 0.45.
    if (opacity.value)
        edit.opacity = *opacity.value / 100;
    if (width.value)
        edit.width = *width.value / capture->stylePixelScale;
    if (size.value)
        edit.fontSize = *size.value / capture->stylePixelScale;
    // A box left as built, or still mixed, sets nothing, so marks with differing outlines keep
    // them. Clicking a mixed box to checked gives the outline to the whole editable selection.
    if (capture->outline && capture->outline->checkState() != capture->outlineInitial &&
        capture->outline->checkState() != Qt::PartiallyChecked)
        edit.outline = capture->outline->checkState() == Qt::Checked;
    // Stays empty unless the box was changed, which leaves each sticker's own setting in place.
    std::optional<bool> included;
    if (capture->capture && capture->capture->checkState() != capture->captureInitial &&
        capture->capture->checkState() != Qt::PartiallyChecked)
        included = capture->capture->checkState() == Qt::Checked;

    applyingProperties_ = true;
    const QPointer<LayerInspectorView> self(this);
    // Every way out from here on must call this, or the flag would stay set. It is cleared before
    // the refresh, and the weak pointer covers the panel being destroyed in the meantime.
    const auto finish = [self] {
        if (!self)
            return;
        self->applyingProperties_ = false;
        self->refresh();
    };

    if (!canvas_->textSession() && !capture->selection.isEmpty()) {
        if (!canChange()) {
            finish();
            return;
        }
        // Edits go into a local scene and reach the model through a single commit, which makes
        // them one history action.
        Scene scene = model_.scene();
        // Selected objects outside the editable set are passed over without a message.
        const QSet<QUuid> editable = model_.editableSelection();
        // One style per tool: when two edited marks share a tool, the one later in the list wins.
        std::map<Tool, InkStyle> remembered;
        scene.updateMarks([&](MarkList& marks) {
            for (qsizetype i = 0; i < marks.size(); ++i) {
                if (!editable.contains(marks.at(i).id))
                    continue;
                Mark& mark = marks[i];
                mark.style = edited(mark.style, mark.tool, isTextBearing(mark), edit);
                remembered.insert_or_assign(mark.tool, mark.style);
            }
        });
        scene.updateStickers([&](QList<Sticker>& stickers) {
            for (Sticker& sticker : stickers) {
                if (!editable.contains(sticker.id))
                    continue;
                // Of the whole edit, stickers take only opacity and capture inclusion; colour,
                // sizes and outline do not apply to them.
                if (edit.opacity)
                    sticker.opacity = *edit.opacity;
                if (included)
                    sticker.includedInCapture = *included;
            }
        });
        // Styles are remembered and the change announced only after a successful commit, so a
        // refused one does not alter what new objects start from.
        if (model_.commit(scene)) {
            // The next object of each edited tool starts from the style just applied.
            for (const auto& [tool, style] : remembered)
                model_.rememberStyle(style, tool);
            notifications_.post(SceneModel::annotationStyleChanged, &model_);
        }
        finish();
        return;
    }

    // Here the edit is laid over the current ink instead of a mark, with the tool the panel was
    // built for deciding how it applies.
    const InkStyle current = ink();
    const InkStyle style =
        edited(current, capture->panelTool, isTextBearingTool(capture->panelTool, current), edit);
    if (!canvas_->updateEditingStyle(style))
        toast(QStringLiteral("Finish composing text first"));
    finish();
}

// Fills the controls and leaves the model alone. Apply later compares them with the values from
// the build, so an outline box that was already unchecked still counts as unchanged.
void LayerInspectorView::restoreDefaults(const std::shared_ptr<PropertiesCapture>& capture) {
    if (!captureIsCurrent(*capture) || !finishOwnPropertyInput())
        return;
    const InkStyle style = layerInspector::factoryStyle(capture->panelTool);
    // The well is one of two unrelated button classes, so each is tried in turn; a well already
    // deleted matches neither.
    if (auto* well = qobject_cast<ColorWell*>(capture->well.data()))
        well->setColor(style.color.toQColor());
    else if (auto* well = dynamic_cast<InspectorColorWell*>(capture->well.data()))
        well->setColor(style.color.toQColor());
    // Set separately because `InspectorColorWell::setColor` only repaints the button, and Apply
    // reads the colour from this field.
    if (capture->hex)
        capture->hex->setText(hexString(style.color));
    if (capture->opacity)
        capture->opacity->setText(QStringLiteral("100"));
    if (capture->lineWidth)
        capture->lineWidth->setText(layerInspector::formatG(style.width));
    if (capture->textSize)
        capture->textSize->setText(layerInspector::formatG(style.fontSize));
    // The capture inclusion box is left as the user has it, being a property of stickers and not
    // part of a tool's style.
    if (capture->outline)
        capture->outline->setCheckState(Qt::Unchecked);
}

} // namespace zavo
