/*
 * Builds the two modal forms in which the user retypes the numbers of a past crop or a past
 * selection. standard() supplies both as closures over one shared builder, which takes the
 * starting texts, lays them out as labelled fields and blocks until the user answers. The answer
 * comes back as raw text in row order, or as nothing on cancel; checking the numbers is left to
 * the caller.
 */
#include "HistoryWindow/TaskHistoryBinding.h"
#include "Kit/KitServices.h"
#include "Kit/ProductNativeModalPresentation.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zavo {

namespace {

// label is the untranslated text, looked up through the kit when the row is built; width is that
// of the input field in pixels, not of the whole row.
struct Row {
    const char* label;
    int width;
};

// A modal alert with a message, an explanation, one labelled field per row, "Apply" and "Cancel".
std::optional<QStringList> ask(const QString& message, const QStringList& fields, const QList<Row>& rows,
                               QSize accessorySize, const QString& ratioPlaceholder = {}) {
    const KitServices& kit = KitServices::current();
    QDialog dialog;
    dialog.setWindowTitle(kit.tr(message));
    auto* column = new QVBoxLayout(&dialog);
    auto* title = new QLabel(kit.tr(message));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto* info = new QLabel(kit.tr(QStringLiteral("Coordinates use source pixels before this crop. Later "
                                                  "actions and the original version are preserved.")));
    info->setWordWrap(true);
    column->addWidget(info);
    auto* accessory = new QWidget;
    accessory->setFixedSize(accessorySize);
    auto* stack = new QVBoxLayout(accessory);
    stack->setSpacing(8);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QList<QLineEdit*> edits;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* name = new QLabel(kit.tr(QString::fromLatin1(rows[i].label)));
        QFont font = name->font();
        font.setPixelSize(13);
        name->setFont(font);
        // fields may be shorter than rows; a row without a starting text begins empty instead of
        // reading past the list.
        auto* edit = new QLineEdit(i < fields.size() ? fields[i] : QString());
        edit->setFixedWidth(rows[i].width);
        edit->setAccessibleName(kit.tr(QString::fromLatin1(rows[i].label)));
        // Row index 4 is the ratio of the selection form; the four-row crop form never reaches it.
        if (i == 4)
            edit->setPlaceholderText(ratioPlaceholder);
        line->addWidget(name);
        line->addWidget(edit);
        line->setAlignment(Qt::AlignVCenter);
        stack->addLayout(line);
        edits.append(edit);
    }
    column->addWidget(accessory);
    auto* buttons = new QDialogButtonBox;
    QPushButton* apply = buttons->addButton(kit.tr(QStringLiteral("Apply")), QDialogButtonBox::AcceptRole);
    buttons->addButton(kit.tr(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    apply->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    dialog.setModal(true);
    // exec() runs a nested event loop, so other code can run and objects can go away before it
    // returns; callers must look up their canvas again afterwards.
    const int answer = ProductNativeModalPresentation::withModal(&dialog, [&] { return dialog.exec(); });
    if (answer != QDialog::Accepted)
        return std::nullopt;
    QStringList result;
    // Copied out while the dialog is alive: the edits are its children and are destroyed with it
    // on return.
    for (QLineEdit* edit : edits)
        result.append(edit->text());
    return result;
}

} // namespace

HistoryEditorDialogs HistoryEditorDialogs::standard() {
    HistoryEditorDialogs dialogs;
    dialogs.crop = [](const QStringList& fields) {
        return ask(QStringLiteral("Edit crop parameters"), fields,
                   {{"X", 88}, {"Y", 88}, {"Content width (px)", 88}, {"Content height (px)", 88}},
                   {350, 150});
    };
    dialogs.selection = [](const QStringList& fields) {
        return ask(QStringLiteral("Edit selection parameters"), fields,
                   {{"X", 100},
                    {"Y", 100},
                    {"Content width (px)", 100},
                    {"Content height (px)", 100},
                    {"Aspect ratio (width:height)", 120}},
                   {420, 190}, KitServices::current().tr(QStringLiteral("Free")));
    };
    return dialogs;
}

} // namespace zavo
