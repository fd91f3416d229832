// The overlays: one per display, kept in step with the connected displays, ordered in and out with the
// session's state, and given the form the compositing manager allows.
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasEditActions.h"
#include "Canvas/CanvasView.h"
#include "Desktop/DesktopController.h"
#include "Desktop/DesktopHost.h"
#include "Desktop/DesktopOverlayPanel.h"
#include "Desktop/WindowLevel.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "Foundation/ProgramNames.h"
#include "History/CanvasHistory.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace zavo {

namespace {

QRect frameRect(const Rect& frame) {
    return QRect(int(std::lround(frame.minX())), int(std::lround(frame.minY())),
                 int(std::lround(frame.width())), int(std::lround(frame.height())));
}

} // namespace

DesktopScreen::DesktopScreen(const DesktopDisplayState& display, std::unique_ptr<SceneModel> editing,
                             DesktopHost& host, bool blended)
    : screen(display), model(std::move(editing)) {
    panel = std::make_unique<DesktopOverlayPanel>(frameRect(display.frame), blended);
    canvas = new CanvasView(*model, display.frame.size, std::nullopt, host.notifications(), panel.get());
    canvas->setObjectName(QStringLiteral("desktop-canvas"));
    canvas->localizer = host.localizer();
    // The first click on an overlay of an inactive program already draws, and what it draws is not
    // selected by itself.
    canvas->hosting.acceptsDesktopFirstMouse = true;
    canvas->hosting.requiresExplicitObjectSelection = true;
    canvas->setGeometry(panel->rect());
    // An overlay carries no menu bar: the canvas's Edit keys come with the overlay itself.
    CanvasEditActions::install(*panel, *canvas);
    model->configureStylePixelScale(display.scale);
    canvas->update();
}

DesktopScreen::~DesktopScreen() {
    panel.reset();
}

// ---- synchronisation

void DesktopController::syncScreens(bool refreshToolbar) {
    const std::vector<DesktopDisplayState> displays = platform_->displays();
    std::set<std::uint32_t> connected;
    for (const DesktopDisplayState& display : displays)
        connected.insert(display.number);

    // Departed displays keep their overlay, scene and history, out of sight.
    std::vector<std::uint32_t> departedWithText;
    for (const auto& [number, screen] : screens_) {
        if (connected.count(number))
            continue;
        CanvasView& canvas = *screen->canvas;
        // Text that cannot be committed (past the editing budget, a field composing) is finished in a
        // window of its own; the overlay goes out of sight with its display meanwhile. Text already in
        // its window is the user's to finish there: a later synchronisation leaves it alone.
        if (!disconnectedInput(number)) {
            canvas.acceptComposition();
            if (!canvas.finishText())
                departedWithText.push_back(number);
        }
        canvas.cancelGesture();
        screen->panel->setIgnoresMouseEvents(true);
        screen->panel->hide();
        screen->frozen = false;
    }
    if (selectedDisplayID_ && !connected.count(*selectedDisplayID_))
        selectedDisplayID_.reset();

    for (const DesktopDisplayState& display : displays) {
        DesktopScreen* known = screen(display.number);
        if (!known) {
            addScreen(display);
            continue;
        }
        const QRect frame = frameRect(display.frame);
        const bool unchanged =
            synchronizedDisplayIDs_.count(display.number) && known->panel->geometry() == frame &&
            known->canvas->logicalSize() == display.frame.size && known->canvas->size() == frame.size() &&
            known->model->stylePixelScale() == display.scale;
        known->screen = display;
        if (!unchanged)
            refit(*known, display);
    }
    synchronizedDisplayIDs_ = connected;
    const bool textCameHome = dismissReturnedDisplays();

    DesktopSceneHistory::Scenes scenes;
    for (const auto& [number, screen] : screens_)
        scenes.emplace(number, screen->model->scene());
    try {
        sceneHistory_.includeDisplays(scenes);
    } catch (const std::exception& error) {
        host_.error(std::current_exception());
    }

    for (const std::uint32_t number : departedWithText)
        showDisconnectedInput(number);

    if (!selectedDisplayID_)
        selectedDisplayID_ = currentDisplayID();
    if (active_)
        applyVisibility();
    post();
    if (refreshToolbar)
        this->refreshToolbar();
    if (toolbar_)
        toolbar_->keepVisible();
    if (connected.empty() || host_.frozenRegionOwnsPresentation(std::nullopt))
        orderToolbarOut();
    else if (active_ && !suspended_ && !modalUp())
        orderToolbarFront();
    // The window that held the text has closed with the keyboard in it; without a backdrop to grab (a
    // compositor draws the overlays see-through), nothing else would hand the keyboard back.
    if (textCameHome && active_ && !suspended_ && !paused_ && annotating_ && visible_)
        restoreInputFocus(std::nullopt);
}

