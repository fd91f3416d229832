/*
 * Opens real image documents in a test application and checks how their windows, command rows,
 * saving, copying, closing and cropping behave. The fixture replaces the prompts of the documents
 * it opens with lambdas that record each request and reply from values the test sets beforehand,
 * so no dialog appears and no project file is written. A test usually opens a document, acts
 * through its methods, model, canvas events or buttons, and then reads the registry, status text,
 * refresh counters and recorded requests. Replaced rows and closed documents are destroyed by
 * deferred deletion, so tests flush that event before looking up a button again or expecting an
 * object to be gone.
 */
#include "../Shell/ShellTestSupport.h"
#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "Desktop/WindowLevel.h"
#include "Document/ImageDocument.h"
#include "Document/ImageEditorViews.h"
#include "Editing/SceneModel.h"
#include "Editing/TextEditingSession.h"
#include "History/CanvasHistory.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Kit/ToolArtwork.h"
#include "Output/OutputPreferences.h"
#include "Shell/DraftsAndHistory.h"
#include "Storage/ProjectStore.h"
#include "Workspace/WorkspaceController.h"

#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

using Answer = ImageDocument::ReviewAnswer;

// An application with documents whose prompts the test answers and records.
struct DocumentFixture : ::testing::Test {
    // The hooks are set before a test can open a document. They capture `this`, so the documents
    // must not outlive the fixture's members.
    DocumentFixture() {
        shell.services.openDialog = [this] {
            openDialogShown = true;
            return QStringList();
        };
        shell.app().openings().configureDocument = [this](ImageDocument& document) {
            // With no answer queued the reply is cancel, so an unexpected question leaves the
            // document open and still shows up in `reviews`.
            document.prompts().review = [this](const QString& message, const QString& informative) {
                reviews.push_back({message, informative});
                return answers.empty() ? Answer::cancel : takeAnswer();
            };
            // An empty `panelChoice` stands for a user who cancels the save panel.
            document.prompts().savePanel = [this](const QString& title, const QString& suggested) {
                panels.push_back({title, suggested});
                return panelChoice;
            };
            // The path is recorded before anything can fail, so `written` counts attempts,
            // including failed ones. `duringWrite` then runs inside the save, which gives a test
            // its chance to act while the document is still saving.
            document.prompts().writeProject = [this](const QString& path) {
                written.push_back(path);
                if (duringWrite)
                    duringWrite();
                if (writeFails)
                    throw CoreError::invalidImage();
                return std::string("fingerprint");
            };
            // `copied` is called before the hook returns, so the end of the copy is handled within
            // `copyImage` unless the document itself waits for something, such as a draft being
            // written.
            document.prompts().copyComposite = [this](const QImage& image, std::function<void()> copied) {
                copies.push_back(image.size());
                copied();
            };
        };
    }
    // This body runs before the members are destroyed, so the documents go while the shell and the
    // recorded lists still exist. The list is copied so that a deletion which changes the registry
    // cannot disturb the loop.
    ~DocumentFixture() override {
        for (ImageDocument* document : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete document;
    }

    // Takes the answers in the order in which they were queued. The queue must not be empty,
    // because `front` has no meaning then; the review hook checks that first.
    Answer takeAnswer() {
        const Answer answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    // The default file name has two dots on purpose: only the last suffix is dropped for the
    // document name, giving "shot.final", while the suggested project name turns the inner dot
    // into a hyphen, "shot-final.zavo".
    ImageDocument& open(QSize size = {200, 100},
                        const QString& path = QStringLiteral("/tmp/shot.final.png")) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return *shell.app().openings().openImageDocument(image, path);
    }
    // Compares the address only and never reads the document, so it may also be asked about one
    // that has closed or has already been destroyed.
    bool listed(const ImageDocument& document) {
        return shell.app().documentRegistry().imageDocuments().contains(&document);
    }
    // Adds one rectangle as one commit. The new scene is validated first, so a mark that does not
    // fit the document is reported with the validator's own text. The assertion at the end leaves
    // only this helper, not the calling test. Different `x` values keep several marks apart.
    void drawMark(ImageDocument& document, double x = 20) {
        const Scene next = adding(document.model().scene(), markAt(Tool::rectangle, x, 20));
        try {
            ProjectStore::validateScene(next, document.size(), false);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        ASSERT_TRUE(document.model().commit(next));
    }

    // Declared first and therefore destroyed last, after the members that the hooks stored in it
    // refer to.
    ShellFixture shell;
    std::vector<Answer> answers;
    // Message and informative text of each question, in the order asked.
    std::vector<std::pair<QString, QString>> reviews;
    // Title and suggested file name of each save panel shown.
    std::vector<std::pair<QString, QString>> panels;
    std::optional<QString> panelChoice;
    std::vector<QString> written;
    std::function<void()> duringWrite;
    bool writeFails = false;
    std::vector<QSize> copies;
    bool openDialogShown = false;
};

// The command button of `document`'s window with this title.
ActionButton* titled(const ImageDocument& document, const QString& title) {
    // Returns the first match, or null. Rows that were replaced stay children of the window until
    // deferred deletion, so a caller that changed the rows flushes that first, or it may get a
    // button of the old row.
    for (auto* button : document.window()->findChildren<ActionButton*>())
        if (button->title() == title && !button->isHidden())
            return button;
    return nullptr;
}

TEST_F(DocumentFixture, OpensNamedListedActiveAndDirty) {
    ImageDocument& document = open();
    EXPECT_TRUE(listed(document));
    EXPECT_EQ(shell.app().documentRegistry().active(), &document);
    // The asterisk after the name marks unsaved changes.
    EXPECT_EQ(document.window()->windowTitle(), QStringLiteral("shot.final* — Zavo"));
    // The window's object name carries the document id in upper case without braces, the same form
    // as the draft file names used further down.
    EXPECT_EQ(document.window()->objectName(),
              QStringLiteral("image-editor-") + document.id().toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(document.window()->findChild<QWidget*>(QStringLiteral("image-editor-page")));
    EXPECT_TRUE(document.window()->findChild<QWidget*>(QStringLiteral("image-canvas-scroll")));
    // A capture or image without a project has unsaved changes at once.
    EXPECT_TRUE(document.dirty());
    EXPECT_EQ(document.size(), (Size{200, 100}));
    // A 200 x 100 image in a large window fits at 100%, never more.
    EXPECT_DOUBLE_EQ(document.canvas().zoom(), 1);
}

TEST_F(DocumentFixture, ZoomIsClampedAndStatusFollows) {
    ImageDocument& document = open({3000, 2000});
    struct Case {
        double request;
        double zoom;
        const char* percent;
    };
    // Requests outside 0.03 to 8 are brought to the nearer limit: 9 becomes 8 and 0.01 becomes
    // 0.03. A request inside passes unchanged, and only its display is rounded, so 0.3333 stays
    // exact but reads 33%.
    for (const Case& c : {Case{9, 8, "800%"}, Case{0.01, 0.03, "3%"}, Case{0.3333, 0.3333, "33%"}}) {
        document.setZoom(c.request);
        EXPECT_DOUBLE_EQ(document.canvas().zoom(), c.zoom) << c.request;
        EXPECT_TRUE(document.statusText().startsWith(QStringLiteral("3000 × 2000 px  ·  ") + c.percent))
            << document.statusText().toStdString();
    }
    auto* zoomIn = document.window()->findChild<ActionButton*>(QStringLiteral("image-zoom-in"));
    ASSERT_TRUE(zoomIn);
    // The last case left the zoom at 0.3333, so a known start is set before the step to 1.25.
    document.setZoom(1);
    zoomIn->click();
    EXPECT_DOUBLE_EQ(document.canvas().zoom(), 1.25);
}

// The image point under the anchor is its canvas position divided by the zoom. If canvas point
// (300, 200) lies there at zoom 1, that image point moves to canvas point (600, 400) at zoom 2, so
// the scroll position must advance by (300, 200) to keep it in place.
TEST_F(DocumentFixture, AnchoredZoomKeepsTheImagePointUnderTheAnchor) {
    ImageDocument& document = open({4000, 3000});
    // A window much smaller than the image leaves room to scroll in both directions, without which
    // the anchor could not be held.
    document.window()->resize(1120, 760);
    document.setZoom(1);
    QWidget* window = document.window();
    QWidget* viewport = document.scroll().viewport();
    // `setZoom` takes its anchor in window coordinates, so the viewport point is converted first.
    const QPointF anchor = viewport->mapTo(window, QPointF(300, 200));
    const QPointF before = document.canvas().mapFrom(window, anchor) / document.canvas().zoom();
    document.setZoom(2, anchor);
    const QPointF after = document.canvas().mapFrom(window, anchor) / document.canvas().zoom();
    // Scroll bars hold whole numbers, and one canvas pixel at zoom 2 is half an image pixel, so an
    // exact match cannot be asked for.
    EXPECT_NEAR(before.x(), after.x(), 0.5);
    EXPECT_NEAR(before.y(), after.y(), 0.5);
}

TEST_F(DocumentFixture, WheelAndTouchpadZoomOrScrollAsTheirModifiersSay) {
    ImageDocument& document = open({4000, 3000});
    struct Case {
        QPoint pixels;
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
        // The expected multiplier of the zoom; 1 means that the event must leave the zoom alone.
        double factor;
    };
    // Events without pixel deltas zoom on their own, and Shift turns that off unless Control is
    // held too. Events with pixel deltas zoom only with Control. The exponent grows with the
    // delta, 120 giving 0.06 for a wheel, so from 0.5 one notch up leads to about 0.531, and an
    // equal notch down would undo it.
    const Case cases[] = {
        {{}, {0, 120}, Qt::NoModifier, std::exp(0.06)},
        {{}, {0, -120}, Qt::NoModifier, std::exp(-0.06)},
        {{}, {0, 120}, Qt::ShiftModifier, 1},
        {{}, {0, 120}, Qt::ShiftModifier | Qt::ControlModifier, std::exp(0.06)},
        {{0, 10}, {0, 10}, Qt::NoModifier, 1},
        {{0, 10}, {0, 10}, Qt::ControlModifier, std::exp(0.12)},
    };
    for (const Case& c : cases) {
        // Each case starts again from 0.5, so the factors do not multiply up, and the results stay
        // far from the zoom limits.
        document.setZoom(0.5);
        QWidget* viewport = document.scroll().viewport();
        const QPointF at(100, 80);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), c.pixels, c.angle, Qt::NoButton, c.modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        EXPECT_NEAR(document.canvas().zoom(), 0.5 * c.factor, 1e-9)
            << c.angle.y() << " " << c.modifiers.toInt();
    }
}

TEST_F(DocumentFixture, APinchOverTheImageZoomsAroundThePointer) {
    ImageDocument& document = open({4000, 3000});
    document.setZoom(0.5);
    QWidget& canvas = document.canvas();
    const QPointF at(100, 80);
    // The gesture's value is a relative change: 0.5 means half as much again, so the zoom goes
    // from 0.5 to 0.5 × 1.5 = 0.75.
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                              canvas.mapToGlobal(at), 0.5, {});
    QApplication::sendEvent(&canvas, &pinch);
    EXPECT_NEAR(document.canvas().zoom(), 0.75, 1e-9);
}

// The editor's window level depends on whether a capture panel is visible when the editor is
// shown. After the panel is hidden, showing the same document again returns its window to the
// normal level.
TEST_F(DocumentFixture, AboveACapturePanelTheEditorShowsAboveItToo) {
    QWidget panel;
    platform::WindowLevel::set(&panel, platform::WindowLevel::capturePanel);
    panel.show();
    ImageDocument& above = open();
    EXPECT_EQ(platform::WindowLevel::of(above.window()), platform::WindowLevel::aboveCapturePanel);
    panel.hide();
    above.show();
    EXPECT_EQ(platform::WindowLevel::of(above.window()), platform::WindowLevel::normal);
}

TEST_F(DocumentFixture, EditsRefreshTheToolRowAndSelectionThePropertyRow) {
    ImageDocument& document = open();
    // Opening builds the window and may already have counted refreshes, so the test compares with
    // the counts taken here and not with zero.
    const int rebuilds = document.rebuilds();
    const int refreshes = document.toolRowRefreshes();
    // The first object appears: history and objects change, only the tool row is replaced.
    drawMark(document);
    EXPECT_EQ(document.rebuilds(), rebuilds);
    EXPECT_EQ(document.toolRowRefreshes(), refreshes + 1);
    // Another object changes neither: the controls stay.
    drawMark(document, 60);
    EXPECT_EQ(document.rebuilds(), rebuilds);
    EXPECT_EQ(document.toolRowRefreshes(), refreshes + 1);
    EXPECT_TRUE(document.statusText().endsWith(QStringLiteral("2 objects")));
    // A new selection makes the property row anew, for the selected mark; the header stays.
    const auto propertyRow = [&] {
        return document.window()->findChild<QWidget*>(QStringLiteral("annotation-properties-row"));
    };
    QWidget* header = document.window()->findChild<QWidget*>(QStringLiteral("image-editor-header"));
    // A guarded pointer turns null when the row is destroyed, which tells a replaced row from one
    // that was merely updated.
    const QPointer<QWidget> before = propertyRow();
    const int propertyRefreshes = document.propertyRowRefreshes();
    // Commits the unchanged scene with a new selection, so that the selection is the only thing
    // that differs.
    document.model().commit(document.model().scene(), QSet<QUuid>{document.model().scene().marks()[0].id});
    EXPECT_EQ(document.rebuilds(), rebuilds);
    EXPECT_EQ(document.propertyRowRefreshes(), propertyRefreshes + 1);
    // The replaced row is deleted only when its deferred event is delivered. No event loop runs
    // here, so the event is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(before) << "the row of the former selection is gone";
    ASSERT_NE(propertyRow(), nullptr);
    EXPECT_TRUE(propertyRow()->isVisibleTo(document.window()));
    // The same address means that the header was kept and not built again.
    EXPECT_EQ(document.window()->findChild<QWidget*>(QStringLiteral("image-editor-header")), header);
    // Deleting the selected mark ends the selection: the row is made again, the controls stay.
    document.model().deleteSelection();
    EXPECT_EQ(document.rebuilds(), rebuilds);
    EXPECT_EQ(document.propertyRowRefreshes(), propertyRefreshes + 2);
    EXPECT_TRUE(document.statusText().endsWith(QStringLiteral("1 object")));
}

// Keys on the canvas change the tool or the objects: the tool and property rows follow them, the header
// and the status bar's commands stay.
TEST_F(DocumentFixture, ToolKeysAndDeleteRemakeOnlyTheCommandRows) {
    ImageDocument& document = open();
    drawMark(document);
    drawMark(document, 60);
    QWidget* window = document.window();
    // Looks the button up anew at each call. A pointer kept across a tool change could refer to a
    // row that has since been destroyed.
    const auto find = [&](const char* name) {
        // The replaced rows go at the next turn; until then both are children of the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window->findChild<ActionButton*>(QString::fromLatin1(name));
    };
    QWidget* header = window->findChild<QWidget*>(QStringLiteral("image-editor-header"));
    ActionButton* zoomIn = find("image-zoom-in");
    const int rebuilds = document.rebuilds();
    document.canvas().setFocus();
    // R chooses the rectangle tool, and V below returns to the select tool. The canvas receives
    // the keys, so it is given the focus first.
    QTest::keyClick(&document.canvas(), Qt::Key_R);
    EXPECT_EQ(document.model().tool(), Tool::rectangle);
    ASSERT_NE(find("tool-rectangle"), nullptr);
    EXPECT_TRUE(find("tool-rectangle")->commandSelected());
    EXPECT_FALSE(find("tool-arrow")->commandSelected());
    EXPECT_TRUE(document.statusText().contains(QStringLiteral("Rectangle")))
        << document.statusText().toStdString();

    QTest::keyClick(&document.canvas(), Qt::Key_V);
    // Delete acts on the selection, so one of the two marks is selected first and the other must
    // survive.
    document.model().setSelected({document.model().scene().marks()[0].id});
    QTest::keyClick(&document.canvas(), Qt::Key_Delete);
    EXPECT_EQ(document.model().scene().marks().size(), 1);
    EXPECT_TRUE(find("tool-select")->commandSelected());
    EXPECT_TRUE(document.statusText().endsWith(QStringLiteral("1 object")));
    EXPECT_EQ(document.rebuilds(), rebuilds);
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("image-editor-header")), header);
    EXPECT_EQ(find("image-zoom-in"), zoomIn);
}

