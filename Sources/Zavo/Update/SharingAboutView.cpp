/*
 * Builds the page for sharing the store link, starting an update check, reading the version
 * history and learning how data is handled. forBundle turns a bundle folder into the values the
 * constructor takes, and buildPage lays out the cards from them once. The page opens and copies
 * nothing itself: its commands go through the callbacks in services_, each tested before it is
 * called. Texts made by text() are remembered with their keys, so a change of language rewrites
 * them in place instead of building the page again. The store's name is put in after translation,
 * by storeText.
 */
#include "Update/SharingAboutView.h"

#include "Application/NotificationCenter.h"
#include "Kit/ActionButton.h"
#include "Kit/ActionMenuItem.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Kit/ProductPalette.h"
#include "Update/AppBundleInfo.h"
#include "Update/ReleaseHistoryView.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace zavo {

namespace {

QString localized(const QString& key) {
    return KitServices::current().tr(key);
}

// Gives the untranslated key; the button made from it is later asked to refresh its own wording.
QString shareKey(const std::optional<AppStoreDestination>& destination) {
    return destination && destination->isDemo ? QStringLiteral("Share demo link")
                                              : QStringLiteral("Share app");
}

// Returns the surface and sets `column` to its layout for the caller to fill. The surface has no
// parent until the caller adds it to a layout.
ProductSurfaceView* card(const QString& name, QVBoxLayout*& column) {
    auto* surface = new ProductSurfaceView;
    surface->setObjectName(name);
    column = new QVBoxLayout(surface);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    return surface;
}

} // namespace

SharingAboutView::SharingAboutView(std::optional<AppStoreDestination> destination,
                                   std::optional<AppReleaseHistory> history, QString installedVersion,
                                   QString versionText, Services services, QWidget* parent)
    : QWidget(parent), destination_(std::move(destination)), history_(std::move(history)),
      installedVersion_(std::move(installedVersion)), versionText_(std::move(versionText)),
      services_(std::move(services)) {
    setObjectName(QStringLiteral("sharing-about-page"));
    setFocusPolicy(Qt::StrongFocus);
    // The page must exist before the observer is registered, because refreshLanguage uses the
    // buttons without testing them.
    buildPage();
    if (NotificationCenter* center = KitServices::current().center) {
        languageObserver_ =
            center->addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange), nullptr, this,
                                [this](const Notification&) { refreshLanguage(); });
    }
}

SharingAboutView::~SharingAboutView() = default;

SharingAboutView* SharingAboutView::forBundle(const std::optional<QString>& bundleRoot, Services services) {
    // Without a bundle, or with one whose information cannot be read, the page is still made: it
    // has no store destination and shows dashes for the version.
    const std::optional<AppBundleInfo> info =
        bundleRoot ? AppBundleInfo::read(*bundleRoot) : std::optional<AppBundleInfo>();
    std::optional<AppStoreDestination> destination;
    QString installed;
    if (info) {
        const auto found = info->values().find(AppBundleInfo::appStoreURLKey);
        const std::optional<std::string> name = info->text(AppBundleInfo::appStoreNameKey);
        // A missing address is passed on as null and a missing demo flag counts as false; make
        // decides whether the values amount to a destination.
        destination =
            AppStoreDestination::make(found == info->values().end() ? nullptr : &*found,
                                      name ? std::optional(QString::fromStdString(*name)) : std::nullopt,
                                      info->flag(AppBundleInfo::appStoreIsDemoKey).value_or(false));
        installed =
            QString::fromStdString(info->text(AppBundleInfo::shortVersionKey).value_or(std::string()));
    }
    std::optional<QString> historyPath;
    // Depends on the folder alone, so the history can still load when the bundle's information
    // could not be read.
    if (bundleRoot)
        historyPath = *bundleRoot + QStringLiteral("/Contents/Resources/") +
                      QString::fromLatin1(AppReleaseHistory::resourceName);
    // The new view has no parent, so the caller takes it over.
    return new SharingAboutView(std::move(destination), AppReleaseHistory::load(historyPath), installed,
                                versionText(info ? &*info : nullptr), std::move(services));
}

