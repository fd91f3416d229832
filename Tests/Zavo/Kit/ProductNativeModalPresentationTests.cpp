#include "../Shell/ShellTestSupport.h"
#include "Desktop/WindowLevel.h"
#include "Kit/FileDialogTypes.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Kit/QtTextTranslations.h"

#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QImage>
#include <QListView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace zavo {
namespace {

using platform::WindowLevel;
using Modal = ProductNativeModalPresentation;

std::unique_ptr<QWidget> floating(int level) {
    auto window = std::make_unique<QWidget>();
    window->resize(50, 50);
    WindowLevel::set(window.get(), level);
    window->show();
    return window;
}

TEST(ProductNativeModalPresentation, LowersFloatingWindowsAndRestoresThemAfterTheOutermostModal) {
    test::ensureWidgetApplication();
    auto overlay = floating(WindowLevel::capturePanel);
    auto toolbar = floating(WindowLevel::popUpMenu);
    auto hidden = floating(WindowLevel::modalPanel);
    auto plain = floating(WindowLevel::normal);

    const int result = Modal::withModal(nullptr, [&] {
        EXPECT_EQ(Modal::depth(), 1);
        EXPECT_EQ(WindowLevel::of(overlay.get()), WindowLevel::normal);
        EXPECT_EQ(WindowLevel::of(toolbar.get()), WindowLevel::normal);
        EXPECT_FALSE(overlay->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        auto late = floating(WindowLevel::capturePanel);
        Modal::withModal(nullptr, [&] {
            EXPECT_EQ(Modal::depth(), 2);
            // Lowered by the inner modal; the outer one's remembered levels stay as they were.
            EXPECT_EQ(WindowLevel::of(late.get()), WindowLevel::normal);
            return 0;
        });
        EXPECT_EQ(Modal::depth(), 1);
        EXPECT_EQ(WindowLevel::of(overlay.get()), WindowLevel::normal);
        EXPECT_EQ(WindowLevel::of(late.get()), WindowLevel::normal);
        hidden->hide();
        late.reset(); // a lowered window that goes away is simply forgotten
        return 7;
    });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(Modal::depth(), 0);
    EXPECT_EQ(WindowLevel::of(overlay.get()), WindowLevel::capturePanel);
    EXPECT_TRUE(overlay->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(WindowLevel::of(toolbar.get()), WindowLevel::popUpMenu);
    EXPECT_EQ(WindowLevel::of(hidden.get()), WindowLevel::normal);
    EXPECT_EQ(WindowLevel::of(plain.get()), WindowLevel::normal);
}

// Notes whether a window was taken off the screen.
class HideWatch : public QObject {
public:
    bool hidden = false;
    bool eventFilter(QObject*, QEvent* event) override {
        hidden = hidden || event->type() == QEvent::Hide;
        return false;
    }
};

// An overlay holding the keyboard lends it to the dialogs and has it again on the turn after the last
// one ends (a dialog that follows at once keeps it); it stays on the screen meanwhile (taken off, it would
// come back without its grab). One gone meanwhile takes nothing back.
TEST(ProductNativeModalPresentation, AKeyboardGrabIsLentToTheDialogsAndTakenBackAfterTheLast) {
    test::ensureWidgetApplication();
    struct Case {
        const char* name;
        bool hiddenDuringDialog;
    };
    for (const Case c : {Case{"stays", false}, Case{"hidden meanwhile", true}}) {
        SCOPED_TRACE(c.name);
        auto overlay = floating(WindowLevel::capturePanel);
        HideWatch watch;
        overlay->installEventFilter(&watch);
        overlay->grabKeyboard();
        ASSERT_EQ(QWidget::keyboardGrabber(), overlay.get());
        Modal::withModal(nullptr, [&] {
            EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
            Modal::withModal(nullptr, [&] { return 0; });
            QCoreApplication::processEvents();
            EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
            return 0;
        });
        Modal::withModal(nullptr, [&] {
            QCoreApplication::processEvents();
            EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
            if (c.hiddenDuringDialog)
                overlay->hide();
            return 0;
        });
        if (c.hiddenDuringDialog) {
            QCoreApplication::processEvents();
            EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
        } else {
            EXPECT_TRUE(test::spinUntil([&] { return QWidget::keyboardGrabber() == overlay.get(); }, 2000));
        }
        EXPECT_EQ(watch.hidden, c.hiddenDuringDialog);
        // A window hidden meanwhile is shown again by whoever hid it, at the level it is given then.
        EXPECT_EQ(WindowLevel::of(overlay.get()),
                  c.hiddenDuringDialog ? WindowLevel::normal : WindowLevel::capturePanel);
        overlay->releaseKeyboard();
    }
}

TEST(ProductNativeModalPresentation, ExcludesTheModalsOwnWindowAndEndsOnAThrowingBody) {
    test::ensureWidgetApplication();
    auto panel = floating(WindowLevel::modalPanel);
    EXPECT_THROW(Modal::withModal(panel.get(),
                                  [&]() -> int {
                                      EXPECT_EQ(WindowLevel::of(panel.get()), WindowLevel::modalPanel);
                                      throw std::runtime_error("dialog failed");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(Modal::depth(), 0);
}

TEST(ProductNativeModalPresentation, KeepBelowModalDoesNothingWithoutAModalAndKeepsTheFirstLevel) {
    test::ensureWidgetApplication();
    auto countdown = floating(WindowLevel::capturePanel);
    Modal::keepBelowModal(countdown.get(), WindowLevel::popUpMenu);
    EXPECT_EQ(WindowLevel::of(countdown.get()), WindowLevel::capturePanel);

    auto shownDuringModal = std::make_unique<QWidget>();
    Modal::withModal(nullptr, [&] {
        shownDuringModal->show();
        Modal::keepBelowModal(shownDuringModal.get(), WindowLevel::popUpMenu);
        Modal::keepBelowModal(shownDuringModal.get(), WindowLevel::capturePanel);
        EXPECT_EQ(WindowLevel::of(shownDuringModal.get()), WindowLevel::normal);
        return 0;
    });
    EXPECT_EQ(WindowLevel::of(shownDuringModal.get()), WindowLevel::popUpMenu);
}

TEST(ProductNativeModalPresentation, DeferredActionsRunAfterTheModalInOrderOnALaterTurn) {
    test::ensureWidgetApplication();
    std::vector<QString> ran;
    Modal::deferUntilFinished([&] { ran.push_back("now"); });
    EXPECT_EQ(ran, std::vector<QString>{"now"});
    ran.clear();

    Modal::withModal(nullptr, [&] {
        Modal::deferUntilFinished([&] { ran.push_back("A"); });
        Modal::withModal(nullptr, [&] {
            Modal::deferUntilFinished([&] { ran.push_back("B"); });
            return 0;
        });
        EXPECT_TRUE(ran.empty()); // the inner modal's end releases nothing
        return 0;
    });
    EXPECT_TRUE(ran.empty()); // not inside the modal's end either
    ASSERT_TRUE(test::spinUntil([&] { return ran.size() == 2; }, 2000));
    EXPECT_EQ(ran, (std::vector<QString>{"A", "B"}));
}

TEST(ProductNativeModalPresentation, ForeignModalDialogHoldsDeferredWorkUntilItCloses) {
    test::ensureWidgetApplication();
    bool ran = false;
    QDialog foreign;
    QTimer::singleShot(0, &foreign, [&] {
        Modal::deferUntilFinished([&] { ran = true; });
        QTimer::singleShot(3 * Modal::retryMilliseconds, &foreign, [&] {
            EXPECT_FALSE(ran);
            foreign.accept();
        });
    });
    foreign.exec();
    // Once the dialog is gone the next retry may already have run the work, even before exec returns.
    EXPECT_TRUE(test::spinUntil([&] { return ran; }, 2000));
}

TEST(ProductNativeModalPresentation, SavePanelEndsAtOnceWhenItsSourceClosesAndGetsItsPlaceBack) {
    test::ensureWidgetApplication();
    QWidget formerParent;
    QWidget source;
    source.resize(300, 200);
    source.show();
    auto* panel = new QFileDialog(&formerParent);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    WindowLevel::set(panel, WindowLevel::capturePanel);

    bool attached = false;
    bool endedAtOnce = false;
    QTimer::singleShot(0, panel, [&] {
        attached = panel->parentWidget() == &source && WindowLevel::of(panel) == WindowLevel::modalPanel &&
                   Modal::depth() == 1;
        source.close();
        endedAtOnce = !panel->isVisible();
    });
    const int response = Modal::runProductSavePanel(panel, &source);
    EXPECT_TRUE(attached);
    EXPECT_TRUE(endedAtOnce);
    EXPECT_EQ(response, QDialog::Rejected);
    EXPECT_EQ(Modal::depth(), 0);
    EXPECT_EQ(panel->parentWidget(), &formerParent);
    EXPECT_EQ(WindowLevel::of(panel), WindowLevel::capturePanel);
}

// A save dialog given only a file name opens in Pictures, not in the program's working folder, and the
// next one where the user saved last.
TEST(ProductNativeModalPresentation, SavePanelOpensInPicturesAndThenWhereTheUserLastSaved) {
    test::ensureWidgetApplication();
    QTemporaryDir chosen;
    ASSERT_TRUE(chosen.isValid());
    const QString pictures = Modal::saveFolder(
        QString(), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), QDir::homePath());
    QStringList opened;
    QStringList names;
    for (const QString& answer : {chosen.filePath("first.png"), chosen.filePath("second.png")}) {
        QFileDialog panel;
        panel.setOption(QFileDialog::DontUseNativeDialog);
        panel.setAcceptMode(QFileDialog::AcceptSave);
        panel.selectFile(QStringLiteral("shot.png"));
        QTimer::singleShot(0, &panel, [&, answer] {
            opened << panel.directory().absolutePath();
            names << QFileInfo(panel.selectedFiles().value(0)).fileName();
            panel.selectFile(answer);
            static_cast<QDialog&>(panel).accept();
        });
        EXPECT_EQ(Modal::runProductSavePanel(&panel), QDialog::Accepted);
    }
    EXPECT_EQ(opened, (QStringList{pictures, chosen.path()}));
    EXPECT_EQ(names, (QStringList{"shot.png", "shot.png"}));

    // The last folder while it exists, else Pictures while it exists, else home.
    EXPECT_EQ(Modal::saveFolder(chosen.path(), "/no/such/pictures", "/home/u"), chosen.path());
    EXPECT_EQ(Modal::saveFolder("/gone", chosen.path(), "/home/u"), chosen.path());
    EXPECT_EQ(Modal::saveFolder("/gone", "/no/such/pictures", "/home/u"), "/home/u");
}

// A file dialog never reads a file to tell its type: reading a file that does not answer (the kernel's
// log, to the superuser) froze the dialog while the user typed its folder's name.
TEST(FileDialogTypes, EveryFileDialogTellsAFileByItsNameWithoutReadingIt) {
    test::ensureWidgetApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(folder.filePath("unnamed"), "PNG"));
    ASSERT_TRUE(image.save(folder.filePath("shot.png"), "PNG"));
    const QFileInfo unnamed(folder.filePath("unnamed"));
    const QFileInfo named(folder.filePath("shot.png"));
    const QFileInfo directory(folder.path());

    // Qt's own provider reads the start of a file whose name says nothing.
    const QFileIconProvider reading;
    ASSERT_EQ(reading.type(unnamed), reading.type(named));
    const NameOnlyFileIconProvider byName;
    EXPECT_NE(byName.type(unnamed), reading.type(named));
    EXPECT_EQ(byName.type(named), reading.type(named));
    EXPECT_EQ(byName.type(directory), reading.type(directory));

    // Dialogs built anywhere in the program get it before they first show.
    const FileDialogTypes types;
    QFileDialog panel;
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.show();
    EXPECT_NE(dynamic_cast<NameOnlyFileIconProvider*>(panel.iconProvider()), nullptr);
}

// Qt's file dialog gives its sidebar one width in every language; the places keep their whole names
// ("Computer" in Thai was cut to its first letters).
TEST(FileDialogTypes, TheSidebarShowsWholePlaceNamesInEveryLanguage) {
    test::ensureWidgetApplication();
    Localizer localizer;
    QtTextTranslations texts(localizer);
    const FileDialogTypes types;
    for (const LocaleChoice language : {LocaleChoice::english, LocaleChoice::chinese, LocaleChoice::thai}) {
        SCOPED_TRACE(int(language));
        localizer.setChoice(language);
        texts.apply();
        QFileDialog panel;
        panel.setOption(QFileDialog::DontUseNativeDialog);
        panel.setAttribute(Qt::WA_DontShowOnScreen);
        panel.show();
        QCoreApplication::processEvents();
        auto* sidebar = panel.findChild<QListView*>(QStringLiteral("sidebar"));
        ASSERT_NE(sidebar, nullptr);
        ASSERT_GT(sidebar->model()->rowCount(), 0);
        EXPECT_GE(sidebar->viewport()->width(), sidebar->sizeHintForColumn(0));
        panel.close();
    }
    localizer.setChoice(LocaleChoice::english);
    texts.apply();
}

} // namespace
} // namespace zavo