// Adding objects selects them with the select tool (as inserted stickers are): the tool row shows
// that tool, not the one chosen before.
TEST_F(DocumentFixture, ASelectionMadeWithTheSelectToolShowsItInTheToolRow) {
    ImageDocument& document = open();
    drawMark(document);
    QTest::keyClick(&document.canvas(), Qt::Key_R);
    ASSERT_EQ(document.model().tool(), Tool::rectangle);
    SceneModel& model = document.model();
    // Changes the model directly, without a key or a button. `changed` comes last, when both the
    // tool and the selection are in place, so the tool row is judged against the final state.
    model.selectTool(Tool::select);
    model.setSelected({model.scene().marks()[0].id});
    model.changed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto button = [&](const char* name) {
        return document.window()->findChild<ActionButton*>(QString::fromLatin1(name));
    };
    ASSERT_NE(button("tool-select"), nullptr);
    EXPECT_TRUE(button("tool-select")->commandSelected());
    EXPECT_FALSE(button("tool-rectangle")->commandSelected());
}

TEST_F(DocumentFixture, CloseReviewAnswers) {
    struct Case {
        std::vector<Answer> answers;
        std::optional<QString> panel;
        bool closed;
        // Whether a step is still waiting for a save after the close was refused. It is read only
        // when the document stays open.
        bool afterSavePending;
    };
    const Case cases[] = {
        {{Answer::cancel}, std::nullopt, false, false},
        {{Answer::discardChanges}, std::nullopt, true, false},
        // The panel is cancelled: nothing saved, the pending close is dropped.
        {{Answer::saveProject}, std::nullopt, false, false},
        // The save completes and closes the window with no second question.
        {{Answer::saveProject}, QStringLiteral("/tmp/out.zavo"), true, false},
    };
    for (const Case& c : cases) {
        // Each case queues exactly one answer. A second question would be answered with cancel and
        // would also raise the count of reviews checked below.
        answers = c.answers;
        reviews.clear();
        panelChoice = c.panel;
        ImageDocument& document = open();
        // Closing takes the document off the list at once but destroys it only with the deferred
        // deletion below, so the guarded pointer can see both stages.
        QPointer<ImageDocument> alive(&document);
        drawMark(document);
        document.window()->close();
        EXPECT_EQ(!listed(document), c.closed);
        ASSERT_EQ(reviews.size(), 1u);
        EXPECT_EQ(reviews[0].first, ImageDocument::closingQuestion);
        // The informative text names the document without its last suffix.
        EXPECT_EQ(reviews[0].second, QStringLiteral("shot.final"));
        if (!c.closed) {
            EXPECT_EQ(document.hasAfterSave(), c.afterSavePending);
            EXPECT_TRUE(document.dirty());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.closed) {
            EXPECT_FALSE(alive);
        }
    }
    // `panels` is not cleared between cases, so its last entry belongs to the case that saved.
    // "shot.final" is suggested as "shot-final.zavo".
    EXPECT_EQ(panels.back(),
              (std::pair{QStringLiteral("Save editable project"), QStringLiteral("shot-final.zavo")}));
}

