#include "E2EDocumentSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace zavo::test {
namespace {

const QString bundle = QStringLiteral(ZAVO_E2E_BUNDLE);
const QString installerProgram = QStringLiteral(ZAVO_E2E_INSTALLER);
const QString signTool = QStringLiteral(ZAVO_E2E_SIGN_BUNDLE);
const QString fixtures = QStringLiteral(ZAVO_FIXTURES_DIR);

bool run(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return ok;
}

QString shortVersion(const QString& app) {
    QFile file(app + QStringLiteral("/Contents/Info.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("CFBundleShortVersionString").toString();
}

// The update package as it is published: the built program signed with the tests' key, and the
// installer in its own bundle beside it.
QString makePackage(const E2EHarness& session) {
    const QString package = session.home() + QStringLiteral("/Downloads/Zavo-package");
    QDir().mkpath(package + QStringLiteral("/ZavoInstaller.app/Contents/bin"));
    QString output;
    if (!run(QStringLiteral("cp"), {QStringLiteral("-a"), bundle, package + QStringLiteral("/Zavo.app")},
             &output))
        ADD_FAILURE() << output.toStdString();
    if (!run(signTool,
             {package + QStringLiteral("/Zavo.app"),
              fixtures + QStringLiteral("/Installer/throwaway-private.pem"),
              fixtures + QStringLiteral("/Installer/throwaway-public.pem")},
             &output))
        ADD_FAILURE() << output.toStdString();
    const QString installer = package + QStringLiteral("/ZavoInstaller.app/Contents/bin/zavo-installer");
    if (!QFile::copy(installerProgram, installer))
        ADD_FAILURE() << "cannot copy the installer";
    return package;
}

void writeVersion(const QString& app, const QString& version) {
    QFile info(app + QStringLiteral("/Contents/Info.json"));
    if (!info.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write the information of " << app.toStdString();
    info.write(
        QStringLiteral(
            R"({"CFBundleIdentifier":"zavo.orvik.app","CFBundleShortVersionString":"%1","CFBundleVersion":"1"})")
            .arg(version)
            .toUtf8());
}

// A copy of the program of `version` in the personal applications folder, itself in `folder` of the home
// folder; its location.
QString installCopy(const E2EHarness& session, const QString& version = QStringLiteral("0.0.9"),
                    const QString& folder = QStringLiteral("Applications")) {
    const QString applications = session.home() + QLatin1Char('/') + folder;
    QDir().mkpath(applications);
    const QString app = applications + QStringLiteral("/Zavo.app");
    QString output;
    if (!run(QStringLiteral("cp"), {QStringLiteral("-a"), bundle, app}, &output))
        ADD_FAILURE() << output.toStdString();
    writeVersion(app, version);
    return app;
}

// An older copy of the program in the personal applications folder; its location.
QString installOlderCopy(const E2EHarness& session) {
    return installCopy(session);
}

// The processes running the program from `app`, found by their executable.
QList<pid_t> processesOf(const QString& app) {
    QList<pid_t> found;
    const QString executable = QFileInfo(app + QStringLiteral("/Contents/bin/zavo")).canonicalFilePath();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (number && QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget() == executable)
            found.append(pid);
    }
    return found;
}

// Whether `done` holds within `timeoutMs`, asked every 100 ms.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

// How long a sanitized program may take to start, answer or quit on a busy two-core machine.
constexpr int slowProgramMs = 60000;

E2EHarness::Options withWindowManager() {
    E2EHarness::Options options;
    options.windowManager = true;
    return options;
}

struct InstallerRun {
    QProcess* process = nullptr;
    QString window;
};

// Starts the installer of `package`, asks it to install into the preselected personal folder and answers
// "Quit and continue" in its question about the running copy.
void installAndQuitTheRunningCopy(E2EHarness& session, const QString& package, InstallerRun& run) {
    run.process = session.start(package + QStringLiteral("/ZavoInstaller.app/Contents/bin/zavo-installer"),
                                {}, documentLogging());
    const auto window = session.waitForWindow("^Install Zavo$", slowProgramMs);
    ASSERT_TRUE(window.has_value()) << session.output(run.process).toStdString();
    run.window = *window;
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", run.window}), 0);
    ASSERT_EQ(session.xdotool({"key", "Return"}), 0);
    // The question comes once the package is verified, which reads every file of it.
    std::optional<QString> question;
    waitUntil(
        [&] {
            for (const QString& shown : session.findWindows("^Install Zavo$"))
                if (shown != run.window)
                    question = shown;
            return question.has_value();
        },
        slowProgramMs);
    ASSERT_TRUE(question.has_value()) << session.output(run.process).toStdString();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *question}), 0);
    ASSERT_EQ(session.xdotool({"key", "Return"}), 0);
}

