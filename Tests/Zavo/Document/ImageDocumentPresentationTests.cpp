#include "../Shell/ShellTestSupport.h"
#include "AsyncTestSupport.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Desktop/WindowLevel.h"
#include "Document/DocumentChooser.h"
#include "Document/HideOnDeactivate.h"
#include "Document/ImageDocument.h"
#include "Document/ImageEditorViews.h"
#include "Document/MiddleElidedLabel.h"
#include "Kit/ActionButton.h"
#include "Kit/KitServices.h"
#include "LongScreenshot/ImageStitchingController.h"
#include "Settings/TaskGeneralSettingsController.h"
#include "Workspace/CapturePause.h"
#include "Workspace/WorkspaceController.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLayout>
#include <QScopeGuard>
#include <functional>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

using platform::WindowLevel;

// Runs `react` whenever `target` receives an event of `type`.
class EventProbe : public QObject {
public:
    EventProbe(QObject* target, QEvent::Type type, std::function<void()> react)
        : type_(type), react_(std::move(react)) {
        // Qt drops the filter when either object dies, so a probe may outlive its target, as it
        // can with a window that deletes itself on closing.
        target->installEventFilter(this);
    }
    // A filter runs before the target handles the event, so `react_` sees the state as it stands
    // at that moment.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_)
            react_();
        // False passes the event on: the target still shows or closes as it would without the
        // probe.
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> react_;
};

// Documents whose windows really come on screen (offscreen), as show() puts them there.
struct PresentationFixture : ::testing::Test {
    // Set before a test opens its first document, since opening one already shows its window.
    PresentationFixture() { shell.services.showsWindows = true; }
    // The loop walks its own list, so a document that leaves the registry while being deleted
    // cannot disturb it. The body runs before `shell` is destroyed, so the documents go while the
    // application they belong to still exists.
    ~PresentationFixture() override {
        for (ImageDocument* document : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete document;
    }
    // The default width of 3000 matters: the status line test looks for that number at the start
    // of the shortened text.
    ImageDocument& open(QSize size = {3000, 2000}, const QString& path = QStringLiteral("/tmp/shot.png")) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return *shell.app().openings().openImageDocument(image, path);
    }
    // Handling one event can queue others, such as a layout request after a resize, hence several
    // passes. It does not wait for timers to run out; use spinUntil for those.
    void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Lays the window out at `width`, below the minimum size a user could give it.
    void narrow(ImageDocument& document, int width) {
        // Qt would otherwise hold the resize at the minimum width. The minimum stays at zero for
        // this document afterwards.
        document.window()->setMinimumSize(0, 0);
        document.window()->resize(width, 760);
        settle();
        // The events just handled may have changed child size hints and invalidated the layout
        // again; activating it applies them now, and the second settle delivers the resulting
        // resizes.
        document.window()->layout()->activate();
        settle();
    }

    ShellFixture shell;
};

// Both starting values are tried because a show() that simply cleared the flag at the end would
// pass with false and fail only with true.
TEST_F(PresentationFixture, ShowingMarksTheProgramAsPresentingUntilItIsDoneThenRestoresTheFlag) {
    ImageDocument& document = open();
    WorkspaceController& workspace = shell.app().workspace();
    std::vector<bool> whileShown;
    EventProbe probe(document.window(), QEvent::Show,
                     [&] { whileShown.push_back(workspace.isPresentingWorkspace()); });
    for (bool before : {false, true}) {
        workspace.setPresentingWorkspace(before);
        // A window that is already visible gets no second Show event, so without hiding it the
        // probe would record nothing.
        document.window()->hide();
        document.show();
        EXPECT_TRUE(document.window()->isVisible());
        EXPECT_EQ(workspace.isPresentingWorkspace(), before);
    }
    EXPECT_EQ(whileShown, (std::vector<bool>{true, true}));
    // The last pass leaves the flag at true; it is cleared before the fixture takes the documents
    // down.
    workspace.setPresentingWorkspace(false);
}

