#include "AsyncTestSupport.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultPanel.h"
#include "Capture/CaptureTaskImport.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Recognition/OCRController.h"
#include "Region/RegionCaptureOverlay.h"
#include "Settings/CaptureSelectionDefaults.h"
#include "Shell/AppCaptureHost.h"
#include "Shell/CaptureResults.h"
#include "Shell/OCRSession.h"
#include "ShellTestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

QByteArray png(int width, int height, QColor colour = Qt::red) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray tiff(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "TIFF");
    return bytes;
}

void printWord(QImage& image, const QRect& area) {
    QPainter painter(&image);
    QFont font;
    font.setPixelSize(36);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("Harbor"));
}

CaptureResultImageSource data(QByteArray bytes) {
    return {std::move(bytes), std::nullopt};
}

// The two capture tasks, over the application object: the region overlay of a fake 400 × 300 display
// with the region (20, 30, 120, 80), and the result panel of a 300 × 200 capture.
struct TaskFixture {
    enum class Kind { overlay, panel };

    explicit TaskFixture(Kind kind) : kind(kind) {
        backend->screens = {
            CaptureDisplayState{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
        // A printed word inside the overlay's region (and the panel's capture), for the recognition.
        QImage frame(400, 300, QImage::Format_RGB32);
        frame.fill(Qt::white);
        printWord(frame, QRect(140, 110, 120, 80));
        backend->displayImages.insert(1, frame);
        shell.services.captureBackend = backend;
        if (kind == Kind::overlay) {
            // A remembered selection size opens the overlay on its region, ready to annotate.
            const CaptureSelectionDefaults remembered{120, 80, std::nullopt};
            shell.defaults->set(CaptureSelectionDefaults::key, json::dumpBytes(remembered.toJson()));
            flow().capture(CaptureKind::region, 1u);
            spinUntil([this] { return flow().selectionPanel() != nullptr; }, 2000);
            overlay = flow().selectionPanel();
        } else {
            QImage base(300, 200, QImage::Format_ARGB32_Premultiplied);
            base.fill(Qt::white);
            printWord(base, QRect(0, 0, 300, 200));
            shell.app().results().presentResult(
                CaptureResult{base, Scene(), Size{300, 200}, base, std::nullopt});
            auto* panel = qobject_cast<CaptureResultPanel*>(shell.app().results().resultPanel());
            view = panel ? panel->content() : nullptr;
        }
    }
    ~TaskFixture() {
        recognition().cancel();
        flow().cancelCapture();
        if (shell.app().results().resultPanel())
            shell.app().results().dismissResult(shell.app().results().resultPanel());
        QCoreApplication::processEvents();
    }
    bool ready() const { return kind == Kind::overlay ? overlay != nullptr : view != nullptr; }
    const char* name() const { return kind == Kind::overlay ? "region overlay" : "result panel"; }
    CaptureFlow& flow() { return shell.app().captureFlow(); }
    OCRController& recognition() {
        return dynamic_cast<OCRSession&>(*shell.app().sessions().ocr).controller();
    }
    CanvasView& canvas() { return overlay ? overlay->canvas() : view->canvas(); }
    const Scene& scene() { return canvas().model().scene(); }
    std::size_t operations() {
        return overlay ? overlay->ownedOperations.size() : view->ownedOperations().size();
    }
    // The rectangle the images must stay inside.
    Rect placement() const { return kind == Kind::overlay ? region : Rect(0, 0, 300, 200); }

    void importFiles(const QList<QUrl>& urls) { canvas().onImport(urls); }
    void importData(const QByteArray& bytes) { canvas().onImportImageData(bytes); }
    void paste(QMimeData* mime) {
        QGuiApplication::clipboard()->setMimeData(mime);
        canvas().onPasteImage();
    }
    void recognize() {
        if (overlay)
            overlay->commandBar().actions.ocr();
        else
            view->recognizeText();
    }
    std::optional<QUuid> ownedTicket() { return overlay ? overlay->ownedOCR : view->ownedOCRTicket(); }
    // Every import has ended: its operation is finished and let go.
    bool settle() {
        return spinUntil([this] { return operations() == 0; }, 5000);
    }
    void commitMark() {
        Scene changed = scene();
        const Mark box(Tool::rectangle, {{30, 40}, {60, 70}}, {}, canvas().model().style(), 1);
        changed.updateMarks([&](MarkList& marks) { marks.append(box); });
        canvas().model().commit(changed);
    }
    void press(QPoint at) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), canvas().mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&canvas(), &event);
    }

    Kind kind;
    Rect region{140, 110, 120, 80};
    ShellFixture shell;
    std::shared_ptr<platform::FakeScreenCaptureBackend> backend =
        std::make_shared<platform::FakeScreenCaptureBackend>();
    QPointer<RegionCaptureOverlay> overlay;
    QPointer<CaptureResultEditingView> view;
};

