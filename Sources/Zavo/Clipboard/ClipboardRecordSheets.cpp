/*
 * Opens the clipboard window's modal dialogs, which confirm deletions, edit a record or pick an
 * image, and passes the answers to the history service. Each request is refused without a window
 * or while the service is busy, and those that save content also while saving is paused. The
 * dialogs answer later, when this object may be gone or the records changed. The callbacks
 * therefore hold the object weakly and carry ids, which are looked up again in the service. An
 * alert or image chooser counts as open through sheetOpen_, the editor through its own pointer.
 */
#include "Clipboard/ClipboardRecordSheets.h"

#include "Clipboard/ClipboardPageWidgets.h"
#include "Clipboard/ClipboardRecordEditor.h"
#include "Clipboard/ClipboardRecordText.h"
#include "Foundation/DefaultsStore.h"
#include "Output/ImageImportFormats.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <algorithm>

namespace zavo {
namespace {

// Only requestDelete reads this, and only for records that are already in the Trash.
constexpr const char* confirmPermanentDeleteKey = "clipboardConfirmPermanentDelete";

// The answer is the clicked button's index in alert.buttons, so the callers depend on the order in
// which they list them.
void defaultAlert(QWidget* window, const ClipboardAlert& alert, std::function<void(int)> completion) {
    auto* box =
        new QMessageBox(QMessageBox::Warning, QString(), alert.message, QMessageBox::NoButton, window);
    box->setObjectName(QStringLiteral("clipboard-alert"));
    box->setInformativeText(alert.informativeText);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QList<QAbstractButton*> buttons;
    // Only the first button gets the reject role, which makes it the one that Escape picks. The
    // alerts here put Cancel first.
    for (const QString& title : alert.buttons)
        buttons << box->addButton(title,
                                  buttons.isEmpty() ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    // Closing without one of the listed buttons gives -1, which callers must not take for consent.
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, buttons, completion] { completion(int(buttons.indexOf(box->clickedButton()))); });
    box->open();
}

void defaultChooseImage(QWidget* window, const QString& title,
                        std::function<void(std::optional<QString>)> done) {
    auto* dialog = new QFileDialog(window, title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(ImageImportFormats::nameFilter());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // finished also comes on cancel, so `done` runs with no path then. chooseImage needs that call
    // to clear sheetOpen_.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        const QStringList files = dialog->selectedFiles();
        done(result == QDialog::Accepted && !files.isEmpty() ? std::optional<QString>(files.first())
                                                             : std::nullopt);
    });
    dialog->open();
}

} // namespace

ClipboardRecordSheets::ClipboardRecordSheets(ClipboardHistoryService& service,
                                             const ClipboardControllerEnvironment& environment,
                                             QWidget* window, QObject* parent)
    : QObject(parent), service_(service), environment_(environment), window_(window) {}

// Nothing here resets editor_: the editor deletes itself on closing, and that empties the pointer.
bool ClipboardRecordSheets::isOpen() const {
    return sheetOpen_ || editor_;
}

ClipboardRecordEditor* ClipboardRecordSheets::editor() const {
    return editor_.data();
}

QString ClipboardRecordSheets::tr(const QString& key) const {
    return clipboardPage::tr(key);
}

// A missing setting counts as not paused. It is read afresh on each call, so a pause made while
// the editor is open still stops the save.
bool ClipboardRecordSheets::savingPaused() const {
    const auto value = environment_.defaults->object(QString::fromLatin1(privacyPausedKey));
    return value && value->toBool();
}

void ClipboardRecordSheets::presentAlert(const ClipboardAlert& alert, std::function<void(int)> completion) {
    sheetOpen_ = true;
    QPointer<ClipboardRecordSheets> self(this);
    // The flag is cleared before the completion runs, so a completion that opens another sheet
    // does not have its flag wiped. The completion runs even when this object is gone, which is
    // why callers guard themselves.
    auto done = [self, completion = std::move(completion)](int answer) {
        if (self)
            self->sheetOpen_ = false;
        completion(answer);
    };
    if (environment_.presentAlert)
        environment_.presentAlert(window_, alert, std::move(done));
    else
        defaultAlert(window_, alert, std::move(done));
}

