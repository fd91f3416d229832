#pragma once

#include "Update/AppReleaseHistory.h"
#include "Update/AppStoreDestination.h"

#include <QUrl>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QMenu;

namespace zavo {

class ActionButton;
class AppBundleInfo;

// The store link with its share menu, the installed version with the way to the update window, the
// release history and the statements on local processing. Sharing hands on the store link only, never
// anything of the user's.
class SharingAboutView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // Opens a link in the user's browser or mail program; false when it could not.
        std::function<bool(const QUrl&)> openURL;
        // Puts plain text on the clipboard.
        std::function<void(const QString&)> copyText;
        std::function<void()> checkUpdates;
    };

    SharingAboutView(std::optional<AppStoreDestination> destination, std::optional<AppReleaseHistory> history,
                     QString installedVersion, QString versionText, Services services,
                     QWidget* parent = nullptr);
    ~SharingAboutView() override;

    // The page of the running copy: its information keys and its release history, read now, once.
    static SharingAboutView* forBundle(const std::optional<QString>& bundleRoot, Services services);
    // "<short version> (<build>)", each "—" when missing or not a text.
    static QString versionText(const AppBundleInfo* info);
    // Where a text names the store: the configured store name, or the localized "the store".
    static constexpr const char* storePlaceholder = "{store}";

    // The title of the store card for a destination.
    static QString storeTitle(const AppStoreDestination& destination);
    // The localized `key` with the store named in place of the placeholder.
    static QString storeText(const QString& key, const std::optional<AppStoreDestination>& destination);
    // A mail link whose body is the store link alone.
    static QUrl mailLink(const QUrl& link);

    const std::optional<AppStoreDestination>& storeDestination() const { return destination_; }
    ActionButton* shareButton() const { return shareButton_; }
    ActionButton* upgradeButton() const { return upgradeButton_; }
    QMenu* shareMenu() const { return shareMenu_; }
    QLabel* openFailure() const { return openFailure_; }

    void openStore();
    void copyLink();
    void emailLink();
    void refreshLanguage();

private:
    void buildPage();
    QLabel* text(const QString& key, int size, bool bold);
    void rebuildShareMenu();
    void nameUpgradeButton();
    void open(const QUrl& url);

    std::optional<AppStoreDestination> destination_;
    std::optional<AppReleaseHistory> history_;
    QString installedVersion_;
    QString versionText_;
    Services services_;
    std::vector<std::pair<QLabel*, QString>> localizedFields_;
    ActionButton* shareButton_ = nullptr;
    ActionButton* upgradeButton_ = nullptr;
    QMenu* shareMenu_ = nullptr;
    QLabel* destinationTitle_ = nullptr;
    QLabel* openFailure_ = nullptr;
    QUuid languageObserver_;
};

} // namespace zavo
