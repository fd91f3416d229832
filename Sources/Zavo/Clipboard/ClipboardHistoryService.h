#pragma once

#include "ClipboardStore/ClipboardHistoryStore.h"
#include "Foundation/DefaultsStore.h"
#include "Foundation/OperationCancellation.h"
#include "Foundation/ZavoError.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zavo {

namespace ProductPreferencesRestore {
struct ClipboardCapacity;
}

namespace platform {
class Pasteboard;
}

class ImageWorkQueue;
class JobScheduler;
class NotificationCenter;

class ClipboardServiceError : public ZavoError {
public:
    enum class Kind { imageTooLarge, changed, copyFailed };
    explicit ClipboardServiceError(Kind kind);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// What the clipboard history service is built over besides its store folder, pasteboard, defaults and queue.
// Every member may stay empty.
struct ClipboardServiceEnvironment {
    // Where the change notice is posted and the defaults' change notices are heard.
    NotificationCenter* center = nullptr;
    // The sender of the defaults' change notices, when they are posted.
    const void* defaultsSender = nullptr;
    // The interface's translation of an English message; empty keeps the English text.
    std::function<QString(const QString&)> translate;
    // The store's and the service's time; empty is the real clock.
    ClipboardHistoryStore::Clock clock;
    // Starts the poll timer; tests drive `poll()` themselves.
    bool pollsOnTimer = true;
};

// Watches the CLIPBOARD selection and keeps what other programs copy in the private clipboard store,
// saves the images the program copies itself, applies the clipboard preferences to the store and runs
// the store's operations one at a time. Its state lives on the main thread: every method is called
// there and every callback and notice arrives there. The store itself works on a lane of its own, and
// images are decoded and encoded on the service's own work queue.
class ClipboardHistoryService : public QObject {
    Q_OBJECT
public:
    enum class AccessStatus { unrestricted, authorized, needsApproval, denied, unknown };
    static bool permitsMonitoring(AccessStatus status) {
        return status == AccessStatus::unrestricted || status == AccessStatus::authorized;
    }
    enum class AppCopyResult { saved, paused, failed };
    using AccessProbe = std::function<AccessStatus()>;
    using Entry = ClipboardHistoryEntry;

    static constexpr const char* didChangeNotification = "zavo.clipboardHistoryDidChange";
    static constexpr int pollIntervalMilliseconds = 500;
    static constexpr std::int64_t largestImageBytes = 20'971'520;
    static constexpr std::int64_t decodedByteLimit = 536'870'912;
    static constexpr int maximumQueuedAppCopies = 8;
    static constexpr std::int64_t maximumQueuedAppCopyBytes = 67'108'864;
    static constexpr int defaultMaximumEntries = 500;
    static constexpr int defaultMaximumMiB = 200;
    static constexpr double trashSweepSeconds = 3'600;
    static constexpr double daySeconds = 86'400;
    static constexpr int thumbnailPixels = 1'200;

    // Formats that keep a copy out of the history: offered at all, or (the password-manager hint)
    // offered with the value "secret".
    static const QStringList& markerFormats();
    static constexpr const char* secretHintFormat = "x-kde-passwordManagerHint";

    using Environment = ClipboardServiceEnvironment;

    ClipboardHistoryService(std::filesystem::path directory, platform::Pasteboard& pasteboard,
                            DefaultsStore& defaults, ImageWorkQueue& imageWorkQueue,
                            AccessProbe accessProbe = {}, Environment environment = {},
                            QObject* parent = nullptr);
    ~ClipboardHistoryService() override;

    void start();
    void stop();
    bool isStarted() const { return started_; }

    // ---- Preferences and access
    void preferencesChanged();
    void requestClipboardAccess();
    // The window system gives every client the clipboard: nothing to ask.
    static AccessStatus systemAccessStatus(const platform::Pasteboard&) { return AccessStatus::unrestricted; }
    int trashRetentionDays() const;
    void setTrashRetentionDays(int days);
    void configureCapacity(int entries, int miB, std::function<void(bool)> completion);
    // The capacity and the last error for the preferences' factory restore; a service gone meanwhile
    // refuses.
    ProductPreferencesRestore::ClipboardCapacity capacity();
    void reload();

    // ---- Capture
    void saveCurrentClipboard();
    void saveAppCopy(const QByteArray& png, std::function<void(AppCopyResult)> completion);
    // One tick of the poll timer.
    void poll();
    // The clipboard has a new owner: look at once rather than at the next tick, unless an owner change
    // already looked within the last interval; the tick then looks an interval after that look.
    void ownerChanged();

