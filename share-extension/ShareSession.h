#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zavo {
class Localizer;
class OperationCancellation;
} // namespace zavo

namespace zavo::share {

class ShareWindow;

// One run of the share program: stages the shared items off the main thread while the window shows,
// then hands the staged files to the main program of the bundle that holds this program. Closing the
// window before the hand-off cancels the staging, which leaves nothing behind.
class ShareSession : public QObject {
    Q_OBJECT
public:
    // Starts `program` detached with `arguments`; false when it could not be started.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    struct Setup {
        QStringList items;
        QString root;
        // The share program's own executable, three folders below the application's bundle.
        QString executable;
        Launcher launch;
        std::function<void(int index, std::int64_t copied)> chunkCopied;
    };

    ShareSession(Setup setup, const Localizer& localizer, QObject* parent = nullptr);
    ~ShareSession() override;

    ShareWindow& window() { return *window_; }
    // Starts the share once; later calls do nothing.
    void start();
    bool isHandingOff() const { return handingOff_; }

    // The application bundle holding `executable` three folders up, when its name ends in ".app".
    static std::optional<QString> containingApplication(const QString& executable);

signals:
    // The share ended: 0 once the files were handed over, 1 otherwise.
    void finished(int status);

private:
    struct Outcome {
        QStringList staged;
        std::exception_ptr failure;
    };
    void staged(const Outcome& outcome);
    void windowClosed();
    void finish(int status);

    Setup setup_;
    std::unique_ptr<ShareWindow> window_;
    std::shared_ptr<OperationCancellation> cancellation_;
    QFutureWatcher<Outcome> transfer_;
    bool started_ = false;
    bool outcomeReceived_ = false;
    bool handingOff_ = false;
    bool ended_ = false;
};

} // namespace zavo::share
