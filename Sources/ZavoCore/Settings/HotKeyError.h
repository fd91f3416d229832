#pragma once

#include "Foundation/ZavoError.h"

#include <QString>
#include <cstdint>

namespace zavo {

class Localizer;

// Why a global shortcut was refused or could not be made active. The message is the English text;
// localizedDescription gives the text in the interface language.
class HotKeyError : public ZavoError {
public:
    enum class Kind { registration, handler, menuConflict, unsafeBinding, duplicate };

    // The system refused the shortcut (on X11: another program holds the key combination).
    static HotKeyError registration(std::int32_t status);
    // No hot-key service could be set up, so no shortcut can be registered.
    static HotKeyError handler(std::int32_t status);
    // `title` is the menu command that already uses the combination.
    static HotKeyError menuConflict(QString title);
    static HotKeyError unsafeBinding();
    static HotKeyError duplicate();

    Kind kind() const noexcept { return kind_; }
    std::int32_t status() const noexcept { return status_; }
    const QString& title() const noexcept { return title_; }

    QString localizedDescription(const Localizer& localizer) const;

    bool operator==(const HotKeyError& other) const {
        return kind_ == other.kind_ && status_ == other.status_ && title_ == other.title_;
    }

private:
    HotKeyError(Kind kind, std::int32_t status, QString title);
    static QString describe(Kind kind, std::int32_t status, const QString& title, const Localizer* localizer);

    Kind kind_;
    std::int32_t status_ = 0;
    QString title_;
};

} // namespace zavo
