#pragma once

#include "Kit/ActionButton.h"
#include "Settings/GlobalAction.h"
#include "Settings/SettingsPageContext.h"
#include "Settings/SettingsServices.h"
#include "Settings/ShortcutRecorderController.h"

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

class QWidget;

namespace zavo {

class OutputSettingsView;
class SettingsAppearancePage;
class SettingsGeneralPage;
class SettingsOutputPage;
class SettingsPage;
class SettingsPrivacyPage;
class SettingsRestore;
class SettingsShortcutsPage;

// The settings page: the program's shared preferences in five categories, built into one content view
// that the application shows as its workspace window's settings section. The controller holds the frame
// (header, navigation, scrolling page) and what the pages share; each category is a page object of its
// own. Every page is rebuilt whole from the stored preferences, never patched; each control writes its
// preference at once.
class SettingsController : public QObject {
    Q_OBJECT
public:
    enum class Category { general, shortcuts, appearance, output, privacy };
    static const std::vector<Category>& categories();
    // "General", "Shortcuts"...: the English title of the navigation button.
    static QString rawValue(Category category);
    static std::optional<Category> category(const QString& rawValue);

    static constexpr const char* composingMessage = SettingsPageContext::composingMessage;

    explicit SettingsController(SettingsServices services, QObject* parent = nullptr);
    ~SettingsController() override;

    // The window that shows the page; set by the application before each showing.
    QWidget* window() const { return context_.window(); }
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
    bool initializing() const;
    QWidget* initializationProgress() const;
    ShortcutRecorderController* shortcutRecorder() const;

    void rebuild();
    // Commits the field being edited; false (with a toast) while an input method composes.
    bool finishEditing() { return context_.finishEditing(); }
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
    // Runs the restore of `groups` with the progress sheet (the confirmed dialog's completion).
    void initialize(const ProductPreferences::Groups& groups);

    // The views of the page shown now (for tests).
    QLabel* hotKeyLabel(GlobalAction action) const;
    ActionButton* recordButton(GlobalAction action) const;
    ActionButton* disableButton(GlobalAction action) const;
    ActionButton* restoreGlobalButton() const;
    ActionButton* restoreEditorButton() const;
    QLineEdit* editorField(const QString& tool) const;
    OutputSettingsView* outputSettings() const;

signals:
    // A page was built (tests wait for it).
    void rebuilt();

    // What the pages announce to the rest of the program.
    void authorizationGuideRequested();
    // The menus and windows are re-localised (which also resizes the command controls).
    void interfaceRefreshRequested();
    // The desktop session's toolbar is refreshed and brought back on screen, when a session runs.
    void toolbarLayoutChanged();
    // Every open document's interface is rebuilt, the desktop toolbar refreshed, the change announced.
    void toolbarPreferencesChanged();
    void loginItemsFolderRequested();
    void advertisementSettingsRequested(QWidget* window);
    void readingReminderSettingsRequested(QWidget* window);
    void stylePresetsRequested(QWidget* window);
    void canvasInspectionRequested();
    void clipboardPreferencesChanged();
    void clipboardHistoryRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFrame();
    QWidget* buildHeader();
    QWidget* buildNavigation();
    SettingsPage* page(Category category) const;
    void connectPages();
    void defaultsRestored();

    SettingsPageContext context_;
    QPointer<QWidget> pageContent_;
    Category category_ = Category::general;
    SettingsRestore* restore_ = nullptr;
    SettingsGeneralPage* general_ = nullptr;
    SettingsShortcutsPage* shortcuts_ = nullptr;
    SettingsAppearancePage* appearance_ = nullptr;
    SettingsOutputPage* output_ = nullptr;
    SettingsPrivacyPage* privacy_ = nullptr;
    std::vector<QUuid> observers_;
};

} // namespace zavo
