// The desktop toolbar's panel, its layouts and its status.
#include "Desktop/DesktopToolbar.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Desktop/DesktopOverlayPanel.h"
#include "Desktop/DesktopToolbarLayout.h"
#include "Desktop/DesktopToolbarSurface.h"
#include "Desktop/WindowLevel.h"
#include "Editing/SceneModel.h"
#include "Foundation/DefaultsStore.h"
#include "Foundation/ProgramNames.h"
#include "Kit/CommandPanelView.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPalette.h"
#include "Kit/ToolArtwork.h"

#include <QAbstractSpinBox>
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

namespace {

bool storedBool(const DefaultsStore& defaults, const QString& key) {
    const auto value = defaults.object(key);
    return value && value->boolean() && *value->boolean();
}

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

// A fixed-width container holding a view at its leading edge, one at its trailing edge, or both at
// least 12 points apart; both centred vertically.
QWidget* edgeRow(QWidget* leading, QWidget* trailing, int width) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (leading)
        layout->addWidget(leading, 0, Qt::AlignVCenter | Qt::AlignLeft);
    layout->addStretch(1);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignVCenter | Qt::AlignRight);
    row->setFixedWidth(width);
    return row;
}

int viewWidth(const QWidget* view) {
    if (view->minimumWidth() == view->maximumWidth() && view->minimumWidth() > 0)
        return view->minimumWidth();
    return commandContentWidth(view);
}

// The views flowed into rows no wider than `width`, the rows aligned to the trailing or leading edge.
QWidget* controlRows(const QList<QWidget*>& views, int width, bool trailing, int spacing) {
    std::vector<double> widths;
    for (const QWidget* view : views)
        widths.push_back(viewWidth(view));
    const std::vector<std::size_t> starts = DesktopToolbarLayout::flowRows(widths, width, spacing);
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (std::size_t row = 0; row < starts.size(); ++row) {
        const std::size_t end = row + 1 < starts.size() ? starts[row + 1] : views.size();
        QList<QWidget*> members;
        for (std::size_t index = starts[row]; index < end; ++index)
            members.append(views[qsizetype(index)]);
        column->addWidget(stack(members, false, spacing), 0, trailing ? Qt::AlignRight : Qt::AlignLeft);
    }
    return rows;
}

int rowsWidth(const QWidget* rows) {
    int widest = 0;
    for (const QObject* child : rows->children())
        if (const auto* row = qobject_cast<const QWidget*>(child))
            widest = std::max(widest, commandContentWidth(row));
    return widest;
}

// The leading view and the trailing groups on one row when they fit, else on two.
QWidget* pairedRows(QWidget* leading, const QList<QWidget*>& trailingGroups, int width) {
    QWidget* groups = controlRows(trailingGroups, width, true, 12);
    auto* result = new QWidget;
    auto* column = new QVBoxLayout(result);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (commandContentWidth(leading) + 12 + rowsWidth(groups) <= width) {
        column->addWidget(edgeRow(leading, groups, width));
    } else {
        groups->setFixedWidth(width);
        column->addWidget(edgeRow(leading, nullptr, width));
        column->addWidget(edgeRow(nullptr, groups, width));
    }
    return result;
}

