/*
 * Draws the version history as one surface that is thrown away and built again whenever something
 * changes. The history, the installed version and the set of open versions are the whole state;
 * the widgets hold none that must survive. A click on a version's button goes through toggle,
 * which alters the set and calls rebuild, and a change of the interface language calls rebuild
 * directly. Since the clicked button belongs to the surface being replaced, the old surface is
 * detached first and deleted later, and keyboard focus is carried over by object name.
 */
#include "Update/ReleaseHistoryView.h"

#include "Application/NotificationCenter.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Kit/ProductPalette.h"
#include "Localization/Localizer.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace zavo {

namespace {

QString localized(const QString& key) {
    return KitServices::current().tr(key);
}

// The colours come from `colorSource` because the new label has no parent yet. They are fixed when
// the label is made, so a later palette shows only after a rebuild.
QLabel* label(const QString& text, int size, QFont::Weight weight, bool secondary, QWidget* colorSource) {
    auto* field = new QLabel(text);
    field->setWordWrap(true);
    QFont font = field->font();
    font.setPixelSize(size);
    font.setWeight(weight);
    field->setFont(font);
    QPalette palette = field->palette();
    const ProductColors colors = ProductPalette::colors(colorSource);
    palette.setColor(QPalette::WindowText, secondary ? colors.secondaryLabel : colors.label);
    field->setPalette(palette);
    return field;
}

// Without a localizer the notes are asked for in English.
QString languageCode() {
    const Localizer* localizer = KitServices::current().localizer;
    return localizer ? localizer->languageCode() : QStringLiteral("en");
}

} // namespace

ReleaseHistoryView::ReleaseHistoryView(std::optional<AppReleaseHistory> history, QString currentVersion,
                                       QWidget* parent)
    : QWidget(parent), history_(std::move(history)), currentVersion_(std::move(currentVersion)) {
    if (history_) {
        // Versions are compared as exact text, so "1.4" does not open an entry "1.4.0".
        for (const auto& entry : history_->releases) {
            if (QString::fromStdString(entry.version) == currentVersion_)
                expanded_.insert(entry.version);
        }
    }
    setObjectName(QStringLiteral("release-history"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Needs the layout made just above, since rebuild adds its surface to it.
    rebuild();
    if (NotificationCenter* center = KitServices::current().center) {
        languageObserver_ = center->addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange),
                                                nullptr, this, [this](const Notification&) { rebuild(); });
    }
}

ReleaseHistoryView::~ReleaseHistoryView() {
    // The retired surface has no parent, so Qt's deletion of children would miss it. If its
    // deferred deletion has already run, the guarded pointer is null and this does nothing.
    delete retired_.data();
}

void ReleaseHistoryView::toggle(const std::string& version) {
    // erase returns how many elements it removed: 1 means the version was open and is now closed,
    // 0 means it was closed and has to be inserted.
    if (!expanded_.erase(version))
        expanded_.insert(version);
    rebuild();
}