DesktopScreen& DesktopController::addScreen(const DesktopDisplayState& display) {
    auto history = std::make_unique<CanvasHistory>(Scene(QList<Mark>(), QList<Sticker>()));
    auto model = std::make_unique<SceneModel>(
        std::make_unique<CanvasSceneHistory>(std::move(history), host_.notifications()), host_.defaults(),
        host_.notifications());
    auto created =
        std::make_unique<DesktopScreen>(display, std::move(model), host_, platform_->compositing());
    DesktopScreen& screen = *created;
    screens_.emplace(display.number, std::move(created));
    screen.model->selectTool(selectedTool_);
    installCallbacks(display.number, screen);
    return screen;
}

void DesktopController::refit(DesktopScreen& screen, const DesktopDisplayState& display) {
    screen.canvas->cancelGesture();
    screen.canvas->setLogicalSize(display.frame.size);
    screen.model->configureStylePixelScale(display.scale);
    const QRect frame = frameRect(display.frame);
    screen.canvas->resize(frame.size());
    screen.panel->setGeometry(frame);
    // A still picture of the old frame no longer fits.
    screen.frozen = false;
    screen.panel->setBackdrop(std::nullopt);
    screen.panel->update();
}

void DesktopController::installCallbacks(std::uint32_t display, DesktopScreen& screen) {
    const QPointer<DesktopController> self(this);
    DesktopHost* host = &host_;
    CanvasView& canvas = *screen.canvas;
    canvas.onImport = [self, host](const QList<QUrl>& urls) {
        if (self)
            host->importFiles(urls);
    };
    canvas.onPasteImage = [self, host] {
        if (self)
            host->pasteImage();
    };
    canvas.onCopyImage = [self, host] {
        if (self)
            host->captureFullScreen();
    };
    canvas.onTextChanged = [self, host] {
        if (self)
            host->scheduleDraftSave();
    };
    canvas.onError = [self, host](const std::exception& error) {
        if (self)
            host->error(std::make_exception_ptr(std::runtime_error(error.what())));
    };
    canvas.onImportImageData = [self, host](const QByteArray& data) {
        if (self)
            host->importImageData(data);
    };
    canvas.onInteraction = [self, display] {
        if (self)
            self->selectDisplay(display, true);
    };
    canvas.onDesktopOperate = [self] {
        if (self)
            self->setMode(false);
    };
    canvas.onDesktopEndSession = [self] {
        if (self)
            self->endSession(true);
    };
    canvas.onToolChanged = [self, display] {
        if (!self)
            return;
        DesktopScreen* source = self->screen(display);
        if (!source)
            return;
        self->selectDisplay(display, false);
        self->synchronizeTool(source->model->tool(), source);
        self->refreshToolbar();
    };
    installHistoryCallbacks(display, screen);
    if (auto* history = dynamic_cast<CanvasSceneHistory*>(&screen.model->history()))
        history->canvas().externalNumberReservations = [self, display](Tool tool,
                                                                       const std::set<QUuid>& excluding) {
            if (!self)
                return std::set<std::int64_t>();
            try {
                return self->sceneHistory_.reservedNumbers(display, tool, excluding);
            } catch (const std::exception&) {
                return std::set<std::int64_t>();
            }
        };
    screen.model->changed = [self, display] {
        if (self)
            self->sceneChanged(display);
    };
    screen.panel->painted = [self, display] {
        if (self)
            self->backdropPainted(display);
    };
    connect(screen.panel.get(), &DesktopOverlayPanel::aboutToRepaintShaped, this, [this, display] {
        // The display may have gone meanwhile: its overlay is then out of sight and keeps no shape.
        DesktopScreen* shaped = this->screen(display);
        if (shaped && isConnected(display))
            reshape(*shaped);
    });
}

void DesktopController::sceneChanged(std::uint32_t display) {
    DesktopScreen* changed = screen(display);
    if (!changed)
        return;
    changed->canvas->update();
    if (recordSceneChange)
        recordSceneChange();
    if (toolbar_)
        toolbar_->refreshStatus();
    else
        post();
    host_.scheduleDraftSave();
    // A commit is cut in at once; every other change of what the canvas shows comes through its repaint.
    if (changed->panel->shape() && changed->panel->isVisible())
        reshape(*changed);
}

// ---- visibility

