/*
 * Shows the reading settings as an editable form over the controller's configuration. Typed values
 * live only in the widgets until draft() checks them and builds a configuration, which save()
 * hands to the controller and preview() merely shows. Pause and Disable skip the form: they change
 * the stored configuration at once and leave other edits alone. Two notification observers keep
 * the page current, one for the controller's state and one for the interface language. Fixed
 * labels and the validation message are tied to their English keys so that they can be translated
 * again.
 */
#include "Reading/PersonalReadingSettingsView.h"

#include "Advertisement/GeneralAdvertisementConfiguration.h"
#include "Application/NotificationCenter.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/ProductPage.h"
#include "Kit/ToolArtwork.h"
#include "Localization/Localizer.h"
#include "Reading/PersonalReadingReminderController.h"
#include "Settings/SettingsControls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <cmath>

namespace zavo {

namespace {

// Works on a copy, so a widget's own family and style carry over and just size and weight change.
QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal) {
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// The text must already be translated. The label has no parent until a layout takes it.
QLabel* settingsLabel(const QString& text, int pixels, QFont::Weight weight = QFont::Normal) {
    auto* result = new QLabel(text);
    result->setFont(sized(result->font(), pixels, weight));
    return result;
}

QLabel* wrapping(const QString& text, bool secondary) {
    auto* result = settingsLabel(text, 12);
    result->setWordWrap(true);
    if (secondary)
        result->setForegroundRole(QPalette::PlaceholderText);
    return result;
}

// A field gives way before its label.
QWidget* row(QWidget* label, QWidget* field) {
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->setAlignment(Qt::AlignVCenter);
    QSizePolicy policy = field->sizePolicy();
    // Ignored disregards the field's size hint, so a long text cannot widen the page; the stretch
    // of 1 then gives the field whatever the label leaves, down to 40. The vertical policy is
    // kept, which lets text areas hold their fixed heights.
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    field->setSizePolicy(policy);
    field->setMinimumWidth(40);
    layout->addWidget(label);
    layout->addWidget(field, 1);
    return widget;
}

// The widgets appear from top to bottom in list order, and adding them makes the card their
// parent.
QWidget* surface(const QList<QWidget*>& views) {
    auto* card = new ProductSurfaceView;
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    for (QWidget* view : views)
        layout->addWidget(view);
    return card;
}

} // namespace

// Asks about the focused widget of the whole window. Actions that read or replace field contents
// test this first, so that half-composed input is not disturbed.
bool PersonalReadingSettingsView::composing() const {
    return fieldHasMarkedText(window()->focusWidget());
}

PersonalReadingSettingsView::PersonalReadingSettingsView(PersonalReadingReminderController& controller,
                                                         const Localizer& localizer,
                                                         NotificationCenter& center, const void* sender,
                                                         QWidget* parent)
    : QWidget(parent), controller_(&controller), localizer_(localizer), center_(center) {
    const auto text = [this](const char* key) {
        return localizer_.string(QString::fromUtf8(key));
    };
    const ReadingReminderConfiguration& stored = controller.configuration();

    enabled_ = new QCheckBox(text("Enable personal reading reminders"), this);
    enabled_->setChecked(stored.enabled);
    enabled_->setObjectName(QStringLiteral("personal-reading-enabled"));
    cooldown_ = new QLineEdit(QString::asprintf("%.0f", stored.cooldownSeconds), this);
    cooldown_->setObjectName(QStringLiteral("personal-reading-cooldown"));
    cooldown_->setAccessibleName(text("Minimum reminder interval (seconds)"));
    // One keyword per line; draft() splits at the same character.
    keywords_ = new QPlainTextEdit(stored.keywords.join(QLatin1Char('\n')), this);
    keywords_->setObjectName(QStringLiteral("personal-reading-keywords"));
    keywords_->setAccessibleName(text("Topic keywords"));
    keywords_->setFont(sized(keywords_->font(), 12));
    keywords_->setFixedHeight(110);
    enabled_->setAccessibleName(enabled_->text());
    validation_ = new QLabel(this);
    validation_->setObjectName(QStringLiteral("personal-reading-validation"));
    validation_->setFont(sized(validation_->font(), 12));
    validation_->setWordWrap(true);
    validation_->setStyleSheet(QStringLiteral("color: red;"));
    validation_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    validation_->hide();

    auto* intro =
        wrapping(text("This personal tool only classifies new permitted text copies on this computer. It "
                      "keeps the topic and matched configured words, never the copied passage. Starting or "
                      "resuming does not replay clipboard history."),
                 true);
    // Fills the field only; the stored keywords change on Save.
    auto* reset = commandTextButton(QStringLiteral("Reset keywords"), QStringLiteral("zavo.reset-initial"),
                                    [this] { resetKeywords(); });
    auto* keywordHeader = new QWidget;
    auto* keywordRow = new QHBoxLayout(keywordHeader);
    keywordRow->setContentsMargins(0, 0, 0, 0);
    keywordRow->setSpacing(8);
    keywordRow->addWidget(settingsLabel(text("Topic keywords"), 14, QFont::DemiBold));
    keywordRow->addStretch(1);
    keywordRow->addWidget(reset);

    // Building this list also creates the topic fields: contentSection() fills bible_ and gospel_,
    // which draft() and refreshLanguage() rely on later.
    QList<QWidget*> sections{
        intro,
        surface(
            {enabled_, row(settingsLabel(text("Minimum reminder interval (seconds)"), 13), cooldown_),
             wrapping(text("Matched words select Bible reading; other text selects Gospel content. With no "
                           "configured content, no automatic prompt appears."),
                      true)}),
        surface(
            {keywordHeader, keywords_,
             wrapping(text("One term per line. English terms match complete words without case sensitivity. "
                           "Terms must contain at least two characters."),
                      false)}),
        contentSection(ReadingTopic::bible, bible_),
        contentSection(ReadingTopic::gospel, gospel_),
    };

    // Caption and icon are starting values; refreshStateActions() at the end of the constructor
    // sets them from the stored state.
    pause_ = commandTextButton(QStringLiteral("Pause"), QStringLiteral("pause"), [this] { pauseOrResume(); });
    pause_->setObjectName(QStringLiteral("personal-reading-pause"));
    disable_ = commandTextButton(QStringLiteral("Disable"), QStringLiteral("power"), [this] { disable(); });
    disable_->setObjectName(QStringLiteral("personal-reading-disable"));
    // Closes without calling draft(), so nothing typed reaches the controller. A Pause or Disable
    // pressed earlier has already been stored and is not undone.
    auto* cancel = commandTextButton(QStringLiteral("Cancel"), QStringLiteral("xmark"), [this] {
        if (window() != this || isWindow())
            window()->close();
    });
    auto* saveButton =
        commandPrimaryButton(QStringLiteral("Save"), QStringLiteral("checkmark"), [this] { save(); });
    saveButton->setObjectName(QStringLiteral("personal-reading-save"));
    auto* footer = new QWidget;
    auto* footerStack = new QVBoxLayout(footer);
    footerStack->setContentsMargins(0, 0, 0, 0);
    footerStack->setSpacing(8);
    footerStack->addWidget(validation_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(pause_);
    buttons->addWidget(disable_);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);
    footerStack->addLayout(buttons);

    auto* page = productSettingsPanel(QStringLiteral("Personal reading reminders"), sections, footer);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    // The page's fixed labels, found by their shown text, so that a new language reaches each of them.
    const QStringList keys{
        QStringLiteral("Personal reading reminders"),
        QStringLiteral(
            "This personal tool only classifies new permitted text copies on this computer. It keeps the "
            "topic and matched configured words, never the copied passage. Starting or resuming "
            "does not replay clipboard history."),
        QStringLiteral("Matched words select Bible reading; other text selects Gospel content. With no "
                       "configured content, no automatic prompt appears."),
        QStringLiteral("Minimum reminder interval (seconds)"),
        QStringLiteral("Topic keywords"),
        QStringLiteral(
            "One term per line. English terms match complete words without case sensitivity. Terms "
            "must contain at least two characters."),
        QStringLiteral("Read the Bible"),
        QStringLiteral("Read Gospel content"),
        QStringLiteral("Title"),
        QStringLiteral("Reading content"),
        QStringLiteral("Reading link")};
    // Labels are matched by their text in the current language, so this must run before the
    // language can change, and each key must repeat the wording used above exactly; a label that
    // matches none is not retranslated. The outer loop runs over labels because a key such as
    // "Title" occurs in both topic cards.
    for (QLabel* shown : page->findChildren<QLabel*>())
        for (const QString& key : keys)
            if (shown->text() == localizer_.string(key)) {
                localizedFields_.push_back({shown, key});
                break;
            }
    languageObserver_ =
        center_.addObserver(QString::fromLatin1(Localizer::interfaceLanguageDidChange), nullptr, this,
                            [this](const Notification&) { refreshLanguage(); });

    // Limited to the given sender, which must therefore be the one the controller posts with;
    // otherwise the buttons would not follow its changes.
    stateObserver_ =
        center_.addObserver(QString::fromLatin1(PersonalReadingReminderController::didChangeNotification),
                            sender, this, [this](const Notification&) { refreshStateActions(); });
    // No notice announces the state the page opens with, so it is applied once by hand.
    refreshStateActions();
}

PersonalReadingSettingsView::~PersonalReadingSettingsView() {
    // Both callbacks capture `this` and must not outlive the view.
    center_.removeObserver(stateObserver_);
    center_.removeObserver(languageObserver_);
}

// Replaces captions, placeholders and accessible names only; what the user has typed stays
// untouched.
void PersonalReadingSettingsView::refreshLanguage() {
    const auto tr = [this](const char* key) {
        return localizer_.string(QString::fromLatin1(key));
    };
    // Inside another window, that window carries the page's title.
    if (!isWindow())
        window()->setWindowTitle(tr("Personal reading reminders"));
    for (const auto& [shown, key] : localizedFields_)
        if (shown)
            shown->setText(localizer_.string(key));
    enabled_->setText(tr("Enable personal reading reminders"));
    enabled_->setAccessibleName(enabled_->text());
    cooldown_->setAccessibleName(tr("Minimum reminder interval (seconds)"));
    keywords_->setAccessibleName(tr("Topic keywords"));
    for (const ReadingTopic topic : {ReadingTopic::bible, ReadingTopic::gospel}) {
        const Fields& form = fields(topic);
        // The placeholder shows the same wording that displayTitle() falls back on for an empty
        // title.
        form.title->setPlaceholderText(
            tr(topic == ReadingTopic::bible ? "Read the Bible" : "Read Gospel content"));
        form.title->setAccessibleName(tr("Title"));
        form.body->setPlaceholderText(tr("Content can be added later"));
        form.body->setAccessibleName(tr("Reading content"));
        form.link->setPlaceholderText(tr("Optional http or https link"));
        form.link->setAccessibleName(tr("Reading link"));
    }
    // The key is kept, not the translated message, so a visible error changes language too.
    showValidation(validationKey_);
    refreshStateActions();
    updateGeometry();
}

// Creates one topic's editors, stores them in `fields` and returns the card holding them. The
// parameter hides the fields() accessor within this method, and the caller's struct is the only
// record of which editor belongs to which topic.
QWidget* PersonalReadingSettingsView::contentSection(ReadingTopic topic, Fields& fields) {
    const ReadingReminderContent& content = controller_->configuration().content(topic);
    const QString title =
        localizer_.string(topic == ReadingTopic::bible ? QStringLiteral("Read the Bible")
                                                       : QStringLiteral("Read Gospel content"));
    // The prefix keeps the object names of the two cards apart, for example
    // personal-reading-bible-link and personal-reading-gospel-link.
    const QString prefix = topic == ReadingTopic::bible ? QStringLiteral("personal-reading-bible-")
                                                        : QStringLiteral("personal-reading-gospel-");
    const auto tr = [this](const char* key) {
        return localizer_.string(QString::fromLatin1(key));
    };
    fields.title = new QLineEdit(content.title);
    fields.title->setPlaceholderText(title);
    fields.title->setObjectName(prefix + QStringLiteral("title"));
    fields.title->setAccessibleName(tr("Title"));
    fields.body = new QPlainTextEdit(content.body);
    fields.body->setPlaceholderText(tr("Content can be added later"));
    fields.body->setObjectName(prefix + QStringLiteral("content"));
    fields.body->setAccessibleName(tr("Reading content"));
    fields.body->setFixedHeight(72);
    fields.link = new QLineEdit(content.link);
    fields.link->setPlaceholderText(tr("Optional http or https link"));
    fields.link->setObjectName(prefix + QStringLiteral("link"));
    fields.link->setAccessibleName(tr("Reading link"));
    // Captures the topic rather than the text, so a click previews what the fields hold at that
    // moment.
    auto* previewButton = commandTextButton(QStringLiteral("Preview"), QStringLiteral("eye"),
                                            [this, topic] { preview(topic); });
    return surface({settingsLabel(title, 14, QFont::DemiBold),
                    row(settingsLabel(tr("Title"), 13), fields.title),
                    row(settingsLabel(tr("Reading content"), 13), fields.body),
                    row(settingsLabel(tr("Reading link"), 13), fields.link), previewButton});
}

// Reads the form into a normalised configuration without storing it. On the first invalid value it
// shows a message, selects the field at fault and returns nothing, so callers stop there.
std::optional<ReadingReminderConfiguration> PersonalReadingSettingsView::draft() {
    // Text an input method still composes is not the user's yet: it is neither read nor thrown away.
    if (composing()) {
        showValidation(QString::fromLatin1(composingMessage));
        return std::nullopt;
    }
    // Comes after the composition check, since taking the focus away could end a composition, and
    // before the fields are read, so that editing is finished by then.
    if (QWidget* focus = window()->focusWidget())
        focus->clearFocus();
    if (!controller_)
        return std::nullopt;
    bool converted = false;
    const double interval = cooldown_->text().trimmed().toDouble(&converted);
    if (!converted || !std::isfinite(interval) ||
        interval < ReadingReminderConfiguration::minimumCooldownSeconds) {
        showValidation(QString::fromLatin1(intervalMessage));
        cooldown_->selectAll();
        return std::nullopt;
    }
    const ReadingReminderConfiguration& stored = controller_->configuration();
    // Starting from the stored settings keeps any value that has no control on this page.
    ReadingReminderConfiguration draft = stored;
    draft.enabled = enabled_->isChecked();
    // A pause survives only if the reminder was enabled and stays so. Stored as enabled and paused
    // with the box ticked, it remains paused; ticking the box of a disabled reminder starts it
    // unpaused, and unticking clears the pause.
    draft.paused = enabled_->isChecked() && stored.enabled ? stored.paused : false;
    draft.cooldownSeconds = interval;
    // Blank lines come through as empty entries at this point.
    draft.keywords = keywords_->toPlainText().split(QLatin1Char('\n'));
    for (const ReadingTopic topic : {ReadingTopic::bible, ReadingTopic::gospel}) {
        const Fields& form = fields(topic);
        draft.content(topic) = {form.title->text(), form.body->toPlainText(), form.link->text()};
    }
    for (const ReadingTopic topic : {ReadingTopic::bible, ReadingTopic::gospel}) {
        const ReadingReminderContent& content = draft.content(topic);
        // A link of spaces alone counts as empty and is allowed. updateConfiguration() checks
        // links as well, but answers with a toast; checking here puts the message on the page and
        // selects the field. If both links are wrong, the Bible one is reported first.
        if (!GeneralAdvertisementConfiguration::trimmed(content.link).isEmpty() && !content.url()) {
            showValidation(QString::fromLatin1(linkMessage));
            fields(topic).link->selectAll();
            return std::nullopt;
        }
    }
    // Everything passed, so a message from an earlier attempt goes away.
    showValidation(std::nullopt);
    return draft.normalized();
}

void PersonalReadingSettingsView::refreshStateActions() {
    if (!controller_)
        return;
    // The buttons follow the stored state, not the checkbox: ticking the box does not enable Pause
    // until the change is saved.
    const ReadingReminderConfiguration& stored = controller_->configuration();
    const QString key = stored.paused ? QStringLiteral("Resume") : QStringLiteral("Pause");
    const QString title = localizer_.string(key);
    pause_->setCommandDisplayKey(key);
    pause_->setAccessibleName(title);
    // If there is no artwork for the name, the button keeps the image it has.
    if (const auto art =
            ToolArtwork::image(stored.paused ? QStringLiteral("play") : QStringLiteral("pause"), title))
        pause_->setImage(art->image);
    pause_->setCommandEnabled(stored.enabled);
    disable_->setCommandEnabled(stored.enabled);
}

// Takes an English key, or nothing to hide the message. refreshLanguage() passes validationKey_
// itself, so `key` may refer to the member assigned here.
void PersonalReadingSettingsView::showValidation(const std::optional<QString>& key) {
    validationKey_ = key;
    validation_->setText(key ? localizer_.string(*key) : QString());
    validation_->setAccessibleName(validation_->text());
    validation_->setHidden(!key);
}

void PersonalReadingSettingsView::save() {
    const auto configuration = draft();
    // The window stays open with its entries when the draft is invalid or the controller refuses
    // it. The controller notifies its observers before it returns, so visibility is tested only
    // after that.
    if (configuration && controller_ && controller_->updateConfiguration(*configuration) && isVisible())
        window()->close();
}

void PersonalReadingSettingsView::pauseOrResume() {
    if (composing() || !controller_)
        return;
    // Edits a copy of the stored settings, not the form, so unsaved texts and keywords are neither
    // stored nor lost.
    ReadingReminderConfiguration stored = controller_->configuration();
    if (stored.paused) {
        stored.enabled = true;
        stored.paused = false;
    } else if (stored.enabled) {
        stored.paused = true;
    } else {
        return;
    }
    controller_->updateConfiguration(stored);
    // Read back from the controller, so a refused update leaves the box showing what is really
    // stored. This also replaces an unsaved tick.
    enabled_->setChecked(controller_->configuration().enabled);
    // A successful update has already refreshed the buttons through the notice; this call covers
    // the refused one.
    refreshStateActions();
}

void PersonalReadingSettingsView::disable() {
    if (composing())
        return;
    if (controller_) {
        ReadingReminderConfiguration stored = controller_->configuration();
        stored.enabled = false;
        // Clearing the pause as well means that enabling the reminder later starts it running.
        stored.paused = false;
        controller_->updateConfiguration(stored);
    }
    enabled_->setChecked(false);
}

void PersonalReadingSettingsView::resetKeywords() {
    if (composing())
        return;
    // Replaces the whole field, including the user's own terms, but stores nothing until Save.
    keywords_->setPlainText(ReadingTopicMatcher::defaultKeywords().join(QLatin1Char('\n')));
}

void PersonalReadingSettingsView::preview(ReadingTopic topic) {
    // The whole form is checked, so a wrong interval or a bad link in the other topic also
    // prevents the preview.
    const auto configuration = draft();
    if (configuration && controller_)
        controller_->presentPrompt(topic, configuration->content(topic), true, window());
}

} // namespace zavo
