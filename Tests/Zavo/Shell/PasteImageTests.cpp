/*
 * Puts data on the clipboard, pastes it through the running program's own button, key or Edit
 * menu, and checks which documents, toasts and alerts come out. The fixture launches the
 * application against a cleared clipboard, and the tests go through the same steps: offer
 * contents, paste, settle, then count documents and read messages. Settling has to come before the
 * checks, because a paste does its work after the click or key has returned. The clipboard and the
 * document registry are shared by all steps of a test, so document counts add up from paste to
 * paste.
 */
#include "Document/ImageDocument.h"
#include "ImageSamples.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Shell/FileOpening.h"
#include "ShellTestSupport.h"
#include "Workspace/HomeView.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceImportView.h"
#include "Workspace/WorkspaceWindow.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// The program as it starts, pasting from the clipboard itself.
struct PasteFixture : ::testing::Test {
    PasteFixture() {
        // Cleared before launch, so that whatever an earlier test or the desktop left on the
        // clipboard plays no part while the program starts.
        QGuiApplication::clipboard()->clear();
        EXPECT_TRUE(app().applicationDidFinishLaunching());
        // The condition never holds, so this runs the event loop for the whole 100 ms and lets
        // work queued by the launch finish before a test begins.
        spinUntil([] { return false; }, 100);
    }
    ~PasteFixture() override {
        // The loop runs over a list of its own, because deleting a document may change the
        // registry's list while it is being walked. This body runs before `shell` is destroyed, so
        // the application still exists when its documents go.
        for (ImageDocument* document : QList<ImageDocument*>(app().documentRegistry().imageDocuments()))
            delete document;
        QGuiApplication::clipboard()->clear();
    }
    AppController& app() { return shell.app(); }

    static void offer(const QMap<QString, QByteArray>& contents) {
        // Made without a parent and not deleted here: setMimeData hands it to the clipboard, which
        // frees it when it is replaced or cleared.
        auto* data = new QMimeData;
        for (auto it = contents.cbegin(); it != contents.cend(); ++it)
            data->setData(it.key(), it.value());
        QGuiApplication::clipboard()->setMimeData(data);
    }
    // Reads each format back as bytes, so that two snapshots can be compared with ==. A clipboard
    // without data gives an empty map.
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
        // isVisibleTo asks whether the button would show if the home window did, so this works
        // while that window is still hidden, and it passes over a button with the same title on a
        // page that is not in front.
        for (ActionButton* button : app().home()->findChildren<ActionButton*>())
            if (button->title() == QLatin1String("Paste image") && button->isVisibleTo(app().home()))
                paste = button;
        // A fatal assertion needs a function returning void and leaves only this helper. The
        // calling test goes on to its own checks.
        ASSERT_NE(paste, nullptr);
        paste->performClick();
    }
    // The start page, or the image page as it is with no image open (with one open the image section
    // brings that document forward instead).
    void showPage(ProductNavigationSection section) {
        if (section == ProductNavigationSection::start)
            app().workspace().showSection(section);
        else
            app().workspace().showEmptyImageWorkspace(false);
        // Lets the page change take effect before a caller looks for the page's widgets or gives
        // one the focus.
        QCoreApplication::processEvents();
    }
    // Ctrl+V as the window's Edit menu takes it, while `section`'s page holds the keyboard: the menu
    // shows Paste available and runs it.
    void pasteFromEditMenu(ProductNavigationSection section) {
        showPage(section);
        QWidget* home = app().home();
        home->show();
        home->activateWindow();
        // The result is not looked at here: if the window never became active, the focusWidget
        // check below fails, since setFocus in an inactive window does not make the widget the
        // application's focus widget.
        spinUntil([home] { return QApplication::activeWindow() == home; }, 3000);
        // Both branches are cast to QWidget, because the conditional operator finds no common type
        // for two unrelated view pointers.
        QWidget* page = section == ProductNavigationSection::start
                            ? static_cast<QWidget*>(home->findChild<HomeView*>())
                            : static_cast<QWidget*>(home->findChild<WorkspaceImportView*>());
        ASSERT_NE(page, nullptr);
        page->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), page);
        auto* edit = home->findChild<QMenu*>(QStringLiteral("menu-edit"));
        auto* item = home->findChild<QAction*>(QStringLiteral("menu-paste"));
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(item, nullptr);
        // The menu is never popped up, so its signals are sent by hand in the order a real opening
        // gives: whatever refreshes the item on aboutToShow has run before its enabled state is
        // read, and aboutToHide follows the trigger.
        emit edit->aboutToShow();
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        emit edit->aboutToHide();
    }
    // The clipboard may be read in the background before anything starts: the paste is given a moment
    // to start its work, then that work its time to end.
    bool settle() {
        // Without this pause the list of operations could still be empty because nothing had
        // begun, and the next wait would succeed at once.
        spinUntil([] { return false; }, 200);
        const bool ended = spinUntil([this] { return app().operations().isEmpty(); });
        // A last short turn of the event loop for what follows the end of an operation, such as a
        // message still queued. The returned value is false when the work did not end in time.
        spinUntil([] { return false; }, 30);
        return ended;
    }
    QStringList toastTexts() const {
        // Kept in the order shown and with repeats, so comparing the whole list also catches a
        // second or an unexpected toast.
        QStringList texts;
        for (const auto& shown : shell.toasts.shown)
            texts.append(shown.text);
        return texts;
    }

    ShellFixture shell;
};

// The clipboard carries text beside the image, as a copy from a browser may, and the image must
// win: one document, and no toast saying there was none.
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
    // Sent straight to the page, so neither an active window nor the keyboard focus is needed. The
    // count going from 1 to 2, not 3, shows that one key press pastes once.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::sendEvent(page, &key);
    ASSERT_TRUE(settle());
    EXPECT_EQ(app().documentRegistry().documents().size(), 2u);
}

