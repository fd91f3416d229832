/*
 * Builds the window in which the notice is edited, previewed, saved and cleared. Save and both
 * previews take their values from draft(), which refuses during an unfinished composition or when
 * validation throws, and then leaves the reason in the feedback line. Save and clear change the
 * store first, then reset the dismissed flag, take down the popup and refresh the live banners
 * through the controller. The preview banner is separate and changes only from this window.
 * Labels, switches and feedback keep their untranslated keys, so that a language change can write
 * them anew.
 */
#include "Advertisement/GeneralAdvertisementEditor.h"

#include "Advertisement/GeneralAdvertisementBannerView.h"
#include "Advertisement/GeneralAdvertisementController.h"
#include "Advertisement/GeneralAdvertisementHost.h"
#include "Application/NotificationCenter.h"
#include "Canvas/FieldCompositionWatch.h"
#include "Foundation/DefaultsStore.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zavo {

namespace {

using Configuration = GeneralAdvertisementConfiguration;

// Looks the text up in the language current at the call; the result does not follow a later
// change, which is why refreshLanguage exists.
QString tr(const char* key) {
    return KitServices::current().tr(QString::fromUtf8(key));
}

QLabel* textLabel(const QString& text, int pixels, QFont::Weight weight, bool wraps) {
    auto* label = new QLabel(text);
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    label->setWordWrap(wraps);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// A label above its input, 6 points apart; the input as wide as the group unless it is a pop-up.
QWidget* fieldGroup(const char* title, QWidget* input, bool popup = false) {
    auto* group = new QWidget();
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(textLabel(tr(title), 12, QFont::DemiBold, false));
    // Left alignment leaves a pop-up at its natural width; the empty alignment lets other inputs
    // fill the row.
    layout->addWidget(input, 0, popup ? Qt::AlignLeft : Qt::Alignment());
    return group;
}

QWidget* column(const QList<QWidget*>& views, int spacing) {
    auto* stack = new QWidget();
    auto* layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* view : views)
        layout->addWidget(view);
    return stack;
}

// The content is pinned inside the card with the same inset on each side.
ProductSurfaceView* surface(QWidget* content, int inset) {
    auto* card = new ProductSurfaceView();
    pin(content, card, inset);
    return card;
}

} // namespace

// With CustomizeWindowHint the window asks only for the listed decorations: title, close and
// maximise, but no minimise button.
GeneralAdvertisementEditorWindow::GeneralAdvertisementEditorWindow(GeneralAdvertisementEditor& editor)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint),
      editor_(editor) {
    setObjectName(QStringLiteral("general-ad-settings"));
}

