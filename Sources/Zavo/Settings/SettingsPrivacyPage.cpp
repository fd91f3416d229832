/*
 * Builds the clipboard and screenshot privacy settings and validates the numbers typed there.
 * Toggles, the trash popup and the two history number fields write straight to the defaults, the
 * number fields when their editing ends. The two clipboard capacity fields are different: their
 * values go together to a service when the user presses the apply button, and the reply puts the
 * limits in force back into them. The page keeps pointers to its fields between build() and
 * forget(), and callbacks check them because a rebuild can remove the fields first.
 */
#include "Settings/SettingsPrivacyPage.h"

#include "Foundation/DefaultsStore.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/ContentSizedControls.h"
#include "Localization/Localizer.h"
#include "Settings/SettingsControls.h"
#include "Settings/SettingsPageContext.h"
#include "Settings/SettingsSections.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace zavo {

namespace {

// Days for each popup entry, in the order of the labels given to fill() in build(): index 1 stores
// 7. Zero keeps the trash until it is emptied by hand, so the two lists must change together.
const QList<int> retentions{0, 7, 30};

// The whole text as a decimal integer: an optional sign, then digits only.
std::optional<int> decimal(const QString& text) {
    // The pattern comes before toInt() because that also accepts surrounding blanks. \z rather
    // than $ refuses a trailing newline too.
    static const QRegularExpression pattern(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    // Text can pass the pattern and still not fit an int: 99999999999 sets ok to false and gives
    // no value.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Both ends belong to the range; the fallback is shown when a rejected entry has no stored value
// to return to.
struct NumberRange {
    int minimum;
    int maximum;
    int fallback;
};

// Each key other than historyDays gets the megabyte range, so a further numeric key needs its own
// case here. The fallbacks 30 and 200 are repeated in the numberField() calls and should stay
// equal to them.
NumberRange rangeOf(const QString& key) {
    return key == QLatin1String("historyDays") ? NumberRange{1, 365, 30} : NumberRange{10, 2000, 200};
}

// Empty when the key is absent and also when its value is not an integer, so callers supply a
// default for both cases.
std::optional<int> storedInteger(const DefaultsStore& defaults, const QString& key) {
    const auto value = defaults.object(key);
    const auto integer = value ? value->integer() : std::nullopt;
    return integer ? std::optional<int>(int(*integer)) : std::nullopt;
}

} // namespace

SettingsPrivacyPage::SettingsPrivacyPage(SettingsPageContext& context, SettingsServices::Privacy services,
                                         QObject* parent)
    : SettingsPage(context, parent), services_(std::move(services)) {}

void SettingsPrivacyPage::forget() {
    // The keys are plain addresses of fields about to be destroyed. Left in place, one could match
    // a new field that happens to be created at the same address.
    numericKeys_.clear();
    capacityEntries_ = nullptr;
    capacityMiB_ = nullptr;
}

void SettingsPrivacyPage::build(SettingsSections& sections) {
    QPointer<SettingsPrivacyPage> self(this);
    const SettingsPageContext& context = context_;
    DefaultsStore& defaults = context.defaults();
    // Shared by the recording toggle, the pause toggle and the trash popup, so a change to any of
    // them is announced through the same signal.
    const auto clipboardChanged = [self] {
        if (self)
            emit self->clipboardPreferencesChanged();
    };

    sections.heading(QStringLiteral("Clipboard"));
    sections.add(SettingsControls::toggle(this, defaults, QStringLiteral("Record clipboard history"),
                                          QStringLiteral("clipboardRecordingEnabled"), true,
                                          clipboardChanged));
    sections.add(SettingsControls::toggle(this, defaults, QStringLiteral("Pause clipboard saving"),
                                          QStringLiteral("clipboardPrivacyPaused"), false, clipboardChanged));
    auto* retention = new SettingsPopup([self, clipboardChanged](int index) {
        // An index outside the list would read past its end, so it stores nothing.
        if (!self || index < 0 || index >= retentions.size())
            return;
        self->context_.defaults().set(QStringLiteral("clipboardTrashRetentionDays"),
                                      DefaultsValue(std::int64_t(retentions[index])));
        // Emitted after the value is set, so a listener that reads the defaults sees the new
        // retention.
        clipboardChanged();
    });
    retention->setObjectName(QStringLiteral("settings-trash-retention"));
    const auto days = storedInteger(defaults, QStringLiteral("clipboardTrashRetentionDays"));
    // A stored 30 is found at index 2 and selects the third label. For a number not in the list,
    // such as 14, indexOf gives -1 and max raises it to 0, so the popup shows the first entry
    // while the stored number stays as it is.
    retention->fill({context.tr(QStringLiteral("Keep until explicitly emptied")),
                     context.tr(QStringLiteral("Delete trash after 7 days")),
                     context.tr(QStringLiteral("Delete trash after 30 days"))},
                    days ? std::max(0, int(retentions.indexOf(*days))) : 0);
    sections.add(SettingsControls::row(QStringLiteral("Trash retention"), retention));
    buildCapacity(sections);
    buildScreenshotPrivacy(sections);
}

void SettingsPrivacyPage::buildCapacity(SettingsSections& sections) {
    QPointer<SettingsPrivacyPage> self(this);
    const SettingsPageContext& context = context_;
    DefaultsStore& defaults = context.defaults();

    // Without the service the fields start at 500 records and 200 MB, the upper limits of the
    // controls below.
    const std::pair<int, int> capacity =
        services_.clipboardCapacity ? services_.clipboardCapacity() : std::pair<int, int>(500, 200);
    // Captures the context by reference, which is fine because the lambda is called only inside
    // this method.
    const auto capacityField = [&context](int value, const QString& label, const QString& name) {
        auto* field = new SettingsTextField;
        field->setObjectName(name);
        field->setText(QString::number(value));
        field->setAlignment(Qt::AlignRight);
        field->setFixedWidth(72);
        field->setAccessibleName(context.tr(label));
        sizePropertyFieldToContents(field, 32, 16);
        return field;
    };
    const auto smallLabel = [&context](const QString& key) {
        auto* label = new QLabel(context.tr(key));
        QFont font = label->font();
        font.setPixelSize(13);
        label->setFont(font);
        return label;
    };
    QLineEdit* entries = capacityField(capacity.first, QStringLiteral("Clipboard maximum records"),
                                       QStringLiteral("settings-clipboard-records"));
    QLineEdit* miB = capacityField(capacity.second, QStringLiteral("Clipboard capacity (MB)"),
                                   QStringLiteral("settings-clipboard-megabytes"));
    // These fields are not entered in numericKeys_, so leaving one stores nothing.
    // applyClipboardCapacity() reads both through these pointers when the button is pressed.
    capacityEntries_ = entries;
    capacityMiB_ = miB;
    auto* capacityRow = new QWidget;
    auto* capacityLayout = new QHBoxLayout(capacityRow);
    capacityLayout->setContentsMargins(0, 0, 0, 0);
    capacityLayout->setSpacing(6);
    capacityLayout->addWidget(smallLabel(QStringLiteral("Records")));
    // The limits 1–500 here and 1–200 below are repeated in the check and the message of
    // applyClipboardCapacity(); change them together.
    capacityLayout->addWidget(new ProductNumberControl(entries, 1, 500, 1));
    capacityLayout->addWidget(smallLabel(QStringLiteral("MB")));
    capacityLayout->addWidget(new ProductNumberControl(miB, 1, 200, 1));
    capacityLayout->addStretch(1);
    sections.add(capacityRow);
    ActionButton* apply =
        commandTextButton(QStringLiteral("Apply clipboard capacity"), QStringLiteral("checkmark"), [self] {
            if (self)
                self->applyClipboardCapacity();
        });
    apply->setObjectName(QStringLiteral("settings-apply-clipboard-capacity"));
    sections.action(apply);
    sections.note(QStringLiteral(
        "Capacity includes trash. Lower limits never delete existing records; changes are rejected "
        "if current records exceed the new limit."));
    sections.add(SettingsControls::toggle(this, defaults, QStringLiteral("Confirm permanent deletion"),
                                          QStringLiteral("clipboardConfirmPermanentDelete"), true));
    ActionButton* history =
        commandTextButton(QStringLiteral("Clipboard history…"), QStringLiteral("doc.on.clipboard"), [self] {
            // Does not ask for the history while an input method is composing; otherwise the field
            // being edited is committed first.
            if (self && self->context_.finishEditing())
                emit self->clipboardHistoryRequested();
        });
    history->setObjectName(QStringLiteral("settings-clipboard-history"));
    sections.action(history);
    sections.note(
        QStringLiteral("Clipboard controls and history are independent of screenshot settings and history."));
    sections.note(QStringLiteral(
        "Recording monitors the system clipboard. Images copied in this app are saved even when "
        "recording is off; Pause stops both."));
    sections.add(SettingsSections::separator());
}

void SettingsPrivacyPage::buildScreenshotPrivacy(SettingsSections& sections) {
    QPointer<SettingsPrivacyPage> self(this);
    DefaultsStore& defaults = context_.defaults();
    sections.heading(QStringLiteral("Screenshot privacy and recovery"));
    sections.add(SettingsControls::toggle(this, defaults, QStringLiteral("Privacy session"),
                                          QStringLiteral("privacySession"), false));
    sections.note(QStringLiteral(
        "Privacy session stops new drafts, screenshot history and recent file paths. Existing "
        "projects, history and drafts remain available. Clipboard saving has its own pause switch."));
    sections.add(SettingsControls::toggle(this, defaults, QStringLiteral("Enable draft recovery"),
                                          QStringLiteral("enableDrafts"), true));
    sections.add(SettingsControls::toggle(this, defaults, QStringLiteral("Save screenshot history"),
                                          QStringLiteral("historyEnabled"), false));
    sections.add(SettingsControls::row(QStringLiteral("History capacity (MB)"),
                                       numberField(QStringLiteral("historyLimitMB"), 200)));
    sections.add(SettingsControls::row(QStringLiteral("History retention (days)"),
                                       numberField(QStringLiteral("historyDays"), 30)));
    sections.note(QStringLiteral(
        "History capacity: 10–2000 MB. Retention: 1–365 days. Screenshot history is off by default."));
    auto* clearRow = new QWidget;
    auto* clearLayout = new QHBoxLayout(clearRow);
    clearLayout->setContentsMargins(0, 0, 0, 0);
    clearLayout->setSpacing(8);
    // Makes two buttons from one body. The flag is captured by value, so each button keeps its own
    // choice when it is pressed later.
    for (bool clearsHistory : {true, false}) {
        ActionButton* clear = commandTextButton(clearsHistory ? QStringLiteral("Clear history")
                                                              : QStringLiteral("Clear drafts"),
                                                QStringLiteral("trash"), [self, clearsHistory] {
                                                    if (self)
                                                        self->confirmClear(clearsHistory);
                                                });
        clear->setObjectName(clearsHistory ? QStringLiteral("settings-clear-history")
                                           : QStringLiteral("settings-clear-drafts"));
        clear->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        clearLayout->addWidget(clear);
    }
    clearLayout->addStretch(1);
    sections.add(clearRow);
    sections.note(
        QStringLiteral("Projects and exported images are not deleted when you clear history or drafts."));
}

QLineEdit* SettingsPrivacyPage::numberField(const QString& key, int fallback) {
    auto* field = new SettingsTextField;
    field->setObjectName(QStringLiteral("settings-number-") + key);
    // Shows the stored number as it is; the range is applied when editing ends.
    field->setText(QString::number(storedInteger(context_.defaults(), key).value_or(fallback)));
    field->setAlignment(Qt::AlignRight);
    field->setFixedWidth(100);
    field->setAccessibleName(context_.tr(key == QLatin1String("historyDays")
                                             ? QStringLiteral("History retention (days)")
                                             : QStringLiteral("History capacity (MB)")));
    // Ties the field to its defaults key, which is how the end of an edit leads to
    // validateNumber() with the right range.
    numericKeys_.insert(field, key);
    QPointer<SettingsPrivacyPage> self(this);
    connect(field, &QLineEdit::editingFinished, this, [self, field = QPointer<QLineEdit>(field)] {
        if (!self || !field)
            return;
        SettingsControls::EditingFields fields;
        // The map is copied when editing ends, not when the field is made, so it includes fields
        // added later and is empty after forget().
        fields.numericKeys = self->numericKeys_;
        SettingsControls::editingDidEnd(field, fields,
                                        [self](QLineEdit* edited, const QString& key) {
                                            if (self)
                                                self->validateNumber(edited, key);
                                        },
                                        {});
    });
    return field;
}

void SettingsPrivacyPage::validateNumber(QLineEdit* field, const QString& key) {
    const NumberRange range = rangeOf(key);
    const std::optional<int> value = decimal(field->text());
    // Both limits are accepted. For historyDays, 365 is stored, while 366, 0, an empty field or
    // 12a falls through to the reset below.
    if (value && *value >= range.minimum && *value <= range.maximum) {
        context_.defaults().set(key, DefaultsValue(std::int64_t(*value)));
        return;
    }
    // The text goes back before the error is reported, so the field already shows a number again
    // when the message appears. setText() does not emit editingFinished, so this does not start
    // another validation.
    field->setText(QString::number(storedInteger(context_.defaults(), key).value_or(range.fallback)));
    context_.report(std::make_exception_ptr(SettingsError::invalidNumber()));
}

void SettingsPrivacyPage::applyClipboardCapacity() {
    // Ends the edit first, so that half-composed text is not read as a number.
    if (!context_.finishEditing())
        return;
    // A field that is gone counts as empty; a value outside the ranges is 0.
    const int entries = capacityEntries_ ? decimal(capacityEntries_->text()).value_or(0) : 0;
    // Only text that is not a decimal integer becomes 0; a number such as 600 keeps its value. The
    // check below refuses both, the 0 by its lower limit and 600 records by the upper one.
    const int miB = capacityMiB_ ? decimal(capacityMiB_->text()).value_or(0) : 0;
    if (entries < 1 || entries > 500 || miB < 1 || miB > 200) {
        context_.toast(QStringLiteral("Use a clipboard capacity of 1–500 records and 1–200 MB."));
        return;
    }
    if (!services_.configureClipboardCapacity)
        return;
    QPointer<SettingsPrivacyPage> self(this);
    // The reply gets the fields that were read here, not the members, which a rebuild may have
    // pointed at new fields by the time it arrives.
    QPointer<QLineEdit> entriesField = capacityEntries_;
    QPointer<QLineEdit> miBField = capacityMiB_;
    services_.configureClipboardCapacity(entries, miB, [self, entriesField, miBField](bool success) {
        if (!self)
            return;
        // Asks for the limits in force instead of repeating the typed ones, so after a refused
        // change the fields go back to what really applies.
        const std::pair<int, int> active =
            self->services_.clipboardCapacity ? self->services_.clipboardCapacity() : std::pair<int, int>();
        // A field with the focus keeps its text, since the user may already be typing the next
        // value.
        if (entriesField && !entriesField->hasFocus())
            entriesField->setText(QString::number(active.first));
        if (miBField && !miBField->hasFocus())
            miBField->setText(QString::number(active.second));
        if (!success) {
            const std::optional<QString> reason =
                self->services_.clipboardLastError ? self->services_.clipboardLastError() : std::nullopt;
            // When the service is absent or gives no reason, a general message stands in, so a
            // failure does not pass silently.
            self->context_.toast(reason.value_or(QStringLiteral("Unable to complete")),
                                 TransientToastContent::Kind::warning);
        }
    });
}

void SettingsPrivacyPage::confirmClear(bool history) {
    QWidget* window = context_.window();
    // The box needs a window to attach to, and a composition in progress must end before a modal
    // box takes the focus.
    if (!window || !context_.finishEditing())
        return;
    auto* box = new QMessageBox(
        QMessageBox::Warning, QString(),
        context_.tr(history ? QStringLiteral("Clear history?") : QStringLiteral("Clear drafts?")),
        QMessageBox::NoButton, window);
    box->setObjectName(QStringLiteral("settings-clear-alert"));
    box->setInformativeText(context_.tr(
        history ? QStringLiteral(
                      "Saved screenshot history will be deleted. Projects and open documents are kept.")
                : QStringLiteral("Recovery drafts will be deleted. Projects and open documents are kept.")));
    QPushButton* cancel = box->addButton(context_.tr(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    QPushButton* remove = box->addButton(context_.tr(QStringLiteral("Delete")), QMessageBox::AcceptRole);
    // The first button answers Return: a stray key press deletes nothing.
    box->setDefaultButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<SettingsPrivacyPage> self(this);
    // Compares the clicked button because the result code of a message box with custom buttons is
    // not a dependable answer. Cancel and Escape therefore delete nothing. The box still exists
    // here, as it is deleted after it has closed.
    connect(box, &QMessageBox::finished, this, [self, box, remove, history] {
        if (self && box->clickedButton() == remove && self->services_.clearPrivateData)
            self->services_.clearPrivateData(history);
    });
    box->open();
}

} // namespace zavo
