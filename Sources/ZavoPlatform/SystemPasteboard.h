#pragma once

#include <QByteArray>
#include <QObject>
#include <cstdint>

namespace zavo::platform {

// The CLIPBOARD selection with a change count of our own, bumped on every change of it (never of
// PRIMARY, which changes with every text selection).
class SystemPasteboard : public QObject {
    Q_OBJECT
public:
    explicit SystemPasteboard(QObject* parent = nullptr);

    std::int64_t changeCount() const { return changeCount_; }
    // Builds the whole new contents first and hands them over in one step, so a failure never leaves
    // the pasteboard emptied. False for bytes that are not a PNG image or when the selection could not
    // be taken.
    bool writePng(const QByteArray& png);

    static bool looksLikePng(const QByteArray& bytes);

private:
    std::int64_t changeCount_ = 0;
};

} // namespace zavo::platform
