/*
 * Edits an aspect ratio as a width field and a height field and hands each new valid quotient to
 * the owner's callback while the user types. An edit marks the input dirty, applyValidInput parses
 * and checks it, and only a ratio the callback accepts becomes the applied one. Feedback text and
 * the optional save button follow the outcome of each attempt. Saving stores the applied ratio,
 * not the raw text, and only while the fields still describe it. The free function at the end runs
 * the editor inside a modal dialog.
 */
#include "Settings/LiveAspectRatioEditor.h"

#include "Capture/CaptureRatioPreferences.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Preferences/UserDefaults.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

namespace zavo {

namespace {

QString localized(const char* key) {
    return KitServices::current().tr(QString::fromUtf8(key));
}

// Empty text, zero, negative numbers, infinities and NaN all give nullopt, so the caller can
// divide by the result. Surrounding spaces are ignored.
std::optional<double> positive(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

// A given ratio is shown as ratio : 1 with four significant digits, so 16/9 appears as 1.778 : 1,
// while appliedRatio_ keeps the exact value. The rounded text is not applied by itself, because
// nothing happens until an edit sets dirty_.
LiveAspectRatioEditor::LiveAspectRatioEditor(std::optional<double> ratio, bool allowsSaving, Changed changed,
                                             DefaultsStore* defaults, QWidget* parent)
    : QWidget(parent), width_(new QLineEdit(ratio ? QString::asprintf("%.4g", *ratio) : QStringLiteral("1"))),
      height_(new QLineEdit(QStringLiteral("1"))), feedback_(new QLabel()), changed_(std::move(changed)),
      appliedRatio_(ratio), defaults_(defaults ? defaults : &UserDefaults::standard()) {
    setObjectName(QStringLiteral("live-aspect-ratio-editor"));
    width_->setFixedWidth(80);
    height_->setFixedWidth(80);
    width_->setAccessibleName(localized("Ratio width"));
    height_->setAccessibleName(localized("Ratio height"));
    for (QLineEdit* field : {width_, height_}) {
        field->installEventFilter(this);
        // textEdited fires for user input only, not for setText, so dirty_ always means that the
        // user changed something.
        connect(field, &QLineEdit::textEdited, this, [this] {
            dirty_ = true;
            applyValidInput();
        });
        // Leaving a field or pressing Return tries again any input that is still dirty; clean
        // input returns at once.
        connect(field, &QLineEdit::editingFinished, this, [this] { applyValidInput(); });
    }
    QFont small = feedback_->font();
    small.setPointSize(11);
    feedback_->setFont(small);
    feedback_->setWordWrap(true);
    showFeedback("Valid ratio changes take effect immediately.", false);

    auto* colon = new QLabel(QStringLiteral(":"));
    QFont colonFont = colon->font();
    colonFont.setPointSize(13);
    colon->setFont(colonFont);
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    row->addWidget(width_);
    row->addWidget(colon);
    row->addWidget(height_);
    row->addStretch();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addLayout(row);
    column->addWidget(feedback_);
    if (allowsSaving) {
        save_ = commandTextButton(QStringLiteral("Save as common ratio"), QStringLiteral("plus"),
                                  [this] { saveRatio(); });
        save_->setCommandEnabled(ratio.has_value());
        column->addWidget(save_, 0, Qt::AlignLeft);
    }
}

// The filter sees the event before the field does, so composing_ is already false when the
// committed text arrives and triggers textEdited.
bool LiveAspectRatioEditor::eventFilter(QObject* watched, QEvent* event) {
    // Nothing is applied while an input method composes in either field.
    if ((watched == width_ || watched == height_) && event->type() == QEvent::InputMethod)
        composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
    return QWidget::eventFilter(watched, event);
}

std::optional<double> LiveAspectRatioEditor::validRatio() const {
    const auto width = positive(width_->text());
    const auto height = positive(height_->text());
    if (!width || !height)
        return std::nullopt;
    // The range check judges the quotient, not the two numbers: 1920 and 1080 are tested as about
    // 1.778.
    const double ratio = *width / *height;
    return CaptureRatioPreferences::isValid(ratio) ? std::optional(ratio) : std::nullopt;
}

QString LiveAspectRatioEditor::feedback() const {
    return feedback_->text();
}

void LiveAspectRatioEditor::showFeedback(const QString& key, bool error) {
    feedback_->setText(KitServices::current().tr(key));
    QPalette palette = feedback_->palette();
    // Only WindowText is overwritten, so the placeholder colour read here is still the original
    // one after an error was shown in red.
    palette.setColor(QPalette::WindowText,
                     error ? QColor(Qt::red) : palette.color(QPalette::PlaceholderText));
    feedback_->setPalette(palette);
}

void LiveAspectRatioEditor::applyValidInput() {
    if (!dirty_ || composing_)
        return;
    const auto ratio = validRatio();
    if (!ratio) {
        showFeedback(QStringLiteral("Enter a valid positive width and height for the ratio."), true);
        if (save_)
            save_->setCommandEnabled(false);
        return;
    }
    // An unchanged ratio skips the callback: going from 16 : 9 to 32 : 18 gives the same double,
    // and only the feedback and button are updated.
    if (!appliedRatio_ || *appliedRatio_ != *ratio) {
        // A refusal leaves appliedRatio_ and dirty_ as they were, so the same input is offered
        // again when editing finishes.
        if (!changed_(*ratio)) {
            showFeedback(QStringLiteral("Invalid output dimensions"), true);
            if (save_)
                save_->setCommandEnabled(false);
            return;
        }
        appliedRatio_ = *ratio;
    }
    dirty_ = false;
    showFeedback(QStringLiteral("Valid ratio changes take effect immediately."), false);
    if (save_)
        save_->setCommandEnabled(true);
}

void LiveAspectRatioEditor::saveRatio() {
    const auto ratio = validRatio();
    if (!appliedRatio_ || !ratio)
        return;
    const double applied = *appliedRatio_;
    // The tolerance is relative from 1 upwards and fixed below: an applied ratio of 2 allows a
    // difference of 2e-7, one of 0.5 allows 1e-7.
    const double tolerance = std::abs(applied) >= 1 ? std::abs(applied) * 1e-7 : 1e-7;
    if (std::abs(*ratio - applied) > tolerance)
        return;
    CaptureRatioPreferences::remember(applied, *defaults_);
    // The button stays disabled until applyValidInput next succeeds, which prevents saving the
    // same ratio twice in a row. save_ exists here because only its own action calls saveRatio.
    save_->setCommandEnabled(false);
}

void showLiveAspectRatioEditor(const QString& title, std::optional<double> ratio, bool allowsSaving,
                               LiveAspectRatioEditor::Changed changed) {
    QDialog alert;
    alert.setWindowTitle(QStringLiteral("Zavo"));
    auto* message = new QLabel(KitServices::current().tr(title));
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    // The layout makes the dialog the parent of the editor, so the editor and its callback end
    // with the dialog on return.
    auto* editor = new LiveAspectRatioEditor(ratio, allowsSaving, std::move(changed));
    editor->setFixedSize(280, allowsSaving ? 110 : 76);
    auto* buttons = new QDialogButtonBox();
    buttons->addButton(localized("Done"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &alert, &QDialog::accept);
    auto* layout = new QVBoxLayout(&alert);
    layout->addWidget(message);
    layout->addWidget(editor);
    layout->addWidget(buttons);
    // Every valid change was applied while typing: dismissing applies nothing more.
    ProductNativeModalPresentation::withModal(nullptr, [&] { return alert.exec(); });
}

} // namespace zavo
