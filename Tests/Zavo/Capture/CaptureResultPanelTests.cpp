/*
 * Drives the capture result panel through a whole application object: presenting, replacing and
 * dismissing a result, then saving, copying or opening it in the editor. A fixture swaps the save
 * dialogs for recorded ones, shows a plain coloured image and hands back the panel's editing view,
 * whose buttons and model the tests then use. Saving, copying and opening inspectors finish later,
 * so those tests poll until the outcome is there, while presenting and opening a document are
 * checked straight after the call. The last tests cover cropped regions and a desktop session that
 * is still taking typed text.
 */
#include "../Shell/ShellTestSupport.h"
#include "AsyncTestSupport.h"
#include "Canvas/CanvasFrameHost.h"
#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "Capture/CaptureResultLayout.h"
#include "Capture/CaptureResultPanel.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "GoldenImage.h"
#include "History/CanvasHistory.h"
#include "Inspectors/ImageInspectorController.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "MemoryDefaults.h"
#include "Output/OutputDestination.h"
#include "Output/OutputPreferences.h"
#include "Preferences/UserDefaults.h"
#include "Properties/StylePanel.h"
#include "Settings/ProductPreferences.h"
#include "Shell/AppCaptureHost.h"
#include "Shell/AppSessions.h"
#include "Shell/CaptureResults.h"
#include "Shell/TaskInspectors.h"
#include "Workspace/WorkspaceController.h"