TEST_F(PresentationFixture, AboveACapturePanelTheWindowFloatsAndLeavesWhileTheProgramIsInactive) {
    ImageDocument& document = open();
    QWidget panel;
    WindowLevel::set(&panel, WindowLevel::capturePanel);
    struct Case {
        bool panelShown;
        int level;
        bool visibleWhileInactive;
    };
    // The same document goes through both cases in turn, so the second also proves that show()
    // works the level out anew: the raised level from the first pass must fall back to normal once
    // the panel is hidden.
    for (const Case& c :
         {Case{true, WindowLevel::aboveCapturePanel, false}, Case{false, WindowLevel::normal, true}}) {
        panel.setVisible(c.panelShown);
        document.show();
        EXPECT_EQ(WindowLevel::of(document.window()), c.level);
        HideOnDeactivate::applicationStateChanged(Qt::ApplicationInactive);
        EXPECT_EQ(document.window()->isVisible(), c.visibleWhileInactive) << c.panelShown;
        // Brings back the window that left in the first case, so the next pass starts with it on
        // screen.
        HideOnDeactivate::applicationStateChanged(Qt::ApplicationActive);
        EXPECT_TRUE(document.window()->isVisible()) << c.panelShown;
    }
}

TEST_F(PresentationFixture, ADocumentShownDuringACapturePauseComesForwardWhenThePauseEnds) {
    ImageDocument& document = open();
    CapturePause& pause = shell.app().workspace().capturePause();
    // Starting the pause takes the windows off the screen at once, which the check on the
    // document's window below relies on.
    pause.hideAfterKeepingCapture(QUuid::createUuid());
    ASSERT_TRUE(pause.pending());
    EXPECT_FALSE(document.window()->isVisible());
    document.show();
    // Nothing comes forward while the program hides; the document waits for the pause to end.
    EXPECT_FALSE(document.window()->isVisible());
    EXPECT_TRUE(pause.hasPendingPresentation(CapturePause::PresentationKind::document));
    ASSERT_TRUE(spinUntil([&] { return !pause.pending(); }));
    EXPECT_TRUE(document.window()->isVisible());
    EXPECT_EQ(shell.app().documentRegistry().active(), &document);
}

TEST_F(PresentationFixture, AClosedOrReplacedDocumentDoesNotComeBackAfterThePause) {
    ImageDocument& first = open();
    ImageDocument& second = open();
    // The activations of the two openings are over before the pause begins.
    settle();
    // The pause must be pending before `first.show()`, or the window would appear directly and
    // nothing would be left waiting.
    CapturePause& pause = shell.app().workspace().capturePause();
    pause.hideAfterKeepingCapture(QUuid::createUuid());
    first.show();
    // Another document became the active one meanwhile: the first one no longer matches.
    shell.app().documentRegistry().setActive(&second);
    ASSERT_TRUE(spinUntil([&] { return !pause.pending(); }));
    // Gives a late activation the chance to happen, so that the checks below do not pass merely
    // because they ran too early.
    settle();
    // Bringing the first back would have made it the active document again.
    EXPECT_EQ(shell.app().documentRegistry().active(), &second);
    EXPECT_FALSE(first.window()->isVisible());
}

TEST_F(PresentationFixture, TheStatusLineShortensInTheMiddleToItsWidth) {
    ImageDocument& document = open();
    auto* status = document.window()->findChild<MiddleElidedLabel*>(QStringLiteral("image-status"));
    ASSERT_TRUE(status);
    const QString full = document.statusText();
    EXPECT_EQ(status->fullText(), full);

    narrow(document, 620);
    const QString shown = status->text();
    // The hint still asks for room for the full text, so a width below it shows that the label
    // really is too narrow and has to shorten.
    EXPECT_LT(status->width(), status->sizeHint().width());
    EXPECT_NE(shown, full);
    ASSERT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    // Both ends stay readable: the size at the start, the object count at the end.
    EXPECT_TRUE(full.startsWith(shown.section(QChar(0x2026), 0, 0))) << shown.toStdString();
    EXPECT_TRUE(full.endsWith(shown.section(QChar(0x2026), 1))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("3000"))) << shown.toStdString();

    // Widening must bring back every character, so the label has to shorten from the full text it
    // keeps and not from what it last showed.
    narrow(document, 1400);
    EXPECT_EQ(status->text(), full);
}

// At the width it asks for, the status line shows all of itself, whatever fraction of a pixel its text
// measures, in every language's script.
TEST(MiddleElidedLabel, TheWidthItAsksForShowsTheWholeText) {
    const QStringList lines{QStringLiteral("1280 × 800 px  ·  %1%  ·  Arrow  ·  0 objects"),
                            QStringLiteral("400 × 300 px  ·  %1%  ·  箭头  ·  0 个对象"),
                            QStringLiteral("400 × 300 px  ·  %1%  ·  ลูกศร  ·  0 วัตถุ")};
    MiddleElidedLabel label;
    QFont font = label.font();
    font.setPixelSize(13);
    label.setFont(font);
    // The label counts as shown and gets its resize events, but no window appears on the screen.
    label.setAttribute(Qt::WA_DontShowOnScreen);
    label.show();
    for (const QString& line : lines) {
        // Steps of 7 give 56 values from 10 to 395, with two and three digits, and so many
        // different text widths for each script.
        for (int zoom = 10; zoom <= 400; zoom += 7) {
            const QString text = line.arg(zoom);
            label.setFullText(text);
            // Widget widths are whole pixels: a text measuring 300.4 needs 301, and a hint rounded
            // down to 300 would shorten it.
            label.resize(label.sizeHint());
            ASSERT_EQ(label.text(), text) << label.text().toStdString();
        }
    }
}

