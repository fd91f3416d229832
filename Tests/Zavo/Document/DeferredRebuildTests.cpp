#include "../Shell/ShellTestSupport.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "CanvasHistoryTestSupport.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// A document whose window holds a text field with the keyboard, where an input method composes.
struct Composing {
    Composing() {
        QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        document = shell.app().openings().openImageDocument(image, QStringLiteral("/tmp/shot.png"));
        field = new QLineEdit(document->window());
        field->setFocus();
    }
    ~Composing() {
        for (ImageDocument* open : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete open;
    }
    void preedit(const QString& text, const QString& commit = {}) {
        QInputMethodEvent event(text, {});
        event.setCommitString(commit);
        QCoreApplication::sendEvent(field, &event);
    }
    void drawMark() {
        ASSERT_TRUE(
            document->model().commit(adding(document->model().scene(), markAt(Tool::rectangle, 20, 20))));
    }
    void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    ShellFixture shell;
    QPointer<ImageDocument> document;
    QPointer<QLineEdit> field;
};

TEST(DeferredRebuild, WaitsForTheCompositionToEndAndRunsOnce) {
    // However the composition ends (committed, or the keyboard leaves the field), the rebuilds and tool-row
    // refreshes asked for meanwhile come to one rebuild afterwards.
    const std::vector<std::pair<const char*, std::function<void(Composing&)>>> endings = {
        {"committed",
         [](Composing& c) {
             c.preedit({}, QStringLiteral("你"));
         }},
        {"keyboard left",
         [](Composing& c) {
             QFocusEvent leave(QEvent::FocusOut, Qt::MouseFocusReason);
             QCoreApplication::sendEvent(c.field, &leave);
         }},
    };
    for (const auto& [name, end] : endings) {
        Composing c;
        const int rebuilds = c.document->rebuilds();
        const int refreshes = c.document->toolRowRefreshes();
        c.preedit(QStringLiteral("ni"));
        ASSERT_TRUE(c.document->canvas().hasMarkedFieldText()) << name;

        c.document->rebuildUI();
        c.document->refreshCommandTools();
        c.drawMark(); // the first object would replace the tool row
        c.settle();
        EXPECT_EQ(c.document->rebuilds(), rebuilds) << name;
        EXPECT_EQ(c.document->toolRowRefreshes(), refreshes) << name;
        EXPECT_TRUE(c.document->deferredUIRebuild()) << name;
        EXPECT_TRUE(c.field) << name;

        end(c);
        EXPECT_FALSE(c.document->canvas().hasMarkedFieldText()) << name;
        EXPECT_EQ(c.document->rebuilds(), rebuilds) << name << ": not before the next turn";
        c.settle();
        EXPECT_EQ(c.document->rebuilds(), rebuilds + 1) << name;
        EXPECT_FALSE(c.document->deferredUIRebuild()) << name;
        // Later ends of editing find nothing deferred.
        c.preedit(QStringLiteral("a"));
        c.preedit({}, QStringLiteral("a"));
        c.settle();
        EXPECT_EQ(c.document->rebuilds(), rebuilds + 1) << name;
    }
}

TEST(DeferredRebuild, RebuildsAtOnceWithoutAComposition) {
    Composing c;
    const int rebuilds = c.document->rebuilds();
    c.field->setText(QStringLiteral("typed, not composed"));
    c.document->rebuildUI();
    EXPECT_EQ(c.document->rebuilds(), rebuilds + 1);
    EXPECT_FALSE(c.document->deferredUIRebuild());
}

TEST(DeferredRebuild, AWindowClosedBeforeTheDeferredRebuildRunsSkipsIt) {
    Composing c;
    c.preedit(QStringLiteral("ni"));
    c.document->rebuildUI();
    ASSERT_TRUE(c.document->deferredUIRebuild());
    const int rebuilds = c.document->rebuilds();
    c.preedit({}, QStringLiteral("你"));
    c.document->closeDirectly();
    ASSERT_FALSE(c.document->isOpen());
    // The rebuild's turn comes before the closed document is released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    ASSERT_TRUE(c.document);
    EXPECT_EQ(c.document->rebuilds(), rebuilds);
    c.settle();
    EXPECT_FALSE(c.document);
    EXPECT_TRUE(c.shell.app().documentRegistry().imageDocuments().isEmpty());
}

TEST(DeferredRebuild, AnotherCompositionStillOpenKeepsWaiting) {
    // The field's editing ended, but by the next turn a composition is open again: no rebuild yet.
    Composing c;
    c.preedit(QStringLiteral("ni"));
    c.document->rebuildUI();
    const int rebuilds = c.document->rebuilds();
    c.preedit({}, QStringLiteral("你"));
    c.preedit(QStringLiteral("hao"));
    c.settle();
    EXPECT_EQ(c.document->rebuilds(), rebuilds);
    EXPECT_TRUE(c.document->deferredUIRebuild());
    c.preedit({}, QStringLiteral("好"));
    c.settle();
    EXPECT_EQ(c.document->rebuilds(), rebuilds + 1);
}

TEST(DeferredRebuild, CountsCompositionsInTheCanvasesAuxiliaryWindowsOnly) {
    // A field of an auxiliary window that edits this canvas (style panel, image frame...) defers the
    // rebuild; a field of an unrelated window does not.
    for (const bool registered : {true, false}) {
        Composing c;
        c.document->window()->show();
        QWidget auxiliary;
        auto* field = new QLineEdit(&auxiliary);
        field->setFocus();
        if (registered) {
            ASSERT_TRUE(EditingAuxiliaryPresentation::present(&auxiliary, c.document->window(),
                                                              &c.document->canvas(), true));
        }
        QInputMethodEvent composing(QStringLiteral("ni"), {});
        QCoreApplication::sendEvent(field, &composing);
        const int rebuilds = c.document->rebuilds();
        c.document->rebuildUI();
        EXPECT_EQ(c.document->deferredUIRebuild(), registered);
        EXPECT_EQ(c.document->rebuilds(), registered ? rebuilds : rebuilds + 1);
    }
}

} // namespace
} // namespace zavo::test