void DesktopController::applyVisibility() {
    post();
    visibilityCheck_.cancel();
    bool retry = false;
    bool ordered = false;
    const bool compositing = platform_->compositing();
    for (const auto& [number, screen] : screens_) {
        const bool connected = isConnected(number);
        const bool shown = active_ && !suspended_ && !paused_ && visible_ && connected;
        if (!shown && screen->canvas->mouseTracking() && pointerHeld() && connected) {
            // A drag in progress is never cut off: this overlay waits for the release.
            retry = true;
            continue;
        }
        screen->panel->setIgnoresMouseEvents(!(shown && annotating_));
        if (screen->canvas->showSelection != annotating_) {
            screen->canvas->showSelection = annotating_;
            screen->canvas->refreshSelectionChrome();
            screen->canvas->update();
        }
        if (shown && !screen->panel->isVisible())
            screen->canvas->update();
        if (!shown) {
            screen->panel->hide();
            screen->frozen = false;
            screen->unpainted = false;
            continue;
        }
        // Taking a fresh picture hides the overlay first (the compositing manager went away), and so does
        // making the window anew for or without a compositing manager; either would cut a drag on it off:
        // they wait for the release, the overlay stays as it is meanwhile.
        const bool regrab = !compositing && annotating_ && !screen->frozen && !screen->grabPending;
        const bool remake = screen->panel->blended() != compositing;
        if ((regrab || remake) && screen->panel->isVisible() && screen->canvas->mouseTracking() &&
            pointerHeld()) {
            retry = true;
            continue;
        }
        applyForm(number, *screen, true);
        if (!modalUp() && !(screen->grabPending && !compositing)) {
            screen->panel->show();
            ordered = true;
        }
    }
    if (toolbarAwaitsBackdrop_ && !awaitingBackdrop()) {
        ordered = true;
        orderToolbarFront();
    }
    // The overlays stay below the program's higher windows (capture panels, the toolbar).
    if (ordered)
        platform::WindowLevel::raiseInOrder();
    if (retry) {
        const QPointer<DesktopController> self(this);
        visibilityCheck_ = platform_->schedule(pollMilliseconds, [self] {
            if (self)
                self->applyVisibility();
        });
    }
}

void DesktopController::applyForm(std::uint32_t display, DesktopScreen& screen, bool shown) {
    DesktopOverlayPanel& panel = *screen.panel;
    panel.setBlended(platform_->compositing());
    // Cut to its marks, the window shows its pixels as they are, unblended: each is drawn wholly in or
    // out, in its mark's colour, rather than dark. Blended or over a picture, they stay smooth.
    const bool shaped = !platform_->compositing() && (!annotating_ || !shown);
    if (screen.canvas->opaqueInk != shaped) {
        screen.canvas->opaqueInk = shaped;
        screen.canvas->update();
    }
    if (platform_->compositing()) {
        // Blended by the compositing manager: see-through and live in both modes.
        screen.frozen = false;
        panel.setBackdrop(std::nullopt);
        panel.setShape(std::nullopt);
        return;
    }
    if (!annotating_ || !shown) {
        // Operate: only the marks are window; everything else belongs to the programs below.
        screen.frozen = false;
        panel.setBackdrop(std::nullopt);
        reshape(screen);
        return;
    }
    // Annotate takes presses anywhere, which a shaped window cannot: the overlay covers its display
    // whole, over a still picture of it taken as it comes up.
    if (screen.frozen) {
        panel.setShape(std::nullopt);
        return;
    }
    if (!screen.grabPending)
        requestBackdrop(display, screen);
}

bool DesktopController::grabPending() const {
    for (const auto& [number, screen] : screens_)
        if (screen->grabPending)
            return true;
    return false;
}

bool DesktopController::awaitingBackdrop() const {
    if (platform_->compositing())
        return false;
    for (const auto& [number, screen] : screens_)
        if (screen->grabPending || (screen->unpainted && screen->frozen && screen->panel->isVisible()))
            return true;
    return false;
}

void DesktopController::backdropPainted(std::uint32_t display) {
    DesktopScreen* painted = screen(display);
    if (!painted || !painted->unpainted)
        return;
    painted->unpainted = false;
    // Shown in the same turn, the toolbar would be laid out and painted before the overlays' picture,
    // which is what the user waits for: it comes right after.
    if (toolbarAwaitsBackdrop_ && !awaitingBackdrop()) {
        orderToolbarFront();
        platform::WindowLevel::raiseInOrder();
    }
}

void DesktopController::reshape(DesktopScreen& screen) {
    if (platform_->compositing())
        return;
    // Cut from the very pixels the window shows, at its own scale, so that no point of the shape is
    // left without one.
    screen.panel->setShape(
        DesktopOverlayPanel::paintedRegion(screen.canvas->renderedImage(screen.panel->devicePixelRatioF())));
}

