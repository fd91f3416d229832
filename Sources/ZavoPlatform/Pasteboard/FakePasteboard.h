#pragma once

#include "Pasteboard/SystemPasteboard.h"

#include <QMap>
#include <functional>

namespace zavo::platform {

// A pasteboard held in memory, for tests: its contents are a map of formats, "text/plain" being the
// text. `refusesWrites` makes every write fail as a selection another client holds on to would;
// `onRead` runs before each read of a format's bytes or the text (a test changes the contents there).
class FakePasteboard : public Pasteboard {
public:
    std::int64_t changeCount() const override { return count; }
    QStringList formats() const override { return contents.keys(); }
    std::optional<QByteArray> data(const QString& format) const override {
        if (onRead)
            onRead();
        ++reads;
        const auto found = contents.constFind(format);
        return found == contents.cend() ? std::nullopt : std::optional<QByteArray>(*found);
    }
    std::optional<QString> text() const override {
        if (onRead)
            onRead();
        ++reads;
        const auto found = contents.constFind(QStringLiteral("text/plain"));
        return found == contents.cend() ? std::nullopt : std::optional<QString>(QString::fromUtf8(*found));
    }
    bool writePng(const QByteArray& png) override { return write({{QStringLiteral("image/png"), png}}); }
    bool writeText(const QString& text) override {
        return write({{QStringLiteral("text/plain"), text.toUtf8()}});
    }

    // Another program takes the selection with these contents.
    void offer(QMap<QString, QByteArray> offered) {
        contents = std::move(offered);
        ++count;
    }
    void offerText(const QString& text) { offer({{QStringLiteral("text/plain"), text.toUtf8()}}); }

    QMap<QString, QByteArray> contents;
    std::int64_t count = 0;
    bool refusesWrites = false;
    int writes = 0;
    mutable int reads = 0;
    std::function<void()> onRead;

private:
    bool write(QMap<QString, QByteArray> replacement) {
        ++writes;
        if (refusesWrites)
            return false;
        offer(std::move(replacement));
        return true;
    }
};

} // namespace zavo::platform
