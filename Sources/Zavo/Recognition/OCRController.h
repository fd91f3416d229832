#pragma once

#include "Foundation/OperationCancellation.h"
#include "TextBlocks/OCRLanguageChoice.h"
#include "TextBlocks/OCRTextBlock.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QWidget;

namespace zavo {

namespace platform {
class TextRecognizer;
}

class ActionButton;
class CanvasView;
class OCRBlockSelectionView;
class OCRHost;
class OCRResultPageView;
class OCRTextView;
class SegmentedControl;

// Runs the "Recognize text" window: one request at a time, each with its own window. A task hands in a
// prepared image; the text is read on the image work queue and shown as blocks where they stand and as
// editable text, which the user copies or inserts into the source. Work that outlives a click carries the
// request and run identifiers it began under and is applied only while both, and the caller's test that
// its source is unchanged, still hold; anything else is dropped without a word.
class OCRController : public QObject {
    Q_OBJECT

public:
    enum class Phase { queued, recognizing, finished };
    enum class CopyPhase { ready, copying, copied, failed };
    using InsertFunction = std::function<bool(const QString&)>;
    using OwnerTest = std::function<bool()>;

    OCRController(OCRHost& host, std::shared_ptr<platform::TextRecognizer> recognizer,
                  QObject* parent = nullptr);
    ~OCRController() override;

    // A request whose image the caller still prepares under `cancellation`; no window opens yet.
    QUuid beginRequest(std::shared_ptr<OperationCancellation> cancellation);
    bool isCurrent(const QUuid& ticket) const { return requestID_ && *requestID_ == ticket; }
    void cancelIfCurrent(const QUuid& ticket) {
        if (isCurrent(ticket))
            cancel();
    }
    // Opens the window for `image` and starts the first run. With a ticket, only while it is current.
    void recognize(const QImage& image, CanvasView* sourceCanvas, QWidget* sourceWindow,
                   InsertFunction insert, const std::optional<QUuid>& ticket, OwnerTest ownerValid);
    // Ends the request and closes its window; never waits for a running job.
    void cancel();

    // For the window's owner and tests.
    QWidget* window() const { return window_; }
    Phase phase() const { return phase_; }
    CopyPhase copyPhase() const { return copyPhase_; }
    const std::optional<QUuid>& requestID() const { return requestID_; }
    const std::optional<QUuid>& runID() const { return runID_; }
    int chosenLanguage() const { return chosenLanguage_; }
    const QString& feedbackKey() const { return feedbackKey_; }
    const std::optional<QString>& stateKey() const { return stateKey_; }
    const std::optional<OCRRecognitionResult>& recognitionResult() const { return recognitionResult_; }
    // The text the next copy or insert uses (Finish composing first: none, with feedback).
    std::optional<QString> currentValue();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool valid(const QUuid& id);
    void buildWindow(bool withInsert);
    void startRecognition(const QImage& image, const QUuid& id);
    void recognitionStarted(const QUuid& id, const QUuid& run);
    void finishRun(const QUuid& id, const QUuid& run, const QImage& image,
                   const std::shared_ptr<OperationCancellation>& token, const OCRRecognitionResult* result,
                   std::exception_ptr error);
    void fail(std::exception_ptr error);
    void cancelRun();
    void setFeedback(const QString& key);
    void showState(const std::optional<QString>& key, std::exception_ptr error = nullptr);
    void refreshLanguage();
    void fillLanguages();
    void changeLanguage();
    QStringList readSupportedLanguages(std::exception_ptr* error) const;

    // Editing, copying and inserting the result.
    void synchronizeEditedText();
    void selectionChanged();
    void changeResultMode(int segment);
    void refreshControls();
    void copyAction(const QUuid& id);
    void insertAction(const QUuid& id);
    void copy(const QString& text, const QUuid& id);
    bool copyForCut(Utf16Range range, const QUuid& id);
    void cancelCopy();
    bool positionsShown() const;

    OCRHost& host_;
    std::shared_ptr<platform::TextRecognizer> recognizer_;
    QPointer<QWidget> window_;
    std::optional<QUuid> requestID_;
    std::optional<QUuid> runID_;
    Phase phase_ = Phase::finished;
    std::shared_ptr<OperationCancellation> cancellation_;

    QPointer<OCRTextView> textView_;
    QPointer<QLabel> status_;
    QPointer<QComboBox> languagePicker_;
    QPointer<ActionButton> copyButton_;
    QPointer<ActionButton> insertButton_;
    QPointer<ActionButton> closeButton_;
    QPointer<ActionButton> retryButton_;
    QPointer<OCRBlockSelectionView> blockView_;
    QPointer<QWidget> textScroll_;
    QPointer<SegmentedControl> resultMode_;
    QPointer<OCRResultPageView> pageView_;
    QPointer<QLabel> sourceLabel_;

    std::optional<OCRRecognitionResult> recognitionResult_;
    QUuid selectionRevision_ = QUuid::createUuid();
    std::optional<QUuid> copyID_;
    std::optional<QUuid> copyOwnership_;
    std::int64_t copyChangeCount_ = 0;
    CopyPhase copyPhase_ = CopyPhase::ready;
    std::function<void()> retryAction_;
    OwnerTest ownerValid_;
    InsertFunction insert_;
    int chosenLanguage_ = 0;
    QString sourceDimensions_;
    QStringList supportedLanguages_;
    QString feedbackKey_ = QStringLiteral("Waiting for image processing…");
    std::optional<QString> stateKey_;
    std::exception_ptr stateError_;
    QUuid languageObserver_;
    // Guards against re-entering cancel() from the window's own close.
    bool closing_ = false;
};

} // namespace zavo
