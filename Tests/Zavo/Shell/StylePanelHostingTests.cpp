#include "Canvas/CanvasView.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Kit/ActionButton.h"
#include "Properties/AnnotationPropertyBar.h"
#include "Properties/StylePanel.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QSet>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// A shown document of the program with two numbered arrows, whose style panel is opened from its
// property bar while numbered arrows are drawn.
struct NumberedDocument {
    NumberedDocument() {
        QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        document = shell.app().openings().openImageDocument(image, QStringLiteral("/tmp/numbered.png"));
        document->window()->show();
        SceneModel& model = document->model();
        InkStyle style = model.style();
        style.arrowKind = ArrowKind::numbered;
        Scene scene = model.scene();
        scene.updateMarks([&](MarkList& marks) {
            marks.append(Mark(Tool::arrow, {Point{10, 10}, Point{60, 40}}, QString(), style, 5));
            marks.append(Mark(Tool::arrow, {Point{10, 60}, Point{60, 90}}, QString(), style, 9));
        });
        EXPECT_TRUE(model.commit(scene));
        model.selectTool(Tool::arrow);
        model.setStyle(style);
    }
    ~NumberedDocument() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window != document->window())
                window->close();
        spinUntil([] { return false; }, 30);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (ImageDocument* open : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete open;
    }

    StylePanel* openStylePanel() {
        EXPECT_TRUE(showCanvasStyle(document->canvas(), false));
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<StylePanel*>(window); panel && panel->isVisible())
                return panel;
        return nullptr;
    }
    QStringList toastTexts() const {
        QStringList texts;
        for (const auto& shown : shell.toasts.shown)
            texts.append(shown.text);
        return texts;
    }
    QList<std::int64_t> arrowNumbers() const {
        QList<std::int64_t> numbers;
        for (const Mark& mark : document->model().scene().marks())
            numbers.append(mark.number);
        return numbers;
    }

    ShellFixture shell;
    ImageDocument* document = nullptr;
};

// "Renumber arrows" takes what is typed in the task's fields first: with nothing pending, or once a typed
// number has been let go, it renumbers as one action and tells the next number; a refused value still
// typed in a field keeps the arrows, says nothing and leaves the field being edited.
TEST(StylePanelHosting, RenumberingArrowsFinishesTheFieldsAndTellsTheNextNumber) {
    struct Case {
        const char* name;
        const char* typed; // in the panel's "Next number" field, which keeps the keyboard; none: untouched
        QList<std::int64_t> numbers;
        QStringList recorded; // names of the history actions the click adds, oldest first
        QStringList toasts;
    };
    const Case cases[] = {
        {"nothing pending",
         nullptr,
         {1, 2},
         {QStringLiteral("Renumber")},
         {QStringLiteral("Arrows renumbered. Next number: 3")}},
        // The typed restart is taken first, as its own action, then the arrows are renumbered.
        {"number typed",
         "7",
         {1, 2},
         {QStringLiteral("Numbering"), QStringLiteral("Renumber")},
         {QStringLiteral("Arrows renumbered. Next number: 3")}},
        {"refused value typed", "abc", {5, 9}, {}, {}},
    };
    for (const Case& c : cases) {
        NumberedDocument fixture;
        StylePanel* panel = fixture.openStylePanel();
        ASSERT_TRUE(panel) << c.name;
        auto* start = panel->findChild<QLineEdit*>(QStringLiteral("property-arrow-start"));
        ASSERT_TRUE(start) << c.name;
        if (c.typed) {
            start->setFocus();
            start->setText(QString::fromLatin1(c.typed));
        }
        QSet<QUuid> before;
        for (const HistoryRecord& record : fixture.document->history().records())
            before.insert(record.id());
        auto* renumber = panel->findChild<ActionButton*>(QStringLiteral("property-arrow-renumber"));
        ASSERT_TRUE(renumber) << c.name;
        renumber->performClick();
        spinUntil([] { return false; }, 30);

        EXPECT_EQ(fixture.arrowNumbers(), c.numbers) << c.name;
        QStringList recorded;
        for (const HistoryRecord& record : fixture.document->history().records())
            if (!before.contains(record.id()))
                recorded.append(QString::fromStdString(record.action.name));
        EXPECT_EQ(recorded, c.recorded) << c.name;
        EXPECT_EQ(fixture.toastTexts(), c.toasts) << c.name;
        if (c.recorded.isEmpty()) {
            EXPECT_EQ(panel->focusWidget(), start) << c.name;
        }
    }
}

} // namespace
} // namespace zavo::test
