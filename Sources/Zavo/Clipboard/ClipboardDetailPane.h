#pragma once

#include "Clipboard/ClipboardHistoryService.h"

#include <QObject>
#include <QUuid>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QPlainTextEdit;
class QWidget;

namespace zavo {

class ActionButton;
class ClipboardImagePreview;

// What the record commands of the detail pane may do now.
struct ClipboardDetailState {
    bool busy = false;
    bool savingPaused = false;
    bool canInsertText = false;
    bool canOpenImage = false;
};

// The clipboard window's preview pane: the focused record's title, facts and content, and the commands on
// that one record. An image is decoded off the main thread and shown when it arrives. Main thread only.
class ClipboardDetailPane : public QObject {
    Q_OBJECT
public:
    using Entry = ClipboardHistoryEntry;

    ClipboardDetailPane(ClipboardHistoryService& service, bool taskImport, QObject* parent = nullptr);

    QWidget* pane() const { return pane_; }
    QWidget* detail() const { return detail_; }
    QLabel* detailEmpty() const { return detailEmpty_; }
    QLabel* detailTitle() const { return detailTitle_; }
    QLabel* detailMetadata() const { return detailMetadata_; }
    QLabel* detailTags() const { return detailTags_; }
    QPlainTextEdit* textPreview() const { return textPreview_; }
    ClipboardImagePreview* imagePreview() const { return imagePreview_; }
    QLabel* previewNotice() const { return previewNotice_; }
    ActionButton* copyButton() const { return copyButton_; }
    ActionButton* editButton() const { return editButton_; }
    ActionButton* replaceButton() const { return replaceButton_; }
    ActionButton* insertButton() const { return insertButton_; }
    ActionButton* annotateImageButton() const { return annotateImageButton_; }
    const std::optional<QUuid>& previewID() const { return previewID_; }

    // Cheap to repeat: an image is decoded again only for another record or version, and the text view keeps
    // its scroll position while its text stays the same.
    void show(const std::optional<Entry>& entry, const ClipboardDetailState& state);
    void cancelPreview();
    void refreshLanguage();

signals:
    void copyRequested();
    void editRequested();
    void replaceRequested();
    void insertRequested();
    void annotateRequested();

private:
    static QString tr(const QString& key);
    void showFacts(const Entry& entry);
    void showContent(const Entry& entry);

    ClipboardHistoryService& service_;
    bool isTaskImport_;
    QWidget* pane_ = nullptr;
    QLabel* previewHeading_ = nullptr;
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
    std::shared_ptr<OperationCancellation> previewCancellation_;
    QUuid previewToken_ = QUuid::createUuid();
    std::optional<QUuid> previewID_;
    std::optional<Date> previewVersion_;
    std::optional<std::pair<QUuid, Date>> shownTextVersion_;
};

} // namespace zavo
