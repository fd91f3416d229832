// The toolbar's pop-up menus: the control centre ("More"), the output menu ("Save and share") and the
// sticker menu ("Stickers"), each built anew at every opening and dropped once closed.
#include "Canvas/CanvasEditingCommands.h"
#include "Canvas/CanvasView.h"
#include "Desktop/DesktopToolbar.h"
#include "Desktop/DesktopToolbarLayout.h"
#include "Desktop/DesktopToolbarSurface.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionMenuItem.h"
#include "Kit/KitServices.h"
#include "Kit/ToolArtwork.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <algorithm>

namespace zavo {

namespace {

// Pass `localized` as false for text that is ready to show, such as a display's name or a
// percentage; the default is for titles that still need translating.
ActionMenuItem* item(QMenu* menu, const QString& title, std::function<void()> run, bool localized = true) {
    auto* action = new ActionMenuItem(title, QString(), Qt::ControlModifier, localized, std::move(run), menu);
    menu->addAction(action);
    return action;
}

// The title is translated here, so callers pass the untranslated one. The child is parented to
// `menu` and goes when that menu is deleted.
QMenu* submenu(QMenu* menu, const QString& title) {
    auto* child = new QMenu(KitServices::current().tr(title), menu);
    menu->addMenu(child);
    return child;
}

// The order here is the order of the entries in the Tools submenu.
constexpr Tool allTools[] = {Tool::select,    Tool::pen,     Tool::line, Tool::arrow,
                             Tool::rectangle, Tool::ellipse, Tool::text, Tool::number,
                             Tool::highlight, Tool::mosaic,  Tool::cover};

} // namespace

// What a sticker edit was built for: it runs only while the session still shows that state.
struct ToolPanel::StickerEdit {
    // Read through the session only: the overlay may be gone by the time a command is chosen.
    DesktopScreen* display = nullptr;
    // Kept beside the pointer so that validTarget() can look the display up again and compare,
    // without ever reading through a pointer that may have gone stale.
    std::uint32_t number = 0;
    QSet<QUuid> stickerIDs;
    QUuid insertionEpoch;
    QUuid suspensionEpoch;
};

// Works in global coordinates on plain rectangles. QRect's right() and bottom() are the last pixel
// inside, hence the + 1 wherever an edge is meant. The inner max in the clamp keeps its upper
// limit from falling below the lower one when the menu is wider than the screen; such a menu
// starts at the screen's left edge.
QPoint ToolPanel::menuPosition(const QRect& button, const QSize& menu, const QRect& screen) {
    // Level with the button's left edge, pulled in where the menu would leave the screen sideways.
    const int x =
        std::clamp(button.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - menu.width()));
    // Below the button when it fits there, else above it, else on the side with more room, kept on the
    // screen.
    const int below = button.bottom() + 1, above = button.top() - menu.height();
    int y = below;
    // On a screen 0 to 1079 high, a button from 1000 to 1039 puts a 300-point menu at 1040, ending
    // at 1340, past 1080; above it starts at 700 and fits. If neither side fits, the menu covers
    // part of the button: it starts at the screen's top when there is more room above, else it
    // ends at the screen's bottom, or starts at the top if it is taller than the screen.
    if (below + menu.height() > screen.bottom() + 1) {
        if (above >= screen.top())
            y = above;
        else if (screen.bottom() + 1 - below < button.top() - screen.top())
            y = screen.top();
        else
            y = std::max(screen.top(), screen.bottom() + 1 - menu.height());
    }
    return QPoint(x, y);
}

