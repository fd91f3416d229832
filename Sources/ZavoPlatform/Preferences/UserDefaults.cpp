/*
 * Keeps typed preferences in memory and in one versioned JSON file. Reads go through object(),
 * which looks at the stored values and then at the registered ones, under one mutex. Changes go
 * through replaceStored(), which builds a changed copy, has write() put it on disk and only then
 * makes it current, so memory does not run ahead of the file. Once a watch is set, takeUpFile()
 * brings in changes made outside and announces the keys that differ. Notices go out after the
 * mutex is released.
 */
#include "Preferences/UserDefaults.h"

#include "Application/NotificationCenter.h"
#include "Application/PlatformInfo.h"
#include "Foundation/Json.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo {

namespace {

// Written into the file and required on reading, so raising it makes readFile() reject files
// already on disk unless that check learns to accept them.
constexpr int fileVersion = 1;

// The file tags every value with its type, since JSON alone cannot tell data from text, a date from a
// number, or 1.0 from 1 once a hand edit has passed over it.
Json encodeNumber(double value) {
    // JSON has no literal for NaN or the infinities, so they travel as the strings that
    // decodeNumber() accepts.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    return value;
}

double decodeNumber(const Json& value) {
    if (value.is_number())
        return value.get<double>();
    if (value == "nan")
        return std::nan("");
    if (value == "inf")
        return HUGE_VAL;
    if (value == "-inf")
        return -HUGE_VAL;
    throw std::invalid_argument("number");
}

// Wraps a value in an object with one member named after its type, at every depth: an array of 1
// and true becomes {"array": [{"integer": 1}, {"bool": true}]}.
Json encode(const DefaultsValue& value) {
    switch (value.type()) {
    case DefaultsValue::Type::boolean:
        return {{"bool", *value.boolean()}};
    case DefaultsValue::Type::integer:
        return {{"integer", *value.integer()}};
    case DefaultsValue::Type::real:
        return {{"real", encodeNumber(*value.real())}};
    case DefaultsValue::Type::string:
        return {{"string", value.string()->toStdString()}};
    case DefaultsValue::Type::data:
        return {{"data", value.data()->toBase64().toStdString()}};
    case DefaultsValue::Type::date:
        return {{"date", encodeNumber(value.date()->sinceReferenceDate)}};
    case DefaultsValue::Type::array: {
        Json items = Json::array();
        for (const DefaultsValue& item : *value.array())
            items.push_back(encode(item));
        return {{"array", std::move(items)}};
    }
    case DefaultsValue::Type::dictionary: {
        Json members = Json::object();
        for (const auto& [key, member] : *value.dictionary())
            members[key.toStdString()] = encode(member);
        return {{"dictionary", std::move(members)}};
    }
    }
    throw std::invalid_argument("type");
}

DefaultsValue::Dictionary decodeDictionary(const Json& members);

// Throws when the tag and the JSON type do not match, and nothing up to readFile() catches it, so
// one bad value rejects the whole file. {"integer": 1.0} fails, for instance, because 1.0 is not
// an integer in JSON.
DefaultsValue decode(const Json& tagged) {
    if (!tagged.is_object() || tagged.size() != 1)
        throw std::invalid_argument("value");
    const auto only = tagged.begin();
    const std::string& tag = only.key();
    const Json& value = only.value();
    if (tag == "bool" && value.is_boolean())
        return value.get<bool>();
    // 9223372036854775807 is the largest whole number accepted; 9223372036854775808 is refused.
    if (tag == "integer" && value.is_number_integer()) {
        // A whole number past the signed 64-bit range would come back as another number entirely.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw std::invalid_argument("integer");
        return value.get<std::int64_t>();
    }
    if (tag == "real")
        return decodeNumber(value);
    if (tag == "string" && value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (tag == "data" && value.is_string()) {
        auto bytes = QByteArray::fromBase64Encoding(QByteArray::fromStdString(value.get<std::string>()),
                                                    QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes)
            throw std::invalid_argument("data");
        return *bytes;
    }
    if (tag == "date")
        return Date{decodeNumber(value)};
    if (tag == "array" && value.is_array()) {
        DefaultsValue::Array items;
        for (const Json& item : value)
            items.push_back(decode(item));
        return items;
    }
    if (tag == "dictionary")
        return decodeDictionary(value);
    throw std::invalid_argument("value");
}

DefaultsValue::Dictionary decodeDictionary(const Json& members) {
    if (!members.is_object())
        throw std::invalid_argument("dictionary");
    DefaultsValue::Dictionary values;
    for (auto member = members.begin(); member != members.end(); ++member)
        values.emplace(QString::fromStdString(member.key()), decode(member.value()));
    return values;
}

// write() may take only part of the buffer, so the loop goes on from `done`: after 60 of 100
// bytes, the next call starts at offset 60 with 40 left.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The folder that holds the file; a folder created here is private to the user.
bool ensureFolder(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return true;
}

// The values stored in the file at `path`; throws when it cannot be read as a whole.
DefaultsValue::Dictionary readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    const Json document = json::parse(file.readAll(), "unreadable defaults");
    const Json* version = json::optional(document, "version");
    // The type is checked before the number is fetched. A missing, fractional or different version
    // counts as unreadable, and the constructor then treats the file as damaged.
    if (!version || !version->is_number_integer() || version->get<std::int64_t>() != fileVersion)
        throw std::invalid_argument("unknown defaults version");
    return decodeDictionary(json::required(document, "values", "missing values"));
}

} // namespace

