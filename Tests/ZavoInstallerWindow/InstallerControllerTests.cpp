/*
 * Drives the installer's controller and window through their states, with FakeInstaller in place
 * of the real services, so nothing is installed and no program is asked to quit. A test sets up
 * `fake`, builds the controller with `make` or `reach`, and uses `settle` to run the event loop
 * until a state arrives. Background work runs on the global thread pool and can be held at a gate,
 * while the wait for running copies follows a fake clock that the test advances. Tests with
 * several cases call TearDown themselves between rounds, before `fake` is replaced.
 */
#include "GoldenImage.h"
#include "InstallerWindowTestSupport.h"
#include "Window/InstallerWindow.h"

#include <QMessageBox>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace zavo::installer::test {
namespace {

using zavo::test::spinUntil;

// Indexed by the fake's language: 0 English, 1 Chinese, 2 Thai.
const char* const quitAndContinue[] = {"Quit and continue", "退出并继续", "ออกและดำเนินการต่อ"};

class InstallerControllerTest : public ::testing::Test {
protected:
    void SetUp() override { zavo::test::ensureApplication(); }

    void TearDown() override {
        // Workers held at a gate must finish before their fakes go.
        for (auto* gate : {fake.preflightGate.get(), fake.installGate.get()})
            if (gate)
                gate->open();
        // The gates must be open by now, or this would wait forever. Events the workers left
        // behind are handled next, while the controller still exists. The whole sequence may run
        // twice, since tests call it before the framework does.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        controller.reset();
    }

    InstallerController& make() {
        // The new controller is built before an earlier one is destroyed, so two exist for a
        // moment if a test calls this again without TearDown.
        controller = std::make_unique<InstallerController>(fake.locations(), fake.services());
        return *controller;
    }

    // Shown and active, so that its keys reach it.
    void showActive() {
        controller->show();
        QApplication::setActiveWindow(&controller->window());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&controller->window()));
    }

    // State changes come through the event loop, so this keeps it running until the state is
    // reached. A timeout leaves only this function, and prints the state and status where the
    // controller got stuck.
    void settle(InstallerState state) {
        ASSERT_TRUE(spinUntil([&] { return controller->state() == state; }))
            << "state " << int(controller->state()) << " status " << statusOf(*controller).toStdString();
    }

    void answerAlert(bool proceed) {
        ASSERT_TRUE(spinUntil([&] { return controller->alert() != nullptr; }));
        QMessageBox* alert = controller->alert();
        // The button is recognised by its text in the current language. With `proceed` the
        // matching one is clicked, without it the first that does not match, which is Cancel.
        for (QAbstractButton* button : alert->buttons())
            if ((button->text() == QString::fromUtf8(quitAndContinue[fake.language])) == proceed) {
                button->click();
                break;
            }
    }

    // Drives a fresh controller into `state`.
    void reach(InstallerState state) {
        make();
        switch (state) {
        // A controller is ready as soon as it is built, so nothing is started.
        case InstallerState::ready:
            return;
        case InstallerState::checking:
            // Holds the worker inside the check, which would otherwise pass too quickly to be
            // observed. The gate for replacing does the same for the installation.
            fake.preflightGate = std::make_shared<zavo::test::Gate>();
            break;
        case InstallerState::asking:
        case InstallerState::waiting:
        case InstallerState::cancelled:
            // A test may have set its own list of running copies before calling, and that list is
            // kept.
            if (fake.running.empty())
                fake.running = {{42, FakeInstaller::user}};
            break;
        case InstallerState::replacing:
            fake.installGate = std::make_shared<zavo::test::Gate>();
            break;
        case InstallerState::failed:
            fake.preflightFailure = "A newer version is already installed.";
            break;
        case InstallerState::done:
            break;
        }
        controller->start();
        // Waiting is reached only through the question, and cancelled only through waiting, so
        // each stage must have settled before the next step is taken.
        if (state == InstallerState::waiting || state == InstallerState::cancelled) {
            settle(InstallerState::asking);
            answerAlert(true);
        }
        if (state == InstallerState::cancelled) {
            settle(InstallerState::waiting);
            controller->cancelInstallation();
        }
        settle(state);
    }

    // Declared before the controller and therefore destroyed after it, because the controller's
    // services work on this object.
    FakeInstaller fake;
    std::unique_ptr<InstallerController> controller;
};

