/*
 * Runs the built program in a desktop session of its own and works it from outside, through a
 * preferences file, key presses, the output folder and the clipboard. The preferences are written
 * before each start, then openAndPress() opens the picture and sends the export shortcut, and
 * waitForFile() polls for the result. The program has to be stopped before the next round, so that
 * a new start picks up the changed format.
 */
#include "E2EHarness.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);

// Preferences that export into `folder` in `format` without asking, as the settings would store them.
void writePreferences(const E2EHarness& session, const QString& folder, const QString& format) {
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    // The bookmark names the folder by path and also by device and inode, which is why the folder
    // must exist before this is called. A folder made later under the same path could have another
    // inode.
    const QByteArray bookmark = QStringLiteral(R"({"path":"%1","device":%2,"inode":%3})")
                                    .arg(QFileInfo(folder).canonicalFilePath())
                                    .arg(static_cast<qulonglong>(status.st_dev))
                                    .arg(static_cast<qulonglong>(status.st_ino))
                                    .toUtf8();
    // The bookmark is binary data in the store, so its JSON goes in as base64, which also avoids
    // quoting it inside the outer JSON.
    const QString text = QStringLiteral(R"({"version":1,"values":{)"
                                        R"("outputFolderEnabled":{"bool":true},)"
                                        R"("outputFolderBookmark":{"data":"%1"},)"
                                        R"("outputFormat":{"string":"%2"}}})")
                             .arg(QString::fromLatin1(bookmark.toBase64()), format);
    const QString configFolder = session.configHome() + "/zavo.orvik.app";
    ASSERT_TRUE(QDir().mkpath(configFolder));
    QFile file(configFolder + "/defaults.json");
    // Truncating replaces all stored values, so nothing that an earlier start kept in this file
    // carries over.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Waits for a file with `suffix` in `folder`; its path, or an empty text when none came.
QString waitForFile(const QString& folder, const QString& suffix, int timeoutMs = 15000) {
    // Looks about every 100 ms, so the default timeout allows 15000 / 100 = 150 tries.
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        // Without QDir::Hidden, a file whose name starts with a dot is passed over even if its
        // suffix matches.
        const QStringList names = QDir(folder).entryList({"*." + suffix}, QDir::Files);
        if (!names.isEmpty())
            return QDir(folder).filePath(names.constFirst());
        QThread::msleep(100);
    }
    return {};
}

// Starts the program on `picture`, focuses its document window and presses `keys` there.
QProcess* openAndPress(E2EHarness& session, const QString& picture, const QString& keys) {
    QProcess* zavo = session.start(program, {picture});
    const auto window = session.waitForWindow("^picture\\*? — Zavo$", 60000);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. The process is returned even without a window, so the caller can still print its
    // output.
    EXPECT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    if (!window)
        return zavo;
    // The key press goes to whichever window has the focus, so the focus must be settled first.
    // --sync waits for the change, and the pause gives the program time to handle it.
    session.xdotool({"windowfocus", "--sync", *window});
    QThread::msleep(300);
    session.xdotool({"key", keys});
    return zavo;
}

TEST(ImageExport, ExportsPngAndJpegAndCopiesAPngToTheClipboard) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QImage image(400, 300, QImage::Format_RGB32);
    // A plain, uneven colour: PNG is lossless, so the pasted pixel can be compared exactly, and
    // swapped red and blue would show. For JPEG, which is lossy, the size is compared instead.
    image.fill(QColor(200, 60, 40));
    const QString picture = session.home() + "/picture.png";
    ASSERT_TRUE(image.save(picture, "PNG"));
    const QString exports = session.home() + "/Exports";
    ASSERT_TRUE(QDir().mkpath(exports));

    // PNG into the fixed folder, then a copy of the same image.
    writePreferences(session, exports, "png");
    QProcess* zavo = openAndPress(session, picture, "ctrl+shift+e");
    const QString png = waitForFile(exports, "png");
    ASSERT_FALSE(png.isEmpty()) << session.output(zavo).toStdString();
    EXPECT_TRUE(QFileInfo(png).fileName().startsWith("Zavo-"));
    QImageReader pngReader(png);
    EXPECT_EQ(pngReader.format(), "png");
    EXPECT_EQ(pngReader.read().size(), QSize(400, 300));

    // Relies on the focus that openAndPress() gave the window.
    session.xdotool({"key", "ctrl+shift+c"});
    std::optional<QByteArray> copied;
    for (int i = 0; i < 50 && !copied; ++i) {
        // Read while the program still runs, because on X11 the clipboard's content is served by
        // the program that owns it. The loop gives it about 50 × 100 ms = 5 seconds.
        copied = session.clipboardData("image/png");
        if (!copied)
            QThread::msleep(100);
    }
    ASSERT_TRUE(copied.has_value()) << session.output(zavo).toStdString();
    const QImage pasted = QImage::fromData(*copied, "PNG");
    EXPECT_EQ(pasted.size(), QSize(400, 300));
    EXPECT_EQ(QColor(pasted.pixel(200, 150)), QColor(200, 60, 40));
    session.stop(zavo);

    // JPEG from a new start whose preferences name that format; nothing else lands in the folder.
    writePreferences(session, exports, "jpeg");
    zavo = openAndPress(session, picture, "ctrl+shift+e");
    const QString jpeg = waitForFile(exports, "jpg");
    ASSERT_FALSE(jpeg.isEmpty()) << session.output(zavo).toStdString();
    QImageReader jpegReader(jpeg);
    EXPECT_EQ(jpegReader.format(), "jpeg");
    EXPECT_EQ(jpegReader.read().size(), QSize(400, 300));
    // One PNG and one JPEG. Hidden files count as well, so neither the clipboard copy nor a
    // temporary file may have left anything here.
    EXPECT_EQ(QDir(exports).entryList(QDir::Files | QDir::Hidden).size(), 2);
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test
