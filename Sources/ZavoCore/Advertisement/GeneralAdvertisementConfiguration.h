#pragma once

#include "Foundation/EnumNames.h"
#include "Foundation/Json.h"
#include "Foundation/ZavoError.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace zavo {

// The one error of the user's notice: a rule of the configuration failed. The message is the rule's
// English text; whoever shows it passes it through the localizer.
class GeneralAdvertisementError : public ZavoError {
public:
    enum class Kind { invalid };

    static GeneralAdvertisementError invalid(std::string message) {
        return GeneralAdvertisementError(std::move(message));
    }
    Kind kind() const noexcept { return Kind::invalid; }

private:
    explicit GeneralAdvertisementError(std::string message) : ZavoError(std::move(message)) {}
};

// The notice the user writes on this computer: shown as a scrolling banner in the workspace windows
// and, if wanted, as a popup once per launch. Nothing of it comes from anywhere else.
struct GeneralAdvertisementConfiguration {
    enum class Frequency { manual, startupOnce };

    static constexpr int maximumTitleLength = 256;
    static constexpr int maximumBodyLength = 8'000;
    static constexpr int maximumLinkLength = 2'048;

    static constexpr const char* textTooLong = "Advertisement text is too long.";
    static constexpr const char* linkTooLong = "Advertisement link is too long.";
    static constexpr const char* invalidLink = "Use a valid http or https web link, or leave it empty.";
    static constexpr const char* contentRequired = "Enter a title or message to enable advertisements.";

    QString title;
    QString body;
    QString link;
    bool bannerEnabled = false;
    bool popupEnabled = false;
    Frequency frequency = Frequency::manual;

    bool operator==(const GeneralAdvertisementConfiguration&) const = default;

    // A title or message that is more than white space.
    bool hasContent() const;
    // The one line the banner scrolls: title and message joined by " · ", every run of white space one
    // space.
    QString bannerText() const;
    // The address a link button opens, or none when `link` gives no plain http or https address.
    static std::optional<QUrl> webURL(const QString& link);
    // This configuration when every rule holds, in their order; else the first failing rule's error.
    // Nothing is ever trimmed or rewritten.
    GeneralAdvertisementConfiguration validated() const;

    // The stored JSON object: exactly six members; reading requires all six with their types and ignores
    // others. A failure throws CoreError (reading) or JsonEncodingError (writing).
    Json toJson() const;
    static GeneralAdvertisementConfiguration fromJson(const Json& object);

    // Z, the line breaks U+000A...U+000D and U+0085, and the tab, which the banner collapses with them.
    static bool isWhitespaceOrNewline(char32_t scalar);
    static QString trimmed(const QString& text);
};

template <> struct EnumNames<GeneralAdvertisementConfiguration::Frequency> {
    static constexpr std::array<std::string_view, 2> names{"manual", "startupOnce"};
};

} // namespace zavo
