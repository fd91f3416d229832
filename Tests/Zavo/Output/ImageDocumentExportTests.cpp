#include "../Shell/ShellTestSupport.h"
#include "Canvas/CanvasView.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "MemoryDefaults.h"
#include "Output/OutputPreferences.h"
#include "Output/SavedImageNotice.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

struct ExportFixture : ::testing::Test {
    ExportFixture() {
        OutputPreferences::Services services;
        // Records the proposed name even when the answer is a cancel, so a test can tell a
        // cancelled panel from one that was not asked. An empty panelChoice is the cancel.
        services.savePanel = [this](QWidget*, QWidget*, const QString& name, ImageOutputFormat) {
            proposed.append(name);
            return panelChoice;
        };
        services.alert = [this](const QString& message, const QString&, const QStringList&) {
            preferenceAlerts.append(message);
            return 2; // Cancel
        };
        services.modalRunning = [] {
            return false;
        };
        // Runs the action at once, as no modal dialog is ever up here that it would have to wait
        // for.
        services.deferUntilFinished = [](std::function<void()> action) {
            action();
        };
        preferences = std::make_unique<OutputPreferences>(defaults, nullptr, services);
        folder = shell.folder.filePath("exports");
        QDir().mkpath(folder);
    }
    // The documents hold a plain pointer to preferences, and that member is destroyed before
    // shell. Deleting them here, while all members still exist, keeps the pointer from dangling.
    // The loop walks its own copy of the list, so a document leaving the registry cannot disturb
    // it.
    ~ExportFixture() override {
        for (ImageDocument* document : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete document;
    }

    ImageDocument& open(QSize size = {120, 80}) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::green);
        ImageDocument& document =
            *shell.app().openings().openImageDocument(image, QStringLiteral("/tmp/holiday.png"));
        // Sends the document's exports to the fixture's panel, alerts and defaults.
        document.outputPreferences = preferences.get();
        document.window()->show();
        return document;
    }
    // The folder has to exist when the bookmark is made. A test for a missing folder therefore
    // calls this first and removes the folder afterwards.
    void useFixedFolder() {
        defaults.values.insert_or_assign(OutputPreferences::folderEnabledKey, true);
        defaults.values.insert_or_assign(OutputPreferences::folderBookmarkKey,
                                         OutputFolderBookmark::make(folder).toData());
    }
    // Hidden files are listed too, so a leftover temporary file with a leading dot would spoil the
    // expected count.
    QStringList files() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }
    // The toast panel may be absent or hold something else, so the notice is recognised by its
    // view type.
    bool noticeShown() {
        QWidget* panel = shell.app().presentation().toastPanel();
        return panel && panel->findChild<SavedImageNoticeView*>();
    }

    ShellFixture shell;
    MemoryDefaults defaults;
    std::unique_ptr<OutputPreferences> preferences;
    QString folder;
    std::optional<QString> panelChoice;
    QStringList proposed;
    QStringList preferenceAlerts;
};

TEST_F(ExportFixture, WritesTheCompositeAndAnnouncesIt) {
    useFixedFolder();
    ImageDocument& document = open({120, 80});
    document.exportImage();
    // The flag is set before exportImage returns, which is what lets the second call see a running
    // export. Without it, the wait below could also end before anything had started.
    EXPECT_TRUE(document.exporting());
    // A second request while the first runs is ignored.
    document.exportImage();
    ASSERT_TRUE(spinUntil([&] { return !document.exporting(); }));
    const QStringList written = files();
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].startsWith(QStringLiteral("Zavo-")));
    // The defaults start out empty, so numbering begins at 1.
    EXPECT_TRUE(written[0].endsWith(QStringLiteral("-0001.png")));
    QImageReader reader(QDir(folder).filePath(written[0]));
    EXPECT_EQ(reader.format(), "png");
    EXPECT_EQ(reader.read().size(), QSize(120, 80));
    EXPECT_TRUE(noticeShown());
    EXPECT_TRUE(document.operations().empty());
    EXPECT_TRUE(shell.alerts.empty());
}

TEST_F(ExportFixture, TheSaveButtonExportsTheImageAndSavesNoProject) {
    useFixedFolder();
    ImageDocument& document = open();
    bool projectPanelShown = false;
    // Replaces the project's own save panel, which is separate from the image panel in the
    // preferences. Had the button saved a project, the flag would show it.
    document.prompts().savePanel = [&](const QString&, const QString&) {
        projectPanelShown = true;
        return std::optional<QString>();
    };
    ActionButton* save = nullptr;
    for (auto* button : document.window()->findChildren<ActionButton*>())
        if (button->title() == QStringLiteral("Save"))
            save = button;
    ASSERT_TRUE(save);
    EXPECT_EQ(save->toolTip(), QStringLiteral("Export image…"));
    save->click();
    EXPECT_TRUE(document.exporting());
    ASSERT_TRUE(spinUntil([&] { return !document.exporting(); }));
    EXPECT_EQ(files().size(), 1);
    EXPECT_FALSE(projectPanelShown);
    EXPECT_FALSE(document.projectURL().has_value());
}