void DesktopController::requestBackdrop(std::uint32_t display, DesktopScreen& screen) {
    screen.grabPending = true;
    const std::uint64_t generation = ++screen.grabGeneration;
    screen.panel->hide();
    const QPointer<DesktopController> self(this);
    const auto current = [self, display, generation]() -> DesktopScreen* {
        DesktopScreen* target = self ? self->screen(display) : nullptr;
        return target && target->grabGeneration == generation ? target : nullptr;
    };
    const auto arrived = [self, display, current](std::optional<QImage> image) {
        DesktopScreen* target = current();
        if (!target) {
            if (self)
                self->refreshToolbarAfterGrab();
            return;
        }
        target->grabPending = false;
        if (!image && !self->grabFailureTold_) {
            self->grabFailureTold_ = true;
            self->host_.toast(grabFailedMessage);
        }
        // Without a picture the overlay still takes the presses; its empty parts are dark.
        target->panel->setBackdrop(image);
        target->frozen = true;
        target->unpainted = true;
        self->applyVisibility();
        self->restoreInputFocus(std::nullopt);
        self->refreshToolbarAfterGrab();
        // An overlay that is never exposed (covered by another program's override-redirect window, or
        // off every screen) never paints: the toolbar comes all the same.
        self->platform_->schedule(250, [self, display] {
            if (self)
                self->backdropPainted(display);
        });
    };
    // The grab starts on the next turn, once the caller's own changes (the home window ordered out) are
    // done: the grab hides the program's windows over the display and shows them again afterwards.
    platform_->schedule(0, [self, display, current, arrived] {
        if (current())
            self->platform_->grabDisplay(display, arrived);
        else if (self)
            self->refreshToolbarAfterGrab();
    });
}

void DesktopController::compositingChanged() {
    // The form follows at once; the marks are the canvases' and nothing else changes.
    bool hadKeyboard = false;
    for (const auto& [number, screen] : screens_) {
        screen->frozen = false;
        ++screen->grabGeneration;
        screen->grabPending = false;
        screen->unpainted = false;
        hadKeyboard = hadKeyboard || screen->panel->isActiveWindow();
    }
    if (!active_)
        return;
    applyVisibility();
    // An overlay made anew for the new kind of window has lost the keyboard on the way.
    if (hadKeyboard)
        restoreInputFocus(std::nullopt);
}

// ---- the current and the selected display

std::optional<std::uint32_t> DesktopController::currentDisplayID() const {
    std::vector<std::uint32_t> candidates;
    for (const auto& [number, screen] : screens_)
        if (isConnected(screen->screen.number))
            candidates.push_back(number);
    if (candidates.empty())
        return std::nullopt;
    const auto has = [&](std::uint32_t number) {
        return std::find(candidates.begin(), candidates.end(), number) != candidates.end();
    };
    if (selectedDisplayID_ && has(*selectedDisplayID_))
        return selectedDisplayID_;
    const Point pointer = platform_->pointerLocation();
    for (std::uint32_t number : candidates)
        if (screens_.at(number)->screen.frame.contains(pointer))
            return number;
    if (const auto main = platform_->mainDisplay(); main && has(*main))
        return main;
    return *std::min_element(candidates.begin(), candidates.end());
}

DesktopScreen* DesktopController::current() const {
    const auto number = currentDisplayID();
    return number ? screen(*number) : nullptr;
}

void DesktopController::selectDisplay(std::uint32_t display, bool fromPointer) {
    if (!screen(display) || !isConnected(display))
        return;
    if (selectedDisplayID_ == display) {
        refreshToolbarStatus();
    } else {
        for (const auto& [number, shown] : screens_)
            if (shown->canvas->hasMarkedFieldText())
                return;
        if (!commitPropertyFields(false, false))
            return;
        selectedDisplayID_ = display;
        if (fromPointer) {
            displayRefresh_.cancel();
            const QPointer<DesktopController> self(this);
            displayRefresh_ = platform_->schedule(0, [self, display] {
                if (self && self->active_ && !self->suspended_ && !self->paused_ &&
                    self->selectedDisplayID_ == display)
                    self->refreshToolbar();
            });
        } else {
            refreshToolbar();
        }
    }
    post();
    restoreInputFocus(std::nullopt);
}

void DesktopController::synchronizeTool(Tool tool, DesktopScreen* source) {
    selectedTool_ = tool;
    for (const auto& [number, screen] : screens_) {
        if (screen.get() == source)
            continue;
        if (!source || screen->model->tool() != tool)
            screen->model->selectTool(tool);
    }
}

} // namespace zavo