TEST_F(InstallerControllerTest, EnablesTheControlsOfEachState) {
    struct Row {
        InstallerState state;
        bool destination, reopen, install;
        const char* installTitle;
        bool cancel, cancelShown, closeButton, spinner;
        const char* status;
    };
    const char* note = "Running apps will be asked to quit before replacing. Unsaved work stays protected.";
    const char* waitingNote =
        "Waiting for the previous version to quit. Save your work in that app, then quit it.";
    // While asking, the window has its idle controls back but still shows the text of the check.
    // When done, Cancel stays enabled but is hidden, and the install button has become "Done".
    const Row rows[] = {
        {InstallerState::ready, true, true, true, "Install / Upgrade", true, true, true, false, note},
        {InstallerState::checking, false, false, false, "Install / Upgrade", false, true, false, true,
         "Verifying installer…"},
        {InstallerState::asking, true, true, true, "Install / Upgrade", true, true, true, false,
         "Verifying installer…"},
        {InstallerState::waiting, false, false, false, "Install / Upgrade", true, true, false, true,
         waitingNote},
        {InstallerState::replacing, false, false, false, "Install / Upgrade", false, true, false, true,
         "Installing…"},
        {InstallerState::failed, true, true, true, "Retry", true, true, true, false,
         "A newer version is already installed."},
        {InstallerState::cancelled, true, true, true, "Install / Upgrade", true, true, true, false,
         "Installation cancelled. The previous app was not replaced."},
        {InstallerState::done, false, false, true, "Done", true, false, true, false,
         "Installed successfully. Your settings, history and projects have been kept."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.state));
        // Each row starts from default settings, so a gate or failure set for one state does not
        // reach the next.
        fake = {};
        reach(row.state);
        const InstallerController& c = *controller;
        EXPECT_EQ(control<QComboBox>(c, "installer-destination")->isEnabled(), row.destination);
        EXPECT_EQ(control<QCheckBox>(c, "installer-reopen")->isEnabled(), row.reopen);
        auto* install = control<QPushButton>(c, "installer-install");
        EXPECT_EQ(install->isEnabled(), row.install);
        EXPECT_EQ(install->text().toStdString(), row.installTitle);
        auto* cancel = control<QPushButton>(c, "installer-cancel");
        EXPECT_EQ(cancel->isEnabled(), row.cancel);
        // Asks whether the button itself was hidden. Visibility would also depend on whether the
        // window is shown.
        EXPECT_EQ(!cancel->isHidden(), row.cancelShown);
        EXPECT_EQ(static_cast<InstallerWindow&>(c.window()).closeButtonEnabled(), row.closeButton);
        EXPECT_EQ(control<InstallerSpinner>(c, "installer-progress")->isRunning(), row.spinner);
        EXPECT_EQ(statusOf(c).toStdString(), row.status);
        TearDown();
    }
}

TEST_F(InstallerControllerTest, QuittingIsRefusedWithABeepWhileBusy) {
    reach(InstallerState::checking);
    EXPECT_FALSE(controller->requestQuit());
    EXPECT_FALSE(controller->window().close());
    controller->cancelInstallation();
    // Three attempts to leave were made, and they give two beeps and no quit.
    EXPECT_EQ(fake.beeps, 2);
    EXPECT_EQ(fake.quits, 0);
    // Once released, the installation still runs to its end, so the refused attempts did not
    // disturb it.
    fake.preflightGate->open();
    settle(InstallerState::done);
    // Idle: the close button and Cancel end the program; after success so does "Done".
    EXPECT_TRUE(controller->requestQuit());
    controller->start();
    EXPECT_EQ(fake.quits, 2);
}

TEST_F(InstallerControllerTest, CancelInTheQuitQuestionShowsTheLaunchNoteAgain) {
    reach(InstallerState::asking);
    answerAlert(false);
    // Declining the question leads back to ready and not to cancelled, so the status is the note
    // shown at launch. No copy was asked to quit.
    settle(InstallerState::ready);
    EXPECT_EQ(statusOf(*controller).toStdString(),
              "Running apps will be asked to quit before replacing. Unsaved work stays protected.");
    EXPECT_TRUE(fake.asked.empty());
    EXPECT_EQ(fake.installs, 0);
}

