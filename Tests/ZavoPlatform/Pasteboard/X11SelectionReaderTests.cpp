/*
 * Reads the clipboard of a private X server and compares the result with the bytes xclip was
 * given. Each test starts its own server, offers known bytes through a separate process and reads
 * them back with X11SelectionReader, so the user's real clipboard is not involved. Size, limit and
 * a missing owner or display are varied.
 */
#include "Pasteboard/X11SelectionReader.h"
#include "PrivateXServer.h"

#include <QByteArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zavo::platform {
namespace {

// A private X server for one test, and xclip as the other program that owns the CLIPBOARD selection.
// Only the server this fixture started is stopped; xclip's owner ends with it.
class SelectionReading : public ::testing::Test {
protected:
    // Skipping or failing here also keeps the test body from running, so display_ is set whenever
    // a test reads from it.
    void SetUp() override {
        if (!test::PrivateXServer::installed() ||
            QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
            GTEST_SKIP() << "Xvfb or xclip is not installed";
        const auto display = server_.start("320x200x24");
        ASSERT_TRUE(display.has_value()) << "Xvfb did not start";
        display_ = QByteArray::fromStdString(*display);
    }

    // xclip takes the selection with `bytes` as `target` and leaves a child that serves it.
    void offer(const QByteArray& bytes, const QString& target) {
        // The assertions in this helper return from the helper only; after a failure the calling
        // test goes on to its own checks.
        const QString path = folder_.filePath(QStringLiteral("offered"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-display"), QString::fromLatin1(display_), QStringLiteral("-selection"),
                     QStringLiteral("clipboard"), QStringLiteral("-t"), target, QStringLiteral("-i"), path});
        ASSERT_TRUE(xclip.waitForFinished(5000));
        ASSERT_EQ(xclip.exitCode(), 0);
        // xclip's parent leaves before its child's claim on the selection has reached the server.
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Only the size is compared, which is enough to tell the new offer from the previous
            // one as long as two offers in a row differ in length. The hundred pauses of 20 ms add
            // up to 2 seconds.
            const std::optional<QByteArray> served =
                X11SelectionReader::read(display_, "CLIPBOARD", target.toUtf8(), 1 << 30, 3000).data;
            if (served && served->size() == bytes.size())
                return;
            QThread::msleep(20);
        }
        FAIL() << "xclip did not take the selection";
    }

    X11SelectionReader::Result readSelection(const QByteArray& target, qsizetype limit = 1 << 30) {
        return X11SelectionReader::read(display_, "CLIPBOARD", target, limit, 3000);
    }

    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    static QByteArray noise(qsizetype size) {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator generator(7);
        for (char& byte : bytes)
            byte = static_cast<char>(generator.generate());
        return bytes;
    }

    QByteArray display_;
    test::PrivateXServer server_;
    QTemporaryDir folder_;
};

TEST_F(SelectionReading, ReadsSmallAndIncrementalTransfersWhole) {
    // Past a few hundred kilobytes the owner hands the bytes over in chunks.
    for (const qsizetype size : {qsizetype(1000), qsizetype(6 << 20)}) {
        const QByteArray bytes = noise(size);
        offer(bytes, QStringLiteral("image/png"));
        const X11SelectionReader::Result result = readSelection("image/png");
        EXPECT_TRUE(result.connected);
        ASSERT_TRUE(result.data.has_value()) << size;
        EXPECT_EQ(result.data->size(), size);
        // Compared as a bool, so that a mismatch does not print megabytes of noise.
        EXPECT_TRUE(*result.data == bytes) << size;
    }
}

// The reader returns one byte more than the limit, by which a caller can tell cut data from data
// that just fits. For 1000 bytes the limit is 333 and 334 bytes come back.
TEST_F(SelectionReading, StopsJustPastTheLimit) {
    for (const qsizetype size : {qsizetype(1000), qsizetype(6 << 20)}) {
        const QByteArray bytes = noise(size);
        offer(bytes, QStringLiteral("image/png"));
        const qsizetype limit = size / 3;
        const X11SelectionReader::Result result = readSelection("image/png", limit);
        ASSERT_TRUE(result.data.has_value()) << size;
        EXPECT_EQ(result.data->size(), limit + 1);
        EXPECT_TRUE(*result.data == bytes.left(limit + 1)) << size;
    }
}

// Separates two kinds of nothing: a server that answers but has no owner for the selection counts
// as connected, a display that cannot be reached does not.
TEST_F(SelectionReading, NothingForASelectionWithoutOwnerOrWithoutDisplay) {
    const X11SelectionReader::Result unowned = readSelection("image/png");
    EXPECT_TRUE(unowned.connected);
    EXPECT_FALSE(unowned.data.has_value());

    const X11SelectionReader::Result nowhere =
        X11SelectionReader::read(":" + QByteArray::number(65000), "CLIPBOARD", "image/png", 100, 1000);
    EXPECT_FALSE(nowhere.connected);
    EXPECT_FALSE(nowhere.data.has_value());
}

} // namespace
} // namespace zavo::platform
