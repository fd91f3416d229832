#include "../Desktop/DesktopTestSupport.h"
#include "AsyncTestSupport.h"
#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "Capture/CaptureSaving.h"
#include "Desktop/DesktopController.h"
#include "Desktop/DesktopOverlayPanel.h"
#include "Desktop/DesktopTextRecovery.h"
#include "Desktop/DesktopToolbar.h"
#include "Desktop/DesktopToolbarHost.h"
#include "DesktopHistory/DesktopHistoryArchive.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "ImageSamples.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Output/FileExportQueue.h"
#include "Output/SavedImageNotice.h"
#include "Shell/AppDesktopToolbar.h"
#include "Shell/AppPresentation.h"
#include "Shell/CaptureSaves.h"
#include "ShellTestSupport.h"
#include "Storage/ProjectStore.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

std::optional<QImage> clipboardImage() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(QStringLiteral("image/png")))
        return std::nullopt;
    return QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
}

struct DesktopExportFixture : ShellFixture {
    DesktopController& desktop() { return *dynamic_cast<DesktopController*>(app().sessions().desktop.get()); }
    // Whether any window a desktop save can start from still counts as choosing a destination.
    bool desktopSaveChoosing() {
        CaptureSaver& saver = app().captureSaves().captureSaver();
        return saver.isChoosing(app().home()) || saver.isChoosing(desktop().toolbarPanel()) ||
               (desktop().current() && saver.isChoosing(desktop().current()->panel.get()));
    }
    bool lastToastIs(const QString& text) const {
        return !toasts.shown.empty() && toasts.shown.back().text == text;
    }
};

// Answers the next save panel with `path`, or cancels it when `path` is empty; `proposed` gets the name
// the panel offered.
void answerSavePanel(const QString& path, QString* proposed = nullptr) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path, proposed] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!panel)
            return;
        poll->deleteLater();
        poll->stop();
        if (proposed)
            if (auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                *proposed = name->text();
        if (path.isEmpty()) {
            panel->reject();
            return;
        }
        // Typed, as a user would: selecting a file races the panel's own loading of its folder.
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(path);
        static_cast<QDialog*>(panel)->accept();
    });
    poll->start(10);
}

void drawRectangle(SceneModel& model, double x) {
    ASSERT_TRUE(model.commit(adding(model.scene(), Mark(Tool::rectangle, {Point{x, 20}, Point{x + 40, 50}},
                                                        QString(), plainStyle(), 1))));
}

TEST(DesktopProjectSaving, WritesAPackageThatReopens) {
    DesktopExportFixture f;
    DesktopController& desktop = f.desktop();
    ASSERT_TRUE(desktop.show(std::nullopt));
    DesktopScreen* current = desktop.current();
    ASSERT_TRUE(current);
    drawRectangle(*current->model, 20);
    ASSERT_TRUE(desktop.hasUnsavedProject());

    const QString path = f.folder.filePath(QStringLiteral("Desk.zavo"));
    answerSavePanel(path);
    saveDesktopProject(f.app().desktopPeers());
    ASSERT_TRUE(spinUntil([&] { return f.lastToastIs(QStringLiteral("Project saved")); }));
    EXPECT_TRUE(f.alerts.empty());
    EXPECT_FALSE(desktop.hasUnsavedProject());

    const ProjectSnapshot stored = ProjectStore::load(QFile::encodeName(path).toStdString());
    EXPECT_EQ(stored.scene.marks().size(), 1);
    EXPECT_FALSE(stored.base.has_value());
    EXPECT_EQ(stored.size, current->screen.frame.size);
    ASSERT_TRUE(stored.history);
    ASSERT_TRUE(stored.desktopHistory);
    EXPECT_EQ(*stored.desktopHistory, desktop.makeHistoryArchive(current->screen.number));
    EXPECT_FALSE(f.desktopSaveChoosing());
}

