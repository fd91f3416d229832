#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <cstdint>
#include <memory>

class QScrollArea;
class QWidget;

namespace zavo {

class DesktopController;
struct DesktopScreen;

// The window in which the open text of a display that went away is finished or cancelled. The display's
// canvas moves out of its overlay into the window's scroll area, so the text stays editable with the
// whole drawing around it, and goes back into the overlay exactly once: when the text edit ends in any
// way, when the window closes or when the display returns. The canvas is never deleted here and never
// has two owners. The session owns one per display that needs it. Main thread only.
class DisconnectedDesktopInput : public QObject {
    Q_OBJECT
public:
    static inline const QString titleKey = QStringLiteral("Recover disconnected text");
    static inline const QString explanationKey = QStringLiteral(
        "This display disconnected before its text could be committed. Shorten the text and finish "
        "editing, or cancel this text edit. Existing annotations are preserved.");
    static inline const QString finishKey = QStringLiteral("Finish text editing");
    static inline const QString cancelKey = QStringLiteral("Cancel text editing");

    // Builds the window and moves the canvas into it; the window is not shown yet.
    DisconnectedDesktopInput(DesktopController& desktop, std::uint32_t display, DesktopScreen& desk);
    ~DisconnectedDesktopInput() override;

    QWidget* window() const { return window_.get(); }
    std::uint32_t display() const { return display_; }
    bool returnedCanvas() const { return returnedCanvas_; }

    // Brings the window forward with the keyboard in the text.
    void show();
    // Finishes (or cancels) the text edit; true when it ended and the window went away.
    bool resolve(bool cancel);
    // Returns the canvas, closes the window and tells the session.
    void dismiss();

private:
    friend class RecoveryWindow;
    bool shouldClose();
    void closed();
    void returnCanvas();
    void inputChanged();

    QPointer<DesktopController> desktop_;
    std::uint32_t display_;
    DesktopScreen& desk_;
    std::unique_ptr<QWidget> window_;
    QScrollArea* scroll_ = nullptr;
    bool returnedCanvas_ = false;
    // The scroll area makes its widget fill its background; the overlay's canvas must not.
    bool canvasFilledBackground_ = false;
    bool dismissing_ = false;
    QUuid observation_;
};

} // namespace zavo