void ClipboardRecordSheets::requestDelete(const std::vector<Entry>& records) {
    if (!window_ || service_.isBusy() || records.empty())
        return;
    // A single record outside the Trash turns the whole request into a move to the Trash.
    const bool permanent =
        std::all_of(records.begin(), records.end(), [](const Entry& e) { return e.isInTrash(); });
    QSet<QUuid> ids;
    for (const Entry& entry : records)
        ids.insert(entry.id);
    QPointer<ClipboardRecordSheets> self(this);
    // This may run long after the request, so it checks the service again and collects the current
    // records by id. Those that have left the list in the meantime are skipped.
    auto remove = [self, permanent, ids] {
        if (!self || self->service_.isBusy())
            return;
        std::vector<Entry> chosen;
        for (const Entry& entry : permanent ? self->service_.trashedEntries() : self->service_.entries())
            if (ids.contains(entry.id))
                chosen.push_back(entry);
        if (permanent)
            self->service_.permanentlyDelete(chosen);
        else
            self->service_.deleteRecords(chosen);
    };
    if (permanent) {
        const auto confirm = environment_.defaults->object(QString::fromLatin1(confirmPermanentDeleteKey));
        // Only an explicit boolean false skips the question; a missing value or one of another
        // type still asks. A move to the Trash asks whatever the setting.
        if (confirm && confirm->type() == DefaultsValue::Type::boolean && !*confirm->boolean())
            return remove();
    }
    ClipboardAlert alert;
    alert.message = tr(permanent ? QStringLiteral("Delete selected clipboard records?")
                                 : QStringLiteral("Move selected records to the Trash?"));
    QStringList titles;
    // At most three titles are shown, but the count covers all: five records give "5 · " and the
    // first three titles, one to a line.
    for (std::size_t i = 0; i < std::min<std::size_t>(records.size(), 3); ++i)
        titles << ClipboardRecordText::firstCharacters(
            ClipboardRecordText::displayTitle(records[i], clipboardPage::interfaceLocalizer()),
            ClipboardRecordText::alertTitleCharacters);
    alert.informativeText = tr(permanent ? QStringLiteral("This permanently deletes the selected saved "
                                                          "records. The system clipboard is unchanged.")
                                         : QStringLiteral("Selected records can be restored from the Trash. "
                                                          "The system clipboard is unchanged.")) +
                            QStringLiteral("\n\n") + QString::number(records.size()) + QStringLiteral(" · ") +
                            titles.join(QLatin1Char('\n'));
    alert.buttons = {tr(QStringLiteral("Cancel")), tr(QStringLiteral("Delete"))};
    presentAlert(alert, [remove](int answer) {
        // 1 is the position of "Delete" in alert.buttons; 0 is Cancel.
        if (answer == 1)
            remove();
    });
}

// Unlike requestDelete, this passes no ids: which records go is left to the service at the moment
// of the answer.
void ClipboardRecordSheets::clearRecords(bool trash) {
    if (!window_ || service_.isBusy())
        return;
    ClipboardAlert alert;
    alert.message =
        tr(trash ? QStringLiteral("Empty Trash?") : QStringLiteral("Clear ordinary clipboard records?"));
    alert.informativeText =
        tr(trash ? QStringLiteral("All records in the Trash will be permanently deleted.")
                 : QStringLiteral("Ordinary records move to the Trash. Favorites and pinned records "
                                  "remain available."));
    alert.buttons = {tr(QStringLiteral("Cancel")), tr(QStringLiteral("Clear"))};
    QPointer<ClipboardRecordSheets> self(this);
    presentAlert(alert, [self, trash](int answer) {
        if (answer != 1 || !self)
            return;
        if (trash)
            self->service_.emptyTrash();
        else
            self->service_.clearUnprotected();
    });
}

