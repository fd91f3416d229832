/*
 * Holds the bundle fingerprint to a byte layout rebuilt by hand, and checks what changes it, what
 * it ignores and when it fails. The fixture builds a small bundle whose names expose the sort
 * order, plus a signature folder and a symbolic link. Tests alter that bundle through write and
 * link and compute the fingerprint again, comparing the text or the kind of the error. Pipes serve
 * twice: inside the bundle as an entry that must not block, and outside it as a file whose
 * delivery a test can time. Plain file digests are checked on their own at the end.
 */
#include "Foundation/OperationCancellation.h"
#include "Foundation/PlatformError.h"
#include "Foundation/Sha256.h"
#include "Update/AppPayloadFingerprint.h"
#include "Update/AppUpdateError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace zavo;

namespace {

class AppPayloadFingerprintTests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        root = folder.filePath(QStringLiteral("Zavo.app"));
        write("Contents/Info.json", R"({"CFBundleIdentifier":"zavo.orvik.app","CFBundleVersion":"5"})");
        write("Contents/A-b", "dash");
        write("Contents/A/b", "slash");
        write("Contents/Z", "");
        write("Contents/a", "lower");
        write(".hidden", "h");
        // This file has no record in the expected stream below, which is how the tests show that
        // the signature folder is left out.
        write("Contents/_CodeSignature/CodeResources", "signature");
        link("A/b", "Contents/link");
    }

    // Creates the parent folders first, so the first call also creates the bundle root. Writing to
    // an existing path replaces its contents.
    void write(const QString& relative, const QByteArray& bytes) {
        const QString path = root + '/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    void link(const char* target, const QString& relative) {
        ASSERT_EQ(::symlink(target, QFile::encodeName(root + '/' + relative).constData()), 0);
    }
    std::string fingerprint(const OperationCancellation* token = nullptr) const {
        return AppPayloadFingerprint::bundle(root, token);
    }
    // ADD_FAILURE records the failure and carries on, so a value must still be returned. The
    // callers expect invalidBundle, so unexpectedHTTP makes their comparison fail as well.
    AppUpdateError::Kind failureOf() const {
        try {
            fingerprint();
        } catch (const AppUpdateError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "no failure";
        return AppUpdateError::Kind::unexpectedHTTP;
    }

    QTemporaryDir folder;
    QString root;
};

// The stream written out by hand from the published layout.
void appendRecord(std::string& stream, char kind, const std::string& path, const std::string& content) {
    // Eight bytes, most significant first: 300 is 0x012C and becomes six zero bytes, then 0x01 and
    // 0x2C.
    auto length = [&stream](std::uint64_t value) {
        for (int shift = 56; shift >= 0; shift -= 8)
            stream += static_cast<char>((value >> shift) & 0xff);
    };
    stream += kind;
    length(path.size());
    stream += path;
    // The content enters as its length and its raw 32-byte digest, not as itself. A record is
    // therefore 49 bytes plus the path: 56 for ".hidden".
    length(content.size());
    const auto digest = Sha256::raw(content.data(), content.size());
    stream.append(reinterpret_cast<const char*>(digest.data()), digest.size());
}

} // namespace

TEST_F(AppPayloadFingerprintTests, MatchesThePublishedByteLayout) {
    std::string stream = "zavo.app-payload.v1\n";
    // Bytewise order: "." before capitals, "A-b" before "A/b" (0x2D < 0x2F), capitals before lower case.
    appendRecord(stream, 'F', ".hidden", "h");
    // The order holds for whole relative paths, not folder by folder. A walk that sorted the names
    // in Contents would meet "A" before "A-b" and emit these two records the wrong way round.
    appendRecord(stream, 'F', "Contents/A-b", "dash");
    appendRecord(stream, 'F', "Contents/A/b", "slash");
    appendRecord(stream, 'F', "Contents/Info.json",
                 R"({"CFBundleIdentifier":"zavo.orvik.app","CFBundleVersion":"5"})");
    appendRecord(stream, 'F', "Contents/Z", "");
    appendRecord(stream, 'F', "Contents/a", "lower");
    // A link is recorded by its target text, "A/b", under its own kind letter. The contents of the
    // file it leads to, "slash", play no part in this record.
    appendRecord(stream, 'L', "Contents/link", "A/b");
    EXPECT_EQ(fingerprint(), Sha256::hex(stream.data(), stream.size()));
}