// A save that writes nothing, or whose session changed or ended dropping its insertions while it wrote,
// leaves the session unsaved.
TEST(DesktopProjectSaving, UnfinishedSavesKeepTheSessionUnsaved) {
    struct Case {
        const char* name;
        bool cancel;
        bool intoAFile; // the chosen folder is a plain file
        bool drawWhileWriting;
        bool endWhileWriting; // dropping pending insertions
        bool written;
        bool alerted;
    };
    const Case cases[] = {
        {"cancel", true, false, false, false, false, false},
        {"failing write", false, true, false, false, false, true},
        {"change while writing", false, false, true, false, true, false},
        {"end while writing", false, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        DesktopExportFixture f;
        DesktopController& desktop = f.desktop();
        ASSERT_TRUE(desktop.show(std::nullopt));
        DesktopScreen* current = desktop.current();
        ASSERT_TRUE(current);
        drawRectangle(*current->model, 20);
        QString path = f.folder.filePath(QStringLiteral("Desk.zavo"));
        if (c.intoAFile) {
            QFile plain(f.folder.filePath(QStringLiteral("plain")));
            ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
            plain.close();
            path = plain.fileName() + QStringLiteral("/Desk.zavo");
        }
        answerSavePanel(c.cancel ? QString() : path);
        saveDesktopProject(f.app().desktopPeers());
        if (c.drawWhileWriting)
            drawRectangle(*current->model, 100);
        if (c.endWhileWriting) {
            ASSERT_TRUE(desktop.endSession(true));
        }
        if (!c.cancel) {
            ASSERT_TRUE(spinUntil([&] {
                return !f.alerts.empty() || f.lastToastIs(QStringLiteral("Project saved"));
            })) << c.name;
        }
        EXPECT_EQ(QFileInfo::exists(path), c.written) << c.name;
        EXPECT_EQ(!f.alerts.empty(), c.alerted) << c.name;
        EXPECT_EQ(f.lastToastIs(QStringLiteral("Project saved")), c.written) << c.name;
        EXPECT_TRUE(desktop.hasUnsavedProject()) << c.name;
        EXPECT_FALSE(f.desktopSaveChoosing()) << c.name;
    }
}

TEST(DesktopExport, TextStillBeingComposedLeavesNothingReady) {
    DesktopExportFixture f;
    DesktopController& desktop = f.desktop();
    ASSERT_TRUE(desktop.show(std::nullopt));
    DesktopScreen* current = desktop.current();
    ASSERT_TRUE(current);
    SceneModel& model = *current->model;
    ASSERT_TRUE(model.commit(adding(
        model.scene(), Mark(Tool::rectangle, {Point{20, 20}, Point{60, 50}}, QString(), plainStyle(), 1))));
    CanvasView& canvas = *current->canvas;
    canvas.beginText(Mark(Tool::text, {Point{80, 80}}, QString(), plainStyle(), 0));
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(&canvas, &composing);
    ASSERT_TRUE(canvas.hasMarkedText());
    // The one toast says only that nothing is ready, in place of the finish's own.
    exportDesktopAnnotations(f.app().desktopPeers(), true);
    EXPECT_TRUE(f.lastToastIs(QStringLiteral("Add an annotation or sticker first.")));
}

TEST(DesktopExport, CopyPutsTheAnnotationsAloneOnTheClipboard) {
    DesktopExportFixture f;
    DesktopController& desktop = f.desktop();
    ASSERT_TRUE(desktop.show(std::nullopt));
    DesktopScreen* current = desktop.current();
    ASSERT_TRUE(current);

    // Nothing drawn yet.
    exportDesktopAnnotations(f.app().desktopPeers(), true);
    EXPECT_TRUE(f.lastToastIs(QStringLiteral("Add an annotation or sticker first.")));

    SceneModel& model = *current->model;
    ASSERT_TRUE(model.commit(adding(
        model.scene(), Mark(Tool::rectangle, {Point{20, 20}, Point{60, 50}}, QString(), plainStyle(), 1))));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    exportDesktopAnnotations(f.app().desktopPeers(), true);
    ASSERT_TRUE(spinUntil([] { return clipboardImage().has_value(); }));
    const QImage image = *clipboardImage();
    const Size size = current->screen.frame.size;
    EXPECT_EQ(image.size(), QSize(int(std::ceil(size.width * current->screen.scale)),
                                  int(std::ceil(size.height * current->screen.scale))));
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 5, image.height() - 5)), 0);
    EXPECT_GT(qAlpha(image.pixel(int(20 * current->screen.scale), int(35 * current->screen.scale))), 0);

    // Text copied by someone else before the image is ready stays on the clipboard.
    exportDesktopAnnotations(f.app().desktopPeers(), true);
    QGuiApplication::clipboard()->setText(QStringLiteral("theirs"));
    QThread::msleep(300);
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("theirs"));
    EXPECT_FALSE(clipboardImage().has_value());
    EXPECT_TRUE(f.alerts.empty());
}