#include <QClipboard>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// An application object whose capture saves go to recorded dialogs over memory defaults.
struct ResultFixture {
    // Builds the output preferences over memory defaults and gives the shell's capture saves a
    // plain pointer to them; the fixture keeps the ownership.
    ResultFixture() {
        OutputPreferences::Services dialogs;
        // Records the widget the dialog was asked over and answers with `panelChoice`, so a test
        // sets the choice before it clicks Save.
        dialogs.savePanel = [this](QWidget* source, QWidget*, const QString&, ImageOutputFormat) {
            panelSources.push_back(source);
            return panelChoice;
        };
        dialogs.alert = [](const QString&, const QString&, const QStringList&) {
            return -1;
        };
        dialogs.modalRunning = [] {
            return false;
        };
        // Runs the action at once, inside the call, so no test has to wait for a dialog to finish.
        dialogs.deferUntilFinished = [](std::function<void()> action) {
            action();
        };
        preferences = std::make_unique<OutputPreferences>(defaults, nullptr, dialogs);
        shell.app().captureSaves().captureOutputPreferences = preferences.get();
        folder = shell.folder.filePath("captures");
        QDir().mkpath(folder);
    }
    // The panel is dismissed while the application object still exists, then the documents that
    // tests opened are deleted.
    ~ResultFixture() {
        if (shell.app().results().resultPanel())
            shell.app().results().dismissResult(shell.app().results().resultPanel());
        // The loop walks a list of its own, so a registry that changes as documents are deleted
        // cannot disturb it.
        for (ImageDocument* document : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete document;
    }
    // An unedited capture: an empty scene, no history, the same picture as base and result, and
    // one logical unit per pixel, so sizes can be compared directly.
    static CaptureResult result(int w, int h, QColor colour = Qt::darkGreen) {
        QImage base(w, h, QImage::Format_ARGB32_Premultiplied);
        base.fill(colour);
        return CaptureResult{base, Scene(), Size{double(w), double(h)}, base, std::nullopt};
    }
    // Shows the result the way the shell does and returns the current panel's view, or null when
    // no result panel came up. The view belongs to the panel, so the pointer is only good until
    // that panel is released.
    CaptureResultEditingView* present(const CaptureResult& shown) {
        shell.app().results().presentResult(shown);
        auto* panel = qobject_cast<CaptureResultPanel*>(shell.app().results().resultPanel());
        return panel ? panel->content() : nullptr;
    }
    // Searches all descendants by object name and gives null when there is none; tests that click
    // the answer directly rely on the button being there.
    static ActionButton* button(QWidget* view, const char* name) {
        return view->findChild<ActionButton*>(QString::fromLatin1(name));
    }
    // Stores the switch and the bookmark of the fixture's folder, so that a save goes to that
    // folder with no dialog. Call it before the save starts.
    void useFixedFolder() {
        defaults.values.insert_or_assign(OutputPreferences::folderEnabledKey, true);
        defaults.values.insert_or_assign(OutputPreferences::folderBookmarkKey,
                                         OutputFolderBookmark::make(folder).toData());
    }
    // Reads the directory anew on each call, which lets a test poll it while a save is running.
    QStringList files() const { return QDir(folder).entryList(QDir::Files); }

    // Member order matters: `defaults` comes before `preferences`, which is built over it, so it
    // is destroyed after it. The shell comes first and outlives both.
    ShellFixture shell;
    MemoryDefaults defaults;
    std::unique_ptr<OutputPreferences> preferences;
    QString folder;
    std::optional<QString> panelChoice;
    // One entry for each time the save dialog was asked for, so the length also shows that it came
    // up once.
    std::vector<QWidget*> panelSources;
};

TEST(CaptureResultPanel, ShowsTheResultInTheBottomRightCornerAndANewerOneReplacesIt) {
    ResultFixture f;
    CaptureResultEditingView* first = f.present(ResultFixture::result(300, 200));
    ASSERT_TRUE(first);
    QWidget* panel = f.shell.app().results().resultPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(first->objectName(), "capture-result-editor");
    EXPECT_EQ(first->canvas().objectName(), "capture-result-canvas");
    ASSERT_TRUE(f.shell.app().results().captureResult());
    EXPECT_EQ(f.shell.app().results().captureResult()->image.size(), QSize(300, 200));
    // The expected place is worked out from the screen the test runs on, since its size differs
    // between machines.
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    const Size expected =
        CaptureResultLayout::panelSize(Rect(visible.x(), visible.y(), visible.width(), visible.height()));
    EXPECT_EQ(panel->size(), QSize(int(expected.width), int(expected.height)));
    // QRect::right() is x + width - 1, so 1 is added to get the true edge. On an area from 0 to
    // 1440 that edge must be at 1420, 20 short of the end; the bottom works the same way.
    EXPECT_EQ(panel->geometry().right() + 1, visible.x() + visible.width() - 20);
    EXPECT_EQ(panel->geometry().bottom() + 1, visible.y() + visible.height() - 20);
    EXPECT_TRUE(first->isCurrent());
    // Every command of the bar is there.
    for (const char* name :
         {"capture-result-save", "capture-result-copy", "capture-result-cancel", "task-more"})
        EXPECT_TRUE(ResultFixture::button(first, name)) << name;

    // Guards the reads below: the replaced view must already be invalidated when the second result
    // is shown, yet still exist, as no events have run in between to release it.
    QPointer<CaptureResultEditingView> firstView(first);
    CaptureResultEditingView* second = f.present(ResultFixture::result(40, 30));
    ASSERT_TRUE(second);
    EXPECT_NE(f.shell.app().results().resultPanel(), panel);
    EXPECT_FALSE(panel->isVisible());
    ASSERT_TRUE(firstView);
    EXPECT_TRUE(firstView->isInvalidated());
    EXPECT_FALSE(firstView->isCurrent());
    EXPECT_TRUE(second->isCurrent());
    EXPECT_EQ(f.shell.app().results().captureResult()->image.size(), QSize(40, 30));

    // Dismissing a panel that is no longer current leaves the current one alone.
    f.shell.app().results().dismissResult(panel);
    EXPECT_TRUE(second->isCurrent());
    ResultFixture::button(second, "capture-result-cancel")->click();
    EXPECT_FALSE(f.shell.app().results().resultPanel());
    EXPECT_FALSE(f.shell.app().results().captureResult());
}

// The guide under the tools shows whole in every language, wrapping where one line would run past the
// end of its row; the Thai panel, the longest, is kept as a picture.
TEST(CaptureResultPanel, TheGuideShowsWholeInEveryLanguage) {
    for (const LocaleChoice language : {LocaleChoice::english, LocaleChoice::chinese, LocaleChoice::thai}) {
        SCOPED_TRACE(int(language));
        ResultFixture f;
        // Set before the result is presented, so the panel is built in this language from the
        // start.
        f.shell.localizer.setChoice(language);
        // The commands translate through the kit's services: in this language too.
        const KitServices kit = KitServices::current();
        KitServices translated = kit;
        translated.localizer = &f.shell.localizer;
        KitServices::install(translated);
        // The kit's services are shared by the whole process. `restore` is declared after the
        // fixture and so destroyed before it, which puts the old services back while the fixture's
        // localizer still exists, also when an assertion leaves the test early.
        struct Restore {
            KitServices kit;
            ~Restore() { KitServices::install(kit); }
        } restore{kit};
        CaptureResultEditingView* view = f.present(ResultFixture::result(300, 200));
        ASSERT_TRUE(view);
        QCoreApplication::processEvents();
        auto* guide = view->findChild<QLabel*>(QStringLiteral("annotation-initial-guide"));
        ASSERT_TRUE(guide && guide->isVisible());
        // The visible region is what the ancestors leave unclipped. If its bounds equal the
        // label's own rectangle, no edge of the guide is cut off by the row.
        EXPECT_EQ(guide->visibleRegion().boundingRect(), guide->rect());
        // Being unclipped is not enough: a label too low for its wrapped lines would cut its own
        // text, so its height is held against what its width needs.
        EXPECT_GE(guide->height(), guide->heightForWidth(guide->width()));
        if (language == LocaleChoice::thai)
            expectMatchesGolden(f.shell.app().results().resultPanel()->grab().toImage(),
                                QStringLiteral("capture/result-th"));
    }
}

// The panel's view works through the application object: the panel goes with it.
TEST(CaptureResultPanel, ThePanelGoesWithTheApplicationObject) {
    // Uses the bare shell, because the other fixture's destructor calls into the application
    // object, which this test destroys.
    ShellFixture shell;
    shell.app().results().presentResult(ResultFixture::result(40, 30));
    const QPointer<QWidget> panel = shell.app().results().resultPanel();
    ASSERT_TRUE(panel);
    // No events run before the check, so the panel has to be deleted during the reset itself and
    // not by a deferred deletion.
    shell.controller.reset();
    EXPECT_FALSE(panel);
}

// Windows that edit the result's canvas (history, layers, style panel) stay above the panel it lives in.
TEST(CaptureResultPanel, ItIsTheTaskWindowOfItsCanvas) {
    ResultFixture fixture;
    CaptureResultEditingView* view = fixture.present(ResultFixture::result(300, 200));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(fixture.shell.app().auxiliaries().taskSourceWindow(view->canvas()),
              fixture.shell.app().results().resultPanel());
}

// More › "Magnifier and color picker" prepares the task's image and opens the inspector on it.
TEST(CaptureResultPanel, TheMagnifierOpensOnThePreparedImage) {
    ResultFixture fixture;
    CaptureResultEditingView* view = fixture.present(ResultFixture::result(300, 200));
    ASSERT_NE(view, nullptr);
    auto* more = view->commands()->findChild<ActionButton*>(QStringLiteral("task-more"));
    ASSERT_TRUE(more && more->commandMenu());
    QAction* magnifier = nullptr;
    // The menu item is found by its English text, so this depends on the shell running in English.
    for (QAction* item : more->commandMenu()->actions())
        if (item->text() == QStringLiteral("Magnifier and color picker"))
            magnifier = item;
    ASSERT_NE(magnifier, nullptr);
    magnifier->trigger();
    ImageInspectorController& inspector = fixture.shell.app().inspectors().inspector();
    // The image is prepared first and the window comes later, hence the wait of up to five
    // seconds. The empty alert list then shows that nothing was reported on the way.
    ASSERT_TRUE(spinUntil([&] { return inspector.window() != nullptr; }, 5000));
    EXPECT_TRUE(fixture.shell.alerts.empty());
    inspector.window()->close();
}

// The property bar's "Custom color and outline…" opens the style panel of the result's task above its
// panel, and the panel goes with the task.
TEST(CaptureResultPanel, TheCustomStyleButtonOpensTheStylePanelOfTheTask) {
    ResultFixture fixture;
    CaptureResultEditingView* view = fixture.present(ResultFixture::result(300, 200));
    ASSERT_NE(view, nullptr);
    const Mark mark = markAt(Tool::rectangle, 20, 20);
    // The commit also names the mark's id, and the edit makes the panel renew its bar. Events run
    // before the button is looked up, so that the pointer comes from the new bar and not from one
    // about to be replaced.
    ASSERT_TRUE(view->model().commit(adding(view->model().scene(), mark), QSet<QUuid>{mark.id}));
    QCoreApplication::processEvents();
    ActionButton* custom = nullptr;
    // Matched by localization key, which stays the same whatever language the button shows.
    for (ActionButton* button : view->commands()->findChildren<ActionButton*>())
        if (button->localizationKey() == QStringLiteral("Custom color and outline…"))
            custom = button;
    ASSERT_NE(custom, nullptr);
    custom->performClick();
    QPointer<StylePanel> style;
    ASSERT_TRUE(spinUntil(
        [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<StylePanel*>(window); shown && shown->isVisible())
                    style = shown;
            return style != nullptr;
        },
        2000));
    // The transient parent is what makes the window system keep the style panel above the result
    // panel.
    EXPECT_EQ(style->windowHandle()->transientParent(),
              fixture.shell.app().results().resultPanel()->windowHandle());
    fixture.shell.app().results().dismissResult(fixture.shell.app().results().resultPanel());
    // Either outcome counts as gone: the style panel may be deleted, which clears the pointer, or
    // merely hidden.
    EXPECT_TRUE(spinUntil([&] { return !style || !style->isVisible(); }, 2000));
}

