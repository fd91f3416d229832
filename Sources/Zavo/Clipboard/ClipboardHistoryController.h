#pragma once

#include "Clipboard/ClipboardActionBar.h"
#include "Clipboard/ClipboardClearingRow.h"
#include "Clipboard/ClipboardCollectionControls.h"
#include "Clipboard/ClipboardDetailPane.h"
#include "Clipboard/ClipboardHistoryService.h"
#include "Clipboard/ClipboardImportRole.h"
#include "Clipboard/ClipboardProductNavigation.h"
#include "Clipboard/ClipboardReadingCardView.h"
#include "Clipboard/ClipboardRecordList.h"
#include "Clipboard/ClipboardRecordSheets.h"
#include "Clipboard/ClipboardSearchFilters.h"
#include "Clipboard/ClipboardTaskActions.h"
#include "Clipboard/ClipboardTaskItem.h"
#include "Foundation/OperationCancellation.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabBar;
class QVBoxLayout;

namespace zavo {

class ClipboardFilterLayout;
class ClipboardHistoryCheckbox;
class ClipboardImagePreview;
class ClipboardRecordActions;
class ClipboardRecordDelegate;
class ClipboardRecordEditor;
class ClipboardRecordModel;
class ClipboardRecordTable;
class DefaultsStore;
class NotificationCenter;
class ActionButton;

// The clipboard history window, in its three forms: a window of its own, the record picker of an editing
// task, or a page inside a host window. It shows the service's records in a checked list, starts the
// commands on them and hands chosen records to an editing task. Main thread only.
// The list, the detail pane, the action bar and the import role are sections of their own; this class
// builds the page around them and runs the commands between them.
class ClipboardHistoryController : public QObject, private ClipboardImportHost {
    Q_OBJECT
public:
    using Entry = ClipboardHistoryEntry;
    using Environment = ClipboardControllerEnvironment;
    using ImportHandler = ClipboardImportRole::ImportHandler;

    static constexpr const char* windowIdentifier = "clipboard-history";
    static constexpr const char* taskImportIdentifier = "clipboard-task-import";
    static constexpr int maximumImportRecords = ClipboardTaskActions::maximumImportRecords;
    static constexpr std::size_t maximumInsertedTextBytes = 1'000'000;

    ClipboardHistoryController(ClipboardHistoryService& service, QWidget* hostWindow, bool taskImport,
                               Environment environment = {});
    ~ClipboardHistoryController() override;

    // ---- form
    bool isTaskImport() const { return isTaskImport_; }
    bool embedded() const { return embedded_; }
    QWidget* window() const { return window_; }
    QWidget* pageContent() const { return pageContent_; }
    ClipboardHistoryService& service() const { return service_; }

    // ---- callbacks the application sets
    ImportHandler onImportSelection;
    std::function<void(const QByteArray& png, const QString& title)> onEditImage;
    std::function<void(const QString& text)> onInsertText;
    const std::function<void()>& onReturnToTask() const { return onReturnToTask_; }
    void setOnReturnToTask(std::function<void()> callback);
    // Whether the program may take the user to another task now; unset, it always may.
    std::function<bool()> canSwitchWorkspace;

