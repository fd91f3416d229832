#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace zavo::platform {

// The CLIPBOARD selection as the clipboard history sees it; tests hand in a fake.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // Counts every change of the selection, ours included.
    virtual std::int64_t changeCount() const = 0;
    // The formats the current owner offers.
    virtual QStringList formats() const = 0;
    // The bytes of one format; none when the owner does not offer it (or never answered).
    virtual std::optional<QByteArray> data(const QString& format) const = 0;
    // The same bytes handed to `done` on the calling thread, unless `context` is gone by then; where the
    // platform can, the transfer runs on another thread and the caller's events go on meanwhile. A
    // transfer may stop once it passes `limit` bytes, handing over more than `limit` of them.
    virtual void readData(const QString& format, qsizetype /*limit*/, QObject* /*context*/,
                          std::function<void(std::optional<QByteArray>)> done) const {
        done(data(format));
    }
    virtual std::optional<QString> text() const = 0;
    // Replace the contents in one step; false, leaving the previous contents, when refused.
    virtual bool writePng(const QByteArray& png) = 0;
    virtual bool writeText(const QString& text) = 0;
};

// The CLIPBOARD selection with a change count of our own, bumped on every change of it (never of
// PRIMARY, which changes with every text selection).
class SystemPasteboard : public QObject, public Pasteboard {
    Q_OBJECT
public:
    explicit SystemPasteboard(QObject* parent = nullptr);

    std::int64_t changeCount() const override { return changeCount_; }
    QStringList formats() const override;
    std::optional<QByteArray> data(const QString& format) const override;
    // Reads another program's selection over an X connection of its own on a worker thread.
    void readData(const QString& format, qsizetype limit, QObject* context,
                  std::function<void(std::optional<QByteArray>)> done) const override;
    std::optional<QString> text() const override;
    // Builds the whole new contents first and hands them over in one step, so a failure never leaves
    // the pasteboard emptied. False for bytes that are not a PNG image or when the selection could not
    // be taken.
    bool writePng(const QByteArray& png) override;
    bool writeText(const QString& text) override;

    static bool looksLikePng(const QByteArray& bytes);

signals:
    // The selection changed, told as soon as the window system tells it.
    void changed();

private:
    std::int64_t changeCount_ = 0;
};

} // namespace zavo::platform