SavedImageNoticeView* savedNotice(DesktopExportFixture& f) {
    QWidget* panel = f.app().presentation().toastPanel();
    return panel && panel->isVisible() ? panel->findChild<SavedImageNoticeView*>() : nullptr;
}

// The file export proposes a name of its own, with the local time the panel opened at; the file holds
// the annotations alone over the display's whole frame, and the notice tells of it. A cancelled panel
// writes nothing and leaves the display free for the next command.
TEST(DesktopExport, ExportWritesTheChosenFileUnderItsOwnNameAndTellsOfIt) {
    DesktopExportFixture f;
    DesktopController& desktop = f.desktop();
    ASSERT_TRUE(desktop.show(std::nullopt));
    DesktopScreen* current = desktop.current();
    ASSERT_TRUE(current);
    drawRectangle(*current->model, 20);

    QString proposed;
    answerSavePanel(QString(), &proposed);
    const QDateTime opened = QDateTime::currentDateTime();
    exportDesktopAnnotations(f.app().desktopPeers(), false);
    const QDateTime closed = QDateTime::currentDateTime();
    const QRegularExpression name(QString::fromUtf8("^Zavo-标注-(\\d{8}-\\d{6})\\.png$"));
    const QRegularExpressionMatch match = name.match(proposed);
    ASSERT_TRUE(match.hasMatch()) << proposed.toStdString();
    const QDateTime stamp = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
    // The stamp is taken between the two, in whole seconds; a busy machine may take seconds in between.
    EXPECT_GE(stamp.secsTo(closed), 0);
    EXPECT_LE(stamp.secsTo(closed), 1 + closed.toSecsSinceEpoch() - opened.toSecsSinceEpoch());
    EXPECT_TRUE(QDir(f.folder.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(savedNotice(f));

    const QString path = f.folder.filePath(QStringLiteral("marks.png"));
    answerSavePanel(path);
    exportDesktopAnnotations(f.app().desktopPeers(), false);
    ASSERT_TRUE(spinUntil([&] { return savedNotice(f) != nullptr; }));
    EXPECT_TRUE(f.alerts.empty());
    const QImage written(path);
    const Size size = current->screen.frame.size;
    EXPECT_EQ(written.size(), QSize(int(std::ceil(size.width * current->screen.scale)),
                                    int(std::ceil(size.height * current->screen.scale))));
    EXPECT_EQ(qAlpha(written.pixel(written.width() - 5, written.height() - 5)), 0);
    EXPECT_GT(qAlpha(written.pixel(int(20 * current->screen.scale), int(35 * current->screen.scale))), 0);
}

// One command at a time per display: a copy asked for while the display's export is still writing does
// nothing at all, and one asked for afterwards copies.
TEST(DesktopExport, ASecondCommandWhileTheDisplayIsBusyDoesNothing) {
    DesktopExportFixture f;
    DesktopController& desktop = f.desktop();
    ASSERT_TRUE(desktop.show(std::nullopt));
    DesktopScreen* current = desktop.current();
    ASSERT_TRUE(current);
    drawRectangle(*current->model, 20);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    const QString path = f.folder.filePath(QStringLiteral("busy.png"));
    answerSavePanel(path);
    exportDesktopAnnotations(f.app().desktopPeers(), false);
    exportDesktopAnnotations(f.app().desktopPeers(), true);
    ASSERT_TRUE(spinUntil([&] { return savedNotice(f) != nullptr; }));
    QThread::msleep(200);
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_FALSE(clipboardImage().has_value());
    EXPECT_TRUE(f.toasts.shown.empty() ||
                !f.lastToastIs(QStringLiteral("Add an annotation or sticker first.")));

    exportDesktopAnnotations(f.app().desktopPeers(), true);
    EXPECT_TRUE(spinUntil([] { return clipboardImage().has_value(); }));
    EXPECT_TRUE(f.alerts.empty());
}

// A newer export to the same file that got its ticket first wins: the older one writes nothing, tells
// nothing and frees its display.
TEST(DesktopExport, AnExportOvertakenByANewerOneToTheSameFileWritesAndTellsNothing) {
    DesktopExportFixture f;
    DesktopController& desktop = f.desktop();
    ASSERT_TRUE(desktop.show(std::nullopt));
    DesktopScreen* current = desktop.current();
    ASSERT_TRUE(current);
    drawRectangle(*current->model, 20);

    const QString path = f.folder.filePath(QStringLiteral("shared.png"));
    answerSavePanel(path);
    exportDesktopAnnotations(f.app().desktopPeers(), false);
    // Asked on the same serial worker right after the export's own, the newer ticket is the latest
    // before the export has its bytes.
    std::optional<bool> newerWritten;
    f.app().outputQueue().beginAsync(path, false, &f.app(), [&](AsyncResult<FileExportQueue::Ticket> ticket) {
        ASSERT_FALSE(ticket.error());
        f.app().outputQueue().write(
            ticket.get(), nullptr, [] { return QByteArray("newer"); }, &f.app(),
            [&](AsyncResult<bool> written) {
                ASSERT_FALSE(written.error());
                newerWritten = written.get();
            });
    });
    ASSERT_TRUE(spinUntil([&] { return newerWritten.has_value(); }));
    EXPECT_TRUE(*newerWritten);
    // The overtaken export ends, freeing the display: a copy runs.
    ASSERT_TRUE(spinUntil([&] { return f.app().operations().isEmpty(); }));
    exportDesktopAnnotations(f.app().desktopPeers(), true);
    ASSERT_TRUE(spinUntil([] { return clipboardImage().has_value(); }));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("newer"));
    EXPECT_FALSE(savedNotice(f));
    EXPECT_TRUE(f.alerts.empty());
}

// A sticker file that is no image, is cut short or would unpack beyond the limit is reported and
// adds nothing; a good one lands on the current display.
TEST(DesktopStickers, BadFilesAreReportedAndAddNothing) {
    DesktopExportFixture f;
    DesktopController& desktop = f.desktop();
    ASSERT_TRUE(desktop.show(std::nullopt));
    DesktopScreen* current = desktop.current();
    ASSERT_TRUE(current);
    QImage sample(40, 30, QImage::Format_ARGB32);
    sample.fill(Qt::blue);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        sample.save(&buffer, "PNG");
    }
    struct Case {
        const char* name;
        QByteArray bytes;
        bool added;
    };
    const Case cases[] = {
        {"text.png", QByteArray("not an image at all"), false},
        {"cut.png", png.left(png.size() / 2), false},
        {"bomb.png", pngHeaderOnly(40000, 40000), false},
        {"good.png", png, true},
    };
    for (const Case& c : cases) {
        const QString path = f.folder.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        const auto alerts = f.alerts.size();
        const auto stickers = current->model->scene().stickers().size();
        addDesktopStickerFile(f.app().desktopPeers(), path);
        spinUntil(
            [&] { return f.alerts.size() > alerts || current->model->scene().stickers().size() > stickers; });
        EXPECT_EQ(current->model->scene().stickers().size() > stickers, c.added) << c.name;
        EXPECT_EQ(f.alerts.size() > alerts, !c.added) << c.name;
    }
}

