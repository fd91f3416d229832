/*
 * Resets chosen groups of preferences to their factory values after asking the user. confirm()
 * shows a dialog with a switch per group and passes the remaining selection to run(), which opens
 * a progress panel and starts the restore; its completion calls finish(), which removes the panel,
 * announces the change and reports the outcome. The running flag is set in run() and cleared in
 * finish(), and it turns away a second restore in between. The dialogs do not block, so the steps
 * are linked by callbacks that hold this object weakly.
 */
#include "Settings/SettingsRestore.h"

#include "Application/NotificationCenter.h"
#include "Foundation/DefaultsStore.h"
#include "Kit/ProductPalette.h"
#include "Localization/Localizer.h"
#include "Settings/HotKeyManager.h"
#include "Settings/SettingsControls.h"
#include "Settings/SettingsPageContext.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace zavo {

namespace {

// The switch has no default case, so compilers that check enum switches can point out a group
// added without a description. A value outside the enum gives an empty text.
QString groupDescription(ProductPreferences::Group group) {
    switch (group) {
    case ProductPreferences::Group::general:
        return QStringLiteral("Language, autostart, window visibility, capture defaults and draft recovery.");
    case ProductPreferences::Group::shortcuts:
        return QStringLiteral("Global shortcuts and editor tool shortcuts.");
    case ProductPreferences::Group::appearance:
        return QStringLiteral("Theme, accent, toolbar, accessibility and future annotation styles.");
    case ProductPreferences::Group::output:
        return QStringLiteral("Shared image format, pixels, frame, save location and naming.");
    case ProductPreferences::Group::privacy:
        return QStringLiteral("Screenshot privacy and history policy; independent clipboard policy.");
    }
    return {};
}

QLabel* textLabel(const QString& text, int pixelSize, bool secondary, bool bold = false) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    if (bold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setWordWrap(true);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

SettingsRestore::SettingsRestore(SettingsPageContext& context, SettingsServices::Restore services,
                                 std::function<void()> checkLoginItemAuthorization, QObject* parent)
    : QObject(parent), context_(context), services_(std::move(services)),
      checkLoginItemAuthorization_(std::move(checkLoginItemAuthorization)) {}

SettingsRestore::~SettingsRestore() {
    // The panel is a child of the window or has no parent at all, so it would not go away with
    // this object. The pointer is null when no restore is running, and deleting null does nothing.
    delete progress_.data();
}

// No shortcut recorder can be open here: the button is on the General page, and building a page ends
// the recorder.
void SettingsRestore::confirm() {
    QWidget* window = context_.window();
    // finishEditing() stands last because it commits the focused field; a request refused for the
    // other reasons leaves that field alone.
    if (running_ || !window || !context_.finishEditing())
        return;
    HotKeyManager& hotkeys = context_.hotkeys();

    // A dialog of our own: the message box takes no view of switches.
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("settings-restore-dialog"));
    dialog->setWindowTitle(context_.tr(QStringLiteral("Initialize app settings")));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(10);
    QLabel* message = textLabel(context_.tr(QStringLiteral("Initialize app settings?")), 14, false, true);
    message->setObjectName(QStringLiteral("settings-restore-message"));
    layout->addWidget(message);
    layout->addWidget(
        textLabel(context_.tr(QStringLiteral("Restore the selected categories to factory settings. Projects, "
                                             "histories, drafts, custom presets and active tasks are kept. "
                                             "Login at startup will be enabled if General is selected.")),
                  12, false));

    // Shared by the switches and the finished handler, which all outlive this method. It starts
    // with every group, matching the switches, which are created on.
    auto selection = std::make_shared<ProductPreferences::Groups>(ProductPreferences::allGroups().begin(),
                                                                  ProductPreferences::allGroups().end());
    auto* accessory = new QWidget;
    accessory->setObjectName(QStringLiteral("settings-restore-groups"));
    accessory->setFixedWidth(460);
    accessory->setMinimumHeight(330);
    auto* rows = new QVBoxLayout(accessory);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    auto* buttons = new QDialogButtonBox;
    QPushButton* cancel =
        buttons->addButton(context_.tr(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    QPushButton* confirm =
        buttons->addButton(context_.tr(QStringLiteral("Initialize")), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("settings-restore-cancel"));
    // The first button answers Return: a stray key press restores nothing.
    cancel->setDefault(true);
    confirm->setObjectName(QStringLiteral("settings-restore-confirm"));
    QPointer<QPushButton> confirmButton(confirm);
    for (ProductPreferences::Group group : ProductPreferences::allGroups()) {
        const QString raw = ProductPreferences::rawValue(group);
        QString description = context_.tr(groupDescription(group));
        // Names the factory shortcut for region capture, so the user sees what the reset would
        // bring. Without such a factory binding the line is left out.
        if (group == ProductPreferences::Group::shortcuts) {
            const auto& factory = HotKeyManager::defaultBindings();
            if (auto region = factory.find(GlobalAction::region); region != factory.end())
                description += QStringLiteral("\n") + context_.tr(QStringLiteral("Capture region")) +
                               QStringLiteral("：") + hotkeys.display(region->second);
        }
        auto* toggle = new SettingsToggle(raw, true, [selection, group, confirmButton](bool on) {
            if (on)
                selection->insert(group);
            else
                selection->erase(group);
            // Turning off the last remaining group disables Initialize, and turning any group on
            // enables it again.
            if (confirmButton)
                confirmButton->setEnabled(!selection->empty());
        });
        toggle->setObjectName(QStringLiteral("settings-restore-") + raw.toLower());
        auto* row = new QWidget;
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(3);
        rowLayout->addWidget(toggle);
        rowLayout->addWidget(textLabel(description, 11, true));
        rows->addWidget(row);
    }
    rows->addStretch(1);
    layout->addWidget(accessory);
    layout->addWidget(buttons);
    // A button box only emits signals; these connections close the dialog and give it the result
    // tested below.
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QPointer<SettingsRestore> self(this);
    // finished arrives for Cancel and for closing the dialog too, so the result decides. The
    // captured selection stays alive even after the switches are destroyed.
    connect(dialog, &QDialog::finished, this, [self, selection](int result) {
        if (self && result == QDialog::Accepted && !selection->empty())
            self->run(*selection);
    });
    dialog->open();
}

void SettingsRestore::run(const ProductPreferences::Groups& groups) {
    // Leaves before the flag is set: without the service there would be no completion to clear it,
    // and later requests would be refused.
    if (running_ || !services_.restoreServices)
        return;
    running_ = true;
    QWidget* window = context_.window();
    auto* panel = new QDialog(window);
    panel->setObjectName(QStringLiteral("settings-restore-progress"));
    panel->setWindowTitle(context_.tr(QStringLiteral("Initialize app settings")));
    panel->setWindowModality(Qt::WindowModal);
    panel->setFixedSize(380, 100);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(12);
    auto* spinner = new QProgressBar;
    // An equal minimum and maximum of 0 makes the bar show activity without a percentage.
    spinner->setRange(0, 0);
    spinner->setFixedWidth(32);
    spinner->setTextVisible(false);
    row->addWidget(spinner);
    row->addWidget(textLabel(context_.tr(QStringLiteral("Restoring selected defaults…")), 13, false), 1);
    // The panel is not set to delete itself on close; finish() or the destructor disposes of it
    // through this pointer, also when there was no window to open it on.
    progress_ = panel;
    if (window)
        panel->open();

    QPointer<SettingsRestore> self(this);
    // Worked out now because the completion may come after the caller's set of groups is gone.
    const bool shortcuts = groups.count(ProductPreferences::Group::shortcuts) > 0;
    // Without a clipboard service the restore gets an empty value in its place.
    ProductPreferencesRestore::initialize(groups, services_.restoreServices(),
                                          services_.restoreClipboard ? services_.restoreClipboard()
                                                                     : std::nullopt,
                                          [self, shortcuts](std::exception_ptr failure) {
                                              if (self)
                                                  self->finish(failure, shortcuts);
                                          });
}

void SettingsRestore::finish(std::exception_ptr failure, bool shortcuts) {
    // Cleared before the signal below, so a listener that starts another restore is not refused.
    running_ = false;
    if (progress_) {
        progress_->hide();
        // Hidden at once but deleted from the event loop, in case this call comes from an event
        // the panel is still handling.
        progress_->deleteLater();
    }
    progress_ = nullptr;
    // Sent after a failure as well, so listeners should read the settings again and not assume
    // factory values.
    emit defaultsRestored();
    if (failure) {
        context_.report(failure);
    } else {
        QString message =
            QStringLiteral("Selected app defaults were restored. Active tasks and saved data were kept.");
        if (shortcuts) {
            // Reads the bindings active now, not the factory table used in the dialog, so the
            // toast names the shortcut that is actually set.
            const auto& active = context_.hotkeys().bindings();
            if (auto region = active.find(GlobalAction::region); region != active.end())
                message += QStringLiteral("\n") + context_.tr(QStringLiteral("Capture region")) +
                           QStringLiteral("：") + context_.hotkeys().display(region->second);
        }
        context_.toast(message);
    }
    // A restore that was undone may still have touched the login item: its state is read again either way.
    if (checkLoginItemAuthorization_)
        checkLoginItemAuthorization_();
}

} // namespace zavo