    // ---- list state
    const std::vector<Entry>& visibleEntries() const { return list_->entries(); }
    const QSet<QUuid>& selectedIDs() const { return list_->selectedIDs(); }
    const std::optional<QUuid>& selectedID() const { return list_->selectedID(); }
    const std::optional<QUuid>& inlineActionID() const { return list_->inlineActionID(); }
    std::optional<Entry> selectedEntry() const;
    ClipboardRecordTable* table() const { return list_->table(); }
    ClipboardRecordActions* batchActions() const { return actionBar_->actions(); }
    QWidget* batchActionHost() const { return actionBar_->host(); }
    QLabel* status() const { return collection_->status(); }
    // The recycle-bin retention pop-up; none in the task picker.
    QComboBox* retention() const { return clearing_->retention(); }
    QLineEdit* search() const { return searchFilters_->search(); }
    QTabBar* filters() const { return searchFilters_->filters(); }
    QComboBox* filterPicker() const { return searchFilters_->filterPicker(); }
    ClipboardFilterLayout* filterLayout() const { return searchFilters_->filterLayout(); }
    QLabel* count() const { return list_->count(); }
    QLabel* listEmpty() const { return list_->listEmpty(); }
    QWidget* emptyActions() const { return list_->emptyActions(); }
    ActionButton* resetSearchButton() const { return list_->resetSearchButton(); }
    ActionButton* clearButton() const { return clearing_->clearButton(); }
    ActionButton* batchFavorite() const { return actionBar_->favorite(); }
    ActionButton* batchPin() const { return actionBar_->pin(); }
    ActionButton* batchRestore() const { return actionBar_->restore(); }
    ActionButton* batchDelete() const { return actionBar_->remove(); }
    ActionButton* applyTextButton() const { return taskActions_->applyButton(); }
    ActionButton* returnButton() const { return taskActions_->returnButton(); }
    QCheckBox* selectAllButton() const { return list_->selectAllButton(); }
    ActionButton* clearSelectionButton() const { return list_->clearSelectionButton(); }
    QLabel* selectionCount() const { return taskActions_->selectionCount(); }
    // The checked records that are listed, in list order.
    std::vector<Entry> checkedVisibleEntries() const { return list_->checkedEntries(); }
    ActionButton* copyButton() const { return detailPane_->copyButton(); }
    ActionButton* editButton() const { return detailPane_->editButton(); }
    ActionButton* replaceButton() const { return detailPane_->replaceButton(); }
    ActionButton* insertButton() const { return detailPane_->insertButton(); }
    ActionButton* annotateImageButton() const { return detailPane_->annotateImageButton(); }
    ActionButton* captureButton() const { return captureButton_; }
    ActionButton* refreshButton() const { return searchFilters_->refreshButton(); }
    ActionButton* authorizationButton() const { return collection_->authorizationButton(); }
    ClipboardHistoryCheckbox* recording() const { return collection_->recording(); }
    ClipboardHistoryCheckbox* savingPausedBox() const { return collection_->savingPaused(); }
    QWidget* listPane() const { return list_->pane(); }
    QWidget* previewPane() const { return detailPane_->pane(); }
    QWidget* detail() const { return detailPane_->detail(); }
    QLabel* detailEmpty() const { return detailPane_->detailEmpty(); }
    QLabel* detailTitle() const { return detailPane_->detailTitle(); }
    QLabel* detailMetadata() const { return detailPane_->detailMetadata(); }
    QLabel* detailTags() const { return detailPane_->detailTags(); }
    QPlainTextEdit* textPreview() const { return detailPane_->textPreview(); }
    ClipboardImagePreview* imagePreview() const { return detailPane_->imagePreview(); }
    QLabel* previewNotice() const { return detailPane_->previewNotice(); }
    const std::optional<QUuid>& previewID() const { return detailPane_->previewID(); }
    bool pendingLanguageRows() const { return pendingLanguageRows_; }
    // The search test: "#tag" (more than the sign) matches one tag exactly, ignoring case; any other
    // query is contained in the title, the text or a tag, ignoring case and diacritics.
    static bool matchesQuery(const Entry& record, const QString& query) {
        return ClipboardRecordList::matchesQuery(record, query);
    }
    // Opens the permissions and setup guide; without one the service asks for access itself.
    std::function<void()> onShowPermissions;
    ClipboardRecordEditor* editor() const;
    const QUuid& presentationEpoch() const { return presentationEpoch_; }
    bool isWindowClosed() const { return isWindowClosed_; }
    bool openingImage() const { return importRole_->openingImage(); }
    bool importing() const { return importRole_->importing(); }
    // Open, without a sheet, and holding no uncommitted input-method text.
    bool canCompleteImport() const override;
    // A check bound to this presentation: true while the controller lives, its window stays open and it
    // has not been presented anew.
    std::function<bool()> captureImageEditorValidity() const;

