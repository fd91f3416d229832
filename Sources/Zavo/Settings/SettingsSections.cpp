/*
 * Lays out a settings page as a run of titled surfaces. A heading creates a surface, chooses the
 * stack or column that receives it and makes its inner layout the current section. Views, notes
 * and button lines all pass through the same append step and land in that section until the next
 * heading or the end of the page. The layouts are held by guarded pointers, so a layout that has
 * been destroyed reads as null instead of dangling.
 */
#include "Settings/SettingsSections.h"

#include "Kit/ActionButton.h"
#include "Kit/ProductPage.h"
#include "Settings/SettingsPageContext.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace zavo {

SettingsSections::SettingsSections(const SettingsPageContext& context, QVBoxLayout* pageStack,
                                   QVBoxLayout* left, QVBoxLayout* right)
    : context_(context), pageStack_(pageStack), leftColumn_(left), rightColumn_(right) {}

QLabel* SettingsSections::wrappingLabel(const QString& text, int pixelSize, bool secondary) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setWordWrap(true);
    // As narrow as the page needs; its height follows the width it gets.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    // An explicit minimum takes the place of the label's own minimum width, so a long word cannot
    // hold the page wide.
    label->setMinimumWidth(1);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QWidget* SettingsSections::separator() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    line->setFixedHeight(1);
    return line;
}

void SettingsSections::heading(const QString& title) {
    auto* surface = new ProductSurfaceView;
    // Built from the untranslated title, so the object name is the same in every language: "App
    // access" gives "settings-section-app-access".
    QString suffix = title.toLower();
    suffix.replace(QLatin1Char(' '), QLatin1Char('-'));
    surface->setObjectName(QStringLiteral("settings-section-") + suffix);
    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* label = new QLabel(context_.tr(title));
    QFont font = label->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setWordWrap(true);
    column->addWidget(label);
    QVBoxLayout* destination = pageStack_;
    // The titles are compared before translation. Unless both columns are there, every section
    // goes into the page stack.
    if (leftColumn_ && rightColumn_) {
        if (title == QLatin1String("General") || title == QLatin1String("App access"))
            destination = leftColumn_;
        else if (title != QLatin1String("Initialize app settings"))
            destination = rightColumn_;
    }
    // The columns space their sections themselves, so that their flexible tails add no gap.
    if (destination != pageStack_.data() && destination->count() > 0)
        destination->addSpacing(14);
    destination->addWidget(surface);
    section_ = column;
}

void SettingsSections::add(QWidget* view) {
    // The page stack also serves when the current section's layout has been destroyed, because the
    // guarded pointer is then null.
    QVBoxLayout* destination = section_ ? section_.data() : pageStack_.data();
    destination->addWidget(view);
}

void SettingsSections::note(const QString& text) {
    add(wrappingLabel(context_.tr(text), 12, true));
}

void SettingsSections::action(ActionButton* button) {
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(button, 0, Qt::AlignVCenter);
    // The stretch takes up the rest of the line, which keeps the fixed-size button at the start.
    layout->addStretch(1);
    add(line);
}

void SettingsSections::finish() {
    // Nothing separates a tail from the view above it.
    for (QVBoxLayout* column : {leftColumn_.data(), rightColumn_.data()}) {
        if (!column)
            continue;
        auto* tail = new QWidget;
        tail->setObjectName(QStringLiteral("settings-column-tail"));
        tail->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        column->addWidget(tail, 1);
    }
    // Views added after this go into the page stack instead of the last section.
    section_ = nullptr;
}

} // namespace zavo
