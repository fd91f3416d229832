/*
 * Checks the desktop annotation toolbar from its sizing arithmetic up to rendered pictures. The
 * plain tests call the layout and menu-position functions with numbers alone; the fixture tests
 * build a ToolPanel over fake displays, a fake host and in-memory defaults, then drive it through
 * the session controller. The controller owns the panel, so a test works with a reference that
 * lasts until the next panel or a null one is handed over. Screen geometry, pointer and stored
 * defaults are fixture state that a test changes before it builds, refreshes or rescues the panel.
 * The parameterised suite at the end compares grabbed pictures with stored references.
 */
#include "CanvasHistoryTestSupport.h"
#include "Desktop/DesktopToolbar.h"
#include "Desktop/DesktopToolbarLayout.h"
#include "Desktop/DesktopToolbarSurface.h"
#include "DesktopTestSupport.h"
#include "Foundation/ProgramNames.h"
#include "GoldenImage.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "KitTestSupport.h"
#include "Properties/AnnotationPropertyBar.h"
#include "Workspace/TaskCommands.h"

#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// Stands in for the application around the toolbar. Each command is written to `calls` as a short
// line of text, so a test can compare the commands, their arguments and their order in one list.
class FakeToolbarHost : public DesktopToolbarHost {
public:
    // Both references are kept, not copied, so the center and the defaults must outlive this host
    // and the toolbar that uses it.
    FakeToolbarHost(NotificationCenter& center, DefaultsStore& defaults)
        : center_(center), defaults_(defaults) {}
    NotificationCenter& notifications() override { return center_; }
    DefaultsStore& defaults() override { return defaults_; }
    // Flags are logged as 1 or 0 and a missing screen as -1: a region capture on display 1 reads
    // "capture 1 1", and a capture of the whole screen with no display given reads "capture 0 -1".
    void capture(bool region, std::optional<std::uint32_t> screen) override {
        calls << QStringLiteral("capture %1 %2").arg(region).arg(screen ? int(*screen) : -1);
    }
    void exportAnnotations(bool copy) override { calls << QStringLiteral("export %1").arg(copy); }
    void saveDesktop() override { calls << QStringLiteral("save"); }
    void presentDesktopPage() override { calls << QStringLiteral("page"); }
    // Read at the moment of the call, so a test can flip `switchable` while a menu is already
    // built and see the same action behave differently.
    bool canSwitchWorkspace() const override { return switchable; }
    // The real history and property rows, for pictures of the whole toolbar.
    QList<QWidget*> historyCommands(CanvasView& canvas) override {
        // Empty unless `realRows` is set, which keeps the history buttons out of tests that look
        // buttons up by key. With real rows the buttons take the notification center, which is
        // what the test of replaced surfaces relies on.
        QList<QWidget*> views;
        if (realRows)
            for (ActionButton* button : taskHistoryCommands(&canvas, true, {}, center_))
                views.append(button);
        return views;
    }
    // A null result stands for a toolbar without a property row; most tests here build the panel
    // that way.
    QWidget* propertyBar(SceneModel& model, CanvasView& canvas) override {
        return realRows ? annotationProperties(model, canvas) : nullptr;
    }

    QStringList calls;
    bool switchable = true;
    bool realRows = false;

private:
    NotificationCenter& center_;
    DefaultsStore& defaults_;
};

// The session over two fake displays and its toolbar on screens the test describes.
class DesktopToolbarTest : public KitTest {
protected:
    // The host is given the inherited center and defaults, so a value a test stores in `defaults`
    // is the one the toolbar reads.
    DesktopToolbarTest() : host(center, defaults) {}
    // Members are destroyed in reverse order, the host before the desktop whose controller owns
    // the toolbar. Letting go of the toolbar here, while both still exist, keeps it from holding a
    // reference to a host that is already gone.
    ~DesktopToolbarTest() override { desktop.controller->setToolbar(nullptr); }

    // Builds a panel from the present defaults and frames and hands it to the session. Calling it
    // again replaces the previous panel, so references and widget pointers taken from that one
    // must not be used afterwards.
    ToolPanel& make() {
        // The callbacks capture the fixture and not copies of its values. A test can therefore
        // change `frames` or `pointer` after the panel is built, and the next query sees the
        // change.
        ToolPanel::Screens screens;
        screens.visibleFrames = [this] {
            return frames;
        };
        // Display numbers count from 1 while the vector counts from 0: display 2 reads frames[1].
        // Zero and numbers past the end give no frame; the check for zero also keeps `display - 1`
        // from wrapping around.
        screens.visibleFrame = [this](std::uint32_t display) -> std::optional<QRectF> {
            if (display == 0 || display > frames.size())
                return std::nullopt;
            return frames[display - 1];
        };
        screens.pointer = [this] {
            return pointer;
        };
        // Falls back to the visible frames, so a test sets `wholeFrames` only when the difference
        // between the two matters.
        screens.frames = [this] {
            return wholeFrames.empty() ? frames : wholeFrames;
        };
        // Names come from the fake platform's current screens, not from `frames`. A display
        // removed from the platform therefore drops out of this list even though its frame is
        // still there.
        screens.named = [this] {
            std::vector<std::pair<std::uint32_t, QString>> named;
            for (const DesktopDisplayState& state : desktop.platform->screens)
                named.emplace_back(state.number, QStringLiteral("Screen %1").arg(state.number));
            return named;
        };
        // The reference is taken before the move: ownership passes to the controller, but the
        // object stays where it is, so the reference remains good.
        auto made = std::make_unique<ToolPanel>(host, *desktop.controller, std::move(screens));
        ToolPanel& panel = *made;
        // The session drives its toolbar from here on.
        desktop.controller->setToolbar(std::move(made));
        return panel;
    }

    // Two displays side by side, the second starting where the first ends and smaller in both
    // directions, so a position computed on the wrong display gives a visibly different number.
    std::vector<QRectF> frames{QRectF(0, 0, 1280, 800), QRectF(1280, 0, 700, 600)};
    // The screens' whole frames, when they differ from the visible ones.
    std::vector<QRectF> wholeFrames;
    QPointF pointer{100, 100};
    DesktopFixture desktop;
    FakeToolbarHost host;
};