TEST(InstallerWindow, AskedCopyQuitsAndTheInstalledNewCopyOpens) {
    if (QFileInfo::exists(QStringLiteral("/opt/Zavo.app")))
        GTEST_SKIP() << "a copy for all users is installed: the personal folder is not preselected";
    E2EHarness session(withWindowManager());
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString package = makePackage(session);
    const QString app = installOlderCopy(session);
    QProcess* old = session.start(app + QStringLiteral("/Contents/bin/zavo"));
    ASSERT_TRUE(session.waitForWindow("^Zavo$", slowProgramMs).has_value())
        << session.output(old).toStdString();

    InstallerRun installer;
    ASSERT_NO_FATAL_FAILURE(installAndQuitTheRunningCopy(session, package, installer));
    EXPECT_TRUE(session.waitForExit(old, slowProgramMs)) << session.output(old).toStdString();
    ASSERT_GE(waitForLogLine(session, installer.process, "status Installed successfully."), 0)
        << session.output(installer.process).toStdString();
    EXPECT_EQ(shortVersion(app), QStringLiteral("0.1.0"));
    EXPECT_TRUE(QDir(session.home() + QStringLiteral("/Applications"))
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
                QStringList{"Zavo.app"});
    // The new copy opens from its new place; it runs on its own, so it is ended here by its id.
    EXPECT_TRUE(session.waitForWindow("^Zavo$", slowProgramMs).has_value());
    QList<pid_t> opened;
    waitUntil(
        [&] {
            opened = processesOf(app);
            return !opened.isEmpty();
        },
        slowProgramMs);
    EXPECT_EQ(opened.size(), 1);
    for (const pid_t pid : opened)
        ::kill(pid, SIGTERM);
    // The new copy's windows going away move the window manager's focus, so the installer is
    // activated only once they are gone, and again if a key still landed elsewhere.
    EXPECT_TRUE(waitUntil([&] { return processesOf(app).isEmpty(); }, slowProgramMs));
    // Done ends the installer.
    bool ended = false;
    for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
        // Once the window has gone (the installer ending slowly) there is nothing to activate.
        if (session.xdotool({"windowactivate", "--sync", installer.window}) == 0)
            session.xdotool({"key", "Return"});
        ended = session.waitForExit(installer.process, slowProgramMs / 4);
    }
    EXPECT_TRUE(ended) << session.output(installer.process).toStdString();
}

