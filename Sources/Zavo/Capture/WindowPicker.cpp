/*
 * Builds a dialog from a list of windows and turns the user's click into an optional index and
 * flag. The constructor fills the combo box in list order and wires two buttons to choose(), which
 * stores the result and accepts; the third button rejects and leaves the result empty.
 * modalWindowPicker() wraps this in a callable that makes a fresh dialog for each call, runs it
 * and reads the result before the dialog is destroyed.
 */
#include "Capture/WindowPicker.h"

#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zavo {

WindowPickerDialog::WindowPickerDialog(const std::vector<CaptureWindow>& windows, const Localizer* localizer,
                                       QWidget* parent)
    : QDialog(parent) {
    // The English text doubles as the lookup key, so without a localizer the key itself is shown.
    const auto text = [localizer](const char* key) {
        const QString english = QString::fromUtf8(key);
        return localizer ? localizer->string(english) : english;
    };
    setObjectName(QStringLiteral("window-picker"));
    setWindowTitle(text("Capture window"));
    setWindowModality(Qt::ApplicationModal);

    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(text("Capture window"), this);
    message->setObjectName(QStringLiteral("window-picker-message"));
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    auto* informative =
        new QLabel(text("Window content excludes desktop annotations. Visible window region "
                        "preserves screen occlusion and includes the selected desktop scene."),
                   this);
    informative->setObjectName(QStringLiteral("window-picker-informative"));
    informative->setWordWrap(true);
    informative->setMaximumWidth(500);

    list_ = new QComboBox(this);
    list_->setObjectName(QStringLiteral("window-picker-list"));
    list_->setFixedSize(500, 28);
    // Titles are other programs' words: shown as they are, never translated.
    for (const CaptureWindow& window : windows)
        list_->addItem(QString::fromStdString(window.title));
    list_->setCurrentIndex(windows.empty() ? -1 : 0);

    content_ = new QPushButton(text("Window content"), this);
    content_->setObjectName(QStringLiteral("window-picker-content"));
    // Return presses this button. The other two switch off autoDefault, which Qt turns on for push
    // buttons in a dialog, so that focus on them does not make them the default instead.
    content_->setDefault(true);
    content_->setAutoDefault(true);
    visible_ = new QPushButton(text("Visible window region"), this);
    visible_->setObjectName(QStringLiteral("window-picker-visible"));
    visible_->setAutoDefault(false);
    cancel_ = new QPushButton(text("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("window-picker-cancel"));
    cancel_->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(visible_);
    buttons->addWidget(content_);
    layout->addWidget(message);
    layout->addWidget(informative);
    layout->addWidget(list_);
    layout->addLayout(buttons);

    connect(content_, &QPushButton::clicked, this, [this] { choose(false); });
    connect(visible_, &QPushButton::clicked, this, [this] { choose(true); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void WindowPickerDialog::choose(bool visible) {
    // An empty list leaves the index at -1, which the cast below would turn into a huge
    // std::size_t, so it ends as a cancellation.
    if (list_->currentIndex() < 0) {
        reject();
        return;
    }
    // Stored before accept(), so the result is in place when the dialog reports that it finished.
    // The third window taken with the visible button gives {2, true}.
    choice_ = WindowPickerChoice{static_cast<std::size_t>(list_->currentIndex()), visible};
    accept();
}

WindowPicker modalWindowPicker(const Localizer* localizer) {
    // The lambda keeps the raw localizer pointer, so a localizer that is not null must outlive the
    // returned picker.
    return [localizer](const std::vector<CaptureWindow>& windows) -> std::optional<WindowPickerChoice> {
        WindowPickerDialog dialog(windows, localizer);
        ProductNativeModalPresentation::withModal(&dialog, [&dialog] { return dialog.exec(); });
        return dialog.choice();
    };
}

} // namespace zavo