TEST_F(DocumentFixture, ClosingWhileSavingShowsTheToastAndKeepsTheWindow) {
    ImageDocument& document = open();
    panelChoice = QStringLiteral("/tmp/out.zavo");
    // Starts as true, so the test also fails if the write hook is never called.
    bool approved = true;
    // Asks for the close from inside the write, while the document counts as saving. The request
    // must be turned down with a toast and without a review question.
    duringWrite = [&] {
        approved = document.approveClosing(ImageDocument::closingQuestion, {});
    };
    document.saveProject(false);
    EXPECT_FALSE(approved);
    ASSERT_FALSE(shell.toasts.shown.empty());
    EXPECT_TRUE(listed(document));
    EXPECT_TRUE(reviews.empty());
}

TEST_F(DocumentFixture, CopyNeverClosesADocumentWhoseSaveStillRuns) {
    // "Copy and finish" and Copy with nothing selected both finish the task, but not in the middle of a
    // project save: the save's result and its after-save step would be lost.
    for (bool fromCanvas : {false, true}) {
        // Both ways to copy are tried on a document of their own: the canvas callback and the
        // document's own method.
        ImageDocument& document = open();
        panelChoice = QStringLiteral("/tmp/out.zavo");
        duringWrite = [&] {
            if (fromCanvas)
                document.canvas().onCopyImage();
            else
                document.copyImage(false);
        };
        document.saveProject(false);
        // The refusal concerns only the closing: the copy itself was made, as the recorded size
        // shows.
        EXPECT_TRUE(listed(document)) << fromCanvas;
        EXPECT_FALSE(copies.empty());
        // The hook refers to this round's variables, so it must not stay behind when the round
        // ends. Without it the copy below also happens outside any save.
        duringWrite = nullptr;
        // Once the save has ended, finishing by copy closes the (now clean) task.
        document.copyImage(false);
        EXPECT_FALSE(listed(document)) << fromCanvas;
    }
}

