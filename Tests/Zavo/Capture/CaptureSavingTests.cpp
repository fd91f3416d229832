#include "Application/NotificationCenter.h"
#include "AsyncTestSupport.h"
#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureSaving.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "ManualKitClock.h"
#include "MemoryDefaults.h"
#include "Output/FileExportQueue.h"
#include "Output/OutputDestination.h"
#include "Region/RegionCaptureOverlay.h"
#include "WidgetTestSupport.h"

#include <QDir>
#include <QImageReader>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zavo {
namespace {

// The application's side of a save: real output preferences over memory defaults, the real export
// queue, and recorded dialogs, notices and alerts.
struct SaveServices {
    SaveServices() {
        test::ensureWidgetApplication();
        folder = dir.filePath("out");
        QDir().mkpath(folder);
        OutputPreferences::Services dialogs;
        dialogs.savePanel = [this](QWidget* source, QWidget*, const QString& name, ImageOutputFormat) {
            panelSources.push_back(source);
            proposed.push_back(name);
            if (duringPanel)
                duringPanel();
            return panelChoice;
        };
        dialogs.alert = [](const QString&, const QString&, const QStringList&) {
            return -1;
        };
        dialogs.modalRunning = [] {
            return false;
        };
        dialogs.deferUntilFinished = [](std::function<void()> action) {
            action();
        };
        preferences = std::make_unique<OutputPreferences>(defaults, nullptr, dialogs);
        CaptureSaver::Services services;
        services.preferences = [this]() -> OutputPreferences& {
            return *preferences;
        };
        services.queue = &queue;
        services.modalUp = [this] {
            return modal;
        };
        services.beginOperation = [this](const QString& title) {
            titles.push_back(title);
            return registry.beginOperation(title, QString());
        };
        services.error = [this](const std::exception_ptr&) {
            ++errors;
        };
        services.showSaved = [this](const QString& path, QScreen*, std::shared_ptr<OutputDestination>,
                                    QWidget* window, QWidget*) {
            notices.push_back(path);
            noticeWindows.push_back(window);
        };
        services.now = [] {
            return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
        };
        saver = std::make_unique<CaptureSaver>(services);
    }
    void useFixedFolder() {
        defaults.values.insert_or_assign(OutputPreferences::folderEnabledKey, true);
        defaults.values.insert_or_assign(OutputPreferences::folderBookmarkKey,
                                         OutputFolderBookmark::make(folder).toData());
    }
    QStringList files() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }
    static QImage image(int w, int h) {
        QImage result(w, h, QImage::Format_RGB32);
        result.fill(Qt::darkCyan);
        return result;
    }
    // A request whose end is counted.
    CaptureSaveRequest request(QWidget* window, int w = 30, int h = 20) {
        CaptureSaveRequest made;
        made.image = image(w, h);
        made.sourceWindow = window;
        made.onFinish = [this](const QUuid&) {
            ++finished;
        };
        return made;
    }

    QTemporaryDir dir;
    QString folder;
    test::MemoryDefaults defaults;
    std::unique_ptr<OutputPreferences> preferences;
    FileExportQueue queue;
    struct NoModal : ModalPresentationState {
        bool isModalRunning() const override { return false; }
        void deferUntilFinished(std::function<void()> action) override { action(); }
    } noModal;
    test::ManualKitClock clock;
    OperationRegistry registry{clock, noModal};
    std::unique_ptr<CaptureSaver> saver;
    std::optional<QString> panelChoice;
    std::function<void()> duringPanel;
    std::vector<QWidget*> panelSources;
    std::vector<QString> proposed;
    std::vector<QString> titles;
    std::vector<QString> notices;
    std::vector<QWidget*> noticeWindows;
    bool modal = false;
    int errors = 0;
    int finished = 0;
};

TEST(CaptureSaving, TimestampIsFixedFormatWhateverTheLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(CaptureSaver::timestamp(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58))),
              QStringLiteral("20261231-235958"));
    QLocale::setDefault(previous);
}

