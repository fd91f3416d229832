#include "Document/ImageDocument.h"
#include "ImageSamples.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "ShellTestSupport.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceImportView.h"
#include "Workspace/WorkspaceWindow.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// The program as it starts, pasting from the clipboard itself.
struct PasteFixture : ::testing::Test {
    PasteFixture() {
        QGuiApplication::clipboard()->clear();
        EXPECT_TRUE(app().applicationDidFinishLaunching());
        spinUntil([] { return false; }, 100);
    }
    ~PasteFixture() override {
        for (ImageDocument* document : QList<ImageDocument*>(app().documentRegistry().imageDocuments()))
            delete document;
        QGuiApplication::clipboard()->clear();
    }
    AppController& app() { return shell.app(); }

    static void offer(const QMap<QString, QByteArray>& contents) {
        auto* data = new QMimeData;
        for (auto it = contents.cbegin(); it != contents.cend(); ++it)
            data->setData(it.key(), it.value());
        QGuiApplication::clipboard()->setMimeData(data);
    }
    static QMap<QString, QByteArray> offered() {
        QMap<QString, QByteArray> contents;
        if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
            for (const QString& format : data->formats())
                contents.insert(format, data->data(format));
        return contents;
    }

    // The image page's "Paste image" button, as a user clicks it.
    void clickPaste() {
        app().workspace().showSection(ProductNavigationSection::image);
        QCoreApplication::processEvents();
        ActionButton* paste = nullptr;
        for (ActionButton* button : app().home()->findChildren<ActionButton*>())
            if (button->title() == QLatin1String("Paste image") && button->isVisibleTo(app().home()))
                paste = button;
        ASSERT_NE(paste, nullptr);
        paste->performClick();
    }
    // The clipboard may be read in the background before anything starts: the paste is given a moment
    // to start its work, then that work its time to end.
    bool settle() {
        spinUntil([] { return false; }, 200);
        const bool ended = spinUntil([this] { return app().operations().isEmpty(); });
        spinUntil([] { return false; }, 30);
        return ended;
    }
    QStringList toastTexts() const {
        QStringList texts;
        for (const auto& shown : shell.toasts.shown)
            texts.append(shown.text);
        return texts;
    }

    ShellFixture shell;
};

TEST_F(PasteFixture, AnImageOnTheClipboardOpensAsOneDocumentFromTheButtonAndTheKey) {
    const QByteArray png = encoded(tracedImage(7, 5));
    offer({{QStringLiteral("image/png"), png}, {QStringLiteral("text/plain"), "caption"}});
    clickPaste();
    ASSERT_TRUE(settle());
    ASSERT_EQ(app().documentRegistry().documents().size(), 1u) << toastTexts().join(", ").toStdString();
    EXPECT_EQ(app().documentRegistry().documents()[0]->displayName(), "Pasted image");
    EXPECT_TRUE(shell.alerts.empty());
    EXPECT_FALSE(toastTexts().contains(QStringLiteral("No image on clipboard")));
    EXPECT_EQ(offered().value(QStringLiteral("image/png")), png) << "pasting leaves the clipboard as it was";

    // Ctrl+V on the image page pastes the same way, once.
    app().workspace().showSection(ProductNavigationSection::image);
    auto* page = app().home()->findChild<WorkspaceImportView*>();
    ASSERT_NE(page, nullptr);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::sendEvent(page, &key);
    ASSERT_TRUE(settle());
    EXPECT_EQ(app().documentRegistry().documents().size(), 2u);
}

TEST_F(PasteFixture, AFileCopiedInAFileManagerOpensAsThatFile) {
    QFile file(shell.folder.filePath("copied.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encoded(tracedImage(3, 3)));
    file.close();
    offer({{QStringLiteral("text/uri-list"), QUrl::fromLocalFile(file.fileName()).toEncoded() + "\r\n"},
           {QStringLiteral("image/png"), encoded(tracedImage(9, 9))}});
    clickPaste();
    ASSERT_TRUE(settle());
    ASSERT_EQ(app().documentRegistry().documents().size(), 1u);
    EXPECT_EQ(app().documentRegistry().documents()[0]->displayName(), "copied");
}

// What cannot be opened is said so, opens nothing, and leaves the open document and the clipboard alone.
TEST_F(PasteFixture, ClipboardContentsThatAreNoImageAreReportedAndLoseNothing) {
    const QByteArray whole = encoded(tracedImage(100, 100));
    const QByteArray damaged = whole.left(whole.size() / 2);
    QImage wide(40'000, 1, QImage::Format_Mono);
    wide.fill(0);
    const struct {
        const char* name;
        QMap<QString, QByteArray> contents;
        const char* toast;
        const char* alert;
    } cases[] = {
        {"text only", {{QStringLiteral("text/plain"), "just words"}}, "No image on clipboard", nullptr},
        {"empty PNG",
         {{QStringLiteral("image/png"), QByteArray()}},
         nullptr,
         "This image could not be decoded."},
        {"damaged PNG",
         {{QStringLiteral("image/png"), encoded(tracedImage(40, 30)).left(60)}},
         nullptr,
         "This image could not be decoded."},
        {"PNG cut in its pixel data",
         {{QStringLiteral("image/png"), damaged}},
         nullptr,
         "This image could not be decoded."},
        {"huge image",
         {{QStringLiteral("image/png"), encoded(wide)}},
         nullptr,
         "This image exceeds the safety limit (100 million pixels or 512 MB decoded)."},
    };
    // One document open already, which none of them may take away.
    offer({{QStringLiteral("image/png"), encoded(tracedImage(4, 4))}});
    clickPaste();
    ASSERT_TRUE(settle());
    ASSERT_EQ(app().documentRegistry().documents().size(), 1u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell.toasts.shown.clear();
        shell.alerts.clear();
        offer(c.contents);
        const auto before = offered();
        clickPaste();
        ASSERT_TRUE(settle());
        EXPECT_EQ(app().documentRegistry().documents().size(), 1u);
        EXPECT_EQ(offered(), before);
        if (c.toast) {
            EXPECT_EQ(toastTexts(), QStringList{QString::fromUtf8(c.toast)});
            EXPECT_TRUE(shell.alerts.empty());
        } else {
            ASSERT_EQ(shell.alerts.size(), 1u) << toastTexts().join(", ").toStdString();
            EXPECT_EQ(shell.alerts[0].first, "Unable to complete");
            EXPECT_TRUE(shell.alerts[0].second.startsWith(QString::fromUtf8(c.alert)))
                << shell.alerts[0].second.toStdString();
            EXPECT_TRUE(toastTexts().isEmpty()) << toastTexts().join(", ").toStdString();
        }
    }
}

} // namespace
} // namespace zavo::test
