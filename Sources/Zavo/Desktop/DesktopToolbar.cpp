// The desktop toolbar's panel, its status and where it stands.
#include "Desktop/DesktopToolbar.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasEditingCommands.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Desktop/DesktopOverlayPanel.h"
#include "Desktop/DesktopToolbarHelpers.h"
#include "Desktop/DesktopToolbarLayout.h"
#include "Desktop/DesktopToolbarSurface.h"
#include "Desktop/WindowLevel.h"
#include "Editing/SceneModel.h"
#include "Foundation/DefaultsStore.h"
#include "Foundation/ProgramNames.h"
#include "Kit/CommandPanelView.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/LocalizedWindowTitle.h"
#include "Kit/ProductPalette.h"
#include "Kit/ToolArtwork.h"
#include "Localization/CountText.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

namespace zavo {

namespace desktopToolbar {

bool storedBool(const DefaultsStore& defaults, const QString& key) {
    const auto value = defaults.object(key);
    return value && value->boolean() && *value->boolean();
}

QFont systemFont(int pixels, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace desktopToolbar

namespace {

using desktopToolbar::storedBool;
using desktopToolbar::systemFont;

bool isEditableField(const QWidget* widget) {
    if (const auto* field = qobject_cast<const QLineEdit*>(widget))
        return !field->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return false;
}

} // namespace

// ---- panel

DesktopToolbarPanel::DesktopToolbarPanel()
    // At the level of a pop-up menu, the window manager does not stack it: an overlay in Annotate
    // covers its monitor without a frame and has the focus, which puts it in a layer above every other
    // managed window.
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint |
                           Qt::X11BypassWindowManagerHint) {
    setObjectName(QStringLiteral("desktop-toolbar"));
    setLocalizedWindowTitle(this, QStringLiteral("Zavo desktop toolbar"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    platform::WindowLevel::set(this, platform::WindowLevel::popUpMenu);
    setGeometry(100, 100, 540, 110);
    qApp->installEventFilter(this);
}

bool DesktopToolbarPanel::eventFilter(QObject* watched, QEvent* event) {
    // The panel never activates itself, and the window manager does not focus it: a press into one of
    // its fields gives it the keyboard.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* view = qobject_cast<QWidget*>(watched);
        if (view && view->window() == this && isEditableField(view) && !isActiveWindow())
            activateWindow();
        return QWidget::eventFilter(watched, event);
    }
    // A window that comes up (an overlay over a fresh still picture, say) is stacked above the ones
    // already shown: the toolbar goes back on top once the new window is up. A modal panel stays above
    // it, or its fields and buttons would be hidden under the toolbar.
    auto* window = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && window && window != this && window->isWindow() &&
        !window->isModal() && isVisible() &&
        platform::WindowLevel::staysOnTop(platform::WindowLevel::of(window)) &&
        platform::WindowLevel::of(window) < platform::WindowLevel::popUpMenu) {
        const QPointer<DesktopToolbarPanel> self(this);
        for (int delay : {0, raiseSettleMilliseconds})
            QTimer::singleShot(delay, this, [self] {
                if (self && self->isVisible())
                    self->raise();
            });
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopToolbarPanel::setVisible(bool visible) {
    if (visible && !isVisible())
        platform::WindowLevel::setOnAllDesktops(this);
    QWidget::setVisible(visible);
    // Above the overlays and the recovery window.
    if (visible)
        raise();
}

// ---- screens

ToolPanel::Screens ToolPanel::Screens::system(DesktopController& desktop) {
    Screens screens;
    screens.visibleFrames = [] {
        std::vector<QRectF> frames;
        for (const QScreen* screen : QGuiApplication::screens())
            frames.emplace_back(screen->availableGeometry());
        return frames;
    };
    screens.frames = [] {
        std::vector<QRectF> frames;
        for (const QScreen* screen : QGuiApplication::screens())
            frames.emplace_back(screen->geometry());
        return frames;
    };
    const QPointer<DesktopController> session(&desktop);
    screens.visibleFrame = [session](std::uint32_t display) -> std::optional<QRectF> {
        if (!session)
            return std::nullopt;
        for (const DesktopDisplayState& state : session->platform().displays())
            if (state.number == display) {
                const QRectF frame(state.frame.minX(), state.frame.minY(), state.frame.width(),
                                   state.frame.height());
                for (const QScreen* screen : QGuiApplication::screens())
                    if (QRectF(screen->geometry()) == frame)
                        return QRectF(screen->availableGeometry());
                return frame;
            }
        return std::nullopt;
    };
    screens.pointer = [] {
        return QPointF(QCursor::pos());
    };
    screens.named = [session] {
        std::vector<std::pair<std::uint32_t, QString>> named;
        if (!session)
            return named;
        const QList<QScreen*> system = QGuiApplication::screens();
        for (const DesktopDisplayState& state : session->platform().displays()) {
            // A display's number is a hash of its output's name; one whose output has no name is known
            // by its place among the displays, never by an empty title.
            QString name = QStringLiteral("Display %1").arg(named.size() + 1);
            for (const QScreen* screen : system)
                if (QRectF(screen->geometry()) == QRectF(state.frame.minX(), state.frame.minY(),
                                                         state.frame.width(), state.frame.height()) &&
                    !screen->name().isEmpty())
                    name = screen->name();
            named.emplace_back(state.number, name);
        }
        return named;
    };
    return screens;
}

// ---- set-up

ToolPanel::ToolPanel(DesktopToolbarHost& host, DesktopController& desktop, Screens screens)
    : host_(host), desktop_(desktop), screens_(std::move(screens)),
      panel_(std::make_unique<DesktopToolbarPanel>()) {
    compact_ = storedBool(host_.defaults(), compactKey);
    // A field of the toolbar that ends editing redoes the refresh it held back, once the event that
    // ended it has been handled.
    const QPointer<ToolPanel> self(this);
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [self](QWidget* old, QWidget*) {
        if (!self || !self->pendingRefresh_ || !old || old->window() != self->panel_.get())
            return;
        QTimer::singleShot(0, self.data(), [self] {
            if (self && self->pendingRefresh_ && !self->shouldDefer())
                self->refresh();
        });
    });
    // A new language or new toolbar preferences rebuild the content, after the change has been made.
    for (const char* notice :
         {KitKeys::interfaceLanguageDidChange, KitKeys::annotationToolbarPreferencesDidChange})
        host_.notifications().addObserver(QString::fromLatin1(notice), nullptr, this,
                                          [self](const Notification&) {
                                              QMetaObject::invokeMethod(
                                                  self.data(),
                                                  [self] {
                                                      if (self)
                                                          self->refresh();
                                                  },
                                                  Qt::QueuedConnection);
                                          });
    refresh();
    rescue();
}

ToolPanel::~ToolPanel() {
    disconnect(focusWatch_);
    for (const QPointer<QWidget>& old : std::as_const(retiredSurfaces_))
        delete old.data();
}

QWidget* ToolPanel::panel() const {
    return panel_.get();
}

DesktopToolbarSurface* ToolPanel::surface() const {
    return qobject_cast<DesktopToolbarSurface*>(panel_->findChild<DesktopToolbarSurface*>(
        QStringLiteral("desktop-toolbar-surface"), Qt::FindDirectChildrenOnly));
}

QString ToolPanel::statusText() const {
    return status_ ? status_->text() : QString();
}

QString ToolPanel::guidanceText() const {
    return guidance_;
}

QString ToolPanel::tr(const QString& key) const {
    return KitServices::current().tr(key);
}

std::vector<std::pair<std::uint32_t, QString>> ToolPanel::namedScreens() const {
    auto named = screens_.named ? screens_.named() : std::vector<std::pair<std::uint32_t, QString>>{};
    for (const auto& [number, name] : named)
        seenNames_[number] = name;
    return named;
}

bool ToolPanel::docked() const {
    return storedBool(host_.defaults(), dockedKey);
}

bool ToolPanel::sidebar() const {
    if (docked())
        return true;
    const auto layout = host_.defaults().object(layoutKey);
    return layout && layout->string() && *layout->string() == QStringLiteral("sidebar");
}

// ---- refresh

bool ToolPanel::shouldDefer() const {
    // A field of the toolbar being edited holds every rebuild back, and so does one of a display's
    // inspectors; composition inside a canvas never does.
    if (const QWidget* field = panel_->focusWidget(); field && field->hasFocus() && isEditableField(field))
        return true;
    for (CanvasView* canvas : desktop_.canvases())
        if (canvas->hasMarkedFieldText() || canvas->hasPendingPropertyField())
            return true;
    return false;
}

std::optional<QRectF> ToolPanel::sizingFrame() const {
    const std::vector<QRectF> frames =
        screens_.visibleFrames ? screens_.visibleFrames() : std::vector<QRectF>{};
    if (frames.empty())
        return std::nullopt;
    const QRectF panelFrame(panel_->geometry());
    for (const QRectF& frame : frames)
        if (frame.intersects(panelFrame))
            return DesktopToolbarLayout::mostOverlapped(frames, panelFrame);
    if (DesktopScreen* current = desktop_.current(); current && screens_.visibleFrame)
        if (auto frame = screens_.visibleFrame(current->screen.number))
            return frame;
    return frames.front();
}

void ToolPanel::refresh() {
    if (shouldDefer()) {
        pendingRefresh_ = true;
        return;
    }
    const std::optional<QRectF> visible = sizingFrame();
    if (!visible)
        return;
    pendingRefresh_ = false;
    toolButtons_.clear();
    // The toolbar's fields edit the current display: finishing that display's inputs finishes them too,
    // and the menus act for its canvas while the toolbar has the keyboard.
    DesktopScreen* shown = desktop_.current();
    for (CanvasView* canvas : desktop_.canvases())
        if (!shown || canvas != shown->canvas)
            EditingAuxiliaryPresentation::removeInputWindow(canvas, panel_.get());
    if (shown)
        EditingAuxiliaryPresentation::addInputWindow(shown->canvas, panel_.get());

    const bool isSidebar = sidebar();
    const double width = DesktopToolbarLayout::panelWidth(isSidebar, compact_, visible->width());
    const int top = panel_->geometry().top();

    // The old surface goes with its controls; nothing of it is patched. It may hold the button being
    // clicked, so it goes once the event has been handled, and with the toolbar at the latest: its
    // controls observe notices that may not outlive the toolbar.
    if (DesktopToolbarSurface* old = surface()) {
        old->hide();
        old->deleteLater();
        old->setParent(nullptr);
        retiredSurfaces_.removeAll(nullptr);
        retiredSurfaces_.append(old);
    }
    auto* surface = new DesktopToolbarSurface(panel_.get());
    surface->setDraggingEnabled(!docked());
    surface->setCompositing(desktop_.platform().compositing());
    const QPointer<ToolPanel> self(this);
    surface->dragEnded = [self] {
        if (self)
            self->keepVisible();
    };
    ProductPalette::applyAppearance(panel_.get(), true);
    auto* panelLayout = panel_->layout() ? panel_->layout() : new QVBoxLayout(panel_.get());
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(surface);

    status_ = new QLabel;
    status_->setWordWrap(true);
    status_->setFont(systemFont(12, QFont::Medium));
    status_->setObjectName(QStringLiteral("desktop-toolbar-status"));
    status_->setTextInteractionFlags(Qt::NoTextInteraction);

    if (desktop_.paused())
        buildPaused(surface->effect(), visible->width());
    else
        buildRunning(surface->effect(), width);
    (void)top;
    (void)isSidebar;
    surface->show();
}

// ---- status

void ToolPanel::refreshStatus() {
    DesktopScreen* current = desktop_.current();
    const QString name = current && screens_.named
                             ? [&] {
                                   for (const auto& [number, title] : namedScreens())
                                       if (number == current->screen.number)
                                           return title;
                                   return tr(QStringLiteral("Desktop"));
                               }()
                             : tr(QStringLiteral("Desktop"));
    const qsizetype objects = current ? current->model->scene().layerOrder().size() : 0;
    const QString word = desktop_.paused()       ? QStringLiteral("Paused")
                         : !desktop_.visible()   ? QStringLiteral("Hidden")
                         : desktop_.annotating() ? QStringLiteral("Annotation mode")
                                                 : QStringLiteral("Operate mode");
    const QString separator = QStringLiteral(" \u00B7 ");
    QString text = name + separator +
                   countText(KitServices::current().localizer, objects, QStringLiteral("object"),
                             QStringLiteral("objects"));
    if (!desktop_.paused())
        text = tr(word) + separator + text;
    const bool drawing = desktop_.annotating() && desktop_.visible() && !desktop_.paused();
    if (status_) {
        status_->setText(text);
        status_->setToolTip(text);
        QPalette palette = status_->palette();
        const ProductColors colours = ProductColors::forAppearance(true);
        palette.setColor(QPalette::WindowText, drawing ? colours.systemBlue : colours.secondaryLabel);
        status_->setPalette(palette);
    }

    guidance_ = tr(
        desktop_.paused()
            ? QStringLiteral("Desktop annotation is paused. Your annotations are kept; use your computer "
                             "freely and choose Resume to continue.")
        : !desktop_.visible() ? QStringLiteral("Annotations are hidden. Show them before continuing to draw.")
        : desktop_.annotating()
            ? QStringLiteral("Draw on screen. Choose Operate to click through to your apps.")
            : QStringLiteral("Clicks pass through to your apps. Choose Annotate to continue drawing."));
    if (desktop_.paused())
        if (DesktopToolbarSurface* shown = surface())
            shown->setAccessibleDescription(guidance_);

    if (modeButtons_.size() == 2) {
        if (modeButtons_[0])
            modeButtons_[0]->setCommandSelected(desktop_.annotating());
        if (modeButtons_[1])
            modeButtons_[1]->setCommandSelected(!desktop_.annotating());
    }
    for (auto found = toolButtons_.begin(); found != toolButtons_.end(); ++found) {
        ActionButton* button = found.value();
        if (!button)
            continue;
        const Tool tool = Tool(found.key());
        button->setCommandSelected(current && current->model->tool() == tool);
        if (tool == Tool::select) {
            bool offered = false;
            if (current)
                for (Tool shown : visibleCommandTools(current->model->scene()))
                    offered = offered || shown == Tool::select;
            button->setCommandEnabled(offered);
        }
    }
    if (visibilityButton_) {
        const QString title =
            desktop_.visible() ? QStringLiteral("Hide annotations") : QStringLiteral("Show annotations");
        visibilityButton_->setTitle(tr(title));
        if (const auto art = ToolArtwork::image(
                desktop_.visible() ? QStringLiteral("eye.slash") : QStringLiteral("eye"), tr(title)))
            visibilityButton_->setImage(art->image);
        visibilityButton_->setCommandToolTip(title);
        visibilityButton_->setAccessibleName(tr(title));
        visibilityButton_->setCommandSelected(!desktop_.visible());
    }
    if (current && (compactUndo_ || compactRedo_ || compactHistory_)) {
        CanvasView& canvas = *current->canvas;
        const bool editingText = canvas.textSession() != nullptr;
        const bool canUndo = editingText || !sessionCanUndo ? canvas.canUndoEditing() : sessionCanUndo();
        const bool canRedo = editingText || !sessionCanRedo ? canvas.canRedoEditing() : sessionCanRedo();
        EditingCommandActions& commands = canvasEditingCommands(canvas);
        if (compactUndo_)
            commands.undo()->setEnabled(canUndo);
        if (compactRedo_)
            commands.redo()->setEnabled(canRedo);
        if (compactHistory_) {
            const bool sessionUndo = sessionCanUndo ? sessionCanUndo() : canvas.canUndoEditing();
            const bool sessionRedo = sessionCanRedo ? sessionCanRedo() : canvas.canRedoEditing();
            compactHistory_->setCommandEnabled(!desktop_.sceneHistory().records().isEmpty() || sessionUndo ||
                                               sessionRedo);
        }
    }
    if (outputButton_)
        outputButton_->setCommandEnabled(true);
    host_.notifications().post(notices::desktopSessionDidChange,
                               static_cast<const DesktopControl*>(&desktop_));
}

// ---- placement

void ToolPanel::rescue() {
    const std::vector<QRectF> frames =
        screens_.visibleFrames ? screens_.visibleFrames() : std::vector<QRectF>{};
    if (frames.empty())
        return;
    const QPointF pointer = screens_.pointer ? screens_.pointer() : QPointF();
    // The screen under the pointer counts by its whole frame: a pointer over a panel of the desktop is on
    // that screen too.
    const std::vector<QRectF> whole = screens_.frames ? screens_.frames() : frames;
    QRectF target = frames.front();
    for (std::size_t index = 0; index < whole.size() && index < frames.size(); ++index)
        if (whole[index].contains(pointer)) {
            target = frames[index];
            break;
        }
    const QPointF origin = DesktopToolbarLayout::rescueOrigin(sidebar(), target, QSizeF(panel_->size()));
    panel_->move(origin.toPoint());
    keepVisible();
}

void ToolPanel::keepVisible() {
    const std::vector<QRectF> frames =
        screens_.visibleFrames ? screens_.visibleFrames() : std::vector<QRectF>{};
    const QRectF frame(panel_->geometry());
    const std::optional<QRectF> visible = DesktopToolbarLayout::mostOverlapped(frames, frame);
    if (!visible)
        return;
    panel_->move(DesktopToolbarLayout::keptInside(*visible, frame).toPoint());
}

} // namespace zavo
