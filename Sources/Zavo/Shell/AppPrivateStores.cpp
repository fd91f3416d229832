#include "Shell/AppPrivateStores.h"

#include "Foundation/ProgramNames.h"
#include "Preferences/UserDefaults.h"
#include "Storage/PrivateStorageQueue.h"

#include <QFile>
#include <map>
#include <memory>
#include <mutex>

namespace zavo {

namespace {

// The queue asks its allowed rule from its worker thread, so the defaults it reads are swapped under a
// lock rather than captured for good.
struct RuleSource {
    std::mutex lock;
    UserDefaults* defaults = nullptr;

    bool allows(PrivateStorageQueue::Kind kind) {
        std::lock_guard guard(lock);
        if (!defaults || defaults->boolForKey(preferenceKeys::privacySession))
            return false;
        return defaults->boolForKey(kind == PrivateStorageQueue::Kind::drafts
                                        ? preferenceKeys::enableDrafts
                                        : QStringLiteral("historyEnabled"));
    }
};

struct Entry {
    std::shared_ptr<RuleSource> rule;
    std::unique_ptr<PrivateStorageQueue> queue;
};

// Never destroyed: queues live for the whole process, and a worker still running at exit must not
// meet a destroyed map.
std::map<QString, Entry>& stores() {
    static auto* map = new std::map<QString, Entry>();
    return *map;
}

} // namespace

PrivateStorageQueue& AppPrivateStores::store(const QString& root, UserDefaults& defaults) {
    auto& map = stores();
    auto found = map.find(root);
    if (found == map.end()) {
        auto rule = std::make_shared<RuleSource>();
        auto queue = std::make_unique<PrivateStorageQueue>(
            QFile::encodeName(root).toStdString(),
            [rule](PrivateStorageQueue::Kind kind) { return rule->allows(kind); });
        found = map.emplace(root, Entry{rule, std::move(queue)}).first;
    }
    {
        std::lock_guard guard(found->second.rule->lock);
        found->second.rule->defaults = &defaults;
    }
    return *found->second.queue;
}

void AppPrivateStores::release(const UserDefaults& defaults) {
    for (auto& [root, entry] : stores()) {
        std::lock_guard guard(entry.rule->lock);
        if (entry.rule->defaults == &defaults)
            entry.rule->defaults = nullptr;
    }
}

} // namespace zavo
