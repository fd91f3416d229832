/*
 * Drives the canvas's copy, cut, paste, style and drop commands and checks what they do to the
 * scene, the selection, the journal of actions and the reported errors. A typical test commits
 * marks through the model, selects them, runs a canvas command that fills the system clipboard,
 * and pastes into the same canvas or into a second one that shares nothing with it but that
 * clipboard. Other tests put hand-made bytes on the clipboard, or call the decoder directly to
 * probe its size limit. The clipboard outlives a test, so the fixture empties it before each one.
 */
#include "Canvas/CanvasPasteboard.h"
#include "CanvasTestSupport.h"
#include "Foundation/CoreError.h"
#include "Foundation/Json.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace zavo::test {
namespace {

InkStyle ink() {
    return InkStyle(InkColor(0.1, 0.6, 0.2, 1), 4, 18, false, QString());
}

// A second canvas over its own model and history, as another window of the program would have.
struct OtherCanvas {
    OtherCanvas(Size size, QImage base) {
        canvas = std::make_unique<CanvasView>(model, size, std::move(base), center);
        // The callback keeps `this`, so the object has to stay at the address where it was built.
        canvas->onError = [this](const std::exception& error) {
            errors.push_back(error.what());
        };
    }
    qsizetype actions() const { return history.canvas().journal().actions().size(); }

    // The order of these members matters: `center` and `defaults` must exist before the history
    // and the model that use them, and `canvas` comes after the model so that it is destroyed
    // first.
    MemoryDefaults defaults;
    NotificationCenter center;
    // Raw only for a moment: `model` takes ownership two lines down, and `history` is a borrowed
    // view of the same object, valid as long as the model lives.
    CanvasSceneHistory* owned = new CanvasSceneHistory(std::make_unique<CanvasHistory>(Scene()), center);
    CanvasSceneHistory& history = *owned;
    SceneModel model{std::unique_ptr<SceneHistory>(owned), defaults, center};
    std::unique_ptr<CanvasView> canvas;
    std::vector<std::string> errors;
};

struct PasteboardFixture : CanvasFixture {
    void SetUp() override {
        CanvasFixture::SetUp();
        QGuiApplication::clipboard()->clear();
    }
    // Works on a copy of the scene and commits it, so the mark arrives through the history like a
    // user's edit. The returned copy has the id of the mark in the scene, which lets tests select
    // it by `id`.
    Mark add(Tool tool, QList<Point> points, bool locked = false, bool visible = true) {
        Mark mark(tool, std::move(points), QString(), ink(), 1);
        mark.locked = locked;
        mark.visible = visible;
        Scene s = scene();
        s.updateMarks([&](MarkList& marks) { marks.append(mark); });
        EXPECT_TRUE(model.commit(s));
        return mark;
    }
    static void putOnClipboard(const QString& type, const QByteArray& data) {
        auto* mime = new QMimeData;
        mime->setData(type, data);
        // The clipboard takes ownership of `mime` and drops whatever formats it held before, so
        // the pasted data is the only thing on offer.
        QGuiApplication::clipboard()->setMimeData(mime);
    }
    // An absent format and an empty one both give an empty array; tests use this to tell that a
    // format is gone.
    static QByteArray clipboard(const QString& type) {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        return mime ? mime->data(type) : QByteArray();
    }
};

TEST_F(PasteboardFixture, CopyAndPasteBetweenTwoCanvasesIsOneActionWithNewIdsAtTheOffset) {
    const Mark mark = add(Tool::rectangle, {{20, 20}, {60, 50}});
    model.setSelected({mark.id});
    canvas->copy();
    EXPECT_FALSE(clipboard(CanvasPasteboard::objectType).isEmpty());

    OtherCanvas other({200, 150}, sampleBase(200, 150));
    for (int round = 0; round < 2; ++round) {
        // Counted anew each round, so that each paste is shown to be one action by itself.
        const qsizetype before = other.actions();
        other.canvas->paste();
        EXPECT_EQ(other.actions(), before + 1);
        const Mark& pasted = other.model.scene().marks().last();
        EXPECT_NE(pasted.id, mark.id);
        // Pasting the same data again lands at the same offset, not a growing one.
        EXPECT_EQ(pasted.points, (QList<Point>{{36, 36}, {76, 66}}));
        EXPECT_EQ(other.model.selected(), QSet<QUuid>{pasted.id});
    }
    EXPECT_EQ(other.model.scene().marks().size(), 2);
    // The two pastes must differ from each other too, not only from the source.
    EXPECT_NE(other.model.scene().marks()[0].id, other.model.scene().marks()[1].id);
    EXPECT_TRUE(other.errors.empty());
    EXPECT_EQ(scene().marks().size(), 1); // the source is untouched
}

TEST_F(PasteboardFixture, PixelSizeSurvivesCanvasesOfDifferentDensity) {
    // 200 x 150 logical points over a 400 x 300 image: two pixels per point.
    makeCanvas({200, 150}, sampleBase(400, 300));
    const Mark mark = add(Tool::rectangle, {{20, 20}, {60, 50}});
    model.setSelected({mark.id});
    canvas->copy();

    OtherCanvas other({400, 300}, sampleBase(400, 300));
    other.canvas->paste();
    ASSERT_EQ(other.model.scene().marks().size(), 1);
    const Mark& pasted = other.model.scene().marks().first();
    // The corner at 20 points is 40 pixels in the source; at one pixel per point here that is 40,
    // and the paste offset of 16 makes it 56. Likewise 60 and 50 become 120 + 16 and 100 + 16.
    EXPECT_EQ(pasted.points, (QList<Point>{{56, 56}, {136, 116}}));
    EXPECT_DOUBLE_EQ(pasted.style.width, 2 * mark.style.width);
}

TEST_F(PasteboardFixture, BadObjectDataIsRefusedAndChangesNothing) {
    const Mark mark = add(Tool::rectangle, {{20, 20}, {60, 50}});
    model.setSelected({mark.id});
    canvas->copy();
    const std::string good = clipboard(CanvasPasteboard::objectType).toStdString();
    // Spoils one spot of valid data. The search text must match the written JSON exactly, "20.0"
    // and lack of spaces included; the expectation reports a change of that format, which would
    // otherwise leave a case not testing what its name says.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return QByteArray::fromStdString(text.replace(at, from.size(), to));
    };
    // Each entry must fail with one reported error. 1e999 is written as a valid JSON number but
    // lies beyond the range of a double, about 1.8e308.
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"damaged", QByteArray::fromStdString(good.substr(0, good.size() / 2))},
        {"not JSON", "zavo"},
        {"too large", QByteArray(CanvasPasteboard::objectByteLimit + 1, ' ')},
        {"non-finite coordinate", replaced("[20.0,20.0]", "[1e999,20.0]")},
        {"unknown tool", replaced("\"rectangle\"", "\"brush\"")},
        {"marks of the wrong type", replaced("\"marks\":[", "\"marks\":{\"a\":[")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putOnClipboard(CanvasPasteboard::objectType, c.data);
        const Scene before = scene();
        const qsizetype actionsBefore = actions();
        // Errors pile up across pastes, so they are emptied for the count below to belong to this
        // case alone.
        errors.clear();
        canvas->paste();
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_EQ(scene(), before);
        EXPECT_EQ(actions(), actionsBefore);
    }
}

