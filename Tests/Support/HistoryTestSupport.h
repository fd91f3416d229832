/*
 * Builds the small values history tests need, from marks and PNG bytes up to mutations, actions
 * and versions, with ids made from a plain integer so that repeated calls agree. The pieces nest:
 * a mutation goes into an action's list, and a version refers to actions by id alone. All ids
 * share one number space, so a mark and an action built with the same number have equal ids.
 */
#pragma once

#include "Document/Mark.h"
#include "Document/Sticker.h"
#include "Foundation/CoreError.h"
#include "History/ActionHistoryJournal.h"
#include "History/HistoryAction.h"
#include "History/HistoryVersion.h"

#include <QBuffer>
#include <QImage>
#include <QUuid>
#include <string>

namespace zavo::test {

// What `body` fails with, in a form a table can hold: the reason of CoreError::invalidProject,
// "tooLarge" for CoreError::tooLarge, "ok" when nothing is thrown.
template <class F> std::string failureOf(F&& body) {
    try {
        body();
    } catch (const CoreError& error) {
        if (error.kind() == CoreError::Kind::invalidProject)
            return error.text();
        if (error.kind() == CoreError::Kind::tooLarge)
            return "tooLarge";
        // Other kinds give their message, and the prefix below marks a standard exception.
        // Anything else thrown passes through to the test.
        return error.message();
    } catch (const std::exception& other) {
        return std::string("unexpected: ") + other.what();
    }
    return "ok";
}

// Stable ids so that failures print readable values: uuid(1) is 00000000-0000-0000-0000-000000000001.
inline QUuid uuid(int n) {
    // The number is padded in decimal, so uuid(10) ends in 10, not 0a. A negative number would put
    // a minus sign in the text and yield a null id.
    return QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline InkStyle plainStyle() {
    return InkStyle(InkColor(0, 0, 0, 1), 2, 16, false, QStringLiteral("Helvetica"));
}

inline Mark numberMark(std::int64_t number, const QUuid& id) {
    Mark mark(Tool::number, {Point{10, 10}}, QString(), plainStyle(), number);
    mark.id = id;
    return mark;
}

inline QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The image is written through the buffer into `bytes`. A null image writes nothing, so the
    // result is then empty.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QByteArray smallPng(QRgb colour = 0xff336699) {
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(colour);
    return pngOf(image);
}

// A short pen stroke from `at` with a fixed id.
inline Mark pen(int id, Point at) {
    Mark mark(Tool::pen, {at, at + Point{5, 5}}, QString(), plainStyle(), 1);
    mark.id = uuid(id);
    return mark;
}

// A patch of `properties` of one fixed object.
inline HistoryMutation patchOf(HistoryMutation::Kind kind, QList<HistoryPropertyPatch> properties) {
    HistoryMutation mutation;
    mutation.kind = kind;
    // To patch a mark made here, give it the same id, as pen(99, at) does.
    mutation.objectID = uuid(99);
    mutation.properties = std::move(properties);
    return mutation;
}

inline HistoryMutation creation(const Mark& mark) {
    HistoryMutation mutation;
    mutation.kind = HistoryMutation::Kind::createMark;
    mutation.objectID = mark.id;
    // The payload is a snapshot: later changes to the mark do not reach the mutation.
    mutation.payload = json::dumpBytes(mark.toJson());
    return mutation;
}

inline HistoryMutation creation(const Sticker& sticker) {
    HistoryMutation mutation;
    mutation.kind = HistoryMutation::Kind::createSticker;
    mutation.objectID = sticker.id;
    mutation.payload = json::dumpBytes(sticker.toJson());
    return mutation;
}

inline HistoryMutation globalsPatch(QList<std::string> path, std::optional<QByteArray> value) {
    HistoryMutation mutation;
    mutation.kind = HistoryMutation::Kind::globals;
    // An absent value stays distinct from a present but empty one.
    mutation.properties.append(HistoryPropertyPatch{std::move(path), std::move(value)});
    return mutation;
}

inline HistoryAction action(int id, QList<HistoryMutation> mutations = {}) {
    HistoryAction result;
    result.id = uuid(id);
    result.name = "Action " + std::to_string(id);
    // Dates rise with the id: action(3) is dated 103, action(4) 104.
    result.date = Date{100.0 + id};
    result.mutations = std::move(mutations);
    return result;
}

// Nothing checks that `disabled` is a subset of `actionIDs`.
inline HistoryVersion version(int id, QList<QUuid> actionIDs = {}, std::set<QUuid> disabled = {}) {
    return HistoryVersion{uuid(id), "V" + std::to_string(id), std::move(actionIDs), std::move(disabled)};
}

} // namespace zavo::test

namespace zavo {

// Reaches the journal's read-only lists, to build journals no operation would produce.
struct ActionHistoryJournalTestAccess {
    // These return references into the journal itself, so a write takes effect at once and
    // unchecked, and the journal must outlive them.
    static QList<HistoryAction>& actions(ActionHistoryJournal& journal) { return journal.actions_; }
    static QList<HistoryVersion>& versions(ActionHistoryJournal& journal) { return journal.versions_; }
    static QUuid& currentVersionID(ActionHistoryJournal& journal) { return journal.currentVersionID_; }
};

} // namespace zavo
