#include "../Shell/ShellTestSupport.h"
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "Capture/CaptureResultPanel.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Shell/CaptureResults.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// A result panel with a text field of its own that has the keyboard, where an input method composes.
struct ComposingPanel {
    ComposingPanel() {
        view = present(Qt::darkGreen);
        field = new QLineEdit(view.data());
        field->show();
        field->setFocus();
    }
    ~ComposingPanel() {
        if (shell.app().results().resultPanel())
            shell.app().results().dismissResult(shell.app().results().resultPanel());
        settle();
    }
    CaptureResultEditingView* present(QColor colour) {
        QImage base(400, 300, QImage::Format_ARGB32_Premultiplied);
        base.fill(colour);
        shell.app().results().presentResult(CaptureResult{base, Scene(), Size{400, 300}, base, std::nullopt});
        auto* panel = qobject_cast<CaptureResultPanel*>(shell.app().results().resultPanel());
        return panel ? panel->content() : nullptr;
    }
    void preedit(const QString& text, const QString& commit = {}) {
        QInputMethodEvent event(text, {});
        event.setCommitString(commit);
        QCoreApplication::sendEvent(field, &event);
    }
    // Every way the panel asks for a new bar: a tool change, an edit of the scene.
    void askForRebuilds() {
        view->canvas().onToolChanged();
        ASSERT_TRUE(view->model().commit(adding(view->model().scene(), markAt(Tool::rectangle, 20, 20))));
    }
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    ShellFixture shell;
    QPointer<CaptureResultEditingView> view;
    QPointer<QLineEdit> field;
};

TEST(CaptureResultPanelRebuild, WaitsForTheCompositionToEndAndRunsOnceOnTheNextTurn) {
    const std::vector<std::pair<const char*, std::function<void(ComposingPanel&)>>> endings = {
        {"committed",
         [](ComposingPanel& c) {
             c.preedit({}, QStringLiteral("你"));
         }},
        {"keyboard left",
         [](ComposingPanel& c) {
             QFocusEvent leave(QEvent::FocusOut, Qt::MouseFocusReason);
             QCoreApplication::sendEvent(c.field, &leave);
         }},
    };
    for (const auto& [name, end] : endings) {
        ComposingPanel c;
        ASSERT_TRUE(c.view) << name;
        const int rebuilds = c.view->commandRebuilds();
        const QPointer<CommandPanelView> bar = c.view->commands();
        c.preedit(QStringLiteral("ni"));
        ASSERT_TRUE(c.view->canvas().hasMarkedFieldText()) << name;

        c.askForRebuilds();
        // Resizing the panel does not refit the canvas under the composition either.
        const double zoom = c.view->canvas().zoom();
        c.shell.app().results().resultPanel()->resize(500, 420);
        c.view->resize(500, 420);
        ComposingPanel::settle();
        EXPECT_EQ(c.view->canvas().zoom(), zoom) << name;
        EXPECT_EQ(c.view->commandRebuilds(), rebuilds) << name;
        EXPECT_EQ(c.view->commands(), bar.data()) << name;
        EXPECT_TRUE(c.view->deferredCommandRebuild()) << name;
        EXPECT_TRUE(c.field) << name;

        end(c);
        EXPECT_FALSE(c.view->canvas().hasMarkedFieldText()) << name;
        EXPECT_EQ(c.view->commandRebuilds(), rebuilds) << name << ": not before the next turn";
        ComposingPanel::settle();
        EXPECT_EQ(c.view->commandRebuilds(), rebuilds + 1) << name;
        EXPECT_FALSE(c.view->deferredCommandRebuild()) << name;
        EXPECT_NE(c.view->commands(), bar.data()) << name;
        // Later ends of editing find nothing deferred.
        c.preedit(QStringLiteral("a"));
        c.preedit({}, QStringLiteral("a"));
        ComposingPanel::settle();
        EXPECT_EQ(c.view->commandRebuilds(), rebuilds + 1) << name;
    }
}