QFont systemFont(int pixels, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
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
    setWindowTitle(KitServices::current().tr(QStringLiteral("Zavo desktop toolbar")));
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
            QString name = QStringLiteral("Display %1").arg(state.number);
            for (const QScreen* screen : system)
                if (QRectF(screen->geometry()) ==
                    QRectF(state.frame.minX(), state.frame.minY(), state.frame.width(), state.frame.height()))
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

ActionButton* ToolPanel::endButton() {
    const QPointer<ToolPanel> self(this);
    const QPointer<DesktopController> session(&desktop_);
    ActionButton* end = commandTextButton(QStringLiteral("End desktop annotation"),
                                          QStringLiteral("stop.circle"), [self, session] {
                                              if (!self || !session || !session->endSession(true))
                                                  return;
                                              if (!self->host_.canSwitchWorkspace() || !session->suspend())
                                                  return;
                                              session->syncScreens(true);
                                              self->host_.presentDesktopPage();
                                          });
    end->setCommandDisplayKey(QStringLiteral("End"));
    end->setContentTint([](bool dark) { return dark ? QColor(255, 69, 58) : QColor(255, 59, 48); });
    end->setCommandToolTip(QStringLiteral("End this session and keep annotations for next time."));
    end->setObjectName(QStringLiteral("desktop-toolbar-end"));
    return end;
}

void ToolPanel::buildPaused(QWidget* effect, double visibleWidth) {
    modeButtons_.clear();
    visibilityButton_.clear();
    compactUndo_.clear();
    compactRedo_.clear();
    compactHistory_.clear();
    outputButton_.clear();
    const bool large = storedBool(host_.defaults(), largeControlsKey);

    auto* title = new QLabel(tr(QStringLiteral("Desktop session paused")));
    title->setWordWrap(true);
    title->setFont(systemFont(large ? 14 : 13, QFont::DemiBold));
    title->setObjectName(QStringLiteral("desktop-paused-title"));
    status_->setFont(systemFont(large ? 12 : 11, QFont::Medium));

    const QPointer<DesktopController> session(&desktop_);
    ActionButton* resume = commandPrimaryButton(QStringLiteral("Resume desktop annotation"),
                                                QStringLiteral("play.fill"), [session] {
                                                    if (session)
                                                        session->resume(std::nullopt);
                                                });
    resume->setCommandDisplayKey(QStringLiteral("Resume"));
    resume->setObjectName(QStringLiteral("desktop-toolbar-resume"));
    CommandStack* actions = stack({resume, endButton()}, false, 8);
    actions->setObjectName(QStringLiteral("desktop-paused-actions"));

    const int actionsWidth = int(std::ceil(double(commandContentWidth(actions))));
    const double width = DesktopToolbarLayout::pausedWidth(actionsWidth, visibleWidth);
    const int textWidth = int(width) - 16;
    title->setFixedWidth(textWidth);
    status_->setFixedWidth(textWidth);
    actions->setFixedWidth(actionsWidth);
    auto* actionsBox = new QWidget;
    auto* centred = new QHBoxLayout(actionsBox);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(actions, 0, Qt::AlignHCenter);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("desktop-paused-toolbar"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(title);
    column->addWidget(status_);
    column->addWidget(actionsBox);
    content->setFixedWidth(textWidth);
    pin(content, effect, 8);
    // The paused toolbar reads as one group named by its title, its guidance as the help.
    if (QWidget* surface = effect->parentWidget())
        surface->setAccessibleName(title->text());

    const std::optional<QRectF> visible = sizingFrame();
    finishLayout(content, 16, width, *visible, panel_->geometry().top());
}

void ToolPanel::buildRunning(QWidget* effect, double width) {
    const double panelWidth = std::max(width, DesktopToolbarLayout::minimumWidth);
    const int cw = int(panelWidth) - 28;
    const QPointer<ToolPanel> self(this);
    const QPointer<DesktopController> session(&desktop_);

    // Annotate and Operate.
    ActionButton* annotate =
        commandTextButton(QStringLiteral("Annotate"), QStringLiteral("pencil.tip"), [self, session] {
            if (!self || !session)
                return;
            // Hidden annotations come back first; showing them commits pending text itself.
            if (!session->visible())
                session->toggleVisibility();
            session->setMode(true);
        });
    annotate->setCommandToolTip(
        QStringLiteral("Draw on screen. Choose Operate to click through to your apps."));
    annotate->setObjectName(QStringLiteral("desktop-mode-annotate"));
    ActionButton* operate =
        commandTextButton(QStringLiteral("Operate"), QStringLiteral("cursorarrow.rays"), [session] {
            if (session)
                session->setMode(false);
        });
    operate->setCommandToolTip(
        QStringLiteral("Clicks pass through to your apps. Choose Annotate to continue drawing."));
    operate->setObjectName(QStringLiteral("desktop-mode-operate"));
    for (ActionButton* mode : {annotate, operate})
        mode->setCommandRole(ActionButton::CommandRole::tool);
    modeButtons_ = {annotate, operate};

    // Visibility keeps one width whichever title it shows.
    ActionButton* visibility = commandTextButton(
        desktop_.visible() ? QStringLiteral("Hide annotations") : QStringLiteral("Show annotations"),
        desktop_.visible() ? QStringLiteral("eye.slash") : QStringLiteral("eye"), [session] {
            // Hiding or showing commits pending text first and refreshes the status itself.
            if (session)
                session->toggleVisibility();
        });
    visibility->setObjectName(QStringLiteral("desktop-toggle-visibility"));
    int widest = 0;
    for (const QString& title : {QStringLiteral("Hide annotations"), QStringLiteral("Show annotations")}) {
        visibility->setTitle(tr(title));
        widest = std::max(widest, commandContentWidth(visibility));
    }
    visibility->setTitle(
        tr(desktop_.visible() ? QStringLiteral("Hide annotations") : QStringLiteral("Show annotations")));
    visibility->setMinimumWidth(widest);
    visibilityButton_ = visibility;

    ActionButton* more = commandTextButton(QStringLiteral("More"), QStringLiteral("ellipsis.circle"), [self] {
        if (self)
            self->showMore();
    });
    more->setObjectName(QStringLiteral("desktop-toolbar-more"));
    ActionButton* expand = commandTextButton(
        compact_ ? QStringLiteral("Show tools") : QStringLiteral("Hide tools"),
        compact_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up"), [self, session] {
            if (!self || !session || !session->finishInputs(false))
                return;
            self->compact_ = !self->compact_;
            self->host_.defaults().set(compactKey, self->compact_);
            self->refresh();
        });
    expand->setObjectName(QStringLiteral("desktop-toolbar-expand"));
    const bool isDocked = docked();
    ActionButton* dock = commandTextButton(
        isDocked ? QStringLiteral("Float toolbar") : QStringLiteral("Dock toolbar"),
        isDocked ? QStringLiteral("rectangle.on.rectangle") : QStringLiteral("sidebar.left"),
        [self, session] {
            if (!self || !session || !session->finishInputs(false))
                return;
            const bool wasDocked = self->docked();
            self->host_.defaults().set(dockedKey, !wasDocked);
            if (wasDocked)
                self->host_.defaults().set(layoutKey, QStringLiteral("compact"));
            self->refresh();
            self->rescue();
        });
    dock->setCommandDisplayKey(isDocked ? QStringLiteral("Restore floating")
                                        : QStringLiteral("Dock to edge"));
    dock->setObjectName(QStringLiteral("desktop-toolbar-dock"));

    auto* heading = new QLabel(tr(QStringLiteral("Desktop annotation")));
    heading->setFont(systemFont(15, QFont::DemiBold));
    ActionButton* pause = commandTextButton(QStringLiteral("Pause desktop annotation"),
                                            QStringLiteral("pause.fill"), [session] {
                                                if (session)
                                                    session->pauseSession();
                                            });
    pause->setCommandDisplayKey(QStringLiteral("Pause"));
    pause->setCommandToolTip(QStringLiteral("Pause hides the drawing layer and keeps tools, selection and "
                                            "history. Resume restores your previous state."));
    pause->setObjectName(QStringLiteral("desktop-toolbar-pause"));
    ActionButton* end = endButton();
    auto* headingStack = new QWidget;
    auto* headingColumn = new QVBoxLayout(headingStack);
    headingColumn->setContentsMargins(0, 0, 0, 0);
    headingColumn->setSpacing(4);
    headingColumn->addWidget(heading);
    headingColumn->addWidget(status_);

    // The session controls: on one row when Pause and End fit beside a 280-point heading.
    auto* session_controls = new QWidget;
    session_controls->setObjectName(QStringLiteral("desktop-toolbar-session-controls"));
    auto* sessionColumn = new QVBoxLayout(session_controls);
    sessionColumn->setContentsMargins(0, 0, 0, 0);
    sessionColumn->setSpacing(6);
    if (commandContentWidth(pause) + 8 + commandContentWidth(end) + 280 + 12 <= cw) {
        headingStack->setFixedWidth(std::min(cw, 280));
        sessionColumn->addWidget(edgeRow(headingStack, stack({pause, end}, false, 8), cw));
    } else {
        headingStack->setFixedWidth(cw);
        sessionColumn->addWidget(edgeRow(headingStack, nullptr, cw));
        sessionColumn->addWidget(edgeRow(nullptr, controlRows({pause, end}, cw, true, 8), cw));
    }

    QWidget* working =
        pairedRows(controlRows({annotate, operate}, cw, false, 12), {visibility, dock, expand, more}, cw);
    working->setObjectName(QStringLiteral("desktop-toolbar-working-controls"));
    QList<QWidget*> rows{session_controls, working};

    ActionButton* output =
        commandPrimaryButton(QStringLiteral("Save and share"), QStringLiteral("square.and.arrow.up"), [self] {
            if (self)
                self->showOutputMenu();
        });
    output->setObjectName(QStringLiteral("desktop-output"));
    outputButton_ = output;

    DesktopScreen* current = desktop_.current();
    if (!current) {
        compactUndo_.clear();
        compactRedo_.clear();
        compactHistory_.clear();
        delete output;
    } else {
        const auto display = current->screen.number;
        const auto canvasOf = [session, display]() -> CanvasView* {
            DesktopScreen* shown = session ? session->current() : nullptr;
            return shown && shown->screen.number == display ? shown->canvas : nullptr;
        };
        ActionButton* capture = commandTextButton(
            QStringLiteral("Capture region"), QStringLiteral("viewfinder"), [self, session] {
                if (!self)
                    return;
                DesktopScreen* shown = session ? session->current() : nullptr;
                self->host_.capture(true, shown ? std::optional(shown->screen.number) : std::nullopt);
            });
        if (compact_) {
            ActionButton* undo =
                commandIconButton(QStringLiteral("Undo"), QStringLiteral("arrow.uturn.backward"), [canvasOf] {
                    if (CanvasView* canvas = canvasOf())
                        canvas->undo();
                });
            undo->setUnavailableReason(QStringLiteral("No earlier editing step."));
            ActionButton* redo =
                commandIconButton(QStringLiteral("Redo"), QStringLiteral("arrow.uturn.forward"), [canvasOf] {
                    if (CanvasView* canvas = canvasOf())
                        canvas->redo();
                });
            redo->setUnavailableReason(QStringLiteral("No later editing step."));
            ActionButton* history =
                commandIconButton(QStringLiteral("Editing history"), QStringLiteral("clock.arrow.circlepath"),
                                  [self, canvasOf] {
                                      if (CanvasView* canvas = canvasOf(); canvas && self)
                                          self->host_.showEditingHistory(*canvas);
                                  });
            history->setUnavailableReason(QStringLiteral("Draw an annotation to create desktop history."));
            compactUndo_ = undo;
            compactRedo_ = redo;
            compactHistory_ = history;
            rows.append(fixedActionRow({capture, undo, redo, history}, {output}));
        } else {
            compactUndo_.clear();
            compactRedo_.clear();
            compactHistory_.clear();
            QList<QWidget*> tools;
            const Scene& scene = current->model->scene();
            for (Tool tool : commandTools()) {
                ActionButton* button =
                    annotationToolButton(tool, scene, current->model->tool() == tool, [session, tool] {
                        if (session)
                            session->choose(tool);
                    });
                if (tool == Tool::mosaic) {
                    button->setCommandEnabled(false);
                    button->setUnavailableReason(DesktopController::mosaicMessage);
                }
                toolButtons_.insert(int(tool), button);
                tools.append(button);
            }
            ActionButton* layers = commandTextButton(QStringLiteral("Layers"),
                                                     QStringLiteral("square.3.layers.3d"), [self, canvasOf] {
                                                         if (CanvasView* canvas = canvasOf(); canvas && self)
                                                             self->host_.showLayers(*canvas);
                                                     });
            ActionButton* import = commandTextButton(QStringLiteral("Import from clipboard"),
                                                     QStringLiteral("doc.on.clipboard"), [self, canvasOf] {
                                                         if (CanvasView* canvas = canvasOf(); canvas && self)
                                                             self->host_.showClipboardHistory(*canvas);
                                                     });
            ActionButton* stickers =
                commandTextButton(QStringLiteral("Stickers"), QStringLiteral("pin"), [self] {
                    if (self)
                        self->showStickerMenu();
                });
            stickers->setObjectName(QStringLiteral("desktop-toolbar-stickers"));
            QList<QWidget*> history = host_.historyCommands(*current->canvas);
            QWidget* properties = host_.propertyBar(*current->model, *current->canvas);
            if (sidebar()) {
                std::vector<double> widths;
                for (const QWidget* tool : tools)
                    widths.push_back(commandContentWidth(tool));
                const std::vector<std::size_t> starts = DesktopToolbarLayout::flowRows(widths, cw, 8);
                auto* toolRows = new QWidget;
                auto* toolColumn = new QVBoxLayout(toolRows);
                toolColumn->setContentsMargins(0, 0, 0, 0);
                toolColumn->setSpacing(6);
                for (std::size_t row = 0; row < starts.size(); ++row) {
                    const std::size_t endIndex = row + 1 < starts.size() ? starts[row + 1] : tools.size();
                    toolColumn->addWidget(
                        stack(tools.mid(qsizetype(starts[row]), qsizetype(endIndex - starts[row])), false, 8),
                        0, Qt::AlignLeft);
                }
                rows.append(toolRows);
                if (!history.isEmpty())
                    rows.append(annotationRow(history, 6, false));
                if (properties)
                    rows.append(properties);
                rows.append(stack({layers, import, stickers, capture}, true, 6));
                rows.append(output);
            } else {
                QWidget* first = dividedActionRow(tools, history);
                QList<QWidget*> panelRows{first};
                if (properties)
                    panelRows.append(properties);
                panelRows.append(dividedActionRow({layers, import, stickers, capture}, {output}));
                rows.append(new CommandPanelView(panelRows));
            }
        }
    }

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("desktop-toolbar-content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (QWidget* row : rows) {
        row->setMaximumWidth(cw);
        column->addWidget(row);
    }
    content->setFixedWidth(cw);

    auto* scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("desktop-toolbar-scroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setAutoFillBackground(false);
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setWidget(content);
    // The rows show the surface, not a page colour of their own.
    content->setAutoFillBackground(false);
    pin(scroller, effect, 14);

    const std::optional<QRectF> visible = sizingFrame();
    finishLayout(content, 28, panelWidth, *visible, panel_->geometry().top());
}

void ToolPanel::finishLayout(QWidget* content, double extra, double panelWidth, const QRectF& visible,
                             int top) {
    refreshStatus();
    content->adjustSize();
    if (QLayout* layout = content->layout())
        layout->activate();
    const double fitting = content->sizeHint().height();
    const double height = DesktopToolbarLayout::panelHeight(fitting, extra, visible.height());
    panel_->setGeometry(panel_->geometry().left(), top, int(panelWidth), int(std::lround(height)));
    if (DesktopToolbarSurface* shown = surface())
        shown->setGeometry(panel_->rect());
    keepVisible();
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
    QString text =
        name + separator + QString::number(objects) + QStringLiteral(" ") + tr(QStringLiteral("objects"));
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
        if (compactUndo_)
            compactUndo_->setCommandEnabled(canUndo);
        if (compactRedo_)
            compactRedo_->setCommandEnabled(canRedo);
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
