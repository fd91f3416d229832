/*
 * Expands one fixed table of image types into the wildcard patterns and the single name filter
 * that file dialogs use, so a change to the table reaches both.
 */
#include "Output/ImageImportFormats.h"

namespace zavo {

const QList<ImageImportFormats::ContentType>& ImageImportFormats::allowedContentTypes() {
    // Built on the first call and kept for the whole process, so the returned reference stays
    // valid.
    static const QList<ContentType> types{
        {QStringLiteral("PNG"), {QStringLiteral("png")}},
        {QStringLiteral("JPEG"), {QStringLiteral("jpg"), QStringLiteral("jpeg")}},
        {QStringLiteral("HEIC"), {QStringLiteral("heic")}},
        {QStringLiteral("HEIF"), {QStringLiteral("heif")}},
        {QStringLiteral("TIFF"), {QStringLiteral("tiff"), QStringLiteral("tif")}},
        {QStringLiteral("GIF"), {QStringLiteral("gif")}},
        {QStringLiteral("BMP"), {QStringLiteral("bmp")}},
    };
    return types;
}

QStringList ImageImportFormats::patterns() {
    QStringList result;
    // Two patterns for each extension: "jpg" gives "*.jpg" and then "*.JPG".
    for (const ContentType& type : allowedContentTypes())
        for (const QString& extension : type.extensions)
            result << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    return result;
}

// Carries no label before the parenthesis: "(*.png *.PNG *.jpg ...)".
QString ImageImportFormats::nameFilter() {
    return QStringLiteral("(%1)").arg(patterns().join(QLatin1Char(' ')));
}

} // namespace zavo