TEST(CanvasPasteboardLimits, ObjectDataOfExactlyTheLimitIsReadAndOneByteMoreIsNot) {
    Mark mark(Tool::line, {{1, 2}, {3, 4}}, QString(), ink(), 1);
    Scene scene;
    scene.updateMarks([&](MarkList& marks) { marks.append(mark); });
    QByteArray data = json::dumpBytes(scene.toJson());
    // JSON allows trailing white space, so the padding changes the size and not the content; the
    // extra space added later can then be refused only for its length.
    data.append(QByteArray(CanvasPasteboard::objectByteLimit - data.size(), ' '));
    EXPECT_EQ(CanvasPasteboard::decodedSelection(data, {100, 100}).marks().size(), 1);
    data.append(' ');
    EXPECT_THROW(CanvasPasteboard::decodedSelection(data, {100, 100}), CoreError);

    // The older form, a bare array of marks, still reads.
    const QByteArray legacy = json::dumpBytes(Json::array({mark.toJson()}));
    const Scene fromLegacy = CanvasPasteboard::decodedSelection(legacy, {100, 100});
    ASSERT_EQ(fromLegacy.marks().size(), 1);
    EXPECT_EQ(fromLegacy.marks().first().points, mark.points);
}

TEST_F(PasteboardFixture, CopyCutAndSelectAllFollowTheSelection) {
    int imageCopies = 0;
    canvas->onCopyImage = [&] {
        ++imageCopies;
    };
    // With nothing selected, copy falls back to the image handler, while cut neither calls it nor
    // records an action.
    canvas->copy();
    EXPECT_EQ(imageCopies, 1);
    canvas->cut();
    EXPECT_EQ(imageCopies, 1);
    EXPECT_EQ(actions(), 0);

    const Mark plain = add(Tool::rectangle, {{20, 20}, {60, 50}});
    const Mark locked = add(Tool::ellipse, {{80, 80}, {120, 120}}, true);
    const Mark hidden = add(Tool::line, {{10, 100}, {50, 100}}, false, false);
    // Select all takes the locked mark but leaves out the hidden one.
    canvas->selectAll();
    EXPECT_EQ(model.selected(), (QSet<QUuid>{plain.id, locked.id}));

    const qsizetype before = actions();
    canvas->cut();
    EXPECT_EQ(actions(), before + 1);
    QList<QUuid> left;
    for (const Mark& m : scene().marks())
        left << m.id;
    EXPECT_EQ(left, (QList<QUuid>{locked.id, hidden.id}));
    const Scene copied =
        CanvasPasteboard::decodedSelection(clipboard(CanvasPasteboard::objectType), {200, 150});
    EXPECT_EQ(copied.marks().size(), 2); // both were copied, only the editable one was cut
}