    // ---- Record operations of the clipboard window
    void addText(const std::string& text, const std::string& title,
                 std::optional<std::vector<std::string>> tags, std::function<void(bool)> completion);
    void update(const Entry& record, const std::string& title, std::optional<std::string> text,
                std::optional<std::vector<std::string>> tags, std::function<void(bool)> completion);
    void addImage(const QString& path);
    void replaceImage(const Entry& record, const QString& path);
    void setFavorite(const std::vector<Entry>& records, bool favorite);
    void setPinned(const std::vector<Entry>& records, bool pinned);
    // Moves the records into the recycle bin.
    void deleteRecords(const std::vector<Entry>& records);
    void restore(const std::vector<Entry>& records);
    void permanentlyDelete(const std::vector<Entry>& records);
    void clearUnprotected();
    void emptyTrash();
    // Puts a record back on the pasteboard.
    void copy(const Entry& record);
    void previewImage(const Entry& record, const std::shared_ptr<OperationCancellation>& cancellation,
                      Completion<QImage> completion);
    void imageDataForEditing(const Entry& record, Completion<QByteArray> completion);

    // ---- Observable state
    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<Entry>& trashedEntries() const { return trashedEntries_; }
    bool isBusy() const { return busy_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    AccessStatus accessStatus() const { return accessStatus_; }
    int activeMaximumEntries() const { return activeCapacity_.entries; }
    int activeMaximumMiB() const { return activeCapacity_.miB; }
    bool recordingIsEnabled() const { return recordingEnabled(); }
    bool savingIsPaused() const { return privacyPaused(); }
    bool isLoaded() const { return loaded_; }

    std::function<void()> onChange;
    std::function<void()> onAccessNeedsApproval;
    std::function<void(const QString&)> onObservedText;

private:
    using StoreFlagSetter = void (ClipboardHistoryStore::*)(const QSet<QUuid>&, bool);
    // Sets one Boolean of the listed records outside the trash through the store, as one operation.
    void setFlag(const std::vector<Entry>& records, StoreFlagSetter set, bool value);
    // An operation ends by calling its `Done` once on the main thread: no error is success.
    using Done = std::function<void(std::exception_ptr)>;
    using Operation = std::function<void(Done)>;
    struct AppCopy {
        QUuid generation;
        QByteArray png;
        std::function<void(AppCopyResult)> completion;
    };
    struct Capacity {
        int entries = defaultMaximumEntries;
        int miB = defaultMaximumMiB;
        bool operator==(const Capacity&) const = default;
    };

    void run(std::function<void(bool)> completion, Operation operation);
    void finish(std::exception_ptr error, const std::function<void(bool)>& completion);
    // Runs `work` with the store on its lane and delivers the outcome here.
    template <class T> void onStore(std::function<T(ClipboardHistoryStore&)> work, Completion<T> completion);
    void storeStep(std::function<void(ClipboardHistoryStore&)> work, Done done);
    void fail(const QString& message);
    // A record edit asked while recording is paused: says why and answers false.
    bool refusedWhilePaused(const std::function<void(bool)>& completion);
    void changed();
    QString translated(const QString& message) const;
    Date now() const;

    void normalizedImage(const QByteArray& data, Completion<QByteArray> completion);
    void readImage(const QString& path, Completion<QByteArray> completion);
    void refreshAccessStatus();
    void capture(bool manual);
    // Reads the first of `formats` that the owner hands over, in turn, and passes its bytes on.
    void readOfferedImage(QStringList formats, std::function<void(std::optional<QByteArray>)> done);
    void record(bool manual, std::int64_t before, std::optional<QByteArray> image,
                std::optional<QString> text);
    void preferencesChangedIfNeeded();
    void applyCapacityPreferences();
    Capacity requestedCapacity() const;
    void writeCapacity(Capacity capacity);
    void emptyExpiredTrash();
    void drainAppCopies();
    void cancelAppCopies(AppCopyResult result);
    void renewGeneration();
    bool recordingEnabled() const;
    bool privacyPaused() const;
    bool concealed() const;
    bool isCurrent(const Entry& record) const;

    std::shared_ptr<ClipboardHistoryStore> store_;
    std::shared_ptr<JobScheduler> lane_;
    platform::Pasteboard& pasteboard_;
    DefaultsStore& defaults_;
    ImageWorkQueue& imageWorkQueue_;
    Environment environment_;
    QTimer* timer_ = nullptr;
    // When an owner change last looked early, on the service's clock.
    std::optional<Date> earlyLook_;
    bool started_ = false;
    QUuid defaultsObserver_;
    std::int64_t lastChange_ = 0;
    QUuid generation_ = QUuid::createUuid();
    std::shared_ptr<OperationCancellation> imagePreparation_;
    QUuid appCopyGeneration_ = QUuid::createUuid();
    std::deque<AppCopy> pendingAppCopies_;
    std::int64_t pendingAppCopyBytes_ = 0;
    bool previousRecording_ = true;
    bool previousPrivacy_ = false;
    AccessProbe accessProbe_;
    std::optional<AccessStatus> notifiedAccess_;
    bool loaded_ = false;
    Capacity activeCapacity_;
    std::optional<Date> lastTrashSweep_;
    AccessStatus accessStatus_ = AccessStatus::unrestricted;
    std::vector<Entry> entries_;
    std::vector<Entry> trashedEntries_;
    bool busy_ = false;
    // An image is being read from another program: no second capture starts meanwhile.
    bool reading_ = false;
    std::optional<QString> lastError_;
};

} // namespace zavo
