#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace zavo {

class Localizer;

// What a toast says and how it looks for a message that some part of the program reports. Callers pass
// what they have at hand (an English sentence, an error identifier or an already translated sentence);
// the table turns known messages into a short text and a kind.
namespace TransientToastContent {

enum class Kind { success, information, warning };

struct Message {
    QString key; // English key of the short text, translated when shown
    Kind kind = Kind::information;
};

struct Presentation {
    QString text; // translated
    Kind kind = Kind::information;
    bool operator==(const Presentation&) const = default;
};

// The known messages in the order they were defined, and the same as a map from message to entry.
const QList<std::pair<QString, Message>>& orderedMessages();
const QHash<QString, Message>& messages();

// The short translated text and kind for a message; never fails. Translated spellings of known
// messages are recognised too, compared after canonical (NFC) normalisation.
Presentation presentation(const QString& message, const Localizer& localizer);

// The texts under which `key` can arrive: the key, then its Chinese and Thai translations when the
// translation table has the key.
QStringList spellings(const QString& key);

} // namespace TransientToastContent

} // namespace zavo