// The chooser shows the whole name of its document however narrow the window: the header scrolls
// instead. A name wider than the widest chooser is shortened in the middle. The buttons keep their width.
TEST_F(PresentationFixture, TheDocumentChooserShowsItsWholeNameAndTheHeaderButtonsKeepTheirs) {
    const QString longName =
        QStringLiteral("a screenshot with a very long name indeed that no chooser can show in full");
    const struct {
        QString path;
        bool whole;
    } cases[] = {
        {QStringLiteral("/tmp/Stitched image.png"), true},
        {QStringLiteral("/tmp/a.png"), true},
        {QStringLiteral("/tmp/") + longName + QStringLiteral(".png"), false},
    };
    for (const auto& c : cases) {
        ImageDocument& document = open({200, 100}, c.path);
        auto* chooser =
            document.window()->findChild<DocumentChooser*>(QStringLiteral("workspace-document-selector"));
        ASSERT_TRUE(chooser);
        ActionButton* clear = document.window()->findChild<ActionButton*>(QStringLiteral("image-clear"));
        ASSERT_TRUE(clear);
        // 700 lies below the window's own minimum of 760, which narrow() lifts.
        for (const int width : {1500, 1120, 700}) {
            SCOPED_TRACE(document.name().toStdString() + " at " + std::to_string(width));
            narrow(document, width);
            EXPECT_LE(chooser->width(), 220);
            EXPECT_EQ(clear->width(), clear->sizeHint().width());
            if (c.whole) {
                EXPECT_EQ(chooser->shownText(), document.name());
            } else {
                // A shortened name must use the full 220 allowed; a narrower chooser would cut off
                // more than it has to.
                EXPECT_EQ(chooser->width(), 220);
                EXPECT_TRUE(chooser->shownText().startsWith(QStringLiteral("a screenshot")));
                // The name ends in "in full" and not in ".png": the document's name leaves out the
                // extension of its path.
                EXPECT_TRUE(chooser->shownText().endsWith(QStringLiteral("in full")));
                EXPECT_TRUE(chooser->shownText().contains(QChar(0x2026)));
            }
        }
        document.closeDirectly();
    }
}

// At the window's least size every header command keeps its whole title, Thai's long ones included: none is
// squeezed below the width its title asks for, and the header scrolls to the ones past the window's edge.
TEST_F(PresentationFixture, HeaderTitlesAreWholeAtTheLeastWidthInEveryLanguage) {
    const std::pair<LocaleChoice, const char*> languages[] = {
        {LocaleChoice::english, "en"}, {LocaleChoice::chinese, "zh"}, {LocaleChoice::thai, "th"}};
    // The shared controls translate their titles with the application's localizer, as in the program.
    const KitServices previous = KitServices::current();
    KitServices kit = previous;
    kit.localizer = &shell.localizer;
    KitServices::install(kit);
    // Runs on an early return from a failed ASSERT too. The installed services point at this
    // fixture's localizer, which later tests must not be left with.
    const auto restore = qScopeGuard([&] { KitServices::install(previous); });
    for (const auto& [language, code] : languages) {
        SCOPED_TRACE(code);
        // Chosen before the document opens, so its header is built with titles in this language.
        shell.localizer.setChoice(language);
        ImageDocument& document = open({400, 300});
        QWidget* window = document.window();
        window->resize(window->minimumSize());
        settle();
        window->layout()->activate();
        settle();
        EXPECT_EQ(window->minimumWidth(), 760);
        auto* header = window->findChild<QWidget*>(QStringLiteral("image-editor-header"));
        ASSERT_TRUE(header);
        for (ActionButton* button : header->findChildren<ActionButton*>()) {
            // Only buttons hidden on purpose are skipped, as their width need not follow the
            // layout. One merely scrolled out of sight is not hidden in this sense and is still
            // checked.
            if (button->isHidden())
                continue;
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->title().toStdString();
        }
        document.closeDirectly();
        settle();
    }
}

