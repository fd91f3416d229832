/*
 * Supplies what surrounds an InstallTransaction: where the program is taken from and put, whether
 * administrator rights are needed, how the privileged run is started and answered, and in which
 * language texts appear. In that run requestPrivilegedReplace() starts the given executable
 * through the runner, runPrivileged() installs and writes an already translated message, and the
 * starting process throws that output as its own error. Several decisions take their inputs as
 * parameters and have a thin overload that fills in the real home folder, executable or languages.
 */
#include "Install/InstallerServices.h"

#include "Application/AppBundleLocation.h"
#include "Application/RunningAppCopies.h"
#include "Foundation/PlatformError.h"
#include "Install/BundleManifest.h"
#include "Install/InstallerFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStringDecoder>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Declared outside the namespace, so it links to a global symbol. The text must end in a zero
// byte, because configuredPublicKey() finds its length that way.
extern const char zavoInstallerPublicKeyPem[];

namespace zavo::installer {

namespace {

// The leading slash makes the match start at a folder boundary.
constexpr const char* installerExecutableSuffix = "/Contents/bin/zavo-installer";

struct ErrorTranslation {
    const char* english;
    const char* chinese;
    const char* thai;
};

// translatedError() compares whole messages, so a failure that has a path appended finds no row
// and is shown in English. Keep the array size equal to the number of rows: a surplus entry would
// hold null pointers, and comparing a message with one is undefined.
constexpr std::array<ErrorTranslation, 9> errorTranslations{{
    {InstallerFailure::identityUnverified, "应用身份无法验证，未替换原应用。",
     "ไม่สามารถตรวจสอบแอปได้ แอปเดิมยังคงอยู่"},
    {InstallerFailure::invalidVersion, "应用版本信息无效，未替换原应用。", "ข้อมูลเวอร์ชันแอปไม่ถูกต้อง"},
    {InstallerFailure::notRegularDirectory, "安装路径异常，未替换原应用。", "เส้นทางติดตั้งไม่ถูกต้อง แอปเดิมยังคงอยู่"},
    {InstallerFailure::pathNotSupported, "安装路径异常，未替换原应用。", "เส้นทางติดตั้งไม่ถูกต้อง แอปเดิมยังคงอยู่"},
    {InstallerFailure::newerInstalled, "已安装更高版本，无需安装此版本。", "ติดตั้งเวอร์ชันที่ใหม่กว่าแล้ว"},
    {InstallerFailure::stillRunning, "旧版仍在运行。请先保存内容并退出，再点重试。",
     "แอปเดิมยังเปิดอยู่ โปรดบันทึกงานและออก แล้วลองอีกครั้ง"},
    {InstallerFailure::installedChanged, "已安装的应用发生变化，请重试。原应用已保留。",
     "แอปที่ติดตั้งเปลี่ยนไป โปรดลองอีกครั้ง"},
    {InstallerFailure::contentsChanged, "安装包内容发生变化，请重新下载安装包。",
     "ตัวติดตั้งเปลี่ยนไป โปรดดาวน์โหลดใหม่"},
    {InstallerFailure::signatureUnverified, "安装包签名验证失败，未替换原应用。",
     "ไม่สามารถตรวจสอบลายเซ็นได้ แอปเดิมยังคงอยู่"},
}};

} // namespace

// The personal location is taken by position, so this depends on appInstallLocations() keeping it
// at index 1.
QString installTarget(InstallDestination destination, const QString& home) {
    const auto locations = platform::appInstallLocations(home);
    return destination == InstallDestination::allUsers ? QString::fromLatin1(systemTarget)
                                                       : locations[1].path;
}

QString installTarget(InstallDestination destination) {
    return installTarget(destination, QDir::homePath());
}

// The target is compared as text, so another spelling of the system path counts as a different
// place. For "/opt/Zavo.app" the folder tested is "/opt": if that is writable and nothing is
// installed, no rights are needed, but an existing copy the user cannot write still asks for them.
bool replaceNeedsPrivileges(const QString& target, const QString& system,
                            const std::function<bool(const QString&)>& itemExists,
                            const std::function<bool(const QString&)>& writable) {
    if (target != system)
        return false;
    return !writable(QFileInfo(system).path()) || (itemExists(target) && !writable(target));
}

bool needsPrivilegedReplace(const QString& target) {
    // A link there counts as an item, even one that leads nowhere: it is what would be replaced.
    const auto itemExists = [](const QString& path) {
        struct stat status {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
    };
    // Unlike lstat, access follows links and tests the real user. A link that leads nowhere
    // therefore exists but is not writable, which leads to the privileged path.
    const auto writable = [](const QString& path) {
        return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
    };
    return replaceNeedsPrivileges(target, QString::fromLatin1(systemTarget), itemExists, writable);
}

QString installerExecutable() {
    std::string target(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
    // readlink cuts a long path silently and adds no terminator, so a result that fills the buffer
    // may be incomplete and is treated as a failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return {};
    target.resize(static_cast<std::size_t>(length));
    return QFile::decodeName(QByteArray::fromStdString(target));
}

QString sourceBesideInstaller(const QString& executable) {
    if (!executable.startsWith(QLatin1Char('/')) ||
        !executable.endsWith(QLatin1String(installerExecutableSuffix)))
        return {};
    const QString bundle = executable.chopped(static_cast<qsizetype>(std::strlen(installerExecutableSuffix)));
    if (!bundle.endsWith(QLatin1String(".app")))
        return {};
    return QFileInfo(bundle).path() + QLatin1String("/Zavo.app");
}

QString sourceBesideInstaller() {
    return sourceBesideInstaller(installerExecutable());
}

QByteArray configuredPublicKey() {
    return BundleManifest::publicKeyOf(QByteArray(zavoInstallerPublicKeyPem));
}

// Nothing is returned, so a refused bundle can reach the caller only as an exception.
void verifyApplication(const QString& bundle) {
    BundleManifest::verify(bundle, QString::fromLatin1(applicationIdentifier), configuredPublicKey());
}

bool applicationIsRunning() {
    return !platform::runningAppCopies().empty();
}

InstallTransaction transaction() {
    return InstallTransaction(QString::fromLatin1(applicationIdentifier), verifyApplication,
                              applicationIsRunning);
}

void requestPrivilegedReplace(const QString& executable, const QString& runner) {
    if (executable.isEmpty())
        throw InstallerFailure(InstallerFailure::notRegularDirectory);
    QProcess process;
    // runPrivileged() may be given standard error as its error stream; merging the channels brings
    // such a message into the output read below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProgram(runner);
    process.setArguments({executable, QString::fromLatin1(privilegedArgument)});
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        throw PlatformError(PlatformError::posixDomain, ENOENT, process.errorString().toStdString());
    // Read to the end of the output, then wait: a runner that closed its output early is waited for
    // without spinning.
    QByteArray output;
    while (process.waitForReadyRead(-1))
        output += process.readAll();
    process.waitForFinished(-1);
    output += process.readAll();
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this conversion to QString, so hasError() means something only after
    // it. Stateless makes a character cut off at the end count as an error too.
    const QString decoded = decoder(output);
    if (decoder.hasError())
        throw InstallerFailure(InstallerFailure::installationFailed);
    throw InstallerFailure(decoded.toStdString());
}

bool isPrivilegedRequest(const QStringList& arguments) {
    return arguments.size() >= 2;
}

// A refused request returns 2 before anything is touched, while 1 means the transaction itself
// failed.
int runPrivileged(const QStringList& arguments, uid_t realUid, const QString& source, const QString& target,
                  const InstallTransaction& transaction, std::FILE* errors) {
    if (arguments.size() != 2 || arguments[1] != QLatin1String(privilegedArgument) || realUid != 0)
        return 2;
    try {
        transaction.install(source, target);
        return 0;
    } catch (const std::exception& error) {
        const QByteArray message = translatedError(error).toUtf8() + '\n';
        std::fwrite(message.constData(), 1, static_cast<std::size_t>(message.size()), errors);
        std::fflush(errors);
        return 1;
    }
}

// The order of the list decides, not the order of the tests: "fr-FR", "th-TH", "en-US" gives Thai,
// because the French tag matches nothing and the Thai one comes before the English one.
QString text(const char* english, const char* chinese, const char* thai, const QStringList& languages) {
    for (const QString& language : languages) {
        if (language.startsWith(QLatin1String("zh")))
            return QString::fromUtf8(chinese);
        if (language.startsWith(QLatin1String("th")))
            return QString::fromUtf8(thai);
        if (language.startsWith(QLatin1String("en")))
            return QString::fromUtf8(english);
    }
    return QString::fromUtf8(english);
}

QString text(const char* english, const char* chinese, const char* thai) {
    return text(english, chinese, thai, QLocale::system().uiLanguages());
}

QString translatedError(const std::exception& error, const QStringList& languages) {
    const std::string message = error.what();
    for (const ErrorTranslation& row : errorTranslations) {
        if (message == row.english)
            return text(row.english, row.chinese, row.thai, languages);
    }
    return QString::fromUtf8(message);
}

QString translatedError(const std::exception& error) {
    return translatedError(error, QLocale::system().uiLanguages());
}

} // namespace zavo::installer
