#pragma once

#include "CoreError.h"
#include "HistoryAction.h"
#include "HistoryVersion.h"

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
        return error.message();
    } catch (const std::exception& other) {
        return std::string("unexpected: ") + other.what();
    }
    return "ok";
}

// Stable ids so that failures print readable values: uuid(1) is 00000000-0000-0000-0000-000000000001.
inline QUuid uuid(int n) {
    return QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

} // namespace zavo::test
