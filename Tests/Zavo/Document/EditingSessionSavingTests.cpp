/*
 * Plays editing gestures on real documents and checks that the resulting scene survives a draft
 * write, a project save and a reopen. The fixture opens a document at a chosen zoom and display
 * scale, turns scene points into rounded pointer positions and, in keep(), compares what was
 * stored with what was shown. Session builds random gestures on top of it, all drawn from one
 * generator. One test replays fixed kinds of gesture with varied numbers, the other runs whole
 * random sessions. Gestures need open() first, and closeAll() ends the document they act on.
 */
#include "../Shell/ShellTestSupport.h"
#include "AsyncTestSupport.h"
#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Foundation/ProgramNames.h"
#include "History/ActionHistoryArchive.h"
#include "History/CanvasHistory.h"
#include "Rendering/SceneRenderer.h"
#include "Shell/DocumentLoading.h"
#include "Shell/DraftsAndHistory.h"
#include "Storage/ProjectStore.h"
#include "WidgetTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <random>

// Editing sessions driven through the canvas's own pointer and key handling and the document's own
// commands, at zooms and display scales where positions fall between pixels, each followed by a draft
// write, a save and a reopen. Whatever the user did, the document can be kept: nothing is refused and
// the reopened scene is the one that was on screen.
//
// ZAVO_EDITING_SESSIONS sets how many random sessions the long run makes (a handful by default);
// ZAVO_EDITING_SESSIONS_SEED starts it elsewhere.

namespace zavo::test {
namespace {

// Uses Qt's own file name encoding, so the standard library path names the same file as Qt's calls
// do.
std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Unset and empty both give the fallback. Text without leading digits is not treated as unset:
// strtol turns it into 0, which for the session count means no sessions.
long environmentNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    return std::strtol(text, nullptr, 10);
}

// Where a display of `scale` device pixels per point can report a pointer: whole device pixels.
double onDisplay(double value, double scale) {
    // With 1.5 pixels per point, 8.6 becomes 12.9, rounds to pixel 13 and comes back as about
    // 8.667.
    return std::round(value * scale) / scale;
}

// Drives one document at a time: the pointer script, canvas and scale describe the one opened
// last. After closeAll() no gesture may run until open() has set them again.
struct EditingSessionFixture : ::testing::Test {
    EditingSessionFixture() {
        // Installed before any document is opened, so each one gets this answer in place of a save
        // dialog. The lambda reads panelChoice when it is asked, not now.
        shell.app().openings().configureDocument = [this](ImageDocument& document) {
            document.prompts().savePanel = [this](const QString&, const QString&) {
                return panelChoice;
            };
        };
        // keep() expects a draft write to succeed, so drafts are switched on and the privacy
        // session off for every test.
        EXPECT_TRUE(shell.defaults->set(preferenceKeys::enableDrafts, true));
        EXPECT_TRUE(shell.defaults->set(preferenceKeys::privacySession, false));
    }
    // The destructor body runs before the members go, so the documents are deleted while the shell
    // they live in still exists.
    ~EditingSessionFixture() override { closeAll(); }

