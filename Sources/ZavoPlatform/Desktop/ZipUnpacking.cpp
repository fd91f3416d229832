#include "Desktop/ZipUnpacking.h"

#include "Foundation/PlatformError.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace zavo::platform {

namespace {

constexpr const char* unpackDomain = "zavo.unpack";

[[noreturn]] void fail(int code, const QString& reason) {
    throw PlatformError(unpackDomain, code, reason.toStdString());
}

} // namespace

QString unpackZipBesideIt(const QString& archive) {
    const QFileInfo file(archive);
    const QString program = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (program.isEmpty())
        fail(1, QStringLiteral("unzip is not installed"));
    QTemporaryDir staging(file.absolutePath() + QStringLiteral("/.") + file.completeBaseName() +
                          QStringLiteral(".unpacking-XXXXXX"));
    if (!staging.isValid())
        fail(2, QStringLiteral("cannot create a folder beside ") + archive);
    QProcess unzip;
    unzip.setProcessChannelMode(QProcess::MergedChannels);
    // Quiet, never asking: an entry that would overwrite another is a damaged archive, not a question.
    unzip.start(program, {QStringLiteral("-q"), QStringLiteral("-n"), file.absoluteFilePath(),
                          QStringLiteral("-d"), staging.path()});
    if (!unzip.waitForFinished(-1) || unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0)
        fail(3, QStringLiteral("cannot unpack ") + archive + QStringLiteral(": ") +
                    QString::fromLocal8Bit(unzip.readAll()).trimmed());
    QString target = file.absolutePath() + u'/' + file.completeBaseName();
    for (int number = 2; QFileInfo::exists(target); ++number)
        target = file.absolutePath() + u'/' + file.completeBaseName() + u' ' + QString::number(number);
    if (!QDir().rename(staging.path(), target))
        fail(4, QStringLiteral("cannot move the unpacked folder to ") + target);
    staging.setAutoRemove(false);
    return target;
}

} // namespace zavo::platform
