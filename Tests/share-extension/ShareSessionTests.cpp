/*
 * Drives ShareSession and its window inside the test process, with a recording function in place
 * of the real program start. A session stages its items on another thread, brings the result back
 * through the main thread's event loop, hands the files to the launch function, and reports its
 * status with the finished signal. Tests therefore have to keep the event loop running while they
 * wait, except where they hold it up to force an order of events. A last test compares the window
 * with stored images in three languages.
 */
#include "GoldenImage.h"
#include "Localization/Localizer.h"
#include "ShareSession.h"
#include "ShareWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace zavo::share {
namespace {

// Holds what the launch function records and the hook that sessions are given. Sessions point back
// to this fixture and its localizer, so they must not outlive it; the tests keep them as locals.
class ShareSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // A fixed language, since tests compare messages word for word.
        localizer.setChoice(LocaleChoice::english);
    }

    // A size of 0 or more changes the length after saving, so an enlarged file still begins with a
    // real PNG.
    QString writeImage(const QString& name, std::int64_t size = -1) {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        if (size >= 0) {
            EXPECT_TRUE(QFile::resize(path, size));
        }
        return path;
    }
    // Passing false for launches plays a program that fails to start. The executable is just a
    // path given to the session; no such file is needed.
    std::unique_ptr<ShareSession> makeSession(const QStringList& items, const QString& executable,
                                              bool launches = true) {
        ShareSession::Setup setup;
        setup.items = items;
        setup.root = root;
        setup.executable = executable;
        // The flag is captured by value because the function runs long after makeSession has
        // returned.
        setup.launch = [this, launches](const QString& program, const QStringList& arguments) {
            launched.append(program);
            handed = arguments;
            // The files are still in place when the program starts.
            for (const QString& path : arguments)
                EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
            return launches;
        };
        // Copied at this point, so a test has to set chunkCopied before it calls makeSession.
        setup.chunkCopied = chunkCopied;
        auto session = std::make_unique<ShareSession>(std::move(setup), localizer);
        session->window().show();
        return session;
    }
    // Runs the session to its end and returns its status.
    static std::optional<int> run(ShareSession& session) {
        // Connected before the start so that no signal is missed.
        QSignalSpy ended(&session, &ShareSession::finished);
        // Started twice on purpose: the second call must change nothing, which the first test
        // confirms by finding a single launch.
        session.start();
        session.start();
        // No status within 20 seconds gives an empty result, which equals neither 0 nor 1.
        if (!ended.wait(20000))
            return std::nullopt;
        return ended.takeFirst().at(0).toInt();
    }
    // Looks up to 400 times, 25 ms apart, so for about ten seconds. The wait runs the event loop;
    // a plain sleep would keep the result of the staging from ever arriving.
    static bool waitForError(ShareSession& session) {
        for (int i = 0; i < 400 && !session.window().showsError(); ++i)
            QTest::qWait(25);
        return session.window().showsError();
    }
    QStringList stageFolders() const {
        return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // None of these folders is made: the session finds the application from the text of the path
    // alone.
    QString bundleProgram() const {
        return folder.filePath(QStringLiteral("Zavo.app/Contents/PlugIns/zavo-share"));
    }

    // Declared before root, which is built from it.
    QTemporaryDir folder;
    QString root = folder.filePath(QStringLiteral("cache/SharedImages"));
    Localizer localizer;
    QStringList launched;
    QStringList handed;
    std::function<void(int, std::int64_t)> chunkCopied;
};