TEST(CaptureSaving, WritesToTheFixedFolderAndAnnouncesTheFile) {
    SaveServices s;
    s.useFixedFolder();
    QWidget window;
    auto* content = new QWidget(&window);
    window.show();
    CaptureSaveRequest request = s.request(&window, 30, 20);
    std::shared_ptr<OperationProgress> begun;
    request.onBegin = [&](const std::shared_ptr<OperationProgress>& operation) {
        begun = operation;
    };
    s.saver->save(std::move(request));
    ASSERT_TRUE(begun);
    EXPECT_EQ(s.titles, std::vector<QString>{"Exporting image…"});
    EXPECT_TRUE(s.saver->isChoosing(&window));
    ASSERT_TRUE(test::spinUntil([&] { return s.finished == 1; }));
    EXPECT_FALSE(s.saver->isChoosing(&window));
    EXPECT_TRUE(begun->finished());
    const QStringList written = s.files();
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].startsWith("Zavo-")) << written[0].toStdString();
    EXPECT_TRUE(written[0].endsWith(".png"));
    EXPECT_EQ(QImageReader(QDir(s.folder).filePath(written[0])).read().size(), QSize(30, 20));
    ASSERT_EQ(s.notices.size(), 1u);
    EXPECT_EQ(QFileInfo(s.notices[0]).fileName(), written[0]);
    EXPECT_EQ(s.noticeWindows[0], &window);
    EXPECT_EQ(s.errors, 0);
    (void)content;
}

TEST(CaptureSaving, TheSavePanelProposesTheTimestampedNameOverTheTasksOwnWindow) {
    SaveServices s;
    // With an empty prefix the naming policy takes the routine's base name.
    s.defaults.values.insert_or_assign(OutputPreferences::prefixKey, QStringLiteral(""));
    QWidget task;
    new QWidget(&task);
    task.show();
    QWidget other;
    other.show();
    other.activateWindow();
    s.panelChoice = QDir(s.folder).filePath("chosen.png");
    s.saver->save(s.request(&task));
    ASSERT_TRUE(test::spinUntil([&] { return s.finished == 1; }));
    ASSERT_EQ(s.panelSources.size(), 1u);
    EXPECT_EQ(s.panelSources[0], &task);
    ASSERT_EQ(s.proposed.size(), 1u);
    EXPECT_TRUE(s.proposed[0].startsWith("Zavo-20260304-050607")) << s.proposed[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(s.folder).filePath("chosen.png")));
}

TEST(CaptureSaving, RefusalsAndEndsWithoutAFile) {
    SaveServices s;
    QWidget task;
    new QWidget(&task);
    task.show();

    // A modal up: nothing at all, not even the end callback.
    s.modal = true;
    s.saver->save(s.request(&task));
    s.modal = false;
    EXPECT_TRUE(s.titles.empty());

    // A second save of the same window while the first one's panel is being answered is ignored;
    // a save of another window is not.
    QWidget second;
    second.show();
    s.duringPanel = [&] {
        s.saver->save(s.request(&task));
        s.saver->save(s.request(&second));
        s.duringPanel = nullptr;
    };
    s.saver->save(s.request(&task)); // panel cancelled
    ASSERT_TRUE(test::spinUntil([&] { return s.finished == 2; }));
    EXPECT_EQ(s.titles.size(), 2u);
    EXPECT_EQ(s.panelSources, (std::vector<QWidget*>{&task, &second}));

    // Once the first panel has closed, a new save of that window is accepted again.
    s.saver->save(s.request(&task));
    ASSERT_TRUE(test::spinUntil([&] { return s.finished == 3; }));

    // The task window closed while its panel was open: nothing is written.
    s.panelChoice = QDir(s.folder).filePath("late.png");
    s.duringPanel = [&] {
        task.hide();
    };
    s.saver->save(s.request(&task));
    ASSERT_TRUE(test::spinUntil([&] { return s.finished == 4; }));

    // A task shown inside a window of its own, and that window minimised while the panel is open.
    QWidget host;
    auto* view = new QWidget(&host);
    new QWidget(view);
    host.show();
    s.duringPanel = [&] {
        host.setWindowState(Qt::WindowMinimized);
    };
    s.saver->save(s.request(view));
    ASSERT_TRUE(test::spinUntil([&] { return s.finished == 5; }));
    EXPECT_TRUE(s.files().isEmpty());
    EXPECT_TRUE(s.notices.empty());
    EXPECT_EQ(s.errors, 0);
    EXPECT_TRUE(s.registry.operations().empty());
}

