/*
 * Builds the shortcuts page and keeps it in step with two separate stores: the global shortcuts
 * held by the hot key manager, and the editor's tool keys, saved as one dictionary in the
 * defaults. Global shortcuts change through a recorder or a restore, after which labels and
 * buttons are read afresh from the manager. An editor field is checked when its editing ends:
 * either the whole table is written back with the new key, or the field returns to its stored one.
 * The widgets are found again through maps filled during the build, and callbacks hold guarded
 * pointers because page and widgets can go away separately.
 */
#include "Settings/SettingsShortcutsPage.h"

#include "Editing/EditorKeys.h"
#include "Foundation/DefaultsStore.h"
#include "Foundation/EnumNames.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/ProductPage.h"
#include "Kit/ToolArtwork.h"
#include "Localization/Localizer.h"
#include "Settings/HotKeyManager.h"
#include "Settings/SettingsControls.h"
#include "Settings/SettingsPageContext.h"
#include "Settings/SettingsSections.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <memory>

namespace zavo {

namespace {

// A shortcut's text and its two buttons: on one line, the buttons at its end, while they fit; else the
// buttons go below the text. The text never wraps or shrinks.
class BindingLine : public QWidget {
public:
    BindingLine(QLabel* text, const QList<QWidget*>& buttons) : text_(text) {
        buttons_ = new QWidget;
        auto* row = new QHBoxLayout(buttons_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        for (QWidget* button : buttons)
            row->addWidget(button);
        layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(8);
        // The stretch gives the text all spare width, which pushes the buttons to the end of the
        // line.
        layout_->addWidget(text_, 1);
        layout_->addWidget(buttons_);
    }
    // The width is that of the wider part, not of both together; otherwise a parent layout would
    // never make the line narrow enough to stack. With a text of 180 x 16 and buttons of 200 x 28,
    // the minimum is 200 x 28 side by side and 200 x 52 (16 + 8 + 28) stacked.
    QSize minimumSizeHint() const override {
        const QSize text = text_->sizeHint();
        const QSize buttons = buttons_->sizeHint();
        if (layout_->direction() == QBoxLayout::TopToBottom)
            return {std::max(text.width(), buttons.width()), text.height() + 8 + buttons.height()};
        return {std::max(text.width(), buttons.width()), std::max(text.height(), buttons.height())};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Only size hints are compared, not the present arrangement, so a given width gives the
        // same direction every time and the line cannot flip back and forth. With a text 180 wide
        // and buttons 200 wide the limit is 388: at 388 they share a line, at 387 they stack.
        const bool stacked = width() < text_->sizeHint().width() + 8 + buttons_->sizeHint().width();
        const auto direction = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (layout_->direction() == direction)
            return;
        layout_->setDirection(direction);
        // Stacked, the button box would otherwise be stretched over the whole width; side by side
        // it needs no alignment.
        layout_->setAlignment(buttons_, stacked ? Qt::AlignLeft : Qt::Alignment());
        // The minimum height has changed with the direction, so the parent layout has to ask for
        // it again.
        updateGeometry();
    }

private:
    QLabel* text_;
    QWidget* buttons_ = nullptr;
    QBoxLayout* layout_ = nullptr;
};

// The length is passed along because a string view need not end in a null character. For a tool
// this text is also the key its shortcut is saved under, so changing it would orphan saved
// shortcuts.
template <class E> QString enumText(E value) {
    const std::string_view text = toString(value);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Sets the order of the cards and also what a refresh covers: an action missing here gets neither
// a card nor an update.
const std::vector<GlobalAction>& globalActions() {
    static const std::vector<GlobalAction> all{GlobalAction::toggleMode, GlobalAction::hide,
                                               GlobalAction::region, GlobalAction::fullScreen,
                                               GlobalAction::endSession};
    return all;
}

// The name comes back untranslated: the card translates it, while the recorder is handed it as it
// stands.
QString actionName(GlobalAction action) {
    switch (action) {
    case GlobalAction::toggleMode:
        return QStringLiteral("Toggle mode");
    case GlobalAction::hide:
        return QStringLiteral("Hide / show annotations");
    case GlobalAction::region:
        return QStringLiteral("Capture region");
    case GlobalAction::fullScreen:
        return QStringLiteral("Capture full screen");
    case GlobalAction::endSession:
        return QStringLiteral("End desktop annotation");
    }
    return {};
}

// The effective table as tool name -> key, with every tool listed in tool order.
using KeyMap = std::vector<std::pair<QString, QString>>;

// A tool missing from the table gets an empty key, and entries that name no tool are dropped.
// Since the order is fixed by the tools, two complete maps can be compared directly, whatever
// order their tables had.
KeyMap completeMap(const EditorKeys::Table& table) {
    KeyMap map;
    for (Tool tool : allCases<Tool>()) {
        const QString name = enumText((tool));
        QString key;
        for (const auto& [entry, value] : table)
            if (entry == name)
                key = value;
        map.emplace_back(name, key);
    }
    return map;
}

// An empty result means either a disabled tool or a name that is not in the map.
QString keyOf(const KeyMap& map, const QString& tool) {
    for (const auto& [entry, value] : map)
        if (entry == tool)
            return value;
    return {};
}

// Replaces the whole saved dictionary. Disabled tools are written too, with an empty string, so
// callers must pass a complete map and not just the changed entry.
void storeMap(DefaultsStore& defaults, const KeyMap& map) {
    DefaultsValue::Dictionary dictionary;
    for (const auto& [tool, key] : map)
        dictionary.insert_or_assign(tool, DefaultsValue(key));
    defaults.set(EditorKeys::defaultsKey, DefaultsValue(dictionary));
}

// One printable character that is no blank, no control character and no function key.
bool validEditorKey(const QString& text) {
    // Counts characters as the user sees them, not code units: an "e" followed by a combining
    // accent is two code units but one character. "ab" counts two and an empty text none, so both
    // are refused; the caller deals with an empty field beforehand.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() > 0)
        ++count;
    if (count != 1)
        return false;
    // One visible character can hold several code points, so each is checked. A carriage return
    // with a line feed, for instance, counts as one character above and is refused here as a
    // control character.
    for (char32_t code : text.toUcs4()) {
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Control || QChar::isSpace(code) || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph || (code >= 0xF700 && code <= 0xF8FF))
            return false;
    }
    return true;
}

} // namespace

SettingsShortcutsPage::SettingsShortcutsPage(SettingsPageContext& context,
                                             SettingsServices::Shortcuts services, QObject* parent)
    : SettingsPage(context, parent), services_(std::move(services)) {}

// Only drops the references; no widget is deleted. Afterwards the lookups return null and a
// refresh skips what it cannot find. The recorder is not touched here; stopRecording ends it.
void SettingsShortcutsPage::forget() {
    hotKeyLabels_.clear();
    recordButtons_.clear();
    disableButtons_.clear();
    editorFields_.clear();
    restoreGlobalButton_ = nullptr;
    restoreEditorButton_ = nullptr;
    startupWarning_ = nullptr;
    status_ = nullptr;
}

// What is registered wins over what is configured. A shortcut that is configured but did not
// register is shown as "Not registered · " and its keys, and "Disabled" is left for an action
// found in neither table.
QString SettingsShortcutsPage::bindingDescription(GlobalAction action) const {
    HotKeyManager& manager = context_.hotkeys();
    if (auto registered = manager.bindings().find(action); registered != manager.bindings().end())
        return manager.display(registered->second);
    if (auto configured = manager.configuredBindings().find(action);
        configured != manager.configuredBindings().end())
        return context_.tr(QStringLiteral("Not registered")) + QStringLiteral(" · ") +
               manager.display(configured->second);
    return context_.tr(QStringLiteral("Disabled"));
}

void SettingsShortcutsPage::build(SettingsSections& sections) {
    buildGlobal(sections);
    buildEditor(sections);
    // Has to come last: it works on the widgets made above, and the button restoring the global
    // shortcuts gets its enabled state only here.
    refreshBindings();
}

// Returns the card without a parent; it gets one when the caller adds it to a section. The label
// and both buttons are also entered in the maps, so that a later refresh can reach them.
QWidget* SettingsShortcutsPage::shortcutCard(GlobalAction action) {
    QPointer<SettingsShortcutsPage> self(this);
    const SettingsPageContext& context = context_;
    HotKeyManager& manager = context.hotkeys();
    auto* card = new ProductSurfaceView;
    card->setObjectName(QStringLiteral("settings-shortcut-") + enumText((action)));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);
    column->addWidget(SettingsSections::wrappingLabel(context.tr(actionName(action)), 13, false));
    // The shortcut's text never wraps or shrinks; on a narrow page the buttons go below it.
    auto* binding = new QLabel(bindingDescription(action));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    mono.setWeight(QFont::Medium);
    binding->setFont(mono);
    binding->setAccessibleName(context.tr(actionName(action)));
    binding->setObjectName(QStringLiteral("settings-binding-") + enumText((action)));
    if (auto failure = manager.startupFailures.find(action); failure != manager.startupFailures.end())
        binding->setToolTip(failure->second.localizedDescription(context.localizer()));
    ActionButton* record = commandTextButton(QStringLiteral("Record shortcut"), QString(), [self, action] {
        if (self)
            self->startRecording(action, false);
    });
    record->setObjectName(QStringLiteral("settings-record-") + enumText((action)));
    // Disabling goes through the recorder as well, with the flag set, instead of changing the
    // binding right here.
    ActionButton* disable = commandTextButton(QStringLiteral("Disable"), QString(), [self, action] {
        if (self)
            self->startRecording(action, true);
    });
    disable->setObjectName(QStringLiteral("settings-disable-") + enumText((action)));
    // Asks for the configured binding, not the registered one, so a shortcut that failed to
    // register can still be disabled.
    disable->setCommandEnabled(manager.configuredBindings().count(action) > 0);
    // Every card has a button titled "Disable", so the accessible name adds the action to tell
    // them apart.
    disable->setAccessibleName(context.tr(QStringLiteral("Disable")) + QStringLiteral(" · ") +
                               context.tr(actionName(action)));
    // The buttons keep their natural size, which is the size BindingLine reckons with when it
    // decides whether to stack.
    for (ActionButton* button : {record, disable})
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* line = new BindingLine(binding, {record, disable});
    line->setObjectName(QStringLiteral("settings-shortcut-line-") + enumText((action)));
    column->addWidget(line);
    hotKeyLabels_[action] = binding;
    recordButtons_[action] = record;
    disableButtons_[action] = disable;
    return card;
}

void SettingsShortcutsPage::buildGlobal(SettingsSections& sections) {
    QPointer<SettingsShortcutsPage> self(this);
    const SettingsPageContext& context = context_;
    HotKeyManager& manager = context.hotkeys();
    sections.heading(QStringLiteral("Global shortcuts"));
    sections.note(QStringLiteral("Press a combination with Super or Ctrl. Alt with an arrow or function key "
                                 "also works. Escape cancels; confirm to save."));
    for (GlobalAction action : globalActions())
        sections.add(shortcutCard(action));
    status_ = SettingsSections::wrappingLabel(QString(), 12, true);
    status_->setObjectName(QStringLiteral("settings-shortcut-status"));
    sections.add(status_);
    // The warning exists only if there are failures while the page is built; later refreshes
    // merely show or hide it.
    if (!manager.startupFailures.empty()) {
        startupWarning_ = SettingsSections::wrappingLabel(
            context.tr(QStringLiteral("Some shortcuts could not be registered at startup. "
                                      "Record another shortcut or restore defaults.")),
            12, true);
        sections.add(startupWarning_);
    }
    ActionButton* restoreGlobal =
        commandTextButton(QStringLiteral("Restore global shortcuts"), QString(), [self] {
            if (self)
                self->restoreGlobalShortcuts();
        });
    restoreGlobal->setObjectName(QStringLiteral("settings-restore-global"));
    restoreGlobalButton_ = restoreGlobal;
    sections.action(restoreGlobal);
    sections.add(SettingsSections::separator());
}

void SettingsShortcutsPage::buildEditor(SettingsSections& sections) {
    QPointer<SettingsShortcutsPage> self(this);
    sections.heading(QStringLiteral("Editor tool shortcuts"));
    sections.note(QStringLiteral(
        "Use one character per tool. Leave a field empty to disable it. Tool shortcuts pause while "
        "you type or compose text."));
    // One reading of the defaults supplies both the field texts and the state of the restore
    // button below.
    const KeyMap effective = completeMap(EditorKeys::bindings(context_.defaults()));
    for (Tool tool : allCases<Tool>()) {
        const QString name = enumText((tool));
        auto* field = new SettingsTextField;
        // The bare tool name, without the prefix of the page's other object names; the same text
        // is the field's key in editorFields_.
        field->setObjectName(name);
        field->setText(keyOf(effective, name));
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(14);
        mono.setWeight(QFont::Medium);
        field->setFont(mono);
        field->setAlignment(Qt::AlignCenter);
        field->setFixedWidth(72);
        // Qt emits this on Return as well as on loss of focus, so the same text can be checked
        // twice. That is harmless for an accepted key, since a tool's own key does not count as a
        // duplicate.
        connect(field, &QLineEdit::editingFinished, this, [self, field = QPointer<QLineEdit>(field)] {
            if (!self || !field)
                return;
            SettingsControls::EditingFields fields;
            // Read when the signal arrives, not when it is connected, so fields created later in
            // this loop are included.
            fields.editorFields = self->editorFields_;
            SettingsControls::editingDidEnd(field, fields, {},
                                            [self](QLineEdit* edited, const QString& tool) {
                                                if (self)
                                                    self->validateEditorKey(edited, tool);
                                            });
        });
        editorFields_.insert(name, field);
        sections.add(
            SettingsControls::row(tool == Tool::select ? QStringLiteral("Edit") : toolTitle(tool), field));
    }
    ActionButton* restoreEditor =
        commandTextButton(QStringLiteral("Restore editor shortcuts"), QString(), [self] {
            if (self)
                self->restoreEditorShortcuts();
        });
    restoreEditor->setObjectName(QStringLiteral("settings-restore-editor"));
    // Both sides are complete maps, so only a differing key enables the button, not a differing
    // order or a missing entry.
    restoreEditor->setCommandEnabled(effective != completeMap(EditorKeys::defaults()));
    restoreEditorButton_ = restoreEditor;
    sections.action(restoreEditor);
    sections.add(SettingsSections::separator());
}

void SettingsShortcutsPage::stopRecording() {
    // The check keeps a recorder that has already ended from being finished a second time.
    if (shortcutRecorder_ && !shortcutRecorder_->finished())
        shortcutRecorder_->finish();
    shortcutRecorder_ = nullptr;
}

// Any earlier recording is ended first, so at most one is remembered. That happens even if the new
// one then does not start, because there is no window or the field being edited could not be
// finished.
void SettingsShortcutsPage::startRecording(GlobalAction action, bool disable) {
    stopRecording();
    QWidget* window = context_.window();
    if (!window || !context_.finishEditing())
        return;
    QPointer<SettingsShortcutsPage> self(this);
    // The callback is created before the recorder it has to delete, so it finds it through this
    // shared slot, filled in once the recorder exists. The slot holds a guarded pointer and does
    // not own the recorder, whose parent is the page. Deletion is deferred because the recorder
    // may still be running the code that called back.
    auto shown = std::make_shared<QPointer<ShortcutRecorderController>>();
    auto* recorder = new ShortcutRecorderController(
        context_.hotkeys(), action, actionName(action),
        [self, shown] {
            // A finished recorder is never shown again.
            if (*shown)
                (*shown)->deleteLater();
            if (!self)
                return;
            self->shortcutRecorder_ = nullptr;
            self->refreshBindings();
        },
        this);
    *shown = recorder;
    if (services_.mainMenu)
        recorder->mainMenu = services_.mainMenu;
    // Stored before showing: if the recorder were to finish during show, its callback would clear
    // this pointer, and a later assignment would bring the ended recorder back.
    shortcutRecorder_ = recorder;
    recorder->show(window, disable);
}

void SettingsShortcutsPage::refreshBindings() {
    HotKeyManager& manager = context_.hotkeys();
    for (GlobalAction action : globalActions()) {
        // No label means the card is not on show, for instance after forget, so its button is
        // skipped too.
        QLabel* label = hotKeyLabel(action);
        if (!label)
            continue;
        label->setText(bindingDescription(action));
        const auto failure = manager.startupFailures.find(action);
        label->setToolTip(failure != manager.startupFailures.end()
                              ? failure->second.localizedDescription(context_.localizer())
                              : QString());
        if (ActionButton* disable = disableButton(action))
            disable->setCommandEnabled(manager.configuredBindings().count(action) > 0);
    }
    // With failures from startup the button stays enabled even if the configured shortcuts equal
    // the defaults, as restoring is one of the remedies the warning offers.
    if (restoreGlobalButton_)
        restoreGlobalButton_->setCommandEnabled(manager.configuredBindings() !=
                                                    HotKeyManager::defaultBindings() ||
                                                !manager.startupFailures.empty());
    if (startupWarning_)
        startupWarning_->setVisible(!manager.startupFailures.empty());
}

// The recorder is ended first, so that it does not stay open over bindings that are being
// replaced. If the manager throws, the failure is reported and the refresh is left out.
void SettingsShortcutsPage::restoreGlobalShortcuts() {
    stopRecording();
    try {
        context_.hotkeys().restoreDefaults(HotKeyManager::defaultBindings());
    } catch (...) {
        context_.report(std::current_exception());
        return;
    }
    refreshBindings();
}

void SettingsShortcutsPage::restoreEditorShortcuts() {
    // Pending input is settled before the defaults are written; a field still being edited could
    // otherwise store its old text over them afterwards. If it cannot be settled, nothing is
    // restored.
    if (!context_.finishEditing())
        return;
    const KeyMap factory = completeMap(EditorKeys::defaults());
    storeMap(context_.defaults(), factory);
    // Setting the text from code does not emit editingFinished, so these changes do not run the
    // key check again.
    for (const auto& [tool, key] : factory)
        if (QLineEdit* field = editorField(tool))
            field->setText(key);
    if (restoreEditorButton_)
        restoreEditorButton_->setCommandEnabled(false);
}

// The text is lower-cased before it is checked, so typing "P" where another tool has "p" is
// refused as a duplicate. An empty text skips both checks, which lets several tools be disabled at
// once.
void SettingsShortcutsPage::validateEditorKey(QLineEdit* field, const QString& tool) {
    KeyMap effective = completeMap(EditorKeys::bindings(context_.defaults()));
    const QString text = field->text().toLower();
    // Puts the stored key back into the field before reporting. This relies on `effective` still
    // being as it was read, so every refusal must come before the table is changed below.
    const auto refuse = [&](std::exception_ptr failure) {
        field->setText(keyOf(effective, tool));
        context_.report(failure);
    };
    if (!text.isEmpty()) {
        if (!validEditorKey(text))
            return refuse(std::make_exception_ptr(SettingsError::singleCharacter()));
        // The tool's own entry is left out, so entering its present key again is accepted.
        for (const auto& [other, key] : effective)
            if (other != tool && key == text)
                return refuse(std::make_exception_ptr(HotKeyError::duplicate()));
    }
    // Only this tool's entry changes, but the complete table is saved, because storing replaces
    // the whole dictionary.
    for (auto& [entry, key] : effective)
        if (entry == tool)
            key = text;
    storeMap(context_.defaults(), effective);
    // Shows the key as it was saved, in lower case.
    field->setText(text);
    if (restoreEditorButton_)
        restoreEditorButton_->setCommandEnabled(effective != completeMap(EditorKeys::defaults()));
}

// Returns null both when the action was never entered and when its widget has since been
// destroyed; callers must check. The two button lookups below work the same way.
QLabel* SettingsShortcutsPage::hotKeyLabel(GlobalAction action) const {
    const auto found = hotKeyLabels_.find(action);
    return found != hotKeyLabels_.end() ? found->second.data() : nullptr;
}

ActionButton* SettingsShortcutsPage::recordButton(GlobalAction action) const {
    const auto found = recordButtons_.find(action);
    return found != recordButtons_.end() ? found->second.data() : nullptr;
}

ActionButton* SettingsShortcutsPage::disableButton(GlobalAction action) const {
    const auto found = disableButtons_.find(action);
    return found != disableButtons_.end() ? found->second.data() : nullptr;
}

// An unknown tool yields a default-constructed, empty pointer, so the result is null here too and
// nothing is inserted in the map.
QLineEdit* SettingsShortcutsPage::editorField(const QString& tool) const {
    return editorFields_.value(tool).data();
}

} // namespace zavo