TEST_F(ExportFixture, CancelledOrUnusableDestinationWritesAndAnnouncesNothing) {
    ImageDocument& document = open();
    document.exportImage(); // save panel cancelled
    ASSERT_TRUE(spinUntil([&] { return !document.exporting(); }));
    EXPECT_EQ(proposed.size(), 1);
    EXPECT_TRUE(proposed[0].endsWith(QStringLiteral("-0001.png")));

    useFixedFolder();
    QDir(folder).removeRecursively();
    document.exportImage(); // folder gone: the failure alert, answered with Cancel
    ASSERT_TRUE(spinUntil([&] { return !document.exporting(); }));
    // A list of exactly one message: the failure is asked about once. Cancelling is the user's
    // answer and not an export error, so shell.alerts stays empty below.
    EXPECT_EQ(preferenceAlerts, QStringList{"Output folder is unavailable"});
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(noticeShown());
    EXPECT_TRUE(shell.alerts.empty());
    EXPECT_TRUE(document.operations().empty());
}

TEST_F(ExportFixture, AnImageTheEncoderWouldRefuseIsReportedBeforeAnyDestinationIsAsked) {
    ImageDocument& document = open();
    ImageOutputOptions huge;
    huge.scale = ImageOutputScale::custom;
    // Both sides at their maximum are allowed singly, but the picture they make together is too
    // large to encode.
    huge.customWidth = ImageOutputOptions::maximumCustomSide;
    huge.customHeight = ImageOutputOptions::maximumCustomSide;
    Scene scene = document.model().scene();
    // The options travel with the scene, so this document is affected while the preferences keep
    // their defaults.
    scene.outputOptions = huge;
    ASSERT_TRUE(document.model().commit(scene));
    document.exportImage();
    // No spinning here: the refusal comes within the call, before any work is started.
    EXPECT_FALSE(document.exporting());
    EXPECT_EQ(shell.alerts.size(), 1u);
    EXPECT_TRUE(proposed.empty());
    EXPECT_TRUE(document.operations().empty());
    EXPECT_FALSE(noticeShown());
}

TEST_F(ExportFixture, WriteFailureIsReportedWithoutANotice) {
    ImageDocument& document = open();
    // The save panel names a file in a folder that does not exist.
    panelChoice = shell.folder.filePath("missing/out.png");
    document.exportImage();
    ASSERT_TRUE(spinUntil([&] { return !document.exporting(); }));
    EXPECT_EQ(shell.alerts.size(), 1u);
    EXPECT_FALSE(noticeShown());
    // The missing folder must not be created to make the write succeed.
    EXPECT_FALSE(QFileInfo::exists(shell.folder.filePath("missing")));
}

TEST_F(ExportFixture, CopyPutsOnePngItemOnTheClipboard) {
    ImageDocument& document = open({64, 48});
    // Known text goes in first, so an image left by another test cannot end the wait early, and
    // hasText() below can show that the old content was replaced and not added to.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    document.copyImage(true);
    // The copy shows as its own operation while it runs.
    ASSERT_FALSE(shell.app().operations().isEmpty());
    EXPECT_EQ(shell.app().operations().operations().back()->title(), QStringLiteral("Copying image…"));
    EXPECT_EQ(shell.app().operations().operations().back()->detail(), QString());
    ASSERT_TRUE(spinUntil([] {
        // Fetched anew on each pass, because new clipboard content comes with a new data object.
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return data && data->hasFormat(QStringLiteral("image/png"));
    }));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    EXPECT_FALSE(data->hasText());
    EXPECT_EQ(QImage::fromData(data->data(QStringLiteral("image/png")), "PNG").size(), QSize(64, 48));
    // The clipboard is filled before the operation is necessarily taken off the lists, so both
    // lists get a wait of their own.
    EXPECT_TRUE(spinUntil([&] { return document.operations().empty(); }));
    EXPECT_TRUE(spinUntil([&] { return shell.app().operations().isEmpty(); }));
    EXPECT_TRUE(document.isOpen());
}

} // namespace
} // namespace zavo::test