TEST(CaptureSaving, WithoutAWindowTheApplicationIsTheSource) {
    SaveServices s;
    s.useFixedFolder();
    s.saver->save(s.request(nullptr));
    EXPECT_TRUE(s.saver->isChoosing(nullptr));
    // Any further save without a window waits for this one's destination.
    s.saver->save(s.request(nullptr));
    ASSERT_TRUE(test::spinUntil([&] { return s.finished == 1; }));
    EXPECT_EQ(s.titles.size(), 1u);
    EXPECT_EQ(s.files().size(), 1);
    ASSERT_EQ(s.noticeWindows.size(), 1u);
    EXPECT_EQ(s.noticeWindows[0], nullptr);
}

TEST(CaptureSaving, AFailedWriteIsReportedOnceAndCancelledOneNot) {
    SaveServices s;
    QWidget task;
    new QWidget(&task);
    task.show();
    s.panelChoice = s.dir.filePath("missing/out.png");
    s.saver->save(s.request(&task));
    ASSERT_TRUE(test::spinUntil([&] { return s.finished == 1; }));
    EXPECT_EQ(s.errors, 1);
    EXPECT_TRUE(s.notices.empty());

    // Cancelled from its progress panel before the file was committed: no alert.
    CaptureSaveRequest cancelled = s.request(&task);
    cancelled.onBegin = [](const std::shared_ptr<OperationProgress>& operation) {
        operation->cancellation()->cancel();
    };
    s.saver->save(std::move(cancelled));
    ASSERT_TRUE(test::spinUntil([&] { return s.finished == 2; }));
    EXPECT_EQ(s.errors, 1);
    EXPECT_FALSE(QFileInfo::exists(s.dir.filePath("missing")));
}

// ---- the region overlay's Save

class ManualTicker : public CaptureTicker {
public:
    void after(int, QObject*, std::function<void()> step) override { step(); }
};

class NoPasteboard : public CopyPasteboard {
public:
    std::int64_t changeCount() const override { return 0; }
    bool writePng(const QByteArray&) override { return true; }
};

class SavingHost : public CaptureFlowHost, public ToastSink {
public:
    explicit SavingHost(SaveServices& s) : s_(s) {}
    void saveCapture(CaptureSaveRequest request) override {
        requests.push_back(request.sourceWindow.data());
        // The flow's own end runs first; the count tells the test that the save ended.
        request.onFinish = [this, end = std::move(request.onFinish)](const QUuid& id) {
            if (end)
                end(id);
            ++s_.finished;
        };
        s_.saver->save(std::move(request));
    }
    std::optional<OutputPreferences::Snapshot>
    outputSnapshot(std::optional<ImageOutputOptions> options) override {
        return s_.preferences->snapshot(options);
    }
    void recordHistory(const QImage& image) override { recorded.push_back(image.size()); }
    bool openCaptureDocument(const CaptureResult& result, Tool tool) override {
        opened.push_back({result, tool});
        return opens;
    }
    std::vector<std::pair<CaptureResult, Tool>> opened;
    bool opens = true;
    struct Pin {
        QSize size;
        QUuid captureID;
        std::function<bool()> stillValid;
        std::function<bool()> canReport;
        std::function<void(bool)> done;
        std::shared_ptr<OperationProgress> operation;
    };
    // Each pin's operation lives in the test's registry, as the application's would.
    PinStep beginPin() override {
        ++pinTargets;
        if (!desktop)
            return {};
        return [this](PinRequest request) {
            auto operation = s_.registry.beginOperation(QStringLiteral("Preparing sticker…"), QString());
            request.onBegin(operation);
            pins.push_back({request.result.base.size(), request.captureID, request.stillValid,
                            request.canReport,
                            [operation, done = request.done](bool pinned) {
                                operation->finish();
                                done(operation->id(), pinned);
                            },
                            operation});
        };
    }
    bool isModalUp() const override { return hostModal; }
    bool hostModal = false;
    bool desktop = true;
    int pinTargets = 0;
    std::vector<Pin> pins;
    std::shared_ptr<OperationProgress> beginOperation(const QString&) override { return nullptr; }
    void toast(const QString&) override {}
    void error(const std::exception_ptr& error) override {
        ++errors;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    SaveServices& s_;
    std::vector<QWidget*> requests;
    std::vector<QSize> recorded;
    int errors = 0;
};

struct RegionFixture {
    RegionFixture() {
        backend->screens = {{1, Rect(0, 0, 400, 300), 2, Size{800, 600}, Rect(0, 0, 400, 300)}};
        QImage frame(800, 600, QImage::Format_RGB32);
        frame.fill(Qt::red);
        backend->displayImages.insert(1, frame);
        flow.setOverlayServices({&defaults, &center, nullptr});
    }
    RegionCaptureOverlay* start() {
        flow.capture(CaptureKind::region, 1u);
        test::spinUntil([this] { return flow.selectionPanel() != nullptr; }, 2000);
        RegionCaptureOverlay* overlay = flow.selectionPanel();
        if (overlay)
            overlay->setSelectionRect(Rect(10, 20, 100, 50));
        return overlay;
    }
    static void pressSave(QWidget* overlay) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::sendEvent(overlay, &press);
    }
    ActionButton* saveButton(RegionCaptureOverlay& overlay) {
        // The bar now shown; a replaced one may linger until its deferred deletion.
        CommandPanelView* bar = overlay.commandBar().commands();
        return bar ? bar->findChild<ActionButton*>(QStringLiteral("region-save")) : nullptr;
    }

