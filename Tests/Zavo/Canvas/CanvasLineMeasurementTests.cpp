/*
 * Checks the measurement of a single line from the model through to the screen: its values, the
 * change notification, the badge drawn beside it, the side panel, and the command that makes the
 * line horizontal. The canvas measures the one selected line or the line being drawn, remembers
 * the value it last published and notifies only when that differs. The panel follows this state,
 * and its button runs the levelling command. The tests mostly commit lines directly to the model
 * and then change the selection, since that is what starts the chain.
 */
#include "Canvas/LineMeasurementProperties.h"
#include "CanvasTestSupport.h"
#include "Kit/ActionButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace zavo::test {
namespace {

struct LineMeasurementFixture : CanvasFixture {
    InkStyle ink() const { return InkStyle(InkColor(0.2, 0.4, 0.9, 1), 3, 18, false, QString()); }
    // Takes the locked and visible flags up front, so a line in a refused state is still added
    // with a single commit.
    Mark add(Tool tool, QList<Point> points, bool locked = false, bool visible = true) {
        Mark mark(tool, std::move(points), QString(), ink(), 1);
        mark.locked = locked;
        mark.visible = visible;
        Scene s = scene();
        s.updateMarks([&](MarkList& marks) { marks.append(mark); });
        EXPECT_TRUE(model.commit(s));
        return mark;
    }
    bool key(int code, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, code, modifiers, text);
        QCoreApplication::sendEvent(canvas.get(), &event);
        return event.isAccepted();
    }
    int notices() { return noticeCount; }
    // The base set-up has to run first because the observer is registered with the canvas it
    // creates. The count is read only in a test that keeps that canvas.
    void SetUp() override {
        CanvasFixture::SetUp();
        center.addObserver(CanvasView::canvasLineMeasurementDidChange, canvas.get(), nullptr,
                           [this](const Notification&) { ++noticeCount; });
    }
    int noticeCount = 0;
};

TEST_F(LineMeasurementFixture, MeasuresTheSingleSelectedLineInImagePixels) {
    // A 400 x 300 image shown at 200 x 150 points: two pixels per point.
    makeCanvas({200, 150}, sampleBase(400, 300));
    const Mark line = add(Tool::line, {{10, 20}, {60, 20}});
    const Mark box = add(Tool::rectangle, {{100, 100}, {120, 120}});
    EXPECT_FALSE(canvas->lineMeasurement());

    model.setSelected({line.id});
    const auto m = canvas->lineMeasurement();
    ASSERT_TRUE(m);
    // The line spans 50 points, and at two pixels per point that is 100 pixels.
    EXPECT_EQ(m->deltaX, 100);
    EXPECT_EQ(m->deltaY, 0);
    EXPECT_EQ(m->unit, "px");

    // Neither a line together with another mark nor a single mark of another kind has a
    // measurement.
    for (const QSet<QUuid>& selection : {QSet<QUuid>{line.id, box.id}, QSet<QUuid>{box.id}}) {
        model.setSelected(selection);
        EXPECT_FALSE(canvas->lineMeasurement());
    }
}

TEST_F(LineMeasurementFixture, WithoutAnImageTheUnitIsPoints) {
    makeCanvas({200, 150}, std::nullopt);
    const Mark line = add(Tool::line, {{0, 0}, {10, -10}});
    model.setSelected({line.id});
    const auto m = canvas->lineMeasurement();
    ASSERT_TRUE(m);
    // The length is the root of 10² + 10², about 14.14. Y grows downwards, so a line rising to the
    // right has a negative ΔY but a positive angle.
    EXPECT_EQ(m->lines({}), (QStringList{QString::fromUtf8("Length 14.14 pt  ·  Angle 45°"),
                                         QString::fromUtf8("ΔX 10  ·  ΔY -10 pt")}));
}

TEST_F(LineMeasurementFixture, PublishesOnlyRealChanges) {
    const Mark line = add(Tool::line, {{10, 20}, {60, 40}});
    // Read after the line is added, so only selection changes count from here.
    const int before = notices();
    model.setSelected({line.id});
    EXPECT_EQ(notices(), before + 1);
    ASSERT_TRUE(canvas->publishedLineMeasurement());
    // Asking again with the same value must stay silent, however often it happens.
    canvas->lineMeasurementChanged();
    canvas->lineMeasurementChanged();
    EXPECT_EQ(notices(), before + 1);
    model.setSelected({});
    // Losing the measurement is a change as well and is announced once.
    EXPECT_EQ(notices(), before + 2);
    EXPECT_FALSE(canvas->publishedLineMeasurement());
}

