/*
 * Places, paints and handles the controls around a text being edited on the canvas: border, corner
 * and side grips, and a toolbar with two actions. installTextChrome creates the placement and
 * updateTextChrome fills it from the edited mark; pointer handling, menu, tooltip and painting
 * then all read that one textChrome_. A press stores textChromeDrag_, moves turn pointer steps
 * into changes of textMark_, and the release ends the gesture. beginTextGeometryGesture and
 * finishTextGeometryGesture bracket those changes so a whole drag becomes one undo step. Marks use
 * unzoomed units, while the chrome uses zoomed view units relative to its frame.
 */
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Editing/SceneModel.h"
#include "Editing/TextEditingSession.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Rendering/TextLayout.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLineF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace zavo {
namespace {

constexpr double widestText = Mark::maximumTextContainerWidth;
constexpr double smallestFontPixels = 6;
constexpr double largestFontPixels = 400;

// The mark's first point is the top left corner of its text box and the centre of its rotation. A
// mark without points gives a default point, so callers for which that matters check for empty
// points themselves.
Point anchorOf(const Mark& mark) {
    return mark.points.isEmpty() ? Point{} : mark.points.first();
}

// The narrowest a text may be made by a drag or a scale.
double narrowestWidth(const InkStyle& style) {
    // Styles with pixel metrics scale the limit too: a decorationScale of 2 gives 16 instead of 8.
    return 8 * (style.usesPixelMetrics ? style.decorationScale : 1);
}

// Shared by updateTextChrome, which measures the action titles, and drawTextChrome, which paints
// them. Changing the font in just one place would make the titles disagree with the widths kept
// for them.
QFont actionFont() {
    QFont font = QApplication::font();
    font.setPointSizeF(11);
    font.setWeight(QFont::Medium);
    return font;
}

// Kept as the untranslated key and looked up in textChromeHelp at each call, so the text follows
// the current interface language.
const QString chromeHelp = QStringLiteral("Click the border to select the whole text object; Delete removes "
                                          "it. Drag the border to move. Side grips "
                                          "change width; double-click a side grip restores automatic width. "
                                          "Corners change font size. Double-click or "
                                          "Return edits text. Ctrl+Return finishes; Escape cancels.");

// The symbol of each action drawn in front of its title.
constexpr double symbolSize = 10;

QRectF qt(const Rect& r) {
    return {r.minX(), r.minY(), r.width(), r.height()};
}

} // namespace

// ---- the edited text's box

Rect CanvasView::textEditorFrame() const {
    // Gives the box as if it were not rotated, in zoomed view units with its origin at the anchor.
    // Callers apply the rotation through textEditorToCanvas, using only the width and height from
    // here. Without a session or mark the result is the null rectangle.
    if (!textSession_ || !textMark_)
        return Rect::null();
    const Mark& mark = *textMark_;
    const InkStyle& style = mark.style;
    const QString text = textSession_->shownText();
    const double wrap = editedWrapWidth();
    const double fontPoints = style.fontSize * zoom_;
    // The box keeps two zoomed points beyond the text's used width and height.
    double width = 0;
    // A width set by the user is taken exactly, without the extra two points, so
    // resizeEditedTextWidth can divide it by the zoom and get the same width back.
    if (mark.textContainerWidth) {
        width = wrap * zoom_;
    } else {
        // An empty automatic-width text still shows a box about two letters wide.
        const double used = std::min(TextLayout::size(text, style).width, wrap) * zoom_;
        // For example, font size 10 at zoom 2 gives fontPoints 20 and a minimum of 36. A text
        // using 100 zoomed points becomes 100 + 4 = 104 wide, while an empty one gets 36. The wrap
        // width also caps the minimum, so a text near the region's edge may be narrower than 28.
        width = std::max(std::min(wrap * zoom_, std::clamp(fontPoints * 1.8, 28.0, 88.0)),
                         std::ceil(used) + 2 * zoom_);
    }
    const double height =
        TextLayout::size(text, style, mark.textContainerWidth ? std::optional<double>(wrap) : std::nullopt)
            .height *
        zoom_;
    const Point anchor = anchorOf(mark);
    return Rect(anchor.x * zoom_, anchor.y * zoom_, width, std::ceil(height) + 2 * zoom_);
}

// Rotates a point of the box about the anchor and moves it into view coordinates. The point is
// relative to the box's top left corner and already zoomed. With the anchor at (100, 50) and a
// quarter turn, (10, 0) becomes (100, 60), since y grows downwards.
Point CanvasView::textEditorToCanvas(Point point) const {
    if (!textMark_)
        return point;
    const double angle = textMark_->textRotation;
    const Point anchor = anchorOf(*textMark_) * zoom_;
    const double c = std::cos(angle), s = std::sin(angle);
    return {anchor.x + c * point.x - s * point.y, anchor.y + s * point.x + c * point.y};
}

