/*
 * Presents the canvas to assistive technology as a group holding its visible objects, the text
 * being edited with its frame, and crop controls placed on it. The list of children is put
 * together from the scene at every query, and each element keeps just the canvas and, for an
 * object, its id, looking up the rest when asked. The canvas holds the registered ids of these
 * elements, so that an object keeps one element between queries and loses it once it is gone or
 * hidden. A press comes back through doAction to accessibilitySelect, while scene, selection and
 * language changes go out as events.
 */
#include "Canvas/CanvasAccessibility.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Editing/SceneModel.h"
#include "Kit/KitServices.h"
#include "Kit/ToolArtwork.h"
#include "Localization/Localizer.h"

#include <QAccessible>
#include <QWindow>

namespace zavo {
namespace {

const QString canvasLabel = QStringLiteral("Annotation canvas");
const QString editorLabel = QStringLiteral("Annotation text");
const QString chromeLabel = QStringLiteral("Text editing controls");
const QString pressHelp =
    QStringLiteral("Press to select annotation. Tab and Shift-Tab move between annotations.");

QAccessibleInterface* canvasFactory(const QString&, QObject* object) {
    if (auto* canvas = qobject_cast<CanvasView*>(object))
        return new CanvasAccessibleInterface(canvas);
    return nullptr;
}

// A window that lets the pointer through (a desktop overlay in operate mode) takes no selection either.
bool ignoresMouse(const QWidget* window) {
    return window->testAttribute(Qt::WA_TransparentForMouseEvents) ||
           window->windowFlags().testFlag(Qt::WindowTransparentForInput);
}

void notify(CanvasView* canvas, QAccessible::Event type) {
    QAccessibleEvent event(canvas, type);
    QAccessible::updateAccessibility(&event);
}

} // namespace

// ---- the canvas's own interface

CanvasAccessibleInterface::CanvasAccessibleInterface(CanvasView* canvas)
    : QAccessibleWidget(canvas, QAccessible::Grouping) {}

// Called by every canvas; the static keeps the factory from being installed more than once.
void CanvasAccessibleInterface::install() {
    static const bool installed = [] {
        QAccessible::installFactory(canvasFactory);
        return true;
    }();
    (void)installed;
}

CanvasView* CanvasAccessibleInterface::canvas() const {
    return static_cast<CanvasView*>(widget());
}

QString CanvasAccessibleInterface::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Name)
        return canvas()->localized(canvasLabel);
    return QAccessibleWidget::text(kind);
}

// The order matters: objects in scene order, then a new text's editor, the text frame and the crop
// controls. childAt searches this list from its end, so later entries count as lying on top.
QList<QAccessibleInterface*> CanvasAccessibleInterface::children() const {
    CanvasView* view = canvas();
    QList<QAccessibleInterface*> list;
    // This comes first because it also deletes the elements of objects that have gone, before ids
    // are handed out below.
    const QList<SceneObject> objects = view->refreshAccessibleMarks();
    bool editedInScene = false;
    const std::optional<QUuid> edited =
        view->textMark() ? std::optional<QUuid>(view->textMark()->id) : std::nullopt;
    for (const SceneObject& object : objects) {
        // Remembers that the edited text was already listed as an object; without this it would
        // appear twice.
        editedInScene = editedInScene || (edited && object.id() == *edited);
        list.append(QAccessible::accessibleInterface(view->accessibleElement(object.id())));
    }
    // A new text is not in the scene yet: its editor follows the objects.
    if (edited && !editedInScene)
        list.append(QAccessible::accessibleInterface(view->accessibleElement(*edited)));
    // The frame around the edited text follows the objects and their editor.
    if (view->textChrome())
        list.append(QAccessible::accessibleInterface(view->textChromeElement()));
    // Crop controls placed on the canvas itself belong to it; hosted ones belong to their window.
    if (CropControlsView* controls = view->regionControls(); controls && controls->parentWidget() == view)
        if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(controls))
            list.append(face);
    // A lookup may give null. Removing those here lets childAt use each entry without a test, and
    // keeps count and indexes in step.
    list.removeAll(nullptr);
    return list;
}