    // ---- product navigation and the reading card (ordinary window only)
    // Fills the navigation row with the program's menu row and "Return to Home"; none without a menu row.
    void installProductNavigation(QWidget* menuRow, std::function<void()> showHome);
    // Shows the reading card over `card`; without one the card is hidden.
    void setReadingCard(std::optional<ClipboardReadingCard> card);
    // Refreshes the card whenever `sender` posts `name`, in place of the sender followed before; the picker
    // and a null sender follow none.
    void installReadingReminderObservation(const QString& name, const void* sender);
    void refreshReadingReminderControls();
    QWidget* navigationContainer() const { return navigation_; }
    QWidget* readingCard() const { return readingView_ ? readingView_->card() : nullptr; }
    ActionButton* readingToggle() const { return readingView_ ? readingView_->toggle() : nullptr; }
    ActionButton* readingPause() const { return readingView_ ? readingView_->pause() : nullptr; }
    ActionButton* readingCurrent() const { return readingView_ ? readingView_->current() : nullptr; }
    QLabel* readingStatus() const { return readingView_ ? readingView_->status() : nullptr; }

    // ---- window
    // A window shown again after it closed is a new presentation.
    void beginPresentation();
    void showWindow();
    void windowWillClose();
    void refresh();
    void refreshLanguage();
    void refreshInlineActions();
    void refreshBatchActions();
    void refreshDetail();
    void cancelPreview();
    // Resets the picker for the task that opens it now: nothing running, nothing checked, no search.
    void beginTaskImportPresentation();
    // "Return to editing" and Escape: the picker closes, the ordinary window hands back to its task.
    void returnToOrigin();
    // The picker keeps its window during a composition or under a sheet; the ordinary window always closes.
    bool windowShouldClose();

    // ---- list commands
    void toggleChecked(const QUuid& id);
    void doubleClickRecord(int row);
    void selectAllVisible();
    void clearSelection();
    void favoriteSelection();
    void pinSelection();
    void restoreSelection();
    void copySelected();
    // The checked visible records in list order, or the focused record when none is checked.
    std::vector<Entry> deletionCandidates() const;
    void requestDelete(const std::vector<Entry>& records);
    void clearOrdinaryRecords();
    void collectClipboard();
    void resetSearchAndFilters();
    void filterChanged(int segment);
    void retentionChanged(int index);

    // ---- record commands
    void editRecord(const std::optional<Entry>& record);
    void chooseImage(const std::optional<Entry>& replacing);
    void applySelectedText();
    void cancelImport();
    void openSelectedImage();

private:
    void build();
    void buildTaskActions(QVBoxLayout* page, QVBoxLayout* content);
    void buildRecordCommands(QVBoxLayout* page);
    void buildClosingRows(QVBoxLayout* page);
    void buildSections();
    void setStatus(const QString& key, bool error = false) override;
    QString tr(const QString& key) const;
    QString errorText(const std::exception_ptr& error) const override;
    bool presents(const QUuid& epoch) const override;
    void importStopped() override;
    void importFinished() override;
    void imageOpeningFinished() override;
    bool savingPaused() const;
    bool showsRecycleBin() const;
    int segment() const;
    void refreshCollectionControls();
    void refreshStatusLine();
    void searchEditingEnded();
    bool composing() const;
    void warnComposing();
    void refreshSelectAll();
    bool hasSheet() const;

    ClipboardHistoryService& service_;
    Environment environment_;
    bool isTaskImport_;
    bool embedded_;
    QPointer<QWidget> window_;
    QPointer<QWidget> ownWindow_;
    QWidget* pageContent_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* explanation_ = nullptr;
    QLabel* importHint_ = nullptr;
    ClipboardTaskActions* taskActions_ = nullptr;
    ActionButton* addButton_ = nullptr;
    ActionButton* importButton_ = nullptr;
    ActionButton* captureButton_ = nullptr;
    // None in the task picker.
    ClipboardProductNavigation* navigation_ = nullptr;
    ClipboardClearingRow* clearing_ = nullptr;
    // None in the task picker.
    ClipboardReadingCardView* readingView_ = nullptr;
    QUuid readingObserver_;
    QUuid serviceObserver_;
    std::function<void()> onReturnToTask_;
    ClipboardActionBar* actionBar_ = nullptr;
    ClipboardRecordList* list_ = nullptr;
    ClipboardDetailPane* detailPane_ = nullptr;
    ClipboardImportRole* importRole_ = nullptr;
    ClipboardRecordSheets* sheets_ = nullptr;
    ClipboardSearchFilters* searchFilters_ = nullptr;
    ClipboardCollectionControls* collection_ = nullptr;

    bool pendingLanguageRows_ = false;
    bool isWindowClosed_ = false;
    QUuid presentationEpoch_ = QUuid::createUuid();
};

} // namespace zavo