// Undoes the rotation of textEditorToCanvas and tests against the upright box, so the hit area is
// the rotated text itself and not its larger enclosing rectangle. With the anchor at (100, 50) and
// a quarter turn, the view point (100, 60) maps back to (10, 0).
bool CanvasView::textEditorContains(QPointF viewPoint) const {
    if (!textMark_ || !textSession_)
        return false;
    const Rect editor = textEditorFrame();
    const double angle = textMark_->textRotation;
    const Point anchor = anchorOf(*textMark_) * zoom_;
    const double dx = viewPoint.x() - anchor.x, dy = viewPoint.y() - anchor.y;
    const double c = std::cos(angle), s = std::sin(angle);
    const Point local{c * dx + s * dy, -s * dx + c * dy};
    return Rect(0, 0, editor.width(), editor.height()).contains(local);
}

// The area a text has to stay in, in unzoomed units: the selected rectangle while capturing a
// region, otherwise the whole canvas. Both the clamping of moves and the automatic wrap limit
// depend on it.
Rect CanvasView::textRegion() const {
    if (regionCaptureMode_ && selectionRect_)
        return *selectionRect_;
    return Rect(0, 0, logicalSize_.width, logicalSize_.height);
}

// True while an input method has unfinished text, either in the edited text or in a property
// field. Geometry changes and undo steps are refused during that time.
bool CanvasView::textComposing() const {
    return (textSession_ && textSession_->hasMarkedText()) || hasMarkedFieldText();
}

// ---- placing the chrome

void CanvasView::installTextChrome() {
    // Removing first keeps a second install from leaving the earlier observer registered. The
    // empty placement has to exist before the update, because updateTextChrome returns at once
    // when textChrome_ has no value.
    removeTextChrome();
    textChrome_ = TextChromePlacement{};
    if (NotificationCenter* center = KitServices::current().center)
        textToolbarObserver_ =
            center->addObserver(QString::fromLatin1(KitKeys::textEditingToolbarDidChange), nullptr, this,
                                [this](const Notification&) { updateTextChrome(); });
    updateTextChrome();
}

// Also drops a drag in progress, so later move and release events are no longer taken by the
// chrome. The observer id is nulled after removal, which makes a repeated call harmless.
void CanvasView::removeTextChrome() {
    if (!textToolbarObserver_.isNull()) {
        if (NotificationCenter* center = KitServices::current().center)
            center->removeObserver(textToolbarObserver_);
        textToolbarObserver_ = QUuid();
    }
    textChrome_.reset();
    textChromeDrag_.reset();
    textChromeProtectionRevision_.reset();
}