void ReleaseHistoryView::rebuild() {
    // Only the focused toggle's name is kept, because the widget itself is about to be replaced.
    // This has to happen before the old content is hidden, as hiding it moves the focus away.
    // Focus elsewhere in the window is left alone.
    QString focused;
    if (QWidget* focus = window() ? window()->focusWidget() : nullptr;
        focus && isAncestorOf(focus) && focus->objectName().startsWith(QLatin1String("release-toggle-")))
        focused = focus->objectName();

    if (content_) {
        // Out of the view at once, but deleted later: the toggle whose click rebuilds it lives inside.
        // Without an event loop to run that deletion, the next rebuild or the view's end takes it.
        delete retired_.data();
        retired_ = content_;
        content_->hide();
        // Detaching also takes the old surface out of the view's layout, so the new one does not
        // end up beneath it.
        content_->setParent(nullptr);
        content_->deleteLater();
        content_ = nullptr;
    }
    auto* surface = new ProductSurfaceView;
    content_ = surface;
    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(8);

    // A missing history counts as 0 versions here and gets its own message below.
    const int count = history_ ? static_cast<int>(history_->releases.size()) : 0;
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(label(localized(QStringLiteral("Version history")), 16, QFont::DemiBold, false, this));
    header->addStretch(1);
    QLabel* counter =
        label(localized(QStringLiteral("Versions")) + QStringLiteral(" · ") + QString::number(count), 13,
              QFont::Normal, true, this);
    // Kept on one line, so that a narrow view wraps the heading and not the counter.
    counter->setWordWrap(false);
    counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(counter);
    column->addLayout(header);
    column->addWidget(
        label(localized(QStringLiteral("Changes included in this installed version. Available offline.")), 13,
              QFont::Normal, true, this));

    if (!history_) {
        column->addWidget(label(localized(QStringLiteral("Version history is unavailable in this build.")),
                                13, QFont::Normal, true, this));
    } else {
        const std::string language = languageCode().toStdString();
        const bool large = KitServices::current().boolForKey(QString::fromLatin1(KitKeys::largeControls));
        for (const auto& entry : history_->releases) {
            const QString version = QString::fromStdString(entry.version);
            const QString date = QString::fromStdString(entry.date);
            const bool open = expanded_.count(entry.version) > 0;
            const bool current = version == currentVersion_;
            const QString command = QStringLiteral("V.") + version + QStringLiteral(" · ") + date;

            QPointer<ReleaseHistoryView> self(this);
            // The button's action holds its own copy of the version, as it runs long after this
            // loop has ended.
            const std::string key = entry.version;
            ActionButton* toggle = commandTextButton(
                command, open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                [self, key] {
                    if (self)
                        self->toggle(key);
                });
            // rebuild finds the button that had the focus by this name, so the prefix must match
            // the one tested at its start and the version must tell the entries apart.
            toggle->setObjectName(QStringLiteral("release-toggle-") + version);
            toggle->setCommandToolTip(command);
            toggle->setManagedFont(current ? QFont::DemiBold : QFont::Normal);
            toggle->setFixedHeight(large ? 40 : 32);
            // The visible title is the version alone, because the date stands at the end of the
            // row or, for the installed version, below it. The tooltip and the accessible name
            // still give both.
            toggle->setTitle(QStringLiteral("V.") + version);
            toggle->setAccessibleName(localized(QStringLiteral("Version history")) + QStringLiteral(" V.") +
                                      version + QStringLiteral(" · ") + date);
            toggle->setAccessibleDescription(
                localized(open ? QStringLiteral("Expanded") : QStringLiteral("Collapsed")));

            // The installed version shows its build here, such as "Installed version · Build 27";
            // the others show their date.
            QLabel* trailing =
                label(current ? localized(QStringLiteral("Installed version")) + QStringLiteral(" · ") +
                                    localized(QStringLiteral("Build")) + QStringLiteral(" ") +
                                    QString::number(entry.build)
                              : date,
                      11, QFont::Normal, true, this);
            trailing->setWordWrap(false);
            trailing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            QFont digits = trailing->font();
            digits.setStyleHint(QFont::Monospace);
            trailing->setFont(digits);

            // The installed version gets a surface of its own with wider margins; the others are
            // plain widgets set apart by a line at their end.
            QWidget* block = current ? static_cast<QWidget*>(new ProductSurfaceView) : new QWidget;
            block->setObjectName(QStringLiteral("release-entry-") + version);
            auto* items = new QVBoxLayout(block);
            items->setContentsMargins(current ? 14 : 6, current ? 14 : 6, current ? 14 : 6, current ? 14 : 6);
            items->setSpacing(8);
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            row->addWidget(toggle);
            row->addStretch(1);
            row->addWidget(trailing);
            items->addLayout(row);
            if (current)
                items->addWidget(label(date, 13, QFont::Normal, true, this));
            // A closed version has no note widgets at all, so opening one takes a rebuild and not
            // just a change of visibility.
            if (open) {
                const auto notes = entry.localizedNotes(language);
                for (std::size_t index = 0; index < notes.size(); ++index) {
                    QLabel* note = label(QStringLiteral("• ") + QString::fromStdString(notes[index]), 13,
                                         QFont::Normal, true, this);
                    // The index counts from 0, so the second note of version 1.4.0 is
                    // "release-note-1.4.0-1".
                    note->setObjectName(QStringLiteral("release-note-") + version + QLatin1Char('-') +
                                        QString::number(index));
                    items->addWidget(note);
                }
            }
            if (!current) {
                auto* separator = new QFrame;
                separator->setFrameShape(QFrame::HLine);
                separator->setFrameShadow(QFrame::Plain);
                QPalette palette = separator->palette();
                palette.setColor(QPalette::WindowText, ProductPalette::colors(this).separator);
                separator->setPalette(palette);
                items->addWidget(separator);
            }
            column->addWidget(block);
        }
    }
    layout()->addWidget(surface);

    // Done once the new surface is part of the window, so the focus lands in the right window. The
    // search can come back empty, hence the test.
    if (!focused.isEmpty()) {
        if (auto* again = surface->findChild<QWidget*>(focused))
            again->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace zavo
