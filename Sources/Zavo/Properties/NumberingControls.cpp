/*
 * Builds the controls that show and restart the running number of number marks and numbered
 * arrows, and holds the rules behind them. Typed text passes from an ImmediateParameterField
 * through validate to restart, which commits a changed copy of the scene and then tells the host
 * and the style observers. The counter itself lives in the scene, one for arrows and one for
 * everything else, so the widgets read it back through currentText. The renumber button takes a
 * separate path: it settles pending edits, lets the history renumber the arrows and then sends its
 * own updates.
 */
#include "Properties/NumberingControls.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Canvas/PropertyCanvasAccess.h"
#include "Canvas/PropertyValueText.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Kit/CommandRows.h"
#include "Kit/ContentSizedControls.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Kit/ProductPalette.h"
#include "Properties/ImmediateParameterField.h"

#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace zavo {
namespace numbering {

QString currentText(const SceneModel& model, Tool tool) {
    // The stored counter is just the starting point; what is shown is the number the model gives
    // for it, so the text can differ from the counter.
    const Scene& scene = model.scene();
    const std::int64_t start = tool == Tool::arrow ? scene.nextArrowNumber : scene.nextNumber;
    return QString::number(model.nextAvailableNumber(tool, start));
}

std::optional<QString> validate(const SceneModel& model, Tool tool, const QString& text) {
    const KitServices& kit = KitServices::current();
    // Surrounding spaces are dropped, so " 12 " reads as 12, while "0", "1000001" and text that is
    // no integer share one message.
    const std::optional<std::int64_t> number = propertyText::parseInteger(text.trimmed());
    if (!number || *number < 1 || *number > maximumNumber)
        return kit.tr(QStringLiteral("Enter a number from 1 to 1000000."));
    // Only number marks are held to unreserved numbers. An arrow may restart at a reserved one,
    // which restart records in the scene.
    if (tool == Tool::number && model.reservedNumbers(Tool::number).contains(*number))
        return kit.tr(QStringLiteral("This number is reserved by another history object."));
    return std::nullopt;
}

bool restart(SceneModel& model, CanvasView* canvas, Tool tool, const QString& text, const Valid& valid,
             const Applied& applied) {
    if (!canvas)
        return false;
    // Refuses while a drag is under way with a button held. A gesture that is still current with
    // no button down does not block the restart.
    if (canvas->gestureIsCurrent() && QGuiApplication::mouseButtons() != Qt::NoButton)
        return false;
    // Open text is finished before the scene is copied below; otherwise the commit would write
    // back a scene without that text.
    if (!canvas->finishText())
        return false;
    // Asked after finishText, so the host judges the state that the commit will really start from.
    if (valid && !valid())
        return false;
    // The range is not tested here, so callers pass text that validate has accepted.
    const std::optional<std::int64_t> number = propertyText::parseInteger(text.trimmed());
    if (!number)
        return false;
    // Changes go into a copy, which leaves the model untouched until commit accepts the whole
    // scene.
    Scene scene = model.scene();
    if (tool == Tool::arrow) {
        scene.nextArrowNumber = *number;
        scene.allowsRepeatedArrowNumbers = true;
    } else {
        scene.nextNumber = *number;
    }
    // An unchanged scene is dropped before commit, so it adds no history action and sends no
    // notice.
    if (scene == model.scene() || !model.commit(scene))
        return false;
    if (applied)
        applied();
    // Posted with the model as sender, which is how controls observing that model's style learn to
    // refresh.
    if (NotificationCenter* center = KitServices::current().center)
        center->post(SceneModel::annotationStyleChanged, &model);
    return true;
}

std::optional<std::int64_t> availableArrowNumber(std::int64_t start, const QSet<std::int64_t>& reserved) {
    if (start < 1 || start > maximumNumber)
        return std::nullopt;
    // Searches upward without wrapping: from 5 with 5 and 6 reserved the result is 7, and from
    // 1000000 with that number reserved there is none.
    for (std::int64_t number = start; number <= maximumNumber; ++number)
        if (!reserved.contains(number))
            return number;
    return std::nullopt;
}

} // namespace numbering

QWidget* numberSequenceControl(SceneModel& model, CanvasView* canvas, Tool tool, numbering::Valid valid,
                               numbering::Applied applied) {
    const KitServices& kit = KitServices::current();
    // The field's closures can run after the canvas is gone. The pointer then reads as null and
    // restart refuses, but the model is held by reference and has to outlive the field.
    QPointer<CanvasView> weakCanvas(canvas);
    auto* field = new ImmediateParameterField(
        model, canvas, [&model, tool] { return numbering::currentText(model, tool); },
        [&model, tool](const QString& text) { return numbering::validate(model, tool, text); },
        [&model, weakCanvas, tool, valid, applied](const QString& text) {
            return numbering::restart(model, weakCanvas, tool, text, valid, applied);
        });
    field->setObjectName(tool == Tool::arrow ? QStringLiteral("property-arrow-start")
                                             : QStringLiteral("property-number-start"));
    const QString title = kit.tr(QStringLiteral("Next number"));
    field->setAccessibleName(title);
    sizePropertyFieldToContents(field, 32, 16);
    auto* label = new QLabel(title);
    QFont font = label->font();
    font.setPointSizeF(12);
    label->setFont(font);
    auto* control = new ProductNumberControl(field, 1, numbering::maximumNumber, 1);
    return propertyControlRow({label, control}, 8);
}