TEST_F(InstallerControllerTest, WaitsForTheCopiesOfThisUserAndInstallsOnceTheyAreGone) {
    // Copy 43 belongs to user 0, so only 42 and 44 are asked to quit.
    fake.running = {{42, FakeInstaller::user}, {43, 0}, {44, FakeInstaller::user}};
    reach(InstallerState::asking);
    answerAlert(true);
    settle(InstallerState::waiting);
    EXPECT_EQ(fake.asked, (std::vector<RunningCopy>{{42, FakeInstaller::user}, {44, FakeInstaller::user}}));
    // After 0.6 seconds the copies are still listed and the wait goes on. They are then removed,
    // and another 0.5 seconds is enough for their absence to be noticed.
    fake.clock->advance(0.6);
    EXPECT_EQ(controller->state(), InstallerState::waiting);
    fake.running.clear();
    fake.clock->advance(0.5);
    // Checked before the event loop runs again: Cancel is disabled as soon as the copies are found
    // gone, not only once the installation ends.
    EXPECT_FALSE(control<QPushButton>(*controller, "installer-cancel")->isEnabled());
    settle(InstallerState::done);
    EXPECT_EQ(fake.installs, 1);
    // No timer may outlive the wait, or it could act on a finished installation.
    EXPECT_EQ(fake.clock->pending(), 0);
}

TEST_F(InstallerControllerTest, AWaitThatRunsOutOrIsCancelledReplacesNothing) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        fake = {};
        reach(InstallerState::waiting);
        if (cancel) {
            // The key goes to the window only if it is shown and active, which the other branch
            // does not need.
            showActive();
            fake.clock->advance(30);
            QTest::keyClick(&controller->window(), Qt::Key_Escape);
            EXPECT_EQ(controller->state(), InstallerState::cancelled);
            // The copies disappear and far more than the time limit passes, yet the status stays,
            // so neither the check for copies nor the limit is still running.
            fake.running.clear();
            fake.clock->advance(200);
            EXPECT_EQ(statusOf(*controller).toStdString(),
                      "Installation cancelled. The previous app was not replaced.");
        } else {
            // The limit lies at about 120 seconds: at 119.9 the controller still waits, and 0.2
            // later, at 120.1, it has failed.
            fake.clock->advance(119.9);
            EXPECT_EQ(controller->state(), InstallerState::waiting);
            fake.clock->advance(0.2);
            EXPECT_EQ(controller->state(), InstallerState::failed);
            EXPECT_EQ(statusOf(*controller).toStdString(),
                      "The previous app is still open. Save and quit it, then retry. Nothing was replaced.");
            EXPECT_EQ(control<QPushButton>(*controller, "installer-install")->text().toStdString(), "Retry");
        }
        EXPECT_EQ(fake.installs, 0);
        EXPECT_EQ(fake.clock->pending(), 0);
        TearDown();
    }
}

TEST_F(InstallerControllerTest, ReportsTheOutcomeOfTheReplacement) {
    struct Case {
        bool privileged;
        std::optional<QString> backup;
        bool reopen;
        bool opens;
        int installs, privilegedRuns;
        QStringList started;
        const char* status;
    };
    const QString opened = QStringLiteral("/opt/Zavo.app/Contents/bin/zavo");
    const char* success = "Installed successfully. Your settings, history and projects have been kept.";
    const std::string withBackup = std::string(success) + "\nPrevious app backup: /opt/.zavo-previous-1";
    const std::string withHint = std::string(success) + "\nOpen the new app from Applications.";
    // In the third row the attempt to open is recorded although it fails, and the hint is added.
    // In the second nothing is to be opened, so there is no hint, only the backup's path.
    const Case cases[] = {
        {false, std::nullopt, true, true, 1, 0, {opened}, success},
        {false, QStringLiteral("/opt/.zavo-previous-1"), false, true, 1, 0, {}, withBackup.c_str()},
        {false, std::nullopt, true, false, 1, 0, {opened}, withHint.c_str()},
        // The privileged run has no backup to report and opens nothing itself.
        {true, QStringLiteral("/opt/.zavo-previous-1"), true, true, 0, 1, {opened}, success},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        fake = {};
        fake.privileged = c.privileged;
        fake.backup = c.backup;
        fake.openSucceeds = c.opens;
        make();
        control<QCheckBox>(*controller, "installer-reopen")->setChecked(c.reopen);
        showActive();
        // Return presses the install button, so the installation starts from the keyboard as a
        // user would start it.
        QTest::keyClick(&controller->window(), Qt::Key_Return);
        settle(InstallerState::done);
        EXPECT_EQ(fake.installs, c.installs);
        EXPECT_EQ(fake.privilegedRuns, c.privilegedRuns);
        EXPECT_EQ(fake.started, c.started);
        EXPECT_EQ(statusOf(*controller).toStdString(), c.status);
        EXPECT_EQ(controller->installedLocation(), QStringLiteral("/opt/Zavo.app"));
        TearDown();
    }
}