TEST_F(LineMeasurementFixture, TheLineBeingDrawnIsMeasuredLive) {
    makeCanvas({200, 150}, std::nullopt);
    model.selectTool(Tool::line);
    pointer->press({20, 20});
    pointer->move({60, 20});
    // The button is still down, so the values come from the unfinished line: 60 - 20 gives 40. The
    // published value has to keep up with the drag too.
    ASSERT_TRUE(canvas->lineMeasurement());
    EXPECT_EQ(canvas->lineMeasurement()->deltaX, 40);
    EXPECT_EQ(canvas->publishedLineMeasurement(), canvas->lineMeasurement());
    pointer->release({60, 20});
}

TEST_F(LineMeasurementFixture, MakeHorizontalRefusesWhatItCannotLevel) {
    // Levelling keeps the horizontal extent, so a vertical line would collapse into a point, and a
    // level one has nothing to change.
    const struct {
        const char* name;
        QList<Point> points;
        bool locked, visible;
    } refused[] = {
        {"vertical", {{50, 10}, {50, 90}}, false, true},
        {"already level", {{10, 50}, {90, 50}}, false, true},
        {"locked", {{10, 10}, {90, 50}}, true, true},
        {"hidden", {{10, 10}, {90, 50}}, false, false},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const Mark line = add(Tool::line, c.points, c.locked, c.visible);
        model.setSelected({line.id});
        const qsizetype before = actions();
        // The query and the command must agree, since the query decides whether the command is
        // offered.
        EXPECT_FALSE(canvas->canMakeSelectedLineHorizontal());
        EXPECT_FALSE(canvas->makeSelectedLineHorizontal());
        EXPECT_EQ(actions(), before);
    }
    const Mark a = add(Tool::line, {{10, 10}, {90, 50}});
    const Mark b = add(Tool::line, {{10, 60}, {90, 80}});
    model.setSelected({a.id, b.id});
    EXPECT_FALSE(canvas->makeSelectedLineHorizontal());
    // Line a alone could be levelled, so this refusal comes from selection mode.
    canvas->setSelectionMode(true);
    model.setSelected({a.id});
    EXPECT_FALSE(canvas->makeSelectedLineHorizontal());
}

TEST_F(LineMeasurementFixture, MakeHorizontalFinishesPendingPropertyFieldsFirst) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(field);
    // Puts the canvas in the same window as the field; pending edits are looked for there.
    canvas->setParent(&window);
    int committed = 0;
    QObject::connect(field, &QLineEdit::editingFinished, [&] { ++committed; });
    const Mark line = add(Tool::line, {{30, 40}, {110, 90}});
    model.setSelected({line.id});

    // A field that refuses to let go refuses the command and changes nothing.
    field->setFocus();
    // Typing is what makes the field pending, as focus alone changes no value.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QCoreApplication::sendEvent(field, &typed);
    EXPECT_TRUE(canvas->hasPendingPropertyField());
    field->setProperty(CanvasView::fieldRefusesLeavingProperty, true);
    qsizetype before = actions();
    EXPECT_FALSE(canvas->makeSelectedLineHorizontal());
    EXPECT_EQ(actions(), before);
    EXPECT_EQ(scene().marks().last().points[1], (Point{110, 90}));

    // A field that accepts is committed, then the line is levelled.
    field->setProperty(CanvasView::fieldRefusesLeavingProperty, false);
    // Focus and the typed digit are repeated so that the field is certain to be pending again
    // after the refused attempt.
    field->setFocus();
    QCoreApplication::sendEvent(field, &typed);
    EXPECT_TRUE(canvas->hasPendingPropertyField());
    // Reset because the steps above may already have finished an edit; exactly one commit must
    // come from the command itself.
    committed = 0;
    before = actions();
    EXPECT_TRUE(canvas->makeSelectedLineHorizontal());
    EXPECT_EQ(committed, 1);
    EXPECT_FALSE(canvas->hasPendingPropertyField());
    EXPECT_EQ(actions(), before + 1);
    EXPECT_EQ(scene().marks().last().points[1], (Point{110, 40}));
    // The fixture owns the canvas, so it must leave the window before the window's destructor
    // deletes its children.
    canvas->setParent(nullptr);
}

TEST_F(LineMeasurementFixture, MakeHorizontalKeepsStartAndExtentAsOneAction) {
    const Mark line = add(Tool::line, {{30, 40}, {110, 90}});
    model.setSelected({line.id});
    const qsizetype before = actions();
    ASSERT_TRUE(canvas->makeSelectedLineHorizontal());
    EXPECT_EQ(actions(), before + 1);
    // The end drops straight to the height of the start instead of turning around it: x stays 110
    // and y goes from 90 to 40, which shortens the line from about 94.3 to 80.
    EXPECT_EQ(scene().marks().last().points, (QList<Point>{{30, 40}, {110, 40}}));
    EXPECT_EQ(model.selected(), QSet<QUuid>{line.id});
    EXPECT_EQ(canvas->lineMeasurement()->axisAngle, 0);
}

