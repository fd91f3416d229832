/*
 * Drives the shell's opening roads (loadURLs, openFiles, pasteImage and importImageData) with
 * files and clipboard data, and checks the documents, alerts, toasts and recent files that result.
 * OpeningFixture swaps the document factory for one that makes RecordedDocument objects, so a test
 * can read what was loaded and how often it was shown without a window. The usual order is to
 * launch, write the input files, start a request, call settle() and only then assert, because
 * loading finishes in later turns of the event loop. Whether a result comes forward depends on the
 * presentation probe, which the tests pin or replace.
 */
#include "Application/NotificationCenter.h"
#include "Foundation/Json.h"
#include "ImageSamples.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Rendering/SceneRenderer.h"
#include "Shell/DocumentLoading.h"
#include "Shell/RecentFiles.h"
#include "ShellTestSupport.h"
#include "Storage/ProjectStore.h"
#include "Workspace/WorkspaceController.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace zavo {
namespace {

namespace fs = std::filesystem;
using test::ShellFixture;
using test::spinUntil;
using Kind = TransientToastContent::Kind;

// Stands in for the document window: records what the shell asked of it.
class RecordedDocument : public OpenDocument {
public:
    explicit RecordedDocument(LoadedDocument loaded) : loaded(std::move(loaded)) {}
    // Passes on what the loader decided: a value for an opened project, nothing for an image or a
    // recovered draft. The tests tell projects from images by it.
    std::optional<QString> projectURL() const override { return loaded.projectURL; }
    QString displayName() const override { return loaded.name; }
    // Counted and not just flagged, because asking again for an open project or draft shows the
    // same object once more.
    void show() override { ++shows; }
    bool isDirty() const override { return false; }
    // There is no widget behind a record, so whoever asks for its window gets null.
    QWidget* window() const override { return nullptr; }
    std::optional<QUuid> draftID() const override { return loaded.draftID; }

    // The loader's complete result, moved in, so that name, pixels, scene and keys can be checked
    // after the request has ended.
    LoadedDocument loaded;
    // 0 means the document was opened but left in the background, 1 that it was brought forward
    // once.
    int shows = 0;
};

// Holds the records made for one test. The factory lambda captures this, so the fixture has to
// stay where it was built and outlive every request that may still create a document.
struct OpeningFixture : ShellFixture {
    OpeningFixture() {
        // Installed in the constructor, so it is in place before a test can reach app().
        services.makeDocument = [this](LoadedDocument loaded) {
            auto document = std::make_shared<RecordedDocument>(std::move(loaded));
            // Ownership is shared between this list and the caller, so a record stays readable
            // here even if the shell drops it.
            made.push_back(document);
            return document;
        };
    }

    // Finishes launching, lets the deferred work run and pins the foreground. The predicate below
    // never turns true, so spinUntil uses up its whole limit of 100. Call this once per fixture,
    // as each call runs the launch step; later uses can go through app().
    AppController& launched() {
        AppController& controller = app();
        EXPECT_TRUE(controller.applicationDidFinishLaunching());
        // Launch leaves work for the next turns of the event loop (it may present a page); opening
        // starts once that is done, as it does for a user.
        spinUntil([] { return false; }, 100);
        // Windows that other tests left behind may become active at any time; the foreground the
        // snapshot sees is pinned.
        controller.presentation().presentationProbe = [](PresentationState& state) {
            // These fields read the same at the start and the end of a request, so a result comes
            // forward unless the test itself changes something. Copying ownPID makes this process
            // count as the one in front whatever the real desktop shows.
            state.mainWindowNumber.reset();
            state.appIsActive = true;
            state.foregroundPID = state.ownPID;
            state.inputUnderway = false;
        };
        return controller;
    }

    // Runs the event loop until every opening request has ended.
    bool settle() {
        // Gives false if the wait runs out, which is why callers wrap it in ASSERT_TRUE. loadURLs
        // lists its operation before it returns, so calling this straight afterwards does not end
        // too early. Where work is put off until later, as under an alert, the list can be empty
        // at first and the test has to wait for a result before settling.
        return spinUntil([this] { return app().operations().isEmpty(); });
    }

