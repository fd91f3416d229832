/*
 * Turns a reported message into the short text and the kind that a toast shows. One table written
 * out in code feeds a list in definition order and a hash, both built on first use and shared by
 * later calls. presentation() goes from the narrowest test to the widest: an exact lookup in the
 * hash, a scan of the list that also tries translated spellings, then the sentences that carry a
 * value at their end. A message that matches nothing is still shown, as information. The tables
 * hold English keys, which the localizer translates when a result is returned.
 */
#include "Kit/TransientToastContent.h"

#include "Localization/Localizer.h"
#include "Localization/TranslationTable.h"

namespace zavo::TransientToastContent {

using namespace Qt::StringLiterals;

namespace {

// One line of the table as it is written below. buildOrdered() turns it into a pair of message and
// Message, so a Row lives only while the list is being built.
struct Row {
    // The text exactly as it is reported, an English sentence or an identifier such as
    // capture_busy. Punctuation counts: "Copy failed" is listed without a full stop, and the same
    // words with one would be a different message.
    QString message;
    QString presentation; // empty: the message itself
    Kind kind;
};

// Returns the table in the order its rows are written. The order has a meaning: the scan in
// presentation() stops at the first row with a matching spelling, so when two messages share a
// translation the earlier row decides the text and the kind.
const QList<std::pair<QString, Message>>& buildOrdered() {
    // The lambda runs once, on the first call, and C++ makes other threads wait until it is done.
    // Later calls return the same list, so references to it stay valid while the program runs.
    static const QList<std::pair<QString, Message>> ordered = [] {
        // Empty braces in the middle column keep the message as its own short text. An identifier
        // and the sentence for the same event have separate rows: capture_timeout and "Screen
        // capture timed out. Please try again." both give that sentence as a warning. A short text
        // that is passed in again needs a row too, as "Image copied. Paste it where you need it."
        // has, to keep its kind.
        const QList<Row> rows{
            {u"A document font is unavailable. A system font is being used."_s,
             u"Font unavailable. Using the system font."_s, Kind::information},
            {u"A preset with this name already exists."_s, {}, Kind::warning},
            {u"A screenshot is already in progress. Please wait."_s,
             u"Screenshot in progress. Finish or cancel it first."_s, Kind::information},
            {u"Add an annotation or sticker first."_s, {}, Kind::warning},
            {u"Apply or cancel the history edit first"_s, u"Apply or cancel the history edit first."_s,
             Kind::warning},
            {u"Clipboard history is updating. Please try quitting again in a moment."_s,
             u"Clipboard is updating. Quit again in a moment."_s, Kind::information},
            {u"Copy failed"_s, u"Copy failed. Try again."_s, Kind::warning},
            {u"Crop and Rotate are unavailable in archived desktop history."_s,
             u"Archived desktop history does not support cropping or rotation."_s, Kind::warning},
            {u"Disable a deletion to recover its object, then edit its creation or properties."_s,
             u"Disable the deletion first to edit this object."_s, Kind::warning},
            {u"Draft recovery could not be updated. Save your project manually."_s,
             u"Draft saving failed. Save the project manually."_s, Kind::warning},
            {u"Drafts cleared"_s, {}, Kind::success},
            {u"Enter a number from 1 to 1000000."_s, u"Use a number from 1 to 1,000,000."_s, Kind::warning},
            {u"Enter a valid preset name."_s, {}, Kind::warning},
            {u"Enter positive pixel dimensions"_s, u"Width and height must be positive pixel values."_s,
             Kind::warning},
            {u"Enter valid output pixel dimensions within the image safety limits."_s,
             u"Check the output dimensions and image size limit."_s, Kind::warning},
            {u"Finish composing text first"_s, u"Confirm the text you are composing first."_s, Kind::warning},
            {u"Finish or cancel the long screenshot first"_s,
             u"Finish or cancel the scrolling capture first."_s, Kind::information},
            {u"Finish the current input-method composition first."_s,
             u"Confirm the text you are composing first."_s, Kind::warning},
            {u"Future annotations will use this style. Existing objects were kept."_s,
             u"Default style updated. Existing objects are kept."_s, Kind::success},
            {u"History cleared"_s, {}, Kind::success},
            {u"Image copied"_s, u"Image copied. Paste it where you need it."_s, Kind::success},
            {u"Image copied and saved in clipboard history"_s,
             u"Image copied and added to clipboard history."_s, Kind::success},
            {u"Image copied. Clipboard history could not be saved."_s,
             u"Image copied, but clipboard history could not be saved."_s, Kind::warning},
            {u"Image copied. Clipboard history saving is paused."_s,
             u"Image copied. Clipboard history is paused."_s, Kind::information},
            {u"Invalid HEX color"_s, u"Enter a valid HEX color value."_s, Kind::warning},
            {u"Invalid output dimensions"_s, u"Output dimensions are invalid. Enter them again."_s,
             Kind::warning},
            {u"Invalid parameter"_s, u"Enter a valid parameter value."_s, Kind::warning},
            {u"Keep at least one app entry visible so you can return to the editor."_s,
             u"Keep at least one app entry visible."_s, Kind::warning},
            {u"Mosaic requires an image. Capture or open an image first."_s,
             u"Capture or open an image before using Mosaic."_s, Kind::warning},
            {u"No capture windows available"_s, {}, Kind::warning},
            {u"No free arrow number is available."_s, {}, Kind::warning},
            {u"No image on clipboard"_s, {}, Kind::warning},
            {u"No initial region is available for this task."_s,
             u"This task has no initial region to restore."_s, Kind::warning},
            {u"Project saved"_s, {}, Kind::success},
            {u"Project saved without the open text, which could not be added. Copy the text into a new document."_s,
             u"Project saved without the open text. Copy it into a new document."_s, Kind::warning},
            {u"Saving in progress"_s, {}, Kind::information},
            {u"Screen capture unavailable"_s,
             u"The screen could not be read. Check the display and try again."_s, Kind::warning},
            {u"Screen capture is available"_s, u"Screenshots can be taken now."_s, Kind::success},
            {u"Screenshot history could not be saved"_s, {}, Kind::warning},
            {u"Select a region again after the display configuration changes"_s,
             u"Display changed. Select the region again."_s, Kind::warning},
            {u"Select a window first"_s, {}, Kind::warning},
            {u"Some global shortcuts could not be registered. Open Settings to choose different keys."_s,
             u"Some shortcuts are unavailable. Change them in Settings."_s, Kind::warning},
            {u"The desktop changed. The prepared sticker was not added."_s,
             u"Desktop changed. Import the sticker again."_s, Kind::warning},
            {u"The document changed. The prepared result was not applied."_s,
             u"Document changed. Try the action again."_s, Kind::warning},
            {u"The image or project opened in the background. Find it in the Window menu."_s,
             u"Opened in the background. Find it in the Window menu."_s, Kind::information},
            {u"The next arrow will use the entered number. Existing arrows are kept."_s,
             u"Next arrow number set. Existing arrows are kept."_s, Kind::success},
            {u"The source changed. Recognize the current image again."_s,
             u"Image changed. Recognize the text again."_s, Kind::warning},
            {u"This history action has no editable object in a connected display."_s,
             u"No editable object for this step on a connected display."_s, Kind::warning},
            {u"This history action has no editable object in an archived display."_s,
             u"No editable object for this step in the archived display."_s, Kind::warning},
            {u"This image could not be decoded."_s, u"Image could not be opened. Check the file."_s,
             Kind::warning},
            {u"This number is reserved by another history object."_s,
             u"This number is already reserved. Choose another."_s, Kind::warning},
            {u"This preset no longer exists. Choose another preset."_s,
             u"Preset no longer exists. Choose another."_s, Kind::warning},
            {u"This scene has reached its object or resource limit. Save a project and start another document."_s,
             u"Resource limit reached. Save the project and start a new document."_s, Kind::warning},
            {u"Unable to complete"_s, u"Action could not be completed. Try again."_s, Kind::warning},
            {u"Use a clipboard capacity of 1–500 records and 1–200 MB."_s, {}, Kind::warning},
            {u"Wait for background tasks or cancel them before quitting."_s,
             u"Finish or cancel background tasks before quitting."_s, Kind::information},
            {u"capture_busy"_s, u"Screenshot in progress. Finish or cancel it first."_s, Kind::information},
            {u"capture_permission"_s, u"The screen could not be read. Check the display and try again."_s,
             Kind::warning},
            {u"The screen could not be read for a screenshot. You can still edit local images."_s,
             u"The screen could not be read. Check the display and try again."_s, Kind::warning},
            {u"capture_target_changed"_s,
             u"The capture target changed or is no longer available. Select it again."_s, Kind::warning},
            {u"The capture target changed or is no longer available. Select it again."_s, {}, Kind::warning},
            {u"capture_timeout"_s, u"Screen capture timed out. Please try again."_s, Kind::warning},
            {u"Screen capture timed out. Please try again."_s, {}, Kind::warning},
            {u"capture_failed"_s, u"The screenshot could not be captured."_s, Kind::warning},
            {u"The screenshot could not be captured."_s, {}, Kind::warning},
            {u"hotkey_registration_failed"_s, u"The shortcut could not be registered."_s, Kind::warning},
            {u"The shortcut could not be registered."_s, {}, Kind::warning},
            {u"hotkey_duplicate"_s, u"This shortcut is already assigned to another action."_s, Kind::warning},
            {u"This shortcut is already assigned to another action."_s, {}, Kind::warning},
            {u"hotkey_strong_modifiers"_s, u"Use Super or Ctrl, or Alt with an arrow or function key."_s,
             Kind::warning},
            {u"Press a combination with Super or Ctrl. Alt with an arrow or function key also works. Escape cancels; confirm to save."_s,
             u"Use Super or Ctrl, or Alt with an arrow or function key."_s, Kind::warning},
            {u"New edits replaced the later history steps."_s, {}, Kind::information},
            {u"History is full or this action cannot be applied. Existing history was preserved. Save the project and start a new document."_s,
             u"History action unavailable. Save the project and start a new document."_s, Kind::warning},
            {u"History is full. Save this project and start a new document."_s,
             u"History limit reached. Save the project and start a new document."_s, Kind::warning},
            {u"History is full. Existing records were preserved. Save this project and start a new document."_s,
             u"History limit reached. Save the project and start a new document."_s, Kind::warning},
            {u"History version limit reached. Existing versions were preserved. Save this project and start a new document."_s,
             u"History version limit reached. Save the project and start a new document."_s, Kind::warning},
            {u"This change would duplicate an arrow number. Renumber this version first."_s,
             {},
             Kind::warning},
            {u"Only crop actions have editable image parameters."_s, {}, Kind::warning},
            {u"Crop must fit inside its source image."_s, {}, Kind::warning},
            {u"The item could not be copied. Try again."_s, {}, Kind::warning},
            {u"The clipboard changed. Copy the saved item again."_s, {}, Kind::warning},
            {u"Clipboard images must be 20 MB or smaller."_s, {}, Kind::warning},
            {u"Clipboard saving was cancelled. Your input has been kept."_s, {}, Kind::information},
            {u"Existing clipboard records exceed the selected capacity. The previous records were kept; capacity was restored to 500 records / 200 MB."_s,
             u"Capacity too small. Records kept; restored 500 records / 200 MB."_s, Kind::warning},
            {u"Selected app defaults were restored. Active tasks and saved data were kept."_s,
             u"Selected defaults restored. Your tasks and saved data are kept."_s, Kind::success},
            {u"Image copied. Paste it where you need it."_s, {}, Kind::success},
            {u"HEX color copied. Paste it where you need it."_s, {}, Kind::success},
            {u"No image open"_s, {}, Kind::warning},
        };
        QList<std::pair<QString, Message>> list;
        list.reserve(rows.size());
        // The empty presentation is resolved here, once, so readers of the list find a usable key
        // in each entry: "Project saved" gets itself, "Copy failed" gets "Copy failed. Try again."
        for (const Row& row : rows)
            list.append({row.message,
                         Message{row.presentation.isEmpty() ? row.message : row.presentation, row.kind}});
        return list;
    }();
    return ordered;
}

// Brings text to NFC, where a letter and its combining mark become one code point if Unicode
// composes them: e followed by U+0301 becomes U+00E9. Without it, two texts that look the same
// could compare as different. Case and spaces still count.
QString canonical(const QString& text) {
    return text.normalized(QString::NormalizationForm_C);
}

// Compares the texts as a whole. Normalising costs extra work, so it waits until plain equality
// has failed.
bool sameText(const QString& left, const QString& right) {
    return left == right || canonical(left) == canonical(right);
}

// Messages that carry a value after a known sentence: the sentence, the separator, the short text.
struct PrefixRule {
    // English key of the sentence, without the separator. Its translations are added by
    // spellings() when the rule is tried.
    QString sentence;
    // Must follow the sentence directly for the rule to match, and is put back between the short
    // text and the value.
    QChar separator;
    // English key, translated before the value is appended. The value itself is not translated.
    QString shortText;
};

// Rules are tried in this order, and a match gives Kind::success whatever the rule, so a sentence
// that reports a problem does not belong here. The sentence about restored defaults is also a row
// of the table: alone it is found there, and with a line feed and more text after it, it is found
// here.
const QList<PrefixRule>& prefixRules() {
    static const QList<PrefixRule> rules{
        {u"Recoverable arrows were renumbered. Next number:"_s, u' ', u"Arrows renumbered. Next number:"_s},
        {u"Selected app defaults were restored. Active tasks and saved data were kept."_s, u'\n',
         u"Selected defaults restored. Your tasks and saved data are kept."_s},
    };
    return rules;
}

} // namespace

const QList<std::pair<QString, Message>>& orderedMessages() {
    return buildOrdered();
}

// The same entries keyed by message, for the exact lookup. QHash::insert replaces an existing
// value, so if a message were listed twice the last row would win here, while the scan in
// presentation() would use the first. Keep messages unique in the table.
const QHash<QString, Message>& messages() {
    static const QHash<QString, Message> map = [] {
        QHash<QString, Message> built;
        // Only the reported text becomes a key, not its translations, which is why presentation()
        // still needs the scan.
        for (const auto& [message, entry] : orderedMessages())
            built.insert(message, entry);
        return built;
    }();
    return map;
}

// The key comes first and is there even when the translation table does not have it, so the result
// holds either one text or three.
QStringList spellings(const QString& key) {
    if (const TranslationEntry* entry = TranslationTable::shared().find(key))
        return {key, entry->chinese, entry->thai};
    return {key};
}

// Returns at the first hit. For "Copy failed" the hash gives the key "Copy failed. Try again." and
// Kind::warning, and the localizer turns that key into the text to show.
Presentation presentation(const QString& message, const Localizer& localizer) {
    // A hit here avoids the scan, which looks up and compares up to three spellings for each row.
    if (const auto found = messages().constFind(message); found != messages().constEnd())
        return {localizer.string(found->key), found->kind};
    // Reached by translated sentences and by text whose code points differ from the table's. The
    // kind comes from the entry, so a translated warning stays a warning.
    for (const auto& [key, entry] : orderedMessages())
        for (const QString& spelling : spellings(key))
            if (sameText(spelling, message))
                return {localizer.string(entry.key), entry.kind};
    const QString canonicalMessage = canonical(message);
    // Comes after the table, so a complete known message is not split into sentence and value.
    for (const PrefixRule& rule : prefixRules()) {
        for (const QString& spelling : spellings(rule.sentence)) {
            // The value after the sentence is kept exactly as given whenever the sentence matches as is.
            const QString prefix = spelling + rule.separator;
            // For "Recoverable arrows were renumbered. Next number: 7" the prefix ends after the
            // space and mid() yields "7", so the toast reads "Arrows renumbered. Next number:" in
            // the user's language, a space and "7". The rule also matches when nothing follows the
            // separator; the value is then empty.
            if (message.startsWith(prefix))
                return {localizer.string(rule.shortText) + rule.separator + message.mid(prefix.size()),
                        Kind::success};
            // The same test for a sentence that arrives in another normal form. Normalising can
            // change the length, so the prefix is measured and the value cut in normalised text;
            // this length applied to the original message could cut in the wrong place. The value
            // comes out normalised as well.
            const QString canonicalPrefix = canonical(spelling) + rule.separator;
            if (canonicalMessage.startsWith(canonicalPrefix))
                return {localizer.string(rule.shortText) + rule.separator +
                            canonicalMessage.mid(canonicalPrefix.size()),
                        Kind::success};
        }
    }
    // An unknown message is itself used as the key and shown as information, so a new warning
    // needs a row in the table to look like one.
    return {localizer.string(message), Kind::information};
}

} // namespace zavo::TransientToastContent