const std::vector<TaskFixture::Kind> hosts{TaskFixture::Kind::overlay, TaskFixture::Kind::panel};

// 32 images come in as 32 new selected stickers on top, inside the task's placement; a 33rd refuses the
// whole drop with the safety-limit alert and begins nothing.
TEST(CaptureTaskImport, ThirtyTwoImagesComeInAsSelectedStickersAndThirtyThreeAreRefused) {
    for (const auto kind : hosts) {
        TaskFixture f(kind);
        ASSERT_TRUE(f.ready()) << f.name();
        f.commitMark();
        const QByteArray image = png(16, 12);
        QTemporaryDir files;
        QList<QUrl> urls;
        for (int i = 0; i < 33; ++i) {
            const QString path = files.filePath(QStringLiteral("%1.png").arg(i));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(image);
            urls.append(QUrl::fromLocalFile(path));
        }
        const Scene before = f.scene();
        f.importFiles(urls);
        EXPECT_EQ(f.operations(), 0u) << f.name();
        ASSERT_EQ(f.shell.alerts.size(), 1u) << f.name();
        EXPECT_TRUE(f.shell.alerts[0].second.contains("safety limit"))
            << f.shell.alerts[0].second.toStdString();
        EXPECT_EQ(f.scene(), before) << f.name();

        urls.removeLast();
        f.importFiles(urls);
        EXPECT_EQ(f.operations(), 1u) << f.name();
        ASSERT_TRUE(f.settle()) << f.name();
        ASSERT_EQ(f.scene().stickers().size(), 32u) << f.name();
        EXPECT_EQ(f.canvas().model().selected().size(), 32) << f.name();
        EXPECT_EQ(f.canvas().model().tool(), Tool::select);
        // The task's own mark stays below what was brought in.
        EXPECT_EQ(f.scene().layerOrder().first(), f.scene().marks().first().id) << f.name();
        for (const Sticker& sticker : f.scene().stickers())
            EXPECT_TRUE(f.placement().contains(sticker.frame)) << f.name();
        EXPECT_EQ(f.shell.alerts.size(), 1u) << f.name();
    }
}