    // Writes an image that decodes to the given size and returns its full path. The QFile closes
    // as it goes out of scope, which flushes the data, so the path can be loaded at once.
    QString image(const QString& name, QSize size = {4, 3}) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::encoded(test::tracedImage(size.width(), size.height())));
        return file.fileName();
    }

    // Writes raw content, valid or not. The name may contain a subfolder, but that folder must
    // exist already, since opening a QFile for writing does not create it.
    QString bytes(const QString& name, const QByteArray& content) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    // Saves a package through ProjectStore itself, so the loader reads exactly what the store
    // writes: one rectangle mark on an 8 by 6 canvas. With withBase false the snapshot has marks
    // and a size but no picture beneath them.
    QString project(const QString& name, bool withBase = true) {
        ProjectSnapshot snapshot;
        snapshot.scene = Scene(
            {Mark(Tool::rectangle, {{1, 2}, {3, 4}}, {}, InkStyle({1, 0, 0, 1}, 4, 18, false, {}), 1)}, {});
        snapshot.size = {8, 6};
        snapshot.revision = QUuid::createUuid();
        if (withBase) {
            // The base has the same 8 by 6 pixels as snapshot.size. It is opaque, in contrast to
            // the transparent image on which a project without a base opens.
            QImage base(8, 6, QImage::Format_ARGB32_Premultiplied);
            base.fill(Qt::gray);
            snapshot.base = SceneRenderer::encode(base);
        }
        const QString path = folder.filePath(name);
        ProjectStore::save(snapshot, fs::path(path.toStdString()));
        return path;
    }

    // In the order of creation. Showing an open document again adds nothing, so the size counts
    // documents made and not files requested.
    std::vector<std::shared_ptr<RecordedDocument>> made;
};