TEST_F(ShareSessionTest, HandsTheStagedFilesToTheProgramOfItsBundleOnce) {
    const QString one = writeImage(QStringLiteral("a.png"));
    const QString two = writeImage(QStringLiteral("b.png"));
    auto session = makeSession({one, two}, bundleProgram());
    EXPECT_EQ(session->window().message(), QStringLiteral("Opening image in Zavo…"));
    EXPECT_EQ(run(*session), 0);
    // The application is the folder three levels above the share program, and the program to start
    // is found below it in Contents/bin.
    EXPECT_EQ(launched, QStringList{folder.filePath(QStringLiteral("Zavo.app/Contents/bin/zavo"))});
    ASSERT_EQ(handed.size(), 2);
    EXPECT_EQ(QFileInfo(handed[0]).fileName(), QStringLiteral("1-a.png"));
    EXPECT_EQ(QFileInfo(handed[1]).fileName(), QStringLiteral("2-b.png"));
    // The main program keeps them; the window is gone and its closing cancels nothing any more.
    EXPECT_TRUE(session->isHandingOff());
    EXPECT_FALSE(session->window().isVisible());
    // Before the hand-off a close would remove the stage; now the files must survive it.
    session->window().close();
    EXPECT_TRUE(QFileInfo::exists(handed[0]));
}

TEST_F(ShareSessionTest, AFailedStartOrAMissingApplicationLeavesNothing) {
    const QString one = writeImage(QStringLiteral("a.png"));
    // A failed start ends the session by itself with status 1, without waiting for the user,
    // unlike the missing application below.
    auto failing = makeSession({one}, bundleProgram(), false);
    EXPECT_EQ(run(*failing), 1);
    EXPECT_EQ(launched.size(), 1);
    EXPECT_EQ(stageFolders(), QStringList());

    // Not three folders below an application bundle: the reason stays until the user closes it.
    auto loose = makeSession({one}, folder.filePath(QStringLiteral("Zavo.APP/Contents/PlugIns/zavo-share")));
    QSignalSpy ended(loose.get(), &ShareSession::finished);
    loose->start();
    ASSERT_TRUE(waitForError(*loose));
    EXPECT_EQ(
        loose->window().message(),
        QStringLiteral("The Zavo application could not be found. Install Zavo again with its installer."));
    EXPECT_EQ(stageFolders(), QStringList());
    // Still the one launch of the first session: without an application nothing is started.
    EXPECT_EQ(launched.size(), 1);
    EXPECT_TRUE(ended.isEmpty());
    // The click is handled at once, so the signal can be counted without waiting.
    loose->window().findChild<QPushButton*>(QStringLiteral("share-close"))->click();
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended.takeFirst().at(0).toInt(), 1);

    // A trailing slash is ignored. No application is found when the Contents level is missing,
    // when the folder's suffix is not exactly .app, when nothing stands before that suffix, or
    // when the path has too few levels.
    const std::vector<std::pair<QString, std::optional<QString>>> bundles = {
        {QStringLiteral("/opt/Zavo.app/Contents/PlugIns/zavo-share"), QStringLiteral("/opt/Zavo.app")},
        {QStringLiteral("/opt/Zavo.app/Contents/PlugIns/zavo-share/"), QStringLiteral("/opt/Zavo.app")},
        {QStringLiteral("/opt/Zavo.app/PlugIns/zavo-share"), std::nullopt},
        {QStringLiteral("/opt/Zavo.apps/Contents/PlugIns/zavo-share"), std::nullopt},
        {QStringLiteral("/.app/Contents/PlugIns/zavo-share"), std::nullopt},
        {QStringLiteral("zavo-share"), std::nullopt},
    };
    for (const auto& [executable, bundle] : bundles)
        EXPECT_EQ(ShareSession::containingApplication(executable), bundle) << executable.toStdString();
}

TEST_F(ShareSessionTest, RefusalsShowTheirTextWithACloseButton) {
    auto none = makeSession({}, bundleProgram());
    none->start();
    ASSERT_TRUE(waitForError(*none));
    EXPECT_EQ(none->window().message(), QStringLiteral("Select an image to open in Zavo."));

    // Thai is chosen to show that a system error is passed on as it is: the expected text stays
    // English.
    localizer.setChoice(LocaleChoice::thai);
    auto thai = makeSession({folder.filePath(QStringLiteral("missing.png"))}, bundleProgram());
    thai->start();
    ASSERT_TRUE(waitForError(*thai));
    // The system's reason, as the system words it.
    EXPECT_EQ(thai->window().message(), QStringLiteral("No such file or directory"));
    // Neither refusal got as far as starting the program.
    EXPECT_TRUE(launched.isEmpty());
}

