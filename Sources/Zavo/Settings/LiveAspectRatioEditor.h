#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace zavo {

class ActionButton;
class DefaultsStore;

// A width : height editor whose every valid change is applied at once through `changed`, which answers
// whether the ratio was taken.
class LiveAspectRatioEditor : public QWidget {
    Q_OBJECT
public:
    using Changed = std::function<bool(double ratio)>;

    // `defaults` receive a saved ratio; none means the program's own.
    LiveAspectRatioEditor(std::optional<double> ratio, bool allowsSaving, Changed changed,
                          DefaultsStore* defaults = nullptr, QWidget* parent = nullptr);

    // The ratio the fields describe now, if they describe a valid one.
    std::optional<double> validRatio() const;
    void applyValidInput();
    std::optional<double> appliedRatio() const { return appliedRatio_; }
    QLineEdit* widthField() const { return width_; }
    QLineEdit* heightField() const { return height_; }
    QString feedback() const;
    ActionButton* saveButton() const { return save_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFeedback(const QString& key, bool error);
    void saveRatio();

    QLineEdit* width_;
    QLineEdit* height_;
    QLabel* feedback_;
    Changed changed_;
    std::optional<double> appliedRatio_;
    ActionButton* save_ = nullptr;
    DefaultsStore* defaults_;
    bool dirty_ = false;
    bool composing_ = false;
};

// Shows the editor in a modal alert with one "Done" button; returns when the alert is dismissed.
void showLiveAspectRatioEditor(const QString& title, std::optional<double> ratio, bool allowsSaving,
                               LiveAspectRatioEditor::Changed changed);

} // namespace zavo
