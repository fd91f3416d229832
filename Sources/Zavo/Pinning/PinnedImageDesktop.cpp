/*
 * Implements the pinning desktop with one small window per pinned image. Each screen gets an
 * overlay record with its frame, scene, revision and open windows. A commit stores the new scene
 * and opens windows for the stickers that have none; moving or closing a window writes back into
 * the scene. All of these changes renew the revision, which is how a pin still in preparation
 * learns that the desktop has changed.
 */
#include "Pinning/PinnedImageDesktop.h"

#include "Pinning/PinnedImageWindow.h"
#include "Rendering/SceneRenderer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace zavo {
namespace {

// Turns a frame relative to its display into whole global coordinates. On a display that starts at
// x = 1920, a frame at 100.4 lands on 2020. Width and height are at least 1, so a tiny sticker
// still has a window area.
QRect globalRect(const Rect& frame, const Rect& display) {
    return QRect(int(std::round(display.origin.x + frame.origin.x)),
                 int(std::round(display.origin.y + frame.origin.y)),
                 std::max(1, int(std::round(frame.size.width))),
                 std::max(1, int(std::round(frame.size.height))));
}

} // namespace

PinnedImageDesktop::PinnedImageDesktop(std::function<QScreen*()> pointerScreen)
    : pointerScreen_(std::move(pointerScreen)) {
    // Without this first sync no screen would have an overlay and current() would find no display.
    syncScreens(false);
}

PinnedImageDesktop::~PinnedImageDesktop() {
    end();
}

// Gives none for a screen connected since the last sync, as it has no number or overlay yet. The
// frame is read from the live screen, not from the overlay's stored one.
std::optional<DesktopDisplay> PinnedImageDesktop::displayOf(const QScreen* screen) const {
    if (!screen)
        return std::nullopt;
    const auto number = numbers_.find(screen->name());
    if (number == numbers_.end() || !overlays_.count(number->second))
        return std::nullopt;
    const QRect geometry = screen->geometry();
    return DesktopDisplay{number->second, screen->name(),
                          Rect(geometry.x(), geometry.y(), geometry.width(), geometry.height())};
}

std::optional<DesktopDisplay> PinnedImageDesktop::current() const {
    // A supplied function replaces the real pointer lookup; if either finds no screen, the primary
    // one is used.
    QScreen* screen = pointerScreen_ ? pointerScreen_() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return displayOf(screen);
}

// Screens are numbered by name in the order they are first seen, from 1, because the size is taken
// before the insertion. A known name keeps its number and its overlay, so its scene survives a
// sync. Nothing is removed here for a screen that is gone.
void PinnedImageDesktop::syncScreens(bool) {
    for (QScreen* screen : QGuiApplication::screens()) {
        auto [number, added] = numbers_.try_emplace(screen->name(), std::uint32_t(numbers_.size() + 1));
        const QRect geometry = screen->geometry();
        auto& entry = overlays_[number->second];
        if (!entry) {
            entry = std::make_unique<Overlay>();
            entry->screenName = screen->name();
        }
        // Refreshed on every sync, since a known screen may have moved or changed its resolution.
        entry->frame = Rect(geometry.x(), geometry.y(), geometry.width(), geometry.height());
    }
}

// Looks at the connected screens, not the overlays, so an unplugged screen fails even though its
// overlay remains. The first screen with the name decides.
bool PinnedImageDesktop::isDisplayCurrent(const DesktopDisplay& display) const {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() != display.screenName)
            continue;
        const QRect geometry = screen->geometry();
        return Rect(geometry.x(), geometry.y(), geometry.width(), geometry.height()) == display.frame;
    }
    return false;
}

const PinnedImageDesktop::Overlay* PinnedImageDesktop::overlay(std::uint32_t display) const {
    const auto found = overlays_.find(display);
    return found == overlays_.end() ? nullptr : found->second.get();
}

const void* PinnedImageDesktop::model(std::uint32_t display) const {
    // The overlay's address serves as the identity; syncs and commits update the overlay in place,
    // so it stays the same.
    return overlay(display);
}

QUuid PinnedImageDesktop::revision(std::uint32_t display) const {
    const Overlay* shown = overlay(display);
    return shown ? shown->revision : QUuid();
}

std::map<std::uint32_t, QUuid> PinnedImageDesktop::revisions() const {
    std::map<std::uint32_t, QUuid> result;
    for (const auto& [number, shown] : overlays_)
        result.emplace(number, shown->revision);
    return result;
}

bool PinnedImageDesktop::canvasBusy(std::uint32_t display) const {
    // A pinned window being dragged is the only gesture this desktop has.
    const Overlay* shown = overlay(display);
    if (!shown)
        return false;
    // Both conditions are needed: the pointer may rest on a pinned window with no button down, or
    // a button may be held elsewhere.
    return QGuiApplication::mouseButtons() != Qt::NoButton &&
           std::any_of(shown->windows.begin(), shown->windows.end(),
                       [](const auto& entry) { return entry.second && entry.second->underMouse(); });
}

