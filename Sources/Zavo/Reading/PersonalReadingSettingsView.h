#pragma once

#include "Reading/ReadingReminder.h"

#include <QLabel>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zavo {

class ActionButton;
class Localizer;
class NotificationCenter;
class PersonalReadingReminderController;

// The form of the reading reminder's settings window. It shows the configuration stored when it was
// made; Save stores the form, Pause/Resume and Disable store at once and leave other edits in the form.
class PersonalReadingSettingsView : public QWidget {
public:
    static constexpr const char* intervalMessage = "Enter a reminder interval of at least 60 seconds.";
    static constexpr const char* linkMessage = "Use a valid http or https reading link, or leave it empty.";
    static constexpr const char* composingMessage = "Finish composing text first";

    PersonalReadingSettingsView(PersonalReadingReminderController& controller, const Localizer& localizer,
                                NotificationCenter& center, const void* sender, QWidget* parent = nullptr);
    ~PersonalReadingSettingsView() override;

    // The form as a normalised configuration, or none with its message shown.
    std::optional<ReadingReminderConfiguration> draft();
    void refreshStateActions();
    // Shows the page in the current interface language, with the message shown in it again.
    void refreshLanguage();
    void showValidation(const std::optional<QString>& key);

    void save();
    void pauseOrResume();
    void disable();
    void resetKeywords();
    void preview(ReadingTopic topic);

    QCheckBox* enabledBox() const { return enabled_; }
    QLineEdit* cooldownField() const { return cooldown_; }
    QPlainTextEdit* keywordsField() const { return keywords_; }
    QLineEdit* titleField(ReadingTopic topic) const { return fields(topic).title; }
    QPlainTextEdit* bodyField(ReadingTopic topic) const { return fields(topic).body; }
    QLineEdit* linkField(ReadingTopic topic) const { return fields(topic).link; }
    QLabel* validation() const { return validation_; }
    const std::optional<QString>& validationKey() const { return validationKey_; }
    ActionButton* pauseButton() const { return pause_; }
    ActionButton* disableButton() const { return disable_; }

private:
    struct Fields {
        QLineEdit* title = nullptr;
        QPlainTextEdit* body = nullptr;
        QLineEdit* link = nullptr;
    };
    // An input method composes in the focus field of the view's window.
    bool composing() const;
    const Fields& fields(ReadingTopic topic) const { return topic == ReadingTopic::bible ? bible_ : gospel_; }
    QWidget* contentSection(ReadingTopic topic, Fields& fields);

    QPointer<PersonalReadingReminderController> controller_;
    const Localizer& localizer_;
    NotificationCenter& center_;
    QUuid stateObserver_;
    QUuid languageObserver_;
    std::vector<std::pair<QPointer<QLabel>, QString>> localizedFields_;
    QCheckBox* enabled_ = nullptr;
    QLineEdit* cooldown_ = nullptr;
    QPlainTextEdit* keywords_ = nullptr;
    Fields bible_;
    Fields gospel_;
    QLabel* validation_ = nullptr;
    std::optional<QString> validationKey_;
    ActionButton* pause_ = nullptr;
    ActionButton* disable_ = nullptr;
};

} // namespace zavo