// Whatever the user did while the images were decoded wins: the import goes without a word, and its
// operation still ends.
TEST(CaptureTaskImport, ImagesThatArriveAfterTheTaskMovedOnAreDropped) {
    const std::vector<std::pair<const char*, std::function<void(TaskFixture&)>>> meddles{
        {"a commit",
         [](TaskFixture& f) {
             f.commitMark();
         }},
        {"a drag begun",
         [](TaskFixture& f) {
             f.press(QPoint(200, 150));
         }},
        {"a text being typed",
         [](TaskFixture& f) {
             f.canvas().model().selectTool(Tool::text);
             f.press(QPoint(160, 130));
         }},
        {"a property field being edited",
         [](TaskFixture& f) {
             auto* field = new QLineEdit(f.canvas().window());
             field->show();
             field->setFocus();
             QKeyEvent typed(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
             QCoreApplication::sendEvent(field, &typed);
             EXPECT_TRUE(f.canvas().hasPendingPropertyField()) << f.name();
         }},
        {"the task ended",
         [](TaskFixture& f) {
             if (f.overlay)
                 f.flow().cancelCapture();
             else
                 f.shell.app().results().dismissResult(f.shell.app().results().resultPanel());
         }},
    };
    for (const auto kind : hosts)
        for (const auto& [name, meddle] : meddles) {
            TaskFixture f(kind);
            ASSERT_TRUE(f.ready());
            const auto stickers = [&] {
                return f.canvas().model().scene().stickers().size();
            };
            f.importData(png(20, 20));
            meddle(f);
            EXPECT_TRUE(f.settle()) << f.name() << ": " << name;
            QCoreApplication::processEvents();
            EXPECT_EQ(stickers(), 0u) << f.name() << ": " << name;
            EXPECT_TRUE(f.shell.alerts.empty()) << f.name() << ": " << name;
        }
    // Two imports one after the other: the first to arrive is committed, the other finds the task changed.
    for (const auto kind : hosts) {
        TaskFixture f(kind);
        ASSERT_TRUE(f.ready());
        f.importData(png(20, 20));
        f.importData(png(30, 30));
        ASSERT_TRUE(f.settle()) << f.name();
        EXPECT_EQ(f.scene().stickers().size(), 1u) << f.name();
        EXPECT_TRUE(f.shell.alerts.empty()) << f.name();
    }
}

// The overlay's own stale test: a region changed while decoding drops the images.
TEST(CaptureTaskImport, TheOverlayDropsImagesForARegionChangedMeanwhile) {
    TaskFixture f(TaskFixture::Kind::overlay);
    ASSERT_TRUE(f.ready());
    f.importData(png(20, 20));
    f.overlay->setSelectionRect(Rect(150, 120, 100, 60));
    ASSERT_TRUE(f.settle());
    EXPECT_TRUE(f.scene().stickers().isEmpty());
    // Without a valid region nothing starts.
    f.overlay->setSelectionRect(std::nullopt);
    f.importData(png(20, 20));
    EXPECT_EQ(f.operations(), 0u);
}

// The clipboard is read file URLs first, then PNG, then TIFF, then plain text; an image offered empty is
// still the image, and fails as a damaged one.
TEST(CaptureTaskImport, PasteTakesFilesThenPngThenTiffThenText) {
    QTemporaryDir files;
    const QString path = files.filePath("pasted.png");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png(24, 8));
    }
    struct Case {
        const char* name;
        std::function<QMimeData*()> mime;
        std::optional<Size> sticker; // the one image expected, none for no sticker
        bool text;
        bool noImageToast;
        bool damagedImageAlert = false;
    };
    const std::vector<Case> cases{
        {"file URL with PNG",
         [&] {
             auto* mime = new QMimeData;
             mime->setUrls({QUrl::fromLocalFile(path), QUrl("https://example.com/a.png")});
             mime->setData("image/png", png(10, 10));
             return mime;
         },
         Size{24, 8}, false, false},
        {"PNG with TIFF",
         [] {
             auto* mime = new QMimeData;
             mime->setData("image/tiff", tiff(14, 14));
             mime->setData("image/png", png(12, 6));
             return mime;
         },
         Size{12, 6}, false, false},
        {"TIFF alone",
         [] {
             auto* mime = new QMimeData;
             mime->setData("image/tiff", tiff(14, 14));
             return mime;
         },
         Size{14, 14}, false, false},
        {"text only",
         [] {
             auto* mime = new QMimeData;
             mime->setText("pasted words");
             return mime;
         },
         std::nullopt, true, false},
        {"empty text",
         [] {
             auto* mime = new QMimeData;
             mime->setText(QString());
             return mime;
         },
         std::nullopt, false, true},
        {"empty PNG with text",
         [] {
             auto* mime = new QMimeData;
             mime->setData("image/png", QByteArray());
             mime->setText("pasted words");
             return mime;
         },
         std::nullopt, false, false, true},
    };
    for (const auto kind : hosts)
        for (const Case& c : cases) {
            TaskFixture f(kind);
            ASSERT_TRUE(f.ready());
            f.paste(c.mime());
            EXPECT_TRUE(f.settle());
            if (c.sticker) {
                ASSERT_EQ(f.scene().stickers().size(), 1u) << f.name() << ": " << c.name;
                EXPECT_EQ(f.scene().stickers().first().frame.size, *c.sticker) << f.name() << ": " << c.name;
            } else {
                EXPECT_TRUE(f.scene().stickers().isEmpty()) << f.name() << ": " << c.name;
            }
            // Pasted text waits as the text tool's next text.
            EXPECT_EQ(f.canvas().model().tool() == Tool::text, c.text) << f.name() << ": " << c.name;
            const bool toast =
                std::any_of(f.shell.toasts.shown.begin(), f.shell.toasts.shown.end(),
                            [](const auto& shown) { return shown.text == "No image on clipboard"; });
            EXPECT_EQ(toast, c.noImageToast) << f.name() << ": " << c.name;
            EXPECT_EQ(f.shell.alerts.size(), c.damagedImageAlert ? 1u : 0u) << f.name() << ": " << c.name;
        }
}

