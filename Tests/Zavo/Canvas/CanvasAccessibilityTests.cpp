/*
 * Checks how the canvas presents its drawing to assistive technology through Qt's accessibility
 * interfaces. Objects committed to the model appear as child buttons in layer order, and hiding
 * one or editing a text changes that list. Pressing a child goes back into the model, where it
 * selects the object and switches to the select tool. The tests address children by index, so they
 * rely on the fixed scene that SetUp builds: sticker, number, text, line.
 */
#include "CanvasTestSupport.h"
#include "Localization/Localizer.h"

#include <QAccessible>
#include <QBuffer>
#include <QKeyEvent>

namespace zavo::test {
namespace {

// Encodes a small green image as PNG in memory, since a sticker is built from encoded bytes and
// not from a QImage.
QByteArray pngBytes() {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Canvas with three marks and a sticker. The marks and the sticker's id are kept as members so
// that tests can name an object by its id as well as by its place.
struct AccessibilityFixture : CanvasFixture {
    InkStyle ink() const { return InkStyle(InkColor(0.2, 0.4, 0.9, 1), 3, 18, false, QString()); }
    // The number matters for the number tool: SetUp passes 3 and the label reads "Number 3".
    Mark mark(Tool tool, QList<Point> points, const QString& text = {}, std::int64_t number = 1) {
        return Mark(tool, std::move(points), text, ink(), number);
    }
    // Tests also call this by hand to start over within one test. The marks are then built anew,
    // so ids must be read from the members after the call and not kept from before.
    void SetUp() override {
        CanvasFixture::SetUp();
        numbered = mark(Tool::number, {{30, 30}}, {}, 3);
        text = mark(Tool::text, {{60, 60}}, "Hello");
        line = mark(Tool::line, {{10, 100}, {90, 120}});
        Sticker sticker(pngBytes(), Rect(120, 20, 40, 40), 1, false, true, true);
        // The sticker itself is local to this method; its id is what the selection checks need
        // later.
        stickerId = sticker.id;
        ASSERT_TRUE(model.commit(Scene({numbered, text, line}, {sticker})));
    }
    // Asks Qt at every call instead of keeping the pointer, so a test sees the interface as it is
    // after its last change.
    QAccessibleInterface* face() const { return QAccessible::queryAccessibleInterface(canvas.get()); }
    // Collects the children's names in index order, so one comparison covers the labels, the count
    // and the layer order.
    QStringList names() const {
        QStringList list;
        QAccessibleInterface* root = face();
        for (int i = 0; i < root->childCount(); ++i)
            list << root->child(i)->text(QAccessible::Name);
        return list;
    }
    void hide(const QUuid& id) { ASSERT_TRUE(model.setObjectsVisible({id}, false)); }

    // Placeholders until SetUp assigns the real marks; these empty pen marks do not reach the
    // scene.
    Mark numbered = mark(Tool::pen, {});
    Mark text = mark(Tool::pen, {});
    Mark line = mark(Tool::pen, {});
    QUuid stickerId;
};

TEST_F(AccessibilityFixture, CanvasIsAGroupWithOneButtonPerVisibleObject) {
    QAccessibleInterface* root = face();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->role(), QAccessible::Grouping);
    EXPECT_EQ(root->text(QAccessible::Name), "Annotation canvas");
    ASSERT_EQ(root->childCount(), 4);
    // Layer order, bottom first: here the sticker lies below the marks.
    EXPECT_EQ(names(), (QStringList{"Sticker", "Number 3", "Text: Hello", "Line"}));
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface* child = root->child(i);
        EXPECT_EQ(child->role(), QAccessible::Button);
        // Parent and index must agree with the list in both directions, because a screen reader
        // walks up from a child as well as down from the canvas.
        EXPECT_EQ(child->parent(), root);
        EXPECT_EQ(root->indexOfChild(child), i);
        EXPECT_FALSE(child->state().disabled);
        EXPECT_FALSE(child->state().selected);
        EXPECT_EQ(child->text(QAccessible::Help),
                  "Press to select annotation. Tab and Shift-Tab move between annotations.");
    }
    // The same object keeps its element across queries.
    EXPECT_EQ(root->child(3), face()->child(3));
}

TEST_F(AccessibilityFixture, LabelsFollowTheInterfaceLanguage) {
    Localizer localizer;
    localizer.setChoice(LocaleChoice::thai);
    canvas->localizer = &localizer;
    // The labels are renewed on request, so this call follows the change of localizer.
    canvas->refreshAccessibilityLanguage();
    EXPECT_EQ(face()->text(QAccessible::Name), localizer.string("Annotation canvas"));
    EXPECT_EQ(names(), (QStringList{localizer.string("Sticker"), localizer.string("Number") + " 3",
                                    localizer.string("Text") + ": Hello", localizer.string("Line")}));
    // Guards the comparisons above: if the lookup merely returned its English key, both sides
    // would be equal and the test would pass without any translation.
    EXPECT_NE(names()[0], "Sticker");
}

TEST_F(AccessibilityFixture, HiddenObjectsLeaveAndComeBackAsNewElements) {
    // The id is taken while the line is visible, so that the test can look it up again after
    // hiding.
    const QAccessible::Id before = canvas->accessibleElement(line.id);
    ASSERT_EQ(face()->childCount(), 4);
    hide(line.id);
    EXPECT_EQ(names(), (QStringList{"Sticker", "Number 3", "Text: Hello"}));
    EXPECT_FALSE(canvas->accessibleMarks().contains(line.id));
    // Qt no longer knows the old id, so a client that kept it gets nothing instead of an element
    // for a hidden object.
    EXPECT_EQ(QAccessible::accessibleInterface(before), nullptr);
    ASSERT_TRUE(model.setObjectsVisible({line.id}, true));
    EXPECT_EQ(face()->childCount(), 4);
    EXPECT_TRUE(canvas->accessibleMarks().contains(line.id));
}

TEST_F(AccessibilityFixture, PressSelectsTheObjectAloneWithTheSelectTool) {
    // Starts with another tool and another object selected, so that both the switch of tool and
    // the replacing of the selection become visible.
    model.selectTool(Tool::pen);
    model.setSelected({numbered.id});
    int toolChanges = 0;
    canvas->onToolChanged = [&] {
        ++toolChanges;
    };
    // Index 3 is the line, the topmost object of the scene.
    QAccessibleInterface* element = face()->child(3);
    QAccessibleActionInterface* action = element->actionInterface();
    ASSERT_TRUE(action);
    EXPECT_EQ(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    action->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model.tool(), Tool::select);
    EXPECT_EQ(model.selected(), QSet<QUuid>{line.id});
    EXPECT_TRUE(element->state().selected);
    EXPECT_FALSE(face()->child(1)->state().selected);
    // One press reports the tool change once, although it changes the selection as well.
    EXPECT_EQ(toolChanges, 1);

    // Stickers and marks share one selection: pressing the sticker drops the line instead of
    // adding to it.
    face()->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model.selected(), QSet<QUuid>{stickerId});
}

