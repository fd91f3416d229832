#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace zavo::test {

// The folder of small committed files that show a fault.
inline QString fixturePath(const QString& name) {
    return QStringLiteral(ZAVO_FIXTURES_DIR "/") + name;
}

inline QByteArray readFixture(const QString& name) {
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString();
    return file.readAll();
}

// Runs `body` and returns the message of the exception of type E it throws; fails the test otherwise.
template <class E, class F> std::string messageOf(F&& body) {
    try {
        body();
    } catch (const E& error) {
        return error.what();
    } catch (const std::exception& other) {
        ADD_FAILURE() << "unexpected exception: " << other.what();
        return {};
    }
    ADD_FAILURE() << "no exception thrown";
    return {};
}

} // namespace zavo::test