// Recomputes the whole placement from the edited mark into a local value and stores it only at the
// end, so readers never see a half filled one. It needs an installed chrome, a session and a mark
// with at least one point. Each completed run also requests a repaint and posts
// canvasEditingControlsDidChange.
void CanvasView::updateTextChrome() {
    if (!textChrome_ || !textSession_ || !textMark_ || textMark_->points.isEmpty())
        return;
    TextChromePlacement chrome;
    chrome.toolbarVisible = TextEditingToolbarPreference::isVisible();
    const QFontMetricsF metrics(actionFont());
    const QString titles[2] = {localized(QStringLiteral("Finish text")),
                               localized(QStringLiteral("Cancel text"))};
    // Each width holds the rounded title, the symbol and 20 points of spacing. A title measuring
    // 61.3 needs 62 + 10 + 20 = 92, unless the minimum is larger.
    for (int i = 0; i < 2; ++i)
        chrome.actionWidths[i] = std::max(std::ceil(metrics.horizontalAdvance(titles[i])) + symbolSize + 20,
                                          TextChromePlacement::minimumActionWidth);

    // The four corners are rotated first and then enclosed, so bounds is the upright rectangle
    // around a possibly tilted box. The grips further down use the tilted box itself.
    const Rect editor = textEditorFrame();
    const double w = editor.width(), h = editor.height();
    const Point box[4] = {textEditorToCanvas({0, 0}), textEditorToCanvas({w, 0}), textEditorToCanvas({0, h}),
                          textEditorToCanvas({w, h})};
    const Rect bounds = Rect::enclosing(box);
    // The toolbar needs 64 points on its side and the other sides keep 28 for the grips. With
    // bounds starting at y = 40 there is no room above, so top stays 28 and bottom becomes 64.
    // With the toolbar hidden both are 28.
    const bool roomAbove = bounds.minY() >= 64;
    const double top = chrome.toolbarVisible && roomAbove ? 64 : 28;
    const double bottom = chrome.toolbarVisible && !roomAbove ? 64 : 28;
    chrome.frame =
        Rect(bounds.minX() - 28, bounds.minY() - top, bounds.width() + 56, top + bounds.height() + bottom);
    // The enclosing rectangle again, now relative to the frame's own origin, as the rest of the
    // placement is.
    chrome.editingRect = Rect(28, top, bounds.width(), bounds.height());
    chrome.toolbarAbove = roomAbove;
    chrome.actionsEnabled = !textSession_->hasMarkedText();
    const double angle = textMark_->textRotation;
    // Unit vector along the text's lines, (1, 0) when unrotated. It lets the placement orient the
    // side grips with the text.
    chrome.widthAxis = {std::cos(angle), std::sin(angle)};
    const Point origin = chrome.frame.origin;
    // Midpoints of the left and right sides of the rotated box, in that order, moved into frame
    // coordinates.
    chrome.widthHandles = {textEditorToCanvas({0, h / 2}) - origin, textEditorToCanvas({w, h / 2}) - origin};

    // The other annotations' ink, measured once per revision, zoom and edited text.
    const QUuid revision = currentRevision();
    // Moving the edited text changes none of these keys, so a drag step can reuse the measured
    // rectangles instead of walking the scene again.
    if (!textInkCache_ || textInkCache_->revision != revision || textInkCache_->zoom != zoom_ ||
        textInkCache_->editedMark != std::optional<QUuid>(textMark_->id)) {
        QList<Rect> rects;
        for (const Rect& r : paintedBounds(chromeScene()))
            rects.append(Rect(r.minX() * zoom_, r.minY() * zoom_, r.width() * zoom_, r.height() * zoom_));
        textInkCache_ = TextInkCache{revision, zoom_, textMark_->id, rects};
    }
    // The cache holds view coordinates. Only this shift depends on where the chrome's frame is
    // now, so it is redone on each update.
    QList<Rect> ink;
    for (const Rect& r : textInkCache_->rects)
        ink.append(r.offsetBy(-origin.x, -origin.y));

    // The text's own ink reaches a little beyond its box: glyph overhang and outline.
    const InkStyle& style = textMark_->style;
    // The outline reaches out by half of strokeWidth percent of the zoomed font size. At 40 points
    // and a strokeWidth of 5 that is 40 * 5 / 200 = 1, and across becomes 6 + 1 = 7. The absolute
    // value matters because strokeWidth may be negative.
    const double points = style.fontSize * zoom_;
    const double outline = points * std::abs(TextLayout::attributes(style).strokeWidth) / 200;
    const double across = std::max(0.15 * points, 1.0) + outline;
    const Point own[4] = {textEditorToCanvas({-across, -outline}), textEditorToCanvas({w + across, -outline}),
                          textEditorToCanvas({-across, h + outline}),
                          textEditorToCanvas({w + across, h + outline})};
    Rect ownInk = Rect::enclosing(own);
    // A background extends past the box by its padding, which is scaled by both the zoom and the
    // decoration scale. It is united with the glyph ink so the larger of the two counts on each
    // side.
    if (style.textBackgroundEnabled) {
        const double padding = zoom_ * style.decorationScale * style.textBackgroundPadding;
        const Point backdrop[4] = {
            textEditorToCanvas({-padding, -padding}), textEditorToCanvas({w + padding, -padding}),
            textEditorToCanvas({-padding, h + padding}), textEditorToCanvas({w + padding, h + padding})};
        ownInk = ownInk.united(Rect::enclosing(backdrop));
    }
    ownInk = ownInk.offsetBy(-origin.x, -origin.y);
    ink.append(ownInk);

    // Inside a window of its own the chrome stays within the window; a frame host makes room instead.
    std::optional<Rect> clip;
    // The window's area is expressed in frame coordinates, like the ink. When the canvas is itself
    // the window its corner is simply zero; mapFrom expects a real ancestor, so that case is kept
    // apart.
    if (!hosting.outsideFrameHosted) {
        const QWidget* top = window();
        const QPoint corner = top == this ? QPoint() : mapFrom(top, QPoint(0, 0));
        clip = Rect(corner.x() - origin.x, corner.y() - origin.y, top->width(), top->height());
    }
    chrome.protectInk(ink, clip, ownInk);

    // The revision is stored with the placement so drawTextChrome can tell when the scene has
    // changed since the ink was measured.
    textChrome_ = chrome;
    textChromeProtectionRevision_ = revision;
    update();
    post(canvasEditingControlsDidChange);
}

// ---- pointer