TEST_F(PasteboardFixture, StylesTravelAloneAndUnsafeOnesAreRefused) {
    const Mark source = add(Tool::rectangle, {{20, 20}, {60, 50}});
    model.setSelected({source.id});
    // Objects are copied first so that the check below proves that copying a style replaces them
    // rather than joining them on the clipboard.
    canvas->copy();
    canvas->copyStyle();
    EXPECT_TRUE(clipboard(CanvasPasteboard::objectType).isEmpty());
    const QByteArray copied = clipboard(CanvasPasteboard::styleType);
    ASSERT_FALSE(copied.isEmpty());

    InkStyle thick = ink();
    thick.width = 9;
    const Mark target = add(Tool::ellipse, {{80, 80}, {120, 120}});
    model.setSelected({target.id});
    putOnClipboard(CanvasPasteboard::styleType, json::dumpBytes(ObjectStyle{thick, std::nullopt}.toJson()));
    canvas->pasteStyle();
    EXPECT_EQ(scene().marks().last().style.width, 9);
    EXPECT_TRUE(scene().marks().last().style.usesPixelMetrics);

    // Fills a valid style with spaces up to exactly the limit, so the first two cases differ by a
    // single byte.
    const QByteArray padded = [&] {
        QByteArray d = json::dumpBytes(ObjectStyle{ink(), std::nullopt}.toJson());
        return d + QByteArray(CanvasPasteboard::styleByteLimit - d.size(), ' ');
    }();
    // Style data over the limit is ignored without an error, unlike object data over its limit,
    // which is reported. A `nullopt` error means only that no message text is checked, not that
    // none is expected.
    const struct {
        const char* name;
        QByteArray data;
        bool applied;
        std::optional<std::string> error;
    } cases[] = {
        {"exactly the limit", padded, true, std::nullopt},
        {"one byte more is ignored", padded + " ", false, std::nullopt},
        {"opacity past 1", R"({"stickerOpacity":1.5})", false, "invalid style"},
        {"damaged", "{\"ink\":", false, std::nullopt /* any decoder message */},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the width back to 9 because `ink()` has 4: a paste that takes effect then shows as
        // 4 != 9. In the first case the width is already 9, and the commit must still succeed.
        Scene reset = scene();
        Mark m = reset.marks().last();
        m.style.width = 9;
        reset.replaceMark(reset.marks().size() - 1, m);
        ASSERT_TRUE(model.commit(reset));
        errors.clear();
        putOnClipboard(CanvasPasteboard::styleType, c.data);
        canvas->pasteStyle();
        EXPECT_EQ(scene().marks().last().style.width != 9, c.applied);
        // The case names decide here: one containing "limit" or "ignored" expects no error, so
        // renaming a case can change what is tested.
        const bool silent = std::string(c.name).find("limit") != std::string::npos ||
                            std::string(c.name).find("ignored") != std::string::npos;
        EXPECT_EQ(errors.empty(), silent);
        if (c.error && !errors.empty()) {
            EXPECT_NE(errors[0].find(*c.error), std::string::npos) << errors[0];
        }
    }
}

TEST_F(PasteboardFixture, DropsPreferFilesThenPngThenTiff) {
    QList<QUrl> imported;
    QByteArray imageData;
    canvas->onImport = [&](const QList<QUrl>& urls) {
        imported = urls;
    };
    canvas->onImportImageData = [&](const QByteArray& data) {
        imageData = data;
    };
    // Carries both files and image bytes; only the file handler may run, which the empty
    // `imageData` confirms.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/notes.txt")});
    files.setData("image/png", "png-bytes");
    EXPECT_TRUE(canvas->performDrop(&files));
    EXPECT_EQ(imported.size(), 2); // the host decides which files it opens
    EXPECT_TRUE(imageData.isEmpty());

    QMimeData tiff;
    // The bytes are no real image: the drop hands them to the handler as they are, without
    // decoding them.
    tiff.setData("image/tiff", "tiff-bytes");
    EXPECT_TRUE(canvas->performDrop(&tiff));
    EXPECT_EQ(imageData, "tiff-bytes");

    QMimeData text;
    text.setText("hello");
    EXPECT_FALSE(canvas->performDrop(&text));
    // The same data was accepted a moment ago, so the refusal comes from the missing handler
    // alone.
    canvas->onImportImageData = nullptr;
    EXPECT_FALSE(canvas->performDrop(&tiff));
    // The drops themselves leave the history alone; bringing anything in is left to the handlers.
    EXPECT_EQ(actions(), 0);
}

} // namespace
} // namespace zavo::test