// File managers may offer a picture of the file along with its address. The document's name tells
// which was used: "copied" comes from the file, while the 9 by 9 image would have opened as
// "Pasted image".
TEST_F(PasteFixture, AFileCopiedInAFileManagerOpensAsThatFile) {
    QFile file(shell.folder.filePath("copied.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encoded(tracedImage(3, 3)));
    // Closing flushes the bytes to disk, so the paste reads a complete file.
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
    // Half of the bytes still include the whole PNG header, so the size can be read and the
    // failure comes only later, in the pixels.
    const QByteArray damaged = whole.left(whole.size() / 2);
    // One row of 40,000 pixels is far below the 100 million named in the expected message, so this
    // case covers a refusal that the pixel count alone does not explain.
    QImage wide(40'000, 1, QImage::Format_Mono);
    wide.fill(0);
    // Exactly one of `toast` and `alert` is set in each case. The null one tells the loop below
    // which kind of message must not appear.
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
    const struct {
        const char* name;
        std::function<void()> paste;
    } roads[] = {
        {"Paste image button",
         [this] {
             clickPaste();
         }},
        {"Ctrl+V on the start page",
         [this] {
             pasteFromEditMenu(ProductNavigationSection::start);
         }},
        {"Ctrl+V on the image page",
         [this] {
             pasteFromEditMenu(ProductNavigationSection::image);
         }},
    };
    // One document open already, which none of them may take away.
    offer({{QStringLiteral("image/png"), encoded(tracedImage(4, 4))}});
    clickPaste();
    ASSERT_TRUE(settle());
    ASSERT_EQ(app().documentRegistry().documents().size(), 1u);
    // Three roads times five cases make fifteen pastes in one running program, so the recorded
    // messages are cleared and the clipboard is refilled before each. The open document stays
    // throughout, which is why the count must remain 1.
    for (const auto& road : roads)
        for (const auto& c : cases) {
            SCOPED_TRACE(road.name);
            SCOPED_TRACE(c.name);
            shell.toasts.shown.clear();
            shell.alerts.clear();
            offer(c.contents);
            // Read back from the clipboard, not taken from the case, so that any format the
            // platform adds by itself stands on both sides of the comparison.
            const auto before = offered();
            road.paste();
            ASSERT_TRUE(settle());
            EXPECT_EQ(app().documentRegistry().documents().size(), 1u);
            EXPECT_EQ(offered(), before);
            if (c.toast) {
                EXPECT_EQ(toastTexts(), QStringList{QString::fromUtf8(c.toast)});
                EXPECT_TRUE(shell.alerts.empty());
            } else {
                // Fatal, because the lines below index the first alert.
                ASSERT_EQ(shell.alerts.size(), 1u) << toastTexts().join(", ").toStdString();
                EXPECT_EQ(shell.alerts[0].first, "Unable to complete");
                // Where the data came from first, then what is wrong with it.
                EXPECT_TRUE(shell.alerts[0].second.startsWith(FileOpening::clipboardImageUnreadable +
                                                              QStringLiteral("\n\n") +
                                                              QString::fromUtf8(c.alert)))
                    << shell.alerts[0].second.toStdString();
                EXPECT_TRUE(toastTexts().isEmpty()) << toastTexts().join(", ").toStdString();
            }
        }
}

// The start and image pages offer "Open, paste or drop": Ctrl+V there opens the clipboard's image like
// their "Paste image" button, and a double click on that button opens it once.
TEST_F(PasteFixture, CtrlVOnThePagesAndADoubleClickedButtonOpenTheClipboardImageOnce) {
    offer({{QStringLiteral("image/png"), encoded(tracedImage(7, 5))}});
    // Carried through both loops: the menu pastes bring it to 1 and 2, the double clicks to 3 and
    // 4. The clipboard is filled only once, so each paste must also leave the image there for the
    // next.
    std::size_t expected = 0;
    for (ProductNavigationSection section :
         {ProductNavigationSection::start, ProductNavigationSection::image}) {
        pasteFromEditMenu(section);
        ASSERT_TRUE(settle());
        EXPECT_EQ(app().documentRegistry().documents().size(), ++expected);
    }
    EXPECT_TRUE(shell.alerts.empty());

    for (ProductNavigationSection section :
         {ProductNavigationSection::start, ProductNavigationSection::image}) {
        showPage(section);
        // Large enough for the button to lie inside the visible part of the page. A real mouse
        // event reaches only what is on screen, which visibleRegion confirms below.
        app().home()->resize(1400, 1000);
        QCoreApplication::processEvents();
        ActionButton* paste = nullptr;
        for (ActionButton* button : app().home()->findChildren<ActionButton*>())
            if (button->title() == QLatin1String("Paste image") && button->isVisibleTo(app().home()))
                paste = button;
        ASSERT_NE(paste, nullptr);
        paste->window()->show();
        QCoreApplication::processEvents();
        ASSERT_FALSE(paste->visibleRegion().isEmpty());
        // As the window system delivers it: press, release, press, release.
        QWidget* window = paste->window();
        window->show();
        // The native window exists only once the widget has been shown, and the click goes to that
        // window, so it must be exposed first.
        ASSERT_TRUE(
            spinUntil([window] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
        // The event goes to the window and not to the button, so the button's centre is converted
        // to window coordinates. Two presses may add only one document.
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {},
                           paste->mapTo(window, paste->rect().center()));
        ASSERT_TRUE(settle());
        EXPECT_EQ(app().documentRegistry().documents().size(), ++expected);
    }
}

} // namespace
} // namespace zavo::test