// A bad source among good ones fails the whole import with its message and leaves the scene as it was.
TEST(CaptureTaskImport, OneBadSourceRefusesTheWholeImport) {
    QTemporaryDir files;
    const QString good = files.filePath("good.png");
    {
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png(10, 10));
    }
    QByteArray truncated = png(64, 64, Qt::green);
    truncated.chop(truncated.size() / 2);
    QImage wide(40'000, 1, QImage::Format_ARGB32);
    wide.fill(Qt::white);
    QByteArray widePng;
    {
        QBuffer buffer(&widePng);
        buffer.open(QIODevice::WriteOnly);
        wide.save(&buffer, "PNG");
    }
    const std::vector<std::pair<const char*, QList<CaptureResultImageSource>>> cases{
        {"a web URL",
         {CaptureResultImageSource::file(QUrl::fromLocalFile(good)),
          CaptureResultImageSource::file(QUrl("https://example.com/a.png"))}},
        {"a folder", {CaptureResultImageSource::file(QUrl::fromLocalFile(files.path()))}},
        {"a truncated PNG among good ones", {data(png(8, 8)), data(truncated), data(png(9, 9))}},
        {"65 MiB of data", {data(QByteArray(65 * 1024 * 1024, '\0'))}},
        {"an image 40,000 pixels wide", {data(widePng)}},
    };
    for (const auto kind : hosts)
        for (const auto& [name, sources] : cases) {
            TaskFixture f(kind);
            ASSERT_TRUE(f.ready());
            const Scene before = f.scene();
            if (f.overlay)
                CaptureTaskImport::importImages(f.flow().importHost(*f.overlay), sources);
            else
                f.view->importImages(sources);
            EXPECT_TRUE(f.settle()) << name;
            EXPECT_EQ(f.scene(), before) << f.name() << ": " << name;
            EXPECT_EQ(f.shell.alerts.size(), 1u) << f.name() << ": " << name;
        }
}

