/*
 * Builds the labels, columns, rows, cards and command buttons of the clipboard panes, and rewrites
 * a button's wording and image afterwards. Container builders take the widgets they are given and
 * hand back one holder, so sections are nested from the inside out. Wording goes through one
 * localizer that is looked up on each call, which lets a later refresh pick up another installed
 * one.
 */
#include "Clipboard/ClipboardPageWidgets.h"

#include "Clipboard/ClipboardAdaptiveControls.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Kit/ToolArtwork.h"
#include "Localization/Localizer.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zavo::clipboardPage {

const Localizer& interfaceLocalizer() {
    // The fallback is static because a reference to it is returned and must outlive the call.
    static Localizer english;
    const Localizer* installed = KitServices::current().localizer;
    return installed ? *installed : english;
}

QString tr(const QString& key) {
    return interfaceLocalizer().string(key);
}

QLabel* label(const char* identifier, int pixels, QFont::Weight weight, bool secondary) {
    auto* made = new QLabel;
    // A null identifier leaves the object name empty.
    if (identifier)
        made->setObjectName(QString::fromLatin1(identifier));
    QFont font = made->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    made->setFont(font);
    made->setWordWrap(true);
    // A palette role instead of a fixed colour lets secondary text follow the widget's palette.
    if (secondary)
        made->setForegroundRole(QPalette::PlaceholderText);
    return made;
}

QWidget* vertical(const QList<QWidget*>& views, int spacing) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // Adding a view to the layout also makes it a child of the holder, which then owns it.
    for (QWidget* view : views)
        layout->addWidget(view);
    return holder;
}

QWidget* row(const QList<QWidget*>& views) {
    // Only command buttons are set to wrap; other controls enter the row as they are.
    for (QWidget* view : views)
        if (auto* button = qobject_cast<ActionButton*>(view)) {
            button->setWrapsCommandTitle(true);
            button->updateGeometry();
        }
    return new ClipboardAdaptiveRow(views, 8);
}

QWidget* surface(QWidget* content, const char* identifier, int inset) {
    auto* card = new ProductSurfaceView;
    if (identifier)
        card->setObjectName(QString::fromLatin1(identifier));
    pin(content, card, inset);
    return card;
}

ActionButton* text(const char* key, const char* symbol, const char* identifier,
                   std::function<void()> action) {
    ActionButton* made =
        commandTextButton(QString::fromUtf8(key), QString::fromUtf8(symbol), std::move(action));
    made->setObjectName(QString::fromLatin1(identifier));
    return made;
}

ActionButton* primary(const char* key, const char* symbol, const char* identifier,
                      std::function<void()> action) {
    ActionButton* made =
        commandPrimaryButton(QString::fromUtf8(key), QString::fromUtf8(symbol), std::move(action));
    made->setObjectName(QString::fromLatin1(identifier));
    return made;
}

void setButton(ActionButton* button, const QString& key, const QString& symbol,
               const std::optional<QString>& displayKey) {
    const QString title = tr(key);
    // The button is given the key itself, whereas tooltip and accessible name get finished text
    // and need this call again after a language change.
    button->setCommandDisplayKey(displayKey.value_or(key));
    button->setCommandToolTip(title);
    button->setAccessibleName(title);
    // Without artwork for the symbol the button keeps the image it had.
    if (const auto art = ToolArtwork::image(symbol, title))
        button->setImage(art->image);
}

} // namespace zavo::clipboardPage
