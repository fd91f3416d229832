#pragma once

#include "Update/AppReleaseHistory.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>
#include <set>

namespace zavo {

// The release notes the application carries, one block per version that opens and closes; the installed
// version is marked and open at first. Follows the interface language, keeping open what was open.
class ReleaseHistoryView : public QWidget {
    Q_OBJECT
public:
    ReleaseHistoryView(std::optional<AppReleaseHistory> history, QString currentVersion,
                       QWidget* parent = nullptr);
    ~ReleaseHistoryView() override;

    const std::set<std::string>& expanded() const { return expanded_; }
    // Builds every content anew from the history, the open versions and the language.
    void rebuild();
    void toggle(const std::string& version);

private:
    std::optional<AppReleaseHistory> history_;
    QString currentVersion_;
    std::set<std::string> expanded_;
    QWidget* content_ = nullptr;
    // The content replaced last, awaiting its deferred deletion; deleted with the view at the latest.
    QPointer<QWidget> retired_;
    QUuid languageObserver_;
};

} // namespace zavo