TEST_F(ShareSessionTest, ClosingTheWindowWhileCopyingCancelsAndRemovesTheStage) {
    const QString small = writeImage(QStringLiteral("small.png"));
    const QString large = writeImage(QStringLiteral("large.png"), 4 << 20);
    // The two semaphores fix the order: the copying thread reports that it has reached the second
    // file, then stands still until the window has been closed. The close thus falls in the middle
    // of the copy, with the first file already staged.
    QSemaphore copying;
    QSemaphore closed;
    chunkCopied = [&](int index, std::int64_t) {
        if (index == 1) {
            copying.release();
            closed.acquire();
        }
    };
    auto session = makeSession({small, large}, bundleProgram());
    QSignalSpy ended(session.get(), &ShareSession::finished);
    session->start();
    // Waits for a limited time, so a copy that never reaches the second file fails the test
    // instead of hanging it.
    ASSERT_TRUE(copying.tryAcquire(1, 20000));
    session->window().close();
    // More than one permit, because the hook takes one for each further chunk of the large file
    // that is copied before the cancellation is noticed.
    closed.release(8);
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_EQ(ended.takeFirst().at(0).toInt(), 1);
    EXPECT_EQ(stageFolders(), QStringList());
    EXPECT_TRUE(launched.isEmpty());
}

TEST_F(ShareSessionTest, ClosingTheWindowAfterStagingButBeforeTheHandOffDiscardsTheStage) {
    const QString small = writeImage(QStringLiteral("small.png"));
    QSemaphore copied;
    chunkCopied = [&](int, std::int64_t) {
        copied.release();
    };
    auto session = makeSession({small}, bundleProgram());
    QSignalSpy ended(session.get(), &ShareSession::finished);
    session->start();
    // The staging ends while the main thread is busy, so its result waits in the queue behind the close.
    ASSERT_TRUE(copied.tryAcquire(1, 20000));
    // Unlike QTest::qWait this does not run the event loop, so the finished staging cannot be
    // delivered before the close on the next line. Half a second gives the other thread time to
    // end.
    QThread::msleep(500);
    session->window().close();
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_EQ(ended.takeFirst().at(0).toInt(), 1);
    // The copy had run to its end by itself, so here the session has to discard a complete stage.
    EXPECT_EQ(stageFolders(), QStringList());
    EXPECT_TRUE(launched.isEmpty());
}

TEST_F(ShareSessionTest, LooksInEveryLanguage) {
    const std::vector<std::pair<LocaleChoice, const char*>> languages = {
        {LocaleChoice::english, "en"}, {LocaleChoice::chinese, "zh"}, {LocaleChoice::thai, "th"}};
    for (const auto& [choice, code] : languages) {
        localizer.setChoice(choice);
        ShareWindow window(localizer);
        window.show();
        // Lets pending layout and paint events run before the window is grabbed.
        QCoreApplication::processEvents();
        EXPECT_EQ(window.size(), QSize(360, 120));
        // The code becomes part of the image's name, as in share/window-en.
        test::expectMatchesGolden(window.grab().toImage(), QStringLiteral("share/window-%1").arg(code));
        // The same window is reused, so this also covers the change from the progress view to the
        // error view.
        window.showError(QStringLiteral("The shared images are too large. Share fewer or smaller images."));
        QCoreApplication::processEvents();
        test::expectMatchesGolden(window.grab().toImage(), QStringLiteral("share/window-error-%1").arg(code));
    }
}

} // namespace
} // namespace zavo::share
