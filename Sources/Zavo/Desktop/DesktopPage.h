#pragma once

#include "Desktop/DesktopToolbar.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace zavo {

class ActionButton;
class DesktopController;
class DesktopToolbarHost;

// The desktop page of the workspace window: the session's state, the choice of display and every
// session command as a button. It refreshes when the session says it changed and, while its window is
// shown, every 2 seconds; a new language rebuilds it. Main thread only.
class DesktopWorkspaceView : public QWidget {
    Q_OBJECT
public:
    static constexpr int refreshMilliseconds = 2000;

    DesktopWorkspaceView(std::unique_ptr<DesktopToolbarHost> host, DesktopController* desktop,
                         ToolPanel::Screens screens);
    ~DesktopWorkspaceView() override;

    void refresh();
    // The display chosen in the pop-up, applied once pending input could be finished.
    void displayChanged();
    QComboBox* displayPopUp() const { return display_; }
    QString stateText() const;
    QString detailText() const;
    bool timerRunning() const { return timer_.isActive(); }

protected:
    bool event(QEvent* event) override;

private:
    void build();
    // The display holds a mark or a sticker (hidden ones too).
    static bool holdsObject(const DesktopScreen* screen);

    std::unique_ptr<DesktopToolbarHost> host_;
    QPointer<DesktopController> desktop_;
    ToolPanel::Screens screens_;
    QTimer timer_;
    QPointer<QLabel> state_;
    QPointer<QLabel> detail_;
    QPointer<QComboBox> display_;
    QPointer<ActionButton> start_, pause_, hide_, end_, history_, layers_, project_, export_, copy_, clear_;
};

} // namespace zavo