// A disconnected display's annotations open as a new document over a transparent picture of the
// display, one pixel per point; the overlay keeps its own.
TEST(DesktopRecovery, OpensACopyOverATransparentPicture) {
    DesktopExportFixture f;
    Scene scene;
    scene = adding(scene, Mark(Tool::rectangle, {Point{20, 20}, Point{60, 50}}, QString(), plainStyle(), 1));
    const auto before = f.app().documentRegistry().imageDocuments().size();
    makeDesktopToolbarHost(f.app().desktopPeers())->recoverDisplay(scene, QSizeF(320, 200));
    ASSERT_TRUE(spinUntil([&] { return f.app().documentRegistry().imageDocuments().size() > before; }));
    ImageDocument* document = f.app().documentRegistry().imageDocuments().last();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->name(), QStringLiteral("Recovered display"));
    EXPECT_EQ(document->model().scene().marks().size(), 1);
    const QImage base = document->base();
    EXPECT_EQ(base.size(), QSize(320, 200));
    EXPECT_EQ(qAlpha(base.pixel(5, 5)), 0);
    EXPECT_TRUE(f.alerts.empty());
}

// Two displays under the test's hand, the second of which can be unplugged.
struct TwoDisplayShell : ShellFixture {
    TwoDisplayShell() {
        services.desktopPlatform = [this] {
            auto fake = std::make_unique<FakeDesktopPlatform>();
            fake->screens = {display(1, Rect(0, 0, 400, 300)), display(2, Rect(400, 0, 320, 240))};
            fake->main = 1;
            platform = fake.get();
            return fake;
        };
    }
    DesktopController& desktop() { return *dynamic_cast<DesktopController*>(app().sessions().desktop.get()); }
    FakeDesktopPlatform* platform = nullptr;
};

