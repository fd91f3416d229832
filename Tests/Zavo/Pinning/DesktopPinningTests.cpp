/*
 * Checks how an encoded image becomes a sticker on the desktop: first the placement as a pure
 * function, then the asynchronous pin against a fake desktop. The fixture captures a target from
 * the desktop, and `pin` sends it along with the image and spins until the result arrives. Changes
 * made after the capture are what make the target stale. Outcomes are told apart by three signs: a
 * commit for success, a toast without an error for a refusal, and an error without a toast for
 * invalid bytes or cancellation.
 */
#include "AsyncTestSupport.h"
#include "History/CanvasHistory.h"
#include "KitTestSupport.h"
#include "Pinning/DesktopPinning.h"
#include "Pinning/StickerPlacement.h"
#include "Rendering/SceneRenderer.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace zavo {
namespace {

using namespace desktopPinning;

// The preferred corner is (50, 120), moved back as far as needed to keep the image on the display.
// The 300 × 2000 image is scaled by 900 / 2000 = 0.45 to 135 × 900, which leaves no room above, so
// y is 0. On the 420 wide display x becomes 420 - 400 = 20, and on the 100 × 100 one y becomes 100
// - 1 = 99. The 200 × 100 image keeps its size although there is room for more.
TEST(StickerPlacementTest, FitsTheDisplayAndNeverEnlarges) {
    struct Case {
        Size display;
        Size image;
        Rect frame;
    };
    const Case cases[] = {
        {{1440, 900}, {1000, 500}, {50, 120, 400, 200}},
        {{1440, 900}, {200, 100}, {50, 120, 200, 100}},
        {{1440, 900}, {300, 2000}, {50, 0, 135, 900}},
        // A display narrower than 50 points past the image pushes it to the left edge.
        {{420, 300}, {400, 100}, {20, 120, 400, 100}},
        {{100, 100}, {1, 1}, {50, 99, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.image.width << "x" << c.image.height);
        EXPECT_EQ(stickerPlacement::frame(c.display, c.image), c.frame);
    }
}

// Produces a really encoded image, for the tests that have to get past the validation of the
// bytes.
QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return SceneRenderer::encode(image);
}

// A desktop of one 1440 × 900 display whose state the test changes at will.
struct FakeDesktop : DesktopPinningSession {
    QUuid epoch = QUuid::createUuid();
    QUuid suspension = QUuid::createUuid();
    bool isPaused = false;
    bool busy = false;
    bool editingHistory = false;
    bool refusesShow = false;
    // Changes the display's state when the session is shown, as a session that has to redraw would.
    bool showChangesRevision = false;
    DesktopDisplay display{1, "screen", Rect(0, 0, 1440, 900)};
    // Only its address is used, as the identity of the display's model; the value has no meaning.
    int modelIdentity = 0;
    // Stands for the state of the display's canvas. Giving it a new value is how a test says that
    // something was drawn.
    QUuid shownRevision = QUuid::createUuid();
    Scene shown;
    int commits = 0;
    int selectTool = 0;
    QUuid selected;

    QUuid asyncInsertionEpoch() const override { return epoch; }
    QUuid suspensionEpoch() const override { return suspension; }
    bool active() const override { return true; }
    bool suspended() const override { return false; }
    bool paused() const override { return isPaused; }
    bool visible() const override { return true; }
    bool annotating() const override { return true; }
    bool finishInputs(bool) override { return true; }
    std::optional<DesktopDisplay> current() const override { return display; }
    void syncScreens(bool) override {}
    // Compares the whole display, so another display under the pointer makes an earlier capture
    // outdated.
    bool isDisplayCurrent(const DesktopDisplay& d) const override { return d == display; }
    const void* model(std::uint32_t) const override { return &modelIdentity; }
    QUuid revision(std::uint32_t) const override { return shownRevision; }
    std::map<std::uint32_t, QUuid> revisions() const override { return {{1, shownRevision}}; }
    bool canvasBusy(std::uint32_t) const override { return busy; }
    bool isEditingHistoryAction(std::uint32_t) const override { return editingHistory; }
    Scene scene(std::uint32_t) const override { return shown; }
    // Builds all three parts from the scene as it is now, so they agree with each other. The
    // journal is copied into `journals` before `own` is moved into the result.
    std::optional<Histories> histories(std::uint32_t display) const override {
        CanvasHistoryPersistence own = CanvasHistory(shown).persistence();
        DesktopSceneHistory session;
        session.includeDisplays({{display, shown}});
        DesktopSceneHistory::Journals journals;
        journals.emplace(display, own.journal);
        return Histories{std::move(own), std::move(session), std::move(journals)};
    }
    // The revision changes before the answer is given, so a target that was current before the
    // call can be stale after it.
    bool show(const std::optional<QUuid>&) override {
        if (showChangesRevision)
            shownRevision = QUuid::createUuid();
        return !refusesShow;
    }
    // Takes over the scene and issues a new revision, as any change of the canvas does. Targets
    // captured before a commit therefore no longer match.
    bool commit(std::uint32_t, const Scene& scene) override {
        ++commits;
        shown = scene;
        shownRevision = QUuid::createUuid();
        return true;
    }
    void chooseSelect() override { ++selectTool; }
    void select(std::uint32_t, const QUuid& id) override { selected = id; }
};

struct DesktopPinningTest : test::KitTest {
    DesktopPinningTest() {
        test::ensureApplication();
        // The capture is taken from an idle desktop and must succeed, as the result is
        // dereferenced without a check. A test that replaces `desktop` has to capture again.
        target = *DesktopInsertionTarget::capture(*desktop, std::nullopt);
    }