// The tool row keeps the task's history commands in its fixed trailing part and the task row its output
// commands; a dashed divider stands between the scrolling and the fixed part of each.
TEST(CaptureResultPanel, CommandRowsDivideTheirScrollingAndFixedParts) {
    ResultFixture f;
    CaptureResultEditingView* view = f.present(ResultFixture::result(300, 200));
    ASSERT_TRUE(view);
    QCoreApplication::processEvents();
    QWidget* panel = f.shell.app().results().resultPanel();
    // Gives the left edge in panel coordinates. The compared widgets have different parents, so
    // their own x values could not be compared.
    auto left = [&](const QWidget* widget) {
        return widget->mapTo(panel, QPoint(0, 0)).x();
    };
    // The part of `row` that holds `view`.
    auto partOf = [](QWidget* row, QWidget* child) {
        // Climbs until the widget is a direct child of the row. If the row does not hold it at
        // all, the climb runs out of parents and the answer is null.
        while (child && child->parentWidget() != row)
            child = child->parentWidget();
        return child;
    };
    struct Case {
        const char* scrolling;
        const char* fixed;
    };
    // Each pair names one widget from the scrolling part and one from the fixed part of the same
    // row.
    for (const Case& c : {Case{"tool-select", "task-undo"}, Case{"tool-cover", "task-clear-history"},
                          Case{"task-more", "capture-result-save"}}) {
        SCOPED_TRACE(c.fixed);
        auto* scrolling = view->findChild<QWidget*>(QString::fromLatin1(c.scrolling));
        auto* fixed = view->findChild<QWidget*>(QString::fromLatin1(c.fixed));
        ASSERT_TRUE(scrolling && fixed);
        const QWidget* between = nullptr;
        for (auto* divider :
             view->findChildren<CommandGroupDivider*>(QStringLiteral("command-group-divider"))) {
            // All dividers share one object name, so the right one is told by place: both widgets
            // must be in its row, in different parts, with the first part ending before the
            // divider and the second starting after it.
            QWidget* row = divider->parentWidget();
            QWidget* first = partOf(row, scrolling);
            QWidget* second = partOf(row, fixed);
            if (first && second && first != second && left(first) + first->width() <= left(divider) &&
                left(divider) + divider->width() <= left(second))
                between = divider;
        }
        EXPECT_TRUE(between && between->isVisible());
    }
}

