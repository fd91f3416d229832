/*
 * Lets the user change the shared image output options and the default frame, both of which live
 * in one set of general capture parameters. The output editor and the frame dialog work alike:
 * each reads the current parameters, replaces its own part and hands the whole set to apply() with
 * a flag for the part that changed. The page holds the editor weakly, so a frame change or a
 * window activation can refresh it and finds null once forget() has dropped it.
 */
#include "Settings/SettingsOutputPage.h"

#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/ProductPage.h"
#include "Localization/Localizer.h"
#include "Settings/LiveCaptureFrameSettings.h"
#include "Settings/OutputSettingsView.h"
#include "Settings/SettingsPageContext.h"
#include "Settings/SettingsSections.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zavo {

SettingsOutputPage::SettingsOutputPage(SettingsPageContext& context, SettingsServices::Output services,
                                       QObject* parent)
    : SettingsPage(context, parent), services_(std::move(services)) {}

// Gives false when no apply service is set, which the editors' callbacks pass on as a failed
// write.
bool SettingsOutputPage::apply(const GeneralCaptureParameters& parameters, bool frame, bool output) {
    return services_.applyGeneralCaptureParameters &&
           services_.applyGeneralCaptureParameters(parameters, false, frame, output);
}

void SettingsOutputPage::build(SettingsSections& sections) {
    sections.heading(QStringLiteral("Image output"));
    // The callbacks below run long after build() returns, so they hold the page weakly and do
    // nothing once it is gone.
    QPointer<SettingsOutputPage> self(this);
    // A missing service and a null result both leave the editor out; the frame button below is
    // added regardless.
    if (OutputPreferences* preferences =
            services_.outputPreferences ? services_.outputPreferences() : nullptr) {
        OutputSettingsConfiguration configuration;
        // The shared settings change through the general capture parameters, never directly.
        configuration.writeOptions = [self](const ImageOutputOptions& options) {
            if (!self || !self->services_.generalCaptureParameters ||
                !self->services_.applyGeneralCaptureParameters)
                return false;
            // Read at the moment of writing, not at build time, so a frame set in the meantime is
            // kept when the output options are replaced.
            GeneralCaptureParameters parameters = self->services_.generalCaptureParameters();
            parameters.output = options;
            return self->apply(parameters, false, true);
        };
        configuration.showsDestination = true;
        configuration.compact = true;
        configuration.showsImageOptions = true;
        auto* editor = new OutputSettingsView(*preferences, std::move(configuration));
        editor->setObjectName(QStringLiteral("settings-output-editor"));
        outputSettings_ = editor;
        sections.add(editor);
    }
    ActionButton* frame =
        commandTextButton(QStringLiteral("Default image frame…"), QStringLiteral("square.dashed"), [self] {
            if (self)
                self->showDefaultFrame();
        });
    frame->setObjectName(QStringLiteral("settings-default-frame"));
    sections.action(frame);
}

void SettingsOutputPage::showDefaultFrame() {
    QWidget* window = context_.window();
    // The window is checked first because finishEditing() has an effect of its own: it commits the
    // focused field. While text is being composed the dialog does not open.
    if (!window || !context_.finishEditing())
        return;
    auto* panel = new QDialog(window);
    panel->setObjectName(QStringLiteral("settings-default-frame-sheet"));
    panel->setWindowTitle(context_.tr(QStringLiteral("Default image frame")));
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->resize(560, 420);
    panel->setMinimumSize(520, 360);

    QPointer<SettingsOutputPage> self(this);
    // Empty both when the service is missing and when no default frame is set.
    const std::optional<ImageFrameStyle> initial =
        services_.generalCaptureParameters ? services_.generalCaptureParameters().frame : std::nullopt;
    auto* editor = new LiveCaptureFrameSettings(initial, [self](const std::optional<ImageFrameStyle>& frame) {
        if (!self || !self->services_.generalCaptureParameters ||
            !self->services_.applyGeneralCaptureParameters)
            return false;
        GeneralCaptureParameters parameters = self->services_.generalCaptureParameters();
        parameters.frame = frame;
        if (!self->apply(parameters, true, false))
            return false;
        // Reached only after the new frame was accepted; the editor may have been dropped by a
        // rebuild while the dialog was open.
        if (OutputSettingsView* output = self->outputSettings())
            output->refreshPixelSummary(false);
        return true;
    });
    editor->setObjectName(QStringLiteral("settings-default-frame-editor"));
    auto* section = new ProductSurfaceView;
    pin(editor, section, 18);
    auto* footer = new QWidget;
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(8);
    footerLayout->addStretch(1);
    QPointer<QDialog> sheet(panel);
    ActionButton* done = commandTextButton(QStringLiteral("Done"), QStringLiteral("checkmark"), [sheet] {
        if (sheet)
            sheet->close();
    });
    done->setObjectName(QStringLiteral("settings-default-frame-done"));
    footerLayout->addWidget(done);
    auto* page = productSettingsPanel(QStringLiteral("Default image frame"), {section}, footer);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    // open() returns at once, so everything the callbacks need is captured by value or through a
    // QPointer.
    panel->open();
}

void SettingsOutputPage::windowDidBecomeKey() {
    OutputSettingsView* output = outputSettings();
    if (!output)
        return;
    // A field being typed in keeps its text: only the summary follows.
    QWidget* window = context_.window();
    // Any focused line edit in the window counts, not just one of the output editor, since the
    // focus is asked of the whole window.
    if (window && qobject_cast<QLineEdit*>(window->focusWidget())) {
        output->refreshPixelSummary(false);
        return;
    }
    output->setInvalidDimension(false);
    output->refresh();
}

// The cast of a null pointer is null, so callers need a single check for an editor that was not
// built, was forgotten or was destroyed.
OutputSettingsView* SettingsOutputPage::outputSettings() const {
    return qobject_cast<OutputSettingsView*>(outputSettings_.data());
}

} // namespace zavo