    void closeAll() {
        // Walks a copy of the list, because deleting documents can change the registry underneath.
        for (ImageDocument* document : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete document;
        // Deferred deletions otherwise wait for an event loop; flushing them here keeps leftovers
        // out of the next document's run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A document over a picture of `width` x `height` at `zoom`, shown on a display of `scale`.
    ImageDocument& open(int width, int height, double zoom, double scale) {
        ImageDocument& document = *shell.app().openings().openImageDocument(quadrants(width, height),
                                                                            QStringLiteral("/tmp/shot.png"));
        document.setZoom(zoom);
        canvas_ = &document.canvas();
        scale_ = scale;
        pointer_ = std::make_unique<PointerScript>(document.canvas());
        return document;
    }

    // ---- pointer and keys, in the canvas's view coordinates

    // A crop or a turn fits the image to the window again: the zoom is read each time.
    QPointF view(Point scene) const {
        const double zoom = canvas_->zoom();
        // At zoom 0.75 and one pixel per point, scene (560, 8.6) lies at (420, 6.45) and is
        // reported as (420, 6), which is scene y 8. This is how positions come to differ from the
        // numbers a test passes in.
        return {onDisplay(scene.x * zoom, scale_), onDisplay(scene.y * zoom, scale_)};
    }
    // Press at `from`, `events` moves on the way, release at `to`; the moves wander off the straight line
    // by a fraction of a pixel, as a hand does.
    void drag(Point from, Point to, int events, std::mt19937& random) {
        std::uniform_real_distribution<double> wobble(-0.45, 0.45);
        const QPointF start = view(from);
        const QPointF end = view(to);
        pointer_->press(start);
        // Counts from 1 so that t reaches exactly 1 on the last move. That move gets no wobble and
        // lands where the button is released; with a single event the pointer jumps straight to
        // the end.
        for (int i = 1; i <= events; ++i) {
            const double t = double(i) / events;
            QPointF at = start + (end - start) * t;
            if (i < events)
                at += QPointF(wobble(random), wobble(random));
            pointer_->move({onDisplay(at.x(), scale_), onDisplay(at.y(), scale_)});
        }
        pointer_->release(end);
    }
    void click(Point at) {
        pointer_->press(view(at));
        pointer_->release(view(at));
    }
    void key(ImageDocument& document, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers);
        // Sent straight to the canvas, so the keys arrive whether or not the window has the
        // keyboard.
        QCoreApplication::sendEvent(&document.canvas(), &press);
        QKeyEvent release(QEvent::KeyRelease, code, modifiers);
        QCoreApplication::sendEvent(&document.canvas(), &release);
    }

    // Waits for the document's own transformation and then for the shell's operations to run out,
    // so that the next gesture does not meet a document that is still busy.
    void settle(ImageDocument& document) {
        EXPECT_TRUE(spinUntil([&] { return !document.transforming(); }));
        EXPECT_TRUE(spinUntil([&] { return shell.app().operations().isEmpty(); }));
    }

    // ---- keeping the work

    // What went wrong in keeping the document, empty when the draft, the save and the reopened project
    // all hold the scene on screen.
    std::string keep(ImageDocument& document) {
        // A copy taken before anything is written, so all later comparisons are against the scene
        // as the user saw it.
        const Scene shown = document.model().scene();
        // Alerts pile up in the shell, so a refusal is recognised by the count rising from here,
        // not by the list being non-empty.
        const std::size_t alerts = shell.alerts.size();
        std::string failure;
        // Without unsaved changes there is no draft to expect, for instance after a session whose
        // steps changed nothing.
        if (document.dirty()) {
            if (!shell.app().drafts().saveDraftsSynchronously())
                failure += "draft refused; ";
            // Drafts are looked up by document id: no braces, upper case, then the extension.
            const QString draft = shell.app().supportURL() + QStringLiteral("/Drafts/") +
                                  document.id().toString(QUuid::WithoutBraces).toUpper() +
                                  QStringLiteral(".zavo");
            if (QFileInfo::exists(draft)) {
                try {
                    if (!(ProjectStore::load(fsPath(draft)).scene == shown))
                        failure += "draft holds another scene; ";
                } catch (const std::exception& error) {
                    failure += std::string("draft unreadable: ") + error.what() + "; ";
                }
            }
        }
        // The counter gives each save its own name, so no save lands on the project of an earlier
        // one.
        const QString path =
            QDir(shell.folder.path()).filePath(QStringLiteral("Session %1.zavo").arg(++saves_));
        // Has to be set before saveProject, whose panel answers with this value.
        panelChoice = path;
        document.saveProject(true);
        // Saving continues after the call returns; alerts and the unsaved flag mean something only
        // once it has ended.
        if (!spinUntil([&] { return !document.saving(); }))
            failure += "save did not finish; ";
        // Checked from cause to consequence: an alert is reported alone, since a refused save
        // would also leave the document unsaved and nothing to reopen.
        if (shell.alerts.size() != alerts) {
            failure += "save refused: " + shell.alerts.back().second.toStdString() + "; ";
        } else if (document.dirty()) {
            failure += "saved document still unsaved; ";
        } else {
            try {
                // Reopens through the shell's document loading, whereas the draft above was read
                // from the store directly.
                LoadedDocument loaded = DocumentLoading::load(path, OperationCancellation());
                if (!(loaded.scene == shown))
                    failure += "reopened project holds another scene; ";
            } catch (const std::exception& error) {
                failure += std::string("reopening refused: ") + error.what() + "; ";
            }
        }
        // A project is removed as a directory, after failures too, so long runs do not fill the
        // folder.
        QDir(path).removeRecursively();
        if (!failure.empty()) {
            // The store's own reason, which the alert leaves out.
            try {
                // Repeats the packaging from the document's current parts purely for the exception
                // it may throw; the package itself is dropped. If nothing is thrown, the earlier
                // findings stand as they are.
                ProjectSnapshot snapshot;
                snapshot.base = SceneRenderer::encode(document.base());
                snapshot.history =
                    std::make_shared<const ActionHistoryArchive>(document.history().persistence().encode());
                snapshot.scene = shown;
                snapshot.size = document.size();
                snapshot.revision = QUuid::createUuid();
                ProjectStore::package(snapshot);
            } catch (const std::exception& error) {
                failure += std::string("history: ") + error.what() + "; ";
            }
        }
        return failure;
    }

    // Declared first and therefore destroyed last, after the pointer script that refers to a
    // canvas.
    ShellFixture shell;
    // Empty until the first keep(), which puts the path of the coming save here.
    std::optional<QString> panelChoice;
    std::unique_ptr<PointerScript> pointer_;
    // Not owned: it belongs to the open document and dangles once that is deleted.
    CanvasView* canvas_ = nullptr;
    double scale_ = 1;
    int saves_ = 0;
};

// ---- the gestures of a random session

struct Session {
    // Only references are held, so a session must end before closeAll() deletes its document.
    EditingSessionFixture& fixture;
    ImageDocument& document;
    // Every choice comes from this one generator. Adding, removing or reordering a draw therefore
    // changes everything that follows it for a given seed.
    std::mt19937& random;