TEST_F(LineMeasurementFixture, ShiftHLevelsASelectedLineElseSelectsTheHighlighter) {
    const Mark line = add(Tool::line, {{30, 40}, {110, 90}});
    model.setSelected({line.id});
    EXPECT_TRUE(key(Qt::Key_H, Qt::ShiftModifier, "H"));
    EXPECT_EQ(scene().marks().last().points[1], (Point{110, 40}));
    EXPECT_NE(model.tool(), Tool::highlight);

    // A selected line that cannot be levelled still takes the key.
    EXPECT_TRUE(key(Qt::Key_H, Qt::ShiftModifier, "H"));
    EXPECT_NE(model.tool(), Tool::highlight);

    model.setSelected({});
    EXPECT_TRUE(key(Qt::Key_H, Qt::ShiftModifier, "H"));
    EXPECT_EQ(model.tool(), Tool::highlight);
}

TEST_F(LineMeasurementFixture, BadgeAvoidsTheLineAndShrinksOrGoesWhenRoomRunsOut) {
    makeCanvas({400, 300}, sampleBase(400, 300));
    // A line down the left edge: above, below and left of it leave the canvas or cover it; right fits.
    const Mark line = add(Tool::line, {{8, 20}, {8.5, 280}});
    model.setSelected({line.id});
    const Rect ink = canvas->annotationInkBounds(line);
    const auto badge = canvas->lineMeasurementBadge();
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->font.pixelSize(), 11);
    // The gap is measured from the painted ink, stroke width included, not from the line's end
    // points.
    EXPECT_EQ(badge->frame.minX(), ink.maxX() + 10);
    EXPECT_NEAR(badge->frame.midY(), ink.midY(), 0.5);

    // The badge picture is dark where the badge is.
    const QImage picture = canvas->renderedImage();
    // Samples three pixels in from the lower left corner, on the badge's background near its edge.
    const QColor inside = picture.pixelColor(int(badge->frame.minX()) + 3, int(badge->frame.maxY()) - 3);
    EXPECT_LT(inside.lightness(), 60);

    // Narrowing the canvas pushes the badge onto the line: the 10-point badge still fits for a while,
    // then there is none.
    std::optional<double> firstTen;
    bool vanished = false;
    // Narrows the canvas one point at a time and stops at the first width without a badge. The
    // first width that uses the 10-pixel font is recorded on the way, which shows that shrinking
    // comes before disappearing.
    for (double w = 400; w > 20 && !vanished; w -= 1) {
        canvas->setLogicalSize({w, 300});
        const auto smaller = canvas->lineMeasurementBadge();
        if (!smaller) {
            vanished = true;
        } else if (smaller->font.pixelSize() == 10 && !firstTen) {
            firstTen = w;
            EXPECT_LT(smaller->frame.width(), badge->frame.width());
        }
    }
    EXPECT_TRUE(firstTen);
    EXPECT_TRUE(vanished);

    canvas->showSelection = false;
    // The full width is restored so that the missing badge can only be due to the hidden
    // selection, not to lack of room.
    canvas->setLogicalSize({400, 300});
    EXPECT_FALSE(canvas->lineMeasurementBadge());
}

TEST_F(LineMeasurementFixture, PanelFollowsTheSelectedLineAndLevelsIt) {
    makeCanvas({200, 150}, std::nullopt);
    const Mark line = add(Tool::line, {{0, 0}, {10, -10}});
    // Built while nothing is selected, so it has to start with dashes and a disabled button.
    LineMeasurementProperties panel(*canvas);
    EXPECT_EQ(panel.objectName(), "property-line-measurement");
    EXPECT_EQ(panel.first()->text(), QString::fromUtf8("Length — pt  ·  Angle —°"));
    EXPECT_EQ(panel.second()->text(), QString::fromUtf8("ΔX —  ·  ΔY — pt"));
    EXPECT_FALSE(panel.align()->commandEnabled());

    model.setSelected({line.id});
    // The panel is not told to refresh; it has to follow the selection by itself.
    EXPECT_EQ(panel.first()->text(), QString::fromUtf8("Length 14.14 pt  ·  Angle 45°"));
    EXPECT_EQ(panel.second()->text(), QString::fromUtf8("ΔX 10  ·  ΔY -10 pt"));
    EXPECT_TRUE(panel.align()->commandEnabled());

    const qsizetype before = actions();
    panel.align()->performClick();
    EXPECT_EQ(actions(), before + 1);
    // Only the horizontal extent of 10 is left of the 14.14. The line is now level, so the button
    // that was just clicked turns itself off.
    EXPECT_EQ(panel.first()->text(), QString::fromUtf8("Length 10 pt  ·  Angle 0° · Horizontal line"));
    EXPECT_FALSE(panel.align()->commandEnabled());
}

} // namespace
} // namespace zavo::test