// A scene without an image frame takes the default frame of the preferences; a scene with one keeps
// it, and a stored value that does not decode gives no frame.
TEST(CaptureResultPanel, ASceneWithoutFrameTakesTheDefaultImageFrame) {
    // The two frames differ in colour, width and placement, so a mix-up of the stored one and the
    // scene's own shows.
    const ImageFrameStyle stored(InkColor::blue(), 6, 1, InkColor::white(), 0, ImageFramePlacement::outside);
    const ImageFrameStyle own(InkColor::black(), 3, 0.5, InkColor::white(), 1,
                              ImageFramePlacement::legacyInset);
    // Still well-formed JSON, but with a width of -4, so it gets past the parser and has to be
    // refused when the frame is decoded.
    Json negative = stored.toJson();
    negative["width"] = -4;
    struct Case {
        const char* name;
        std::optional<DefaultsValue> value;
        std::optional<ImageFrameStyle> sceneFrame;
        std::optional<ImageFrameStyle> shown;
    };
    const Case cases[] = {
        {"stored frame", DefaultsValue(json::dumpBytes(stored.toJson())), std::nullopt, stored},
        {"the scene's own frame wins", DefaultsValue(json::dumpBytes(stored.toJson())), own, own},
        {"nothing stored", std::nullopt, std::nullopt, std::nullopt},
        {"not JSON", DefaultsValue(QByteArray("{frame")), std::nullopt, std::nullopt},
        {"an invalid frame", DefaultsValue(json::dumpBytes(negative)), std::nullopt, std::nullopt},
        {"text instead of data", DefaultsValue(QString::fromUtf8(json::dumpBytes(stored.toJson()))),
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultFixture f;
        // Stored before the result is presented, as the default frame is put into the scene at
        // that point.
        if (c.value)
            f.shell.app().defaults().set(ProductPreferences::defaultImageFrameKey, *c.value);
        CaptureResult shown = ResultFixture::result(60, 40);
        shown.scene.imageFrame = c.sceneFrame;
        CaptureResultEditingView* view = f.present(shown);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->model().scene().imageFrame, c.shown);
    }
}