// Shows the menu without waiting for a choice and has it delete itself once closed, so callers
// must not keep the pointer. `button` is the object name of the toolbar button to open at.
void ToolPanel::popUp(QMenu* menu, const QString& button) {
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QWidget* content = surface();
    const QWidget* anchor = content ? content->findChild<QWidget*>(button) : nullptr;
    if (!anchor || !anchor->isVisible()) {
        // Without its button on screen (asked for by a command), the menu opens at the toolbar's corner.
        menu->popup(content ? content->mapToGlobal(QPoint(10, 0)) : panel_->mapToGlobal(QPoint(10, 0)));
        return;
    }
    const QRect frame(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    // No screen is found when the button's centre lies outside them all. The button's own screen
    // is tried next, and its frame is the last resort, so menuPosition() always gets a rectangle.
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = anchor->screen();
    const QRect visible = screen ? screen->availableGeometry() : frame;
    // The style has to be applied before sizeHint() is read, or the position would be worked out
    // from the wrong size.
    menu->ensurePolished();
    menu->popup(menuPosition(frame, menu->sizeHint(), visible));
}

// ---- control centre

QMenu* ToolPanel::makeMoreMenu() {
    auto* menu = new QMenu(panel_.get());
    menu->setObjectName(QStringLiteral("desktop-control-centre-menu"));
    host_.fillCaptureMenu(*menu);
    // The commands run after this method has returned, when the toolbar or the session may be
    // gone. Both are therefore held weakly and tested in the commands that use them.
    const QPointer<ToolPanel> self(this);
    const QPointer<DesktopController> session(&desktop_);
    // Wraps a command so that the current display is looked up when the entry is chosen, not when
    // the menu is built. Without a toolbar, a session or a current display the entry does nothing.
    const auto withCurrent = [self, session](std::function<void(DesktopToolbarHost&, DesktopScreen&)> run) {
        return [self, session, run] {
            DesktopScreen* current = session ? session->current() : nullptr;
            if (self && current)
                run(self->host_, *current);
        };
    };

    ActionMenuItem* layers =
        item(menu, QStringLiteral("Layers"), withCurrent([](DesktopToolbarHost& host, DesktopScreen& screen) {
                 host.showLayers(*screen.canvas);
             }));
    if (const auto art = ToolArtwork::image(QStringLiteral("square.3.layers.3d"),
                                            KitServices::current().tr(QStringLiteral("Layers"))))
        layers->setIcon(QIcon(QPixmap::fromImage(art->image)));

    DesktopScreen* current = desktop_.current();
    QMenu* displays = submenu(menu, QStringLiteral("Active display"));
    displays->setObjectName(QStringLiteral("desktop-active-display-menu"));
    // Used twice: for the entries of this submenu, and further down to tell which overlays belong
    // to displays no longer connected.
    const auto named = namedScreens();
    for (const auto& [number, name] : named) {
        // A plain copy for the lambda, since structured bindings cannot be captured before C++20.
        const std::uint32_t display = number;
        ActionMenuItem* choice = item(
            displays, name,
            [session, display] {
                if (session)
                    session->selectDisplay(display, false);
            },
            false);
        choice->setCheckable(true);
        choice->setChecked(current && current->screen.number == display);
    }

    QMenu* tools = submenu(menu, QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("desktop-tools-menu"));
    // A QMenu does not show its actions' tool tips by default; without this the reason for the
    // disabled mosaic entry would stay hidden.
    tools->setToolTipsVisible(true);
    for (Tool tool : allTools) {
        ActionMenuItem* choice = item(tools, toolTitle(tool), [session, tool] {
            if (session)
                session->choose(tool);
        });
        if (tool == Tool::mosaic) {
            choice->setEnabled(false);
            choice->setToolTip(KitServices::current().tr(DesktopController::mosaicMessage));
        }
    }
    menu->addSeparator();

    item(menu, QStringLiteral("Open image…"), [self] {
        if (self)
            self->host_.openImage();
    });
    item(menu, QStringLiteral("Paste image"), [self] {
        if (self)
            self->host_.pasteImage();
    });
    item(menu, QStringLiteral("Style…"),
         withCurrent([](DesktopToolbarHost& host, DesktopScreen& screen) { host.showStyle(*screen.model); }));
    // Offered always: the display's shared redo, which goes to its canvas whatever the history holds.
    item(menu, QStringLiteral("Redo"), withCurrent([](DesktopToolbarHost&, DesktopScreen& screen) {
             runCanvasHistoryStep(*screen.canvas, EditingCommand::redo);
         }));
    // Wraps a parameterless SceneModel method. Pending input is finished first, and if that fails
    // the scene stays untouched. The current display is read only after that, so the change goes
    // to the one shown at that moment.
    const auto afterInputs = [self, session](void (SceneModel::*change)()) {
        return [self, session, change] {
            if (!self || !session || !session->finishInputs(false))
                return;
            if (DesktopScreen* shown = session->current())
                (shown->model.get()->*change)();
        };
    };
    item(menu, QStringLiteral("Renumber"), afterInputs(&SceneModel::renumber));
    item(menu, QStringLiteral("Restore initial"),
         withCurrent(
             [](DesktopToolbarHost& host, DesktopScreen& screen) { host.restoreInitial(*screen.canvas); }));
    item(menu, QStringLiteral("Clear canvas"), afterInputs(&SceneModel::clear));

    // Displays gone from the system whose overlays still hold something, lowest number first.
    std::set<std::uint32_t> connected;
    // An overlay whose number is not among the named displays counts as disconnected.
    for (const auto& [number, name] : named)
        connected.insert(number);
    std::vector<std::pair<std::uint32_t, DesktopScreen*>> stranded;
    for (const auto& [number, screen] : desktop_.screens()) {
        if (connected.count(number))
            continue;
        // An overlay still being typed on is offered even when its scene has no marks and no
        // stickers, so that the text can be reached. Empty overlays are left out, and with none
        // left the submenu is not made at all.
        const Scene& scene = screen->model->scene();
        if (!scene.marks().isEmpty() || !scene.stickers().isEmpty() || screen->canvas->textSession())
            stranded.emplace_back(number, screen.get());
    }
    if (!stranded.empty()) {
        QMenu* recover = submenu(menu, QStringLiteral("Recover disconnected display"));
        recover->setObjectName(QStringLiteral("desktop-recover-menu"));
        for (const auto& [number, screen] : stranded) {
            const std::uint32_t display = number;
            // The name the display last had; one never seen is known by its number.
            const auto seen = seenNames_.find(display);
            item(
                recover, seen != seenNames_.end() ? seen->second : QStringLiteral("Display %1").arg(display),
                [self, session, display] {
                    // Looked up again by number, because the overlay found while building the menu
                    // may be gone by the time the entry is chosen.
                    DesktopScreen* overlay = session ? session->screen(display) : nullptr;
                    if (!self || !overlay)
                        return;
                    // Unfinished text comes first: the host is handed the input and the scene is
                    // not recovered in the same step. Choosing the entry once no text is open
                    // recovers the scene.
                    if (overlay->canvas->textSession()) {
                        self->host_.showDisconnectedInput(display);
                        return;
                    }
                    const Rect& frame = overlay->screen.frame;
                    self->host_.recoverDisplay(overlay->model->scene(),
                                               QSizeF(frame.width(), frame.height()));
                },
                false);
        }
    }

    item(menu, QStringLiteral("Export transparent annotations…"), [self] {
        if (self)
            self->host_.exportAnnotations(false);
    });
    item(menu, QStringLiteral("Copy transparent annotations"), [self] {
        if (self)
            self->host_.exportAnnotations(true);
    });
    item(menu, QStringLiteral("Desktop control centre"), [self, session] {
        // The order matters: whether the workspace may switch is asked before suspend(), so a
        // refusal leaves the session running. A failed suspend() stops here too, before the
        // screens are synced and the page is shown. endButton() ends with the same sequence.
        if (!self || !session || !self->host_.canSwitchWorkspace() || !session->suspend())
            return;
        session->syncScreens(true);
        self->host_.presentDesktopPage();
    });
    item(menu, QStringLiteral("Save desktop project…"), [self] {
        if (self)
            self->host_.saveDesktop();
    });
    item(menu, QStringLiteral("Settings…"), [self] {
        if (self)
            self->host_.showSettings();
    });
    item(menu, QStringLiteral("Home"), [self] {
        if (self)
            self->host_.showHome();
    });
    return menu;
}

// The name must match the object name runningModeButtons() gives the More button; if no such
// button is visible, popUp() opens the menu at the toolbar's corner.
void ToolPanel::showMore() {
    popUp(makeMoreMenu(), QStringLiteral("desktop-toolbar-more"));
}

// ---- output

bool ToolPanel::exportCondition() const {
    // There must be a current display with at least one layer, and its editing history must not be
    // open.
    DesktopScreen* current = desktop_.current();
    return current && !current->model->scene().layerOrder().isEmpty() && !desktop_.editingHistory();
}

bool ToolPanel::saveCondition() const {
    // Looser than exportCondition(): an empty canvas can still be saved when the history has more
    // than one step, as after drawing a mark and removing it again. With a single step and no
    // layers there is nothing to save.
    return !desktop_.editingHistory() && (exportCondition() || desktop_.sceneHistory().steps().size() > 1);
}

QMenu* ToolPanel::makeOutputMenu() {
    auto* menu = new QMenu(panel_.get());
    menu->setObjectName(QStringLiteral("desktop-output-menu"));
    const QPointer<ToolPanel> self(this);
    const QPointer<DesktopController> session(&desktop_);
    // The display is read when the entry is chosen. With none current the command still runs and
    // passes no number, which leaves the choice of display to the host.
    const auto capture = [self, session](bool region) {
        return [self, session, region] {
            DesktopScreen* current = session ? session->current() : nullptr;
            if (self)
                self->host_.capture(region, current ? std::optional(current->screen.number) : std::nullopt);
        };
    };
    item(menu, QStringLiteral("Capture region"), capture(true));
    item(menu, QStringLiteral("Capture screen"), capture(false));
    menu->addSeparator();
    // Evaluated once, while the menu is built; the entries do not change while it is open.
    const bool exportable = exportCondition();
    item(menu, QStringLiteral("Export transparent annotations…"), [self] {
        if (self)
            self->host_.exportAnnotations(false);
    })->setEnabled(exportable);
    item(menu, QStringLiteral("Copy transparent annotations"), [self] {
        if (self)
            self->host_.exportAnnotations(true);
    })->setEnabled(exportable);
    menu->addSeparator();
    item(menu, QStringLiteral("Save desktop project…"), [self] {
        if (self)
            self->host_.saveDesktop();
    })->setEnabled(saveCondition());
    return menu;
}

void ToolPanel::showOutputMenu() {
    popUp(makeOutputMenu(), QStringLiteral("desktop-output"));
}

// ---- stickers

bool ToolPanel::validTarget(const StickerEdit& edit) const {
    // An edit is dropped unless the session is running, both epochs are still those of the menu's
    // opening, and the display's number still leads to the same overlay on a connected display.
    // `edit.display` is only compared here, so this must come before any use of it.
    if (!desktop_.active() || desktop_.suspended() || desktop_.paused())
        return false;
    if (desktop_.asyncInsertionEpoch() != edit.insertionEpoch ||
        desktop_.suspensionEpoch() != edit.suspensionEpoch)
        return false;
    return desktop_.screen(edit.number) == edit.display && desktop_.isConnected(edit.number);
}

// Applies `change` to the targeted stickers in a copy of the scene and commits the copy once, so a
// command on several stickers is one commit. With `removal`, unlocked targets are dropped instead;
// the other stickers keep their order.
void ToolPanel::editStickers(const StickerEdit& edit, const std::function<bool(Sticker&)>& change,
                             bool removal) {
    if (!validTarget(edit) || !desktop_.finishInputs(false))
        return;
    SceneModel& model = *edit.display->model;
    // Copied only after finishInputs(), so whatever finishing the input put into the scene is part
    // of the copy and not overwritten by the commit.
    Scene scene = model.scene();
    QList<Sticker> stickers;
    QSet<QUuid> removed;
    for (Sticker sticker : scene.stickers()) {
        const bool targeted = edit.stickerIDs.contains(sticker.id);
        // A locked sticker is never removed; it falls through to `change`. With three selected and
        // one locked, two go and the locked one stays.
        if (targeted && removal && !sticker.locked) {
            removed.insert(sticker.id);
            continue;
        }
        if (targeted)
            change(sticker);
        stickers.append(sticker);
    }
    scene.setStickers(stickers);
    // The removed stickers leave the selection before the commit, so it does not go on naming
    // stickers the scene has lost.
    if (removal && !removed.isEmpty()) {
        QSet<QUuid> selection = model.selected();
        selection.subtract(removed);
        model.setSelected(selection);
    }
    model.commit(scene);
}

QMenu* ToolPanel::makeStickerMenu() {
    auto* menu = new QMenu(panel_.get());
    menu->setObjectName(QStringLiteral("desktop-sticker-menu"));
    const QPointer<ToolPanel> self(this);
    item(menu, QStringLiteral("Add sticker…"), [self] {
        if (self)
            self->host_.addSticker();
    });
    DesktopScreen* current = desktop_.current();
    // Without a current display the menu holds only Add sticker; without a selection it adds one
    // disabled hint. The editing commands below can therefore rely on both.
    if (!current)
        return menu;
    QList<Sticker> selected;
    QSet<QUuid> ids;
    for (const Sticker& sticker : current->model->scene().stickers())
        if (current->model->selected().contains(sticker.id)) {
            selected.append(sticker);
            ids.insert(sticker.id);
        }
    if (selected.isEmpty()) {
        menu->addAction(KitServices::current().tr(QStringLiteral("Select a sticker to edit it")))
            ->setEnabled(false);
        return menu;
    }
    // The targets are fixed when the menu opens, so a later change of selection does not redirect
    // these commands. validTarget() checks the rest when one is chosen.
    const StickerEdit edit{current, current->screen.number, ids, desktop_.asyncInsertionEpoch(),
                           desktop_.suspensionEpoch()};
    // `selected` is not empty here, which matters because all_of() is true for an empty list.
    const bool allLocked =
        std::all_of(selected.begin(), selected.end(), [](const Sticker& s) { return s.locked; });
    const bool allIncluded =
        std::all_of(selected.begin(), selected.end(), [](const Sticker& s) { return s.includedInCapture; });
    const auto run = [self, edit](std::function<bool(Sticker&)> change, bool removal = false) {
        return [self, edit, change, removal] {
            if (self)
                self->editStickers(edit, change, removal);
        };
    };
    menu->addSeparator();
    // A mixed selection is made uniform first: with two of three locked the entry locks all three,
    // and only when all are locked does it unlock them.
    const bool lock = !allLocked;
    item(menu, lock ? QStringLiteral("Lock stickers") : QStringLiteral("Unlock stickers"),
         run([lock](Sticker& s) {
             s.locked = lock;
             return true;
         }));
    const bool include = !allIncluded;
    item(menu,
         include ? QStringLiteral("Include stickers in capture")
                 : QStringLiteral("Exclude stickers from capture"),
         run([include](Sticker& s) {
             // Locked stickers are left as they are, here and in the opacity and size commands;
             // the lock command above is the one that changes them.
             if (!s.locked)
                 s.includedInCapture = include;
             return true;
         }));
    QMenu* opacity = submenu(menu, QStringLiteral("Opacity"));
    for (int percent : {25, 50, 75, 100})
        item(opacity, QString::number(percent) + QStringLiteral("%"), run([percent](Sticker& s) {
                 if (!s.locked)
                     s.opacity = percent / 100.0;
                 return true;
             }),
             false);
    const QSizeF displaySize(current->screen.frame.width(), current->screen.frame.height());
    // A sticker of 100 by 50 becomes 80 by 40 or 125 by 62.5, as long as resizedSticker() finds it
    // within its limits.
    for (const auto& [title, factor] :
         {std::pair{QStringLiteral("Smaller"), 0.8}, std::pair{QStringLiteral("Larger"), 1.25}})
        item(menu, title, run([displaySize, factor](Sticker& s) {
                 if (s.locked)
                     return true;
                 const QRectF frame = DesktopToolbarLayout::resizedSticker(
                     QRectF(s.frame.minX(), s.frame.minY(), s.frame.width(), s.frame.height()), factor,
                     displaySize);
                 s.frame = Rect(frame.x(), frame.y(), frame.width(), frame.height());
                 return true;
             }));
    QMenu* move = submenu(menu, QStringLiteral("Move stickers to display"));
    move->setObjectName(QStringLiteral("desktop-move-stickers-menu"));
    const auto named = namedScreens();
    for (const auto& [number, name] : named) {
        if (number == current->screen.number)
            continue;
        const std::uint32_t display = number;
        item(
            move, name,
            [self, display] {
                // The handler is a replaceable function that may be unset. It gets only the target
                // display's number, so unlike the commands made with `run` this one does not carry
                // the stickers found at opening.
                if (self && self->moveSelectedStickers)
                    self->moveSelectedStickers(display);
            },
            false);
    }
    // Greyed out when every selected sticker is locked or when there is no other display to move
    // to.
    move->menuAction()->setEnabled(!allLocked && !move->actions().isEmpty());
    // The function changes nothing on purpose: editStickers() drops the unlocked targets itself
    // and calls it only for the locked ones, which stay.
    item(menu, QStringLiteral("Close stickers"), run([](Sticker&) { return true; }, true));
    return menu;
}

void ToolPanel::showStickerMenu() {
    popUp(makeStickerMenu(), QStringLiteral("desktop-toolbar-stickers"));
}

} // namespace zavo