bool CanvasView::textChromePress(QPointF viewPoint, QPointF windowPoint, int clickCount) {
    // Returns true when the press is taken, and in that case textChromeDrag_ holds a value until
    // the release. A geometry drag leaves its button empty; a press that must not change geometry
    // has button set, even if only to none.
    if (!textChrome_ || !textSession_)
        return false;
    const TextChromePlacement& chrome = *textChrome_;
    const Point local{viewPoint.x() - chrome.frame.minX(), viewPoint.y() - chrome.frame.minY()};
    const TextChromePlacement::Hit hit = chrome.hitTest(local);
    using Part = TextChromePlacement::Part;
    // A press the chrome or the text takes is held to its release, so the canvas never sees half of it.
    TextChromeDrag held;
    // An engaged button with the value none means taken but without effect: textChromeDragTo
    // ignores the moves and textChromeRelease runs no action.
    held.button = Part::none;
    if (hit.part == Part::none || hit.part == Part::text) {
        // Part none inside the text box still counts as the text's click. Only a point outside
        // both the chrome and the text goes back to the canvas.
        if (hit.part == Part::none && !textEditorContains(viewPoint))
            return false;
        textChromeDrag_ = held; // the click belongs to the text
        return true;
    }
    // The action itself runs on release, and only over the same button. While an input method is
    // composing the press is swallowed and no button is recorded.
    if (hit.part == Part::done || hit.part == Part::cancel) {
        if (chrome.actionsEnabled)
            held.button = hit.part;
        textChromeDrag_ = held;
        return true;
    }
    // The gesture is begun before the click count is looked at, on purpose: a double click on a
    // side grip needs the saved mark too, because fitEditedTextWidth ends with
    // finishTextGeometryGesture and records its undo step from it. If beginning was refused the
    // press is just held.
    if (!beginTextGeometryGesture() || (clickCount > 1 && hit.part == Part::widthGrip)) {
        if (clickCount > 1 && hit.part == Part::widthGrip && textSession_ && !textComposing())
            fitEditedTextWidth();
        textChromeDrag_ = held;
        return true;
    }
    TextChromeDrag drag;
    // Steps are measured in window coordinates, which stay put while the chrome's frame moves
    // along with the text during the drag.
    drag.lastPoint = windowPoint;
    if (hit.part == Part::widthGrip) {
        drag.kind = TextChromePlacement::Gesture::width;
        drag.left = chrome.widthSides.value(hit.index);
    } else if (hit.part == Part::corner) {
        // Corners are numbered 0 top left, 1 top right, 2 bottom left and 3 bottom right, as the
        // two tests below imply.
        const int corner = chrome.cornerIndices.value(hit.index);
        drag.kind = TextChromePlacement::Gesture::corner;
        drag.left = corner == 0 || corner == 2;
        drag.top = corner == 0 || corner == 1;
    } else {
        // Free toolbar area and border both move the text, but only the border gets a start point.
        // It alone can turn out to be a click, so a toolbar drag moves from the first step without
        // any slop.
        drag.kind = TextChromePlacement::Gesture::move;
        if (hit.part == Part::border)
            drag.borderStart = windowPoint;
    }
    textChromeDrag_ = drag;
    setCursor(chrome.cursor(local, drag.kind));
    return true;
}

// Applies the movement since the previous event, not since the press. Clamping in the transform
// functions therefore acts on each step separately, and lastPoint advances even when a step was
// cut short.
bool CanvasView::textChromeDragTo(QPointF windowPoint) {
    if (!textChromeDrag_)
        return false;
    TextChromeDrag& drag = *textChromeDrag_;
    if (drag.button)
        return true;
    if (drag.borderStart && !drag.borderMoved) {
        // A border press stays a click until the pointer leaves the slop.
        if (QLineF(*drag.borderStart, windowPoint).length() <= TextChromePlacement::borderClickSlop)
            return true;
        drag.borderMoved = true;
    }
    // During the slop lastPoint was not advanced, so the first real step covers the whole distance
    // from the press and the border does not lag behind the pointer.
    const double dx = windowPoint.x() - drag.lastPoint.x(), dy = windowPoint.y() - drag.lastPoint.y();
    drag.lastPoint = windowPoint;
    const TextChromeDrag step = drag;
    switch (step.kind) {
    case TextChromePlacement::Gesture::width:
        resizeEditedTextWidth({dx, dy}, step.left);
        break;
    case TextChromePlacement::Gesture::corner: {
        // Each step scales about the opposite corner, at most halving or doubling.
        const Rect editing = textChrome_ ? textChrome_->editingRect : Rect();
        // The pointer step is projected onto the box's diagonal, counted positive outwards from
        // the grabbed corner. For a 200 by 100 box and a step of (20, 10) at the bottom right,
        // (4000 + 1000) / 50000 + 1 gives s = 1.1. Sides of at least 1 keep the divisor above
        // zero.
        const double W = std::max(editing.width(), 1.0), H = std::max(editing.height(), 1.0);
        const double x = step.left ? -dx : dx, y = step.top ? -dy : dy;
        const double s = std::clamp((W * x + H * y) / (W * W + H * H) + 1, 0.5, 2.0);
        // Scaling grows the box from its top left, so for a left or top corner the origin must
        // move back by the growth. With W = 200 and s = 1.1 the x offset is -20, which leaves the
        // right side in place.
        transformEditedText({step.left ? W * (1 - s) : 0, step.top ? H * (1 - s) : 0}, s);
        break;
    }
    case TextChromePlacement::Gesture::move:
    case TextChromePlacement::Gesture::none:
        transformEditedText({dx, dy}, 1);
        break;
    }
    return true;
}