// Every case is a different reason to refuse a file, and each must end in a single alert made of
// the file's name and the reason.
TEST(DocumentOpening, RefusedFilesAreReportedOnceWithTheirOwnMessageAndOpenNothing) {
    OpeningFixture fixture;
    AppController& app = fixture.launched();

    const QString valid = fixture.project("Valid.zavo");
    const QString damaged = fixture.folder.filePath("Damaged.zavo");
    // A project is a folder, so the folder has to be there before bytes() can put the unreadable
    // manifest into it.
    QDir().mkpath(damaged);
    fixture.bytes("Damaged.zavo/manifest.json", "{not json");
    const QString link = fixture.folder.filePath("Link.zavo");
    // The link leads to a valid project, so the refusal can only come from its being a link and
    // not from the content behind it.
    fs::create_directory_symlink(valid.toStdString(), link.toStdString());
    const QString newer = fixture.project("Newer.zavo");
    {
        const fs::path manifest = fs::path(newer.toStdString()) / "manifest.json";
        // Takes the manifest of an otherwise sound project and changes the version alone, so the
        // message about a newer version is not mixed up with the one about damage.
        Json object =
            Json::parse(ProjectStore::readResources(newer.toStdString()).at("manifest.json").toStdString());
        object["formatVersion"] = 99;
        fs::remove(manifest);
        // The temporary stream is closed at the end of the statement, so the manifest is complete
        // before any case loads it.
        std::ofstream(manifest) << object.dump();
    }
    // The bytes() calls write their files while this table is being built, whereas vanished.png is
    // never written. The huge picture declares 40,000 by 40,000 pixels, which is 1,600 million
    // against the limit of 100 million, so it is refused for its declared size.
    const struct {
        QString path;
        QString informative;
    } cases[] = {
        {damaged, "The project is damaged or unsupported."},
        {link, "The project is damaged or unsupported."},
        {newer, "This project needs a newer version of Zavo."},
        {fixture.bytes("huge.png", test::pngHeaderOnly(40'000, 40'000)),
         "This image exceeds the safety limit (100 million pixels or 512 MB decoded)."},
        {fixture.bytes("broken.png", "not an image"), "This image could not be decoded."},
        // Chosen, then gone before it was read.
        {fixture.folder.filePath("vanished.png"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Emptied for each case, so the count of one below belongs to this file and not to the one
        // before.
        fixture.alerts.clear();
        app.files().loadURLs({c.path}, false, false);
        ASSERT_TRUE(fixture.settle());
        // An ASSERT, because the next lines index into the list.
        ASSERT_EQ(fixture.alerts.size(), 1u);
        EXPECT_EQ(fixture.alerts[0].first, "Unable to complete");
        // Named, as one of several files opened together would need to be.
        EXPECT_EQ(fixture.alerts[0].second, QFileInfo(c.path).fileName() + "\n\n" + c.informative);
    }
    // Checked after the loop and never reset in it, so a document, recent entry or toast left by
    // any of the cases would show here.
    EXPECT_TRUE(fixture.made.empty());
    EXPECT_TRUE(app.documentRegistry().documents().empty());
    EXPECT_TRUE(RecentFiles::read(*fixture.defaults).isEmpty());
    EXPECT_TRUE(fixture.toasts.shown.empty());
}

// The missing file stands between two good ones: it costs one alert, and both neighbours still
// open in the order requested.
TEST(DocumentOpening, FailedFileDoesNotStopTheRestOfTheRequest) {
    OpeningFixture fixture;
    AppController& app = fixture.launched();
    const QString first = fixture.image("first.png");
    const QString last = fixture.image("last.png");
    app.files().loadURLs({first, fixture.folder.filePath("missing.png"), last}, false, false);
    ASSERT_TRUE(fixture.settle());
    ASSERT_EQ(fixture.made.size(), 2u);
    EXPECT_EQ(fixture.made[0]->loaded.name, "first");
    EXPECT_EQ(fixture.made[1]->loaded.name, "last");
    EXPECT_EQ(fixture.alerts.size(), 1u);
    // The newest entry leads, so the order is the reverse of the request, and the missing file is
    // not recorded.
    EXPECT_EQ(RecentFiles::read(*fixture.defaults), QStringList({last, first}));
}

// One request mixes an image, a project and a project without a base. The first part checks what
// was loaded for each, the second that the bookkeeping ran once per document.
TEST(DocumentOpening, ImagesAndProjectsBecomeDocumentsInOrder) {
    OpeningFixture fixture;
    AppController& app = fixture.launched();
    const QString picture = fixture.image("shot.v2.png", {5, 7});
    const QString project = fixture.project("Plan.zavo");
    const QString bare = fixture.project("Bare.zavo", false);
    int notices = 0;
    fixture.defaults->set("unused", 0);
    // The handler captures the local counter by reference, so it is removed again as soon as the
    // request has settled.
    const QUuid token = NotificationCenter::defaultCenter().addObserver(
        "zavo.workspaceDocumentsDidChange", &app, nullptr, [&](const Notification&) { ++notices; });
    // A baseline, so that only the builds caused by this request are counted.
    const int builds = app.menus().menuBuilds();

    // The slash after the project must vanish on the way: projectURL and the recent entry are both
    // compared with the path that lacks it.
    app.files().loadURLs({picture, project + "/", bare}, false, false);
    ASSERT_TRUE(fixture.settle());
    NotificationCenter::defaultCenter().removeObserver(token);

    ASSERT_EQ(fixture.made.size(), 3u);
    const LoadedDocument& image = fixture.made[0]->loaded;
    // Only the last extension is cut off, so shot.v2.png becomes shot.v2 and not shot.
    EXPECT_EQ(image.name, "shot.v2");
    EXPECT_EQ(image.image.size(), QSize(5, 7));
    EXPECT_FALSE(image.projectURL.has_value());
    EXPECT_TRUE(image.scene.marks().isEmpty());

    const LoadedDocument& plan = fixture.made[1]->loaded;
    EXPECT_EQ(plan.name, "Plan");
    EXPECT_EQ(plan.projectURL, project);
    EXPECT_EQ(plan.image.size(), QSize(8, 6));
    EXPECT_EQ(plan.scene.marks().size(), 1);
    EXPECT_TRUE(plan.sourceFingerprint.has_value());

    // Without a base image the project opens on a transparent image of its size.
    const LoadedDocument& empty = fixture.made[2]->loaded;
    // An ASSERT, because pixel(3, 3) below is valid only if the image really has those 8 by 6
    // pixels.
    ASSERT_EQ(empty.image.size(), QSize(8, 6));
    EXPECT_EQ(qAlpha(empty.image.pixel(3, 3)), 0);

    for (const auto& document : fixture.made)
        EXPECT_EQ(document->shows, 1);
    EXPECT_EQ(app.documentRegistry().documents().size(), 3u);
    // One notice for each of the three documents, not one for the whole request.
    EXPECT_EQ(notices, 3);
    // A lower bound, which leaves room for menu builds that have another cause.
    EXPECT_GE(app.menus().menuBuilds() - builds, 3);
    EXPECT_EQ(RecentFiles::read(*fixture.defaults), QStringList({bare, project, picture}));
    EXPECT_TRUE(fixture.toasts.shown.empty());
}

// The project is asked for three times and the picture twice. The project must end as one
// document, while the picture gives two, since images are not matched with what is open.
TEST(DocumentOpening, AProjectOpensOnceAndAnImageEveryTime) {
    OpeningFixture fixture;
    AppController& app = fixture.launched();
    const QString picture = fixture.image("a.png");
    const QString project = fixture.project("Twice.zavo");

    // Both requests load the project at once: the later result finds the first document and shows it.
    app.files().loadURLs({project}, false, false);
    app.files().loadURLs({project, picture, picture}, false, false);
    ASSERT_TRUE(fixture.settle());
    // The same package by a path with a ./ in it, which must not pass for a different project.
    app.files().loadURLs({fixture.folder.filePath("./Twice.zavo")}, false, false);
    ASSERT_TRUE(fixture.settle());

    int projects = 0;
    int images = 0;
    // Chooses which counter to raise: records with a project URL count as projects, the others as
    // images.
    for (const auto& document : fixture.made)
        ++(document->loaded.projectURL ? projects : images);
    EXPECT_EQ(projects, 1);
    EXPECT_EQ(images, 2);
}

// The second argument marks the files as recovered drafts. Draft is not a key, so the same package
// given twice has nothing to be matched by and opens as two documents.
TEST(DocumentOpening, RecoveredDraftsAreNamedAndNeverMatchedOrRecorded) {
    OpeningFixture fixture;
    AppController& app = fixture.launched();
    const QString draft = fixture.project("Draft.zavo");
    app.files().loadURLs({draft, draft}, true, false);
    ASSERT_TRUE(fixture.settle());
    ASSERT_EQ(fixture.made.size(), 2u);
    for (const auto& document : fixture.made) {
        EXPECT_EQ(document->loaded.name, "Recovered draft");
        EXPECT_FALSE(document->loaded.projectURL.has_value());
    }
    // A draft does not enter the recent files, although it was loaded from a path like any
    // project.
    EXPECT_TRUE(RecentFiles::read(*fixture.defaults).isEmpty());
}

// The key comes from the package's name: a UUID without braces, in upper case, followed by .zavo.
TEST(DocumentOpening, ARecoveredDraftKeepsItsKeySoItStaysOneDraft) {
    OpeningFixture fixture;
    AppController& app = fixture.launched();
    const QUuid key = QUuid::createUuid();
    // toString() gives lower case letters, so toUpper() is what turns this name into a draft's
    // name.
    const QString draft =
        fixture.project(key.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".zavo"));
    // Recovering it again shows the document that already writes that draft.
    app.files().loadURLs({draft}, true, false);
    ASSERT_TRUE(fixture.settle());
    ASSERT_EQ(fixture.made.size(), 1u);
    // Remembered, so that the check below measures the second recovery alone.
    const int shows = fixture.made[0]->shows;
    app.files().loadURLs({draft}, true, false);
    ASSERT_TRUE(fixture.settle());
    ASSERT_EQ(fixture.made.size(), 1u);
    EXPECT_EQ(fixture.made[0]->loaded.draftID, key);
    EXPECT_EQ(fixture.made[0]->shows, shows + 1);
    // A package named otherwise is no draft of ours and keeps no key.
    app.files().loadURLs({fixture.project(key.toString(QUuid::WithoutBraces) + QStringLiteral(".zavo"))},
                         true, false);
    ASSERT_TRUE(fixture.settle());
    // This name held the same UUID in lower case. It still opens, as a second document, because
    // the spelling alone decides whether the key is taken over.
    ASSERT_EQ(fixture.made.size(), 2u);
    EXPECT_FALSE(fixture.made[1]->loaded.draftID.has_value());
}

// A single file is named in the operation's detail, while several are only counted, so three names
// give the text 3.
TEST(DocumentOpening, OperationDetailNamesOneFileOrCountsThem) {
    const struct {
        QStringList names;
        QString detail;
    } cases[] = {
        {{"one.png"}, "one.png"},
        {{"a.png", "b.png", "c.png"}, "3"},
    };
    for (const auto& c : cases) {
        OpeningFixture fixture;
        AppController& app = fixture.launched();
        QStringList paths;
        for (const QString& name : c.names)
            paths.append(fixture.image(name));
        app.files().loadURLs(paths, false, false);
        // Read before the event loop runs again, while the operation is still listed. The new
        // fixture for each case ensures that it is the only one.
        ASSERT_EQ(app.operations().operations().size(), 1u);
        EXPECT_EQ(app.operations().operations().front()->title(), "Opening images and projects…");
        EXPECT_EQ(app.operations().operations().front()->detail(), c.detail);
        ASSERT_TRUE(fixture.settle());
    }
    // An empty request must not list an operation at all, not even for a moment.
    OpeningFixture fixture;
    fixture.launched().files().loadURLs({}, false, false);
    EXPECT_TRUE(fixture.app().operations().isEmpty());
}

// A result comes forward only if no newer request was made and the foreground is as it was at the
// start. Otherwise the document is made without being shown, and a toast takes the place of the
// window or the alert.
TEST(DocumentOpening, ResultsOfAStaleRequestOpenInTheBackground) {
    OpeningFixture fixture;
    AppController& app = fixture.launched();
    const QString first = fixture.image("first.png");
    const QString second = fixture.image("second.png");
    const QString third = fixture.image("third.png");

    // The foreground is pinned, so that windows other tests left behind cannot change it meanwhile.
    bool typing = false;
    // Replaces the probe set by launched(). typing is captured by reference, so changing it takes
    // effect the next time the state is read.
    app.presentation().presentationProbe = [&](PresentationState& state) {
        state.mainWindowNumber.reset();
        state.appIsActive = true;
        state.foregroundPID = state.ownPID;
        state.inputUnderway = typing;
    };
    // A newer request makes the older one quiet: its document and its error come as toasts.
    app.files().loadURLs({first, fixture.folder.filePath("gone.png")}, false, false);
    app.files().loadURLs({third}, false, false);
    ASSERT_TRUE(fixture.settle());
    ASSERT_EQ(fixture.made.size(), 2u);
    // Finds a record by name and not by index, so the checks do not depend on which request ended
    // first. -1 for a missing record stays distinct from 0 for one that was opened but not shown.
    const auto shown = [&](const QString& name) {
        for (const auto& document : fixture.made)
            if (document->loaded.name == name)
                return document->shows;
        return -1;
    };
    EXPECT_EQ(shown("first"), 0);
    EXPECT_EQ(shown("third"), 1);
    EXPECT_TRUE(fixture.alerts.empty());
    // Both toasts belong to the older request and follow its file order: the notice for first.png,
    // then the error for gone.png.
    ASSERT_EQ(fixture.toasts.shown.size(), 2u);
    EXPECT_EQ(fixture.toasts.shown[0].text, "Opened in the background. Find it in the Window menu.");
    EXPECT_EQ(fixture.toasts.shown[1].text, "No such file or directory");
    EXPECT_EQ(fixture.toasts.shown[1].kind, Kind::warning);

    // Typing somewhere once the request began keeps the new document behind.
    app.files().loadURLs({second}, false, false);
    // Set only after loadURLs has returned, so the request began with no input under way and ends
    // with some.
    typing = true;
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(shown("second"), 0);
    // The two toasts from above plus one for second.png.
    EXPECT_EQ(fixture.toasts.shown.size(), 3u);
}

// Until launching is finished, both entry points only queue their paths: no operation is listed
// and the presentation state is not read.
TEST(DocumentOpening, FilesArrivingBeforeLaunchWaitForIt) {
    OpeningFixture fixture;
    const QString early = fixture.image("early.png");
    AppController& app = fixture.app();
    bool probed = false;
    // Leaves the state alone and only notes that somebody asked for it.
    app.presentation().presentationProbe = [&](PresentationState&) {
        probed = true;
    };
    app.files().loadURLs({early}, false, false);
    // The same image through the other entry point. The queue keeps the duplicate, and since an
    // image opens every time, two documents follow.
    app.files().openFiles({early});
    EXPECT_FALSE(probed);
    EXPECT_TRUE(app.operations().isEmpty());
    EXPECT_EQ(app.files().pendingLaunchURLs(), QStringList({early, early}));
    // Finishing the launch releases the queue, and from here on the probe may be called.
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    ASSERT_TRUE(fixture.settle());
    EXPECT_TRUE(probed);
    EXPECT_EQ(fixture.made.size(), 2u);
}

// Files handed over while an alert is up (a second start, a drop) open once it has closed, a damaged one
// with an alert of its own; none is turned away as if text were being composed, none opens twice.
TEST(DocumentOpening, FilesArrivingUnderAnAlertOpenOnceItCloses) {
    OpeningFixture fixture;
    AppController& app = fixture.launched();
    const QString good = fixture.image("good.png");
    const QString broken = fixture.bytes("broken.png", "not an image");
    // Both requests arrive while the modal callback is running, one by each entry point. Nothing
    // may start before the callback has returned.
    ProductNativeModalPresentation::withModal(nullptr, [&] {
        app.files().openFiles({good});
        app.files().loadURLs({broken}, false, false);
        // The predicate never turns true, so the loop runs for the whole limit and an opening that
        // started too soon would be noticed.
        spinUntil([] { return false; }, 50);
        EXPECT_TRUE(app.operations().isEmpty());
    });
    EXPECT_TRUE(fixture.made.empty());
    // The waiting files start in a later turn of the loop, so the operations may still be empty
    // here and settle() alone could return at once. Waiting for one document and one alert comes
    // first.
    ASSERT_TRUE(spinUntil([&] { return !fixture.made.empty() && !fixture.alerts.empty(); }));
    ASSERT_TRUE(fixture.settle());
    ASSERT_EQ(fixture.made.size(), 1u);
    EXPECT_EQ(fixture.made[0]->loaded.name, "good");
    ASSERT_EQ(fixture.alerts.size(), 1u);
    EXPECT_EQ(fixture.alerts[0].second, "broken.png\n\nThis image could not be decoded.");
    const QString composing = fixture.localizer.string(QStringLiteral("Finish composing text first"));
    for (const auto& toast : fixture.toasts.shown)
        EXPECT_NE(toast.text, composing);
}

// None of these paths has to exist, as only the text is examined. The last extension decides, in
// any letter case and with or without a closing slash, so Plan.zavo.png is an image and a plain
// zavo is no project.
TEST(DocumentOpening, ProjectsAreKnownByTheirExtensionAlone) {
    const struct {
        const char* path;
        bool project;
    } cases[] = {
        {"/a/Plan.zavo", true},      {"/a/Plan.ZAVO", true}, {"/a/Plan.zavo/", true},
        {"/a/Plan.zavo.png", false}, {"/a/zavo", false},     {"/a/Plan.Zavo.tiff", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentLoading::isProjectPath(c.path), c.project) << c.path;
}

// Goes through three clipboards in turn: an empty one gives a warning, one with a file and image
// data opens the file, and one with image data alone opens that data.
TEST(DocumentOpening, PastingPrefersFilesThenImageData) {
    OpeningFixture fixture;
    const QString file = fixture.image("pasted-file.png");
    // Replaces the clipboard's content. Each format is set only if there is something to put in,
    // so offer({}, {}) has neither. setMimeData() takes ownership of the object, so it is not
    // deleted here.
    const auto offer = [](const QStringList& files, const QByteArray& image) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : files)
            urls.append(QUrl::fromLocalFile(path));
        if (!urls.isEmpty())
            data->setUrls(urls);
        if (!image.isEmpty())
            data->setData(QStringLiteral("image/png"), image);
        QGuiApplication::clipboard()->setMimeData(data);
    };
    AppController& app = fixture.launched();

    offer({}, {});
    app.files().pasteImage();
    ASSERT_EQ(fixture.toasts.shown.size(), 1u);
    EXPECT_EQ(fixture.toasts.shown[0].kind, Kind::warning);
    EXPECT_TRUE(app.operations().isEmpty());

    const QByteArray image = test::encoded(test::tracedImage(2, 2));
    offer({file}, image);
    app.files().pasteImage();
    ASSERT_TRUE(fixture.settle());
    offer({}, image);
    app.files().pasteImage();
    // Another program's clipboard is read in the background before the image is decoded.
    ASSERT_TRUE(spinUntil([&] { return fixture.made.size() == 2u; }));
    ASSERT_TRUE(fixture.settle());
    // The clipboard is shared by the whole process, so the picture is taken off it before other
    // tests run.
    QGuiApplication::clipboard()->clear();
    ASSERT_EQ(fixture.made.size(), 2u);
    EXPECT_EQ(fixture.made[0]->loaded.name, "pasted-file");
    EXPECT_EQ(fixture.made[1]->loaded.name, "Pasted image");
    EXPECT_EQ(fixture.made[1]->loaded.image.size(), QSize(2, 2));
    // Only the pasted file is recorded, since image data has no path to come back to.
    EXPECT_EQ(RecentFiles::read(*fixture.defaults), QStringList{file});
}