QWidget* numberingSettings(SceneModel& model, CanvasView* canvas, numbering::Valid valid,
                           numbering::Applied applied, std::function<void(const QString&)> toast) {
    if (!canvas || propertyCanvas::hasTextEditor(canvas))
        return nullptr;
    Tool tool = model.tool();
    // The first selected mark in scene order decides the tool, even when marks of several kinds
    // are selected. With no selected mark the current tool stands.
    for (const Mark& mark : model.scene().marks())
        if (model.selected().contains(mark.id)) {
            tool = mark.tool;
            break;
        }
    if (tool != Tool::number &&
        !(tool == Tool::arrow && propertyInkStyle(model, canvas).arrowKind == ArrowKind::numbered))
        return nullptr;
    const KitServices& kit = KitServices::current();
    auto* heading = new QLabel(kit.tr(QStringLiteral("Restart from this number")));
    QFont bold = heading->font();
    bold.setPointSizeF(12);
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    QWidget* control = numberSequenceControl(model, canvas, tool, valid, applied);
    // Names the whole row; the field inside keeps the name given by numberSequenceControl.
    control->setObjectName(QStringLiteral("custom-numbering-start"));
    QList<QWidget*> views{heading, control};
    if (tool == Tool::arrow) {
        QPointer<CanvasView> weak(canvas);
        SceneModel* target = &model;
        ActionButton* renumber = commandTextButton(
            QStringLiteral("Renumber arrows"), QStringLiteral("list.number"),
            [weak, target, valid, applied, toast] {
                // The panel may outlive the task's model. A canvas refers to its model for its whole life,
                // so the model is reached only through a canvas that is still there and still shows it.
                auto present = [&] {
                    // Evaluated afresh at each call, so the second check below notices a canvas
                    // that went away while the field was being finished.
                    return weak && &weak->model() == target;
                };
                // A value still typed in a field of the task is taken first; one that cannot be taken
                // (refused, or being composed) keeps the arrows as they are.
                if (!present() || !weak->finishPropertyFieldEditing() || !present())
                    return;
                // Renumbering touches many arrows at once, so it waits until no selection mode,
                // text editor, gesture or unfinished field is active.
                if (weak->selectionMode() || propertyCanvas::hasTextEditor(weak) ||
                    weak->gestureIsCurrent() || propertyCanvas::hasMarkedFieldText(weak) ||
                    weak->hasPendingPropertyField())
                    return;
                if (!weak->finishText() || (valid && !valid()))
                    return;
                // Renumbering belongs to the canvas history, so a model with another kind of
                // history is left as it is.
                auto* history = dynamic_cast<CanvasSceneHistory*>(&target->history());
                // One history action named "Renumber"; a refusal has been reported by the history.
                if (!history || !history->canvas().renumberArrowsFromOne())
                    return;
                // Reached only after a successful renumbering. The host and the model's listener
                // hear of it before the style observers and the tool callback.
                if (applied)
                    applied();
                if (target->changed)
                    target->changed();
                if (NotificationCenter* center = KitServices::current().center)
                    center->post(SceneModel::annotationStyleChanged, target);
                if (weak->onToolChanged)
                    weak->onToolChanged();
                // Read after the renumbering, so the message carries the counter as it now stands
                // in the scene.
                if (toast)
                    toast(KitServices::current().tr(
                              QStringLiteral("Recoverable arrows were renumbered. Next number:")) +
                          QLatin1Char(' ') + QString::number(target->scene().nextArrowNumber));
            });
        renumber->setObjectName(QStringLiteral("property-arrow-renumber"));
        renumber->setToolTip(kit.tr(QStringLiteral(
            "Renumber all recoverable arrows. Deleted or disabled history objects keep reserved numbers.")));
        views.append(renumber);
    }
    auto* note = new QLabel(kit.tr(
        QStringLiteral("Numbering actions apply immediately and can be undone. Existing objects are kept.")));
    note->setWordWrap(true);
    QFont small = note->font();
    small.setPointSizeF(12);
    note->setFont(small);
    QPalette quiet = note->palette();
    quiet.setColor(QPalette::WindowText, ProductColors::forAppearance(false).secondaryLabel);
    note->setPalette(quiet);
    views.append(note);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (QWidget* view : views)
        column->addWidget(view, 0, Qt::AlignLeft);
    // Clearing the left alignment lets the note fill the column's width, which gives its word wrap
    // the full line to work with.
    column->setAlignment(note, Qt::Alignment());
    QWidget* section = productSection(QStringLiteral("Numbering"), std::nullopt, content);
    section->setObjectName(QStringLiteral("style-numbering-section"));
    return section;
}

} // namespace zavo