// Clears textChromeDrag_ before anything else, since finishing or cancelling the text can take the
// chrome away. The local copy serves the rest of the method.
bool CanvasView::textChromeRelease(QPointF viewPoint, QPointF windowPoint) {
    if (!textChromeDrag_)
        return false;
    const TextChromeDrag drag = *textChromeDrag_;
    textChromeDrag_.reset();
    if (drag.button) {
        const TextChromePlacement* chrome = textChrome();
        const bool action = *drag.button == TextChromePlacement::Part::done ||
                            *drag.button == TextChromePlacement::Part::cancel;
        // The action fires only if the buttons are still enabled and the pointer is still on the
        // button that was pressed. Sliding off before releasing calls it off, and the release is
        // taken either way.
        if (action && chrome && chrome->actionsEnabled) {
            const Point local{viewPoint.x() - chrome->frame.minX(), viewPoint.y() - chrome->frame.minY()};
            if (chrome->hitTest(local).part == *drag.button) {
                if (*drag.button == TextChromePlacement::Part::done)
                    finishText();
                else
                    cancelText();
            }
        }
        return true;
    }
    // A border press that stayed within the slop is a click and selects the text as an object. If
    // the text cannot be finished, selection fails and the press ends below like a drag without
    // changes.
    if (drag.borderStart && !drag.borderMoved &&
        QLineF(*drag.borderStart, windowPoint).length() <= TextChromePlacement::borderClickSlop &&
        selectEditingTextObject())
        return true;
    finishTextGeometryGesture();
    setFocus(Qt::OtherFocusReason);
    if (const auto shape = textChromeCursor(viewPoint))
        setCursor(*shape);
    return true;
}

// A running geometry drag keeps the cursor of its gesture even when the pointer leaves the grip.
// Otherwise the chrome is asked before the text, and no value means the cursor is for others to
// choose.
std::optional<Qt::CursorShape> CanvasView::textChromeCursor(QPointF viewPoint) const {
    if (!textChrome_)
        return std::nullopt;
    const TextChromePlacement& chrome = *textChrome_;
    const Point local{viewPoint.x() - chrome.frame.minX(), viewPoint.y() - chrome.frame.minY()};
    if (textChromeDrag_ && !textChromeDrag_->button)
        return chrome.cursor(local, textChromeDrag_->kind);
    if (chrome.takesPoint(local))
        return chrome.cursor(local);
    if (textEditorContains(viewPoint))
        return Qt::IBeamCursor;
    return std::nullopt;
}

// Builds a new menu for each call and returns null where the chrome has none. The canvas is its
// parent, so a menu the caller does not delete lives as long as the canvas.
QMenu* CanvasView::textChromeMenu(QPointF viewPoint) {
    if (!textChrome_ || !textSession_)
        return nullptr;
    const TextChromePlacement& chrome = *textChrome_;
    const Point local{viewPoint.x() - chrome.frame.minX(), viewPoint.y() - chrome.frame.minY()};
    // Only the chrome's own surface offers its menu: the Done and Cancel buttons are controls of their
    // own, and a secondary click on one of them is the canvas's to answer, as anywhere off the chrome.
    switch (chrome.hitTest(local).part) {
    case TextChromePlacement::Part::widthGrip:
    case TextChromePlacement::Part::corner:
    case TextChromePlacement::Part::border:
    case TextChromePlacement::Part::toolbar:
        break;
    default:
        return nullptr;
    }
    auto* menu = new QMenu(this);
    // The actions run later, so each checks that the canvas still exists. Whether they are enabled
    // is fixed here, when the menu is built.
    QPointer<CanvasView> self(this);
    const auto add = [&](const QString& title, std::function<void()> run) {
        QAction* action = menu->addAction(localized(title));
        action->setEnabled(chrome.actionsEnabled);
        connect(action, &QAction::triggered, this, [self, run] {
            if (self)
                run();
        });
    };
    // Beginning first stores the mark that the undo step will restore. If text is being composed
    // it beeps and nothing is changed.
    add(QStringLiteral("Fit text width"), [this] {
        if (beginTextGeometryGesture())
            fitEditedTextWidth();
    });
    add(QStringLiteral("Select whole text"), [this] { selectEditingTextObject(); });
    menu->addSeparator();
    add(QStringLiteral("Finish text"), [this] { finishText(); });
    add(QStringLiteral("Cancel text"), [this] { cancelText(); });
    return menu;
}

QString CanvasView::textChromeHelp() const {
    return localized(chromeHelp);
}

// An empty string means no tip here, and event then leaves the request to QWidget.
QString CanvasView::textChromeToolTip(QPointF viewPoint) const {
    if (!textChrome_ || !textSession_)
        return {};
    const TextChromePlacement& chrome = *textChrome_;
    const Point local{viewPoint.x() - chrome.frame.minX(), viewPoint.y() - chrome.frame.minY()};
    return chrome.takesPoint(local) ? textChromeHelp() : QString();
}

bool CanvasView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = textChromeToolTip(help->pos());
        if (!tip.isEmpty()) {
            QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
    }
    return QWidget::event(event);
}

// ---- the gestures' effect on the edited mark