TEST_F(DocumentFixture, CopyAndFinishKeepsTheDraftWhileAnOrdinaryCloseRemovesIt) {
    ASSERT_TRUE(shell.defaults->set("enableDrafts", DefaultsValue(true)));
    // Drafts lie in the support folder under the document id in upper case. The path is worked out
    // before the task ends, because the document may be gone afterwards.
    auto draftPath = [&](const ImageDocument& document) {
        return shell.app().supportURL() + QStringLiteral("/Drafts/") +
               document.id().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".zavo");
    };
    ImageDocument& copied = open();
    drawMark(copied);
    const QString copiedDraft = draftPath(copied);
    copied.copyImage(false);
    // The draft is written off the main thread; the task ends once it is there.
    EXPECT_TRUE(spinUntil([&] { return !listed(copied); }));
    EXPECT_TRUE(QFileInfo::exists(copiedDraft));
    // The document had unsaved changes, yet finishing by copy asks nothing.
    EXPECT_TRUE(reviews.empty());

    ImageDocument& discarded = open();
    drawMark(discarded);
    // Writes the draft before the close, so that there is surely a file for the close to remove.
    ASSERT_TRUE(shell.app().drafts().saveDraftsSynchronously());
    const QString discardedDraft = draftPath(discarded);
    ASSERT_TRUE(QFileInfo::exists(discardedDraft));
    answers = {Answer::discardChanges};
    discarded.window()->close();
    EXPECT_FALSE(listed(discarded));
    // The file may disappear only after the close has returned, so the test waits for it. The
    // draft of the copied document must remain.
    EXPECT_TRUE(spinUntil([&] { return !QFileInfo::exists(discardedDraft); }));
    EXPECT_TRUE(QFileInfo::exists(copiedDraft));
}

TEST_F(DocumentFixture, CopyKeepingTaskOrAfterAnEditLeavesTheWindowOpen) {
    ImageDocument& document = open();
    // True means that the task is kept: the copy is made and the window stays open.
    document.copyImage(true);
    EXPECT_TRUE(listed(document));
    // The mark is added after the copy was asked for but before it is reported as done. The
    // document then holds work that the copied image lacks, so it must stay open, though it still
    // owns the clipboard content.
    document.prompts().copyComposite = [&](const QImage&, std::function<void()> copied) {
        drawMark(document);
        copied();
    };
    document.copyImage(false);
    EXPECT_TRUE(listed(document));
    EXPECT_EQ(document.ownedClipboardID(), shell.app().clipboardID());
}

TEST_F(DocumentFixture, CopyLeavesTheWindowOpenWhileAPropertyFieldIsUnfinished) {
    // The copy still succeeds, but a field the user is typing in (composing or not yet committed) keeps
    // the task open; once the field is done, the next copy finishes the task.
    struct Case {
        const char* name;
        // Puts the document into the unfinished state, and `end` takes it out again.
        std::function<void(ImageDocument&)> begin;
        std::function<void(ImageDocument&)> end;
    };
    const std::vector<Case> cases = {
        {"composition",
         [](ImageDocument& document) {
             // The canvas asks this query whether a property field holds text that is still being
             // composed.
             document.canvas().markedFieldTextQuery = [] {
                 return true;
             };
         },
         [](ImageDocument& document) {
             document.canvas().markedFieldTextQuery = nullptr;
         }},
        {"uncommitted field",
         [](ImageDocument& document) {
             // A plain line edit with the focus stands in for a property field in which the user
             // is typing.
             auto* field = new QLineEdit(document.window());
             field->setObjectName(QStringLiteral("typed-field"));
             field->setFocus();
         },
         [](ImageDocument& document) {
             delete document.window()->findChild<QLineEdit*>(QStringLiteral("typed-field"));
         }},
    };
    for (const Case& test : cases) {
        ImageDocument& document = open();
        // The field becomes busy only after the copy has been asked for, so the document has to
        // look at the fields when the copy is done, not only when it starts.
        document.prompts().copyComposite = [&](const QImage&, std::function<void()> copied) {
            test.begin(document);
            copied();
        };
        document.copyImage(false);
        EXPECT_TRUE(listed(document)) << test.name;
        test.end(document);
        // The second copy must not start the unfinished state again, so the hook now only reports
        // success.
        document.prompts().copyComposite = [&](const QImage&, std::function<void()> copied) {
            copied();
        };
        document.copyImage(false);
        EXPECT_FALSE(listed(document)) << test.name;
    }
}

TEST_F(DocumentFixture, AfterSaveIsDroppedWhenTheSaveItWaitsForRefusesToStart) {
    ImageDocument& document = open();
    drawMark(document);
    answers = {Answer::saveProject};
    panelChoice = QStringLiteral("/tmp/out.zavo");
    // The save the review asks for meets a native modal and refuses to start.
    ProductNativeModalPresentation::withModal(nullptr, [&] { document.closeAction(); });
    // The refusal comes before anything is written, and the step that was to close the window
    // after the save goes with it.
    EXPECT_TRUE(written.empty());
    EXPECT_FALSE(document.hasAfterSave());
    // A later ordinary save must not close the window by surprise.
    document.saveProject(false);
    // One write shows that this save really ran. With `afterSave` left over from the refused one,
    // its success would have closed the window.
    EXPECT_EQ(written.size(), 1u);
    EXPECT_TRUE(listed(document));
}

TEST_F(DocumentFixture, FailedSaveDropsTheCloseAndReportsOnce) {
    // No mark is needed here: an image without a project is dirty from the start, so closing asks
    // the review question.
    ImageDocument& document = open();
    answers = {Answer::saveProject};
    panelChoice = QStringLiteral("/tmp/out.zavo");
    writeFails = true;
    document.closeAction();
    EXPECT_TRUE(listed(document));
    EXPECT_FALSE(document.hasAfterSave());
    // The save failed and the close that waited for it was dropped, yet the user sees one alert,
    // not two.
    EXPECT_EQ(shell.alerts.size(), 1u);
    // The saving state must end after a failure as well, because it blocks closing and finishing
    // by copy.
    EXPECT_FALSE(document.saving());
}

TEST_F(DocumentFixture, TeardownCancelsOperationsReleasesTheCopyAndClearsActive) {
    ImageDocument& document = open();
    // The token is shared, so the test can still ask it after the document has let go of its
    // operation.
    auto token = std::make_shared<OperationCancellation>();
    document.registerOperation(QUuid::createUuid(), token);
    // A copy that keeps the task makes the document the owner of the clipboard content, which the
    // close has to release again.
    document.copyImage(true);
    const QUuid owned = shell.app().clipboardID();
    ASSERT_EQ(document.ownedClipboardID(), owned);
    // A text recognition the document started is given up with it.
    document.prepareComposite(QStringLiteral("Preparing image…"), true, {});
    ASSERT_TRUE(document.ownedOCRTicket().has_value());
    answers = {Answer::discardChanges};
    document.window()->close();
    EXPECT_FALSE(listed(document));
    // The closed document can still be read here, because it is destroyed by deferred deletion and
    // this test sends no such event after closing it.
    EXPECT_FALSE(document.ownedOCRTicket().has_value());
    EXPECT_FALSE(document.ownedOCRRevision().has_value());
    EXPECT_THROW(token->check(), CancellationError);
    // A new clipboard id means that the content is no longer counted as coming from the closed
    // document.
    EXPECT_NE(shell.app().clipboardID(), owned);
    EXPECT_EQ(shell.app().documentRegistry().active(), nullptr);
    // A closed document takes no new operations: their tokens are cancelled at once.
    auto late = std::make_shared<OperationCancellation>();
    document.registerOperation(QUuid::createUuid(), late);
    EXPECT_THROW(late->check(), CancellationError);
}

