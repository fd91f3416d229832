#pragma once

#include "Clipboard/ClipboardHistoryService.h"
#include "Clipboard/ClipboardTaskItem.h"
#include "Foundation/OperationCancellation.h"

#include <QObject>
#include <QUuid>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zavo {

// What the import role asks of the window it works for.
class ClipboardImportHost {
public:
    virtual ~ClipboardImportHost() = default;
    // Whether the window is still open in the presentation `epoch`.
    virtual bool presents(const QUuid& epoch) const = 0;
    virtual bool canCompleteImport() const = 0;
    virtual void setStatus(const QString& key, bool error) = 0;
    virtual QString errorText(const std::exception_ptr& error) const = 0;
    // An import that was announced stopped; the status line no longer tells of it.
    virtual void importStopped() = 0;
    // A run finished and its commands are available again.
    virtual void importFinished() = 0;
    virtual void imageOpeningFinished() = 0;
};

// The window's hand-over of records to an editing task: reading the checked records into task items for
// the import, and reading one image for the image editor. Each runs at most once at a time and is
// dropped when the window closes or is presented anew. Main thread only.
class ClipboardImportRole : public QObject {
    Q_OBJECT
public:
    using Entry = ClipboardHistoryEntry;
    using ImportHandler = std::function<void(std::vector<ClipboardTaskItem>,
                                             std::shared_ptr<OperationCancellation>, Completion<bool>)>;
    using ImageHandler = std::function<void(const QByteArray& png, const QString& title)>;

    ClipboardImportRole(ClipboardHistoryService& service, ClipboardImportHost& host,
                        QObject* parent = nullptr);

    bool importing() const { return importID_.has_value(); }
    bool openingImage() const { return imageOpeningID_.has_value() || importID_.has_value(); }

    // Marks an import as running; `runImport` then reads the records.
    void beginImport();
    void runImport(std::vector<Entry> records, const QUuid& epoch, ImportHandler handler);
    void cancelImport();
    // Marks an image as being opened; `runImageOpening` then reads it.
    void beginImageOpening();
    void runImageOpening(Entry record, const QUuid& epoch, ImageHandler open);
    void cancelImageOpening();

private:
    void finishImport(const QUuid& id);

    ClipboardHistoryService& service_;
    ClipboardImportHost& host_;
    std::optional<QUuid> importID_;
    std::shared_ptr<OperationCancellation> importCancellation_;
    std::optional<QUuid> imageOpeningID_;
    std::shared_ptr<OperationCancellation> imageOpeningCancellation_;
};

} // namespace zavo