bool CanvasView::beginTextGeometryGesture() {
    // Saves the mark as it was before the gesture and clears the changed flag, the two things
    // finishTextGeometryGesture later compares against. A false result means nothing was saved and
    // no change may follow. Refusing during composition gives an audible beep.
    if (!textSession_)
        return false;
    if (textComposing()) {
        QApplication::beep();
        return false;
    }
    editingGestureOrigin_ = textMark_;
    editingGeometryChanged_ = false;
    if (onInteraction)
        onInteraction();
    return true;
}

// Moves and scales the edited mark in one step. The offset is in zoomed view units, the scale
// multiplies the font size, and a scale of exactly 1 is a plain move that leaves the style
// untouched.
void CanvasView::transformEditedText(Point offset, double scale) {
    if (!textSession_ || !textMark_ || textMark_->points.isEmpty() || textComposing())
        return;
    Mark mark = *textMark_;
    double applied = 1;
    if (scale != 1) {
        // The font size in image pixels stays within 6 ... 400; one already outside only moves back.
        const double size = mark.style.fontSize * model_.stylePixelScale();
        // At size 390 a scale of 1.1 asks for 429 and gets 400, so applied is about 1.026. A size
        // of 500 stays at 500 when asked to grow but drops to 400 on the first step down, because
        // the clamp then applies.
        const double wanted = scale * size;
        double next = std::min(std::max(wanted, smallestFontPixels), largestFontPixels);
        if ((size > largestFontPixels && wanted > size) || (size < smallestFontPixels && wanted < size))
            next = size;
        applied = size > 0 ? next / size : 1;
        // The offset was computed for the full scale. Shortening it by the share really applied
        // keeps the opposite corner still: in the case of 390 to 400 about 0.256 of it remains.
        // The divisor is not zero because scale differs from 1 here.
        offset = offset * ((applied - 1) / (scale - 1));
    }
    if (applied == 1 && offset.x == 0 && offset.y == 0)
        return;
    editingGeometryChanged_ = true;

    // The box stays inside the image or the capture region.
    const Rect region = textRegion();
    const Rect editor = textEditorFrame();
    const double w = editor.width(), h = editor.height();
    const Point corners[4] = {textEditorToCanvas({0, 0}), textEditorToCanvas({w, 0}),
                              textEditorToCanvas({0, h}), textEditorToCanvas({w, h})};
    const Rect view = Rect::enclosing(corners);
    const Rect box(view.minX() / zoom_, view.minY() / zoom_, view.width() / zoom_, view.height() / zoom_);
    // The outer max keeps the upper bound from falling under the lower one, which std::clamp
    // requires. In a region from 0 to 500, a box 120 wide at 370 moved by 30 stops at 380. A box
    // wider than the region is held at its left edge.
    const double x =
        std::clamp(box.minX() + offset.x / zoom_, region.minX(),
                   std::max(region.minX(), region.maxX() - std::min(box.width(), region.width())));
    const double y =
        std::clamp(box.minY() + offset.y / zoom_, region.minY(),
                   std::max(region.minY(), region.maxY() - std::min(box.height(), region.height())));
    const Point moved{x - box.minX(), y - box.minY()};
    for (Point& p : mark.points)
        p = p + moved;

    if (applied != 1) {
        // The fixed width grows with the font, which roughly preserves the line breaks, and stays
        // between the narrowest and widest limits. An automatic width has no value to scale.
        mark.style.fontSize *= applied;
        if (mark.textContainerWidth) {
            mark.textContainerWidth = std::max(std::min(*mark.textContainerWidth * applied, widestText),
                                               narrowestWidth(mark.style));
            textWrapLimit_ = mark.textContainerWidth;
        }
        model_.setStyle(mark.style);
        model_.rememberStyle(mark.style, Tool::text);
    }
    textMark_ = mark;
    dropSelectionCache();
    layoutAnnotationText();
    update();
    // Style listeners and tool controls are told only about a changed size. A plain move reports
    // through onTextChanged alone.
    if (applied != 1)
        post(SceneModel::annotationStyleChanged);
    if (onTextChanged)
        onTextChanged();
    if (applied != 1 && onToolChanged)
        onToolChanged();
}