// An import can be tied to a widget or to a predicate. Once either says that the target is gone,
// neither a document nor an error may appear.
TEST(DocumentOpening, ImportsEndSilentlyWhenTheirTargetGoesAway) {
    OpeningFixture fixture;
    AppController& app = fixture.launched();
    const QByteArray data = test::encoded(test::tracedImage(3, 3));

    QWidget watched;
    app.files().importImageData(data, QStringLiteral("Clip"), {}, &watched);
    // Closed before settle() runs the event loop, so the import has begun but has not been
    // delivered.
    watched.close();
    ASSERT_TRUE(fixture.settle());

    bool current = true;
    app.files().importImageData(data, std::nullopt, [&] { return current; });
    // The target was there when the import began and is gone when the result arrives.
    current = false;
    ASSERT_TRUE(fixture.settle());
    // Here the predicate is false from the start and the data is unreadable, so the error has to
    // stay silent as well.
    app.files().importImageData("broken", std::nullopt, [&] { return current; });
    ASSERT_TRUE(fixture.settle());
    EXPECT_TRUE(fixture.made.empty());
    EXPECT_TRUE(fixture.alerts.empty());
    EXPECT_TRUE(fixture.toasts.shown.empty());

    // The counterpart: with the target present the same data does open, so the silence above was
    // due to the target and not to the data.
    current = true;
    app.files().importImageData(data, QStringLiteral("Clip"), [&] { return current; });
    ASSERT_TRUE(fixture.settle());
    ASSERT_EQ(fixture.made.size(), 1u);
    EXPECT_EQ(fixture.made[0]->loaded.name, "Clip");
    EXPECT_TRUE(RecentFiles::read(*fixture.defaults).isEmpty());
}

