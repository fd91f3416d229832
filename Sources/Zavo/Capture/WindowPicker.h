#pragma once

#include "Capture/CaptureFlow.h"

#include <QDialog>

class QComboBox;
class QPushButton;

namespace zavo {

class Localizer;

// The alert that lets the user choose one window of another program and how to take it: its own
// contents, or the part of the screen it covers. One row per listed window, in the list's order, so the
// chosen row is the position in the list even when two titles are equal.
class WindowPickerDialog : public QDialog {
    Q_OBJECT
public:
    WindowPickerDialog(const std::vector<CaptureWindow>& windows, const Localizer* localizer,
                       QWidget* parent = nullptr);

    // After the dialog ended: the chosen row and mode, or none after "Cancel" (or Escape).
    std::optional<WindowPickerChoice> choice() const { return choice_; }

    QComboBox* list() const { return list_; }
    QPushButton* contentButton() const { return content_; }
    QPushButton* visibleButton() const { return visible_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void choose(bool visible);

    QComboBox* list_;
    QPushButton* content_;
    QPushButton* visible_;
    QPushButton* cancel_;
    std::optional<WindowPickerChoice> choice_;
};

// The picker the program uses: the dialog above, run modally through the program's modal road with no
// owning window.
WindowPicker modalWindowPicker(const Localizer* localizer);

} // namespace zavo