// Only the part of the pointer step along the text's lines counts, found by a dot product with its
// axis. For a text turned a quarter, a step of (0, 10) at zoom 2 widens the right side by 5, while
// a step across the lines does nothing.
void CanvasView::resizeEditedTextWidth(Point delta, bool left) {
    if (!textSession_ || !textMark_ || textComposing())
        return;
    Mark mark = *textMark_;
    const double angle = mark.textRotation;
    const double c = std::cos(angle), s = std::sin(angle);
    const double current = textEditorFrame().width() / zoom_;
    const double along = (delta.x * c + delta.y * s) / zoom_;
    if (along == 0)
        return;
    // Dragging the left grip outwards goes against the axis, so along is negative there and
    // subtracting it widens the text. The result is then limited, with the narrowest width winning
    // over the widest.
    const double wanted = left ? current - along : current + along;
    const double width = std::max(narrowestWidth(mark.style), std::min(wanted, widestText));
    if (width == current)
        return;
    // From here the text has a fixed width, even if it was automatic before. For the left grip the
    // anchor moves by the width really lost: going from 100 to 80 shifts it by 20 along the axis,
    // so the right side stays at 100.
    mark.textContainerWidth = width;
    // The left grip keeps the right side in place, along the text's own axis.
    if (left && !mark.points.isEmpty())
        mark.points.first() = mark.points.first() + Point{c, s} * (current - width);
    editingGeometryChanged_ = true;
    textMark_ = mark;
    dropSelectionCache();
    textWrapLimit_ = width;
    layoutAnnotationText();
    update();
    if (onTextChanged)
        onTextChanged();
}

// Returns the text to automatic width and ends the gesture itself. The caller has to begin the
// gesture first, otherwise no earlier mark is saved and no undo step is recorded.
void CanvasView::fitEditedTextWidth() {
    if (!textSession_ || !textMark_ || textComposing())
        return;
    // A text that already had an automatic width does not count as changed, so no undo step is
    // added for it.
    editingGeometryChanged_ = textMark_->textContainerWidth.has_value();
    textMark_->textContainerWidth.reset();
    const Rect region = textRegion();
    const double x = textMark_->points.isEmpty() ? region.minX() : anchorOf(*textMark_).x;
    // Lines may run up to 8 units short of the region's right edge: with the edge at 500 and the
    // anchor at 100 the limit is 392. The lower bound of 1 covers an anchor at or beyond the edge.
    textWrapLimit_ = std::max(std::min(region.maxX() - x - 8, widestText), 1.0);
    dropSelectionCache();
    layoutAnnotationText();
    update();
    if (onTextChanged)
        onTextChanged();
    finishTextGeometryGesture();
    setFocus(Qt::OtherFocusReason);
}

// Turns everything since beginTextGeometryGesture into at most one undo step. The marks are
// compared as well as the flag, so a drag that ends where it began records nothing. The saved mark
// and the flag are cleared in every case, which makes an extra call harmless.
void CanvasView::finishTextGeometryGesture() {
    if (!textComposing() && editingGeometryChanged_ && editingGestureOrigin_ && textMark_) {
        const Mark& before = *editingGestureOrigin_;
        const Mark& after = *textMark_;
        if (before.points != after.points || !(before.style == after.style) ||
            before.textContainerWidth != after.textContainerWidth ||
            before.textRotation != after.textRotation) {
            if (textSession_)
                registerTextGeometryUndo(before);
            if (regionControls_)
                regionControls_->refresh();
            post(canvasUndoAvailabilityDidChange);
        }
    }
    editingGestureOrigin_.reset();
    editingGeometryChanged_ = false;
}

// The step holds the mark as it was before the gesture and sits in the text session, so typing and
// geometry changes are undone through the same session.
void CanvasView::registerTextGeometryUndo(const Mark& saved) {
    if (textSession_)
        textSession_->recordMarkStep(saved);
}

// Takes over only position, style, width and rotation from the saved mark. The rest of the current
// mark, its id included, stays as it is.
void CanvasView::restoreTextGeometry(const Mark& saved) {
    if (!textMark_)
        return;
    Mark mark = *textMark_;
    mark.points = saved.points;
    mark.style = saved.style;
    mark.textContainerWidth = saved.textContainerWidth;
    mark.textRotation = saved.textRotation;
    textMark_ = mark;
    dropSelectionCache();
    model_.setStyle(saved.style);
    model_.rememberStyle(saved.style, Tool::text);
    // A fixed width is its own wrap limit. For an automatic one the limit is worked out again from
    // the restored position, with the same formula as fitEditedTextWidth.
    if (saved.textContainerWidth) {
        textWrapLimit_ = saved.textContainerWidth;
    } else {
        const double x = anchorOf(saved).x;
        textWrapLimit_ = std::max(std::min(textRegion().maxX() - x - 8, widestText), 1.0);
    }
    layoutAnnotationText();
    update();
    if (onTextChanged)
        onTextChanged();
    if (onToolChanged)
        onToolChanged();
    post(SceneModel::annotationStyleChanged);
    if (regionControls_)
        regionControls_->refresh();
    post(canvasUndoAvailabilityDidChange);
}

// The session is handed the current mark and returns one when the step concerned geometry, which
// is then restored. Without a returned mark only the text may differ, and textChanged handles
// that.
void CanvasView::stepTextUndo(bool redo) {
    if (!textSession_ || textComposing())
        return;
    const std::optional<Mark> restored = redo ? textSession_->redo(textMark_) : textSession_->undo(textMark_);
    if (restored)
        restoreTextGeometry(*restored);
    else
        textChanged();
}

