#pragma once

#include "Foundation/Date.h"
#include "Foundation/OperationCancellation.h"
#include "Storage/ProjectSnapshot.h"

#include <QByteArray>
#include <QObject>
#include <QUuid>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace zavo {

// The program's private store of recovery drafts ("Drafts", one project package per key) and screenshot
// history ("History", one PNG per key, each perhaps marked as a favourite). Every file operation runs on
// one serial worker, in the order it was queued. Writes carry a ticket taken on the caller's thread and
// checked again at each step on the worker, so a write that a newer write, a removal, a clear or the
// user's settings made stale is dropped quietly: it reports false, never an error.
//
// The core knows no standard locations: the caller passes the private folder (the program's data
// folder under the user's XDG data home). Folders are created on first write with mode 0700.
class PrivateStorageQueue {
public:
    enum class Kind { drafts, history };

    // The permission to write one key of one kind once.
    struct Ticket {
        Kind kind = Kind::drafts;
        QUuid generation;
        std::string key;
        // For drafts, the key's version when the ticket was issued; for history, never compared.
        QUuid version;
        bool operator==(const Ticket&) const = default;
    };

    // Whether the user currently lets the program store a kind. Called from any thread, never under
    // the queue's lock.
    using Allowed = std::function<bool(Kind)>;
    using Clock = std::function<Date()>;
    // The completion forms get null on success, else the error; they run on the worker.
    using Outcome = std::function<void(std::exception_ptr)>;
    using Done = std::monostate;

    static constexpr const char* label = "zavo.orvik.app.private-storage";
    static constexpr std::size_t maximumKeyLength = 100;

    // `root` must be an absolute path. Touches no file.
    PrivateStorageQueue(std::filesystem::path root, Allowed allowed, Clock now = {});
    ~PrivateStorageQueue();
    PrivateStorageQueue(const PrivateStorageQueue&) = delete;
    PrivateStorageQueue& operator=(const PrivateStorageQueue&) = delete;

    const std::filesystem::path& rootURL() const;
    static const char* folderName(Kind kind);

    // 1 to 100 characters, each an ASCII letter, an ASCII digit or "-".
    static bool validKey(const std::string& key);

    // None for an invalid key, a kind the user does not allow, or a draft key closed for good. A new
    // draft ticket supersedes every earlier ticket of its key.
    std::optional<Ticket> ticket(Kind kind, const std::string& key);
    // Every ticket of the kind issued so far becomes stale.
    void invalidatePending(Kind kind);
    // The key's outstanding draft tickets become stale; `permanently` also closes the key for the life
    // of this queue.
    void invalidateDraft(const std::string& key, bool permanently);

    // Writes the draft package of the ticket's key in one step: the new package is staged beside it
    // and swapped into place. True when written and drafts were still allowed afterwards.
    void writeProject(const Ticket& ticket, std::function<ProjectSnapshot()> prepare, QObject* context,
                      Completion<bool> completion);
    // The same, blocking until it and everything queued before it ran. Never call it from the worker.
    bool writeProjectSynchronously(const Ticket& ticket, std::function<ProjectSnapshot()> prepare);

    // Writes the history image of the ticket's key, then prunes the history to the newest images that
    // fit in `byteLimit` bytes and are younger than `days` days (at least one). True when written and
    // pruned, even if pruning removed the new image.
    void writeHistory(const Ticket& ticket, std::int64_t byteLimit, std::int64_t days,
                      std::function<QByteArray()> prepare, QObject* context, Completion<bool> completion);

    // Removes the key's draft and its backup. An invalid key fails with "invalid private storage key"
    // (the completion form calls its completion at once, on the caller's thread) and invalidates
    // nothing; otherwise the key is invalidated before the removal is queued.
    void removeDraft(const std::string& key, bool permanently, Outcome completion);
    void removeDraft(const std::string& key, bool permanently, QObject* context, Completion<Done> completion);
    void removeDraftSynchronously(const std::string& key, bool permanently);

    // Makes every pending ticket of the kind stale, then removes its whole folder.
    void clear(Kind kind, Outcome completion);
    void clear(Kind kind, QObject* context, Completion<Done> completion);

    // Tests only: behave as on a file system that keeps no creation dates.
    static void setCreationDatesHidden(bool hidden);

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

} // namespace zavo