// The title bar's way out. An unfinished composition refuses the close, and the window stays with
// the reason shown. Accepting lets Qt hide the window, so windowWillClose does not hide it.
void GeneralAdvertisementEditorWindow::closeEvent(QCloseEvent* event) {
    if (!editor_.windowShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    editor_.windowWillClose();
}

GeneralAdvertisementEditor::GeneralAdvertisementEditor(GeneralAdvertisementController& controller)
    : controller_(controller) {
    build();
}

// The observer's callback uses the bare editor pointer, so it is removed before the window and its
// fields go. The QPointer makes the delete harmless if the window is already gone.
GeneralAdvertisementEditor::~GeneralAdvertisementEditor() {
    if (NotificationCenter* center = KitServices::current().center)
        center->removeObserver(languageObserver_);
    delete window_.data();
}

// Runs once, from the constructor. The order matters: the fields exist before the page that holds
// them, and refreshLanguage comes last because it writes to all of them.
void GeneralAdvertisementEditor::build() {
    // Compositions are known from the first keystroke on, so that a command can refuse to act on one.
    FieldCompositionWatch::shared();
    window_ = new GeneralAdvertisementEditorWindow(*this);
    window_->resize(580, 660);
    window_->setMinimumSize(480, 480);
    window_->setWindowTitle(tr("General advertisements"));

    // The store is read only here. The window is kept between openings, so text left unsaved at a
    // close is still in the fields at the next one.
    const Configuration stored = controller_.store().load();
    titleField_ = new QLineEdit(stored.title);
    titleField_->setObjectName(QStringLiteral("general-ad-title-field"));
    linkField_ = new QLineEdit(stored.link);
    linkField_->setObjectName(QStringLiteral("general-ad-link-field"));
    bodyField_ = new QPlainTextEdit(stored.body);
    bodyField_->setObjectName(QStringLiteral("general-ad-body-field"));
    QFont bodyFont = QApplication::font();
    bodyFont.setPixelSize(13);
    bodyField_->setFont(bodyFont);
    bodyField_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    bodyField_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    bodyField_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bodyField_->document()->setDocumentMargin(8);
    bodyField_->setFixedHeight(120);

    // The switches and the frequency act only through save and the previews.
    bannerToggle_ = new QCheckBox();
    bannerToggle_->setObjectName(QStringLiteral("general-ad-banner-enabled"));
    bannerToggle_->setChecked(stored.bannerEnabled);
    popupToggle_ = new QCheckBox();
    popupToggle_->setObjectName(QStringLiteral("general-ad-popup-enabled"));
    popupToggle_->setChecked(stored.popupEnabled);
    frequency_ = new QComboBox();
    frequency_->setObjectName(QStringLiteral("general-ad-frequency"));
    // Two empty items only reserve the places; refreshLanguage gives them their texts. Index 0
    // means manual and index 1 once per launch, an order that draft() relies on.
    frequency_->addItems({QString(), QString()});
    frequency_->setCurrentIndex(stored.frequency == Configuration::Frequency::startupOnce ? 1 : 0);
    frequency_->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto* note = textLabel(tr("All users see the same configured content."), 12, QFont::Normal, true);
    QWidget* sectionOne = column({note, fieldGroup("Advertisement title", titleField_),
                                  fieldGroup("Advertisement message", bodyField_),
                                  fieldGroup("Advertisement web link", linkField_)},
                                 14);
    auto* frequencyNote = textLabel(tr("A popup can appear once when Home is shown after each app launch."),
                                    11, QFont::Normal, true);
    QWidget* sectionTwo = column(
        {bannerToggle_, popupToggle_, fieldGroup("Popup frequency", frequency_, true), frequencyNote}, 12);

    GeneralAdvertisementEditor* self = this;
    // Stands for the life of the whole editor: the destructor deletes the window, and callbacks
    // that test this pointer then stop before touching `self`.
    const QPointer<QWidget> alive(window_.data());
    // Wraps a member function as a button callback. The check comes before the call, so a click
    // delivered after the window's end has no effect.
    auto guarded = [self, alive](void (GeneralAdvertisementEditor::*action)()) {
        return [self, alive, action] {
            if (alive)
                (self->*action)();
        };
    };
    ActionButton* previewBannerButton =
        commandTextButton(QStringLiteral("Preview banner"), QStringLiteral("rectangle.topthird.inset.filled"),
                          guarded(&GeneralAdvertisementEditor::previewBanner));
    previewBannerButton->setObjectName(QStringLiteral("general-ad-preview-banner"));
    ActionButton* previewPopupButton =
        commandTextButton(QStringLiteral("Preview popup"), QStringLiteral("macwindow"),
                          guarded(&GeneralAdvertisementEditor::previewPopup));
    previewPopupButton->setObjectName(QStringLiteral("general-ad-preview-popup"));
    GeneralAdvertisementController* controller = &controller_;
    // The preview opens its link for real, through the same openWeb as the live banners. Its close
    // button empties the preview alone; bannerDismissed and the live banners stay as they are.
    preview_ = controller_.makeDetachedBanner(
        [controller, alive](const QUrl& url) {
            if (alive && !controller->openWeb()(url))
                controller->host().toast(QStringLiteral("Advertisement link could not be opened."));
        },
        [self, alive] {
            if (alive)
                self->preview_->setConfiguration(std::nullopt);
        });
    QWidget* sectionThree =
        column({new ProductAdaptiveRow({previewBannerButton, previewPopupButton}, 8), preview_}, 10);

    // Starts empty and wraps, as error texts can be longer than the window is wide.
    feedback_ = textLabel(QString(), 12, QFont::Normal, true);
    feedback_->setObjectName(QStringLiteral("general-ad-feedback"));
    feedback_->setForegroundRole(QPalette::PlaceholderText);
    ActionButton* clearButton = commandTextButton(QStringLiteral("Clear advertisement settings"),
                                                  QStringLiteral("arrow.counterclockwise"),
                                                  guarded(&GeneralAdvertisementEditor::clear));
    clearButton->setObjectName(QStringLiteral("general-ad-clear"));
    ActionButton* closeButton = commandTextButton(QStringLiteral("Close"), QStringLiteral("xmark"),
                                                  guarded(&GeneralAdvertisementEditor::close));
    closeButton->setObjectName(QStringLiteral("general-ad-settings-close"));
    ActionButton* saveButton =
        commandPrimaryButton(QStringLiteral("Save advertisement settings"), QStringLiteral("checkmark"),
                             guarded(&GeneralAdvertisementEditor::save));
    saveButton->setObjectName(QStringLiteral("general-ad-save"));
    QWidget* footer =
        column({feedback_, new ProductAdaptiveRow({clearButton, closeButton, saveButton}, 8)}, 8);

    page_ = productSettingsPanel(
        QStringLiteral("General advertisements"),
        {surface(sectionOne, 16), surface(sectionTwo, 16), surface(sectionThree, 12)}, footer);
    page_->setMinimumSize(480, 480);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);

    // These are the labels without a member of their own; refreshLanguage reaches them only
    // through this list. A label added above with a fixed text needs its key here too.
    localizedFields_ = ProductPageLocalizedField::collect(
        page_, {QStringLiteral("General advertisements"),
                QStringLiteral("All users see the same configured content."),
                QStringLiteral("Advertisement title"), QStringLiteral("Advertisement message"),
                QStringLiteral("Advertisement web link"), QStringLiteral("Popup frequency"),
                QStringLiteral("A popup can appear once when Home is shown after each app launch.")});
    // The window is given as the observer's context, while the callback works on the editor.
    if (NotificationCenter* center = KitServices::current().center)
        languageObserver_ =
            center->addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange), nullptr, window_,
                                [self](const Notification&) { self->refreshLanguage(); });
    // The first call also supplies the texts of the switches and of the frequency items, which
    // were created empty.
    refreshLanguage();
}

