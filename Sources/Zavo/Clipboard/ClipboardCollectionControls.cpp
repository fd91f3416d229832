/*
 * Builds the recording switches and the status line and fills them from a history service that it
 * only reads. Clicks leave as signals, while refreshSwitches() and refreshStatusLine() bring the
 * resulting state back into the widgets. The status line follows a fixed priority: the service's
 * error, then the one kept in localError_, then a text on the current activity. In task import
 * only the status label exists, so the methods for the switches return early.
 */
#include "Clipboard/ClipboardCollectionControls.h"

#include "Clipboard/ClipboardAdaptiveControls.h"
#include "Clipboard/ClipboardPageWidgets.h"
#include "Kit/ActionButton.h"

#include <QLabel>
#include <QPointer>

namespace zavo {

ClipboardCollectionControls::ClipboardCollectionControls(const ClipboardHistoryService& service,
                                                         bool taskImport, QWidget* paletteSource,
                                                         QObject* parent)
    : QObject(parent), service_(service), isTaskImport_(taskImport), paletteSource_(paletteSource) {
    status_ = clipboardPage::label("clipboard-status", 11, QFont::Normal, true);
    status_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Room for its three lines at most, kept whatever the text: a status line that wraps differently after
    // each change would move the whole page under the pointer.
    status_->setFixedHeight(status_->fontMetrics().lineSpacing() * 3 + 2);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (isTaskImport_)
        return;
    QPointer<ClipboardCollectionControls> self(this);
    recording_ = new ClipboardHistoryCheckbox;
    recording_->setObjectName(QStringLiteral("clipboard-recording"));
    savingPaused_ = new ClipboardHistoryCheckbox;
    savingPaused_->setObjectName(QStringLiteral("clipboard-saving-paused"));
    // Qt emits clicked only for a click, so the setChecked() calls in refreshSwitches() do not
    // come back as requests.
    connect(recording_, &QCheckBox::clicked, this, [this](bool on) { emit recordingToggled(on); });
    connect(savingPaused_, &QCheckBox::clicked, this, [this](bool on) { emit savingPausedToggled(on); });
    authorizationButton_ =
        clipboardPage::text("Permissions and setup", "lock.shield", "clipboard-authorization", [self] {
            if (self)
                emit self->authorizationRequested();
        });
    controls_ = clipboardPage::vertical(
        {clipboardPage::row({recording_, savingPaused_, authorizationButton_}), status_}, 8);
}

QString ClipboardCollectionControls::tr(const QString& key) {
    return clipboardPage::tr(key);
}

void ClipboardCollectionControls::setStatus(const QString& key, bool error) {
    // Each call replaces the kept error: an error stores its translated text, anything else clears
    // it. refreshStatusLine() has to work around this when it shows an error that is not the
    // window's own.
    localError_ = error ? std::optional<QString>(tr(key)) : std::nullopt;
    status_->setText(key.isEmpty() ? QString() : tr(key));
    // The role picks the palette entry the label draws with: WindowText, made red below, for
    // errors, and the placeholder colour otherwise. WindowText is reset in the ordinary case too,
    // so no red stays behind in the palette.
    status_->setForegroundRole(error ? QPalette::WindowText : QPalette::PlaceholderText);
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText,
                     error ? QColor(255, 59, 48) : paletteSource_->palette().color(QPalette::WindowText));
    status_->setPalette(palette);
}

void ClipboardCollectionControls::refreshStatusLine(bool importing, bool paused) {
    if (const auto& error = service_.lastError()) {
        // setStatus() would overwrite localError_ with the service's message. Saving it and
        // putting it back lets the window's own error, if there is one, show again once the
        // service's is gone.
        const std::optional<QString> own = localError_;
        setStatus(*error, true);
        localError_ = own;
        return;
    }
    if (localError_) {
        // Only the text is needed, because the red is already in place: localError_ gets its value
        // through setStatus(), and the code below that restores the ordinary colour is not reached
        // while it holds one.
        status_->setText(*localError_);
        return;
    }
    QString key;
    QString text;
    if (isTaskImport_) {
        // Importing outranks a busy service, so an import that also keeps the service busy still
        // reads as an import.
        key = importing           ? QStringLiteral("Importing selection…")
              : service_.isBusy() ? QStringLiteral("Updating clipboard history…")
                                  : QString();
        text = tr(key);
    } else if (paused) {
        // Pausing is tested before the busy and recording states, so a paused service that is
        // still busy shows this text.
        text = tr(QStringLiteral("Clipboard saving is paused. Existing records remain available."));
    } else if (service_.isBusy()) {
        text = tr(QStringLiteral("Updating clipboard history…"));
    } else if (service_.recordingIsEnabled() &&
               !ClipboardHistoryService::permitsMonitoring(service_.accessStatus())) {
        // This case has to come before the plain recording one, which would otherwise announce
        // that new content is being recorded although the clipboard cannot be read.
        text =
            tr(QStringLiteral("The clipboard of this desktop session cannot be read, so content from other "
                              "apps is not recorded."));
    } else if (service_.recordingIsEnabled()) {
        // The capacity names its two units: a bare "500 / 200" reads as one fraction, and Settings sets
        // the same limit in "MB".
        text = tr(QStringLiteral("Recording new text and images.")) + QLatin1Char(' ') +
               tr(QStringLiteral("Up to")) + QLatin1Char(' ') +
               QString::number(service_.activeMaximumEntries()) + QLatin1Char(' ') +
               tr(QStringLiteral("records")) + QStringLiteral(" / ") +
               QString::number(service_.activeMaximumMiB()) + QStringLiteral(" MB · ") +
               tr(QStringLiteral("Favorites and pinned records are protected."));
    } else {
        text = tr(
            QStringLiteral("Recording is off. You can still add records manually and copy saved records."));
    }
    // Reached only when neither error is set, so this is where the red of an earlier error is
    // taken back.
    status_->setText(text);
    status_->setForegroundRole(QPalette::PlaceholderText);
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, paletteSource_->palette().color(QPalette::WindowText));
    status_->setPalette(palette);
}

void ClipboardCollectionControls::refreshSwitches(bool paused) {
    if (!recording_)
        return;
    const bool recordingOn = service_.recordingIsEnabled();
    // A click has already flipped the box by itself; setting it from the service puts it back if
    // the request did not take effect.
    recording_->setChecked(recordingOn);
    savingPaused_->setChecked(paused);
    // While paused, the recording switch still shows its state but cannot be changed.
    recording_->setEnabled(!paused);
    // The button shows only when recording is on, saving is not paused and the access status does
    // not permit monitoring; a change in one of the three hides it.
    authorizationButton_->setHidden(!recordingOn || paused ||
                                    ClipboardHistoryService::permitsMonitoring(service_.accessStatus()));
}

void ClipboardCollectionControls::refreshLanguage() {
    if (!recording_)
        return;
    recording_->setToolTip(tr(QStringLiteral("Recording monitors the system clipboard. Images copied in this "
                                             "app are saved even when recording is off; Pause stops both.")));
    recording_->setText(tr(QStringLiteral("Record clipboard")));
    // Read back from the text just set, so it has to follow setText() to be in the new language.
    recording_->setAccessibleName(recording_->text());
    savingPaused_->setText(tr(QStringLiteral("Pause clipboard saving")));
    savingPaused_->setAccessibleName(savingPaused_->text());
}

} // namespace zavo