    SaveServices s;
    std::shared_ptr<platform::FakeScreenCaptureBackend> backend =
        std::make_shared<platform::FakeScreenCaptureBackend>();
    ManualTicker ticker;
    NoPasteboard pasteboard;
    SavingHost host{s};
    test::MemoryDefaults defaults;
    NotificationCenter center;
    CaptureService service{backend};
    ClipboardCopier copier{pasteboard, host};
    CaptureFlow flow{service, copier, host, defaults, host, &ticker};
};

TEST(RegionSaving, TheSaveKeyWritesTheRegionAtDisplayPixelsAndKeepsTheTask) {
    RegionFixture f;
    f.s.useFixedFolder();
    RegionCaptureOverlay* overlay = f.start();
    ASSERT_TRUE(overlay);
    RegionFixture::pressSave(overlay);
    EXPECT_TRUE(overlay->isPreparingSave);
    // The bar shows Save disabled while the save runs.
    ASSERT_TRUE(f.saveButton(*overlay));
    EXPECT_FALSE(f.saveButton(*overlay)->commandEnabled());
    // A second Save meanwhile is refused.
    RegionFixture::pressSave(overlay);
    ASSERT_TRUE(test::spinUntil([&] { return f.s.finished == 1 && !overlay->isPreparingSave; }));
    EXPECT_EQ(f.host.requests.size(), 1u);
    const QStringList written = f.s.files();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(QImageReader(QDir(f.s.folder).filePath(written[0])).read().size(), QSize(200, 100));
    EXPECT_EQ(f.s.notices.size(), 1u);
    // The task stays open, with Save available again; the region is remembered and recorded once.
    EXPECT_EQ(f.flow.selectionPanel(), overlay);
    EXPECT_TRUE(f.flow.captureID());
    EXPECT_TRUE(f.saveButton(*overlay)->commandEnabled());
    ASSERT_TRUE(f.flow.lastRegion());
    EXPECT_EQ(f.flow.lastRegion()->rect, Rect(10, 20, 100, 50));

    // A second save of the same overlay records no second screenshot.
    RegionFixture::pressSave(overlay);
    ASSERT_TRUE(test::spinUntil([&] { return f.s.finished == 2 && !overlay->isPreparingSave; }));
    EXPECT_EQ(f.s.files().size(), 2);
    EXPECT_EQ(f.host.recorded, std::vector<QSize>{QSize(200, 100)});
    f.flow.cancelCapture();
}