TEST_F(DocumentFixture, OperationErrorsShowOnlyForOpenUncancelledWork) {
    ImageDocument& document = open();
    const auto failure = std::make_exception_ptr(CoreError::tooLarge());
    auto cancelled = std::make_shared<OperationCancellation>();
    cancelled->cancel();
    // Two kinds of failure stay silent: an error that is itself a cancellation, even without a
    // token, and a real error whose operation was cancelled in the meantime. Only the last call
    // below, with a live token, may raise an alert.
    document.reportOperationError(std::make_exception_ptr(CancellationError()), nullptr);
    document.reportOperationError(failure, cancelled);
    EXPECT_TRUE(shell.alerts.empty());
    document.reportOperationError(failure, std::make_shared<OperationCancellation>());
    EXPECT_EQ(shell.alerts.size(), 1u);
}

TEST_F(DocumentFixture, ClearingABlankImageAsksNothingButOneMarkAsks) {
    ImageDocument& blank = open();
    // An opened image counts as dirty at once, yet clearing it asks nothing, so the question does
    // not depend on the dirty state alone.
    blank.clearImage();
    EXPECT_FALSE(listed(blank));
    EXPECT_TRUE(reviews.empty());
    ImageDocument& marked = open();
    drawMark(marked);
    marked.clearImage();
    ASSERT_EQ(reviews.size(), 1u);
    EXPECT_EQ(reviews[0].first, ImageDocument::clearingQuestion);
    // No answer was queued, so the review was cancelled and the document stays.
    EXPECT_TRUE(listed(marked));
}

TEST_F(DocumentFixture, ChooserListsDocumentsAndSelectsByIdentity) {
    // Path and name are the same for both, so only the id stored with each entry can tell them
    // apart.
    ImageDocument& first = open({200, 100}, QStringLiteral("/tmp/same.png"));
    ImageDocument& second = open({200, 100}, QStringLiteral("/tmp/same.png"));
    for (ImageDocument* document : {&first, &second}) {
        auto* chooser =
            document->window()->findChild<QComboBox*>(QStringLiteral("workspace-document-selector"));
        ASSERT_TRUE(chooser);
        // The first window was made when only one document existed, so its chooser must have been
        // refilled when the second one opened.
        ASSERT_EQ(chooser->count(), 2);
        EXPECT_EQ(chooser->itemData(chooser->currentIndex()).toUuid(), document->id());
    }
}

TEST_F(DocumentFixture, CropControlsFollowCropSelection) {
    ImageDocument& document = open();
    auto button = [&](const char* name) {
        return document.window()->findChild<ActionButton*>(QString::fromLatin1(name));
    };
    ASSERT_TRUE(button("image-apply-crop"));
    EXPECT_FALSE(button("image-apply-crop")->commandEnabled());
    EXPECT_FALSE(button("image-cancel-crop")->commandEnabled());
    // A disabled command carries the reason why it cannot be used.
    EXPECT_EQ(button("image-cancel-crop")->unavailableReason(), ImageDocument::cropUnavailable);
    EXPECT_TRUE(button("image-clear")->commandEnabled());
    document.beginCrop();
    EXPECT_TRUE(document.cropActive());
    EXPECT_TRUE(document.statusText().contains(QStringLiteral("Return to crop")));
    document.cancelCrop();
    EXPECT_FALSE(document.cropActive());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(button("image-clear")->commandEnabled());
    // The reason is still on the button although it is enabled, so a reason alone does not mean
    // that a command is unavailable.
    EXPECT_EQ(button("image-clear")->unavailableReason(), ImageDocument::finishCropFirst);
}

TEST_F(DocumentFixture, OpenInTheHeaderAsksForFilesAndWaitsForTheCropToEnd) {
    ImageDocument& document = open();
    ASSERT_TRUE(titled(document, QStringLiteral("Open…")));
    EXPECT_TRUE(titled(document, QStringLiteral("Open…"))->commandEnabled());
    document.beginCrop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The header is hidden behind the crop controls, but its controls already say why they wait.
    ActionButton* waiting = nullptr;
    // Unlike `titled`, this loop does not pass over hidden buttons, which would miss the one it
    // looks for.
    for (auto* button : document.window()->findChildren<ActionButton*>())
        if (button->title() == QStringLiteral("Open…"))
            waiting = button;
    ASSERT_TRUE(waiting);
    EXPECT_FALSE(waiting->commandEnabled());
    EXPECT_EQ(waiting->unavailableReason(), ImageDocument::finishCropFirst);
    document.cancelCrop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // From here on `open` is the button and hides the fixture's method of that name.
    ActionButton* open = titled(document, QStringLiteral("Open…"));
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->commandEnabled());
    // The dialog hook returns an empty list, as if the user had cancelled, so only its flag shows
    // that files were asked for.
    open->click();
    EXPECT_TRUE(openDialogShown);
}

TEST_F(DocumentFixture, CropCancelWaitsForACompositionInAPropertyField) {
    ImageDocument& document = open();
    document.beginCrop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* cancel = document.window()->findChild<ActionButton*>(QStringLiteral("image-cancel-crop"));
    ASSERT_TRUE(cancel);
    document.canvas().markedFieldTextQuery = [] {
        return true;
    };
    // The click must do nothing while text is being composed. The crop and the canvas selection
    // mode belong together, so both have to stay, and both have to end with the second click.
    cancel->click();
    EXPECT_TRUE(document.cropActive());
    EXPECT_TRUE(document.canvas().selectionMode());
    document.canvas().markedFieldTextQuery = nullptr;
    cancel->click();
    EXPECT_FALSE(document.cropActive());
    EXPECT_FALSE(document.canvas().selectionMode());
}

TEST_F(DocumentFixture, PastingWithoutCopiedObjectsOpensWhatThePasteboardHolds) {
    ImageDocument& document = open();
    const QString path = shell.folder.filePath("pasted.png");
    auto* copied = new QMimeData;
    // No file is made at this path: the test only follows the path from the clipboard to the
    // launch list.
    copied->setUrls({QUrl::fromLocalFile(path)});
    // The clipboard takes ownership of the data, so the test does not delete it.
    QGuiApplication::clipboard()->setMimeData(copied);
    // Entries already waiting are counted first, so that only what the paste adds is compared.
    const qsizetype pending = shell.app().files().pendingLaunchURLs().size();
    document.canvas().paste();
    // Before launching has finished, opened files wait in the launch list.
    EXPECT_EQ(shell.app().files().pendingLaunchURLs().mid(pending), QStringList{path});
    EXPECT_TRUE(document.model().scene().marks().isEmpty());
    // The clipboard is shared by the whole process, so the content must not reach later tests.
    QGuiApplication::clipboard()->clear();
}

TEST_F(DocumentFixture, AnOpenTextEditorMakesACleanDocumentDirtyOnlyOnceItsTextChanges) {
    ImageDocument& document = open();
    panelChoice = shell.folder.filePath("clean.zavo");
    // A new document is always dirty here, so a save is needed to reach the clean state that this
    // test starts from.
    document.saveProject(false);
    ASSERT_FALSE(document.dirty());
    // Opens the editor on a text mark with no text. Nothing differs from the saved state until
    // characters are inserted, and then the document is dirty even though the text has not been
    // committed.
    document.canvas().beginText(Mark(Tool::text, {Point{10, 10}}, QString(), document.model().style(), 1));
    ASSERT_TRUE(document.canvas().textMark().has_value());
    EXPECT_FALSE(document.dirty());
    ASSERT_TRUE(document.canvas().insertAnnotationText(QStringLiteral("hi")));
    EXPECT_TRUE(document.dirty());
}