    double uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    }
    int integer(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    Size size() const { return document.size(); }
    Point anywhere() { return {uniform(0, size().width), uniform(0, size().height)}; }
    // Not limited to the image: gestures may well end outside it, which is part of what is being
    // tried.
    Point near(Point p, double reach) { return {p.x + uniform(-reach, reach), p.y + uniform(-reach, reach)}; }
    // One drag in four is long, with 20 to 80 moves; the others have 1 to 12. It is never 0, so a
    // drag always moves before its release.
    int events() { return integer(0, 3) == 0 ? integer(20, 80) : integer(1, 12); }
    const Scene& scene() const { return document.model().scene(); }

    // Returns a copy, so the caller can go on using its points while the gesture changes the
    // scene.
    std::optional<Mark> someMark() {
        if (scene().marks().isEmpty())
            return std::nullopt;
        // The bounds are inclusive, hence the minus one. The empty check above is required, as a
        // range from 0 to -1 is not valid for the distribution.
        return scene().marks()[integer(0, int(scene().marks().size()) - 1)];
    }
    std::optional<Sticker> someSticker() {
        if (scene().stickers().isEmpty())
            return std::nullopt;
        return scene().stickers()[integer(0, int(scene().stickers().size()) - 1)];
    }
    // A point on the mark's outline, where the selection tool takes it.
    static Point onOutline(const Mark& mark) {
        const Point a = mark.points.first();
        const Point b = mark.points.last();
        // The midpoint of the two corners would be inside the rectangle, not on its edge, so the
        // middle of the top edge is used. Corners (20, 30) and (60, 80) give (40, 30), whichever
        // was drawn first.
        if (mark.tool == Tool::rectangle)
            return {(a.x + b.x) / 2, std::min(a.y, b.y)};
        return {(a.x + b.x) / 2, (a.y + b.y) / 2};
    }

    void draw() {
        static const Tool tools[] = {Tool::rectangle, Tool::ellipse, Tool::line, Tool::arrow, Tool::pen};
        // The upper bound 4 is the last index of the table above and has to grow with it.
        document.model().selectTool(tools[integer(0, 4)]);
        const Point from = anywhere();
        // The end lies up to a third of the longer side away on each axis: up to 300 for an image
        // 900 wide.
        fixture.drag(from, near(from, std::max(size().width, size().height) / 3), events(), random);
    }
    // Draws instead when there is no mark yet, so that early steps still give the session
    // something to work on.
    void moveMark() {
        const auto mark = someMark();
        if (!mark)
            return draw();
        // Selected before the drag; with a drawing tool still active, the same drag would add a
        // mark instead of moving one.
        document.model().selectTool(Tool::select);
        const Point from = onOutline(*mark);
        fixture.drag(from, near(from, 120), events(), random);
    }
    void nudge() {
        const auto mark = someMark();
        if (!mark)
            return draw();
        document.model().selectTool(Tool::select);
        // The click selects the mark, so that the arrow keys have something to act on.
        fixture.click(onOutline(*mark));
        static const int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
        // One to five presses, each in its own direction and with Shift about one time in three.
        for (int i = integer(1, 5); i > 0; --i)
            fixture.key(document, keys[integer(0, 3)],
                        integer(0, 2) == 0 ? Qt::ShiftModifier : Qt::NoModifier);
    }
    void resizeMark() {
        const auto mark = someMark();
        // With a single point, first and last coincide and there is no corner to pull.
        if (!mark || mark->points.size() < 2)
            return draw();
        document.model().selectTool(Tool::select);
        fixture.click(onOutline(*mark));
        // Pulls either end, so that a mark can also be turned inside out across its fixed corner.
        const Point corner = integer(0, 1) ? mark->points.last() : mark->points.first();
        fixture.drag(corner, near(corner, 80), events(), random);
    }
    void straighten() {
        document.model().selectTool(Tool::line);
        const Point from = anywhere();
        fixture.drag(from, near(from, 200), events(), random);
        // Acts on the selected line, so it has to follow the drag that drew it, with no other
        // gesture between.
        document.canvas().makeSelectedLineHorizontal();
    }
    void insertSticker() {
        QImage image(integer(8, 120), integer(8, 120), QImage::Format_ARGB32);
        image.fill(QColor::fromHsv(integer(0, 359), 200, 220));
        // Counted beforehand because the insertion may finish only after the call has returned;
        // the wait below looks for a larger number.
        const qsizetype before = scene().stickers().size();
        document.insertImageStickers({EditorStickerSource::bytes(SceneRenderer::encode(image))});
        // Refused while something else holds the document; the session goes on either way.
        spinUntil([&] { return scene().stickers().size() > before; }, 3000);
        fixture.settle(document);
    }
    // Without a sticker it inserts one and leaves the moving to a later step.
    void moveSticker() {
        const auto sticker = someSticker();
        if (!sticker)
            return insertSticker();
        document.model().selectTool(Tool::select);
        const Point from{sticker->frame.midX(), sticker->frame.midY()};
        fixture.drag(from, near(from, 150), events(), random);
    }
    void resizeSticker() {
        const auto sticker = someSticker();
        if (!sticker)
            return insertSticker();
        document.model().selectTool(Tool::select);
        // The click selects the sticker first; the drag then starts at its lower right corner.
        fixture.click({sticker->frame.midX(), sticker->frame.midY()});
        const Point corner{sticker->frame.maxX(), sticker->frame.maxY()};
        fixture.drag(corner, near(corner, 60), events(), random);
    }
    void typeText() {
        document.model().selectTool(Tool::text);
        fixture.click(anywhere());
        document.canvas().insertAnnotationText(QStringLiteral("Note %1").arg(integer(1, 99)));
        // Ends the text entry here, so the next step does not begin with a text still open.
        document.canvas().finishText();
    }
    void crop() {
        const Point a = anywhere();
        const Point b = anywhere();
        document.beginCrop();
        // The two points may be any opposite corners, so the minimum gives the origin and the
        // distance the size. The added 1 keeps both sides at least 1 even when the points share a
        // coordinate.
        document.finishCrop(
            Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x) + 1, std::abs(a.y - b.y) + 1));
        // Called whatever finishCrop made of the rectangle, so that no crop is left open for the
        // next step.
        document.cancelCrop();
        fixture.settle(document);
    }
    void rotate() {
        document.rotate();
        // A turn changes the size that later steps draw their points from, so it must be complete
        // before they read it.
        fixture.settle(document);
    }
    // A past action of the current version switched off, or on again.
    void switchPastAction() {
        CanvasHistory& history = document.history();
        const QList<HistoryAction> actions = history.journal().currentActions();
        if (actions.isEmpty())
            return;
        const QUuid id = actions[integer(0, int(actions.size()) - 1)].id;
        // True when the action is off now, and passed on as the wanted state: an action that is
        // off is switched on, one that is on is switched off.
        const bool disabled = history.journal().currentVersion().disabled.contains(id);
        history.setActionsEnabled({id}, disabled);
        // The switch can take objects out of the scene, and a selection still naming them would
        // reach the next gesture.
        document.model().limitSelectionToScene();
    }
    // A past action edited by moving an object of its draft, then applied as a new version.
    void editPastAction() {
        CanvasHistory& history = document.history();
        const QList<HistoryAction> actions = history.journal().currentActions();
        if (actions.isEmpty())
            return;
        // A refusal opens no editing, so there is nothing to finish or cancel.
        if (!history.beginEditingAction(actions[integer(0, int(actions.size()) - 1)].id))
            return;
        // Read after the editing began, so the mark comes from the action's draft. With no mark in
        // it, the action is applied unchanged.
        if (const auto mark = someMark()) {
            document.model().selectTool(Tool::select);
            const Point from = onOutline(*mark);
            fixture.drag(from, near(from, 60), events(), random);
        }
        // If the edit cannot be applied it is cancelled, so the session never goes on inside a
        // past action.
        if (!history.finishEditingAction())
            history.cancelEditingAction();
    }

