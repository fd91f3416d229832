#pragma once

#include "Desktop/DesktopController.h"
#include "Desktop/DesktopToolbarHost.h"
#include "Kit/ActionButton.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QLabel;
class QMenu;

namespace zavo {

class DesktopToolbarSurface;
struct Sticker;

// The desktop toolbar's window: frameless, never activating itself when shown, on every virtual desktop
// and above the display overlays. It takes the keyboard only when the user clicks into one of its fields.
class DesktopToolbarPanel : public QWidget {
    Q_OBJECT
public:
    // How long a window manager may take to put a new window up.
    static constexpr int raiseSettleMilliseconds = 150;

    DesktopToolbarPanel();
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The desktop toolbar: the session's status, Annotate and Operate, hiding the annotations, pausing and
// ending, the tools, the history commands and the property bar of the current display, and the output,
// sticker and control centre menus. Every refresh builds a new surface with new controls; only
// `refreshStatus()` touches the controls of the last one.
//
// The layout follows "toolbarDocked", "toolbarCompact" and "toolbarLayout": docked or "sidebar" gives
// the narrow column, compact gives one row of capture and history commands in place of the tools and
// the property bar. Main thread only.
class ToolPanel : public QObject, public DesktopToolbar {
    Q_OBJECT
public:
    static inline const QString dockedKey = QStringLiteral("toolbarDocked");
    static inline const QString compactKey = QStringLiteral("toolbarCompact");
    static inline const QString layoutKey = QStringLiteral("toolbarLayout");
    static inline const QString largeControlsKey = QStringLiteral("largeControls");

    // The screens as the toolbar sizes and places itself on them; tests hand in their own.
    struct Screens {
        // The visible frame of every screen, in the system's order.
        std::function<std::vector<QRectF>()> visibleFrames;
        // The whole frame of every screen, in the same order; unset, the visible frames stand for them.
        std::function<std::vector<QRectF>()> frames;
        // The visible frame of a display number; none when it is not connected.
        std::function<std::optional<QRectF>(std::uint32_t)> visibleFrame;
        std::function<QPointF()> pointer;
        // The connected screens as (display number, name), in the system's order.
        std::function<std::vector<std::pair<std::uint32_t, QString>>()> named;
        static Screens system(DesktopController& desktop);
    };

    ToolPanel(DesktopToolbarHost& host, DesktopController& desktop, Screens screens);
    ~ToolPanel() override;

    // ---- what the session drives
    QWidget* panel() const override;
    void refresh() override;
    void refreshStatus() override;
    void keepVisible() override;
    void rescue() override;

    bool sidebar() const;
    bool docked() const;
    bool compact() const { return compact_; }
    bool pendingRefresh() const { return pendingRefresh_; }
    DesktopToolbarSurface* surface() const;
    QString statusText() const;
    QString guidanceText() const;

    // Seams for the session history: whether the session can undo or redo editing, and how many records
    // it holds. Unset, the current canvas answers for the first two and the history's records count.
    std::function<bool()> sessionCanUndo;
    std::function<bool()> sessionCanRedo;
    // Moves the selected stickers of the current display to another display.
    std::function<void(std::uint32_t display)> moveSelectedStickers;

    // ---- the pop-up menus, each built anew at every opening; the caller owns the menu
    QMenu* makeMoreMenu();
    QMenu* makeOutputMenu();
    QMenu* makeStickerMenu();
    void showMore();
    void showOutputMenu();
    void showStickerMenu();

    // Where a menu of `menu` size opens for a button at `button` (global): below the button when it fits
    // on `screen` (the visible frame), else above it, and never off the screen.
    static QPoint menuPosition(const QRect& button, const QSize& menu, const QRect& screen);

    // The checks the output menu enables its commands by.
    bool exportCondition() const;
    bool saveCondition() const;

private:
    struct StickerEdit;

    void buildPaused(QWidget* effect, double visibleWidth);
    void buildRunning(QWidget* effect, double width);
    // Annotate and Operate, the visibility switch, More, and the switches of the compact and the docked form.
    struct RunningModeButtons {
        ActionButton* annotate;
        ActionButton* operate;
        ActionButton* visibility;
        ActionButton* more;
        ActionButton* expand;
        ActionButton* dock;
    };
    RunningModeButtons runningModeButtons();
    QWidget* runningSessionControls(int cw);
    void appendRunningTools(QList<QWidget*>& rows, int cw);
    QWidget* compactToolRow(ActionButton* capture, ActionButton* output,
                            const std::function<CanvasView*()>& canvasOf, int cw);
    void appendToolRows(QList<QWidget*>& rows, DesktopScreen& current, ActionButton* capture,
                        ActionButton* output, const std::function<CanvasView*()>& canvasOf, int cw);
    QWidget* runningContent(const QList<QWidget*>& rows, QWidget* effect, int cw);
    void finishLayout(QWidget* content, double extra, double panelWidth, const QRectF& visible, int top);
    bool shouldDefer() const;
    ActionButton* endButton();
    // Opens `menu` at the surface's view named `button`.
    void popUp(QMenu* menu, const QString& button);
    std::optional<QRectF> sizingFrame() const;
    // Sticker edits run only against the state the menu was built for.
    bool validTarget(const StickerEdit& edit) const;
    void editStickers(const StickerEdit& edit, const std::function<bool(Sticker&)>& change, bool removal);
    QString tr(const QString& key) const;
    // The connected screens as (display number, name); every name seen is kept for displays that go.
    std::vector<std::pair<std::uint32_t, QString>> namedScreens() const;

    DesktopToolbarHost& host_;
    DesktopController& desktop_;
    Screens screens_;
    std::unique_ptr<DesktopToolbarPanel> panel_;
    QPointer<QLabel> status_;
    QString guidance_;
    bool compact_ = false;
    QList<QPointer<ActionButton>> modeButtons_;
    QHash<int, QPointer<ActionButton>> toolButtons_;
    QPointer<ActionButton> visibilityButton_;
    QPointer<ActionButton> compactUndo_;
    QPointer<ActionButton> compactRedo_;
    QPointer<ActionButton> compactHistory_;
    QPointer<ActionButton> outputButton_;
    bool pendingRefresh_ = false;
    // Surfaces replaced by a refresh and not yet deleted.
    QList<QPointer<QWidget>> retiredSurfaces_;
    mutable std::map<std::uint32_t, QString> seenNames_;
    QMetaObject::Connection focusWatch_;
};

} // namespace zavo