// A canvas that takes no pointer input must not be changed through accessibility either. Its
// elements stay in the list but are disabled, and both the press action and the direct call leave
// the selection empty.
TEST_F(AccessibilityFixture, NoSelectionWhileTheCanvasTakesNoPointerInput) {
    const struct {
        const char* name;
        std::function<void(CanvasView&)> setUp;
    } cases[] = {
        {"selection chrome hidden",
         [](CanvasView& c) {
             c.showSelection = false;
         }},
        {"window lets the pointer through",
         [](CanvasView& c) {
             c.setWindowFlag(Qt::WindowTransparentForInput, true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives every case a fresh canvas, so the state set by the one before does not carry over.
        SetUp();
        c.setUp(*canvas);
        QAccessibleInterface* root = face();
        for (int i = 0; i < root->childCount(); ++i)
            EXPECT_TRUE(root->child(i)->state().disabled);
        root->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_FALSE(canvas->accessibilitySelect(line.id));
        EXPECT_TRUE(model.selected().isEmpty());
    }
    // On a canvas that does take input, a hidden object and an id that belongs to no object are
    // refused too.
    SetUp();
    hide(line.id);
    EXPECT_FALSE(canvas->accessibilitySelect(line.id));
    EXPECT_FALSE(canvas->accessibilitySelect(QUuid::createUuid()));
}

TEST_F(AccessibilityFixture, TextBeingEditedIsTheEditorChild) {
    // An existing text takes its own place in the order.
    // The frame around the edited text follows as a group of its own.
    canvas->beginText(text);
    // Four objects plus the frame. The editor replaces the text at index 2, between the number and
    // the line, and the frame comes last at index 4.
    ASSERT_EQ(face()->childCount(), 5);
    QAccessibleInterface* editor = face()->child(2);
    EXPECT_EQ(editor->role(), QAccessible::EditableText);
    EXPECT_EQ(editor->text(QAccessible::Name), "Annotation text");
    EXPECT_EQ(editor->text(QAccessible::Value), "Hello");
    EXPECT_EQ(face()->child(4)->role(), QAccessible::Grouping);
    canvas->cancelText();

    // A new text follows the objects.
    const Mark fresh = mark(Tool::text, {{150, 120}});
    canvas->beginText(fresh);
    // The new text is not in the model yet, so nothing is replaced: four objects, then the editor
    // at index 4 and the frame at index 5.
    ASSERT_EQ(face()->childCount(), 6);
    EXPECT_EQ(face()->child(4)->role(), QAccessible::EditableText);
    EXPECT_EQ(face()->child(5)->role(), QAccessible::Grouping);
    canvas->cancelText();
    // Cancelling removes both the editor and its frame and adds no object.
    EXPECT_EQ(face()->childCount(), 4);
}

TEST_F(AccessibilityFixture, TabSelectsThroughTheSameRoad) {
    model.selectTool(Tool::pen);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas.get(), &tab);
    // With nothing selected, Tab starts at the bottom of the layer order, which is the sticker,
    // and leaves the pen for the select tool just as a press does.
    EXPECT_EQ(model.selected(), QSet<QUuid>{stickerId});
    EXPECT_EQ(model.tool(), Tool::select);
}

} // namespace
} // namespace zavo::test