TEST(InstallerWindow, UnsavedWorkKeepsItWaitingAndCancelLeavesTheOldCopy) {
    if (QFileInfo::exists(QStringLiteral("/opt/Zavo.app")))
        GTEST_SKIP() << "a copy for all users is installed: the personal folder is not preselected";
    E2EHarness session(withWindowManager());
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString package = makePackage(session);
    const QString app = installOlderCopy(session);
    const QString picture = writePlainPicture(session, "picture.png", QColor(30, 160, 90));
    QProcess* old = session.start(app + QStringLiteral("/Contents/bin/zavo"), {picture}, documentLogging());
    const auto document = session.waitForWindow("^picture\\*? — Zavo$", slowProgramMs);
    ASSERT_TRUE(document.has_value()) << session.output(old).toStdString();
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *document}), 0);
    const auto frame = windowFrame(session, *document);
    ASSERT_TRUE(frame.has_value());
    const QRect image = shownPicture(session, *frame, QColor(30, 160, 90));
    ASSERT_EQ(image.size(), QSize(400, 300));
    const QPoint from = image.topLeft() + QPoint(40, 40);
    ASSERT_EQ(dragOnScreen(session, from, from + QPoint(150, 60)), 0);
    ASSERT_GE(waitForLogLine(session, old, "document picture objects 1"), 0)
        << session.output(old).toStdString();

    InstallerRun installer;
    ASSERT_NO_FATAL_FAILURE(installAndQuitTheRunningCopy(session, package, installer));
    // The copy asks about its unsaved work and stays; the installer keeps waiting.
    EXPECT_TRUE(session.waitForWindow("^There are unsaved projects$", slowProgramMs).has_value());
    ASSERT_GE(waitForLogLine(session, installer.process, "status Waiting for the previous version to quit."),
              0);
    QThread::msleep(1500);
    EXPECT_EQ(session.output(installer.process).indexOf("status Installing"), -1);
    ASSERT_EQ(session.xdotool({"windowactivate", "--sync", installer.window}), 0);
    ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
    EXPECT_GE(waitForLogLine(session, installer.process,
                             "status Installation cancelled. The previous app was not replaced."),
              0)
        << session.output(installer.process).toStdString();
    EXPECT_EQ(old->state(), QProcess::Running);
    EXPECT_EQ(shortVersion(app), QStringLiteral("0.0.9"));
    EXPECT_EQ(session.output(installer.process).indexOf("status Installing"), -1);
}

// A copy that ignores the request to quit and ends later; meanwhile a newer copy takes the installed
// one's place. The installation goes on once the copy is gone and refuses to replace the newer copy. The
// test ends the copy itself: one that ended after a fixed time could be gone before the installer looked.
TEST(InstallerWindow, AnInstalledCopyReplacedDuringTheWaitIsLeftAlone) {
    if (QFileInfo::exists(QStringLiteral("/opt/Zavo.app")))
        GTEST_SKIP() << "a copy for all users is installed: the personal folder is not preselected";
    E2EHarness session(withWindowManager());
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    const QString package = makePackage(session);
    const QString app = session.home() + QStringLiteral("/Applications/Zavo.app");
    QDir().mkpath(app + QStringLiteral("/Contents/bin"));
    writeVersion(app, QStringLiteral("0.0.9"));
    ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")),
                            app + QStringLiteral("/Contents/bin/zavo")));
    QProcess* stubborn = session.start(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral("trap '' TERM; exec '%1/Contents/bin/zavo' 600").arg(app)});

    InstallerRun installer;
    ASSERT_NO_FATAL_FAILURE(installAndQuitTheRunningCopy(session, package, installer));
    ASSERT_GE(waitForLogLine(session, installer.process, "status Waiting for the previous version to quit."),
              0)
        << session.output(installer.process).toStdString();
    ASSERT_TRUE(QDir().rename(app, app + QStringLiteral(".moved")));
    const QString newer = installCopy(session, QStringLiteral("9.0"));
    // It ignores the request to quit: only a kill ends it.
    session.stop(stubborn, 100);
    EXPECT_TRUE(session.waitForExit(stubborn, slowProgramMs));
    ASSERT_GE(waitForLogLine(session, installer.process, "status A newer version is already installed."), 0)
        << session.output(installer.process).toStdString();
    EXPECT_EQ(shortVersion(newer), QStringLiteral("9.0"));
    EXPECT_EQ(session.output(installer.process).indexOf(QStringLiteral("status Installed")), -1);
}

