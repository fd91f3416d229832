#pragma once

#include <QColor>
#include <QPushButton>

class QColorDialog;

namespace zavo {

// A button that shows a colour and, once activated, receives the colours chosen in the one shared colour
// panel of the program. One well is active at a time: activating a well deactivates the one before.
// Pressing an active well whose panel is showing deactivates it; pressing an inactive one activates it.
// A colour chosen while the well is active becomes its colour and is announced by `colorChanged`.
class ColorWell : public QPushButton {
    Q_OBJECT
public:
    explicit ColorWell(QWidget* parent = nullptr);
    ~ColorWell() override;

    // The shared colour panel: a non-native, modeless colour dialog with an alpha channel, made on first
    // use and made again if something destroyed it.
    static QColorDialog& sharedPanel();
    // The well the shared panel's colours go to; none when no well is active.
    static ColorWell* activeWell();

    const QColor& color() const { return color_; }
    // Shows `color`; the panel follows when this well is active. Announces nothing.
    void setColor(const QColor& color);
    bool isActive() const { return activeWell() == this; }

    // Takes the panel for this well and shows it with the well's colour.
    virtual void activate();
    // Stops receiving the panel's colours; the panel itself stays as it is.
    virtual void deactivate();

signals:
    // A colour was chosen in the panel for this well.
    void colorChanged(const QColor& color);

private:
    void toggleActivation();
    void showColor();
    // The panel's colour changed: the active well takes it.
    static void panelColorChanged(const QColor& color);

    QColor color_;
};

} // namespace zavo