// Builds the whole list again, so a count or an index holds only until the scene changes.
int CanvasAccessibleInterface::childCount() const {
    return int(children().size());
}

QAccessibleInterface* CanvasAccessibleInterface::child(int index) const {
    const QList<QAccessibleInterface*> list = children();
    return index >= 0 && index < list.size() ? list[index] : nullptr;
}

// The cast only matches the list's element type. Comparing pointers works because registered
// elements are reused between queries; an interface that is not a child gives -1.
int CanvasAccessibleInterface::indexOfChild(const QAccessibleInterface* child) const {
    return int(children().indexOf(const_cast<QAccessibleInterface*>(child)));
}

QAccessibleInterface* CanvasAccessibleInterface::childAt(int x, int y) const {
    // The topmost object under the point, as a pointer press would pick it.
    const QList<QAccessibleInterface*> list = children();
    // With A, B and the text frame in the list, a point inside both B and the frame gives the
    // frame.
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if ((*it)->rect().contains(x, y))
            return *it;
    return nullptr;
}

// ---- one object

CanvasAccessibilityObject::CanvasAccessibilityObject(CanvasView* canvas, const QUuid& id)
    : canvas_(canvas), id_(id) {}

// Assistive technology may keep an element longer than the canvas lives; the QPointer is null from
// then on, and each query tests it first.
bool CanvasAccessibilityObject::isValid() const {
    return !canvas_.isNull();
}

