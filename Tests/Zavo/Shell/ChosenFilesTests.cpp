#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "ImageSamples.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "ShellTestSupport.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace zavo {
namespace {

using test::ShellFixture;
using test::spinUntil;

// The program as it runs, its workspace window in front, with an open dialog that behaves as one does
// under a window manager: it takes the keyboard while it is up, and when it has gone the keyboard comes
// back to the window that had it a moment later, not at once.
struct ChosenFiles {
    ChosenFiles() {
        shell.services.showsWindows = true;
        shell.services.openDialog = [this] {
            QPointer<QWidget> before = QApplication::activeWindow();
            {
                QDialog dialog;
                dialog.show();
                QApplication::setActiveWindow(&dialog);
                dialog.hide();
            }
            QApplication::setActiveWindow(nullptr);
            QTimer::singleShot(0, [before] {
                if (before)
                    QApplication::setActiveWindow(before);
            });
            if (afterChoosing)
                afterChoosing();
            return chosen;
        };
        EXPECT_TRUE(app().applicationDidFinishLaunching());
        spinUntil([] { return false; }, 100);
        app().showHome();
        QApplication::setActiveWindow(app().home());
    }
    ~ChosenFiles() {
        for (ImageDocument* open : QList<ImageDocument*>(app().documentRegistry().imageDocuments()))
            delete open;
    }
    AppController& app() { return shell.app(); }

    QString write(const QString& name, const QByteArray& content) {
        QFile file(shell.folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }
    QString picture(const QString& name) { return write(name, test::encoded(test::tracedImage(40, 30))); }

    // Chooses the files in the dialog and waits until each became a document or an alert.
    void open(QStringList files, std::size_t documents, std::size_t alerts) {
        chosen = std::move(files);
        app().files().openPanel();
        spinUntil(
            [&] {
                return app().documentRegistry().documents().size() >= documents &&
                       shell.alerts.size() >= alerts && app().operations().isEmpty();
            },
            5000);
        spinUntil([] { return false; }, 100);
    }

    QStringList toasts() const {
        QStringList texts;
        for (const auto& toast : shell.toasts.shown)
            texts << toast.text;
        return texts;
    }

    ShellFixture shell;
    QStringList chosen;
    std::function<void()> afterChoosing;
};

TEST(ChosenFiles, AGoodFileComesToTheFrontAndEachDamagedOneGetsItsOwnAlertNamingIt) {
    ChosenFiles f;
    const QString good = f.picture(QStringLiteral("ภาพ หน้าจอ 1.png"));
    f.open({good}, 1, 0);
    ASSERT_EQ(f.app().documentRegistry().imageDocuments().size(), 1);
    ImageDocument* document = f.app().documentRegistry().imageDocuments().front();
    EXPECT_EQ(document->name(), QStringLiteral("ภาพ หน้าจอ 1"));
    EXPECT_TRUE(document->window()->isVisible());
    EXPECT_TRUE(f.toasts().isEmpty()) << f.toasts().join(" / ").toStdString();
    EXPECT_TRUE(f.shell.alerts.empty());

    const QByteArray png = test::encoded(test::tracedImage(40, 30));
    const struct {
        const char* name;
        QByteArray content;
    } damaged[] = {
        {"truncated.png", png.left(png.size() / 2)},
        {"text.png", "this is text, not a picture"},
        {"nonsense.zavo", "garbage that is no package"},
        {"huge picture.png", test::pngHeaderOnly(20'000, 20'000)},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        f.shell.alerts.clear();
        f.shell.toasts.shown.clear();
        f.open({f.write(QString::fromUtf8(c.name), c.content)}, 1, 1);
        ASSERT_EQ(f.shell.alerts.size(), 1u);
        EXPECT_TRUE(f.shell.alerts[0].second.startsWith(QString::fromUtf8(c.name) + "\n\n"))
            << f.shell.alerts[0].second.toStdString();
        EXPECT_TRUE(f.toasts().isEmpty()) << f.toasts().join(" / ").toStdString();
        EXPECT_EQ(f.app().documentRegistry().documents().size(), 1u);
    }

    // Chosen, then gone before it was read; chosen together with a good one, which still comes forward.
    f.shell.alerts.clear();
    const QString gone = f.picture(QStringLiteral("gone.png"));
    f.afterChoosing = [gone] {
        QFile::remove(gone);
    };
    const QString second = f.picture(QStringLiteral("second.png"));
    f.open({gone, second}, 2, 1);
    ASSERT_EQ(f.shell.alerts.size(), 1u);
    EXPECT_TRUE(f.shell.alerts[0].second.startsWith("gone.png\n\n"));
    ASSERT_EQ(f.app().documentRegistry().imageDocuments().size(), 2);
    EXPECT_TRUE(f.app().documentRegistry().imageDocuments().back()->window()->isVisible());
    EXPECT_TRUE(f.toasts().isEmpty()) << f.toasts().join(" / ").toStdString();
}

// Files handed over (a second start) while an alert is up open once it has been answered: the good one
// comes forward, each damaged one gets an alert of its own that names it.
TEST(ChosenFiles, FilesHandedOverDuringAnAlertOpenOnceItIsAnswered) {
    ChosenFiles f;
    const QString text = f.write(QStringLiteral("text.png"), "text, not a picture");
    const QString good = f.picture(QStringLiteral("ภาพ หน้าจอ 2.png"));
    const QString nonsense = f.write(QStringLiteral("nonsense.zavo"), "garbage");
    QPointer<QWidget> home = f.app().home();
    QDialog alert;
    QTimer::singleShot(50, &alert, [&] {
        f.app().files().openFiles({text, good, nonsense});
        QTimer::singleShot(50, &alert, [&] {
            alert.accept();
            // The window manager gives the keyboard back a moment after the alert has gone.
            QApplication::setActiveWindow(nullptr);
            QTimer::singleShot(30, [home] {
                if (home)
                    QApplication::setActiveWindow(home);
            });
        });
    });
    ProductNativeModalPresentation::withModal(&alert, [&] {
        alert.show();
        QApplication::setActiveWindow(&alert);
        return alert.exec();
    });
    EXPECT_TRUE(f.app().documentRegistry().documents().empty());
    spinUntil(
        [&] {
            return f.app().documentRegistry().documents().size() == 1 && f.shell.alerts.size() == 2 &&
                   f.app().operations().isEmpty();
        },
        5000);
    spinUntil([] { return false; }, 100);
    ASSERT_EQ(f.shell.alerts.size(), 2u);
    EXPECT_TRUE(f.shell.alerts[0].second.startsWith("text.png\n\n"));
    EXPECT_TRUE(f.shell.alerts[1].second.startsWith("nonsense.zavo\n\n"));
    ASSERT_EQ(f.app().documentRegistry().imageDocuments().size(), 1);
    EXPECT_TRUE(f.app().documentRegistry().imageDocuments().front()->window()->isVisible());
    EXPECT_TRUE(f.toasts().isEmpty()) << f.toasts().join(" / ").toStdString();
}

} // namespace
} // namespace zavo