QAction* menuAction(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Text still being typed on a display that went away is finished in a window of its own; once that window
// is out of sight, the toolbar's recovery entry for the display brings it back instead of a copy that
// would drop the text.
TEST(DesktopRecovery, TheToolbarBringsBackTheTextWindowOfAnUnpluggedDisplay) {
    TwoDisplayShell f;
    ASSERT_TRUE(f.app().applicationDidFinishLaunching());
    DesktopController& desktop = f.desktop();
    ASSERT_TRUE(f.platform);
    ASSERT_TRUE(desktop.show(std::nullopt));
    CanvasView& canvas = *desktop.screen(2)->canvas;
    canvas.beginText(markAt(Tool::text, 30, 30));
    const QString line = QString(99, QLatin1Char('a')) + QLatin1Char('\n');
    ASSERT_TRUE(
        canvas.insertAnnotationText(line.repeated(int(Scene::maximumMarkTextBytes / line.size()) + 1)));

    f.platform->screens.pop_back();
    desktop.syncScreens(false);
    DisconnectedDesktopInput* input = desktop.disconnectedInput(2);
    ASSERT_TRUE(input);
    input->window()->hide();

    auto* toolbar = dynamic_cast<ToolPanel*>(desktop.toolbar());
    ASSERT_TRUE(toolbar);
    std::unique_ptr<QMenu> menu(toolbar->makeMoreMenu());
    QAction* recover = menuAction(menu.get(), QStringLiteral("Recover disconnected display"));
    ASSERT_TRUE(recover && recover->menu() && recover->menu()->actions().size() == 1);
    recover->menu()->actions().first()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(desktop.disconnectedInput(2), input);
    EXPECT_TRUE(input->window()->isVisible());
    EXPECT_TRUE(canvas.textSession());
    EXPECT_TRUE(f.app().documentRegistry().imageDocuments().isEmpty());

    canvas.cancelText();
    desktop.endSession(true);
}

} // namespace
} // namespace zavo::test
