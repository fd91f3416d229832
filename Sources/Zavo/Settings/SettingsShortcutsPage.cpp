// The Shortcuts page: the five global shortcuts with their recorder, and the editor's one-key tool keys.
#include "Editing/EditorKeys.h"
#include "Foundation/DefaultsStore.h"
#include "Foundation/EnumNames.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/ProductPage.h"
#include "Kit/ToolArtwork.h"
#include "Localization/Localizer.h"
#include "Settings/HotKeyManager.h"
#include "Settings/SettingsController.h"
#include "Settings/SettingsControls.h"
#include "Settings/ShortcutRecorderController.h"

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
        layout_->addWidget(text_, 1);
        layout_->addWidget(buttons_);
    }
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
        const bool stacked = width() < text_->sizeHint().width() + 8 + buttons_->sizeHint().width();
        const auto direction = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (layout_->direction() == direction)
            return;
        layout_->setDirection(direction);
        layout_->setAlignment(buttons_, stacked ? Qt::AlignLeft : Qt::Alignment());
        updateGeometry();
    }

private:
    QLabel* text_;
    QWidget* buttons_ = nullptr;
    QBoxLayout* layout_ = nullptr;
};

template <class E> QString enumText(E value) {
    const std::string_view text = toString(value);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

const std::vector<GlobalAction>& globalActions() {
    static const std::vector<GlobalAction> all{GlobalAction::toggleMode, GlobalAction::hide,
                                               GlobalAction::region, GlobalAction::fullScreen,
                                               GlobalAction::endSession};
    return all;
}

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

QString keyOf(const KeyMap& map, const QString& tool) {
    for (const auto& [entry, value] : map)
        if (entry == tool)
            return value;
    return {};
}

void storeMap(DefaultsStore& defaults, const KeyMap& map) {
    DefaultsValue::Dictionary dictionary;
    for (const auto& [tool, key] : map)
        dictionary.insert_or_assign(tool, DefaultsValue(key));
    defaults.set(EditorKeys::defaultsKey, DefaultsValue(dictionary));
}

// One printable character that is no blank, no control character and no function key.
bool validEditorKey(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() > 0)
        ++count;
    if (count != 1)
        return false;
    for (char32_t code : text.toUcs4()) {
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Control || QChar::isSpace(code) || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph || (code >= 0xF700 && code <= 0xF8FF))
            return false;
    }
    return true;
}

} // namespace

QString SettingsController::bindingDescription(GlobalAction action) const {
    HotKeyManager& manager = *services_.hotkeys;
    if (auto registered = manager.bindings().find(action); registered != manager.bindings().end())
        return manager.display(registered->second);
    if (auto configured = manager.configuredBindings().find(action);
        configured != manager.configuredBindings().end())
        return tr(QStringLiteral("Not registered")) + QStringLiteral(" · ") +
               manager.display(configured->second);
    return tr(QStringLiteral("Disabled"));
}

void SettingsController::buildShortcuts() {
    QPointer<SettingsController> self(this);
    HotKeyManager& manager = *services_.hotkeys;
    heading(QStringLiteral("Global shortcuts"));
    note(QStringLiteral("Press a combination with Super or Ctrl. Alt with an arrow or function key also "
                        "works. Escape cancels; confirm to save."));
    for (GlobalAction action : globalActions()) {
        auto* card = new ProductSurfaceView;
        card->setObjectName(QStringLiteral("settings-shortcut-") + enumText((action)));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(6);
        column->addWidget(wrappingLabel(tr(actionName(action)), 13, false));
        // The shortcut's text never wraps or shrinks; on a narrow page the buttons go below it.
        auto* binding = new QLabel(bindingDescription(action));
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(13);
        mono.setWeight(QFont::Medium);
        binding->setFont(mono);
        binding->setAccessibleName(tr(actionName(action)));
        binding->setObjectName(QStringLiteral("settings-binding-") + enumText((action)));
        if (auto failure = manager.startupFailures.find(action); failure != manager.startupFailures.end())
            binding->setToolTip(failure->second.localizedDescription(*services_.localizer));
        ActionButton* record =
            commandTextButton(QStringLiteral("Record shortcut"), QString(), [self, action] {
                if (self)
                    self->startRecording(action, false);
            });
        record->setObjectName(QStringLiteral("settings-record-") + enumText((action)));
        ActionButton* disable = commandTextButton(QStringLiteral("Disable"), QString(), [self, action] {
            if (self)
                self->startRecording(action, true);
        });
        disable->setObjectName(QStringLiteral("settings-disable-") + enumText((action)));
        disable->setCommandEnabled(manager.configuredBindings().count(action) > 0);
        disable->setAccessibleName(tr(QStringLiteral("Disable")) + QStringLiteral(" · ") +
                                   tr(actionName(action)));
        for (ActionButton* button : {record, disable})
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* line = new BindingLine(binding, {record, disable});
        line->setObjectName(QStringLiteral("settings-shortcut-line-") + enumText((action)));
        column->addWidget(line);
        add(card);
        hotKeyLabels_[action] = binding;
        recordButtons_[action] = record;
        disableButtons_[action] = disable;
    }
    status_ = wrappingLabel(QString(), 12, true);
    status_->setObjectName(QStringLiteral("settings-shortcut-status"));
    add(status_);
    if (!manager.startupFailures.empty()) {
        startupWarning_ =
            wrappingLabel(tr(QStringLiteral("Some shortcuts could not be registered at startup. "
                                            "Record another shortcut or restore defaults.")),
                          12, true);
        add(startupWarning_);
    }
    ActionButton* restoreGlobal =
        commandTextButton(QStringLiteral("Restore global shortcuts"), QString(), [self] {
            if (self)
                self->restoreGlobalShortcuts();
        });
    restoreGlobal->setObjectName(QStringLiteral("settings-restore-global"));
    restoreGlobalButton_ = restoreGlobal;
    action(restoreGlobal);
    add(separator());

    heading(QStringLiteral("Editor tool shortcuts"));
    note(QStringLiteral(
        "Use one character per tool. Leave a field empty to disable it. Tool shortcuts pause while "
        "you type or compose text."));
    const KeyMap effective = completeMap(EditorKeys::bindings(*services_.defaults));
    for (Tool tool : allCases<Tool>()) {
        const QString name = enumText((tool));
        auto* field = new SettingsTextField;
        field->setObjectName(name);
        field->setText(keyOf(effective, name));
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(14);
        mono.setWeight(QFont::Medium);
        field->setFont(mono);
        field->setAlignment(Qt::AlignCenter);
        field->setFixedWidth(72);
        watchField(field);
        editorFields_.insert(name, field);
        add(SettingsControls::row(tool == Tool::select ? QStringLiteral("Edit") : toolTitle(tool), field));
    }
    ActionButton* restoreEditor =
        commandTextButton(QStringLiteral("Restore editor shortcuts"), QString(), [self] {
            if (self)
                self->restoreEditorShortcuts();
        });
    restoreEditor->setObjectName(QStringLiteral("settings-restore-editor"));
    restoreEditor->setCommandEnabled(effective != completeMap(EditorKeys::defaults()));
    restoreEditorButton_ = restoreEditor;
    action(restoreEditor);
    add(separator());
    refreshBindings();
}

