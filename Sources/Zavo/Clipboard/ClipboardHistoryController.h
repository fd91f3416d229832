#pragma once

#include "Clipboard/ClipboardHistoryService.h"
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

// A question the window asks as a sheet: its buttons in order; the answer is the chosen button's index,
// or -1 when the sheet ended otherwise.
struct ClipboardAlert {
    QString message;
    QString informativeText;
    QStringList buttons;
};

// What the clipboard window is built over besides its service. Empty members take the program's own.
struct ClipboardControllerEnvironment {
    DefaultsStore* defaults = nullptr;
    NotificationCenter* center = nullptr;
    // Shows an alert as a sheet of `window`.
    std::function<void(QWidget* window, const ClipboardAlert&, std::function<void(int)>)> presentAlert;
    // Shows an open panel for one image file as a sheet of `window`; the path, or none when cancelled.
    std::function<void(QWidget* window, const QString& title, std::function<void(std::optional<QString>)>)>
        chooseImageFile;
    // A warning toast.
    std::function<void(const QString&)> warn;
};

// What the page's personal reading card shows and calls; unset members leave the card without them.
struct ClipboardReadingCard {
    std::function<QString()> statusCaption;
    std::function<bool()> enabled;
    std::function<bool()> paused;
    std::function<bool()> hasCurrentMatch;
    std::function<void()> configure;
    std::function<void()> toggle;
    std::function<void()> pause;
    std::function<void()> current;
};

// The clipboard history window, in its three forms: a window of its own, the record picker of an editing
// task, or a page inside a host window. It shows the service's records in a checked list, starts the
// commands on them and hands chosen records to an editing task. Main thread only.
class ClipboardHistoryController : public QObject {
    Q_OBJECT
public:
    using Entry = ClipboardHistoryEntry;
    using Environment = ClipboardControllerEnvironment;
    using ImportHandler = std::function<void(std::vector<ClipboardTaskItem>,
                                             std::shared_ptr<OperationCancellation>, Completion<bool>)>;