    void step() {
        // Seventeen equally likely numbers: drawing and moving marks own two each, the rest one.
        // The default stands for 16 alone, so a new case also needs a higher bound here.
        switch (integer(0, 16)) {
        case 0:
        case 1:
            return draw();
        case 2:
        case 3:
            return moveMark();
        case 4:
            return nudge();
        case 5:
            return resizeMark();
        case 6:
            return straighten();
        case 7:
            return insertSticker();
        case 8:
            return moveSticker();
        case 9:
            return resizeSticker();
        case 10:
            return typeText();
        case 11:
            return crop();
        case 12:
            return rotate();
        case 13:
            return document.undo();
        case 14:
            return document.redo();
        case 15:
            return switchPastAction();
        default:
            return editPastAction();
        }
    }
};

// The cases first seen refused, each at 75 % with positions off the pixel grid: a sticker dragged, a
// rectangle dragged by its edge in eight events, a line made horizontal, a drag of many small events, a
// shape resized by its corner.
TEST_F(EditingSessionFixture, FirstSeenRefusalsAreKept) {
    struct Case {
        const char* name;
        std::function<void(EditingSessionFixture&, ImageDocument&, std::mt19937&)> run;
    };
    // Shared by three of the cases: draws a rectangle in four moves, leaving the tool on
    // rectangle, so each caller switches to select before dragging.
    const auto rectangle = [](EditingSessionFixture& f, ImageDocument& d, std::mt19937& random, Point from,
                              Point to) {
        d.model().selectTool(Tool::rectangle);
        f.drag(from, to, 4, random);
    };
    const std::vector<Case> cases = {
        {"sticker dragged",
         [](EditingSessionFixture& f, ImageDocument& d, std::mt19937& random) {
             Session session{f, d, random};
             session.insertSticker();
             // A failed assertion leaves only this lambda; the test body carries on with its own
             // checks.
             ASSERT_FALSE(d.model().scene().stickers().isEmpty());
             const Rect frame = d.model().scene().stickers().constLast().frame;
             d.model().selectTool(Tool::select);
             const Point from{frame.midX(), frame.midY()};
             const Point to{from.x - session.uniform(150, 250), from.y + session.uniform(90, 150)};
             f.drag(from, to, 8, random);
             // Once more from where it lies now, between pixels.
             f.drag(to, {to.x + session.uniform(20, 90), to.y - session.uniform(20, 60)}, 8, random);
         }},
        {"rectangle dragged by its top edge in eight events",
         [&](EditingSessionFixture& f, ImageDocument& d, std::mt19937& random) {
             Session session{f, d, random};
             // Near the top of the image, so that the edge is dragged beyond it.
             rectangle(f, d, random, {560, 8.6}, {693.3, 115.3});
             rectangle(f, d, random, {746.6, 35.3}, {880, 168.6});
             d.model().selectTool(Tool::select);
             // 626.6 is about the middle of 560 to 693.3, and 8.6 is the top edge. Moving up by 20
             // to 45 ends between -11.4 and -36.4, above the image.
             const Point from{626.6 + session.uniform(-5, 5), 8.6};
             f.drag(from, {from.x - session.uniform(40, 70), from.y - session.uniform(20, 45)}, 8, random);
         }},
        {"line made horizontal",
         [](EditingSessionFixture& f, ImageDocument& d, std::mt19937& random) {
             Session session{f, d, random};
             d.model().selectTool(Tool::line);
             const Point from{session.uniform(10, 300), session.uniform(10, 400)};
             f.drag(from, {from.x + session.uniform(50, 400), from.y + session.uniform(-90, 90)}, 8, random);
             d.canvas().makeSelectedLineHorizontal();
         }},
        {"many small events",
         [&](EditingSessionFixture& f, ImageDocument& d, std::mt19937& random) {
             Session session{f, d, random};
             rectangle(f, d, random, {20.3, 30.7}, {session.uniform(60, 300), session.uniform(60, 300)});
             // Taken from the scene, not from the numbers passed in, since the drawn corners were
             // rounded to the display.
             const Mark drawn = d.model().scene().marks().last();
             d.model().selectTool(Tool::select);
             const Point from = Session::onOutline(drawn);
             f.drag(from, {from.x + session.uniform(-30, 400), from.y + session.uniform(-30, 300)}, 80,
                    random);
         }},
        {"corner resize",
         [&](EditingSessionFixture& f, ImageDocument& d, std::mt19937& random) {
             Session session{f, d, random};
             rectangle(f, d, random, {100.5, 100.5}, {session.uniform(150, 400), session.uniform(150, 400)});
             const Mark drawn = d.model().scene().marks().last();
             const Point corner = drawn.points.last();
             d.model().selectTool(Tool::select);
             f.drag(corner, {corner.x + session.uniform(-60, 200), corner.y + session.uniform(-60, 90)}, 8,
                    random);
         }},
    };
    // One generator serves all cases in turn, so a new case or an extra draw shifts the numbers of
    // those after it.
    std::mt19937 random(108);
    for (const Case& c : cases) {
        for (int variant = 0; variant < 6; ++variant) {
            SCOPED_TRACE(std::string(c.name) + ", variant " + std::to_string(variant));
            // Even variants use scale 1, odd ones 1.5. At zoom 0.75 one device pixel is then 1.333
            // or 0.889 scene points, so most positions are not whole numbers.
            ImageDocument& document = open(800, 500, 0.75, variant % 2 ? 1.5 : 1);
            const qsizetype before = document.history().journal().actions().size();
            c.run(*this, document, random);
            // Guards against a gesture that missed its target: an unchanged document would pass
            // keep() without testing anything.
            EXPECT_GT(document.history().journal().actions().size(), before);
            EXPECT_EQ(keep(document), "");
            closeAll();
        }
    }
}