UserDefaults::UserDefaults(QString filePath, QObject* parent) : QObject(parent), path_(std::move(filePath)) {
    QFile file(path_);
    if (!file.exists())
        return;
    try {
        stored_ = readFile(path_);
    } catch (const std::exception& error) {
        stored_.clear();
        loadProblem_ = QString::fromUtf8(error.what());
        keepDamagedFile_ = true;
        qWarning("The preferences in %s could not be read (%s); they are kept aside and not overwritten.",
                 qPrintable(path_), error.what());
    }
}

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults(standardFilePath());
    // The watch needs the application's event loop; defaults used before it exists are not watched.
    static const bool watching = [] {
        // Evaluated once, at the first call: if no application object exists then, later calls do
        // not start the watch either. watchFile() can still be called directly.
        if (!QCoreApplication::instance())
            return false;
        defaults.watchFile();
        return true;
    }();
    (void)watching;
    return defaults;
}

void UserDefaults::watchFile() {
    if (watcher_)
        return;
    const QString folder = QFileInfo(path_).absolutePath();
    if (!ensureFolder(folder))
        return;
    watcher_ = new QFileSystemWatcher(this);
    // Writers replace the file by renaming a new one over it, which ends a watch of the file itself:
    // the folder tells of every replacement.
    watcher_->addPath(folder);
    // The file has its own watch for writers that change it in place, which the folder's watch
    // does not report.
    if (QFile::exists(path_))
        watcher_->addPath(path_);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &UserDefaults::takeUpFile);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &UserDefaults::takeUpFile);
}

void UserDefaults::takeUpFile() {
    // A rename over the file ended its watch, so it is set again before reading; a write that
    // lands during the read then still gives a notice.
    if (watcher_ && QFile::exists(path_) && !watcher_->files().contains(path_))
        watcher_->addPath(path_);
    // A deleted file leaves the values in memory as they are, and the next change writes them all
    // out again.
    if (!QFile::exists(path_))
        return;
    DefaultsValue::Dictionary next;
    try {
        next = readFile(path_);
    } catch (const std::exception&) {
        // Half written by a writer that does not rename, or damaged: its next write is taken up.
        return;
    }
    QStringList changedKeys;
    {
        std::lock_guard guard(lock_);
        // The program's own writes trigger the watch too, and comparing with stored_ keeps them
        // from being announced twice. With a=1, b=2 in memory and a=1, b=3, c=4 in the file, b and
        // c are announced.
        for (const auto& [key, value] : next) {
            const auto current = stored_.find(key);
            if (current == stored_.end() || !(current->second == value))
                changedKeys.append(key);
        }
        for (const auto& [key, value] : stored_)
            if (!next.contains(key))
                changedKeys.append(key);
        stored_ = std::move(next);
        loadProblem_.reset();
        // The file at path_ reads as a whole now, so the next write may replace it without moving
        // it aside.
        keepDamagedFile_ = false;
    }
    for (const QString& key : changedKeys)
        announce(key);
}

// Call it without holding lock_: std::mutex is not recursive, so a directly connected slot that
// reads through object() would deadlock. The new value is already in stored_ by then.
void UserDefaults::announce(const QString& key) {
    emit changed(key);
    NotificationCenter::defaultCenter().post(didChangeNotification, this, {{QStringLiteral("key"), key}});
}

QString UserDefaults::standardFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + '/' +
           platform::applicationIdentifier() + "/defaults.json";
}

std::optional<QString> UserDefaults::loadProblem() const {
    std::lock_guard guard(lock_);
    return loadProblem_;
}

// Returns a copy taken under the lock, so the caller can keep it while another thread changes the
// key.
std::optional<DefaultsValue> UserDefaults::object(const QString& key) const {
    std::lock_guard guard(lock_);
    if (const auto stored = stored_.find(key); stored != stored_.end())
        return stored->second;
    if (const auto registered = registered_.find(key); registered != registered_.end())
        return registered->second;
    return std::nullopt;
}