// A package or a destination the transaction refuses ends in its message and "Retry"; the installed
// copy stays as it was.
TEST(InstallerWindow, RefusedInstallationsLeaveTheInstalledCopy) {
    if (QFileInfo::exists(QStringLiteral("/opt/Zavo.app")))
        GTEST_SKIP() << "a copy for all users is installed: the personal folder is not preselected";
    struct Case {
        const char* name;
        std::function<void(const QString& package, const E2EHarness& session)> spoil;
        const char* message; // empty: the file system's own message
        const char* installed = "0.0.9";
    };
    const Case cases[] = {
        {"missing source",
         [](const QString& package, const E2EHarness&) {
             QDir(package + QStringLiteral("/Zavo.app")).removeRecursively();
         },
         ""},
        {"unsigned source",
         [](const QString& package, const E2EHarness&) {
             QDir(package + QStringLiteral("/Zavo.app/Contents/_CodeSignature")).removeRecursively();
         },
         "The application signature could not be verified."},
        {"tampered source",
         [](const QString& package, const E2EHarness&) {
             QFile extra(package + QStringLiteral("/Zavo.app/Contents/Resources/extra.txt"));
             ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
             extra.write("added after signing");
         },
         "The application signature could not be verified."},
        {"newer copy installed",
         [](const QString&, const E2EHarness& session) {
             writeVersion(session.home() + QStringLiteral("/Applications/Zavo.app"), QStringLiteral("9.0"));
         },
         "A newer version is already installed.", "9.0"},
        {"applications folder is a link",
         [](const QString&, const E2EHarness& session) {
             const QString applications = session.home() + QStringLiteral("/Applications");
             ASSERT_TRUE(QDir(applications).removeRecursively());
             installCopy(session, QStringLiteral("0.0.9"), QStringLiteral("Elsewhere"));
             ASSERT_TRUE(QFile::link(session.home() + QStringLiteral("/Elsewhere"), applications));
         },
         "The installation path is not supported."},
    };
    E2EHarness session(withWindowManager());
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(session.home() + QStringLiteral("/Downloads")).removeRecursively();
        QDir(session.home() + QStringLiteral("/Applications")).removeRecursively();
        QFile::remove(session.home() + QStringLiteral("/Applications"));
        QDir(session.home() + QStringLiteral("/Elsewhere")).removeRecursively();
        const QString package = makePackage(session);
        const QString app = installCopy(session);
        ASSERT_NO_FATAL_FAILURE(c.spoil(package, session));
        QProcess* installer =
            session.start(package + QStringLiteral("/ZavoInstaller.app/Contents/bin/zavo-installer"), {},
                          documentLogging());
        const auto window = session.waitForWindow("^Install Zavo$", slowProgramMs);
        ASSERT_TRUE(window.has_value()) << session.output(installer).toStdString();
        ASSERT_EQ(session.xdotool({"windowactivate", "--sync", *window}), 0);
        ASSERT_EQ(session.xdotool({"key", "Return"}), 0);
        const qsizetype checked = waitForLogLine(session, installer, "status Verifying installer…\n");
        ASSERT_GE(checked, 0) << session.output(installer).toStdString();
        const qsizetype failed = waitForLogLine(session, installer, "status ", checked);
        ASSERT_GE(failed, 0) << session.output(installer).toStdString();
        const QString log = session.output(installer);
        const QString shown = log.mid(failed).section(QLatin1Char('\n'), 0, 0);
        if (*c.message)
            EXPECT_EQ(shown.toStdString(), c.message);
        else
            EXPECT_FALSE(shown.isEmpty());
        EXPECT_EQ(log.indexOf(QStringLiteral("status Installing")), -1);
        EXPECT_EQ(shortVersion(app), QString::fromLatin1(c.installed));
        EXPECT_EQ(
            QDir(QFileInfo(app).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Zavo.app"});
        // Idle again: Escape is Cancel, which ends the installer.
        ASSERT_EQ(session.xdotool({"key", "Escape"}), 0);
        EXPECT_TRUE(session.waitForExit(installer, slowProgramMs));
    }
}

} // namespace
} // namespace zavo::test