TEST_F(EditingSessionFixture, RandomSessionsAreKeptWhateverTheZoomAndDisplay) {
    const long sessions = environmentNumber("ZAVO_EDITING_SESSIONS", 6);
    const long seed = environmentNumber("ZAVO_EDITING_SESSIONS_SEED", 1);
    long passed = 0;
    long failed = 0;
    for (long index = 0; index < sessions; ++index) {
        // Each session has its own generator, so its numbers do not depend on how many draws
        // earlier ones made. Seed 1 and index 2 give 1000005; the wide factor keeps the ranges of
        // neighbouring seeds apart.
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed * 1'000'003 + index));
        std::uniform_real_distribution<double> factor(0.25, 4);
        const int width = std::uniform_int_distribution<int>(120, 900)(random);
        const int height = std::uniform_int_distribution<int>(90, 600)(random);
        const double zoom = factor(random);
        const double scale = factor(random);
        ImageDocument& document = open(width, height, zoom, scale);
        Session session{*this, document, random};
        const int steps = session.integer(1, 14);
        for (int i = 0; i < steps; ++i)
            session.step();
        // The last step may have left a text open; it is closed so that keep() compares a finished
        // scene.
        document.canvas().finishText();
        const std::string failure = keep(document);
        if (failure.empty()) {
            ++passed;
        } else {
            ++failed;
            // Does not stop the run, so the remaining sessions are still tried. The message
            // carries the seed and index that lead back to this session.
            ADD_FAILURE() << "session " << index << " (seed " << seed << ", " << width << " x " << height
                          << " at zoom " << zoom << ", display scale " << scale << "): " << failure;
        }
        closeAll();
        // keep() compares alert counts only within one call, so emptying the list between sessions
        // hides no refusal.
        shell.alerts.clear();
    }
    std::cout << "editing sessions: " << passed << " passed, " << failed << " failed\n";
}

} // namespace
} // namespace zavo::test