TEST(CaptureResultPanel, TheCaptureIsFittedIntoThePanelAndNeverEnlarged) {
    ResultFixture f;
    CaptureResultEditingView* large = f.present(ResultFixture::result(4000, 1000));
    ASSERT_TRUE(large);
    // The canvas has only the scroll area's viewport, which is smaller than the panel because the
    // command rows take their share.
    const QSize viewport = large->findChild<QScrollArea*>()->viewport()->size();
    const Size padding = large->frameHost().logicalPadding();
    // Padding counts on both sides and the result stays within 0.03 and 1. With a viewport 720
    // wide and no padding, the width gives 720 / 4000 = 0.18.
    const double expected = std::max(std::min({viewport.width() / (4000 + 2 * padding.width),
                                               viewport.height() / (1000 + 2 * padding.height), 1.0}),
                                     0.03);
    EXPECT_NEAR(large->canvas().zoom(), expected, 0.001);
    // Holds on any screen: the panel is at most 760 wide, and 760 / 4000 is 0.19.
    EXPECT_LT(large->canvas().zoom(), 0.2);
    CaptureResultEditingView* small = f.present(ResultFixture::result(50, 40));
    ASSERT_TRUE(small);
    EXPECT_DOUBLE_EQ(small->canvas().zoom(), 1.0);
}