TEST(CaptureResultPanelRebuild, RunsOnlyWhileThePanelIsShownAndNoOtherCompositionIsOpen) {
    // Between the end of the composition and the deferred rebuild's turn, something else happens.
    const struct {
        const char* name;
        std::function<void(ComposingPanel&)> meanwhile;
        bool rebuiltLater;
    } cases[] = {
        {"cancelled", [](ComposingPanel& c) { c.view->cancel(); }, false},
        {"replaced by a newer result", [](ComposingPanel& c) { c.present(Qt::blue); }, false},
        {"composing again", [](ComposingPanel& c) { c.preedit(QStringLiteral("hao")); }, true},
    };
    for (const auto& row : cases) {
        ComposingPanel c;
        ASSERT_TRUE(c.view) << row.name;
        c.preedit(QStringLiteral("ni"));
        c.askForRebuilds();
        const int rebuilds = c.view->commandRebuilds();
        ASSERT_TRUE(c.view->deferredCommandRebuild()) << row.name;
        c.preedit({}, QStringLiteral("你"));
        row.meanwhile(c);
        // The rebuild's turn comes before a dismissed view is released.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        ASSERT_TRUE(c.view) << row.name;
        EXPECT_EQ(c.view->commandRebuilds(), rebuilds) << row.name;
        if (!row.rebuiltLater)
            continue;
        EXPECT_TRUE(c.view->deferredCommandRebuild()) << row.name;
        c.preedit({}, QStringLiteral("好"));
        ComposingPanel::settle();
        EXPECT_EQ(c.view->commandRebuilds(), rebuilds + 1) << row.name;
    }
}

// The interface's type sizes are logical pixels, as the command buttons' are: the heading (12) and the
// task row's "Screenshot ready" (11) stay smaller than the buttons' 13, in every language. Sized in
// points they came out near 15 and pushed the label past the end of its row.
TEST(CaptureResultPanelRebuild, TheHeadingAndReadyLabelAreSmallerThanTheCommands) {
    for (const LocaleChoice language : {LocaleChoice::english, LocaleChoice::chinese, LocaleChoice::thai}) {
        ComposingPanel c;
        ASSERT_TRUE(c.view);
        c.shell.localizer.setChoice(language);
        c.shell.app().notifications().post(QString::fromLatin1(KitKeys::interfaceLanguageDidChange));
        ComposingPanel::settle();
        auto* ready = c.view->commands()->findChild<QLabel*>(QStringLiteral("capture-result-ready"));
        auto* heading = c.view->findChild<QLabel*>(QStringLiteral("capture-result-heading"));
        auto* more = c.view->commands()->findChild<ActionButton*>(QStringLiteral("task-more"));
        ASSERT_TRUE(ready && heading && more);
        const int command = QFontMetrics(more->font()).height();
        EXPECT_LT(QFontMetrics(ready->font()).height(), command) << ready->text().toStdString();
        EXPECT_LT(QFontMetrics(heading->font()).height(), command) << heading->text().toStdString();
        EXPECT_LE(ready->sizeHint().height(), more->sizeHint().height());
    }
}