TEST_F(DocumentFixture, ASceneWithoutOutputOptionsTakesThoseOfThePreferencesAtOpening) {
    ASSERT_TRUE(shell.defaults->set(QString::fromLatin1(OutputPreferences::qualityKey), 0.5));
    ImageDocument& document = open();
    // Later changes of the preferences do not reach the open task.
    ASSERT_TRUE(shell.defaults->set(QString::fromLatin1(OutputPreferences::qualityKey), 0.7));
    ASSERT_TRUE(document.model().scene().outputOptions.has_value());
    EXPECT_DOUBLE_EQ(document.model().scene().outputOptions->quality, 0.5);
    // A scene that carries its own options keeps them.
    Scene own;
    ImageOutputOptions options;
    options.quality = 0.3;
    own.outputOptions = options;
    QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Built directly, because `openImageDocument` as used here takes no scene. It is a local
    // object and is destroyed at the end of the test, before the fixture.
    ImageDocument kept(shell.app().documentHost(), image, own, QStringLiteral("own"), std::nullopt,
                       std::nullopt);
    ASSERT_TRUE(kept.model().scene().outputOptions.has_value());
    EXPECT_EQ(*kept.model().scene().outputOptions, options);
}

TEST_F(DocumentFixture, ShowDoesNothingWhenTheDesktopSessionCannotStepBack) {
    ImageDocument& first = open();
    ImageDocument& second = open();
    ASSERT_EQ(shell.app().documentRegistry().active(), &second);
    // Decides whether the desktop session gives way. When it answers false, `show` must leave the
    // active document as it was.
    shell.app().workspace().actions().desktopSuspend = [] {
        return false;
    };
    first.show();
    EXPECT_EQ(shell.app().documentRegistry().active(), &second);
    shell.app().workspace().actions().desktopSuspend = [] {
        return true;
    };
    first.show();
    EXPECT_EQ(shell.app().documentRegistry().active(), &first);
}

TEST_F(DocumentFixture, ToolButtonsSelectAndReturnToSelect) {
    ImageDocument& document = open();
    auto tool = [&](Tool which) {
        for (auto* button : document.window()->findChildren<ActionButton*>())
            if (button->localizationKey() == toolTitle(which))
                return button;
        // The cast gives both returns of the lambda the same type; a bare null would not compile
        // with the deduced return type.
        return static_cast<ActionButton*>(nullptr);
    };
    ASSERT_TRUE(tool(Tool::pen));
    tool(Tool::pen)->click();
    // The click replaces the tool row. Flushing removes the old buttons, so the next lookup finds
    // the current one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(document.model().tool(), Tool::pen);
    // Pressing the button of the tool in use goes back to the select tool.
    tool(Tool::pen)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(document.model().tool(), Tool::select);
}

TEST_F(DocumentFixture, EveryDrawingToolDrawsOneUndoableStep) {
    ImageDocument& document = open({300, 200});
    // Flushes first, because the previous round's tool change and edits may have left old rows in
    // the window.
    auto toolButton = [&](Tool which) -> ActionButton* {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (auto* button : document.window()->findChildren<ActionButton*>())
            if (button->localizationKey() == toolTitle(which))
                return button;
        return nullptr;
    };
    PointerScript pointer(document.canvas());
    for (Tool tool : {Tool::arrow, Tool::rectangle, Tool::ellipse, Tool::line, Tool::pen, Tool::highlight,
                      Tool::number, Tool::mosaic, Tool::cover}) {
        ActionButton* button = toolButton(tool);
        ASSERT_TRUE(button) << toolTitle(tool).toStdString();
        // A click on the tool already in use would switch back to select, so the button is pressed
        // only when the tool differs.
        if (document.model().tool() != tool)
            button->click();
        ASSERT_EQ(document.model().tool(), tool);
        const qsizetype before = document.model().scene().marks().size();
        // The same stroke serves all nine tools, and each must turn it into exactly one mark,
        // however many moves lie between press and release.
        pointer.press({40, 30});
        pointer.move({80, 60});
        pointer.move({140, 110});
        pointer.release({140, 110});
        const auto& marks = document.model().scene().marks();
        ASSERT_EQ(marks.size(), before + 1) << toolTitle(tool).toStdString();
        EXPECT_EQ(marks.back().tool, tool);
        // The status bar uses the singular for one: with `before` at 0 it ends in "1 object", with
        // 8 in the last round it ends in "9 objects".
        const QString count = QString::number(before + 1) +
                              (before + 1 == 1 ? QStringLiteral(" object") : QStringLiteral(" objects"));
        EXPECT_TRUE(document.statusText().endsWith(count)) << document.statusText().toStdString();
        // Undo must take back the whole stroke at once. Redo then puts it back, so the marks add
        // up from round to round.
        document.undo();
        EXPECT_EQ(document.model().scene().marks().size(), before);
        document.redo();
        EXPECT_EQ(document.model().scene().marks().size(), before + 1);
    }
}

TEST_F(DocumentFixture, MoreMenuListsTheCommandsAndClearsTheCanvasInOneStep) {
    ImageDocument& document = open();
    drawMark(document);
    drawMark(document, 60);
    // The caller owns the menu that `makeCommandMenu` returns.
    std::unique_ptr<QMenu> menu(document.makeCommandMenu());
    QStringList titles;
    QAction* clear = nullptr;
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        titles.append(item->text());
        // Only an archived desktop turns any of them off.
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        if (item->text() == QStringLiteral("Clear canvas"))
            clear = item;
        // The program's own artwork always resolves; "Stitch images" is in no symbol table.
        if (item->text() == QStringLiteral("Restore initial")) {
            EXPECT_FALSE(item->icon().isNull());
        }
        if (item->text() == QStringLiteral("Stitch images")) {
            EXPECT_TRUE(item->icon().isNull());
        }
    }
    // The comparison covers the order as well as the titles, with separators left out.
    EXPECT_EQ(titles, (QStringList{"Layers", "General settings", "Pin to desktop",
                                   "Magnifier and color picker", "Insert image as sticker…", "Stitch images",
                                   "Desktop", "Crop", "Rotate", "Image frame", "Restore initial",
                                   "Clear canvas", "Save project", "Save project as…", "Export image…"}));
    ASSERT_TRUE(clear && clear->isEnabled());
    // Both marks go in one step, so a single undo below has to bring both back.
    clear->trigger();
    EXPECT_TRUE(document.model().scene().marks().isEmpty());
    document.undo();
    EXPECT_EQ(document.model().scene().marks().size(), 2);
}