QString SharingAboutView::versionText(const AppBundleInfo* info) {
    // Each part is replaced by a dash on its own: version 1.4 with build 27 gives "1.4 (27)",
    // without a build "1.4 (—)", and without any information "— (—)".
    const auto value = [info](const char* key) {
        const auto text = info ? info->text(key) : std::nullopt;
        return text ? QString::fromStdString(*text) : QStringLiteral("—");
    };
    return value(AppBundleInfo::shortVersionKey) + QStringLiteral(" (") + value(AppBundleInfo::buildKey) +
           QLatin1Char(')');
}

QString SharingAboutView::storeTitle(const AppStoreDestination& destination) {
    return localized(destination.isDemo ? QStringLiteral("Store demo:") : QStringLiteral("Store:")) +
           QLatin1Char(' ') + destination.name.value_or(destination.url.host());
}

QString SharingAboutView::storeText(const QString& key,
                                    const std::optional<AppStoreDestination>& destination) {
    // Running text needs a phrase that fits a sentence, so a nameless store becomes the translated
    // "the store" here and not its host as in storeTitle.
    const QString store =
        destination && destination->name ? *destination->name : localized(QStringLiteral("the store"));
    // The key is translated with the placeholder still in it, so one translation serves every
    // store name and can put the name where its grammar wants it.
    return localized(key).replace(QLatin1String(storePlaceholder), store);
}

QUrl SharingAboutView::mailLink(const QUrl& link) {
    QUrl mail(QStringLiteral("mailto:"));
    QUrlQuery query;
    // The link is encoded once more as a value inside the mail address. Its own separators would
    // otherwise be read as further fields of the mail: "x=1&y=2" becomes "x%3D1%26y%3D2". Percent
    // signs already in the link are encoded too, so "%20" becomes "%2520" and decodes back to what
    // the link had.
    query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(
                                                   link.toString(QUrl::FullyEncoded), "", "&=")));
    mail.setQuery(query);
    return mail;
}

// Makes a label and registers it for refreshLanguage. The list holds plain pointers, so a label
// made here must stay alive as long as the view does. Pass the untranslated key, since it is
// looked up again at each change of language.
QLabel* SharingAboutView::text(const QString& key, int size, bool bold) {
    auto* field = new QLabel(storeText(key, destination_));
    field->setWordWrap(true);
    QFont font = field->font();
    font.setPixelSize(size);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    field->setFont(font);
    QPalette palette = field->palette();
    const ProductColors colors = ProductPalette::colors(this);
    // `bold` also chooses the colour: headings take the main label colour, body text the secondary
    // one.
    palette.setColor(QPalette::WindowText, bold ? colors.label : colors.secondaryLabel);
    field->setPalette(palette);
    localizedFields_.emplace_back(field, key);
    return field;
}

