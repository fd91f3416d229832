/*
 * Declares a top-level window that remembers its selection and inspected record as file paths, not
 * row numbers, so both survive filtering and a new listing. The busy flags combine into isIdle,
 * which gates the controls. Background work is tied to a cancellation token and to epoch_, and a
 * result counts only if its epoch is still the current one.
 */
#pragma once

#include "Storage/CaptureLibrary.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QTableWidget;
class QTabBar;

namespace zavo {

class ActionButton;
class CaptureLibraryHost;
class CaptureLibraryPreview;
class OperationCancellation;

// The window that lists the screenshot history or the recoverable drafts and reopens them as
// independent image documents. One per kind, shown again on every request; closing only hides it.
class CaptureLibraryController : public QWidget {
    Q_OBJECT
public:
    // Asks a question as a sheet on the window; the answer is true for the confirming button.
    using Confirm = std::function<void(const QString& message, const QString& informative,
                                       const QString& confirm, std::function<void(bool)> answer)>;

    CaptureLibraryController(CaptureLibraryHost& app, CaptureLibraryKind kind, QWidget* parent = nullptr);
    ~CaptureLibraryController() override;

    CaptureLibraryKind kind() const { return kind_; }
    // Shows the window and lists its folder again.
    void showWindow();
    void reload();
    void refreshLanguage();
    // Takes the place of the message box that the constructor installs.
    void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

    void openSelected();
    void openInspected();
    void toggleFavorite(const CaptureLibraryItem& item);
    void confirmDeleteSelected();
    void confirmClear();

    const QList<CaptureLibraryItem>& items() const { return items_; }
    const QList<CaptureLibraryItem>& visibleItems() const { return visible_; }
    const QSet<QString>& selectedPaths() const { return selected_; }
    std::optional<QString> inspected() const { return inspected_; }
    // Read by refreshControls and when row widgets are built, so a change of these flags shows
    // only after a refresh.
    bool isIdle() const { return !loading_ && !clearing_ && !mutating_; }
    QString statusText() const;
    QString detailText() const;
    bool hasPreviewImage() const;
    // Whether "Select all" shows its box ticked: only while every listed record is selected.
    bool selectAllTicked() const { return selectAllTicked_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void refreshRows();
    void buildRowWidgets(int row);
    void buildVisibleRowWidgets();
    void refreshControls();
    void showSelectAllTicked(bool ticked);
    void refreshPreview();
    void cancelPreview();
    void cancelListing();
    void tableSelectionChanged();
    void favoriteFilterChanged(int segment);
    void setChecked(const QString& path, bool checked);
    void showStatusKey(const QString& key);
    void deleteSelected(const QList<CaptureLibraryItem>& targets);
    void open(const QStringList& paths);
    void reportPlacesLater();
    QString folder() const;
    QString describe(const std::exception_ptr& failure) const;
    bool searchComposing() const;

    // A reference, so the host must outlive this window.
    CaptureLibraryHost& app_;
    const CaptureLibraryKind kind_;
    QTableWidget* table_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* detail_ = nullptr;
    CaptureLibraryPreview* preview_ = nullptr;
    ActionButton* openButton_ = nullptr;
    ActionButton* clearButton_ = nullptr;
    ActionButton* refreshButton_ = nullptr;
    ActionButton* deleteButton_ = nullptr;
    ActionButton* selectAllButton_ = nullptr;
    ActionButton* clearSelectionButton_ = nullptr;
    // Stays null for drafts, so each use outside the screenshot case needs a test.
    QTabBar* favoriteFilter_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    bool favoritesOnly_ = false;
    QList<CaptureLibraryItem> items_;
    // Index n is table row n; both change together in refreshRows.
    QList<CaptureLibraryItem> visible_;
    // One flag per entry of visible_, true once that row has its widgets.
    QList<bool> builtRows_;
    // After refreshRows a subset of the paths in visible_.
    QSet<QString> selected_;
    // The record in the preview, which need not be selected.
    std::optional<QString> inspected_;
    // Replaced by each accepted reload and by closing, which makes earlier results stale.
    QUuid epoch_ = QUuid::createUuid();
    bool closed_ = false;
    bool placed_ = false;
    QElapsedTimer shownAt_;
    bool timedListing_ = false;
    bool timedPreview_ = false;
    bool loading_ = false;
    bool clearing_ = false;
    bool mutating_ = false;
    // True while refreshRows itself alters the table selection.
    bool applyingSelection_ = false;
    bool selectAllTicked_ = false;
    std::shared_ptr<OperationCancellation> loadCancellation_;
    std::shared_ptr<OperationCancellation> previewCancellation_;
    // Path and modification time of the record last sent to be decoded; empty when the next
    // refresh must decode.
    std::optional<std::pair<QString, double>> previewIdentity_;
    // Set while the status shows a single translatable message, empty while it shows the summary
    // line.
    std::optional<QString> statusKey_;
    // Rows still to be rebuilt in the new language once the search editing ends.
    bool pendingLanguageRows_ = false;
    bool searchComposing_ = false;
    QString statusLine_;
    Confirm confirm_;
};

} // namespace zavo