// The save panel of a region opens over the overlay and the save belongs to it, even while another
// window of the program is the active one.
TEST(RegionSaving, TheSaveUsesTheOverlayAsItsWindowNotTheActiveOne) {
    RegionFixture f;
    RegionCaptureOverlay* overlay = f.start();
    ASSERT_TRUE(overlay);
    QWidget other;
    new QWidget(&other);
    other.show();
    other.activateWindow();
    f.s.panelChoice = QDir(f.s.folder).filePath("region.png");
    RegionFixture::pressSave(overlay);
    ASSERT_TRUE(test::spinUntil([&] { return f.s.finished == 1; }));
    ASSERT_EQ(f.s.panelSources.size(), 1u);
    EXPECT_EQ(f.s.panelSources[0], overlay);
    EXPECT_TRUE(QFileInfo::exists(QDir(f.s.folder).filePath("region.png")));
    ASSERT_EQ(f.s.noticeWindows.size(), 1u);
    EXPECT_EQ(f.s.noticeWindows[0], overlay);
    f.flow.cancelCapture();
}

TEST(RegionSaving, ARefusedOrEndedSaveGivesTheCommandBack) {
    RegionFixture f;
    RegionCaptureOverlay* overlay = f.start();
    ASSERT_TRUE(overlay);
    // The save itself is refused (a modal came up meanwhile): the command comes back all the same.
    f.s.modal = true;
    RegionFixture::pressSave(overlay);
    ASSERT_TRUE(test::spinUntil([&] { return !overlay->isPreparingSave; }));
    EXPECT_EQ(f.host.requests.size(), 1u);
    EXPECT_TRUE(f.s.titles.empty());
    f.s.modal = false;

    // The capture ends while the save panel is open: nothing is written, nothing reported.
    f.s.panelChoice = QDir(f.s.folder).filePath("late.png");
    f.s.duringPanel = [&] {
        f.flow.cancelCapture();
    };
    RegionFixture::pressSave(overlay);
    ASSERT_TRUE(test::spinUntil([&] { return f.s.finished == 1; }));
    EXPECT_TRUE(f.s.files().isEmpty());
    EXPECT_EQ(f.s.errors, 0);
    EXPECT_EQ(f.host.errors, 0);
}

// The region's output options are the user's as the capture began: a format chosen meanwhile does not
// change this task's file, while its folder and name are those of the moment of the command.
TEST(RegionSaving, TheRegionKeepsTheOutputOptionsItBeganWith) {
    RegionFixture f;
    f.s.useFixedFolder();
    f.s.defaults.values.insert_or_assign(OutputPreferences::formatKey, QStringLiteral("jpeg"));
    RegionCaptureOverlay* overlay = f.start();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->canvas().initialOutputOptions.format, ImageOutputFormat::jpeg);
    f.s.defaults.values.insert_or_assign(OutputPreferences::formatKey, QStringLiteral("png"));
    f.s.defaults.values.insert_or_assign(OutputPreferences::prefixKey, QStringLiteral("Later"));
    RegionFixture::pressSave(overlay);
    ASSERT_TRUE(test::spinUntil([&] { return f.s.finished == 1; }));
    const QStringList written = f.s.files();
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].startsWith("Later-")) << written[0].toStdString();
    EXPECT_TRUE(written[0].endsWith(".jpg")) << written[0].toStdString();
    f.flow.cancelCapture();
}

TEST(RegionEditor, OpenInEditorHandsOverTheRegionWithToolAndHistoryThenEndsTheCapture) {
    RegionFixture f;
    RegionCaptureOverlay* overlay = f.start();
    ASSERT_TRUE(overlay);
    SceneModel& model = overlay->canvas().model();
    ASSERT_TRUE(model.commit(test::adding(model.scene(), test::markAt(Tool::rectangle, 20, 30))));
    model.selectTool(Tool::arrow);
    // The committed scene carries no region of its own; the selection is drawn again.
    overlay->setSelectionRect(Rect(10, 20, 100, 50));

    // Pending input elsewhere refuses the document: the overlay stays as it is.
    f.host.opens = false;
    overlay->commandBar().actions.openEditor();
    ASSERT_TRUE(test::spinUntil([&] { return f.host.opened.size() == 1; }));
    EXPECT_EQ(f.flow.selectionPanel(), overlay);

    f.host.opens = true;
    overlay->commandBar().actions.openEditor();
    ASSERT_TRUE(test::spinUntil([&] { return f.host.opened.size() == 2; }));
    const auto& [result, tool] = f.host.opened[1];
    EXPECT_EQ(tool, Tool::arrow);
    EXPECT_EQ(result.base.size(), QSize(200, 100));
    EXPECT_EQ(result.scene.marks().size(), 1);
    // The overlay's steps go along, in pixels, with the crop as the last one.
    ASSERT_TRUE(result.history);
    ASSERT_GE(result.history->journal.actions().size(), 2);
    EXPECT_EQ(result.history->journal.actions().last().name, "Crop");
    EXPECT_FALSE(f.flow.captureID());
    EXPECT_FALSE(f.flow.selectionPanel());
}