    // Pins `data` of `size` and waits for the outcome.
    void pin(QByteArray data = png(1000, 500), Size size = {1000, 500}) {
        Hooks hooks;
        // Reads the desktop and `documentsBusy` at each call instead of when the hook is made, so
        // changes during the pin are noticed.
        hooks.targetCurrent = [this] {
            return target.isCurrent(*desktop, std::nullopt, documentsBusy);
        };
        hooks.toast = [this](const QString& key) {
            toasts.append(key);
        };
        // Copied when `pin` starts, so a test must set `afterValidation` beforehand.
        hooks.afterValidation = afterValidation;
        // Clears the previous outcome, which lets a test call `pin` repeatedly in a loop. Without
        // it the wait below would end at once on the old `finished`.
        finished = false;
        inserted = false;
        error = nullptr;
        pinEncodedImage(desktop, Request{std::move(data), size, target, token, std::nullopt}, hooks, &context,
                        [this](AsyncResult<bool> result) {
                            finished = true;
                            // A refusal arrives as the value false, not as an error, so `inserted`
                            // and `error` have to be read together.
                            if (result.hasValue())
                                inserted = result.get();
                            else
                                error = result.error();
                        });
        // The callback writes to this fixture, so the helper waits for it before the test goes on.
        ASSERT_TRUE(test::spinUntil([this] { return finished; }));
    }

    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    DesktopInsertionTarget target;
    std::shared_ptr<OperationCancellation> token = OperationCancellation::make();
    QObject context;
    bool documentsBusy = false;
    std::function<void()> afterValidation;
    QStringList toasts;
    bool finished = false;
    bool inserted = false;
    std::exception_ptr error;
};

TEST_F(DesktopPinningTest, InsertsOneSelectedStickerPlacedOnTheDisplay) {
    pin();
    EXPECT_TRUE(inserted);
    EXPECT_TRUE(toasts.isEmpty());
    ASSERT_EQ(desktop->shown.stickers().size(), 1);
    const Sticker& sticker = desktop->shown.stickers()[0];
    // The 1000 × 500 image is scaled by 0.4 to 400 × 200 at the preferred corner, the same numbers
    // as in the first placement case.
    EXPECT_EQ(sticker.frame, Rect(50, 120, 400, 200));
    EXPECT_EQ(sticker.opacity, 1);
    EXPECT_TRUE(sticker.visible && sticker.includedInCapture && !sticker.locked);
    // The new sticker is last in the layer order and is also the selected one.
    EXPECT_EQ(desktop->shown.layerOrder().back(), sticker.id);
    EXPECT_EQ(desktop->selected, sticker.id);
    EXPECT_EQ(desktop->selectTool, 1);
    EXPECT_EQ(desktop->commits, 1);
}

// A change of the desktop at any of the three checks drops the sticker with one message.
TEST_F(DesktopPinningTest, StaleSnapshotIsRefused) {
    struct Case {
        const char* what;
        // Runs after the target is captured and before the pin starts, while `afterValidation`
        // runs in the middle of the pin. Which of the two a case fills decides when the change
        // happens.
        std::function<void(DesktopPinningTest&)> before;
        std::function<void(DesktopPinningTest&)> afterValidation;
    };
    const Case cases[] = {
        {"drawn on before the pin", [](auto& t) { t.desktop->shownRevision = QUuid::createUuid(); }, {}},
        {"paused before the pin", [](auto& t) { t.desktop->isPaused = true; }, {}},
        {"a document canvas busy", [](auto& t) { t.documentsBusy = true; }, {}},
        {"the display canvas busy", [](auto& t) { t.desktop->busy = true; }, {}},
        {"drawn on during the preparation",
         {},
         [](auto& t) {
             t.desktop->shownRevision = QUuid::createUuid();
         }},
        // Ended and started again: the same display, but a new insertion epoch.
        {"the session restarted",
         {},
         [](auto& t) {
             t.desktop->epoch = QUuid::createUuid();
         }},
        {"another display under the pointer",
         {},
         [](auto& t) {
             t.desktop->display = DesktopDisplay{2, "other", Rect(1440, 0, 800, 600)};
         }},
        // Only the check inside the commit sees this one.
        {"changed while the session shows", [](auto& t) { t.desktop->showChangesRevision = true; }, {}},
        {"the session refuses to show", [](auto& t) { t.desktop->refusesShow = true; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a new desktop, because the flags set by the one before would still
        // apply. The target has to be captured from this new object, and before `before` changes
        // it.
        desktop = std::make_shared<FakeDesktop>();
        target = *DesktopInsertionTarget::capture(*desktop, std::nullopt);
        token = OperationCancellation::make();
        documentsBusy = false;
        toasts.clear();
        if (c.before)
            c.before(*this);
        // An empty function must stay empty. Wrapped in a lambda it would look callable, and
        // calling it would throw std::bad_function_call.
        afterValidation = c.afterValidation
                              ? std::function<void()>([this, f = c.afterValidation] { f(*this); })
                              : std::function<void()>();
        pin();
        EXPECT_FALSE(inserted);
        // Being outdated is an expected outcome, so it is reported by the single toast and not as
        // an error.
        EXPECT_FALSE(error);
        EXPECT_EQ(toasts, QStringList({desktopChanged}));
        EXPECT_TRUE(desktop->shown.stickers().isEmpty());
        EXPECT_EQ(desktop->commits, 0);
    }
}

TEST_F(DesktopPinningTest, RefusesImagesItCannotPlace) {
    struct Case {
        const char* what;
        qsizetype bytes;
        Size size;
        bool editingHistory;
        QString toast;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The bytes are plain 'x' characters and no image, yet these cases end in a toast and not in
    // an error. The checks of length, size and history editing thus come before the bytes are
    // validated.
    const Case cases[] = {
        {"one byte over 64 MiB", maximumBytes + 1, {10, 10}, false, undecodable},
        {"zero width", 10, {0, 10}, false, undecodable},
        {"negative height", 10, {10, -1}, false, undecodable},
        {"not a number", 10, {nan, 10}, false, undecodable},
        {"infinite", 10, {10, infinity}, false, undecodable},
        {"a past action being edited", 10, {10, 10}, true, historyEdit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        toasts.clear();
        // Assigned for each case, so the flag does not carry over. The target can be reused,
        // because no case commits and the revision stays the same.
        desktop->editingHistory = c.editingHistory;
        pin(QByteArray(c.bytes, 'x'), c.size);
        EXPECT_FALSE(inserted);
        EXPECT_EQ(toasts, QStringList({c.toast}));
        EXPECT_EQ(desktop->commits, 0);
    }
}

TEST_F(DesktopPinningTest, ExactlySixtyFourMebibytesPassesTheSizeCheck) {
    // Past the size check the bytes are validated as an image, and these are none.
    pin(QByteArray(maximumBytes, 'x'), {10, 10});
    // The limit itself is allowed: 64 × 1024 × 1024 = 67,108,864 bytes pass, and one more is
    // refused with a toast in the test above. Here the error without a toast shows that the pin
    // got as far as the validation.
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(error);
    EXPECT_EQ(desktop->commits, 0);
}

TEST_F(DesktopPinningTest, CancelledBeforeTheCommitInsertsNothing) {
    // Cancels from inside the pin, when the image has been validated but not yet committed. This
    // proves that the token is looked at again after the validation.
    afterValidation = [this] {
        token->cancel();
    };
    pin();
    EXPECT_FALSE(inserted);
    ASSERT_TRUE(error);
    // The cancellation travels as a stored exception, so it is thrown again here to check its
    // type.
    EXPECT_THROW(std::rethrow_exception(error), CancellationError);
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(desktop->commits, 0);
}

} // namespace
} // namespace zavo
