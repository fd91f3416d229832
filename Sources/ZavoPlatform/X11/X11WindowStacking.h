#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct xcb_connection_t;
class QWindow;
class QWidget;

namespace zavo::platform {

// Where one of the program's windows stood among the others when it was hidden: the window manager's
// stacking order of that moment and the program's windows then. A window mapped again is put on top by
// the window manager; this is what puts it back.
struct StackingPlace {
    std::uint32_t window = 0;
    // The managed clients, bottom to top; empty when no window manager kept a list.
    std::vector<std::uint32_t> stacking;
    // Every window of the program at that moment, hidden or about to be destroyed ones included.
    std::vector<std::uint32_t> ours;

    // The same place for `id`, the native window the toolkit has made anew for the same window since (it
    // does so as a window shows again after its stays-on-top hint changed while it showed). Named by the
    // old one's id, the place would be lost, and the window left on top where the window manager put it.
    StackingPlace remade(std::uint32_t id) const;
};

// The window the place's window is to go back under: of the windows above it in the old order that are
// not the program's (then or `oursNow`) and for which `stands` holds now, the one standing lowest in
// `current` (the stacking now, bottom to top) above the windows that stood below it and still stand
// below the first of them; the first of them without a current order. So the window goes back under
// everything that stood above it, a window the user raised from below stays in front and one lowered
// stays down. None when the window was not listed or nothing of another program above it still stands;
// it then stays on top, where it was among what is left. A window manager handed a sibling it does not
// manage may fail on it (one dereferences the missing client), so a window that has gone since is never
// named.
std::optional<std::uint32_t> restackSibling(const StackingPlace& place,
                                            const std::vector<std::uint32_t>& oursNow,
                                            const std::function<bool(std::uint32_t)>& stands,
                                            const std::vector<std::uint32_t>& current = {});
// Every window that goes back above the place's window, bottom to top: `restackSibling`, then each window
// of another program that stands above it in `current` (the stacking now, bottom to top), in that order.
// Only the place's window is given back: a window the user raised meanwhile stays in front, and one
// lowered stays down. Without a current order, the windows that stood above it in the old order.
std::vector<std::uint32_t> restackNeighboursAbove(const StackingPlace& place,
                                                  const std::vector<std::uint32_t>& current,
                                                  const std::vector<std::uint32_t>& oursNow,
                                                  const std::function<bool(std::uint32_t)>& stands);
// Every window raised again after the place's window, bottom to top: its neighbours above
// (`restackNeighboursAbove`) and the windows of `front` that stand, all in the order they stand in
// `current`, so that a window of the program's task keeps its place among them: in front of them as the
// window manager opened it, and behind a window of another program the user has turned to since. What
// `current` does not list goes on top in the order given.
std::vector<std::uint32_t> restackRaisedAgain(const StackingPlace& place,
                                              const std::vector<std::uint32_t>& current,
                                              const std::vector<std::uint32_t>& oursNow,
                                              const std::vector<std::uint32_t>& front,
                                              const std::function<bool(std::uint32_t)>& stands);

// The native window of `window`'s top-level window as the server knows it now. The toolkit makes a window
// anew when it is shown again after a change of its stay-on-top hint, and tells its handle, not the widget,
// whose own id then names a window that is gone.
std::uint32_t nativeWindowId(const QWidget* window);

// Mapped again with a fresh user time, a window would be given the focus by the window manager, taking it
// from the program the user is in. The toolkit maps it with none when asked not to activate it.
void showWithoutActivating(QWindow* window);
// A window that never asked for a position is placed anew by the window manager each time it is mapped;
// one shown again after a hiding keeps where it stands, moved there by the user or not.
void keepPlaceWhenShown(QWindow* window);

class X11WindowStacking {
public:
    // `connection`: Qt's own when none is given; without one nothing is recorded or restacked.
    explicit X11WindowStacking(xcb_connection_t* connection = nullptr);

    // The places of `windows` as they stand now (call before hiding them); `ours` lists every window of
    // the program. Places without a stacking order when no window manager runs.
    std::vector<StackingPlace> places(const std::vector<std::uint32_t>& windows,
                                      const std::vector<std::uint32_t>& ours);
    // Asks the window manager to put the place's window, shown again, back under the windows of other
    // programs that stood above it, those that are still viewable clients the window manager lists at
    // this moment; nothing is asked when none is. The windows of `onTop` that still stand (what the
    // program opened meanwhile) are raised again among them where they stand now (`restackRaisedAgain`).
    // The server is held meanwhile, so a neighbour cannot go between the check and the request.
    void restack(const StackingPlace& place, const std::vector<std::uint32_t>& oursNow,
                 const std::vector<std::uint32_t>& onTop = {});
    // Whether the window manager manages `window` now: it lists it among its clients and it is viewable.
    // A window just mapped again is neither until the window manager has answered the map; a restack
    // asked before that is dropped.
    bool managed(std::uint32_t window);
    // The client the window manager names active (`_NET_ACTIVE_WINDOW`); 0 when none is.
    std::uint32_t activeWindow();
    // Asks the window manager to activate `window` on the user's behalf.
    void activate(std::uint32_t window);
    // The window manager's own check window (`_NET_SUPPORTING_WM_CHECK`): another one means the window
    // manager was replaced. 0 when none says it runs.
    std::uint32_t windowManager();

    // The ids of the program's native top-level windows now.
    static std::vector<std::uint32_t> ownWindows();

private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
};

} // namespace zavo::platform
