#pragma once

#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <csignal>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zavo::test {

// An Xvfb of one test's own, on a free display found through -displayfd. Only the server started here is
// stopped, when the object goes.
class PrivateXServer {
public:
    PrivateXServer() = default;
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    ~PrivateXServer() { stop(); }

    static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

    // The display's name (":N"), or nothing when the server did not start.
    std::optional<std::string> start(const char* screen) {
        const QByteArray path = QStandardPaths::findExecutable(QStringLiteral("Xvfb")).toLocal8Bit();
        int pipeFds[2];
        if (path.isEmpty() || pipe(pipeFds) != 0)
            return std::nullopt;
        server_ = fork();
        if (server_ < 0)
            return std::nullopt;
        if (server_ == 0) {
            // The read end may itself be descriptor 3; dup2 then replaces it.
            if (pipeFds[0] != 3)
                close(pipeFds[0]);
            dup2(pipeFds[1], 3);
            // -noreset: the server would reset when its last client leaves and refuse the next one
            // meanwhile.
            execl(path.constData(), "Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", screen,
                  "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        std::string number;
        char byte = 0;
        while (read(pipeFds[0], &byte, 1) == 1 && byte != '\n')
            number.push_back(byte);
        close(pipeFds[0]);
        if (number.empty())
            return std::nullopt;
        return ":" + number;
    }

    void stop() {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
            server_ = 0;
        }
    }

private:
    pid_t server_ = 0;
};

} // namespace zavo::test
