/*
 * Checks the canvas's context menu in two layers. The first test feeds states straight into the
 * planning step and compares the titles it returns, with no widget involved. The fixture tests go
 * through a real canvas: prepareContextMenu may change the selection and yields a plan,
 * makeContextMenu turns that plan into a QMenu, and triggering an action changes the model or the
 * canvas. Since the click itself can alter the selection, the tests choose their points with care
 * and check the model's selection afterwards.
 */
#include "CanvasTestSupport.h"
#include "Localization/Localizer.h"

#include <QAction>
#include <QBuffer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

namespace zavo::test {
namespace {

using Plan = CanvasContextMenuPlan;

// A dash stands for a separator. The list has 11 entries, so sticker items added after it start at
// index 11 with their own separator, and the lock item sits at index 12.
const QStringList objectCommands{"Copy",          "Duplicate",      "Delete",       "-", "Bring forward",
                                 "Send backward", "Bring to front", "Send to back", "-", "Copy style",
                                 "Paste style"};

// Joins the parts in order and adds no separators itself, so a dash between groups has to be part
// of one of the lists passed in.
QStringList concat(std::initializer_list<QStringList> parts) {
    QStringList all;
    for (const QStringList& part : parts)
        all += part;
    return all;
}

// A state built from the defaults by `change`.
Plan::State with(const std::function<void(Plan::State&)>& change) {
    Plan::State state;
    change(state);
    return state;
}

TEST(CanvasContextMenuPlan, ItemsFollowTheCanvasState) {
    using S = Plan::State;
    using Stickers = QList<S::SelectedSticker>;
    // Written out in full because the extra item lands inside the first group, after Delete, where
    // joining lists end to end cannot put it.
    const QStringList withHorizontal{
        "Copy",          "Duplicate",     "Delete",         "Make horizontal", "-",
        "Bring forward", "Send backward", "Bring to front", "Send to back",    "-",
        "Copy style",    "Paste style"};
    const QStringList opacities{"25%", "50%", "75%", "100%"};
    // An empty `titles` means that no plan may be made at all, which differs from a plan without
    // items.
    const struct {
        const char* name;
        S state;
        std::optional<QStringList> titles;
    } cases[] = {
        {"plain", S{}, objectCommands},
        {"selection mode wins over everything", with([](S& s) {
             // The other two flags are set to show that they add nothing: neither the desktop
             // command nor the unfinished text changes the selection mode menu.
             s.selectionMode = true;
             s.desktopOperate = true;
             s.textFinished = false;
         }),
         QStringList{"Editing history", "Undo", "Redo", "Cancel"}},
        {"desktop commands come first", with([](S& s) { s.desktopOperate = s.desktopEndSession = true; }),
         concat({{"Switch to Operate", "End desktop annotation", "-"}, objectCommands})},
        {"only the end command", with([](S& s) { s.desktopEndSession = true; }),
         concat({{"End desktop annotation", "-"}, objectCommands})},
        {"unfinished text: no menu", with([](S& s) { s.textFinished = false; }), std::nullopt},
        {"unfinished text on a desktop overlay keeps the desktop commands", with([](S& s) {
             // Unfinished text removes the object commands but not the desktop ones, and with
             // nothing following them the trailing separator goes too.
             s.desktopOperate = s.desktopEndSession = true;
             s.textFinished = false;
         }),
         QStringList{"Switch to Operate", "End desktop annotation"}},
        {"region capture with a rectangle", with([](S& s) { s.regionCaptureWithSelection = true; }),
         concat({{"Adjust selection", "-"}, objectCommands})},
        {"a line that can be levelled", with([](S& s) { s.canMakeSelectedLineHorizontal = true; }),
         withHorizontal},
        {"mixed lock and capture", with([](S& s) {
             // Each pair is locked, then included in capture. A command turns to its opposite only
             // when all stickers agree: one unlocked sticker is enough for "Lock stickers", and
             // one excluded sticker is enough for "Include stickers in capture".
             s.selectedStickers = Stickers{{true, true}, {false, false}};
         }),
         concat({objectCommands, {"-", "Lock stickers", "Include stickers in capture"}, opacities})},
        {"all locked, all excluded", with([](S& s) {
             s.selectedStickers = Stickers{{true, false}, {true, false}};
         }),
         concat({objectCommands, {"-", "Unlock stickers", "Include stickers in capture"}, opacities})},
        {"one plain sticker", with([](S& s) {
             s.selectedStickers = Stickers{{false, true}};
         }),
         concat({objectCommands, {"-", "Lock stickers", "Exclude stickers from capture"}, opacities})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Plan> plan = Plan::make(c.state);
        // Stops the test on a mismatch, because the comparison below dereferences `c.titles`
        // whenever a plan exists.
        ASSERT_EQ(plan.has_value(), c.titles.has_value());
        if (plan) {
            EXPECT_EQ(plan->titles(), *c.titles);
        }
    }
    const std::optional<Plan> stickers = Plan::make(with([](S& s) {
        s.selectedStickers = Stickers{{false, true}};
    }));
    QList<double> values;
    // The titles are just text, so the numbers the items carry are checked separately. All four
    // values are exact in binary, which makes comparing doubles with == reliable here.
    for (const Plan::Item& item : stickers->items)
        if (item.command == Plan::Command::stickerOpacity)
            values << item.opacity;
    EXPECT_EQ(values, (QList<double>{0.25, 0.5, 0.75, 1.0}));
}

// Encodes a small red image in memory for use as sticker data. The buffer has to be open for
// writing before the image is saved into it.
QByteArray pngBytes() {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct ContextMenuFixture : CanvasFixture {
    InkStyle ink() const { return InkStyle(InkColor(0.2, 0.4, 0.9, 1), 4, 18, false, QString()); }
    // Commits the mark through the model, as its own step, and returns a copy whose id the tests
    // use to select it or to recognise it in the selection.
    Mark add(Tool tool, QList<Point> points) {
        Mark mark(tool, std::move(points), QString(), ink(), 1);
        Scene s = scene();
        s.updateMarks([&](MarkList& marks) { marks.append(mark); });
        EXPECT_TRUE(model.commit(s));
        return mark;
    }
    Sticker addSticker(Rect frame, bool locked, bool included) {
        Sticker sticker(pngBytes(), frame, 1, locked, included, true);
        Scene s = scene();
        s.updateStickers([&](QList<Sticker>& stickers) { stickers.append(sticker); });
        EXPECT_TRUE(model.commit(s));
        return sticker;
    }
    // The plan a secondary click at the logical point makes (zoom 1).
    QStringList menuAt(Point p) {
        const std::optional<Plan> plan = canvas->prepareContextMenu(QPointF(p.x, p.y));
        return plan ? plan->titles() : QStringList{"<none>"};
    }
    // Chooses the item titled `title` from the menu of a click at `p`, as the user would.
    void choose(Point p, const QString& title) {
        // Prepares a fresh plan rather than reusing one from menuAt, so the click at `p` can
        // change the selection before the command runs. The command then acts on that new
        // selection.
        const std::optional<Plan> plan = canvas->prepareContextMenu(QPointF(p.x, p.y));
        // A fatal assertion in a helper leaves only the helper; the calling test carries on with
        // its next line.
        ASSERT_TRUE(plan);
        std::unique_ptr<QMenu> menu(canvas->makeContextMenu(*plan));
        for (QAction* action : menu->actions())
            if (action->text() == title) {
                action->trigger();
                // Leaves after the first match, so the failure below is reached only when no item
                // has the title.
                return;
            }
        FAIL() << "no item " << title.toStdString();
    }
};

TEST_F(ContextMenuFixture, ClickChoosesWhatTheCommandsActOn) {
    // The later clicks hit the left edges of these outlines halfway down: (10, 25) for the first,
    // (100, 25) for the second and (10, 105) for the third. The point (180, 140) lies outside all
    // three.
    const Mark a = add(Tool::rectangle, {{10, 10}, {40, 40}});
    const Mark b = add(Tool::rectangle, {{100, 10}, {140, 40}});
    const Mark c = add(Tool::rectangle, {{10, 90}, {40, 120}});

    // Empty canvas, nothing selected: the object commands, nothing selected by the click.
    EXPECT_EQ(menuAt({180, 140}), objectCommands);
    EXPECT_TRUE(model.selected().isEmpty());

    // One object: the click selects it.
    EXPECT_EQ(menuAt({10, 25}), objectCommands);
    EXPECT_EQ(model.selected(), QSet<QUuid>{a.id});

    // Several selected: clicking one of them keeps all; clicking empty canvas keeps all; clicking an
    // unselected one replaces the selection.
    model.setSelected({a.id, b.id});
    // The titles are ignored; the call is made for what the click does to the selection.
    menuAt({100, 25});
    EXPECT_EQ(model.selected(), (QSet<QUuid>{a.id, b.id}));
    menuAt({180, 140});
    EXPECT_EQ(model.selected(), (QSet<QUuid>{a.id, b.id}));
    menuAt({10, 105});
    EXPECT_EQ(model.selected(), QSet<QUuid>{c.id});
}

TEST_F(ContextMenuFixture, SelectionModeMenuLeavesObjectsAlone) {
    const Mark a = add(Tool::rectangle, {{10, 10}, {40, 40}});
    canvas->setSelectionMode(true);
    int cancelled = 0;
    canvas->onCancelSelection = [&] {
        ++cancelled;
    };
    EXPECT_EQ(menuAt({10, 25}), (QStringList{"Editing history", "Undo", "Redo", "Cancel"}));
    // The click was on the rectangle's edge, which would select it outside selection mode.
    EXPECT_TRUE(model.selected().isEmpty());
    choose({10, 25}, "Cancel");
    EXPECT_FALSE(canvas->selectionMode());
    EXPECT_EQ(cancelled, 1);
    (void)a;
}

TEST_F(ContextMenuFixture, DesktopCommandsCallTheCallbackOfWhenTheMenuWasBuilt) {
    std::vector<std::string> calls;
    canvas->onDesktopOperate = [&] {
        calls.push_back("first operate");
    };
    canvas->onDesktopEndSession = [&] {
        calls.push_back("end");
    };
    // The plan and menu are made while the first callback is installed; replacing it afterwards
    // must not redirect the menu that already exists.
    const std::optional<Plan> plan = canvas->prepareContextMenu(QPointF(5, 5));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->titles().mid(0, 3), (QStringList{"Switch to Operate", "End desktop annotation", "-"}));
    std::unique_ptr<QMenu> menu(canvas->makeContextMenu(*plan));
    canvas->onDesktopOperate = [&] {
        calls.push_back("second operate");
    };
    // Actions follow the order of the plan's titles, so index 0 is the operate command and index 1
    // the end command.
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    EXPECT_EQ(calls, (std::vector<std::string>{"first operate", "end"}));
}

TEST_F(ContextMenuFixture, StickerCommandsActOnTheWholeSelectionAsOneActionEach) {
    const Sticker locked = addSticker(Rect(20, 20, 30, 30), true, true);
    const Sticker open = addSticker(Rect(80, 20, 30, 30), false, true);
    // The clicks at (180, 140) fall outside both frames, which end at x 50 and x 110, so this
    // selection of two survives every menu in the test.
    model.setSelected({locked.id, open.id});
    const QStringList titles = menuAt({180, 140});
    EXPECT_EQ(
        titles.mid(objectCommands.size()),
        (QStringList{"-", "Lock stickers", "Exclude stickers from capture", "25%", "50%", "75%", "100%"}));

    // Two stickers are selected but the count may rise by one, so the whole selection changes in a
    // single action.
    qsizetype before = actions();
    choose({180, 140}, "Lock stickers");
    EXPECT_EQ(actions(), before + 1);
    for (const Sticker& s : scene().stickers())
        EXPECT_TRUE(s.locked);
    EXPECT_EQ(menuAt({180, 140})[objectCommands.size() + 1], "Unlock stickers");

    choose({180, 140}, "Unlock stickers");
    // Counted again after unlocking, so the next comparison measures the opacity change alone.
    before = actions();
    choose({180, 140}, "50%");
    EXPECT_EQ(actions(), before + 1);
    choose({180, 140}, "Exclude stickers from capture");
    for (const Sticker& s : scene().stickers()) {
        // Checked after the capture command, which shows that excluding the stickers left the
        // opacity set before it intact.
        EXPECT_EQ(s.opacity, 0.5);
        EXPECT_FALSE(s.includedInCapture);
    }
    EXPECT_EQ(model.selected(), (QSet<QUuid>{locked.id, open.id}));
}

TEST_F(ContextMenuFixture, MakeHorizontalIsOfferedOnlyForALineThatCanBeLevelled) {
    const Mark slanted = add(Tool::line, {{20, 20}, {120, 60}});
    const Mark level = add(Tool::line, {{20, 100}, {120, 100}});
    model.setSelected({level.id});
    EXPECT_FALSE(menuAt({180, 140}).contains("Make horizontal"));
    model.setSelected({slanted.id});
    EXPECT_TRUE(menuAt({180, 140}).contains("Make horizontal"));
    choose({180, 140}, "Make horizontal");
    // The first point stays and the second takes its y while keeping its own x: (120, 60) becomes
    // (120, 20). The slanted line is at index 0 because it was added first.
    EXPECT_EQ(scene().marks()[0].points[1], (Point{120, 20}));
    EXPECT_FALSE(menuAt({180, 140}).contains("Make horizontal"));
}

TEST_F(ContextMenuFixture, AdjustSelectionFinishesPendingPropertyFieldsFirst) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(field);
    // The window becomes the canvas's Qt parent and would delete it on destruction, although the
    // fixture holds it as well. The canvas is therefore detached again at the end of the test,
    // before `window` goes out of scope.
    canvas->setParent(&window);
    int committed = 0;
    QObject::connect(field, &QLineEdit::editingFinished, [&] { ++committed; });
    canvas->setRegionCaptureMode(true);
    canvas->setSelectionRect(Rect(20, 20, 100, 80));
    // The rectangle is drawn; the user now annotates inside it.
    canvas->setSelectionMode(false);
    // The menu is built, then a property value is typed before its item is chosen.
    const auto chooseAdjustWhileTyping = [&] {
        const std::optional<Plan> plan = canvas->prepareContextMenu(QPointF(180, 140));
        ASSERT_TRUE(plan);
        std::unique_ptr<QMenu> menu(canvas->makeContextMenu(*plan));
        field->setFocus();
        // Sent as a key press so that the line edit treats the text as typed by the user, which
        // setting the text from code would not do.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
        QCoreApplication::sendEvent(field, &typed);
        EXPECT_TRUE(canvas->hasPendingPropertyField());
        for (QAction* action : menu->actions())
            if (action->text() == "Adjust selection")
                action->trigger();
    };

    // A field that refuses to let go keeps the canvas out of selection mode.
    field->setProperty(CanvasView::fieldRefusesLeavingProperty, true);
    chooseAdjustWhileTyping();
    EXPECT_FALSE(canvas->selectionMode());

    field->setProperty(CanvasView::fieldRefusesLeavingProperty, false);
    // Starts the count afresh, so the single commit expected below belongs to the second attempt.
    committed = 0;
    chooseAdjustWhileTyping();
    EXPECT_EQ(committed, 1);
    EXPECT_FALSE(canvas->hasPendingPropertyField());
    EXPECT_TRUE(canvas->selectionMode());
    // Hands the canvas back to the fixture alone before the window deletes its children.
    canvas->setParent(nullptr);
}

TEST_F(ContextMenuFixture, ObjectCommandsReachTheModel) {
    const Mark a = add(Tool::rectangle, {{10, 10}, {40, 40}});
    add(Tool::rectangle, {{100, 10}, {140, 40}});
    choose({10, 25}, "Bring to front");
    // The object in front comes last in this list, so the first rectangle must have moved behind
    // the second in the sequence.
    EXPECT_EQ(scene().orderedObjects().last().id(), a.id);
    choose({10, 25}, "Duplicate");
    EXPECT_EQ(scene().marks().size(), 3);
    const qsizetype count = scene().marks().size();
    // Clicking away from the drawn rectangles keeps the selection left by Duplicate. The count
    // falls from 3 to 2, so Delete removes one object.
    choose({180, 140}, "Delete");
    EXPECT_EQ(scene().marks().size(), count - 1);
}

TEST_F(ContextMenuFixture, TitlesAreTranslatedWhenTheMenuIsMade) {
    Localizer localizer;
    localizer.setChoice(LocaleChoice::chinese);
    canvas->localizer = &localizer;
    const std::optional<Plan> plan = canvas->prepareContextMenu(QPointF(5, 5));
    std::unique_ptr<QMenu> menu(canvas->makeContextMenu(*plan));
    // Separators count as actions too, so plan items and menu actions share their indexes; the
    // checks by index below depend on it.
    ASSERT_EQ(menu->actions().size(), plan->items.size());
    EXPECT_EQ(menu->actions()[0]->text(), localizer.string("Copy"));
    // The comparison before this would also pass if the localizer returned the English text, so
    // the title must differ from it as well.
    EXPECT_NE(menu->actions()[0]->text(), "Copy");
    EXPECT_TRUE(menu->actions()[3]->isSeparator());
    for (QAction* action : menu->actions())
        EXPECT_TRUE(action->isEnabled());
}

} // namespace
} // namespace zavo::test
