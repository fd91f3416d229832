/*
 * Checks how a later copy of the program passes its file list over a local socket to the copy
 * already listening in a shared folder. The message form is tested first through encode and decode
 * alone, then whole exchanges run between a listener on the main thread and a client on a second
 * thread. The main thread has to keep its event loop spinning during an exchange, or the listener
 * could not answer. The remaining tests cover what listen does with the folder and with a leftover
 * at the socket path.
 */
#include "Application/SingleInstance.h"
#include "AsyncTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace zavo::platform {
namespace {

// Hands files over from another thread while the listening side's event loop runs here.
bool handOverFromAnotherThread(const QString& folder, const QStringList& files) {
    // The client gets its own SingleInstance on its own thread and copies of the arguments, so the
    // two sides share only the folder path.
    auto done = std::async(std::launch::async, [folder, files] {
        SingleInstance later(folder);
        return later.handOver(files);
    });
    // Polling with a zero timeout keeps the event loop turning. Calling get straight away would
    // block this thread, and with it the listener that has to reply.
    test::spinUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return done.get();
}

TEST(SingleInstance, DecodesOnlyTheExpectedForm) {
    EXPECT_EQ(SingleInstance::decode(SingleInstance::encode({"/a b/ü.png", "/c.zavo"})),
              QStringList({"/a b/ü.png", "/c.zavo"}));
    // An empty list is a valid message and decodes to an empty list, which differs from the
    // missing value a malformed one gives.
    EXPECT_EQ(SingleInstance::decode(SingleInstance::encode({})), QStringList());
    // The accepted form is one line ended by a line feed, holding an object whose sole key is open
    // with a list of absolute paths. In the last row the path alone is a slash plus
    // maximumMessageBytes letters, one byte over the bound whatever its value.
    const struct {
        const char* name;
        QByteArray message;
    } malformed[] = {
        {"no line feed", R"({"open":["/a"]})"},
        {"two lines", "{\"open\":[\"/a\"]}\n{\"open\":[]}\n"},
        {"not JSON", "open /a\n"},
        {"array", "[\"/a\"]\n"},
        {"other key", "{\"close\":[\"/a\"]}\n"},
        {"extra key", "{\"open\":[],\"run\":\"rm\"}\n"},
        {"relative path", "{\"open\":[\"a.png\"]}\n"},
        {"empty path", "{\"open\":[\"\"]}\n"},
        {"number", "{\"open\":[5]}\n"},
        {"too large", "{\"open\":[\"/" + QByteArray(SingleInstance::maximumMessageBytes, 'a') + "\"]}\n"},
    };
    for (const auto& c : malformed) {
        SCOPED_TRACE(c.name);
        QString problem;
        EXPECT_FALSE(SingleInstance::decode(c.message, &problem).has_value());
        EXPECT_FALSE(problem.isEmpty());
    }
}

TEST(SingleInstance, LaterCopyHandsItsFilesToTheRunningOne) {
    test::ensureApplication();
    QTemporaryDir runtime;
    const QString folder = runtime.filePath("zavo.orvik.app");
    EXPECT_FALSE(handOverFromAnotherThread(folder, {"/x.png"})); // nobody listens yet

    SingleInstance first(folder);
    first.listen();
    QList<QStringList> received;
    QObject::connect(&first, &SingleInstance::filesReceived,
                     [&](const QStringList& files) { received.append(files); });
    EXPECT_TRUE(handOverFromAnotherThread(folder, {"/x.png", "/y z.png"}));
    ASSERT_TRUE(test::spinUntil([&] { return received.size() == 1; }, 3000));
    EXPECT_EQ(received[0], QStringList({"/x.png", "/y z.png"}));

    struct stat info {};
    // The mask drops the file type bits of st_mode, leaving the permissions: the folder is open to
    // its owner alone.
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(SingleInstance, MalformedMessageIsDroppedAndTheServerKeepsServing) {
    test::ensureApplication();
    QTemporaryDir runtime;
    const QString folder = runtime.filePath("zavo.orvik.app");
    SingleInstance first(folder);
    first.listen();
    QList<QStringList> received;
    QObject::connect(&first, &SingleInstance::filesReceived,
                     [&](const QStringList& files) { received.append(files); });

    // Writes to the socket directly, because handOver could not send a plain string where the list
    // belongs. The wait for disconnection ends when the server closes the connection or after
    // three seconds, and whatever was received by then is returned.
    auto rogue = std::async(std::launch::async, [path = first.socketPath()] {
        QLocalSocket socket;
        socket.connectToServer(path);
        socket.waitForConnected(3000);
        socket.write("{\"open\":\"/etc/passwd\"}\n");
        socket.waitForBytesWritten(3000);
        socket.waitForDisconnected(3000);
        return socket.readAll();
    });
    test::spinUntil([&] { return rogue.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_TRUE(rogue.get().isEmpty()); // no acknowledgement
    EXPECT_EQ(received.size(), 0);

    // A proper hand-over after the dropped message shows that the same listener still accepts
    // connections.
    EXPECT_TRUE(handOverFromAnotherThread(folder, {"/ok.png"}));
    ASSERT_TRUE(test::spinUntil([&] { return received.size() == 1; }, 3000));
}

TEST(SingleInstance, ReplacesWhatALostCopyLeftAtTheSocketPathWithoutFollowingIt) {
    test::ensureApplication();
    QTemporaryDir runtime;
    const QString folder = runtime.filePath("zavo.orvik.app");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder starts out as 0705, so the 0700 expected at the end can only come from listen
    // tightening an existing folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                      QFile::ExeOther);
    const QString target = runtime.filePath("precious.txt");
    QFile precious(target);
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.write("keep me");
    precious.close();

    for (const bool asLink : {true, false}) {
        SCOPED_TRACE(asLink ? "symbolic link" : "stale file");
        const QString path = folder + "/" + SingleInstance::socketName;
        // Clears what the first round left at the path before the second puts a plain file there.
        // In the first round there is nothing to remove, and the result is ignored.
        QFile::remove(path);
        if (asLink)
            ASSERT_TRUE(QFile::link(target, path));
        else
            ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
        SingleInstance first(folder);
        ASSERT_NO_THROW(first.listen());
        EXPECT_TRUE(first.isListening());
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        // Had listen written through the link, the text of the target would have changed.
        QFile check(target);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), "keep me");
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(SingleInstance, RefusesAFolderThatIsALinkOrRelative) {
    QTemporaryDir runtime;
    const QString elsewhere = runtime.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString linked = runtime.filePath("zavo.orvik.app");
    ASSERT_TRUE(QFile::link(elsewhere, linked));
    EXPECT_THROW(SingleInstance(linked).listen(), SingleInstanceError);
    EXPECT_THROW(SingleInstance("relative/zavo").listen(), SingleInstanceError);
    EXPECT_THROW(SingleInstance(linked).handOver({}), SingleInstanceError);
    // Neither listen nor handOver may create anything through the link, so its target is still
    // empty.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

} // namespace
} // namespace zavo::platform
