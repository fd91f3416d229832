#include "AsyncTestSupport.h"
#include "CanvasHistoryTestSupport.h"
#include "Desktop/DesktopController.h"
#include "Desktop/DesktopToolbarHost.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "ImageSamples.h"
#include "Shell/AppDesktopToolbar.h"
#include "ShellTestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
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
    bool lastToastIs(const QString& text) const {
        return !toasts.shown.empty() && toasts.shown.back().text == text;
    }
};

TEST(DesktopExport, CopyPutsTheAnnotationsAloneOnTheClipboard) {
    DesktopExportFixture f;
    DesktopController& desktop = f.desktop();
    ASSERT_TRUE(desktop.show(std::nullopt));
    DesktopScreen* current = desktop.current();
    ASSERT_TRUE(current);

    // Nothing drawn yet.
    exportDesktopAnnotations(f.app(), true);
    EXPECT_TRUE(f.lastToastIs(QStringLiteral("Add an annotation or sticker first.")));

    SceneModel& model = *current->model;
    ASSERT_TRUE(model.commit(adding(
        model.scene(), Mark(Tool::rectangle, {Point{20, 20}, Point{60, 50}}, QString(), plainStyle(), 1))));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    exportDesktopAnnotations(f.app(), true);
    ASSERT_TRUE(spinUntil([] { return clipboardImage().has_value(); }));
    const QImage image = *clipboardImage();
    const Size size = current->screen.frame.size;
    EXPECT_EQ(image.size(), QSize(int(std::ceil(size.width * current->screen.scale)),
                                  int(std::ceil(size.height * current->screen.scale))));
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 5, image.height() - 5)), 0);
    EXPECT_GT(qAlpha(image.pixel(int(20 * current->screen.scale), int(35 * current->screen.scale))), 0);

    // Text copied by someone else before the image is ready stays on the clipboard.
    exportDesktopAnnotations(f.app(), true);
    QGuiApplication::clipboard()->setText(QStringLiteral("theirs"));
    QThread::msleep(300);
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("theirs"));
    EXPECT_FALSE(clipboardImage().has_value());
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
        addDesktopStickerFile(f.app(), path);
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
    makeDesktopToolbarHost(f.app())->recoverDisplay(scene, QSizeF(320, 200));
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

} // namespace
} // namespace zavo::test
