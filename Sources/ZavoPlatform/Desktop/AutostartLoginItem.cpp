/*
 * Manages an autostart entry as a file and judges its state from what is on disk, keeping no state
 * beyond the two paths. registerItem() builds the Exec value with execLine(), and status() reads
 * it back with programOfExecLine(), so the two must stay exact inverses for any path written here.
 * A change to the quoting in one needs the matching change in the other, or a registered entry
 * reads as notFound.
 */
#include "Desktop/AutostartLoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo::platform {

namespace {

// Entries are a few hundred bytes; anything far larger is not an entry this program wrote.
constexpr qint64 maximumEntryBytes = 64 * 1024;

struct EntryFields {
    QString exec;
    bool hidden = false;
    bool switchedOff = false;
};

// Reads just the three keys that status() needs, and just from the [Desktop Entry] group, since
// other groups may repeat the same key names. When a key occurs twice, the last one wins. Nothing
// is returned for a file that is too large or cannot be opened.
std::optional<EntryFields> readEntry(const QString& path) {
    QFile file(path);
    if (file.size() > maximumEntryBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    EntryFields fields;
    bool inMainGroup = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // The first equals sign splits the line, so a path such as /opt/a=b stays whole in the
        // value. Lines without a sign or without a key are skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inMainGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Exec"))
            fields.exec = value;
        else if (key == QLatin1String("Hidden"))
            fields.hidden = value == QLatin1String("true");
        else if (key == QLatin1String("X-GNOME-Autostart-enabled"))
            fields.switchedOff = value == QLatin1String("false");
    }
    return fields;
}

[[noreturn]] void fail(const char* what, int error) {
    throw LoginItemError(std::string(what) + ": " + std::strerror(error));
}

} // namespace

AutostartLoginItem::AutostartLoginItem(QString entryPath, QString programPath)
    : entryPath_(std::move(entryPath)), programPath_(std::move(programPath)) {}

AutostartLoginItem AutostartLoginItem::forThisProgram() {
    return {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                QStringLiteral("/autostart/zavo.desktop"),
            QCoreApplication::applicationFilePath()};
}

LoginItemStatus AutostartLoginItem::status() const {
    struct stat info {};
    const QByteArray path = QFile::encodeName(entryPath_);
    // lstat looks at the entry itself, so a link counts as not a regular file even when its target
    // is a good entry. A missing file means not registered, while other errors mean the entry
    // cannot be judged.
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT ? LoginItemStatus::notRegistered : LoginItemStatus::notFound;
    if (!S_ISREG(info.st_mode))
        return LoginItemStatus::notFound;
    const auto fields = readEntry(entryPath_);
    if (!fields)
        return LoginItemStatus::notFound;
    const QString program = programOfExecLine(fields->exec);
    const QFileInfo target(program);
    // The program is checked before the switches, so an entry that is both switched off and left
    // without its program reads as notFound.
    if (program.isEmpty() || !target.isFile() || !target.isExecutable())
        return LoginItemStatus::notFound;
    if (fields->hidden || fields->switchedOff)
        return LoginItemStatus::requiresApproval;
    return LoginItemStatus::enabled;
}

void AutostartLoginItem::registerItem() const {
    const QString folder = QFileInfo(entryPath_).absolutePath();
    if (!QDir().mkpath(folder))
        throw LoginItemError("The autostart folder cannot be created: " + folder.toStdString());
    // QSaveFile writes through a link to its target, so a link in the entry's place is removed first:
    // the new entry replaces it and nothing is written where it pointed.
    struct stat info {};
    const QByteArray path = QFile::encodeName(entryPath_);
    if (::lstat(path.constData(), &info) == 0 && !S_ISREG(info.st_mode) && ::unlink(path.constData()) != 0)
        fail("The autostart entry cannot be replaced", errno);
    QSaveFile file(entryPath_);
    // If no temporary file can be made, open() fails instead of writing over the old entry, which
    // would leave a half-written one after a crash.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw LoginItemError("The autostart entry cannot be written: " + file.errorString().toStdString());
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Zavo\nExec=") +
                          execLine(programPath_) +
                          QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    file.write(entry.toUtf8());
    // commit() also fails when an earlier write did, so the result of write() needs no check of
    // its own.
    if (!file.commit())
        throw LoginItemError("The autostart entry cannot be written: " + file.errorString().toStdString());
}

void AutostartLoginItem::unregisterItem() const {
    const QByteArray path = QFile::encodeName(entryPath_);
    // An entry that is already gone counts as removed, so calling this twice does no harm.
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        fail("The autostart entry cannot be removed", errno);
}

// Escapes in two layers. The path /a$b first becomes /a\$b, then /a\\$b once the backslash is
// doubled, and is put in quotes last.
QString AutostartLoginItem::execLine(const QString& program) {
    // Inside quotes the Exec value escapes ", `, $ and \ with a backslash; the value itself is a string
    // value, whose own escaping then doubles every backslash.
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    // Line feeds are replaced after the doubling; done earlier, the backslash of the new \n would
    // be doubled too and read back as a backslash and an n.
    quoted.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString AutostartLoginItem::programOfExecLine(const QString& exec) {
    // Undo the string-value escapes first, then read the first argument, quoted or not.
    QString value;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == QLatin1Char('\\') && i + 1 < exec.size()) {
            const QChar next = exec[++i];
            if (next == QLatin1Char('n'))
                value += QLatin1Char('\n');
            else if (next == QLatin1Char('s'))
                value += QLatin1Char(' ');
            else if (next == QLatin1Char('\\'))
                value += QLatin1Char('\\');
            else
                value += QLatin1Char('\\') + next;
        } else {
            value += exec[i];
        }
    }
    // An unquoted value ends at the first space, so "/usr/bin/app --quiet" gives /usr/bin/app.
    if (!value.startsWith(QLatin1Char('"')))
        return value.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    QString program;
    for (qsizetype i = 1; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            program += value[++i];
        } else if (value[i] == QLatin1Char('"')) {
            // The closing quote ends the program, and arguments after it are ignored.
            return program;
        } else {
            program += value[i];
        }
    }
    // No closing quote was found, so the value is unreadable, and status() turns the empty result
    // into notFound.
    return {};
}

} // namespace zavo::platform