Scene PinnedImageDesktop::scene(std::uint32_t display) const {
    const Overlay* shown = overlay(display);
    return shown ? shown->scene : Scene();
}

bool PinnedImageDesktop::show(const std::optional<QUuid>&) {
    // There is no session to start or resume here, so the request is never refused.
    return true;
}

// The revision changes with each commit, so of two images prepared against the same snapshot only
// the first goes in; the second finds a different revision.
bool PinnedImageDesktop::commit(std::uint32_t display, const Scene& scene) {
    const auto found = overlays_.find(display);
    if (found == overlays_.end())
        return false;
    Overlay& shown = *found->second;
    QList<Sticker> added;
    // Stickers that already have a window keep it, so a commit opens windows only for the new
    // ones.
    for (const Sticker& sticker : scene.stickers())
        if (!shown.windows.count(sticker.id))
            added.append(sticker);
    shown.scene = scene;
    shown.revision = QUuid::createUuid();
    for (const Sticker& sticker : added)
        showWindow(display, sticker);
    return true;
}

void PinnedImageDesktop::showWindow(std::uint32_t display, const Sticker& sticker) {
    Overlay& shown = *overlays_.at(display);
    QImage image;
    try {
        image = SceneRenderer::decodeImage(sticker.png, 536'870'912);
    } catch (const std::exception&) {
        return;
    }
    auto* window = new PinnedImageWindow(sticker.id, image, globalRect(sticker.frame, shown.frame));
    // The window's callbacks may run after this desktop is gone, so they hold a guarded pointer to
    // it.
    const QPointer<PinnedImageDesktop> self(this);
    const QUuid id = sticker.id;
    window->frameChanged = [self, display, id](const QRect& frame) {
        if (self)
            self->stickerMoved(display, id, frame);
    };
    window->closed = [self, display, id] {
        if (self)
            self->stickerClosed(display, id);
    };
    // The callbacks and the map entry are in place before the window is shown.
    shown.windows.insert_or_assign(sticker.id, window);
    window->show();
}

// The reverse of globalRect(): on a display that starts at x = 1920, a window at 2020 is stored at
// 100. The sticker stays with its display even when dragged off it, so a window at 1900 is stored
// at -20.
void PinnedImageDesktop::stickerMoved(std::uint32_t display, const QUuid& id, const QRect& global) {
    const auto found = overlays_.find(display);
    if (found == overlays_.end())
        return;
    Overlay& shown = *found->second;
    const Rect frame(global.x() - shown.frame.origin.x, global.y() - shown.frame.origin.y, global.width(),
                     global.height());
    shown.scene.updateStickers([&](QList<Sticker>& stickers) {
        for (Sticker& sticker : stickers)
            if (sticker.id == id)
                sticker.frame = frame;
    });
    shown.revision = QUuid::createUuid();
}

// The window entry and the sticker go together; a sticker left in the scene would get a new window
// at the next commit.
void PinnedImageDesktop::stickerClosed(std::uint32_t display, const QUuid& id) {
    const auto found = overlays_.find(display);
    if (found == overlays_.end())
        return;
    Overlay& shown = *found->second;
    shown.windows.erase(id);
    shown.scene.updateStickers(
        [&](QList<Sticker>& stickers) { stickers.removeIf([&](const Sticker& s) { return s.id == id; }); });
    shown.revision = QUuid::createUuid();
}

// No selection is stored; the chosen window is just brought to the front.
void PinnedImageDesktop::select(std::uint32_t display, const QUuid& id) {
    const Overlay* shown = overlay(display);
    if (!shown)
        return;
    const auto found = shown->windows.find(id);
    if (found != shown->windows.end() && found->second) {
        found->second->raise();
        found->second->update();
    }
}

void PinnedImageDesktop::end() {
    // A new epoch makes every snapshot taken before this point stale, so an image still in
    // preparation is not added afterwards.
    epoch_ = QUuid::createUuid();
    for (auto& [number, shown] : overlays_) {
        // The windows are taken out of the map first, so nothing that happens while they close can
        // disturb this loop.
        auto windows = std::move(shown->windows);
        shown->windows.clear();
        for (auto& [id, window] : windows) {
            if (!window)
                continue;
            // Without this, each close would call stickerClosed() and edit a scene that is about
            // to be cleared as a whole.
            window->closed = nullptr;
            window->close();
        }
        shown->scene = Scene();
        shown->revision = QUuid::createUuid();
    }
}

QList<PinnedImageWindow*> PinnedImageDesktop::windows() const {
    QList<PinnedImageWindow*> result;
    for (const auto& [number, shown] : overlays_)
        for (const auto& [id, window] : shown->windows)
            if (window)
                result.append(window);
    return result;
}

} // namespace zavo