// Runs once, from the constructor. The destination does not change afterwards, so what depends on
// having one is settled here, and later only wording and the failure message change.
void SharingAboutView::buildPage() {
    auto* document = new QWidget;
    auto* column = new QVBoxLayout(document);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    QLabel* heading = text(QStringLiteral("Share and about"), 24, true);
    heading->setObjectName(QStringLiteral("sharing-about-heading"));
    column->addWidget(heading);
    column->addWidget(
        text(QStringLiteral("Share a link to this app on {store} and learn how these local tools handle your "
                            "work."),
             13, false));

    QVBoxLayout* store = nullptr;
    column->addWidget(card(QStringLiteral("sharing-store-card"), store));
    if (!destination_) {
        QLabel* unavailable =
            text(QStringLiteral("The page on {store} will be available after the app is listed."), 13, false);
        unavailable->setObjectName(QStringLiteral("sharing-store-unavailable"));
        store->addWidget(unavailable);
    } else {
        // Not made through text(), because its wording follows storeTitle; refreshLanguage
        // therefore updates it separately.
        destinationTitle_ = new QLabel(storeTitle(*destination_));
        destinationTitle_->setObjectName(QStringLiteral("sharing-store-name"));
        destinationTitle_->setWordWrap(true);
        QFont font = destinationTitle_->font();
        font.setPixelSize(15);
        font.setWeight(QFont::DemiBold);
        destinationTitle_->setFont(font);
        store->addWidget(destinationTitle_);
        // The same encoded form that copyLink hands out, so the address on the page matches the
        // copied one.
        auto* link = new QLabel(destination_->url.toString(QUrl::FullyEncoded));
        link->setObjectName(QStringLiteral("sharing-store-url"));
        link->setWordWrap(true);
        link->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont linkFont = link->font();
        linkFont.setPixelSize(12);
        link->setFont(linkFont);
        QPalette palette = link->palette();
        palette.setColor(QPalette::WindowText, ProductPalette::colors(this).secondaryLabel);
        link->setPalette(palette);
        store->addWidget(link);
        if (destination_->isDemo)
            store->addWidget(
                text(QStringLiteral("This link to {store} is a demonstration destination, not an "
                                    "upgrade page for Zavo."),
                     13, false));
    }
    // The button actions and menu entries hold this guarded pointer, so one that outlives the view
    // does nothing.
    QPointer<SharingAboutView> self(this);
    // The button's own action is empty because the menu attached below does the work.
    shareButton_ = commandPrimaryButton(shareKey(destination_), QStringLiteral("square.and.arrow.up"), [] {});
    shareButton_->setObjectName(QStringLiteral("sharing-store-share"));
    shareMenu_ = new QMenu(this);
    rebuildShareMenu();
    shareButton_->setCommandMenu(shareMenu_);
    upgradeButton_ =
        commandTextButton(QStringLiteral("Open {store}"), QStringLiteral("arrow.up.right.square"), [self] {
            if (self)
                self->openStore();
        });
    upgradeButton_->setObjectName(QStringLiteral("sharing-store-upgrade"));
    // The key still contains the placeholder, so the name has to be filled in by hand, here and
    // after each change of language.
    nameUpgradeButton();
    for (ActionButton* button : {shareButton_, upgradeButton_}) {
        // Without a destination both commands stay visible but disabled; their handlers test for
        // one as well.
        button->setCommandEnabled(destination_.has_value());
        store->addWidget(button, 0, Qt::AlignLeft);
    }
    store->addWidget(
        text(QStringLiteral("Sharing includes only the link to {store}, never local screenshots, "
                            "images or clipboard content."),
             13, false));
    openFailure_ =
        text(QStringLiteral("The page on {store} could not be opened. Try again later."), 13, false);
    openFailure_->setObjectName(QStringLiteral("sharing-store-open-failure"));
    // Hidden explicitly, so it stays hidden when the page is first shown, until open() reports a
    // failure.
    openFailure_->hide();
    store->addWidget(openFailure_);

    QVBoxLayout* update = nullptr;
    column->addWidget(card(QStringLiteral("sharing-update-card"), update));
    update->addWidget(text(QStringLiteral("App updates"), 17, true));
    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(12);
    versionRow->addWidget(text(QStringLiteral("Current Version"), 13, false));
    // Made directly rather than through text(), since version numbers are not translated.
    auto* version = new QLabel(versionText_);
    version->setObjectName(QStringLiteral("sharing-version"));
    QFont versionFont = version->font();
    versionFont.setPixelSize(14);
    versionFont.setWeight(QFont::Medium);
    version->setFont(versionFont);
    versionRow->addWidget(version);
    versionRow->addStretch(1);
    update->addLayout(versionRow);
    update->addWidget(
        text(QStringLiteral("Check the official website for releases. Choose stable or preview, then "
                            "download and verify the ZIP package before installing."),
             13, false));
    ActionButton* check =
        commandPrimaryButton(QStringLiteral("Check updates"), QStringLiteral("arrow.clockwise"), [self] {
            // The callback is tested at the click, so a page made without one has a button that
            // does nothing.
            if (self && self->services_.checkUpdates)
                self->services_.checkUpdates();
        });
    check->setObjectName(QStringLiteral("sharing-check-updates"));
    update->addWidget(check, 0, Qt::AlignLeft);

    // Takes copies of the history and the version and observes the language itself, which is why
    // refreshLanguage leaves it out.
    column->addWidget(new ReleaseHistoryView(history_, installedVersion_));

    QVBoxLayout* privacy = nullptr;
    column->addWidget(card(QStringLiteral("sharing-privacy-card"), privacy));
    privacy->addWidget(text(QStringLiteral("Local processing"), 17, true));
    QLabel* policy =
        text(QStringLiteral("Zavo does not run an application server. Screenshots, image editing and "
                            "clipboard history are processed on this computer. The app does not proactively "
                            "upload this content."),
             13, false);
    policy->setObjectName(QStringLiteral("sharing-local-policy"));
    privacy->addWidget(policy);
    privacy->addWidget(
        text(QStringLiteral("Update checks and downloads contact the official website only when you "
                            "choose them. Screenshots, image contents and clipboard history are not "
                            "sent. Sharing a store link uses your chosen sharing service."),
             13, false));
    // Takes up the spare height, so the cards stay together at the top of a tall window.
    column->addStretch(1);

    QScrollArea* scroll = productWholeWidthScrollingPage(document, 0);
    scroll->setObjectName(QStringLiteral("sharing-about-scroll"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void SharingAboutView::nameUpgradeButton() {
    // Reads the key back from the button, so the placeholder text is written down only where the
    // button is made.
    const QString title = storeText(upgradeButton_->localizationKey(), destination_);
    upgradeButton_->setTitle(title);
    upgradeButton_->setCommandToolTip(title);
    upgradeButton_->setAccessibleName(title);
}

void SharingAboutView::rebuildShareMenu() {
    // The menu object is refilled and not replaced, because the share button was given this very
    // one.
    shareMenu_->clear();
    QPointer<SharingAboutView> self(this);
    shareMenu_->addAction(new ActionMenuItem(
        QStringLiteral("Copy link"), QString(), Qt::NoModifier, true,
        [self] {
            if (self)
                self->copyLink();
        },
        shareMenu_));
    shareMenu_->addAction(new ActionMenuItem(
        QStringLiteral("Email link"), QString(), Qt::NoModifier, true,
        [self] {
            if (self)
                self->emailLink();
        },
        shareMenu_));
}

void SharingAboutView::copyLink() {
    if (destination_ && services_.copyText)
        services_.copyText(destination_->url.toString(QUrl::FullyEncoded));
}

void SharingAboutView::emailLink() {
    if (destination_)
        open(mailLink(destination_->url));
}

void SharingAboutView::openStore() {
    // Nothing here handles the store program's own scheme: the validated web page opens in the browser.
    if (destination_)
        open(destination_->url);
}

void SharingAboutView::open(const QUrl& url) {
    // A missing callback counts as a failure, just like one that returns false.
    const bool opened = services_.openURL && services_.openURL(url);
    // Set after each attempt, so a success also clears the message left by an earlier failure.
    openFailure_->setVisible(!opened);
}

// Rewrites the wording in place, so the scroll position and the open versions of the history are
// kept.
void SharingAboutView::refreshLanguage() {
    for (const auto& [field, key] : localizedFields_)
        field->setText(storeText(key, destination_));
    if (destination_ && destinationTitle_)
        destinationTitle_->setText(storeTitle(*destination_));
    shareButton_->refreshLocalization();
    upgradeButton_->refreshLocalization();
    // Comes after the button's own refresh, so that the title with the store's name is the one
    // that stands.
    nameUpgradeButton();
    rebuildShareMenu();
    // Translated texts differ in length, so the surrounding layout is told that the size hint may
    // have changed.
    updateGeometry();
}

} // namespace zavo