    static constexpr const char* windowIdentifier = "clipboard-history";
    static constexpr const char* taskImportIdentifier = "clipboard-task-import";
    static constexpr int maximumImportRecords = 32;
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
    const std::vector<Entry>& visibleEntries() const { return visibleEntries_; }
    const QSet<QUuid>& selectedIDs() const { return selectedIDs_; }
    const std::optional<QUuid>& selectedID() const { return selectedID_; }
    const std::optional<QUuid>& inlineActionID() const { return inlineActionID_; }
    std::optional<Entry> selectedEntry() const;
    ClipboardRecordTable* table() const { return table_; }
    ClipboardRecordActions* batchActions() const { return batchActions_; }
    QWidget* batchActionHost() const { return batchActionHost_; }
    QLabel* status() const { return status_; }
    // The recycle-bin retention pop-up; none in the task picker.
    QComboBox* retention() const { return retention_; }
    QLineEdit* search() const { return search_; }
    QTabBar* filters() const { return filters_; }
    QComboBox* filterPicker() const { return filterPicker_; }
    ClipboardFilterLayout* filterLayout() const { return filterLayout_; }
    QLabel* count() const { return count_; }
    QLabel* listEmpty() const { return listEmpty_; }
    QWidget* emptyActions() const { return emptyActions_; }
    ActionButton* resetSearchButton() const { return resetSearchButton_; }
    ActionButton* clearButton() const { return clearButton_; }
    ActionButton* batchFavorite() const { return batchFavorite_; }
    ActionButton* batchPin() const { return batchPin_; }
    ActionButton* batchRestore() const { return batchRestore_; }
    ActionButton* batchDelete() const { return batchDelete_; }
    ActionButton* applyTextButton() const { return applyTextButton_; }
    ActionButton* returnButton() const { return returnButton_; }
    QCheckBox* selectAllButton() const { return selectAllButton_; }
    ActionButton* clearSelectionButton() const { return clearSelectionButton_; }
    QLabel* selectionCount() const { return selectionCount_; }
    // The checked records that are listed, in list order.
    std::vector<Entry> checkedVisibleEntries() const;
    ActionButton* copyButton() const { return copyButton_; }
    ActionButton* editButton() const { return editButton_; }
    ActionButton* replaceButton() const { return replaceButton_; }
    ActionButton* insertButton() const { return insertButton_; }
    ActionButton* annotateImageButton() const { return annotateImageButton_; }
    ActionButton* captureButton() const { return captureButton_; }
    ActionButton* refreshButton() const { return refreshButton_; }
    ActionButton* authorizationButton() const { return authorizationButton_; }
    ClipboardHistoryCheckbox* recording() const { return recording_; }
    ClipboardHistoryCheckbox* savingPausedBox() const { return savingPaused_; }
    QWidget* listPane() const { return listPane_; }
    QWidget* previewPane() const { return previewPane_; }
    QWidget* detail() const { return detail_; }
    QLabel* detailEmpty() const { return detailEmpty_; }
    QLabel* detailTitle() const { return detailTitle_; }
    QLabel* detailMetadata() const { return detailMetadata_; }
    QLabel* detailTags() const { return detailTags_; }
    QPlainTextEdit* textPreview() const { return textPreview_; }
    ClipboardImagePreview* imagePreview() const { return imagePreview_; }
    QLabel* previewNotice() const { return previewNotice_; }
    const std::optional<QUuid>& previewID() const { return previewID_; }
    bool pendingLanguageRows() const { return pendingLanguageRows_; }
    // The search test: "#tag" (more than the sign) matches one tag exactly, ignoring case; any other
    // query is contained in the title, the text or a tag, ignoring case and diacritics.
    static bool matchesQuery(const Entry& record, const QString& query);
    // Opens the permissions and setup guide; without one the service asks for access itself.
    std::function<void()> onShowPermissions;
    ClipboardRecordEditor* editor() const;
    const QUuid& presentationEpoch() const { return presentationEpoch_; }
    bool isWindowClosed() const { return isWindowClosed_; }
    bool openingImage() const { return imageOpeningID_.has_value() || importID_.has_value(); }
    bool importing() const { return importID_.has_value(); }
    // Open, without a sheet, and holding no uncommitted input-method text.
    bool canCompleteImport() const;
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
    QWidget* navigationContainer() const { return navigationContainer_; }
    QWidget* readingCard() const { return readingCard_; }
    ActionButton* readingToggle() const { return readingToggle_; }
    ActionButton* readingPause() const { return readingPause_; }
    ActionButton* readingCurrent() const { return readingCurrent_; }
    QLabel* readingStatus() const { return readingStatus_; }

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
    void tableSelectionChanged();
    void reselectRows();
    void setStatus(const QString& key, bool error = false);
    QString tr(const QString& key) const;
    QString errorText(const std::exception_ptr& error) const;
    bool savingPaused() const;
    bool showsRecycleBin() const;
    int segment() const;
    // Title, tooltip, accessible name and image from `key`; the title from `displayKey` when given.
    void setButton(ActionButton* button, const QString& key, const QString& symbol,
                   const std::optional<QString>& displayKey = std::nullopt);
    void refreshCollectionControls();
    void refreshStatusLine();
    void searchEditingEnded();
    bool composing() const;
    void warnComposing();
    void refreshSelectAll();
    bool hasSheet() const;
    std::optional<int> rowOf(const QUuid& id) const;
    void presentAlert(const ClipboardAlert& alert, std::function<void(int)> completion);
    void runImport(std::vector<Entry> records, std::shared_ptr<OperationCancellation> token, QUuid id,
                   QUuid epoch, ImportHandler handler);
    void finishImport(const QUuid& id);
    void runImageOpening(Entry record, std::shared_ptr<OperationCancellation> token, QUuid id, QUuid epoch);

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
    QLabel* status_ = nullptr;
    QComboBox* retention_ = nullptr;
    ClipboardHistoryCheckbox* recording_ = nullptr;
    ClipboardHistoryCheckbox* savingPaused_ = nullptr;
    ActionButton* authorizationButton_ = nullptr;
    QWidget* taskActions_ = nullptr;
    ActionButton* returnButton_ = nullptr;
    ActionButton* applyTextButton_ = nullptr;
    QLineEdit* search_ = nullptr;
    ActionButton* refreshButton_ = nullptr;
    ActionButton* addButton_ = nullptr;
    ActionButton* importButton_ = nullptr;
    ActionButton* captureButton_ = nullptr;
    QTabBar* filters_ = nullptr;
    QComboBox* filterPicker_ = nullptr;
    ClipboardFilterLayout* filterLayout_ = nullptr;
    QCheckBox* selectAllButton_ = nullptr;
    ActionButton* clearSelectionButton_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* selectionCount_ = nullptr;
    QLabel* listHeading_ = nullptr;
    QLabel* previewHeading_ = nullptr;
    QWidget* listPane_ = nullptr;
    QLabel* listEmpty_ = nullptr;
    QWidget* emptyActions_ = nullptr;
    ActionButton* resetSearchButton_ = nullptr;
    QWidget* previewPane_ = nullptr;
    QLabel* detailEmpty_ = nullptr;
    QWidget* detailEmptyArea_ = nullptr;
    QWidget* detail_ = nullptr;
    QLabel* detailTitle_ = nullptr;
    QLabel* detailMetadata_ = nullptr;
    QLabel* detailTags_ = nullptr;
    QPlainTextEdit* textPreview_ = nullptr;
    ClipboardImagePreview* imagePreview_ = nullptr;
    QLabel* previewNotice_ = nullptr;
    ActionButton* copyButton_ = nullptr;
    ActionButton* editButton_ = nullptr;
    ActionButton* replaceButton_ = nullptr;
    ActionButton* insertButton_ = nullptr;
    ActionButton* annotateImageButton_ = nullptr;
    ActionButton* clearButton_ = nullptr;
    QWidget* navigationContainer_ = nullptr;
    QWidget* readingCard_ = nullptr;
    QLabel* readingHeading_ = nullptr;
    QLabel* readingStatus_ = nullptr;
    ActionButton* readingConfigure_ = nullptr;
    ActionButton* readingToggle_ = nullptr;
    ActionButton* readingPause_ = nullptr;
    ActionButton* readingCurrent_ = nullptr;
    std::optional<ClipboardReadingCard> reading_;
    QUuid readingObserver_;
    ActionButton* batchFavorite_ = nullptr;
    ActionButton* batchPin_ = nullptr;
    ActionButton* batchRestore_ = nullptr;
    ActionButton* batchDelete_ = nullptr;
    std::shared_ptr<OperationCancellation> previewCancellation_;
    QUuid previewToken_ = QUuid::createUuid();
    std::optional<QUuid> previewID_;
    std::optional<Date> previewVersion_;
    std::optional<QString> localError_;
    std::optional<std::pair<QUuid, Date>> shownTextVersion_;
    QWidget* batchActionHost_ = nullptr;
    QVBoxLayout* batchHostLayout_ = nullptr;
    ClipboardRecordTable* table_ = nullptr;
    ClipboardRecordModel* model_ = nullptr;
    ClipboardRecordDelegate* delegate_ = nullptr;
    ClipboardRecordActions* batchActions_ = nullptr;
    QList<ActionButton*> actionButtons_;
    QPointer<ClipboardRecordEditor> editor_;
    QUuid serviceObserver_;
    std::function<void()> onReturnToTask_;

    std::vector<Entry> visibleEntries_;
    QSet<QUuid> selectedIDs_;
    std::optional<QUuid> selectedID_;
    std::optional<QUuid> inlineActionID_;
    bool reloading_ = false;
    bool pendingLanguageRows_ = false;
    bool didSelectInitialRecord_ = false;
    bool isWindowClosed_ = false;
    bool sheetOpen_ = false;
    QUuid presentationEpoch_ = QUuid::createUuid();
    std::optional<QUuid> importID_;
    std::shared_ptr<OperationCancellation> importCancellation_;
    std::optional<QUuid> imageOpeningID_;
    std::shared_ptr<OperationCancellation> imageOpeningCancellation_;
};

} // namespace zavo