TEST(CaptureResultPanel, SaveWritesTheAnnotatedImageAndKeepsThePanel) {
    ResultFixture f;
    f.useFixedFolder();
    CaptureResultEditingView* view = f.present(ResultFixture::result(120, 90));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->model().commit(adding(view->model().scene(), markAt(Tool::rectangle, 10, 10))));
    ResultFixture::button(view, "capture-result-save")->click();
    // Both conditions are needed. The file can be listed before the save has ended, and the
    // operation list is also empty before the save has begun.
    ASSERT_TRUE(spinUntil([&] { return f.files().size() == 1 && view->ownedOperations().empty(); }));
    const QStringList written = f.files();
    EXPECT_TRUE(written[0].startsWith("Zavo-"));
    const QImage saved = QImageReader(QDir(f.folder).filePath(written[0])).read();
    EXPECT_EQ(saved.size(), QSize(120, 90));
    // The panel and its annotations stay as they were.
    EXPECT_TRUE(view->isCurrent());
    EXPECT_EQ(view->model().scene().marks().size(), 1);
    EXPECT_TRUE(f.shell.alerts.empty());
}

// The fault this guards against: a save from the result panel used whichever window was active (or a
// region overlay of a newer capture) for its save panel and its ownership.
TEST(CaptureResultPanel, SaveAsksOverThePanelNotTheActiveWindow) {
    ResultFixture f;
    CaptureResultEditingView* view = f.present(ResultFixture::result(60, 40));
    ASSERT_TRUE(view);
    // A second, active window, which must not be taken as the one the save dialog belongs to.
    QWidget other;
    new QWidget(&other);
    other.show();
    other.activateWindow();
    f.panelChoice = QDir(f.folder).filePath("panel.png");
    ResultFixture::button(view, "capture-result-save")->click();
    ASSERT_TRUE(spinUntil([&] { return !f.panelSources.empty() && view->ownedOperations().empty(); }));
    ASSERT_EQ(f.panelSources.size(), 1u);
    EXPECT_EQ(f.panelSources[0], f.shell.app().results().resultPanel());
    EXPECT_TRUE(QFileInfo::exists(QDir(f.folder).filePath("panel.png")));
}

TEST(CaptureResultPanel, CopyPutsThePngOnTheClipboardAndClosesThePanel) {
    ResultFixture f;
    CaptureResultEditingView* view = f.present(ResultFixture::result(64, 48));
    ASSERT_TRUE(view);
    // Known text goes in first, so an image left on the clipboard by something else cannot make
    // the test pass.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    ResultFixture::button(view, "capture-result-copy")->click();
    // The closed panel is the sign that the copy is done, so the clipboard is read only after it.
    ASSERT_TRUE(spinUntil([&] { return !f.shell.app().results().resultPanel(); }));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat("image/png"));
    EXPECT_EQ(QImage::fromData(data->data("image/png"), "PNG").size(), QSize(64, 48));
}

TEST(CaptureResultPanel, OpenInTheEditorCarriesImageToolAndHistoryAndClosesThePanel) {
    ResultFixture f;
    CaptureResultEditingView* view = f.present(ResultFixture::result(80, 60));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->model().commit(adding(view->model().scene(), markAt(Tool::ellipse, 5, 5))));
    // Chosen after the mark is committed and different from the mark's own tool, so the document
    // must take over the current tool and not the last one drawn with.
    view->model().selectTool(Tool::arrow);
    view->openDocument();
    EXPECT_FALSE(f.shell.app().results().resultPanel());
    ASSERT_EQ(f.shell.app().documentRegistry().imageDocuments().size(), 1);
    ImageDocument* document = f.shell.app().documentRegistry().imageDocuments().first();
    EXPECT_EQ(document->name(), "Screenshot");
    EXPECT_EQ(document->base().size(), QSize(80, 60));
    EXPECT_EQ(document->model().tool(), Tool::arrow);
    EXPECT_EQ(document->model().scene().marks().size(), 1);
    // The mark drawn in the panel can be undone in the editor.
    ASSERT_TRUE(document->history().canUndo());
    document->undo();
    EXPECT_TRUE(document->model().scene().marks().isEmpty());
}