// Encodes a 4 by 4 red image in memory, so sticker tests have real PNG data without a file on
// disk.
QByteArray samplePNG() {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Varies just what the menu tests need: the frame, the lock and whether the sticker is included in
// captures. Included is the default, so a test passes false when it wants something for the
// include command to change.
Sticker sticker(Rect frame, bool locked, bool included = true) {
    return Sticker(samplePNG(), frame, 1, locked, included, true);
}

// Puts stickers on a display and selects them.
void placeStickers(DesktopScreen& screen, const QList<Sticker>& stickers) {
    // Works on a copy of the scene and commits it, so the change goes through the model as one
    // step. A failed ASSERT leaves this helper but not the test that called it.
    Scene scene = screen.model->scene();
    scene.setStickers(stickers);
    ASSERT_TRUE(screen.model->commit(scene));
    QSet<QUuid> ids;
    // The selection is a set of ids. Stickers keep their id when copied into the scene, so the ids
    // of the passed values also find the placed ones.
    for (const Sticker& s : stickers)
        ids.insert(s.id);
    screen.model->setSelected(ids);
}

// Separators become "-", which lets one list comparison check the grouping of a menu along with
// its titles and their order.
QStringList titles(const QMenu* menu) {
    QStringList result;
    for (const QAction* action : menu->actions())
        result << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

// Matches the whole visible text, so titles must be given in the current language and with their
// ellipsis. The first match wins, and null means that the menu has no such entry.
const QAction* action(const QMenu* menu, const QString& title) {
    for (const QAction* candidate : menu->actions())
        if (candidate->text() == title)
            return candidate;
    return nullptr;
}

TEST(DesktopToolbarLayout, PanelSizesFollowTheLayoutAndTheVisibleFrame) {
    using namespace DesktopToolbarLayout;
    // Expected widths are the layout's own width, cut to the visible width less 24 and then raised
    // to at least 180. So 980 on a 700 wide screen gives 676, and on a 200 wide one 176 is raised
    // to 180. The sidebar flag wins over the compact one: both together give 310, not 560.
    struct Case {
        bool sidebar, compact;
        double visibleWidth, width;
    };
    for (const Case& c :
         {Case{false, false, 1280, 980}, Case{false, false, 700, 676}, Case{false, false, 200, 180},
          Case{false, true, 1280, 560}, Case{true, false, 1280, 310}, Case{true, true, 1280, 310},
          Case{true, false, 300, 276}})
        EXPECT_EQ(panelWidth(c.sidebar, c.compact, c.visibleWidth), c.width) << c.visibleWidth;
    // Paused: the Resume and End row plus 16, at least 192, at most the visible width less 24, never
    // below 180.
    EXPECT_EQ(pausedWidth(150, 1280), 192);
    // 250 plus 16 is 266 and fits. At a visible width of 240 the limit is 216, and at 100 the
    // limit of 76 lies under the minimum, so 180 wins even though it is wider than the screen.
    EXPECT_EQ(pausedWidth(250, 1280), 266);
    EXPECT_EQ(pausedWidth(250, 240), 216);
    EXPECT_EQ(pausedWidth(250, 100), 180);
    // Height: never below 90, never above the visible height less 24 (but at least 90).
    EXPECT_EQ(panelHeight(40, 28, 800), 90);
    // The first two arguments are added: 300 + 28 = 328 fits, 900 + 28 = 928 is cut to 800 - 24 =
    // 776. On a screen 60 high the limit would be 36, and the minimum of 90 takes over.
    EXPECT_EQ(panelHeight(300, 28, 800), 328);
    EXPECT_EQ(panelHeight(900, 28, 800), 776);
    EXPECT_EQ(panelHeight(900, 28, 60), 90);
}

// The result holds the index of the first control in each row, so {0, 2} means controls 0 and 1
// share a row and control 2 starts the next.
TEST(DesktopToolbarLayout, ControlsFlowIntoRows) {
    using Starts = std::vector<std::size_t>;
    // Three controls of 50 with two gaps of 8 need 50 + 8 + 50 + 8 + 50 = 166. A row of exactly
    // 166 holds them all, while 165 pushes the third down; no gap is counted after the last
    // control.
    EXPECT_EQ(DesktopToolbarLayout::flowRows({50, 50, 50}, 200, 8), Starts({0}));
    EXPECT_EQ(DesktopToolbarLayout::flowRows({50, 50, 50}, 165, 8), Starts({0, 2}));
    EXPECT_EQ(DesktopToolbarLayout::flowRows({50, 50, 50}, 166, 8), Starts({0}));
    // A view wider than the row gets a row of its own.
    EXPECT_EQ(DesktopToolbarLayout::flowRows({300, 50, 300}, 200, 8), Starts({0, 1, 2}));
    // With no controls there is no row at all, rather than one empty row starting at 0.
    EXPECT_EQ(DesktopToolbarLayout::flowRows({}, 200, 8), Starts());
}

TEST(DesktopToolbarLayout, RescueAndKeepVisiblePlaceThePanelOnAScreen) {
    using namespace DesktopToolbarLayout;
    const QRectF left(0, 0, 1280, 800), right(1280, 0, 700, 600);
    // The wide form is centred and sits 12 above the bottom edge: (1280 - 980) / 2 = 150 and 800 -
    // 200 - 12 = 588. The sidebar goes 12 in from the left and top edges, so on the second screen
    // x is 1280 + 12 = 1292.
    EXPECT_EQ(rescueOrigin(false, left, {980, 200}), QPointF(150, 588));
    EXPECT_EQ(rescueOrigin(true, right, {310, 400}), QPointF(1292, 12));
    // The screen overlapped most wins; no overlap keeps the first; none without screens.
    EXPECT_EQ(mostOverlapped({left, right}, QRectF(1200, 100, 300, 100)), right);
    // The rectangle checked just above spans x from 1200 to 1500, so 80 points lie on the left
    // screen and 220 on the right one. This one lies beyond both.
    EXPECT_EQ(mostOverlapped({left, right}, QRectF(5000, 100, 300, 100)), left);
    EXPECT_FALSE(mostOverlapped({}, QRectF(0, 0, 10, 10)).has_value());
    // The right screen ends at x 1980 and y 600, so a 300 by 100 panel can start at 1980 - 300 =
    // 1680 and 600 - 100 = 500 at the most.
    EXPECT_EQ(keptInside(right, QRectF(1900, 550, 300, 100)), QPointF(1680, 500));
    // A panel wider than the frame is aligned to its left edge, one taller to its bottom edge.
    EXPECT_EQ(keptInside(right, QRectF(1500, 10, 900, 100)), QPointF(1280, 10));
    // 700 does not fit into 600: with the bottom edges aligned the top lands at 600 - 700 = -100.
    EXPECT_EQ(keptInside(right, QRectF(1300, -50, 300, 700)), QPointF(1300, -100));
}

// Resizing keeps the sticker's centre and its proportions, then pushes the result back inside the
// display. One factor applies to both sides, so a limit reached on one side also holds the other.
TEST(DesktopToolbarLayout, StickersResizeWithinTheirDisplay) {
    const QSizeF display(400, 300);
    struct Case {
        QRectF frame;
        double factor;
        QRectF expected;
    };
    // In the first case the centre (105, 150) stays: 10 by 100 becomes 8 by 80, starting at 101
    // and 110. In the growing case 40 becomes 50 around x 380, which would end at 405, so it moves
    // left to 350. The oversized one needs a factor of 0.5, giving 400 by 50 around y 50, hence y
    // 25.
    const Case cases[] = {
        // 8 / 10 = 0.8: exactly the factor.
        {{100, 100, 10, 100}, 0.8, {101, 110, 8, 80}},
        // Already at 8 points on the shorter side: the size stays, the sticker is pushed inside.
        {{-20, 50, 8, 100}, 0.8, {0, 50, 8, 100}},
        // Near the right edge: grows leftwards.
        {{360, 100, 40, 40}, 1.25, {350, 95, 50, 50}},
        // As wide as the display: does not grow.
        {{0, 0, 400, 100}, 1.25, {0, 0, 400, 100}},
        // Larger than the display: reduced to fit by either command.
        {{0, 0, 800, 100}, 1.25, {0, 25, 400, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopToolbarLayout::resizedSticker(c.frame, c.factor, display), c.expected)
            << c.frame.x();
}

// Stored defaults and screen width together choose the form of the toolbar. A new panel is built
// for each case, so nothing carries over from the form before.
TEST_F(DesktopToolbarTest, LayoutsFollowTheDefaultsAndTheScreen) {
    desktop.controller->show(std::nullopt);
    struct Case {
        std::vector<std::pair<QString, DefaultsValue>> stored;
        double visibleWidth;
        int width;
        bool tools, compactRow;
    };
    const Case cases[] = {
        {{}, 1280, 980, true, false},
        {{{"toolbarCompact", true}}, 1280, 560, false, true},
        {{{"toolbarLayout", QStringLiteral("sidebar")}}, 1280, 310, true, false},
        // Docked always takes the sidebar layout.
        {{{"toolbarDocked", true}, {"toolbarLayout", QStringLiteral("compact")}}, 1280, 310, true, false},
        {{}, 700, 676, true, false},
        // Values of the wrong type read as absent.
        {{{"toolbarCompact", QStringLiteral("yes")}, {"toolbarDocked", 1.0}}, 1280, 980, true, false},
    };
    for (const Case& c : cases) {
        // Cleared first, since a key left from the previous case would change the layout of this
        // one. The defaults and frames must be in place before `make`, because the width is
        // checked right after building, without a refresh.
        defaults.values.clear();
        for (const auto& [key, value] : c.stored)
            defaults.values.insert_or_assign(key, value);
        frames = {QRectF(0, 0, c.visibleWidth, 800)};
        ToolPanel& panel = make();
        EXPECT_EQ(panel.panel()->width(), c.width) << c.width;
        EXPECT_EQ(panel.panel()->findChildren<ActionButton*>(QStringLiteral("desktop-output")).size(), 1);
        // Compares localization keys instead of shown titles, so the lookup does not depend on the
        // language or on whether a button shows text.
        const auto has = [&](const QString& key) {
            for (const ActionButton* button : panel.panel()->findChildren<ActionButton*>())
                if (button->localizationKey() == key)
                    return true;
            return false;
        };
        EXPECT_EQ(has(QStringLiteral("Layers")) && has(QStringLiteral("Pen")), c.tools) << c.width;
        // The host supplies no history row here because `realRows` is false, so an Undo button
        // found now comes from the toolbar's own compact row.
        EXPECT_EQ(has(QStringLiteral("Undo")), c.compactRow) << c.width;
        // Always on the screen and at least 90 high.
        EXPECT_TRUE(frames.front().contains(QRectF(panel.panel()->geometry())));
        EXPECT_GE(panel.panel()->height(), 90);
    }
}

// Follows one panel through a session without displays, then drawing, operating, hidden,
// translated and paused, checking the text and controls at each stage. The stages build on each
// other: the mark committed early is the "1 object" of the later texts.
TEST_F(DesktopToolbarTest, StatusAndContentFollowTheSession) {
    ToolPanel& panel = make();
    // No display yet: the session rows only, "Desktop" with no objects.
    desktop.platform->screens.clear();
    // The controller learns of the removed screens through this call; the explicit refresh then
    // makes the panel rebuild for a session without a display.
    desktop.controller->syncScreens(false);
    panel.refresh();
    EXPECT_EQ(panel.statusText(), QStringLiteral("Annotation mode · Desktop · 0 objects"));
    EXPECT_TRUE(panel.panel()->findChildren<ActionButton*>(QStringLiteral("desktop-output")).isEmpty());

    desktop.platform->screens = {display(1, Rect(0, 0, 400, 300))};
    desktop.controller->show(std::nullopt);
    // One mark takes the count from "0 objects" to the singular "1 object".
    desktop.at(1).model->commit(adding(desktop.at(1).model->scene(), markAt(Tool::rectangle, 10, 10)));
    panel.refresh();
    EXPECT_EQ(panel.statusText(), QStringLiteral("Annotation mode · Screen 1 · 1 object"));
    desktop.controller->setMode(false);
    panel.refreshStatus();
    EXPECT_EQ(panel.statusText(), QStringLiteral("Operate mode · Screen 1 · 1 object"));
    EXPECT_EQ(panel.guidanceText(),
              QStringLiteral("Clicks pass through to your apps. Choose Annotate to continue drawing."));

    // The visibility button keeps its width whichever title it shows.
    auto* visibility = panel.panel()->findChild<ActionButton*>(QStringLiteral("desktop-toggle-visibility"));
    ASSERT_TRUE(visibility);
    // Remembered before the toggle and compared on the same button afterwards, which works because
    // the toggle changes the title in place. A width that followed the title would shift the
    // neighbouring controls at each click.
    const int shownWidth = visibility->minimumWidth();
    desktop.controller->toggleVisibility();
    EXPECT_EQ(visibility->title(), QStringLiteral("Show annotations"));
    EXPECT_EQ(visibility->minimumWidth(), shownWidth);
    EXPECT_TRUE(panel.statusText().startsWith(QStringLiteral("Hidden · ")));
    desktop.controller->toggleVisibility();

    // A new language rebuilds the toolbar once the change is made.
    localizer().setChoice(LocaleChoice::chinese);
    // The rebuild is queued, not done inside `setChoice`, so events must run before the text is
    // read. English is restored the same way because the expectations below are written in
    // English.
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.statusText().startsWith(QStringLiteral("操作模式")))
        << panel.statusText().toStdString();
    localizer().setChoice(LocaleChoice::english);
    QCoreApplication::processEvents();

    // Pausing swaps the content without a call to `refresh`. The status loses its mode prefix, and
    // the Resume row takes the place of the mode buttons.
    ASSERT_TRUE(desktop.controller->pauseSession());
    EXPECT_EQ(panel.statusText(), QStringLiteral("Screen 1 · 1 object"));
    EXPECT_TRUE(panel.panel()->findChild<QWidget*>(QStringLiteral("desktop-toolbar-resume")));
    EXPECT_FALSE(panel.panel()->findChild<QWidget*>(QStringLiteral("desktop-mode-annotate")));
    EXPECT_EQ(panel.surface()->accessibleName(), QStringLiteral("Desktop session paused"));
    EXPECT_EQ(
        panel.surface()->accessibleDescription(),
        QStringLiteral("Desktop annotation is paused. Your annotations are kept; use your computer freely "
                       "and choose Resume to continue."));
    // The lower bound is the minimum of the paused width; the upper one shows that the panel has
    // shrunk from the 980 of the full layout.
    const int paused = panel.panel()->width();
    EXPECT_GE(paused, 192);
    EXPECT_LT(paused, 400);
}

TEST_F(DesktopToolbarTest, ARefreshWaitsForAFieldBeingEditedAndRunsOnceWhenItEnds) {
    desktop.controller->show(std::nullopt);
    ToolPanel& panel = make();
    panel.panel()->show();
    // A widget gets keyboard focus only in the active window, so without this the field would not
    // have focus and the refresh would not be held back.
    QApplication::setActiveWindow(panel.panel());
    // Made a child of the surface's content, so it counts as a field of the toolbar. It is also
    // destroyed with that surface, which is why `field` is not touched once the delayed refresh
    // has run.
    auto* field = new QLineEdit(panel.surface()->effect());
    field->show();
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    const QPointer<DesktopToolbarSurface> before(panel.surface());
    // Rebuilding now would destroy the field under the user's cursor. The request is remembered
    // and the present surface stays.
    panel.refresh();
    EXPECT_TRUE(panel.pendingRefresh());
    EXPECT_EQ(panel.surface(), before.data());

    int refreshes = 0;
    // Added after the refresh was asked for, so the count covers just the notices that follow the
    // end of the edit.
    center.addObserver(notices::desktopSessionDidChange, nullptr, panel.panel(),
                       [&](const Notification&) { ++refreshes; });
    field->clearFocus();
    QCoreApplication::processEvents();
    // `processEvents` alone may leave deferred deletions waiting, so they are flushed by hand to
    // finish off the old surface. Had the refresh not run, both pointers would still name the same
    // surface and the comparison below would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel.pendingRefresh());
    EXPECT_NE(panel.surface(), before.data());
    EXPECT_EQ(refreshes, 1);
}

// A value typed into a field of the toolbar is committed when the session finishes its inputs, as any
// field of the current display's inspectors is.
TEST_F(DesktopToolbarTest, FinishingTheSessionsInputsEndsAToolbarFieldsEdit) {
    desktop.controller->show(std::nullopt);
    ToolPanel& panel = make();
    panel.panel()->show();
    QApplication::setActiveWindow(panel.panel());
    auto* field = new QLineEdit(panel.surface()->effect());
    int ended = 0;
    // QLineEdit emits this signal when it loses focus. Counting it shows that the edit ended once,
    // not merely that the focus moved.
    QObject::connect(field, &QLineEdit::editingFinished, [&] { ++ended; });
    field->show();
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    field->insert(QStringLiteral("12"));
    // The field was added straight to the toolbar and is unknown to the display's own inspectors,
    // so its edit can end here only if the session also asks its toolbar to finish.
    EXPECT_TRUE(desktop.controller->finishInputs(false));
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(ended, 1);
}

// A surface replaced by a refresh goes with the toolbar at the latest: its history buttons observe
// notices that need not outlive the toolbar.
TEST_F(DesktopToolbarTest, ReplacedSurfacesGoWithTheToolbar) {
    desktop.controller->show(std::nullopt);
    // Real rows are needed here, since the history buttons are what observes the notices.
    host.realRows = true;
    ToolPanel& panel = make();
    const QPointer<DesktopToolbarSurface> replaced(panel.surface());
    panel.refresh();
    // No events have run since the refresh, so the old surface is merely scheduled for deletion
    // and still exists. This must hold, or the last check would prove nothing about the toolbar's
    // own clean-up.
    ASSERT_TRUE(replaced);
    EXPECT_NE(panel.surface(), replaced.data());
    // Again no events run before the check, so the waiting surface has to be deleted directly as
    // the toolbar goes.
    desktop.controller->setToolbar(nullptr);
    EXPECT_FALSE(replaced);
}

TEST_F(DesktopToolbarTest, NoScreensLeaveThePanelAlone) {
    desktop.controller->show(std::nullopt);
    ToolPanel& panel = make();
    const QRect placed = panel.panel()->geometry();
    const QPointer<DesktopToolbarSurface> before(panel.surface());
    // With no frame there is nothing to measure or place against. Refresh, rescue and keep-visible
    // must each do nothing, rather than compute a size or position from an empty rectangle.
    frames.clear();
    panel.refresh();
    panel.rescue();
    // Far off any display, so a keep-visible that still acted would move it. The saved geometry is
    // therefore compared by size alone.
    panel.panel()->move(-5000, -5000);
    panel.keepVisible();
    EXPECT_EQ(panel.surface(), before.data());
    EXPECT_EQ(panel.panel()->pos(), QPoint(-5000, -5000));
    EXPECT_EQ(panel.panel()->size(), placed.size());
}

// The toolbar comes back on the screen under the pointer, also when the pointer is over that screen's
// panel, outside its visible frame.
TEST_F(DesktopToolbarTest, RescueComesBackOnTheScreenUnderThePointer) {
    desktop.controller->show(std::nullopt);
    // Each visible frame ends 30 above the bottom of its screen. The pointer at y 590 lies past
    // the visible 570 but within the whole 600, so the screen must be found by its whole frame
    // while the panel is placed by the visible one.
    frames = {QRectF(0, 0, 1280, 770), QRectF(1280, 0, 700, 570)};
    wholeFrames = {QRectF(0, 0, 1280, 800), QRectF(1280, 0, 700, 600)};
    defaults.values.insert_or_assign(ToolPanel::layoutKey, QStringLiteral("sidebar"));
    ToolPanel& panel = make();
    for (const QPointF& at : {QPointF(1500, 300), QPointF(1500, 590)}) {
        pointer = at;
        // Moved back to the first screen each time, so the second round cannot pass just because
        // the panel still stands where the first one put it.
        panel.panel()->move(0, 0);
        panel.rescue();
        // The sidebar goes to the top-left corner of the visible frame.
        EXPECT_EQ(panel.panel()->pos(), QPoint(1292, 12)) << at.y();
    }
}

// The hit test, the cursor and the list of open-hand rectangles have to agree: where one says the
// surface can be dragged, the others must say so too.
TEST_F(DesktopToolbarTest, TheSurfaceIsDraggedByItsBackgroundOnly) {
    desktop.controller->show(std::nullopt);
    ToolPanel& panel = make();
    panel.panel()->show();
    DesktopToolbarSurface& surface = *panel.surface();
    auto* label = panel.panel()->findChild<QLabel*>(QStringLiteral("desktop-toolbar-status"));
    auto* button = panel.panel()->findChild<ActionButton*>(QStringLiteral("desktop-toolbar-pause"));
    ASSERT_TRUE(label && button);
    // The surface is asked in its own coordinates, while the views sit deeper in the widget tree,
    // so their centres are mapped first.
    const auto at = [&](QWidget* view) {
        return QPointF(view->mapTo(&surface, view->rect().center()));
    };
    struct Case {
        QPointF point;
        bool draggable;
        Qt::CursorShape cursor;
    };
    // A status label counts as background although it is a widget of its own; a button keeps its
    // clicks. The point 4 below the middle of the top edge is bare background.
    const Case cases[] = {
        {at(label), true, Qt::OpenHandCursor},
        {at(button), false, Qt::ArrowCursor},
        {{surface.width() / 2.0, 4}, true, Qt::OpenHandCursor},
        // The rounded corner takes nothing.
        {{1, 1}, false, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(surface.isDraggable(c.point), c.draggable) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(surface.cursorShape(c.point), c.cursor) << c.point.x() << "," << c.point.y();
    }
    // A shown control cuts a hole into the open hand, a hidden one none.
    const QRectF buttonRect(button->mapTo(&surface, QPoint(0, 0)), QSizeF(button->size()));
    // The open hand is a set of rectangles with the controls left out, so a point is covered as
    // soon as one of them contains it.
    const auto covered = [&](QPointF point) {
        for (const QRectF& rect : surface.openHandRects())
            if (rect.contains(point))
                return true;
        return false;
    };
    EXPECT_FALSE(covered(buttonRect.center()));
    // The rectangles are asked for again after the button is hidden, so they must follow the
    // current visibility and not a list made when the surface was built.
    button->hide();
    EXPECT_TRUE(covered(buttonRect.center()));
    EXPECT_TRUE(surface.isDraggable(buttonRect.center()));

    // A press on the background moves the window with the pointer; the end brings it back on screen.
    const QPoint origin = panel.panel()->pos();
    const QPointF press = at(label);
    // The events go straight to the surface with local and global positions that agree. The global
    // one matters for the move: the window travels under the pointer, so local positions alone
    // would not tell how far it went.
    QMouseEvent down(QEvent::MouseButtonPress, press, surface.mapToGlobal(press), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&surface, &down);
    const QPointF far = press + QPointF(5000, 0);
    QMouseEvent move(QEvent::MouseMove, far, surface.mapToGlobal(press) + QPointF(5000, 0), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&surface, &move);
    // While the button is held the panel follows the pointer exactly, even off the displays, which
    // end at x 1980. Limits apply at the release.
    EXPECT_EQ(panel.panel()->pos(), origin + QPoint(5000, 0));
    QMouseEvent up(QEvent::MouseButtonRelease, far, surface.mapToGlobal(press) + QPointF(5000, 0),
                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&surface, &up);
    // Out there the panel overlaps neither screen, so it comes back to the first one.
    EXPECT_TRUE(frames.front().contains(QRectF(panel.panel()->geometry())));

    // Docked: nothing is draggable.
    defaults.values.insert_or_assign("toolbarDocked", true);
    // Refreshing replaces the surface, so the `surface` reference, `label` and `button` are not
    // used from here on; the checks ask the panel for its new surface.
    panel.refresh();
    EXPECT_FALSE(panel.surface()->isDraggable({panel.surface()->width() / 2.0, 4}));
    EXPECT_TRUE(panel.surface()->openHandRects().empty());
}

TEST_F(DesktopToolbarTest, OutputMenuEnablesWhatCanProduceSomething) {
    desktop.controller->show(std::nullopt);
    ToolPanel& panel = make();
    const QString exportTitle = QStringLiteral("Export transparent annotations…");
    const QString copyTitle = QStringLiteral("Copy transparent annotations");
    const QString saveTitle = QStringLiteral("Save desktop project…");
    // Builds a new menu at each call, because the enabled states are read from the scene and the
    // history at that time.
    const auto states = [&] {
        std::unique_ptr<QMenu> menu(panel.makeOutputMenu());
        return std::tuple(action(menu.get(), exportTitle)->isEnabled(),
                          action(menu.get(), copyTitle)->isEnabled(),
                          action(menu.get(), saveTitle)->isEnabled());
    };
    // An empty scene and a history with only the initial step.
    EXPECT_EQ(states(), std::tuple(false, false, false));
    // One mark is enough for all three: it gives the export and the copy something to draw, and
    // the commit adds a step to the history beyond the initial one.
    desktop.at(1).model->commit(adding(desktop.at(1).model->scene(), markAt(Tool::rectangle, 10, 10)));
    EXPECT_EQ(states(), std::tuple(true, true, true));
    std::unique_ptr<QMenu> menu(panel.makeOutputMenu());
    EXPECT_EQ(titles(menu.get()),
              QStringList({"Capture region", "Capture screen", "-", exportTitle, copyTitle, "-", saveTitle}));
    // The lookup returns a const action and `trigger` is not const, hence the cast. The capture
    // goes to the active display, logged as 1, and the copy command differs from the export by its
    // flag alone.
    const_cast<QAction*>(action(menu.get(), QStringLiteral("Capture region")))->trigger();
    const_cast<QAction*>(action(menu.get(), copyTitle))->trigger();
    EXPECT_EQ(host.calls, QStringList({"capture 1 1", "export 1"}));
}

// The outline is one pixel wide, two while the user asks for more contrast.
TEST_F(DesktopToolbarTest, TheOutlineWidensWithMoreContrast) {
    for (const bool more : {false, true}) {
        // Set before the outline is created, so the check does not depend on a live widget
        // following the change.
        setBool(KitKeys::highContrast, more);
        DesktopToolbarOutline outline;
        outline.resize(200, 80);
        QImage image(outline.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // The flags leave out the window background, so the image stays transparent except where
        // the outline itself paints.
        outline.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int rows = 0;
        // Counts painted rows in one column at the middle of the top edge. At x 100 of 200 the
        // rounded corners are far away, and ten rows of 80 stay clear of the bottom line. A line
        // blurred across two rows would count as two and fail.
        for (int y = 0; y < 10; ++y)
            rows += qAlpha(image.pixel(100, y)) > 0 ? 1 : 0;
        EXPECT_EQ(rows, more ? 2 : 1) << more;
    }
}

TEST(DesktopToolbarMenus, OpenBelowTheirButtonElseAboveAndStayOnTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize menu(200, 150);
    struct Case {
        const char* name;
        QRect button;
        QPoint expected;
    };
    // The bottom case would end at 1022 + 30 + 150 = 1202, past 1080, so the menu goes above: 1022
    // - 150 = 872. At the right edge it moves left to 1920 - 200 = 1720. The tall button leaves
    // 100 above and 80 below, both short of 150, so above is taken and -50 becomes 0.
    const Case cases[] = {
        {"room below", QRect(300, 100, 120, 30), QPoint(300, 130)},
        {"at the bottom of the screen", QRect(1344, 1022, 140, 30), QPoint(1344, 872)},
        {"at the right edge", QRect(1860, 100, 60, 30), QPoint(1720, 130)},
        {"left of the screen", QRect(-40, 100, 60, 30), QPoint(0, 130)},
        {"no room either way, more above", QRect(10, 100, 60, 900), QPoint(10, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolPanel::menuPosition(c.button, menu, screen), c.expected) << c.name;
    // Too little room on both sides, more below: the menu keeps to the bottom of the screen.
    EXPECT_EQ(ToolPanel::menuPosition(QRect(10, 60, 60, 20), QSize(200, 1070), screen), QPoint(10, 10));
}

// Each menu opens against its own button, whatever the form and place of the toolbar.
TEST_F(DesktopToolbarTest, MenusOpenAtTheirOwnButton) {
    // The test screen as the window system has it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    frames = {QRectF(screen)};
    desktop.controller->show(std::nullopt);
    struct Form {
        const char* name;
        std::vector<std::pair<QString, DefaultsValue>> stored;
    };
    const Form forms[] = {
        {"full", {}},
        {"compact", {{"toolbarCompact", true}}},
        {"docked sidebar", {{"toolbarDocked", true}}},
    };
    struct Menu {
        const char* button;
        const char* menu;
        void (ToolPanel::*show)();
    };
    // Pairs the button's object name with that of its menu and the method that opens it, so one
    // loop can check them all.
    const Menu menus[] = {
        {"desktop-toolbar-more", "desktop-control-centre-menu", &ToolPanel::showMore},
        {"desktop-output", "desktop-output-menu", &ToolPanel::showOutputMenu},
        {"desktop-toolbar-stickers", "desktop-sticker-menu", &ToolPanel::showStickerMenu},
    };
    for (const Form& form : forms) {
        defaults.values.clear();
        for (const auto& [key, value] : form.stored)
            defaults.values.insert_or_assign(key, value);
        ToolPanel& panel = make();
        panel.panel()->show();
        for (const bool top : {true, false}) {
            // A docked panel has its place fixed and is left there. The others are put at the top
            // and then at the bottom, so their menus have to open below and then above.
            // `QRect::bottom` is the last row inside, hence the + 1.
            if (!panel.docked())
                panel.panel()->move(screen.left() + 10,
                                    top ? screen.top() : screen.bottom() + 1 - panel.panel()->height());
            QCoreApplication::processEvents();
            for (const Menu& m : menus) {
                // The forms differ in the buttons they show; a menu whose button is absent or
                // hidden has nothing to open against and is passed over.
                auto* button = panel.surface()->findChild<QWidget*>(QString::fromLatin1(m.button));
                if (!button || !button->isVisible())
                    continue;
                (panel.*m.show)();
                // The show methods return nothing, so the open menu is looked up by name among the
                // visible top-level windows.
                QMenu* opened = nullptr;
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (window->objectName() == QLatin1String(m.menu) && window->isVisible())
                        opened = qobject_cast<QMenu*>(window);
                ASSERT_TRUE(opened) << form.name << " " << m.menu;
                const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
                const QRect frame = opened->geometry();
                // The menu must touch its button without a gap or an overlap; the + 1 again turns
                // the last inner row into the edge. A menu placed against another button would
                // miss both.
                EXPECT_TRUE(frame.top() == at.bottom() + 1 || frame.bottom() + 1 == at.top())
                    << form.name << " " << m.menu << (top ? " top" : " bottom");
                // An overlap is enough here, not equal left edges, because a menu near the side of
                // the screen is moved inwards.
                EXPECT_TRUE(frame.left() <= at.right() && frame.right() >= at.left())
                    << form.name << " " << m.menu;
                EXPECT_TRUE(screen.contains(frame)) << form.name << " " << m.menu;
                // Closed before the next round; a menu still visible under the same name could be
                // mistaken for the one opened next.
                opened->close();
                QCoreApplication::processEvents();
            }
        }
    }
}

// The docked compact column shows its commands whole and in view in every language: none is cut short
// or scrolled out of sight beside Save and share.
TEST_F(DesktopToolbarTest, DockedCompactShowsEveryCommandWhole) {
    desktop.controller->show(std::nullopt);
    defaults.values.insert_or_assign("toolbarCompact", true);
    defaults.values.insert_or_assign("toolbarDocked", true);
    for (const LocaleChoice language : {LocaleChoice::english, LocaleChoice::chinese, LocaleChoice::thai}) {
        // Chosen before the panel is built, so the texts are measured in this language from the
        // start.
        localizer().setChoice(language);
        ToolPanel& panel = make();
        // Qt lays the panel out and treats its children as visible without putting a window on the
        // screen.
        panel.panel()->setAttribute(Qt::WA_DontShowOnScreen);
        panel.panel()->show();
        QCoreApplication::processEvents();
        const QList<ActionButton*> buttons = panel.surface()->findChildren<ActionButton*>();
        // Looked up by key, which stays the same in all three languages while the titles change.
        for (const char* key : {"Capture region", "Undo", "Redo", "Editing history", "Save and share"}) {
            const auto found = std::find_if(buttons.begin(), buttons.end(), [&](const ActionButton* button) {
                return button->localizationKey() == QString::fromUtf8(key) && button->isVisible();
            });
            ASSERT_NE(found, buttons.end()) << key;
            const ActionButton* button = *found;
            // The two checks catch different failures: a button narrower than its size hint would
            // cut its own text, while a visible region smaller than the button means that a parent
            // or a scroll area clips it.
            EXPECT_GE(button->width(), button->sizeHint().width()) << key;
            EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect())
                << key << " in " << int(language);
        }
    }
}

// Walks through one selection as it shrinks: nothing selected, three mixed stickers, a single
// locked one, and then the same one across a pause.
TEST_F(DesktopToolbarTest, StickerMenuEditsTheSelectionItWasBuiltFor) {
    desktop.controller->show(std::nullopt);
    ToolPanel& panel = make();
    {
        std::unique_ptr<QMenu> menu(panel.makeStickerMenu());
        EXPECT_EQ(titles(menu.get()), QStringList({"Add sticker…", "Select a sticker to edit it"}));
        EXPECT_FALSE(menu->actions().last()->isEnabled());
    }
    DesktopScreen& screen = desktop.at(1);
    // One locked, one unlocked and left out of captures, one unlocked and included. The mixture
    // gives the lock, include and close commands something to do and something to leave.
    const Sticker locked = sticker(Rect(10, 10, 40, 40), true);
    const Sticker open = sticker(Rect(100, 10, 40, 40), false, false);
    const Sticker other = sticker(Rect(200, 10, 40, 40), false);
    placeStickers(screen, {locked, open, other});

    // With unlocked stickers in the selection the entry reads "Lock stickers". This menu is
    // triggered twice below, so a change made through it must not make it stale.
    std::unique_ptr<QMenu> menu(panel.makeStickerMenu());
    EXPECT_EQ(titles(menu.get()),
              QStringList({"Add sticker…", "-", "Lock stickers", "Include stickers in capture", "Opacity",
                           "Smaller", "Larger", "Move stickers to display", "Close stickers"}));
    EXPECT_TRUE(action(menu.get(), QStringLiteral("Move stickers to display"))->isEnabled());
    // Inclusion leaves locked stickers alone.
    const_cast<QAction*>(action(menu.get(), QStringLiteral("Include stickers in capture")))->trigger();
    // Index 1 is `open`, since the scene keeps the order in which the stickers were placed.
    EXPECT_TRUE(screen.model->scene().stickers()[1].includedInCapture);
    // Closing removes the unlocked ones; the locked one stays, selected.
    const_cast<QAction*>(action(menu.get(), QStringLiteral("Close stickers")))->trigger();
    ASSERT_EQ(screen.model->scene().stickers().size(), 1);
    EXPECT_EQ(screen.model->scene().stickers()[0].id, locked.id);
    EXPECT_EQ(screen.model->selected(), QSet<QUuid>({locked.id}));

    // Only locked stickers: "Unlock stickers", and nothing to move.
    std::unique_ptr<QMenu> lockedMenu(panel.makeStickerMenu());
    EXPECT_TRUE(action(lockedMenu.get(), QStringLiteral("Unlock stickers")));
    EXPECT_FALSE(action(lockedMenu.get(), QStringLiteral("Move stickers to display"))->isEnabled());

    // A menu built before a pause does nothing once the session paused and resumed.
    ASSERT_TRUE(desktop.controller->pauseSession());
    ASSERT_TRUE(desktop.controller->resume(std::nullopt));
    const_cast<QAction*>(action(lockedMenu.get(), QStringLiteral("Unlock stickers")))->trigger();
    EXPECT_TRUE(screen.model->scene().stickers()[0].locked);
    // A fresh one does.
    std::unique_ptr<QMenu> fresh(panel.makeStickerMenu());
    const_cast<QAction*>(action(fresh.get(), QStringLiteral("Unlock stickers")))->trigger();
    EXPECT_FALSE(screen.model->scene().stickers()[0].locked);
}

// The menu is built from the session's state at that moment, while permission to leave for the
// desktop page is asked when the entry is chosen.
TEST_F(DesktopToolbarTest, ControlCentreMenuReadsTheSessionAtEachOpening) {
    desktop.controller->show(std::nullopt);
    ToolPanel& panel = make();
    std::unique_ptr<QMenu> menu(panel.makeMoreMenu());
    const QStringList shown = titles(menu.get());
    EXPECT_EQ(shown, QStringList({"Layers", "Active display", "Tools", "-", "Open image…", "Paste image",
                                  "Style…", "Redo", "Renumber", "Restore initial", "Clear canvas",
                                  "Export transparent annotations…", "Copy transparent annotations",
                                  "Desktop control centre", "Save desktop project…", "Settings…", "Home"}));
    const QMenu* displays = action(menu.get(), QStringLiteral("Active display"))->menu();
    ASSERT_TRUE(displays);
    EXPECT_EQ(titles(displays), QStringList({"Screen 1", "Screen 2"}));
    EXPECT_TRUE(displays->actions()[0]->isChecked());
    EXPECT_FALSE(displays->actions()[1]->isChecked());
    const QMenu* tools = action(menu.get(), QStringLiteral("Tools"))->menu();
    // All tools are offered on the desktop except Mosaic, which stays listed but disabled.
    for (const QAction* tool : tools->actions())
        EXPECT_EQ(tool->isEnabled(), tool->text() != QStringLiteral("Mosaic")) << tool->text().toStdString();

    // A disconnected display holding marks can be recovered.
    desktop.at(2).model->commit(adding(desktop.at(2).model->scene(), markAt(Tool::rectangle, 10, 10)));
    // The last screen is number 2. From here the list of names no longer includes it, so the title
    // checked below has to come from a remembered name.
    desktop.platform->screens.pop_back();
    desktop.controller->syncScreens(false);
    std::unique_ptr<QMenu> later(panel.makeMoreMenu());
    const QAction* recover = action(later.get(), QStringLiteral("Recover disconnected display"));
    ASSERT_TRUE(recover && recover->menu());
    // Known by the name it last had.
    EXPECT_EQ(titles(recover->menu()), QStringList({"Screen 2"}));

    // The desktop page: only when the workspace may switch and the session agrees to step aside.
    host.switchable = false;
    // Refused by the host: the session keeps running and nothing is logged. The same menu works a
    // few lines later, so the answer is not fixed when the menu is built.
    const_cast<QAction*>(action(later.get(), QStringLiteral("Desktop control centre")))->trigger();
    EXPECT_FALSE(desktop.controller->suspended());
    host.switchable = true;
    const_cast<QAction*>(action(later.get(), QStringLiteral("Desktop control centre")))->trigger();
    EXPECT_TRUE(desktop.controller->suspended());
    EXPECT_EQ(host.calls, QStringList({"page"}));
}
// The layout name does double duty: the test derives the stored defaults from parts of it, and it
// becomes part of the picture's name. The language name serves for file names alone.
struct LookCase {
    LocaleChoice language;
    const char* languageName;
    const char* layout;
};

// Adds the parameter to the ordinary fixture, so pictures are taken with the same fake displays
// and host as the other tests.
class DesktopToolbarGoldenTest : public DesktopToolbarTest, public ::testing::WithParamInterface<LookCase> {};

// The whole toolbar as its window shows it, over a display with one mark.
TEST_P(DesktopToolbarGoldenTest, LayoutMatchesItsReference) {
    const LookCase& c = GetParam();
    localizer().setChoice(c.language);
    host.realRows = true;
    // "docked-compact" matches two of the conditions and sets both flags, while "full" matches
    // none and keeps the defaults. "paused" also builds the full toolbar and is handled after the
    // panel exists.
    const QString layout = QString::fromLatin1(c.layout);
    if (layout.contains(QStringLiteral("compact")))
        defaults.values.insert_or_assign("toolbarCompact", true);
    if (layout.startsWith(QStringLiteral("docked")))
        defaults.values.insert_or_assign("toolbarDocked", true);
    if (layout == QStringLiteral("sidebar"))
        defaults.values.insert_or_assign("toolbarLayout", QStringLiteral("sidebar"));
    desktop.controller->show(std::nullopt);
    // Committed before the panel is built, so the first layout already counts one object and has a
    // history step.
    desktop.at(1).model->commit(adding(desktop.at(1).model->scene(), markAt(Tool::rectangle, 10, 10)));
    ToolPanel& panel = make();
    if (layout == QStringLiteral("paused")) {
        ASSERT_TRUE(desktop.controller->pauseSession());
    }
    panel.panel()->setAttribute(Qt::WA_DontShowOnScreen);
    panel.panel()->show();
    QCoreApplication::processEvents();
    // Grabbing renders the panel with all its children. Converting to one fixed pixel format keeps
    // the comparison independent of the format the platform happens to deliver.
    const QImage picture = panel.panel()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Written before the comparison, so the picture can be looked at when the comparison fails.
    picture.save(
        QStringLiteral("/tmp/zavo-toolbar-%1-%2.png").arg(layout, QString::fromLatin1(c.languageName)));
    expectMatchesGolden(
        picture, QStringLiteral("desktop-toolbar/%1-%2").arg(layout, QString::fromLatin1(c.languageName)));
}

// The pairs are picked by hand instead of crossing all languages with all layouts; a new pair
// needs its own reference picture under the same naming scheme.
INSTANTIATE_TEST_SUITE_P(LanguagesAndLayouts, DesktopToolbarGoldenTest,
                         ::testing::Values(LookCase{LocaleChoice::english, "en", "full"},
                                           LookCase{LocaleChoice::chinese, "zh", "full"},
                                           LookCase{LocaleChoice::thai, "th", "full"},
                                           LookCase{LocaleChoice::english, "en", "compact"},
                                           LookCase{LocaleChoice::english, "en", "sidebar"},
                                           LookCase{LocaleChoice::chinese, "zh", "sidebar"},
                                           LookCase{LocaleChoice::thai, "th", "paused"},
                                           // The narrow column with the longest texts: whole, every
                                           // command in view.
                                           LookCase{LocaleChoice::thai, "th", "docked-compact"}));

} // namespace
} // namespace zavo::test