// Writes each text again from its key. The selected frequency, the switches and the typed texts
// are not touched, so a change of language loses no input.
void GeneralAdvertisementEditor::refreshLanguage() {
    window_->setWindowTitle(tr("General advertisements"));
    ProductPageLocalizedField::apply(localizedFields_);
    bannerToggle_->setText(tr("Show advertising banner"));
    bannerToggle_->setAccessibleName(tr("Show advertising banner"));
    popupToggle_->setText(tr("Show advertising popup"));
    popupToggle_->setAccessibleName(tr("Show advertising popup"));
    frequency_->setItemText(0, tr("Manual preview only"));
    frequency_->setItemText(1, tr("Once per app launch"));
    frequency_->setAccessibleName(tr("Popup frequency"));
    frequency_->adjustSize();
    // Thai items are taller: the pop-up keeps its whole height however tight the page gets.
    frequency_->setMinimumHeight(frequency_->sizeHint().height());
    titleField_->setAccessibleName(tr("Advertisement title"));
    linkField_->setAccessibleName(tr("Advertisement web link"));
    bodyField_->setAccessibleName(tr("Advertisement message"));
    // The feedback is translated anew too: a message such as the one after saving changes its
    // language while it stands.
    refreshFeedback();
    // Texts of another language have other heights: every layout of the page measures again.
    for (QLayout* layout : page_->findChildren<QLayout*>())
        layout->invalidate();
    for (QWidget* widget : page_->findChildren<QWidget*>())
        widget->updateGeometry();
    // Applies the new measurements at once instead of at the next pass of the event loop.
    if (page_->layout())
        page_->layout()->activate();
}

// Replaces both the key and the error, so an old message never outlives a new one. With neither
// given, as after a successful banner preview, the line becomes empty.
void GeneralAdvertisementEditor::report(std::optional<QString> key, std::exception_ptr error) {
    feedbackKey_ = std::move(key);
    feedbackError_ = error;
    refreshFeedback();
}

void GeneralAdvertisementEditor::refreshFeedback() {
    QString text;
    // A key wins over an error. Keeping these two rather than the finished text is what allows a
    // later translation.
    if (feedbackKey_)
        text = KitServices::current().tr(*feedbackKey_);
    else if (feedbackError_)
        text = controller_.host().localizedError(feedbackError_);
    feedback_->setText(text);
    feedback_->setAccessibleName(text);
}

// The gate before each command and before closing. Text still being composed is not yet part of a
// field's content, so acting now would save or check an incomplete text.
bool GeneralAdvertisementEditor::finishInput() {
    const FieldCompositionWatch& watch = FieldCompositionWatch::shared();
    QWidget* focus = window_->focusWidget();
    // The message field is asked about together with its viewport, the inner widget that shows its
    // text; the window's focus widget covers the two single-line fields.
    if (watch.composing(bodyField_) || watch.composing(bodyField_->viewport()) ||
        (focus && watch.composing(focus))) {
        report(QStringLiteral("Finish composing text first"));
        return false;
    }
    // Qt's fields hold what is typed at once: giving up the focus commits nothing more.
    return true;
}