// Finishes editing and selects the resulting mark as an object. Returns false, with the tool and
// selection unchanged, when there is no edited mark or the text cannot be finished.
bool CanvasView::selectEditingTextObject() {
    if (!textMark_)
        return false;
    // Copied before finishText so that the search below does not depend on textMark_.
    const QUuid id = textMark_->id;
    if (!finishText())
        return false;
    cancelGesture();
    model_.selectTool(Tool::select);
    bool found = false;
    // The finished mark may be missing from the scene, hidden or locked. The selection is then
    // emptied rather than pointing at something that cannot be selected.
    for (const Mark& mark : model_.scene().marks())
        found = found || (mark.id == id && mark.visible && !mark.locked);
    model_.setSelected(found ? QSet<QUuid>{id} : QSet<QUuid>{});
    update();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    if (onToolChanged)
        onToolChanged();
    QAccessibleEvent event(this, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&event);
    return true;
}

// ---- drawing

void CanvasView::drawTextChrome(QPainter& painter) {
    // Other ink may have changed since the placement was made. A new revision therefore forces an
    // update before painting, so the clip below matches the current scene.
    if (textChrome_ && textChromeProtectionRevision_ != std::optional<QUuid>(currentRevision()))
        updateTextChrome();
    if (!textChrome_)
        return;
    const TextChromePlacement& chrome = *textChrome_;
    painter.save();
    painter.translate(chrome.frame.minX(), chrome.frame.minY());
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Nothing of the chrome is painted over ink.
    const QRectF box = qt(chrome.bounds());
    for (const Rect& ink : chrome.protectedInk) {
        if (!ink.intersects(chrome.bounds()))
            continue;
        // With the odd-even rule the ink lies inside two rectangles and drops out of the clip.
        // Each rectangle gets its own path, intersected with the clip so far; in a single path,
        // two overlapping pieces of ink could cancel out and be painted over.
        QPainterPath cut;
        cut.setFillRule(Qt::OddEvenFill);
        cut.addRect(box);
        cut.addRect(qt(ink));
        painter.setClipPath(cut, Qt::IntersectClip);
    }

    QPainterPath border;
    border.addRoundedRect(qt(chrome.border()), 5, 5);
    // The wider white stroke under the black one leaves a light rim, which keeps the border
    // visible on dark and light images alike. Brackets and grips are drawn the same way.
    painter.strokePath(border, QPen(Qt::white, 3));
    painter.strokePath(border, QPen(Qt::black, 1));

    const double line = chrome.cornerLineWidth();
    for (int i = 0; i < chrome.cornerHandles().size(); ++i) {
        const QPainterPath bracket = chrome.cornerHandlePath(i);
        painter.strokePath(bracket, QPen(Qt::white, line + 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.strokePath(bracket, QPen(Qt::black, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    for (int i = 0; i < chrome.widthHandles.size(); ++i) {
        const QPainterPath grip = chrome.widthHandlePath(i);
        painter.strokePath(grip, QPen(Qt::white, 1.4));
        painter.fillPath(grip, Qt::black);
    }

    if (chrome.toolbarShown()) {
        QPainterPath bar;
        bar.addRoundedRect(qt(chrome.toolbarRect()), 7, 7);
        painter.fillPath(bar, palette().window());
        painter.strokePath(bar, QPen(palette().color(QPalette::Mid), 1));
        // The disabled colour shows that the actions do not respond while an input method is
        // composing.
        const QColor ink = chrome.actionsEnabled ? palette().color(QPalette::WindowText)
                                                 : palette().color(QPalette::Disabled, QPalette::WindowText);
        painter.setFont(actionFont());
        const QString titles[2] = {localized(QStringLiteral("Finish text")),
                                   localized(QStringLiteral("Cancel text"))};
        const Rect buttons[2] = {chrome.doneRect(), chrome.cancelRect()};
        for (int i = 0; i < 2; ++i) {
            const QRectF button = qt(buttons[i]);
            const QRectF symbol(button.left() + 6, button.center().y() - symbolSize / 2, symbolSize,
                                symbolSize);
            QPainterPath mark;
            // A check mark for the first action and a cross for the second, drawn as strokes so
            // they take the same colour as the title.
            if (i == 0) {
                mark.moveTo(symbol.left(), symbol.center().y());
                mark.lineTo(symbol.left() + symbolSize * 0.4, symbol.bottom() - 1);
                mark.lineTo(symbol.right(), symbol.top() + 1);
            } else {
                mark.moveTo(symbol.topLeft() + QPointF(1, 1));
                mark.lineTo(symbol.bottomRight() - QPointF(1, 1));
                mark.moveTo(symbol.topRight() + QPointF(-1, 1));
                mark.lineTo(symbol.bottomLeft() + QPointF(1, -1));
            }
            painter.strokePath(mark, QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setPen(ink);
            // The title starts 20 points in: 6 of margin, 10 for the symbol and a gap of 4.
            painter.drawText(button.adjusted(symbolSize + 10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             titles[i]);
        }
    }
    painter.restore();
}

} // namespace zavo
