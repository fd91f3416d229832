#include "Desktop/DesktopController.h"
#include "Desktop/DesktopToolbar.h"
#include "Document/ImageDocument.h"
#include "Kit/ActionButton.h"
#include "LongScreenshot/ImageStitchingController.h"
#include "Shell/FileOpening.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// Runs `open`, which shows a file dialog (modal or not), and returns, lower-cased, the file name patterns
// the dialog's filters offer when it shows; the dialog is then dismissed.
QSet<QString> offeredPatterns(const std::function<void()>& open) {
    QSet<QString> offered;
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (seen)
            return;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            seen = true;
            static const QRegularExpression bracketed(QStringLiteral("\\(([^)]*)\\)"));
            for (const QString& filter : dialog->nameFilters()) {
                const QRegularExpressionMatch match = bracketed.match(filter);
                const QString patterns = match.hasMatch() ? match.captured(1) : filter;
                for (const QString& pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    offered.insert(pattern.toLower());
            }
            dialog->reject();
            return;
        }
    });
    poll.start();
    open();
    spinUntil([&] { return seen; }, 5000);
    EXPECT_TRUE(seen) << "no file dialog showed";
    return offered;
}

// Every place the user picks images to bring in offers the same kinds of image: those the program imports
// everywhere, not whatever else the toolkit happens to read.
TEST(ImageImportDialogs, EveryRoadInOffersTheSameImageTypes) {
    ShellFixture shell;
    ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
    auto& desktop = dynamic_cast<DesktopController&>(*shell.app().sessions().desktop);
    QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    ImageDocument* document = shell.app().openings().openImageDocument(image, QStringLiteral("/tmp/i.png"));
    ASSERT_TRUE(document);
    // The stitching window stays above its document's window, which must be on screen for it.
    document->window()->show();

    const QSet<QString> images{"*.png", "*.jpg",  "*.jpeg", "*.heic", "*.heif",
                               "*.tif", "*.tiff", "*.gif",  "*.bmp"};
    const struct {
        const char* name;
        std::function<void()> open;
        QSet<QString> offered;
    } roads[] = {
        {"images to stitch",
         [&] {
             document->showImageStitching();
             ImageStitchingController* stitching = document->stitchController();
             ASSERT_TRUE(stitching && stitching->window());
             auto* add = stitching->window()->findChild<ActionButton*>(QStringLiteral("stitch-add-images"));
             ASSERT_TRUE(add);
             // The document's own picture is read in first.
             ASSERT_TRUE(spinUntil([&] { return !stitching->isBusy() && !stitching->sources().empty(); }));
             add->click();
         },
         images},
        {"open image or project", [&] { shell.app().files().openPanel(); }, images + QSet<QString>{"*.zavo"}},
        {"desktop sticker",
         [&] {
             ASSERT_TRUE(desktop.show(std::nullopt));
             auto* toolbar = dynamic_cast<ToolPanel*>(desktop.toolbar());
             ASSERT_TRUE(toolbar);
             std::unique_ptr<QMenu> menu(toolbar->makeStickerMenu());
             for (QAction* action : menu->actions())
                 if (action->text() == QStringLiteral("Add sticker…"))
                     action->trigger();
         },
         images},
        {"document sticker", [&] { document->insertImageAsSticker(); }, images},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        EXPECT_EQ(offeredPatterns(road.open), road.offered);
    }
    desktop.endSession(true);
    if (ImageStitchingController* stitching = document->stitchController())
        if (QWidget* window = stitching->window())
            window->close();
    delete document;
}

} // namespace
} // namespace zavo::test
