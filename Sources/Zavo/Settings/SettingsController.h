#pragma once

#include "Kit/ActionButton.h"
#include "Settings/GlobalAction.h"
#include "Settings/SettingsServices.h"
#include "Settings/ShortcutRecorderController.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <map>
#include <optional>
#include <vector>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace zavo {

class OutputSettingsView;
class SettingsPopup;

// The settings page: the program's shared preferences in five categories, built into one content view
// that the application shows as its workspace window's settings section. Every page is rebuilt whole from
// the stored preferences, never patched; each control writes its preference at once.
class SettingsController : public QObject {
    Q_OBJECT
public:
    enum class Category { general, shortcuts, appearance, output, privacy };
    static const std::vector<Category>& categories();
    // "General", "Shortcuts"...: the English title of the navigation button.
    static QString rawValue(Category category);
    static std::optional<Category> category(const QString& rawValue);

    static constexpr const char* composingMessage = "Finish composing text first";

    explicit SettingsController(SettingsServices services, QObject* parent = nullptr);
    ~SettingsController() override;

    // The window that shows the page; set by the application before each showing.
    QWidget* window() const { return window_; }
    void setWindow(QWidget* window);
    // The container every rebuild fills. Put in a page of the workspace window; when that page goes,
    // the container is taken out of it first, so it lives as long as the controller.
    QWidget* pageContent() const { return pageContent_; }
    // An empty page for the workspace window. Once the window has taken it, `placePage` moves
    // `pageContent` into it; the holder gives the content back when it is destroyed. Until then the
    // page shown stays whole, so a workspace that refuses to switch leaves it as it was.
    QWidget* makePageHolder();
    void placePage(QWidget* holder);

    Category currentCategory() const { return category_; }
    bool initializing() const { return initializing_; }
    QWidget* initializationProgress() const { return initializationProgress_; }
    ShortcutRecorderController* shortcutRecorder() const { return shortcutRecorder_; }
    const SettingsServices& services() const { return services_; }

    void rebuild();
    // Commits the field being edited; false (with a toast) while an input method composes.
    bool finishEditing();
    void stopRecording();
    // What the application's workspace asks before it leaves the page.
    bool canLeave();
    // A navigation button was pressed.
    void selectCategory(Category category);

    void languageChanged();
    void windowWillClose();
    void windowDidResignKey();
    void windowDidBecomeKey();
    // Sets the program's appearance from "interfaceAppearance".
    static void applyAppearance(const DefaultsStore& defaults);

    // ---- Shortcuts page
    QString bindingDescription(GlobalAction action) const;
    void startRecording(GlobalAction action, bool disable);
    void refreshBindings();
    void restoreGlobalShortcuts();
    void restoreEditorShortcuts();
    void validateEditorKey(QLineEdit* field, const QString& tool);

    // ---- Privacy page
    void validateNumber(QLineEdit* field, const QString& key);
    void applyClipboardCapacity();
    void confirmClear(bool history);

    // ---- General page
    void setLaunchAtLogin(bool enabled);
    // At least one of the taskbar entry and the status icon stays visible.
    void ensureVisibleEntry();

    // ---- Appearance page
    void applyFutureStyle();

    // ---- Output page
    void showDefaultFrame();

    // ---- Restore dialog
    void confirmInitialization();
    // Runs the restore of `groups` with the progress sheet (the confirmed dialog's completion).
    void initialize(const ProductPreferences::Groups& groups);

    // The views of the page shown now, for its own updates (and for tests).
    QLabel* hotKeyLabel(GlobalAction action) const;
    ActionButton* recordButton(GlobalAction action) const;
    ActionButton* disableButton(GlobalAction action) const;
    ActionButton* restoreGlobalButton() const { return restoreGlobalButton_; }
    ActionButton* restoreEditorButton() const { return restoreEditorButton_; }
    QLineEdit* editorField(const QString& tool) const;
    QLabel* startupWarning() const { return startupWarning_; }
    QLabel* status() const { return status_; }
    OutputSettingsView* outputSettings() const;

signals:
    // A page was built (tests wait for it).
    void rebuilt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- The frame and the section builders
    void buildFrame();
    void heading(const QString& title);
    void add(QWidget* view);
    void note(const QString& text);
    void action(ActionButton* button);
    QLabel* wrappingLabel(const QString& text, int pixelSize, bool secondary) const;
    QWidget* separator() const;
    QString tr(const QString& key) const;
    void toast(const QString& message, std::optional<TransientToastContent::Kind> kind = std::nullopt) const;
    void report(std::exception_ptr failure) const;
    void post(const char* name) const;
    void watchField(QLineEdit* field);

    void buildGeneral();
    void buildShortcuts();
    void buildAppearance();
    void buildOutput();
    void buildPrivacy();
    QLineEdit* numberField(const QString& key, int fallback);
    void finishInitialization(std::exception_ptr failure, bool shortcuts);

    SettingsServices services_;
    QPointer<QWidget> window_;
    QPointer<QWidget> pageContent_;
    QPointer<ShortcutRecorderController> shortcutRecorder_;
    std::map<GlobalAction, QPointer<QLabel>> hotKeyLabels_;
    std::map<GlobalAction, QPointer<ActionButton>> recordButtons_;
    std::map<GlobalAction, QPointer<ActionButton>> disableButtons_;
    QPointer<ActionButton> restoreGlobalButton_;
    QPointer<ActionButton> restoreEditorButton_;
    QHash<QString, QPointer<QLineEdit>> editorFields_;
    QHash<const QLineEdit*, QString> numericKeys_;
    QPointer<QLabel> status_;
    QPointer<QLabel> startupWarning_;
    QPointer<QWidget> outputSettings_;
    Category category_ = Category::general;
    bool initializing_ = false;
    QPointer<QWidget> initializationProgress_;

    // The page being built: its stacks and the current section.
    QPointer<QVBoxLayout> pageStack_;
    QPointer<QWidget> pageWidget_;
    QPointer<QVBoxLayout> leftColumn_;
    QPointer<QVBoxLayout> rightColumn_;
    QPointer<QVBoxLayout> section_;
    // Appearance: the preset names listed when the page was built, and their pop-up.
    QStringList presetNames_;
    QPointer<SettingsPopup> presetPopup_;
    // Privacy: the two capacity fields.
    QPointer<QLineEdit> capacityEntries_;
    QPointer<QLineEdit> capacityMiB_;
    std::vector<QUuid> observers_;
};

} // namespace zavo
