#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zavo {

// The one list of image types that the program offers wherever the user picks images to bring in (opening
// images, stickers for the desktop or a document, a clipboard record's image, images to stitch), so that
// every road in accepts the same files.
struct ImageImportFormats {
    struct ContentType {
        // The type's usual name, as a dialog may show it.
        QString name;
        // Its file name extensions in lower case, the usual one first.
        QStringList extensions;
    };

    // PNG, JPEG, HEIC, HEIF, TIFF, GIF and BMP, in this order.
    static const QList<ContentType>& allowedContentTypes();

    // Every allowed extension as a file dialog pattern, in lower and in upper case: a file system may
    // keep a name's case, and some dialogs match patterns case for case.
    static QStringList patterns();
    // `patterns()` as one file dialog name filter.
    static QString nameFilter();
};

} // namespace zavo