// The header offers image stitching, which opens the document's one stitching window seeded with its
// picture, and the output size, which opens the document's general settings on the image output page.
TEST_F(PresentationFixture, TheHeaderOffersStitchingAndImageOutput) {
    ImageDocument& document = open();
    auto* stitch = document.window()->findChild<ActionButton*>(QStringLiteral("image-stitch"));
    ASSERT_TRUE(stitch);
    EXPECT_TRUE(stitch->isEnabled());
    stitch->click();
    const QPointer<ImageStitchingController> controller = document.stitchController();
    ASSERT_TRUE(controller);
    // The picture arrives in the stitching window asynchronously, so the sources are read only
    // once one is there and the controller is idle.
    ASSERT_TRUE(spinUntil([&] { return controller->sources().size() == 1 && !controller->isBusy(); }));
    EXPECT_EQ(controller->sources().front().name, document.name());
    EXPECT_EQ(controller->sources().front().image.size(), document.base().size());
    // A second click must reuse the open controller and not create another.
    stitch->click();
    EXPECT_EQ(document.stitchController(), controller.data());

    auto* output = document.window()->findChild<ActionButton*>(QStringLiteral("image-output-size"));
    ASSERT_TRUE(output);
    output->click();
    const QPointer<QWidget> settings = TaskGeneralSettingsController::windowOf(&document.canvas());
    ASSERT_TRUE(settings);
    EXPECT_EQ(TaskGeneralSettingsController::of(settings)->tab(), 2);
    EXPECT_TRUE(settings->isVisible());

    // The windows go with their document.
    document.closeDirectly();
    // Right after closing, the controller may be deleted already or only closed; the wait below
    // covers the deletion that follows through the event loop.
    EXPECT_TRUE(controller.isNull() || controller->isClosed());
    ASSERT_TRUE(spinUntil([&] { return controller.isNull() && settings.isNull(); }));
}

TEST_F(PresentationFixture, ARebuildPutsTheFocusBackWhereItWasAndTakesNoneWhereThereWasNone) {
    ImageDocument& document = open();
    QWidget* window = document.window();
    QWidget* scroll = window->findChild<QWidget*>(QStringLiteral("image-canvas-scroll"));
    ASSERT_TRUE(scroll);
    scroll->setFocusPolicy(Qt::StrongFocus);
    struct Case {
        const char* name;
        QWidget* focused;
    };
    for (const Case& c :
         {Case{"none", nullptr}, Case{"canvas", &document.canvas()}, Case{"scroll view", scroll}}) {
        // Removes the focus left by the previous case, so that "none" really starts without any. A
        // window's focusWidget() remembers its focused child even while the window is inactive, so
        // the test does not depend on activation.
        if (QWidget* current = window->focusWidget())
            current->clearFocus();
        if (c.focused)
            c.focused->setFocus();
        ASSERT_EQ(window->focusWidget(), c.focused) << c.name;
        document.rebuildUI();
        // The pointers were taken before the rebuild, so this also requires the canvas and the
        // scroll view to survive it as the same widgets.
        EXPECT_EQ(window->focusWidget(), c.focused) << c.name;
    }
}

TEST_F(PresentationFixture, ClosingTheDocumentTakesItsAuxiliaryWindowsOutOfTheInputTableBeforeClosingThem) {
    ImageDocument& document = open();
    CanvasView* canvas = &document.canvas();
    auto* auxiliary = new QWidget;
    // The window deletes itself when closed, so it has to live on the heap and is followed through
    // a QPointer.
    auxiliary->setAttribute(Qt::WA_DeleteOnClose);
    ASSERT_TRUE(shell.app().auxiliaries().presentTaskAuxiliary(auxiliary, canvas, nullptr, true));
    ASSERT_TRUE(EditingAuxiliaryPresentation::inputWindows(canvas).contains(auxiliary));
    // Stays empty if no Close event arrives, which keeps "never closed" apart from "closed while
    // no longer registered".
    std::optional<bool> registeredWhileClosing;
    EventProbe probe(auxiliary, QEvent::Close, [&] {
        registeredWhileClosing = EditingAuxiliaryPresentation::inputWindows(canvas).contains(auxiliary);
    });
    const QPointer<QWidget> alive(auxiliary);
    document.closeDirectly();
    ASSERT_TRUE(registeredWhileClosing.has_value());
    EXPECT_FALSE(*registeredWhileClosing);
    settle();
    // Either outcome will do: the window is already deleted, or it still exists but is hidden
    // while its deletion is pending.
    EXPECT_FALSE(alive && alive->isVisible());
}

} // namespace
} // namespace zavo::test
