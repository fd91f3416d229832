#include "Properties/NumberingControls.h"

#include "Canvas/CanvasView.h"
#include "Editing/SceneModel.h"
#include "Kit/CommandRows.h"
#include "Kit/ContentSizedControls.h"
#include "Kit/KitServices.h"
#include "NotificationCenter.h"
#include "Properties/ImmediateParameterField.h"
#include "Properties/PropertyValueText.h"

#include <QGuiApplication>
#include <QLabel>

namespace zavo {
namespace numbering {

QString currentText(const SceneModel& model, Tool tool) {
    const Scene& scene = model.scene();
    const std::int64_t start = tool == Tool::arrow ? scene.nextArrowNumber : scene.nextNumber;
    return QString::number(model.nextAvailableNumber(tool, start));
}

std::optional<QString> validate(const SceneModel& model, Tool tool, const QString& text) {
    const KitServices& kit = KitServices::current();
    const std::optional<std::int64_t> number = propertyText::parseInteger(text.trimmed());
    if (!number || *number < 1 || *number > maximumNumber)
        return kit.tr(QStringLiteral("Enter a number from 1 to 1000000."));
    if (tool == Tool::number && model.reservedNumbers(Tool::number).contains(*number))
        return kit.tr(QStringLiteral("This number is reserved by another history object."));
    return std::nullopt;
}

bool restart(SceneModel& model, CanvasView* canvas, Tool tool, const QString& text, const Valid& valid,
             const Applied& applied) {
    if (!canvas)
        return false;
    if (canvas->gestureIsCurrent() && QGuiApplication::mouseButtons() != Qt::NoButton)
        return false;
    if (!canvas->finishText())
        return false;
    if (valid && !valid())
        return false;
    const std::optional<std::int64_t> number = propertyText::parseInteger(text.trimmed());
    if (!number)
        return false;
    Scene scene = model.scene();
    if (tool == Tool::arrow) {
        scene.nextArrowNumber = *number;
        scene.allowsRepeatedArrowNumbers = true;
    } else {
        scene.nextNumber = *number;
    }
    if (scene == model.scene() || !model.commit(scene))
        return false;
    if (applied)
        applied();
    if (NotificationCenter* center = KitServices::current().center)
        center->post(SceneModel::annotationStyleChanged, &model);
    return true;
}

std::optional<std::int64_t> availableArrowNumber(std::int64_t start, const QSet<std::int64_t>& reserved) {
    if (start < 1 || start > maximumNumber)
        return std::nullopt;
    for (std::int64_t number = start; number <= maximumNumber; ++number)
        if (!reserved.contains(number))
            return number;
    return std::nullopt;
}

} // namespace numbering

QWidget* numberSequenceControl(SceneModel& model, CanvasView* canvas, Tool tool, numbering::Valid valid,
                               numbering::Applied applied) {
    const KitServices& kit = KitServices::current();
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

} // namespace zavo