// The standalone "Image editor" window that a cleared image leaves gives way to what is opened from it,
// by either road, and stays put for an open that comes in the background.
TEST(DocumentOpening, AnOpenBroughtForwardPutsTheEmptyImageWindowAway) {
    OpeningFixture fixture;
    // The test reads isVisible() of the empty image window, so windows have to be shown here. It
    // is set before launched() first asks for the controller.
    fixture.services.showsWindows = true;
    AppController& app = fixture.launched();
    const QString picture = fixture.image("opened.png");
    const QByteArray data = test::encoded(test::tracedImage(3, 3));
    bool typing = false;
    app.presentation().presentationProbe = [&](PresentationState& state) {
        state.mainWindowNumber.reset();
        state.appIsActive = true;
        state.foregroundPID = state.ownPID;
        state.inputUnderway = typing;
    };
    // forward tells whether the new document is expected in front, and with that whether the empty
    // window has to go.
    const struct {
        const char* name;
        std::function<void()> open;
        bool forward;
    } roads[] = {
        {"a file", [&] { app.files().loadURLs({picture}, false, false); }, true},
        {"image data", [&] { app.files().importImageData(data, QStringLiteral("Clip")); }, true},
        // Typing somewhere once the request began keeps the new document behind.
        {"a file while the user types elsewhere",
         [&] {
             app.files().loadURLs({picture}, false, false);
             typing = true;
         },
         false},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // The last road leaves this true, so each one starts from a clean value.
        typing = false;
        // Shown again for every road, because the one before may have put it away. The pointer is
        // fetched again for the same reason.
        app.workspace().showEmptyImageWorkspace(true);
        QWidget* empty = app.workspace().emptyImageWindow();
        ASSERT_NE(empty, nullptr);
        ASSERT_TRUE(empty->isVisible());
        // made grows from road to road, so the check is for one more than before and not for a
        // fixed count.
        const std::size_t before = fixture.made.size();
        road.open();
        ASSERT_TRUE(fixture.settle());
        ASSERT_EQ(fixture.made.size(), before + 1);
        EXPECT_EQ(fixture.made.back()->shows, road.forward ? 1 : 0);
        // The window stays visible exactly when the document stayed behind. Reading it here needs
        // a window that was hidden and not destroyed.
        EXPECT_EQ(empty->isVisible(), !road.forward);
    }
}

// Two text marks use the same missing font, yet one toast must cover the document and not one for
// each mark.
TEST(DocumentOpening, MissingDocumentFontIsReportedOnce) {
    OpeningFixture fixture;
    AppController& app = fixture.launched();
    ProjectSnapshot snapshot;
    const InkStyle missing({0, 0, 0, 1}, 2, 18, false, "No Such Face Anywhere");
    snapshot.scene =
        Scene({Mark(Tool::text, {{1, 1}}, "a", missing, 1), Mark(Tool::text, {{2, 2}}, "b", missing, 1)}, {});
    snapshot.size = {4, 4};
    snapshot.revision = QUuid::createUuid();
    const QString path = fixture.folder.filePath("Fonts.zavo");
    ProjectStore::save(snapshot, fs::path(path.toStdString()));
    app.files().loadURLs({path}, false, false);
    ASSERT_TRUE(fixture.settle());
    ASSERT_EQ(fixture.made.size(), 1u);
    ASSERT_EQ(fixture.toasts.shown.size(), 1u);
    EXPECT_EQ(fixture.toasts.shown[0].text, "Font unavailable. Using the system font.");
}

} // namespace
} // namespace zavo