TEST_F(AppPayloadFingerprintTests, OnlyContentsChangeTheFingerprint) {
    const std::string before = fingerprint();
    // These steps pile up before one comparison: a changed signature file, a new file below the
    // signature folder, an empty folder and a changed file mode. None of them may reach the
    // fingerprint.
    write("Contents/_CodeSignature/CodeResources", "another signature");
    QDir(root).mkpath(QStringLiteral("Contents/_CodeSignature/Deeper"));
    write("Contents/_CodeSignature/Deeper/x", "x");
    QDir(root).mkpath(QStringLiteral("Contents/Empty/Folder"));
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/Contents/a").constData(), 0700), 0);
    EXPECT_EQ(fingerprint(), before);

    // Same length as "lower", so only the digest in the record can tell the two apart.
    write("Contents/a", "lowex");
    const std::string changedFile = fingerprint();
    EXPECT_NE(changedFile, before);

    // symlink fails on a name that exists, so the old link goes first. The new target is again
    // three characters long, and comparing with changedFile rather than before isolates the effect
    // of the link.
    ASSERT_EQ(::unlink(QFile::encodeName(root + "/Contents/link").constData()), 0);
    link("A-b", "Contents/link");
    EXPECT_NE(fingerprint(), changedFile);
}

TEST_F(AppPayloadFingerprintTests, RefusesBundlesItCannotIdentify) {
    write("Contents/Info.json", R"({"CFBundleIdentifier":"zavo.orvik.other"})");
    EXPECT_EQ(failureOf(), AppUpdateError::Kind::invalidBundle);
    // 262,147 bytes in all, above the bound for Info.json. The wrong identifier, the oversized
    // file and the missing one are reported as the same kind.
    write("Contents/Info.json", QByteArray(262145, ' ') + "{}");
    EXPECT_EQ(failureOf(), AppUpdateError::Kind::invalidBundle);
    QFile::remove(root + "/Contents/Info.json");
    EXPECT_EQ(failureOf(), AppUpdateError::Kind::invalidBundle);
}

TEST_F(AppPayloadFingerprintTests, APipeInTheBundleFailsInsteadOfBlocking) {
    // The pipe has no writer, so a plain blocking open for reading would wait without end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/Contents/pipe").constData(), 0600), 0);
    EXPECT_EQ(failureOf(), AppUpdateError::Kind::invalidBundle);
    // One under the signature folder is never opened.
    ASSERT_EQ(::rename(QFile::encodeName(root + "/Contents/pipe").constData(),
                       QFile::encodeName(root + "/Contents/_CodeSignature/pipe").constData()),
              0);
    EXPECT_NO_THROW(fingerprint());
}

TEST_F(AppPayloadFingerprintTests, CancellationEndsTheWork) {
    OperationCancellation cancelled;
    cancelled.cancel();
    EXPECT_THROW(fingerprint(&cancelled), CancellationError);

    // A file fed in two pieces with the cancel in between ends after the first piece.
    const QByteArray pipe = QFile::encodeName(folder.filePath(QStringLiteral("feed")));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    OperationCancellation token;
    // The reader stops early; the writer's last piece then meets a closed pipe.
    ::signal(SIGPIPE, SIG_IGN);
    // The flush matters: without it the first piece could still sit in QFile's buffer when the
    // cancel comes. The thread uses token by reference, so it must be joined before token goes out
    // of scope; EXPECT_THROW, unlike ASSERT_THROW, lets the test reach that join after a mismatch.
    std::thread writer([&] {
        QFile file(QString::fromLocal8Bit(pipe));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QByteArray(4096, 'x'));
        file.flush();
        token.cancel();
        file.write(QByteArray(4096, 'y'));
    });
    EXPECT_THROW(AppPayloadFingerprint::sha256(QString::fromLocal8Bit(pipe), &token), CancellationError);
    writer.join();
}

TEST(AppPayloadFileDigestTests, CountsAndHashesAFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("package"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 2,097,155 bytes: three more than two full mebibytes, so reading in blocks of a power of two
    // ends with a short block that must still be counted and hashed.
    const QByteArray bytes(2 * 1048576 + 3, 'q');
    file.write(bytes);
    // Closing flushes the buffered bytes, so the digest below sees the complete file.
    file.close();
    const auto digest = AppPayloadFingerprint::sha256(path);
    EXPECT_EQ(digest.bytes, bytes.size());
    EXPECT_EQ(digest.sha256, Sha256::hex(bytes));
    EXPECT_THROW(AppPayloadFingerprint::sha256(folder.filePath(QStringLiteral("nothing"))), PlatformError);
}