TEST_F(DocumentFixture, DroppedFilesOpenProjectsAndInsertImagesInOneStep) {
    ImageDocument& document = open({400, 300});
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    // Writes a real picture, or plain text under a picture's name, and returns its URL. It uses
    // EXPECT and not ASSERT because ASSERT cannot be used in a function that returns a value.
    auto file = [&](const QString& name, bool valid = true) {
        const QString path = shell.folder.filePath(name);
        if (valid) {
            EXPECT_TRUE(picture.save(path, "PNG"));
        } else {
            QFile bad(path);
            EXPECT_TRUE(bad.open(QIODevice::WriteOnly));
            bad.write("no picture");
        }
        return QUrl::fromLocalFile(path);
    };
    QList<QUrl> many;
    for (int i = 0; i < 33; ++i)
        many.append(file(QStringLiteral("many%1.png").arg(i)));
    struct Case {
        QList<QUrl> urls;
        qsizetype stickers;
        qsizetype alerts;
        QStringList projects;
    };
    // The project files are never created: the test only checks that their paths are passed on.
    // The second has its suffix in capitals and must be recognised all the same.
    const QUrl projectLower = QUrl::fromLocalFile(shell.folder.filePath("one.zavo"));
    const QUrl projectUpper = QUrl::fromLocalFile(shell.folder.filePath("two.ZAVO"));
    // A drop is taken as a whole. The 33 images together are refused with one alert, and one
    // unreadable image also keeps the good one beside it out. The mixed drop gives three stickers
    // and passes its two projects on in the order dropped.
    const Case cases[] = {
        {many, 0, 1, {}},
        {{file("bad.png", false), file("good.png")}, 0, 1, {}},
        {{projectLower, file("a.png"), projectUpper, file("b.png"), file("c.png")},
         3,
         0,
         {projectLower.toLocalFile(), projectUpper.toLocalFile()}},
    };
    for (const Case& c : cases) {
        shell.alerts.clear();
        const qsizetype pending = shell.app().files().pendingLaunchURLs().size();
        document.importDroppedURLs(c.urls);
        // Images are decoded in the background and inserted when that work is back.
        EXPECT_TRUE(spinUntil([&] { return shell.app().operations().isEmpty(); }));
        // This is the document's total, not the increase. It works because the first two cases
        // must add nothing.
        EXPECT_EQ(document.model().scene().stickers().size(), c.stickers);
        EXPECT_EQ(qsizetype(shell.alerts.size()), c.alerts);
        EXPECT_EQ(shell.app().files().pendingLaunchURLs().mid(pending), c.projects);
    }
    // The three stickers came in as one step.
    document.undo();
    EXPECT_TRUE(document.model().scene().stickers().isEmpty());
}

TEST_F(DocumentFixture, BadFilesOpenNothingAndSayWhy) {
    // 40,000 × 10 is only 400,000 pixels, so the width alone brings this image over a limit.
    QImage wide(40000, 10, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QByteArray widePng;
    {
        QBuffer buffer(&widePng);
        buffer.open(QIODevice::WriteOnly);
        wide.save(&buffer, "PNG");
    }
    QImage small(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            small.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "PNG");
    }
    const QString undecodable = QStringLiteral("This image could not be decoded.");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        {"notes.png", QByteArray("just some text, not a picture"), undecodable},
        // A download cut short: the header is whole, the pixel data ends early.
        {"damaged.png", png.left(png.size() * 2 / 3), undecodable},
        // Wider than the 32,768 pixels a side may have, though its pixel count is small.
        {"wide.png", widePng,
         QStringLiteral("This image exceeds the safety limit (100 million pixels or 512 MB decoded).")},
        {"empty.png", QByteArray(), undecodable},
    };
    // Files open the way the program opens them: once launching has finished, in the background.
    AppController& app = shell.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    // The condition is never true, so this handles events for the whole time given and lets the
    // work begun by launching settle.
    spinUntil([] { return false; }, 100);
    // Windows that other tests left behind may become active at any time; the foreground is pinned.
    app.presentation().presentationProbe = [](PresentationState& state) {
        state.mainWindowNumber.reset();
        state.appIsActive = true;
        state.foregroundPID = state.ownPID;
        state.inputUnderway = false;
    };
    // Starts the opening and reports whether all background work ended, so the checks after it see
    // the final state.
    const auto open = [&](const QString& path) {
        app.files().openFiles({path});
        return spinUntil([&] { return app.operations().isEmpty(); });
    };
    for (const Case& c : cases) {
        shell.alerts.clear();
        const QString path = shell.folder.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        ASSERT_TRUE(open(path)) << c.name;
        EXPECT_TRUE(app.documentRegistry().imageDocuments().isEmpty()) << c.name;
        ASSERT_EQ(shell.alerts.size(), 1u) << c.name;
        EXPECT_EQ(shell.alerts[0].first.toStdString(), "Unable to complete") << c.name;
        // The alert names the file, as several opened together each get their own.
        EXPECT_EQ(shell.alerts[0].second.toStdString(),
                  (QString::fromLatin1(c.name) + QStringLiteral("\n\n") + c.message).toStdString())
            << c.name;
    }
    const QString good = shell.folder.filePath(QStringLiteral("good.png"));
    // A sound file goes through the same steps last. It shows that the bad ones failed because of
    // their content and that the failures did not block later openings.
    ASSERT_TRUE(small.save(good));
    ASSERT_TRUE(open(good));
    ASSERT_EQ(app.documentRegistry().imageDocuments().size(), 1);
    EXPECT_EQ(app.documentRegistry().imageDocuments().front()->name(), QStringLiteral("good"));
}

