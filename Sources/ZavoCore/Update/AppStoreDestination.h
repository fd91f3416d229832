#pragma once

#include "Foundation/Json.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace zavo {

// The program's store page as the bundle's information keys name it, accepted only as an https link to
// the store's own web host, shaped as that store's page of one application. `name` is the store's name
// as the build was configured with it.
struct AppStoreDestination {
    static constexpr int maximumNameCharacters = 160;

    QUrl url;
    std::optional<QString> name;
    bool isDemo = false;

    // Nothing when `urlValue` is absent, not a text, or a link that breaks a rule.
    static std::optional<AppStoreDestination> make(const Json* urlValue, const std::optional<QString>& name,
                                                   bool isDemo);

    bool operator==(const AppStoreDestination&) const = default;
};

} // namespace zavo