void SettingsController::startRecording(GlobalAction action, bool disable) {
    stopRecording();
    if (!window_ || !finishEditing())
        return;
    QPointer<SettingsController> self(this);
    auto shown = std::make_shared<QPointer<ShortcutRecorderController>>();
    auto* recorder = new ShortcutRecorderController(
        *services_.hotkeys, action, actionName(action),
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
    shortcutRecorder_ = recorder;
    recorder->show(window_, disable);
}

void SettingsController::refreshBindings() {
    HotKeyManager& manager = *services_.hotkeys;
    for (GlobalAction action : globalActions()) {
        QLabel* label = hotKeyLabel(action);
        if (!label)
            continue;
        label->setText(bindingDescription(action));
        const auto failure = manager.startupFailures.find(action);
        label->setToolTip(failure != manager.startupFailures.end()
                              ? failure->second.localizedDescription(*services_.localizer)
                              : QString());
        if (ActionButton* disable = disableButton(action))
            disable->setCommandEnabled(manager.configuredBindings().count(action) > 0);
    }
    if (restoreGlobalButton_)
        restoreGlobalButton_->setCommandEnabled(manager.configuredBindings() !=
                                                    HotKeyManager::defaultBindings() ||
                                                !manager.startupFailures.empty());
    if (startupWarning_)
        startupWarning_->setVisible(!manager.startupFailures.empty());
}

void SettingsController::restoreGlobalShortcuts() {
    stopRecording();
    try {
        services_.hotkeys->restoreDefaults(HotKeyManager::defaultBindings());
    } catch (...) {
        report(std::current_exception());
        return;
    }
    refreshBindings();
}

void SettingsController::restoreEditorShortcuts() {
    if (!finishEditing())
        return;
    const KeyMap factory = completeMap(EditorKeys::defaults());
    storeMap(*services_.defaults, factory);
    for (const auto& [tool, key] : factory)
        if (QLineEdit* field = editorField(tool))
            field->setText(key);
    if (restoreEditorButton_)
        restoreEditorButton_->setCommandEnabled(false);
}

void SettingsController::validateEditorKey(QLineEdit* field, const QString& tool) {
    KeyMap effective = completeMap(EditorKeys::bindings(*services_.defaults));
    const QString text = field->text().toLower();
    const auto refuse = [&](std::exception_ptr failure) {
        field->setText(keyOf(effective, tool));
        report(failure);
    };
    if (!text.isEmpty()) {
        if (!validEditorKey(text))
            return refuse(std::make_exception_ptr(SettingsError::singleCharacter()));
        for (const auto& [other, key] : effective)
            if (other != tool && key == text)
                return refuse(std::make_exception_ptr(HotKeyError::duplicate()));
    }
    for (auto& [entry, key] : effective)
        if (entry == tool)
            key = text;
    storeMap(*services_.defaults, effective);
    field->setText(text);
    if (restoreEditorButton_)
        restoreEditorButton_->setCommandEnabled(effective != completeMap(EditorKeys::defaults()));
}

QLabel* SettingsController::hotKeyLabel(GlobalAction action) const {
    const auto found = hotKeyLabels_.find(action);
    return found != hotKeyLabels_.end() ? found->second.data() : nullptr;
}

ActionButton* SettingsController::recordButton(GlobalAction action) const {
    const auto found = recordButtons_.find(action);
    return found != recordButtons_.end() ? found->second.data() : nullptr;
}

ActionButton* SettingsController::disableButton(GlobalAction action) const {
    const auto found = disableButtons_.find(action);
    return found != disableButtons_.end() ? found->second.data() : nullptr;
}

QLineEdit* SettingsController::editorField(const QString& tool) const {
    return editorFields_.value(tool).data();
}

} // namespace zavo
