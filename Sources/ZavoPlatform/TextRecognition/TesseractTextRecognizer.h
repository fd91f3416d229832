#pragma once

#include "TesseractModule/TesseractPage.h"
#include "TextRecognition/TextRecognizer.h"

#include <QString>
#include <optional>

namespace zavo::platform {

// Reads text with Tesseract 5 (LSTM engine, automatic page segmentation). The library lives in a module
// opened on first use, which keeps the library's OpenMP regions to one thread each.
class TesseractTextRecognizer : public TextRecognizer {
public:
    // `tessdataFolder` holds the "<name>.traineddata" files; empty for the system's folder.
    explicit TesseractTextRecognizer(QString tessdataFolder = {});

    QStringList supportedLanguages() const override;
    std::vector<TextObservation> recognize(const QImage& image, const TextRecognitionRequest& request,
                                           const std::atomic<bool>& stop) override;

    const QString& tessdataFolder() const { return folder_; }

    // Tesseract's name of a language code ("zh-Hans" is "chi_sim"); empty for a code it lacks.
    static QString tesseractLanguage(const QString& code);
    // Every language code the back-end knows, in the order automatic detection lists them.
    static QStringList knownLanguages();
    // The system's language data folder: $TESSDATA_PREFIX, else the first usual place that exists.
    static QString systemTessdataFolder();
    // One line of the library's result as an observation of an image of the given size: the words
    // joined by single spaces, except between two Chinese words, and between two Thai words that the
    // page shows without a space's gap, which the library separates although the script does not;
    // boxes per character (its symbols united) and per line, normalised with the origin at the
    // bottom-left. None for a line without visible text.
    static std::optional<TextObservation> observation(const tesseract::Line& line, int imageWidth,
                                                      int imageHeight);
    // The height in pixels of the text an image shows, 0 when it shows none; the engine is told the
    // resolution that makes it a usual size.
    static int measuredTextHeight(const QImage& image);

private:
    QString folder_;
};

} // namespace zavo::platform
