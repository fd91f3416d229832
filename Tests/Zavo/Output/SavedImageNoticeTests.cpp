/*
 * Checks the notice shown after an image has been saved at three levels: the panel's geometry as a
 * pure function, the view alone with callbacks supplied by the test, and the notice inside the
 * running app. The view fixture stores completions instead of running them, so a test decides when
 * an action answers and how. The app fixture replaces the hook that opens a saved file with a
 * recorder whose answer the test sets. The app tests then follow one path: show the notice, press
 * a button, see the task window hidden and remembered, and bring it back with a resume.
 */
#include "../Shell/ShellTestSupport.h"
#include "Desktop/WindowLevel.h"
#include "Document/ImageDocument.h"
#include "GoldenImage.h"
#include "Kit/ActionButton.h"
#include "Output/OutputDestination.h"
#include "Output/SavedImageHandoff.h"
#include "Output/SavedImageNotice.h"
#include "Shell/SavedImageNotices.h"
#include "Workspace/WorkspaceWindow.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// The panel keeps 16 points from the right and top edges. A 1000 wide area gives x = 1000 - 400 -
// 16 = 584, and a 300 wide one shrinks the panel to 300 - 32 = 268. At 150 wide the width stops at
// 200 instead of shrinking further, so x = 150 - 200 - 16 = -66 and the panel sticks out on the
// left. With no area the result equals that of one 800 wide at the origin.
TEST(SavedImageNoticeFrameTest, SitsInTheTopRightCornerWithABoundedWidth) {
    struct Case {
        std::optional<QRect> visible;
        QRect frame;
    };
    for (const Case& entry :
         {Case{std::nullopt, QRect(384, 16, 400, 146)}, Case{QRect(0, 0, 150, 600), QRect(-66, 16, 200, 146)},
          Case{QRect(0, 0, 1000, 700), QRect(584, 16, 400, 146)},
          Case{QRect(1920, 30, 300, 1000), QRect(1920 + 300 - 268 - 16, 46, 268, 146)}}) {
        EXPECT_EQ(SavedImageNoticePanel::frame(entry.visible), entry.frame);
    }
}

