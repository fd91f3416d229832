#pragma once

#include "Desktop/DesktopDrafts.h"
#include "Document/DraftDocument.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QUuid>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zavo {

class KitClock;
class OperationCancellation;
class PrivateStorageQueue;
class ScheduledTask;
class UserDefaults;

// The drafts of the open image documents and the screenshot history, both kept in the private data
// root: delayed draft writes after a burst of changes, the synchronous write before the program ends,
// history records, and emptying or pruning either folder. Owned by the application object.
class DraftsAndHistory : public QObject {
    Q_OBJECT
public:
    static constexpr double draftDelaySeconds = 2.0;

    struct Services {
        UserDefaults* defaults = nullptr;
        // The private data root.
        QString supportURL;
        KitClock* clock = nullptr;
        std::function<void(const QString& message)> toast;
        std::function<void(const std::exception_ptr& failure)> error;
        std::function<QString(const std::exception_ptr& failure)> localizedError;
        // While the program ends no delayed write is started.
        std::function<bool()> quitting;
    };

    explicit DraftsAndHistory(Services services, QObject* parent = nullptr);
    ~DraftsAndHistory() override;

    // The private storage queue of the data root, shared with every other user of that folder.
    PrivateStorageQueue& privateStore() const;
    // The open image documents, in the order drafts visit them.
    void setDraftDocuments(std::function<std::vector<DraftDocument>()> documents);
    // The displays of the desktop session, in the order drafts visit them; may throw (the archive).
    void setDesktopDrafts(std::function<std::vector<DesktopDisplayDraft>()> displays);
    // Asks for one draft write 2 seconds after the last of a burst of changes.
    void scheduleDraftSave();
    // Writes every draft now, blocking; false after a failure (shown, unless the write was refused).
    bool saveDraftsSynchronously();
    // Writes every draft now on the storage queue, the main thread staying free; `done` gets false after
    // a failure (shown), a refused write or one overtaken by a newer draft write.
    void saveDrafts(std::function<void(bool saved)> done);
    void removeDraft(const QUuid& id, bool permanently);
    void recordHistory(const QImage& image);
    // The completion gets whether the folder was cleared.
    void clearHistory(std::function<void(bool)> completion = {});
    void clearDrafts(std::function<void(bool)> completion = {});
    // The completion gets null, or the error listing the drafts that could not be removed.
    void deleteLibraryDrafts(QStringList keys, const std::shared_ptr<OperationCancellation>& cancellation,
                             std::function<void(std::exception_ptr)> completion);
    QUuid draftGeneration() const { return draftGeneration_; }

    class EncodedImages;

private:
    struct PendingDraft;
    std::vector<DraftDocument> draftDocuments() const;
    bool draftsAllowed() const;
    void startNewDraftGeneration();
    void writeDrafts(const QUuid& generation);
    // The documents one at a time, then the displays. With `done` (a write asked for now) every failure
    // and refusal ends the write and is reported to it; without, a refused document is passed over.
    using Done = std::function<void(bool saved)>;
    void writeNextDraft(const QUuid& generation, std::shared_ptr<std::vector<PendingDraft>> pending,
                        std::shared_ptr<std::vector<DesktopDisplayDraft>> displays, std::size_t index,
                        Done done);
    void writeNextDisplay(const QUuid& generation, std::shared_ptr<std::vector<DesktopDisplayDraft>> displays,
                          std::size_t index, Done done);
    void draftWriteFailed(const QUuid& generation, const std::exception_ptr& failure);
    // Every draft job queued on the store goes through here once it has finished.
    void draftJobFinished();
    bool finishInputsBeforeClearing();
    void clearPrivateFolder(bool drafts, std::function<void(bool)> completion);
    void deleteNextLibraryDraft(std::shared_ptr<QStringList> keys, qsizetype index,
                                std::shared_ptr<QStringList> failures,
                                std::function<void(std::exception_ptr)> completion);

    Services services_;
    std::function<std::vector<DesktopDisplayDraft>()> desktopDrafts_;
    QUuid draftGeneration_ = QUuid::createUuid();
    std::shared_ptr<ScheduledTask> draftTask_;
    std::function<std::vector<DraftDocument>()> draftDocuments_;
    std::shared_ptr<EncodedImages> encodedImages_;
    // A delayed write that comes due while draft jobs are still on the store waits for them, then
    // captures the documents as they are by then: a slow write of a large scene never has several
    // captures of it queued behind it.
    int draftJobsQueued_ = 0;
    std::optional<QUuid> waitingDraftGeneration_;
};

} // namespace zavo