void ClipboardRecordSheets::editRecord(const std::optional<Entry>& record) {
    // A second editor is refused while one is open, since editor_ can follow only one.
    if (!window_ || editor_ || service_.isBusy() || savingPaused())
        return;
    auto* editor = new ClipboardRecordEditor(record, window_);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor_ = editor;
    QPointer<ClipboardRecordSheets> self(this);
    QPointer<ClipboardRecordEditor> sheet(editor);
    // Only the id is kept, because the record may change or go while the user types. No id means a
    // new record.
    const std::optional<QUuid> id = record ? std::optional<QUuid>(record->id) : std::nullopt;
    editor->submit = [self, sheet, id](const ClipboardRecordEditorValues& values) {
        if (!self || !sheet)
            return;
        ClipboardHistoryService& service = self->service_;
        // A refusal leaves the sheet open with its message, so what the user typed is not lost.
        if (service.isBusy())
            return sheet->showError(QStringLiteral("Updating clipboard history…"));
        if (self->savingPaused())
            return sheet->showError(QStringLiteral("Clipboard saving is paused."));
        auto completion = [self, sheet](bool saved) {
            if (!self || !sheet)
                return;
            // The saving state is lifted on both outcomes, so that after a failure the user can
            // correct the input and try again.
            sheet->setSaving(false);
            if (saved)
                return void(sheet->accept());
            sheet->showError(self->service_.lastError().value_or(
                QStringLiteral("Clipboard changes could not be saved. Try again.")));
        };
        if (!id) {
            // This comes before the call: if the completion ran at once, setting it afterwards
            // would leave the sheet stuck in its saving state.
            sheet->setSaving(true);
            return service.addText(values.text.value_or(std::string()), values.title, values.tags,
                                   completion);
        }
        // The update starts from the record as the service has it now, not from the copy the
        // editor was opened with. One that is no longer listed ends in an error in the sheet.
        const auto& live = service.entries();
        const auto current =
            std::find_if(live.begin(), live.end(), [&](const Entry& e) { return e.id == *id; });
        if (current == live.end())
            return sheet->showError(QStringLiteral("Clipboard changes could not be saved. Try again."));
        sheet->setSaving(true);
        service.update(*current, values.title, values.text, values.tags, completion);
    };
    editor->cancel = [sheet] {
        // The qualified call goes past the editor's own reject() and closes the sheet directly.
        if (sheet)
            sheet->QDialog::reject();
    };
    editor->open();
}

void ClipboardRecordSheets::chooseImage(const std::optional<Entry>& replacing) {
    if (!window_ || service_.isBusy() || savingPaused())
        return;
    const QString title = tr(replacing ? QStringLiteral("Replace image…") : QStringLiteral("Import image…"));
    QPointer<ClipboardRecordSheets> self(this);
    const std::optional<QUuid> id = replacing ? std::optional<QUuid>(replacing->id) : std::nullopt;
    sheetOpen_ = true;
    auto done = [self, id](std::optional<QString> path) {
        if (!self)
            return;
        // This is cleared before the path is looked at, so cancelling the chooser also ends the
        // open state.
        self->sheetOpen_ = false;
        if (!path)
            return;
        if (!id)
            return self->service_.addImage(*path);
        // If the record to replace has gone in the meantime, nothing happens; the file is not
        // added as a new record instead.
        for (const Entry& entry : self->service_.entries())
            if (entry.id == *id)
                return self->service_.replaceImage(entry, *path);
    };
    if (environment_.chooseImageFile)
        environment_.chooseImageFile(window_, title, std::move(done));
    else
        defaultChooseImage(window_, title, std::move(done));
}

} // namespace zavo
