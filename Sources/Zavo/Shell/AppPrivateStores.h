#pragma once

#include <QString>

namespace zavo {

class PrivateStorageQueue;
class UserDefaults;

// One private storage queue per root folder for the whole process, so that every caller naming the
// same folder shares one set of generations, versions and closed keys.
class AppPrivateStores {
public:
    // The queue of `root`, made on first use. Its allowed rule reads `defaults` from now on: drafts and
    // history are refused while "privacySession" is on, else follow "enableDrafts" and "historyEnabled".
    static PrivateStorageQueue& store(const QString& root, UserDefaults& defaults);
    // Called when `defaults` go away: queues reading them refuse everything until named again.
    static void release(const UserDefaults& defaults);
};

} // namespace zavo