bool UserDefaults::set(const QString& key, const DefaultsValue& value) {
    return replaceStored(key, value);
}

bool UserDefaults::removeObject(const QString& key) {
    return replaceStored(key, std::nullopt);
}

bool UserDefaults::replaceStored(const QString& key, const std::optional<DefaultsValue>& value) {
    {
        std::lock_guard guard(lock_);
        const auto current = stored_.find(key);
        // Only stored values count here: setting a key to its registered fallback still stores it,
        // while removing a key that has only a fallback succeeds with no write and no notice.
        const bool unchanged =
            value ? current != stored_.end() && current->second == *value : current == stored_.end();
        if (unchanged)
            return true;
        // Works on a copy, so that a failed write leaves stored_ as it was. The lock stays held
        // during the disk write, so two threads setting values cannot lose each other's change.
        DefaultsValue::Dictionary next = stored_;
        if (value)
            next.insert_or_assign(key, *value);
        else
            next.erase(key);
        if (!write(next))
            return false;
        stored_ = std::move(next);
    }
    announce(key);
    return true;
}

void UserDefaults::registerDefaults(const DefaultsValue::Dictionary& defaults) {
    std::lock_guard guard(lock_);
    for (const auto& [key, value] : defaults)
        registered_.insert_or_assign(key, value);
}

// Expects lock_ to be held, since it reads and clears keepDamagedFile_. The new contents go to a
// temporary file first, so a reader never meets a half-written one.
bool UserDefaults::write(const DefaultsValue::Dictionary& values) {
    Json members = Json::object();
    for (const auto& [key, value] : values)
        members[key.toStdString()] = encode(value);
    const Json document = {{"version", fileVersion}, {"values", std::move(members)}};
    const QByteArray bytes = QByteArray::fromStdString(document.dump(1, '\t')) + '\n';

    const QString folder = QFileInfo(path_).absolutePath();
    if (!ensureFolder(folder)) {
        qWarning("The preferences folder %s could not be created.", qPrintable(folder));
        return false;
    }
    const QByteArray target = QFile::encodeName(path_);
    if (keepDamagedFile_) {
        QString aside = path_ + ".damaged";
        // Takes the first free name, .damaged, then .damaged-2, then .damaged-3, so files set
        // aside earlier are kept.
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = path_ + ".damaged-" + QString::number(n);
        // ENOENT is accepted, because a file that has vanished leaves nothing to keep.
        if (::rename(target.constData(), QFile::encodeName(aside).constData()) != 0 && errno != ENOENT) {
            qWarning("The unreadable preferences %s could not be moved aside.", qPrintable(path_));
            return false;
        }
        keepDamagedFile_ = false;
    }

    // Created beside the target because rename() works only within one file system; mkostemp()
    // puts the final name into this buffer in place of the X's.
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        qWarning("The preferences %s could not be written: %s", qPrintable(path_), std::strerror(errno));
        return false;
    }
    // The contents are flushed before the rename; otherwise a crash could leave the new name on an
    // empty or partial file.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close() stands first so that the descriptor is closed even after a failure.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok) {
        qWarning("The preferences %s could not be written: %s", qPrintable(path_), std::strerror(errno));
        ::unlink(temporary.constData());
        return false;
    }
    // Make the new name durable too.
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

// A key with neither a stored nor a registered value reads as false, and as 0 in the two numeric
// reads below.
bool UserDefaults::boolForKey(const QString& key) const {
    const auto value = object(key);
    return value && value->toBool();
}

std::int64_t UserDefaults::integerForKey(const QString& key) const {
    const auto value = object(key);
    return value ? value->toInteger() : 0;
}

double UserDefaults::doubleForKey(const QString& key) const {
    const auto value = object(key);
    return value ? value->toDouble() : 0;
}

std::optional<QString> UserDefaults::stringForKey(const QString& key) const {
    const auto value = object(key);
    return value ? value->toString() : std::nullopt;
}

std::optional<QByteArray> UserDefaults::dataForKey(const QString& key) const {
    const auto value = object(key);
    return value ? value->data() : std::nullopt;
}

std::optional<DefaultsValue::Array> UserDefaults::arrayForKey(const QString& key) const {
    const auto value = object(key);
    if (!value || !value->array())
        return std::nullopt;
    return *value->array();
}

std::optional<DefaultsValue::Dictionary> UserDefaults::dictionaryForKey(const QString& key) const {
    const auto value = object(key);
    if (!value || !value->dictionary())
        return std::nullopt;
    return *value->dictionary();
}

} // namespace zavo
