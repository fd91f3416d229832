/*
 * Turns the difference between two states of a mark, a sticker or the globals into a list of
 * property patches, and applies such a list to a JSON record. Both directions work on a generic
 * tree with sorted keys, made by a round trip through text. A patch holds a path and the new value
 * as text, or no value where the property is gone. Points and frames bypass the patches and travel
 * as typed old and new values in the mutation.
 */
#include "Document/Mark.h"
#include "Document/Sticker.h"
#include "History/ActionHistoryJournal.h"

#include <algorithm>

namespace zavo {

namespace {

constexpr std::string_view invalidValue = "invalid history property value";

// Values compare by their text, so both sides of a comparison must be written alike: compact, keys sorted
// (the dictionary's own order), numbers in their shortest exact form.
std::string valueText(const ActionHistoryJournal::PropertyDictionary& value) {
    return value.dump();
}

// Descends only where both sides hold an object; anything else, arrays included, is recorded
// whole. From {"a":1,"b":{"x":1,"y":2}} to {"b":{"x":1,"y":3},"c":4} it records the removal of a,
// then b/y as 3, then c as 4.
void appendPatches(const ActionHistoryJournal::PropertyDictionary& older,
                   const ActionHistoryJournal::PropertyDictionary& newer, QList<std::string>& path,
                   QList<HistoryPropertyPatch>& result) {
    // Both trees keep their keys sorted by byte, which for UTF-8 is the order of code points; walking the
    // two in step visits the union of their keys in that order.
    auto o = older.begin();
    auto n = newer.begin();
    while (o != older.end() || n != newer.end()) {
        // The smaller key is taken alone and equal keys are taken together, so at least one side
        // advances each round. The end checks come first because an iterator at the end has no key
        // to read.
        const bool takeOld = n == newer.end() || (o != older.end() && o.key() <= n.key());
        const bool takeNew = o == older.end() || (n != newer.end() && n.key() <= o.key());
        const std::string& key = takeOld ? o.key() : n.key();
        path.append(key);
        if (takeOld && takeNew && o->is_object() && n->is_object()) {
            appendPatches(*o, *n, path, result);
        } else if (!takeNew) {
            result.append(HistoryPropertyPatch{path, std::nullopt});
        } else {
            const std::string text = valueText(*n);
            if (!takeOld || valueText(*o) != text)
                result.append(HistoryPropertyPatch{path, QByteArray::fromStdString(text)});
        }
        // The path is shared by the whole recursion, so each key must be taken off again before
        // the next one is visited.
        path.removeLast();
        if (takeOld)
            ++o;
        if (takeNew)
            ++n;
    }
}

} // namespace

ActionHistoryJournal::PropertyDictionary ActionHistoryJournal::dictionaryOf(const Json& form) {
    if (!form.is_object())
        throw CoreError::invalidProject("expected an object property record");
    // The text round trip gives the generic tree, with the keys in sorted order.
    return PropertyDictionary::parse(form.dump());
}

// Equal records give an empty list. The prefix is put before every path, for records that sit
// inside a larger one.
QList<HistoryPropertyPatch> ActionHistoryJournal::patches(const PropertyDictionary& older,
                                                          const PropertyDictionary& newer,
                                                          const QList<std::string>& prefix) {
    if (!older.is_object() || !newer.is_object())
        throw CoreError::invalidProject("expected an object property record");
    QList<HistoryPropertyPatch> result;
    QList<std::string> path = prefix;
    appendPatches(older, newer, path, result);
    return result;
}

// Sets the value at the path, or erases the key there when no value is given. An empty path
// changes nothing.
void ActionHistoryJournal::set(std::span<const std::string> path, std::optional<PropertyDictionary> value,
                               PropertyDictionary& dictionary) {
    if (path.empty())
        return;
    const std::string& key = path.front();
    if (path.size() == 1) {
        if (value)
            dictionary[key] = std::move(*value);
        else
            dictionary.erase(key);
        return;
    }
    // A missing or non-object parent is replaced by an empty object: setting a/b to 1 in {"a":5}
    // gives {"a":{"b":1}}. An existing object is moved out, changed and put back, which keeps its
    // other keys.
    PropertyDictionary child = PropertyDictionary::object();
    if (const auto it = dictionary.find(key); it != dictionary.end() && it->is_object())
        child = std::move(*it);
    set(path.subspan(1), std::move(value), child);
    dictionary[key] = std::move(child);
}

// Patches are applied in list order, so the later of two with the same path wins. The given form
// is left unchanged; the result is built from a copy.
Json ActionHistoryJournal::applyingTo(const QList<HistoryPropertyPatch>& patches, const Json& form) {
    PropertyDictionary dictionary = dictionaryOf(form);
    for (const auto& patch : patches) {
        std::optional<PropertyDictionary> value;
        if (patch.value) {
            // The shared reader bounds nesting; the tree is then taken over with sorted keys.
            const Json parsed = json::parse(*patch.value, invalidValue);
            value = PropertyDictionary::parse(parsed.dump());
        }
        set(std::span<const std::string>(patch.path.data(), static_cast<std::size_t>(patch.path.size())),
            std::move(value), dictionary);
    }
    return json::parse(dictionary.dump(), "malformed history property record");
}

namespace {

// The key is dropped from both trees before they are compared, so neither a change of it nor its
// presence on one side yields a patch.
template <class Object>
QList<HistoryPropertyPatch> patchesWithout(const Object& older, const Object& newer, const char* key) {
    auto o = ActionHistoryJournal::dictionary(older);
    auto n = ActionHistoryJournal::dictionary(newer);
    o.erase(key);
    n.erase(key);
    return ActionHistoryJournal::patches(o, n);
}

} // namespace

// Expects two states of the same mark, as the id is taken from the newer one. The points are
// stored only if they differ, both old and new; a mark that was merely moved may thus have no
// property patches at all.
HistoryMutation ActionHistoryJournal::patchMutation(const Mark& older, const Mark& newer) {
    HistoryMutation mutation;
    mutation.kind = HistoryMutation::Kind::patchMark;
    mutation.objectID = newer.id;
    mutation.properties = patchesWithout(older, newer, "points");
    if (older.points != newer.points) {
        mutation.oldPoints = older.points;
        mutation.newPoints = newer.points;
    }
    return mutation;
}

// Treats the frame as the overload for marks treats the points.
HistoryMutation ActionHistoryJournal::patchMutation(const Sticker& older, const Sticker& newer) {
    HistoryMutation mutation;
    mutation.kind = HistoryMutation::Kind::patchSticker;
    mutation.objectID = newer.id;
    mutation.properties = patchesWithout(older, newer, "frame");
    if (older.frame != newer.frame) {
        mutation.oldFrame = older.frame;
        mutation.newFrame = newer.frame;
    }
    return mutation;
}

// If both sides have an image frame and its width or placement differs, both properties are
// recorded, even when one is unchanged. For a width going from 100 to 200, the comparison yields
// only imageFrame/width, and the loop adds imageFrame/placement with its newer value.
QList<HistoryPropertyPatch> ActionHistoryJournal::globalsPatches(const Globals& older, const Globals& newer) {
    QList<HistoryPropertyPatch> result = patches(dictionary(older), dictionary(newer));
    if (!older.imageFrame || !newer.imageFrame ||
        (older.imageFrame->width == newer.imageFrame->width &&
         older.imageFrame->placement == newer.imageFrame->placement))
        return result;
    const auto frame = dictionary(*newer.imageFrame);
    for (const char* key : {"width", "placement"}) {
        const QList<std::string> path{"imageFrame", key};
        // The comparison has already listed the property that changed, so only the one it left out
        // is added, after the sorted patches.
        const bool present =
            std::any_of(result.begin(), result.end(),
                        [&](const HistoryPropertyPatch& patch) { return patch.path == path; });
        if (!present)
            result.append(HistoryPropertyPatch{path, QByteArray::fromStdString(valueText(frame.at(key)))});
    }
    return result;
}

} // namespace zavo