TEST_F(InstallerControllerTest, AFailedReplacementOffersRetry) {
    fake.installFailure =
        "Installation failed. The previous application is preserved at: /opt/.zavo-previous-2";
    make();
    controller->start();
    settle(InstallerState::failed);
    EXPECT_EQ(statusOf(*controller).toStdString(), fake.installFailure);
    // The fake looks at its failure on every run, so clearing it lets the same controller succeed
    // on the second attempt.
    fake.installFailure.clear();
    control<QPushButton>(*controller, "installer-install")->click();
    settle(InstallerState::done);
    // Retry begins with the check again and does not resume at the replacement.
    EXPECT_EQ(fake.preflights, 2);
}

TEST_F(InstallerControllerTest, TheVersionLineShowsEvenWithoutAVersion) {
    struct Case {
        int language;
        QString version;
        const char* line;
    };
    // An empty version leaves its place empty, which is why two spaces stand before the dot.
    const Case cases[] = {
        {0, QStringLiteral("2.1"), "Version 2.1 · Your settings, history and projects are kept."},
        {0, QString(), "Version  · Your settings, history and projects are kept."},
        {1, QStringLiteral("2.1"), "V.2.1 · 保留设置、历史记录和工程。"},
        {2, QString(), "เวอร์ชัน  · เก็บการตั้งค่า ประวัติ และโปรเจกต์ไว้"},
    };
    // Nothing is started here, so no worker has to be waited for between rounds.
    for (const Case& c : cases) {
        fake.language = c.language;
        fake.version = c.version;
        make();
        EXPECT_EQ(control<QLabel>(*controller, "installer-version")->text().toStdString(), c.line);
    }
}

TEST_F(InstallerControllerTest, LooksTheSameInItsMainStates) {
    const char* languages[] = {"en", "zh", "th"};
    const char* failures[] = {"A newer version is already installed.", "已安装更高版本，无需安装此版本。",
                              "ติดตั้งเวอร์ชันที่ใหม่กว่าแล้ว"};
    // Three languages and four states give twelve pictures, named like "InstallerWindow/ready-en".
    for (int language = 0; language < 3; ++language) {
        for (const auto& [state, name] :
             {std::pair{InstallerState::ready, "ready"}, std::pair{InstallerState::waiting, "waiting"},
              std::pair{InstallerState::done, "done"}, std::pair{InstallerState::failed, "failed"}}) {
            SCOPED_TRACE(name);
            fake = {};
            fake.language = language;
            // A long path without spaces, shown when done, tests how the status text fits into the
            // window.
            fake.backup =
                QStringLiteral("/home/u/Applications/.zavo-previous-5E0C0A3B-47E1-4D34-9E55-37D1F1C4B0A2");
            // `reach` would set the English message, and the fake's text is shown as it stands, so
            // the failure is set here in the language of the picture.
            if (state == InstallerState::failed) {
                make();
                fake.preflightFailure = failures[language];
                controller->start();
                settle(state);
            } else {
                reach(state);
            }
            // A moving spinner would make the picture depend on the moment it was taken.
            control<InstallerSpinner>(*controller, "installer-progress")->freeze();
            const QImage picture = controller->window().grab().toImage();
            // Compares pixels, so a screen scale other than 1 fails here before the picture is
            // compared.
            ASSERT_EQ(picture.size(), QSize(InstallerWindow::width, InstallerWindow::height));
            zavo::test::expectMatchesGolden(
                picture, QStringLiteral("InstallerWindow/%1-%2")
                             .arg(QLatin1String(name), QLatin1String(languages[language])));
            TearDown();
        }
    }
}

} // namespace
} // namespace zavo::installer::test