QWindow* CanvasAccessibilityObject::window() const {
    return canvas_ ? canvas_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* CanvasAccessibilityObject::parent() const {
    return canvas_ ? QAccessible::queryAccessibleInterface(canvas_.data()) : nullptr;
}

// The same element serves an object before, during and after text editing. Its name, value, role,
// state and actions all switch on this test.
bool CanvasAccessibilityObject::isTextEditor() const {
    return canvas_ && canvas_->textMark() && canvas_->textMark()->id == id_;
}

QString CanvasAccessibilityObject::text(QAccessible::Text kind) const {
    if (!canvas_)
        return {};
    if (isTextEditor()) {
        if (kind == QAccessible::Name)
            return canvas_->localized(editorLabel);
        // Taken from the text being edited and not from the scene, which may not hold it yet.
        if (kind == QAccessible::Value)
            return canvas_->textMark()->text;
        return {};
    }
    if (kind == QAccessible::Help)
        return canvas_->localized(pressHelp);
    if (kind != QAccessible::Name)
        return {};
    // An id that is no longer in the scene falls through to an empty name.
    for (const SceneObject& object : canvas_->model().scene().orderedObjects())
        if (object.id() == id_)
            return canvas_->accessibilityLabel(object);
    return {};
}

// Bounds are scaled by the zoom into canvas coordinates and then mapped to the screen. At zoom 2,
// a frame at (10, 20) of 30 x 40 becomes (20, 40) of 60 x 80 before mapping. Without a native
// window, or once the object is gone, the result is empty.
QRect CanvasAccessibilityObject::rect() const {
    if (!canvas_ || !canvas_->window()->windowHandle())
        return {};
    std::optional<Rect> frame;
    if (isTextEditor()) {
        frame = canvas_->textMark()->bounds();
    } else {
        for (const SceneObject& object : canvas_->model().scene().orderedObjects())
            if (object.id() == id_)
                frame = object.bounds();
    }
    if (!frame)
        return {};
    const double zoom = canvas_->zoom();
    const QRectF view(frame->minX() * zoom, frame->minY() * zoom, frame->width() * zoom,
                      frame->height() * zoom);
    const QPoint origin = canvas_->mapToGlobal(view.topLeft().toPoint());
    return QRect(origin, view.size().toSize());
}

QAccessible::Role CanvasAccessibilityObject::role() const {
    return isTextEditor() ? QAccessible::EditableText : QAccessible::Button;
}

QAccessible::State CanvasAccessibilityObject::state() const {
    QAccessible::State state;
    if (!canvas_) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.focusable = true;
    state.selected = canvas_->model().selected().contains(id_);
    // The same test guards accessibilitySelect, so an element shown as disabled is one whose press
    // would be refused.
    state.disabled = !canvas_->acceptsAccessibilityInput();
    if (isTextEditor()) {
        state.editable = true;
        state.focused = canvas_->hasFocus();
    }
    return state;
}

// The result loses its type, so the cast must first pick the action base: with several base
// classes its address can differ from that of the object.
void* CanvasAccessibilityObject::interface_cast(QAccessible::InterfaceType type) {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList CanvasAccessibilityObject::actionNames() const {
    return isTextEditor() ? QStringList() : QStringList{pressAction()};
}

// Tests for the editor again, because editing may have begun after the action names were read.
void CanvasAccessibilityObject::doAction(const QString& actionName) {
    if (canvas_ && actionName == pressAction() && !isTextEditor())
        canvas_->accessibilitySelect(id_);
}

// ---- the frame around the edited text

CanvasTextChromeElement::CanvasTextChromeElement(CanvasView* canvas) : canvas_(canvas) {}

bool CanvasTextChromeElement::isValid() const {
    return !canvas_.isNull();
}

QWindow* CanvasTextChromeElement::window() const {
    return canvas_ ? canvas_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* CanvasTextChromeElement::parent() const {
    return canvas_ ? QAccessible::queryAccessibleInterface(canvas_.data()) : nullptr;
}

QString CanvasTextChromeElement::text(QAccessible::Text kind) const {
    if (!canvas_)
        return {};
    if (kind == QAccessible::Name)
        return canvas_->localized(chromeLabel);
    if (kind == QAccessible::Help)
        return canvas_->textChromeHelp();
    return {};
}

// The placement's frame is mapped as it stands, with no zoom applied, unlike the bounds of an
// object.
QRect CanvasTextChromeElement::rect() const {
    const TextChromePlacement* chrome = canvas_ ? canvas_->textChrome() : nullptr;
    if (!chrome)
        return {};
    const Rect frame = chrome->frame;
    return QRect(canvas_->mapToGlobal(QPointF(frame.minX(), frame.minY()).toPoint()),
                 QSizeF(frame.width(), frame.height()).toSize());
}

// The element stays registered after editing ends, so it reports itself invalid whenever there is
// no frame to describe.
QAccessible::State CanvasTextChromeElement::state() const {
    QAccessible::State state;
    state.invalid = canvas_.isNull() || !canvas_->textChrome();
    return state;
}

// ---- the canvas's side

void CanvasView::observeForMeasurementAndAccessibility() {
    CanvasAccessibleInterface::install();
    notifications_.addObserver(SceneModel::taskSceneDidChange, &model_, this, [this](const Notification&) {
        lineMeasurementChanged();
        // Tells listeners that the children may have changed, so that they ask for them again.
        notify(this, QAccessible::ObjectReorder);
    });
    const QString language = QString::fromLatin1(KitKeys::interfaceLanguageDidChange);
    notifications_.addObserver(language, nullptr, this,
                               [this](const Notification&) { refreshAccessibilityLanguage(); });
    // The language notice goes out on the program's center; a canvas built over another hears it there too.
    if (NotificationCenter* kit = KitServices::current().center; kit && kit != &notifications_)
        kit->addObserver(language, nullptr, this,
                         [this](const Notification&) { refreshAccessibilityLanguage(); });
}

QString CanvasView::accessibilityLabel(const SceneObject& object) const {
    if (object.isSticker())
        return localized(QStringLiteral("Sticker"));
    // An object that is not a sticker must have a mark: it is used here without a test.
    const Mark& mark = *object.mark();
    QString label = localized(toolTitle(mark.tool));
    // A number mark or numbered arrow with number 3 reads as its tool's title followed by " 3"; a
    // text mark saying Hi reads as the title followed by ": Hi".
    const bool numbered = mark.tool == Tool::number ||
                          (mark.tool == Tool::arrow && mark.style.arrowKind == ArrowKind::numbered);
    if (numbered)
        label += QLatin1Char(' ') + QString::number(mark.number);
    else if (mark.tool == Tool::text)
        label += QStringLiteral(": ") + mark.text;
    return label;
}

bool CanvasView::acceptsAccessibilityInput() const {
    if (!showSelection)
        return false;
    return !ignoresMouse(window());
}

// Returns the visible objects in scene order and, on the way, deletes each registered element
// whose object is no longer among them.
QList<SceneObject> CanvasView::refreshAccessibleMarks() {
    QList<SceneObject> visible;
    QSet<QUuid> ids;
    for (const SceneObject& object : model_.scene().orderedObjects())
        if (object.visible()) {
            visible.append(object);
            ids.insert(object.id());
        }
    // The edited text may be missing from the scene. Without its id here, its element would be
    // deleted and made anew at every query, and a reader would lose its place.
    if (textMark_)
        ids.insert(textMark_->id);
    for (auto it = accessibleMarks_.begin(); it != accessibleMarks_.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        // The element is deleted while the iterator still points at its id; erase then gives the
        // next entry, which is why only the kept branch advances.
        QAccessible::deleteAccessibleInterface(it.value());
        it = accessibleMarks_.erase(it);
    }
    return visible;
}

// Registering hands the new interface to Qt, which keeps it until deleteAccessibleInterface is
// called with the id. Keeping the id in the map gives the same element at the next query and lets
// it be deleted later.
unsigned CanvasView::accessibleElement(const QUuid& id) {
    if (const auto found = accessibleMarks_.constFind(id); found != accessibleMarks_.constEnd())
        return found.value();
    const QAccessible::Id element =
        QAccessible::registerAccessibleInterface(new CanvasAccessibilityObject(this, id));
    accessibleMarks_.insert(id, element);
    return element;
}

// Made on first use and then kept; zero stands for not registered.
unsigned CanvasView::textChromeElement() {
    if (!textChromeElement_)
        textChromeElement_ = QAccessible::registerAccessibleInterface(new CanvasTextChromeElement(this));
    return textChromeElement_;
}

// Both the map and the single id are reset after the deletions, so a later query registers new
// elements and does not use dead ids.
void CanvasView::dropAccessibleMarks() {
    for (const unsigned element : std::as_const(accessibleMarks_))
        QAccessible::deleteAccessibleInterface(element);
    accessibleMarks_.clear();
    if (textChromeElement_)
        QAccessible::deleteAccessibleInterface(textChromeElement_);
    textChromeElement_ = 0;
}

// Does for assistive technology what picking an object does. Every refusal comes before the tool
// or selection is touched, and false means the object was not selected.
bool CanvasView::accessibilitySelect(const QUuid& id) {
    if (!acceptsAccessibilityInput())
        return false;
    // A copy, because finishing the text below may change the scene; the mark's style is still
    // read from it afterwards.
    std::optional<SceneObject> chosen;
    for (const SceneObject& object : model_.scene().orderedObjects())
        if (object.id() == id)
            chosen = object;
    if (!chosen || !chosen->visible())
        return false;
    // An edit that cannot be finished keeps its place, and the press is refused.
    if (!finishText())
        return false;
    cancelGesture();
    model_.selectTool(Tool::select);
    // Selecting a mark also makes its style the current one; a sticker has its own selection call
    // and carries no style.
    if (const Mark* mark = chosen->mark()) {
        model_.setSelected({id});
        model_.setStyle(mark->style);
    } else {
        model_.setSelectedSticker(id);
    }
    update();
    if (isVisible())
        window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
    if (onToolChanged)
        onToolChanged();
    // Sent last, so that a listener asking back finds the new selection, tool and focus.
    notify(this, QAccessible::SelectionWithin);
    return true;
}

void CanvasView::refreshAccessibilityLanguage() {
    // Labels are worked out at every query; rebuilding the children drops elements of hidden objects.
    refreshAccessibleMarks();
    // The name event speaks for the canvas alone; the reorder event after it makes listeners read
    // the children again, whose names have changed as well.
    notify(this, QAccessible::NameChanged);
    notify(this, QAccessible::ObjectReorder);
    update();
}

} // namespace zavo