TEST(CaptureResultPanelRebuild, ALanguageChangeRebuildsTheTextsAndKeepsTheCanvasFocus) {
    ComposingPanel c;
    ASSERT_TRUE(c.view);
    NotificationCenter& center = c.shell.app().notifications();
    c.view->canvas().setFocus();
    c.shell.localizer.setChoice(LocaleChoice::chinese);
    const int rebuilds = c.view->commandRebuilds();
    center.post(QString::fromLatin1(KitKeys::interfaceLanguageDidChange));
    EXPECT_EQ(c.view->commandRebuilds(), rebuilds + 1);
    auto* heading = c.view->findChild<QLabel*>(QStringLiteral("capture-result-heading"));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text(), "截图已就绪");
    // The bar's own label and the Save button's names are the new language's too.
    QStringList labels;
    for (const QLabel* label : c.view->commands()->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("截图已就绪")) << labels.join(", ").toStdString();
    ActionButton* save = c.view->commands()->findChild<ActionButton*>(QStringLiteral("capture-result-save"));
    ASSERT_TRUE(save);
    EXPECT_EQ(save->accessibleName(), "保存…");
    EXPECT_EQ(c.view->window()->focusWidget(), &c.view->canvas());

    // The toolbar preferences rebuild the bar the same way; a composition makes it wait.
    center.post(QString::fromLatin1(KitKeys::annotationToolbarPreferencesDidChange));
    EXPECT_EQ(c.view->commandRebuilds(), rebuilds + 2);
    c.field->setFocus();
    c.preedit(QStringLiteral("ni"));
    center.post(QString::fromLatin1(KitKeys::interfaceLanguageDidChange));
    EXPECT_EQ(c.view->commandRebuilds(), rebuilds + 2);
    EXPECT_TRUE(c.view->deferredCommandRebuild());
    c.preedit({}, QStringLiteral("你"));
    ComposingPanel::settle();
    EXPECT_EQ(c.view->commandRebuilds(), rebuilds + 3);

    // A dismissed panel no longer follows.
    QPointer<CaptureResultEditingView> gone(c.view);
    c.shell.app().results().dismissResult(c.shell.app().results().resultPanel());
    center.post(QString::fromLatin1(KitKeys::interfaceLanguageDidChange));
    if (gone) {
        EXPECT_EQ(gone->commandRebuilds(), rebuilds + 3);
    }
}

} // namespace
} // namespace zavo::test

namespace zavo::test {
namespace {

// At the size the panel opens with, and on a narrower panel, "Screenshot ready" is whole at the end of
// its scrolling row in every language: where the row is short of room its spacing closes up, then the
// label takes two lines no taller than the row's buttons.
TEST(CaptureResultPanelRebuild, TheReadyLabelIsWholeAtTheOpeningSizeAndNarrower) {
    for (const LocaleChoice language : {LocaleChoice::english, LocaleChoice::chinese, LocaleChoice::thai}) {
        for (const int narrower : {0, 120}) {
            ComposingPanel c;
            ASSERT_TRUE(c.view);
            c.shell.localizer.setChoice(language);
            // The row's buttons translate through the kit's services: in this language too.
            const KitServices kit = KitServices::current();
            KitServices translated = kit;
            translated.localizer = &c.shell.localizer;
            KitServices::install(translated);
            struct Restore {
                KitServices kit;
                ~Restore() { KitServices::install(kit); }
            } restore{kit};
            c.shell.app().notifications().post(QString::fromLatin1(KitKeys::interfaceLanguageDidChange));
            QWidget* panel = c.view->window();
            panel->resize(panel->width() - narrower, panel->height());
            for (int turn = 0; turn < 4; ++turn)
                ComposingPanel::settle();
            auto* ready = c.view->commands()->findChild<QLabel*>(QStringLiteral("capture-result-ready"));
            auto* more = c.view->commands()->findChild<ActionButton*>(QStringLiteral("task-more"));
            ASSERT_TRUE(ready && more);
            QWidget* ancestor = ready->parentWidget();
            while (ancestor && !qobject_cast<AnnotationCommandScrollView*>(ancestor))
                ancestor = ancestor->parentWidget();
            auto* row = qobject_cast<AnnotationCommandScrollView*>(ancestor);
            ASSERT_TRUE(row);
            const QRect area(ready->mapTo(row->viewport(), QPoint()), ready->size());
            const std::string shown = ready->text().toStdString() + " " + std::to_string(narrower);
            EXPECT_TRUE(row->viewport()->rect().contains(area))
                << shown << " at " << area.x() << "+" << area.width() << " of " << row->viewport()->width();
            EXPECT_GE(ready->width(), ready->sizeHint().width()) << shown;
            EXPECT_LE(ready->sizeHint().height(), more->sizeHint().height()) << shown;
        }
    }
}

} // namespace
} // namespace zavo::test