TEST_F(DocumentFixture, ClearingClosesTheDocumentAndShowsTheStandaloneImportWindow) {
    struct Case {
        const char* name;
        bool marked;
        std::vector<Answer> answers;
        bool cleared;
    };
    const Case cases[] = {
        {"blank", false, {}, true},
        {"marked, discard", true, {Answer::discardChanges}, true},
        {"marked, cancel", true, {Answer::cancel}, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own application, so an import window from an earlier case cannot be
        // taken for this one's.
        ShellFixture own;
        // Reuses the fixture's prompts, so questions asked in this application are answered from
        // `answers` too.
        own.app().openings().configureDocument = shell.app().openings().configureDocument;
        QImage image(QSize(200, 100), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        ImageDocument& document =
            *own.app().openings().openImageDocument(image, QStringLiteral("/tmp/shot.png"));
        if (c.marked)
            drawMark(document);
        // The blank case queues nothing, so a question asked by mistake would be cancelled and the
        // document would wrongly stay.
        answers = c.answers;
        document.clearImage();
        EXPECT_EQ(!own.app().documentRegistry().imageDocuments().contains(&document), c.cleared) << c.name;
        QWidget* importWindow = own.app().workspace().emptyImageWindow();
        EXPECT_EQ(importWindow != nullptr, c.cleared) << c.name;
        if (importWindow) {
            EXPECT_EQ(importWindow->objectName(), QStringLiteral("image-import-window")) << c.name;
            EXPECT_EQ(importWindow->windowTitle(), QStringLiteral("Image editor")) << c.name;
        }
        // The documents must be gone before `own` is destroyed. Closed ones wait for deferred
        // deletion, and those still listed are deleted below, because the fixture's destructor
        // looks only at `shell`.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (ImageDocument* left : QList<ImageDocument*>(own.app().documentRegistry().imageDocuments()))
            delete left;
    }
}

TEST_F(DocumentFixture, ReturningHomeWaitsForTextInputToFinish) {
    struct Case {
        const char* name;
        std::function<void(ImageDocument&)> begin;
    };
    const std::vector<Case> cases = {
        {"composition in a property field",
         [](ImageDocument& document) {
             document.canvas().markedFieldTextQuery = [] {
                 return true;
             };
         }},
        {"field that keeps its typed value",
         [](ImageDocument& document) {
             auto* field = new QLineEdit(document.window());
             // Marks the field as one that will not give up the focus with its present value.
             field->setProperty(CanvasView::fieldRefusesLeavingProperty, true);
             field->setFocus();
         }},
        {"composition in the annotation text",
         [](ImageDocument& document) {
             document.model().selectTool(Tool::text);
             // A press and release at one point with the text tool opens a text editor there.
             PointerScript(document.canvas()).drag({{30, 40}});
             ASSERT_TRUE(document.canvas().textSession());
             // Only the preedit text is set and nothing is committed, so the composition is still
             // under way when the home page is asked for.
             QInputMethodEvent composing(QStringLiteral("ni"), {});
             QCoreApplication::sendEvent(&document.canvas(), &composing);
         }},
    };
    for (const Case& c : cases) {
        ShellFixture own;
        QImage image(QSize(200, 100), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        ImageDocument& document =
            *own.app().openings().openImageDocument(image, QStringLiteral("/tmp/shot.png"));
        c.begin(document);
        document.returnHome();
        EXPECT_EQ(own.app().home(), nullptr) << c.name;
        EXPECT_TRUE(own.app().documentRegistry().imageDocuments().contains(&document)) << c.name;
        // Deleted by hand while `own` still exists, since the fixture's destructor does not know
        // this application.
        delete &document;
    }
    // With nothing pending the home page comes and the document stays open and listed.
    ImageDocument& document = open();
    // The window is shown first, so that finding it invisible at the end proves that returning
    // home hid it.
    document.window()->show();
    document.returnHome();
    EXPECT_NE(shell.app().home(), nullptr);
    EXPECT_TRUE(listed(document));
    EXPECT_FALSE(document.window()->isVisible());
}

TEST_F(DocumentFixture, TheActiveDocumentStaysWhileTheQuitReviewRuns) {
    ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
    ImageDocument& first = open();
    ImageDocument& second = open();
    ASSERT_EQ(shell.app().documentRegistry().active(), &second);
    const ImageDocument* activeDuringReview = nullptr;
    // The question runs inside `requestQuit`. The first window becoming key at that moment must
    // not change the active document, which is therefore read before the answer is given.
    shell.app().quit().quitQuestion = [&](const QString&, const QString&) {
        first.windowDidBecomeKey();
        activeDuringReview = shell.app().documentRegistry().active();
        return QuitHost::Answer::cancel;
    };
    shell.app().quit().requestQuit();
    EXPECT_EQ(activeDuringReview, &second);
    // The same call takes effect once the review has ended, even though it ended with cancel.
    first.windowDidBecomeKey();
    EXPECT_EQ(shell.app().documentRegistry().active(), &first);
}

TEST_F(DocumentFixture, CropCancelWaitsForACropFieldComposition) {
    ImageDocument& document = open();
    document.beginCrop();
    ASSERT_TRUE(document.cropActive());
    document.canvas().markedFieldTextQuery = [] {
        return true;
    };
    // Calls the method directly, without the button, so the wait has to be kept by `cancelCrop`
    // itself.
    document.cancelCrop();
    EXPECT_TRUE(document.cropActive());
    EXPECT_TRUE(document.canvas().selectionMode());
    document.canvas().markedFieldTextQuery = nullptr;
    document.cancelCrop();
    EXPECT_FALSE(document.cropActive());
    EXPECT_FALSE(document.canvas().selectionMode());
}

TEST_F(DocumentFixture, RestoreInitialFromTheMoreMenuIsOneUndoableStep) {
    ImageDocument& document = open();
    drawMark(document);
    drawMark(document, 60);
    std::unique_ptr<QMenu> menu(document.makeCommandMenu());
    QAction* restore = nullptr;
    for (QAction* item : menu->actions())
        if (item->text() == QStringLiteral("Restore initial"))
            restore = item;
    ASSERT_TRUE(restore && restore->isEnabled());
    restore->trigger();
    EXPECT_TRUE(document.model().scene().marks().isEmpty());
    // One undo brings back both marks, so the restore was recorded as a single step.
    document.undo();
    EXPECT_EQ(document.model().scene().marks().size(), 2);
}

TEST_F(DocumentFixture, CommandRowsDivideTheirScrollingAndFixedParts) {
    ImageDocument& document = open({300, 200});
    QWidget* window = document.window();
    // The comparison below uses real positions, which the layout settles only once the window is
    // shown and its events are handled.
    window->show();
    QCoreApplication::processEvents();
    auto left = [&](const QWidget* widget) {
        return widget->mapTo(window, QPoint(0, 0)).x();
    };
    // The part of `row` that holds `view`.
    auto partOf = [](QWidget* row, QWidget* view) {
        while (view && view->parentWidget() != row)
            view = view->parentWidget();
        return view;
    };
    struct Case {
        const char* scrolling;
        const char* fixed;
    };
    // The tool row: tools, then the task's history commands. The action row: "More", then "Save" and the
    // other fixed actions.
    for (const Case& c : {Case{"tool-cover", "task-clear-history"}, Case{"task-more", "image-copy-keep"}}) {
        auto* scrolling = window->findChild<QWidget*>(QString::fromLatin1(c.scrolling));
        auto* fixed = window->findChild<QWidget*>(QString::fromLatin1(c.fixed));
        ASSERT_TRUE(scrolling && fixed) << c.scrolling;
        const QWidget* between = nullptr;
        for (auto* divider :
             window->findChildren<CommandGroupDivider*>(QStringLiteral("command-group-divider"))) {
            QWidget* row = divider->parentWidget();
            QWidget* first = partOf(row, scrolling);
            QWidget* second = partOf(row, fixed);
            // Dividers in all rows share one name, so each is tested by position. Both parts must
            // be different children of its row, with the divider between them: a part from 0 to
            // 200, a divider from 204 to 205 and a part starting at 210 would pass. Two controls
            // within the same child are not divided by it.
            if (first && second && first != second && left(first) + first->width() <= left(divider) &&
                left(divider) + divider->width() <= left(second))
                between = divider;
        }
        EXPECT_TRUE(between && between->isVisible()) << c.scrolling;
    }
}

TEST_F(DocumentFixture, AnotherDocumentComesForwardOnlyWhenTheKeyDocumentAndModalsAllowIt) {
    ImageDocument& first = open();
    ImageDocument& second = open();
    second.window()->show();
    QApplication::setActiveWindow(second.window());
    ASSERT_TRUE(second.window()->isActiveWindow());
    ASSERT_EQ(shell.app().documentRegistry().active(), &second);
    struct Case {
        const char* name;
        std::function<void()> begin;
        std::function<void()> end;
    };
    const std::vector<Case> cases = {
        {"composition in the key document's field",
         [&] {
             second.canvas().markedFieldTextQuery = [] {
                 return true;
             };
         },
         [&] {
             second.canvas().markedFieldTextQuery = nullptr;
         }},
        {"field of the key document that keeps its typed value",
         [&] {
             auto* field = new QLineEdit(second.window());
             // The name lets `end` find the field again and delete it.
             field->setObjectName(QStringLiteral("refusing-field"));
             field->setProperty(CanvasView::fieldRefusesLeavingProperty, true);
             // A child added to a window that is already visible stays hidden until shown, and a
             // hidden field cannot hold the focus.
             field->show();
             field->setFocus();
         },
         [&] {
             delete second.window()->findChild<QLineEdit*>(QStringLiteral("refusing-field"));
         }},
    };
    for (const Case& c : cases) {
        c.begin();
        first.show();
        EXPECT_EQ(shell.app().documentRegistry().active(), &second) << c.name;
        c.end();
    }
    ProductNativeModalPresentation::withModal(nullptr, [&] { first.show(); });
    EXPECT_EQ(shell.app().documentRegistry().active(), &second);
    // With the field gone and the modal ended, the same call succeeds, so the earlier refusals
    // came from those states alone.
    first.show();
    EXPECT_EQ(shell.app().documentRegistry().active(), &first);
}

} // namespace
} // namespace zavo::test
