/*
 * Turns a path into document content. An image path goes straight to the decoder; a project path
 * goes through the project store, whose snapshot is then moved into the result.
 */
#include "Shell/DocumentLoading.h"

#include "Foundation/OperationCancellation.h"
#include "Rendering/SceneRenderer.h"
#include "Storage/ProjectStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace zavo::DocumentLoading {

bool isProjectPath(const QString& path) {
    // Standardizing first lets a path with a trailing separator count: /a/b.zavo/ becomes
    // /a/b.zavo, while the raw path has an empty file name and so no suffix.
    return QFileInfo(standardized(path)).suffix().toLower() == QLatin1String("zavo");
}

QString standardized(const QString& path) {
    QString clean =
        QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    // The size test keeps the root / from being cut down to an empty path.
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    return clean;
}

LoadedDocument load(const QString& path, const OperationCancellation& cancellation) {
    cancellation.check();
    LoadedDocument result;
    if (!isProjectPath(path)) {
        result.image = SceneRenderer::loadImage(QUrl::fromLocalFile(path), decodedByteLimit);
        return result;
    }
    const std::filesystem::path package(QFile::encodeName(standardized(path)).toStdString());
    ProjectSnapshot snapshot = ProjectStore::load(package);
    // Asked again between reading the package and producing its image, since neither of those
    // calls is given the cancellation.
    cancellation.check();
    if (snapshot.base)
        result.image = SceneRenderer::decodeImage(*snapshot.base, decodedByteLimit);
    else
        result.image =
            SceneRenderer::composite(std::nullopt, Scene(), snapshot.size, 1, std::nullopt, false, true);
    result.scene = std::move(snapshot.scene);
    result.sourceFingerprint = std::move(snapshot.sourceFingerprint);
    result.history = std::move(snapshot.history);
    result.desktopHistory = std::move(snapshot.desktopHistory);
    return result;
}

} // namespace zavo::DocumentLoading