// The overlay ends its recognition with every change of the drawing or the region, the panel only when
// the drawing's state moved on; neither touches a newer request of another task.
TEST(CaptureTaskImport, EachTaskEndsOnlyItsOwnRecognitionAndOnlyOnItsOwnChanges) {
    for (const auto kind : hosts) {
        TaskFixture f(kind);
        ASSERT_TRUE(f.ready());
        f.recognize();
        const std::optional<QUuid> ticket = f.ownedTicket();
        ASSERT_TRUE(ticket) << f.name();
        EXPECT_TRUE(f.recognition().isCurrent(*ticket)) << f.name();
        // Choosing a tool, which the model reports as a change too, leaves the drawing's state as it was.
        f.canvas().model().selectTool(Tool::arrow);
        EXPECT_EQ(f.ownedTicket(), ticket) << f.name();
        EXPECT_TRUE(f.recognition().isCurrent(*ticket)) << f.name();
        f.commitMark();
        EXPECT_FALSE(f.ownedTicket()) << f.name();
        EXPECT_FALSE(f.recognition().isCurrent(*ticket)) << f.name();
    }
    // The overlay: a region change and a pause end it too.
    const std::vector<std::pair<const char*, std::function<void(TaskFixture&)>>> ends{
        {"region changed",
         [](TaskFixture& f) {
             f.overlay->setSelectionRect(Rect(10, 10, 50, 50));
         }},
        {"paused",
         [](TaskFixture& f) {
             f.overlay->setPaused(true);
         }},
    };
    for (const auto& [name, end] : ends) {
        TaskFixture f(TaskFixture::Kind::overlay);
        ASSERT_TRUE(f.ready());
        f.recognize();
        const std::optional<QUuid> ticket = f.ownedTicket();
        ASSERT_TRUE(ticket) << name;
        end(f);
        EXPECT_FALSE(f.ownedTicket()) << name;
        EXPECT_FALSE(f.recognition().isCurrent(*ticket)) << name;
    }
    // An older ticket leaves a newer request alone.
    TaskFixture f(TaskFixture::Kind::overlay);
    ASSERT_TRUE(f.ready());
    f.recognize();
    const std::optional<QUuid> older = f.ownedTicket();
    ASSERT_TRUE(older);
    const std::shared_ptr<OperationCancellation> newerWork = OperationCancellation::make();
    const QUuid newer = f.recognition().beginRequest(newerWork);
    f.commitMark();
    EXPECT_FALSE(f.ownedTicket());
    EXPECT_TRUE(f.recognition().isCurrent(newer));
    EXPECT_FALSE(newerWork->isCancelled());
}

// Under the overlay's keyboard grab every key comes to the overlay; typed text still reaches the canvas's
// text editor, and Escape still ends the capture.
TEST(CaptureTaskImport, TheOverlayPassesGrabbedKeysToTheCanvas) {
    TaskFixture f(TaskFixture::Kind::overlay);
    ASSERT_TRUE(f.ready());
    ASSERT_EQ(QWidget::keyboardGrabber(), f.overlay.data());
    f.canvas().model().selectTool(Tool::text);
    f.press(QPoint(160, 130));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(160, 130),
                        f.canvas().mapToGlobal(QPointF(160, 130)), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(&f.canvas(), &release);
    ASSERT_TRUE(f.canvas().textMark());
    f.canvas().setFocus();
    // As the window system delivers them: to the grabbing widget, marked spontaneous.
    QTest::keyClicks(f.overlay, "hi");
    EXPECT_EQ(f.canvas().textMark()->text, "hi");
}

} // namespace
} // namespace zavo::test

namespace zavo::test {
namespace {

// The whole recognition road of each task offscreen: the picture is read, Insert hands the text back as
// the text tool's next text, the window closes and the task keeps its place (the overlay its keyboard).
TEST(CaptureTaskImport, InsertHandsTheRecognisedTextBackToTheTask) {
    for (const auto kind : hosts) {
        TaskFixture f(kind);
        ASSERT_TRUE(f.ready());
        f.recognize();
        ASSERT_TRUE(spinUntil(
            [&] {
                return f.recognition().phase() == OCRController::Phase::finished && f.recognition().window();
            },
            120000))
            << f.name();
        if (f.overlay) {
            EXPECT_TRUE(f.overlay->lendsKeyboard());
            EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
        }
        auto* insert = f.recognition().window()->findChild<ActionButton*>(QStringLiteral("ocr-insert"));
        ASSERT_TRUE(insert) << f.name();
        insert->click();
        QCoreApplication::processEvents();
        EXPECT_FALSE(f.recognition().window()) << f.name();
        EXPECT_EQ(f.canvas().model().tool(), Tool::text) << f.name();
        if (f.overlay) {
            EXPECT_TRUE(f.flow().liveSelectionPanel());
            EXPECT_EQ(QWidget::keyboardGrabber(), f.overlay.data());
        }
    }
}

} // namespace
} // namespace zavo::test