// A region's result carries the overlay's history with the crop as its last step; the editor opens on
// the cut image and can undo back through the crop to what was drawn on the whole display.
TEST(CaptureResultPanel, AnEditorOpenedOnACutRegionCanUndoTheOverlaysSteps) {
    ResultFixture f;
    const QImage display = quadrants(200, 100);
    CapturedFrame frame;
    frame.image = display;
    frame.logicalSize = Size{200, 100};
    CanvasHistory overlay(Scene{});
    overlay.setInitialImage(display, Size{200, 100});
    // The mark starts at (110, 10) on the display, inside the region cut below, which spans x 100
    // to 200 and y 0 to 50. That is why it is still in the scene after the crop.
    ASSERT_TRUE(overlay.commit(adding(overlay.currentScene(), markAt(Tool::rectangle, 110, 10))));
    // The overlay's saved history goes in along with its scene; without it the editor would have
    // no earlier step to return to.
    const CaptureResult cut =
        CaptureResult::prepare(frame, overlay.currentScene(), Rect(100, 0, 100, 50), overlay.persistence());
    ImageDocument* document =
        f.shell.app().openings().openCaptureDocument(cut.base, cut.scene, cut.history, Tool::pen);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->base().size(), QSize(100, 50));
    EXPECT_EQ(document->model().tool(), Tool::pen);
    EXPECT_EQ(document->model().scene().marks().size(), 1);
    ASSERT_TRUE(document->history().canUndo());
    // The undo has to bring back the picture as well as the marks: the base grows from 100 by 50
    // to the full 200 by 100.
    document->undo(); // the crop
    EXPECT_EQ(document->base().size(), QSize(200, 100));
    document->undo(); // the mark
    EXPECT_TRUE(document->model().scene().marks().isEmpty());
}

// A desktop session whose typed text cannot be finished yet (an input method still composes there).
struct ComposingDesktop : DesktopControl {
    bool composing = true;
    int asked = 0;
    bool active() const override { return true; }
    // Refuses for as long as `composing` is set and counts the requests. The caller must ask
    // without forcing the composition to be committed.
    bool finishInputs(bool commitComposition) override {
        EXPECT_FALSE(commitComposition);
        ++asked;
        return !composing;
    }
};

// A region goes to the editor only once the desktop has finished its typed text; the document then
// takes the place of the standalone import window.
TEST(CaptureResultPanel, ARegionOpensInTheEditorAfterTheDesktopsInputInPlaceOfTheImportWindow) {
    ResultFixture f;
    AppController& app = f.shell.app();
    auto desktop = std::make_unique<ComposingDesktop>();
    // The reference stays valid after the move, since only the ownership changes hands. It ends
    // when the session's desktop is replaced on the last line.
    ComposingDesktop& composing = *desktop;
    app.sessions().desktop = std::move(desktop);
    app.workspace().showEmptyImageWorkspace(true);
    QPointer<QWidget> importWindow = app.workspace().emptyImageWindow();
    ASSERT_TRUE(importWindow);
    importWindow->show();
    AppCaptureHost host(app);
    const CaptureResult region = ResultFixture::result(60, 40);

    // A refusal must leave everything as it was: one request made, no document opened and the
    // import window still showing.
    EXPECT_FALSE(host.openCaptureDocument(region, Tool::arrow));
    EXPECT_EQ(composing.asked, 1);
    EXPECT_TRUE(app.documentRegistry().imageDocuments().isEmpty());
    EXPECT_TRUE(importWindow->isVisible());

    composing.composing = false;
    EXPECT_TRUE(host.openCaptureDocument(region, Tool::arrow));
    ASSERT_EQ(app.documentRegistry().imageDocuments().size(), 1);
    EXPECT_EQ(app.documentRegistry().imageDocuments().first()->model().tool(), Tool::arrow);
    // The import window is hidden and not deleted, so the pointer must still be set here.
    ASSERT_TRUE(importWindow);
    EXPECT_FALSE(importWindow->isVisible());
    // Puts an idle desktop back and so destroys the composing one before the fixture is torn down.
    app.sessions().desktop = AppSessions::idle().desktop;
}

} // namespace
} // namespace zavo::test