TEST(RegionPin, APinnedRegionEndsTheCaptureAndOneChangedMeanwhileIsDropped) {
    RegionFixture f;
    RegionCaptureOverlay* overlay = f.start();
    ASSERT_TRUE(overlay);
    // A desktop that cannot take a sticker: nothing is prepared.
    f.host.desktop = false;
    overlay->commandBar().actions.pin();
    EXPECT_EQ(f.host.pinTargets, 1);
    f.host.desktop = true;

    overlay->commandBar().actions.pin();
    ASSERT_TRUE(test::spinUntil([&] { return f.host.pins.size() == 1; }));
    EXPECT_EQ(f.host.pins[0].size, QSize(200, 100));
    EXPECT_EQ(f.host.pins[0].captureID, overlay->captureID());
    EXPECT_TRUE(f.host.pins[0].stillValid());
    // The user draws before the sticker is ready: the pin no longer applies and the task stays.
    SceneModel& model = overlay->canvas().model();
    ASSERT_TRUE(model.commit(test::adding(model.scene(), test::markAt(Tool::rectangle, 20, 30))));
    EXPECT_FALSE(f.host.pins[0].stillValid());
    f.host.pins[0].done(false);
    EXPECT_EQ(f.flow.selectionPanel(), overlay);

    overlay->setSelectionRect(Rect(10, 20, 100, 50));
    overlay->commandBar().actions.pin();
    ASSERT_TRUE(test::spinUntil([&] { return f.host.pins.size() == 2; }));
    ASSERT_TRUE(f.host.pins[1].stillValid());
    f.host.pins[1].done(true);
    EXPECT_FALSE(f.flow.captureID());
    EXPECT_FALSE(f.flow.selectionPanel());
    EXPECT_FALSE(f.host.pins[1].stillValid());
}

// Text still being typed goes into the sticker; the sticker's operation belongs to the overlay, so the
// overlay's end cancels it; a failure is reported while the overlay can act, even after the user drew.
TEST(RegionPin, TypedTextGoesIntoTheStickerWhoseOperationTheOverlayOwns) {
    RegionFixture f;
    RegionCaptureOverlay* overlay = f.start();
    ASSERT_TRUE(overlay);
    CanvasView& canvas = overlay->canvas();
    SceneModel& model = canvas.model();

    // Nothing is prepared while a dialog is up.
    f.host.hostModal = true;
    overlay->commandBar().actions.pin();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.host.pins.empty());
    f.host.hostModal = false;

    // The region as a drag leaves it: a step of the task's history, kept by the steps that follow.
    ASSERT_TRUE(canvas.recordRegion());
    canvas.beginText(Mark(Tool::text, {Point{30, 30}}, QStringLiteral("hi"), model.style(), 1));
    ASSERT_TRUE(canvas.textMark());
    overlay->commandBar().actions.pin();
    ASSERT_TRUE(test::spinUntil([&] { return f.host.pins.size() == 1; }));
    EXPECT_FALSE(canvas.textMark());
    ASSERT_EQ(model.scene().marks().size(), 1);
    EXPECT_EQ(model.scene().marks().first().text, QStringLiteral("hi"));
    const SavingHost::Pin& pin = f.host.pins[0];
    EXPECT_TRUE(pin.stillValid());
    EXPECT_EQ(overlay->ownedOperations.count(pin.operation->id()), 1u);

    ASSERT_TRUE(model.commit(test::adding(model.scene(), test::markAt(Tool::rectangle, 20, 30))));
    EXPECT_FALSE(pin.stillValid());
    EXPECT_TRUE(pin.canReport());

    f.flow.cancelCapture();
    EXPECT_TRUE(pin.operation->cancellation()->isCancelled());
    EXPECT_FALSE(pin.canReport());
    f.host.pins[0].done(false);
    EXPECT_TRUE(f.s.registry.operations().empty());
}

} // namespace
} // namespace zavo
