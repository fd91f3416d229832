#pragma once

#include "Foundation/DefaultsStore.h"

#include <QObject>
#include <QString>
#include <mutex>
#include <optional>

class QFileSystemWatcher;

namespace zavo {

// The program's preferences: typed values under string keys, kept as one JSON file that is replaced
// atomically on every change, with registered fallbacks and change notices. Safe to use from any thread.
// A change emits `changed` on the thread that made it and posts `didChangeNotification` (sender: these
// defaults, user info: "key") to the default notification center, which delivers on the main thread.
class UserDefaults : public QObject, public DefaultsStore {
    Q_OBJECT

public:
    static constexpr const char* didChangeNotification = "zavo.userDefaultsDidChange";

    // Reads `filePath` now. A file that cannot be read is reported and kept: the first change moves it
    // aside under a ".damaged" name instead of overwriting it.
    explicit UserDefaults(QString filePath, QObject* parent = nullptr);

    // The defaults of the user: `defaults.json` in the program's folder under $XDG_CONFIG_HOME.
    static UserDefaults& standard();
    static QString standardFilePath();

    QString filePath() const { return path_; }
    // Why the file could not be read at start, if it could not.
    std::optional<QString> loadProblem() const;

    // The stored value, else the registered one.
    std::optional<DefaultsValue> object(const QString& key) const override;
    // False, with nothing changed, when the file cannot be written.
    bool set(const QString& key, const DefaultsValue& value) override;
    bool removeObject(const QString& key) override;
    // Takes up what another process writes into the file from now on (the preferences are the user's,
    // not this process's): every key whose value changed there is announced as if it was set here. A
    // file that does not read as a whole is passed over until the next write.
    void watchFile();

    // Fallbacks for keys that hold no stored value; never written to the file.
    void registerDefaults(const DefaultsValue::Dictionary& defaults);

    // Reads that tolerate a stored value of another type (see DefaultsValue's lenient reads).
    bool boolForKey(const QString& key) const;
    std::int64_t integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    std::optional<QString> stringForKey(const QString& key) const;
    std::optional<QByteArray> dataForKey(const QString& key) const;
    std::optional<DefaultsValue::Array> arrayForKey(const QString& key) const;
    std::optional<DefaultsValue::Dictionary> dictionaryForKey(const QString& key) const;

signals:
    void changed(const QString& key);

private:
    bool replaceStored(const QString& key, const std::optional<DefaultsValue>& value);
    bool write(const DefaultsValue::Dictionary& values);
    void takeUpFile();
    void announce(const QString& key);

    const QString path_;
    mutable std::mutex lock_;
    DefaultsValue::Dictionary stored_;
    DefaultsValue::Dictionary registered_;
    std::optional<QString> loadProblem_;
    bool keepDamagedFile_ = false;
    QFileSystemWatcher* watcher_ = nullptr;
};

} // namespace zavo