// Gives the validated notice or nullopt; in the second case the feedback already says why, so
// callers simply return.
std::optional<GeneralAdvertisementConfiguration> GeneralAdvertisementEditor::draft() {
    if (!finishInput())
        return std::nullopt;
    Configuration configuration;
    configuration.title = titleField_->text();
    configuration.body = bodyField_->toPlainText();
    configuration.link = linkField_->text();
    configuration.bannerEnabled = bannerToggle_->isChecked();
    configuration.popupEnabled = popupToggle_->isChecked();
    // An index of -1, a combo box without a selection, also counts as manual.
    configuration.frequency = frequency_->currentIndex() > 0 ? Configuration::Frequency::startupOnce
                                                             : Configuration::Frequency::manual;
    try {
        return configuration.validated();
    } catch (const GeneralAdvertisementError& error) {
        // The validation message is used as a translation key and so follows the language. Other
        // exceptions are kept whole and put into words by the host.
        report(QString::fromStdString(error.message()));
    } catch (...) {
        report(std::nullopt, std::current_exception());
    }
    return std::nullopt;
}

// A failing store leaves early: the popup, the live banners and the dismissed flag then stay as
// they were.
void GeneralAdvertisementEditor::save() {
    const auto configuration = draft();
    if (!configuration)
        return;
    try {
        controller_.store().save(*configuration);
    } catch (...) {
        report(std::nullopt, std::current_exception());
        return;
    }
    // Reset before refreshBanners, which would otherwise still get no notice. A banner closed
    // earlier in this run thus comes back with the saved text, provided its switch is on.
    controller_.bannerDismissed = false;
    controller_.dismissPopup(false);
    controller_.refreshBanners();
    report(QStringLiteral("Advertisement settings saved."));
}

// Acts without draft(), so a notice that fails validation can be cleared as well.
void GeneralAdvertisementEditor::clear() {
    if (!finishInput())
        return;
    // The entry is removed rather than overwritten, so the next load finds nothing stored.
    controller_.store().defaults().removeObject(QString::fromLatin1(GeneralAdvertisementStore::key));
    controller_.bannerDismissed = false;
    controller_.dismissPopup(false);
    controller_.refreshBanners();
    titleField_->clear();
    bodyField_->clear();
    linkField_->clear();
    bannerToggle_->setChecked(false);
    popupToggle_->setChecked(false);
    frequency_->setCurrentIndex(0);
    preview_->setConfiguration(std::nullopt);
    report(QStringLiteral("Advertisement settings cleared."));
}

// Shows the draft without saving it; the live banners do not change.
void GeneralAdvertisementEditor::previewBanner() {
    auto configuration = draft();
    if (!configuration)
        return;
    if (configuration->hasContent()) {
        // Forced on in the copy, because setConfiguration shows nothing for a notice whose banner
        // is off. The switch in the window and the stored value keep their state.
        configuration->bannerEnabled = true;
        preview_->setConfiguration(configuration);
        report(std::nullopt);
    } else {
        report(QStringLiteral("No advertisement is configured."));
    }
}

// Uses this window as the popup's owner, so the popup goes when the editor closes. The popup
// switch and the frequency have no influence on it. A popup that shows leaves the feedback line as
// it was.
void GeneralAdvertisementEditor::previewPopup() {
    const auto configuration = draft();
    if (!configuration)
        return;
    if (configuration->hasContent() && controller_.showPopup(*configuration, window_, true))
        return;
    report(QStringLiteral("No advertisement is configured."));
}

// The way out by the Close button. Hiding sends no close event, so closeEvent does not run and its
// steps are taken here: the composition check, the popup, the host, and then the hiding itself.
// Unsaved input is kept without a question.
void GeneralAdvertisementEditor::close() {
    if (!finishInput())
        return;
    controller_.dismissPopup(false);
    controller_.host().dismissAuxiliary(window_, true);
    window_->hide();
}

bool GeneralAdvertisementEditor::windowShouldClose() {
    return finishInput();
}

// Called once the close is accepted. The preview popup goes first, as this window is its owner,
// and then the host gives up the window and gets the request to return the focus.
void GeneralAdvertisementEditor::windowWillClose() {
    controller_.dismissPopup(false);
    controller_.host().dismissAuxiliary(window_, true);
}

} // namespace zavo