struct NoticeViewFixture : ::testing::Test {
    NoticeViewFixture() {
        // Qt needs its application object before the first widget or pixmap is created, so this
        // comes before everything else.
        ensureWidgetApplication();
        path = folder.filePath("shot.png");
        // The 2:1 shape matters to the thumbnail test, which expects 160 × 80 from this file.
        QImage image(640, 320, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(path);
    }
    // The caller supplies the open action, while the reveal action is parked in `pending` and
    // close requests are counted. The callbacks capture the fixture, so the view must not outlive
    // it; the tests keep it in a local variable.
    std::unique_ptr<SavedImageNoticeView> make(SavedImageNoticeView::AsyncAction open) {
        return std::make_unique<SavedImageNoticeView>(
            path, [] { return false; }, nullptr, std::move(open),
            [this](SavedImageNoticeView::Completion completion) { pending.push_back(std::move(completion)); },
            [this] { ++closes; });
    }
    QTemporaryDir folder;
    QString path;
    // Completions that were handed out but not yet answered, in the order of the presses. Calling
    // one with true or false plays the end of the action.
    std::vector<SavedImageNoticeView::Completion> pending;
    int closes = 0;
};

TEST_F(NoticeViewFixture, OnePressAtATimeAndAFailureStaysOnScreen) {
    int opens = 0;
    auto view = make([&](SavedImageNoticeView::Completion completion) {
        ++opens;
        pending.push_back(std::move(completion));
    });
    EXPECT_EQ(view->objectName(), QStringLiteral("saved-image-notice"));
    EXPECT_EQ(view->title(), QStringLiteral("Image saved"));
    view->pressOpen();
    // The first open is still unanswered, so this press and the reveal after it must be dropped. A
    // reveal that got through would make `pending` two long.
    view->pressOpen();
    view->pressReveal();
    EXPECT_EQ(opens, 1);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_FALSE(view->openButton()->isEnabled());
    EXPECT_FALSE(view->revealButton()->isEnabled());

    // A failed answer ends the wait without closing: the title turns into the error text and the
    // buttons work again, which the reveal below relies on.
    pending[0](false);
    EXPECT_EQ(view->title(), QStringLiteral("The saved image could not be opened."));
    EXPECT_TRUE(view->hasInteracted());
    EXPECT_TRUE(view->openButton()->isEnabled());
    EXPECT_EQ(closes, 0);

    view->pressReveal();
    ASSERT_EQ(pending.size(), 2u);
    // Success is what asks for closing, through the callback that raises `closes`. The view itself
    // still exists, because the test owns it.
    pending[1](true);
    EXPECT_EQ(closes, 1);
}

TEST_F(NoticeViewFixture, ShowsASmallThumbnailOfTheFile) {
    auto view = make([](SavedImageNoticeView::Completion completion) { completion(true); });
    // Checked before any waiting: the label must have a picture from the start, even if the file's
    // own thumbnail arrives later.
    EXPECT_FALSE(view->thumbnail()->pixmap().isNull());
    ASSERT_TRUE(spinUntil([&] { return view->showsThumbnail(); }));
    // The limit applies to the longer side: 640 × 320 is scaled by 160 / 640 = 1/4 to 160 × 80. A
    // file that cannot be read gives a null image.
    const QImage thumbnail = SavedImageNoticeView::readThumbnail(path, 160);
    EXPECT_EQ(thumbnail.size(), QSize(160, 80));
    EXPECT_TRUE(SavedImageNoticeView::readThumbnail(folder.filePath("missing.png"), 160).isNull());
}

TEST_F(NoticeViewFixture, LooksAsItsReferencePicture) {
    auto view = make([](SavedImageNoticeView::Completion completion) { completion(true); });
    // Without this wait the picture could be taken before the thumbnail is in place, and the
    // comparison would depend on timing.
    ASSERT_TRUE(spinUntil([&] { return view->showsThumbnail(); }));
    view->resize(360, std::max(view->sizeHint().height(), view->minimumSizeHint().height()));
    // adjustSize may change the width as well, so the resize after it sets 360 again and keeps the
    // height at 120 or more.
    view->adjustSize();
    view->resize(360, std::max(view->height(), 120));
    view->show();
    QCoreApplication::processEvents();
    // Converting to one fixed pixel format keeps the comparison independent of the format that
    // grab happens to return.
    test::expectMatchesGolden(view->grab().toImage().convertToFormat(QImage::Format_ARGB32),
                              QStringLiteral("output/saved-image-notice"));
}

struct SavedImageAppFixture : ::testing::Test {
    SavedImageAppFixture() {
        // Stands in for the program that would open or reveal the file. It records each request
        // and reads `workspaceAnswers` at the time of the call, so a test can change the answer
        // while the notice is already up.
        shell.app().savedImages().savedImageWorkspace = [this](const QString& file, bool reveal) {
            asked.push_back({file, reveal});
            return workspaceAnswers;
        };
        path = shell.folder.filePath("saved.png");
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        image.save(path);
    }
    ~SavedImageAppFixture() override {
        // Loops over a separate list, so a document that leaves the registry while being deleted
        // does not disturb the iteration. This body runs before the members are destroyed, so the
        // app in `shell` still exists here.
        for (ImageDocument* document : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete document;
    }
    // Gives null both when the shared slot is empty and when its panel holds something other than
    // a notice, such as a plain toast.
    SavedImageNoticeView* notice() {
        QWidget* panel = shell.app().presentation().toastPanel();
        return panel ? panel->findChild<SavedImageNoticeView*>() : nullptr;
    }
    ImageDocument& openDocument() {
        QImage image(QSize(120, 80), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        ImageDocument& document =
            *shell.app().openings().openImageDocument(image, QStringLiteral("/tmp/source.png"));
        document.window()->show();
        return document;
    }
    // Presses a button of the notice and waits until its action has answered.
    void press(bool reveal) {
        SavedImageNoticeView* view = notice();
        ASSERT_TRUE(view);
        // A successful action closes the notice, which may delete the view during the wait. The
        // guard then turns null, and that counts as answered.
        QPointer<SavedImageNoticeView> guard(view);
        reveal ? view->pressReveal() : view->pressOpen();
        ASSERT_TRUE(spinUntil([&] { return !guard || !guard->actionInFlight(); }));
    }

    ShellFixture shell;
    QString path;
    std::vector<std::pair<QString, bool>> asked;
    bool workspaceAnswers = true;
};

TEST_F(SavedImageAppFixture, NoticeAndToastsShareOneSlot) {
    shell.app().toast(QStringLiteral("Image copied"));
    ASSERT_EQ(shell.toasts.shown.size(), 1u);
    // A guarded pointer, since the panel may be either hidden or already deleted once the notice
    // takes its place.
    QPointer<QWidget> toast = shell.app().presentation().toastPanel();
    shell.app().savedImages().showImageSaved(path, nullptr, nullptr, nullptr, nullptr);
    // The toast is hidden and let go.
    EXPECT_TRUE(!toast || toast->isHidden());
    ASSERT_TRUE(notice());
    QPointer<QWidget> panel = shell.app().presentation().toastPanel();
    EXPECT_EQ(panel->objectName(), QStringLiteral("saved-image-notice-panel"));
    EXPECT_TRUE(spinUntil([&] { return panel->isVisible(); }));

    shell.app().toast(QStringLiteral("Image copied"));
    // The slot must now hold a different panel. If the old one is already deleted, its guarded
    // pointer is null and this still proves that a toast is there.
    EXPECT_NE(shell.app().presentation().toastPanel(), panel.data());
    EXPECT_TRUE(!panel || panel->isHidden());
}

// A capture overlay covers its monitor without a frame and holds the focus, which makes the window manager
// stack it above every window it keeps on top: a notice shown over one must stay out of its stacking, and
// must not take the overlay's keyboard.
TEST_F(SavedImageAppFixture, NoticeStaysOutOfTheWindowManagersStackingAboveTheCaptureLevels) {
    shell.app().savedImages().showImageSaved(path, nullptr, nullptr, nullptr, nullptr);
    QPointer<QWidget> panel = shell.app().presentation().toastPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    // The native window handle exists only once the window has been created, hence the wait for
    // visibility first.
    ASSERT_TRUE(panel->windowHandle());
    const Qt::WindowFlags flags = panel->windowHandle()->flags();
    // This flag takes the window out of the window manager's control, so its stacking does not
    // depend on the manager's rules. The next one keeps the keyboard where it is.
    EXPECT_TRUE(flags.testFlag(Qt::BypassWindowManagerHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    for (const int level : {platform::WindowLevel::desktopOverlay, platform::WindowLevel::capturePanel,
                            platform::WindowLevel::aboveCapturePanel, platform::WindowLevel::desktopRecovery})
        EXPECT_GT(platform::WindowLevel::of(panel), level);
}

TEST_F(SavedImageAppFixture, OpeningHandsTheTaskOffAndResumeBringsItBack) {
    ImageDocument& document = openDocument();
    QWidget* window = document.window();
    auto destination = std::make_shared<OutputDestination>();
    // The shared pointer is moved into the call below, so the test keeps no owning reference. This
    // weak one shows whether the notice side still holds the destination.
    std::weak_ptr<OutputDestination> held = destination;
    shell.app().savedImages().showImageSaved(path, nullptr, std::move(destination), window,
                                             taskWindowContent(window));
    EXPECT_FALSE(held.expired());
    press(false);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(path, false));
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(shell.app().savedImages().savedImageExternalTask());

    EXPECT_TRUE(shell.app().savedImages().resumeSavedImageTask());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(shell.app().savedImages().savedImageExternalTask());
    // A resume uses up the remembered task, so a second one finds nothing and returns false.
    EXPECT_FALSE(shell.app().savedImages().resumeSavedImageTask());

    // The notice closed after its successful action, and released what it held.
    EXPECT_TRUE(spinUntil([&] {
        // Objects given to deleteLater are not reliably destroyed by nested event processing, so
        // their deletion is requested explicitly on each round of the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return held.expired();
    }));
}

TEST_F(SavedImageAppFixture, ComingBackBringsTheTaskBackOnlyWhenNoWindowOfTheProgramShows) {
    ImageDocument& document = openDocument();
    QWidget* window = document.window();
    shell.app().savedImages().showImageSaved(path, nullptr, nullptr, window, taskWindowContent(window));
    press(false);
    ASSERT_FALSE(window->isVisible());
    ASSERT_TRUE(shell.app().savedImages().savedImageExternalTask());

    // The user came back to another document: it stays in front and the task keeps waiting.
    QWidget* second = openDocument().window();
    ASSERT_TRUE(second->isVisible());
    // Called directly in place of a real switch back to the program, so the test does not depend
    // on the window system's focus.
    shell.app().activation().applicationDidBecomeActive();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(shell.app().savedImages().savedImageExternalTask());

    second->hide();
    shell.app().activation().applicationDidBecomeActive();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(shell.app().savedImages().savedImageExternalTask());
}

TEST_F(SavedImageAppFixture, RefusedHandOffsReportTheFailureAndPauseNothing) {
    ImageDocument& document = openDocument();
    QWidget* window = document.window();
    struct Case {
        const char* situation;
        std::function<void()> prepare;
        bool reveal;
    };
    QWidget* staleContent = new QWidget(); // a content view the window no longer shows
    const std::vector<Case> cases = {
        {"file deleted before reveal", [this] { QFile::remove(path); }, true},
        {"workspace cannot open", [this] { workspaceAnswers = false; }, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.situation);
        workspaceAnswers = true;
        shell.app().savedImages().showImageSaved(path, nullptr, nullptr, window, taskWindowContent(window));
        // Runs after the notice is shown and before the press, so the obstacle appears while the
        // notice is already on screen.
        entry.prepare();
        press(entry.reveal);
        ASSERT_TRUE(notice());
        EXPECT_EQ(notice()->title(), QStringLiteral("The saved image could not be opened."));
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(shell.app().savedImages().savedImageExternalTask());
    }
    // A source window showing other content by now is not paused either.
    QImage image(10, 10, QImage::Format_ARGB32);
    // The first case deleted this file, so it is written again before the next notice.
    image.save(path);
    shell.app().savedImages().showImageSaved(path, nullptr, nullptr, window, staleContent);
    press(false);
    EXPECT_EQ(notice()->title(), QStringLiteral("The saved image could not be opened."));
    EXPECT_TRUE(window->isVisible());
    delete staleContent;
}

TEST_F(SavedImageAppFixture, WindowOfNoTaskIsLeftAlone) {
    QWidget other;
    QWidget content(&other);
    other.show();
    // A window that belongs to no document has nothing to pause. The handoff still reports
    // success, but hides nothing and remembers no task; null pointers are accepted in the same
    // way.
    EXPECT_TRUE(shell.app().savedImages().handoffSavedImageToExternalApp(&other, &content, std::nullopt));
    EXPECT_TRUE(other.isVisible());
    EXPECT_FALSE(shell.app().savedImages().savedImageExternalTask());
    EXPECT_TRUE(shell.app().savedImages().handoffSavedImageToExternalApp(nullptr, nullptr, std::nullopt));
}

TEST_F(SavedImageAppFixture, ClosedTaskWindowMakesTheContextStale) {
    ImageDocument& document = openDocument();
    QWidget* window = document.window();
    ASSERT_TRUE(shell.app().savedImages().handoffSavedImageToExternalApp(window, taskWindowContent(window),
                                                                         std::nullopt));
    ASSERT_TRUE(shell.app().savedImages().savedImageExternalTask());
    // The task window goes away while its task is waiting. The resume must then report false and
    // leave no remembered task behind.
    document.closeDirectly();
    EXPECT_FALSE(shell.app().savedImages().resumeSavedImageTask());
    EXPECT_FALSE(shell.app().savedImages().savedImageExternalTask());
}

} // namespace
} // namespace zavo::test
