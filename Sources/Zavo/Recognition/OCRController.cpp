/*
 * Takes an image from request to shown text. recognize() builds a window and startRecognition()
 * puts the reading on the image work queue, from where recognitionStarted() and finishRun() report
 * back. Both replies are checked against requestID_, which names the window's request, and runID_,
 * which names one reading of its image; a retry or a new language changes only the second. valid()
 * also asks the caller's test about the source and ends the request when it fails. cancel() closes
 * the window and clears the widget pointers, so a method that finds its request invalid must
 * return at once.
 */
#include "Recognition/OCRController.h"

#include "Application/NotificationCenter.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Kit/ProductPalette.h"
#include "Kit/SegmentedControl.h"
#include "Localization/Localizer.h"
#include "Output/ImageWorkQueue.h"
#include "Recognition/OCRBlockSelectionView.h"
#include "Recognition/OCRHost.h"
#include "Recognition/OCRResultPageView.h"
#include "Recognition/OCRTextView.h"
#include "TextRecognition/LocalOCRBackend.h"
#include "TextRecognition/TextRecognizer.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QScreen>

namespace zavo {

Q_LOGGING_CATEGORY(recognitionLog, "zavo.recognition")

namespace {

QString localized(const QString& key) {
    return KitServices::current().tr(key);
}

// These are lookup keys, not display text. The controller stores the key it shows and translates
// it on output, which lets refreshLanguage() show the same message in another language.
const QString waitingKey = QStringLiteral("Waiting for image processing…");
const QString failedKey = QStringLiteral("Recognition failed");
const QString chooseLanguageKey = QStringLiteral("Choose a supported language and recognize again.");
const QString composingKey = QStringLiteral("Finish composing text first");
const QString sourceKey = QStringLiteral("Current image, including annotations");

QLabel* wrappingLabel(int pixelSize, bool semibold) {
    auto* label = new QLabel;
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

} // namespace

OCRController::OCRController(OCRHost& host, std::shared_ptr<platform::TextRecognizer> recognizer,
                             QObject* parent)
    : QObject(parent), host_(host), recognizer_(std::move(recognizer)) {
    // Without a notification center the controller still works; an open window then just keeps the
    // language it was built in.
    if (NotificationCenter* center = KitServices::current().center)
        languageObserver_ =
            center->addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange), nullptr, this,
                                [this](const Notification&) { refreshLanguage(); });
}

OCRController::~OCRController() {
    // The host may already be going away with the application: only what the controller owns is ended.
    if (cancellation_)
        cancellation_->cancel();
    // The filter comes off first so that events sent while the window is torn down do not reach a
    // half-destroyed controller. The window has no parent, so it must be deleted here, and its
    // child widgets go with it.
    if (QWidget* window = window_) {
        window->removeEventFilter(this);
        delete window;
    }
}

// The returned id is the ticket for recognize(). cancel() has to run before the new values are
// stored, because it clears requestID_ and cancels whatever token cancellation_ holds.
QUuid OCRController::beginRequest(std::shared_ptr<OperationCancellation> cancellation) {
    cancel();
    const QUuid id = QUuid::createUuid();
    requestID_ = id;
    cancellation_ = std::move(cancellation);
    return id;
}

// Hands an exception back as a value instead of letting it through, so that recognize() can open
// the window first and show the error in it. On failure the list is empty, which alone cannot be
// told from a recognizer without languages.
QStringList OCRController::readSupportedLanguages(std::exception_ptr* error) const {
    try {
        return platform::LocalOCRBackend::supportedLanguages(*recognizer_);
    } catch (...) {
        if (error)
            *error = std::current_exception();
        return {};
    }
}

void OCRController::recognize(const QImage& image, CanvasView* sourceCanvas, QWidget* sourceWindow,
                              InsertFunction insert, const std::optional<QUuid>& ticket,
                              OwnerTest ownerValid) {
    QUuid id;
    if (ticket) {
        // A ticket that was cancelled or replaced ends here without touching the newer request or
        // its window.
        if (!isCurrent(*ticket))
            return;
        id = *ticket;
    } else {
        auto token = OperationCancellation::make();
        cancel();
        id = QUuid::createUuid();
        requestID_ = id;
        cancellation_ = token;
    }
    // A missing test counts as a failed one. The request is cancelled, not just left, so that its
    // ticket stops being current.
    if (!ownerValid || !ownerValid()) {
        cancel();
        return;
    }
    // Stored only now because cancel() above clears both. An empty insert function is allowed and
    // gives a window without the insert button.
    ownerValid_ = std::move(ownerValid);
    insert_ = std::move(insert);
    std::exception_ptr languageError;
    const QStringList supported = readSupportedLanguages(&languageError);

    buildWindow(bool(insert_));
    sourceDimensions_ = QStringLiteral(" · %1 × %2 px").arg(image.width()).arg(image.height());
    sourceLabel_->setText(localized(sourceKey) + sourceDimensions_);
    supportedLanguages_ = supported;
    // The preselected language follows the interface language and what the recognizer supports,
    // with "en" standing in when there is no localizer. It must be set before fillLanguages(),
    // which selects the matching item.
    chosenLanguage_ = int(initialLanguageChoice(
        supported, KitServices::current().localizer ? KitServices::current().localizer->languageCode()
                                                    : QStringLiteral("en")));
    fillLanguages();

    const QPointer<OCRController> self(this);
    // The callbacks hold a guarded pointer, since a view may outlive the controller's interest in
    // it. Those that copy also carry this request's id, so a late call can be recognised as
    // belonging to an ended request.
    blockView_->selectionChanged = [self](const QSet<QUuid>&) {
        if (self)
            self->selectionChanged();
    };
    blockView_->onCopy = [self, id] {
        if (self)
            self->copyAction(id);
    };
    textView_->onCopy = [self, id] {
        if (self)
            self->copyAction(id);
    };
    textView_->onCut = [self, id](Utf16Range range) {
        return self && self->copyForCut(range, id);
    };
    // Keeps its own copy of the image, so a retry or a language change reads the same pixels under
    // the same request id. It refuses while an input method is still composing, because a new run
    // empties the text view.
    retryAction_ = [self, image, id] {
        if (!self)
            return;
        if (self->textView_ && self->textView_->hasMarkedText()) {
            self->setFeedback(composingKey);
            return;
        }
        self->startRecognition(image, id);
    };

    if (QScreen* screen = QGuiApplication::primaryScreen())
        window_->move(screen->availableGeometry().center() - window_->rect().center());
    // When the host declines to show the window there is nothing for the user to work with, so the
    // whole request ends, including the window just built.
    if (!host_.presentTaskAuxiliary(window_, sourceCanvas, sourceWindow, false)) {
        cancel();
        return;
    }
    blockView_->setFocus();
    // The window is already up at this point, so a failure to list the languages is shown there
    // and no run starts.
    if (languageError)
        fail(languageError);
    else
        startRecognition(image, id);
}

// Creates the widgets and wires them, but starts nothing: retryAction_ and the callbacks of the
// two result views are set afterwards by recognize(). The view members are guarded pointers and do
// not own; the window is the root of the widget tree.
void OCRController::buildWindow(bool withInsert) {
    auto* window = new QWidget(nullptr, Qt::Window);
    // Closing must not delete the window by itself, as cancel() still hides it and schedules its
    // deletion.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setObjectName(QStringLiteral("ocr-result-window"));
    window->setWindowTitle(localized(QStringLiteral("Recognize text")));
    window->setMinimumSize(620, 460);
    window->resize(800, 640);
    window->installEventFilter(this);
    window_ = window;

    status_ = wrappingLabel(17, true);
    status_->setObjectName(QStringLiteral("ocr-status"));
    // Leaves room for two lines of status text: with a line spacing of 20 pixels the limit is 42.
    // setFeedback() puts the full message in the tooltip as well.
    status_->setMaximumHeight(QFontMetrics(status_->font()).lineSpacing() * 2 + 2);
    status_->setText(localized(waitingKey));

    sourceLabel_ = wrappingLabel(11, false);
    sourceLabel_->setObjectName(QStringLiteral("ocr-source"));
    QPalette secondary = sourceLabel_->palette();
    secondary.setColor(QPalette::WindowText, ProductPalette::colors(window).secondaryLabel);
    sourceLabel_->setPalette(secondary);

    languagePicker_ = new QComboBox;
    languagePicker_->setObjectName(QStringLiteral("ocr-language"));
    languagePicker_->setAccessibleName(localized(QStringLiteral("OCR language")));
    // The activated signal comes from a choice by the user, even of the item already selected, so
    // picking the same language again also starts a new run.
    connect(languagePicker_, &QComboBox::activated, this, [this] { changeLanguage(); });

    const QPointer<OCRController> self(this);
    retryButton_ =
        commandTextButton(QStringLiteral("Recognize again"), QStringLiteral("arrow.clockwise"), [self] {
            // The action is empty until recognize() sets it and again after cancel(), hence the
            // second test.
            if (self && self->retryAction_)
                self->retryAction_();
        });
    retryButton_->setObjectName(QStringLiteral("ocr-retry"));

    textView_ = new OCRTextView;
    textView_->setObjectName(QStringLiteral("ocr-result-text"));
    // Stays read-only until finishRun() has put a result in, so nothing can be typed that the
    // result would overwrite.
    textView_->setReadOnly(true);
    textView_->setUndoRedoEnabled(true);
    QFont textFont = textView_->font();
    textFont.setPixelSize(16);
    textView_->setFont(textFont);
    textView_->document()->setDocumentMargin(16);
    textView_->setFrameShape(QFrame::NoFrame);
    textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->setAccessibleName(localized(QStringLiteral("Recognized text")));
    connect(textView_, &QPlainTextEdit::textChanged, this, [this] { synchronizeEditedText(); });
    connect(textView_, &QPlainTextEdit::selectionChanged, this, [this] { selectionChanged(); });
    // A caret that moves without selecting anything is a selection change too.
    connect(textView_, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        // Moves that do select text are left to the selectionChanged signal above.
        if (textView_ && !textView_->textCursor().hasSelection())
            selectionChanged();
    });

    textScroll_ = new QWidget;
    textScroll_->setObjectName(QStringLiteral("ocr-text-scroll"));
    pin(textView_, textScroll_, 0);

    blockView_ = new OCRBlockSelectionView;

    resultMode_ = new SegmentedControl({QStringLiteral("Original positions"), QStringLiteral("Edit text")});
    resultMode_->setObjectName(QStringLiteral("ocr-result-mode"));
    resultMode_->setAccessibleName(localized(QStringLiteral("Recognition result view")));
    connect(resultMode_, &SegmentedControl::selectionChanged, this,
            [this](int segment) { changeResultMode(segment); });

    auto* result = new ProductSurfaceView;
    result->setObjectName(QStringLiteral("ocr-result-content"));
    // Both result views share one layout, where a hidden widget takes no room. The block view is
    // the one shown at first, matching the first segment of the control.
    auto* stackHolder = new QWidget(result);
    auto* stackLayout = new QVBoxLayout(stackHolder);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->addWidget(blockView_);
    stackLayout->addWidget(textScroll_);
    pin(stackHolder, result, 12);
    textScroll_->hide();

    copyButton_ = new ActionButton(QStringLiteral("Copy all"), QStringLiteral("doc.on.doc"), [self] {
        if (self && self->requestID_)
            self->copyAction(*self->requestID_);
    });
    copyButton_->setObjectName(QStringLiteral("ocr-copy-result"));
    copyButton_->setCommandRole(ActionButton::CommandRole::primary);
    copyButton_->setCommandEnabled(false);
    // Without an insert function the button is not made and insertButton_ stays null, and the page
    // view is given that null.
    if (withInsert) {
        insertButton_ =
            new ActionButton(QStringLiteral("Insert text"), QStringLiteral("text.badge.plus"), [self] {
                if (self && self->requestID_)
                    self->insertAction(*self->requestID_);
            });
        insertButton_->setObjectName(QStringLiteral("ocr-insert"));
        insertButton_->setCommandRole(ActionButton::CommandRole::quiet);
        insertButton_->setCommandEnabled(false);
    }
    closeButton_ = new ActionButton(QStringLiteral("Cancel"), QString(), [self] {
        if (self)
            self->cancel();
    });
    closeButton_->setObjectName(QStringLiteral("ocr-cancel"));
    closeButton_->setCommandRole(ActionButton::CommandRole::quiet);

    pageView_ = new OCRResultPageView(status_, sourceLabel_, languagePicker_, retryButton_, resultMode_,
                                      result, copyButton_, insertButton_, closeButton_, window);
    auto* content = new QVBoxLayout(window);
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(pageView_);
}

// This is more than a query. An id that is not current gives false silently, but a current request
// whose source test fails or is missing is cancelled, with a toast to say why. After false the
// widget pointers may be null, so callers must not go on to use them.
bool OCRController::valid(const QUuid& id) {
    if (!requestID_ || *requestID_ != id)
        return false;
    if (ownerValid_ && ownerValid_())
        return true;
    cancel();
    host_.toast(QStringLiteral("The source changed. Recognize the current image again."));
    return false;
}

// Serves the first run as well as retries. It ends the previous run, empties both views, checks
// the chosen language and only then queues the work.
void OCRController::startRecognition(const QImage& image, const QUuid& id) {
    if (!valid(id) || !textView_)
        return;
    // Must come before the views are emptied and a new run id is made, so that a reply from the
    // old run no longer matches. On the first run this also cancels the token the request began
    // with; the run gets its own below.
    cancelRun();
    cancelCopy();
    recognitionResult_.reset();
    blockView_->setBlocks({}, std::nullopt);
    textView_->setReadOnly(true);
    {
        // With signals blocked, emptying the view does not reach synchronizeEditedText() as if the
        // user had deleted the text.
        const QSignalBlocker quiet(textView_);
        textView_->setPlainText(QString());
    }
    // Otherwise undo could bring back the text of an earlier run.
    textView_->document()->clearUndoRedoStacks();
    textView_->setSelectedRange({0, 0});

    std::exception_ptr languageError;
    // Asked again for every run, so the check below uses the recognizer's present answer and not
    // the list the picker was filled from.
    const QStringList supported = readSupportedLanguages(&languageError);
    if (languageError) {
        fail(languageError);
        return;
    }
    const OCRLanguageChoice choice = ocrLanguageChoice(chosenLanguage_);
    // No run was started, so the phase stays finished from cancelRun() and the user can pick
    // another language.
    if (!isAvailable(choice, supported)) {
        setFeedback(failedKey);
        showState(chooseLanguageKey);
        refreshControls();
        return;
    }
    TextRecognitionRequest request;
    configure(choice, request, supported);
    // The run id, phase and token are stored before the work is queued, because both replies are
    // compared with them.
    const QUuid run = QUuid::createUuid();
    runID_ = run;
    phase_ = Phase::queued;
    auto token = OperationCancellation::make();
    cancellation_ = token;
    setFeedback(waitingKey);
    showState(QStringLiteral("Your image stays on this computer. Recognition runs locally."));
    refreshControls();

    // The start notice hops to the main thread without the job waiting for it.
    const QPointer<OCRController> self(this);
    auto notice = std::make_shared<detail::ReplyChannel>(this, token);
    // Runs on the work queue and uses only its captured copies, no members of the controller. The
    // shared recognizer stays alive even if the controller is destroyed during the reading.
    std::function<OCRRecognitionResult()> work = [recognizer = recognizer_, image, request, token, notice,
                                                  self, id, run] {
        notice->send([self, id, run] {
            if (self)
                self->recognitionStarted(id, run);
        });
        return platform::LocalOCRBackend::recognizeBlocks(image, request, *recognizer, token);
    };
    // The result is passed as a pointer into the outcome, which lives only for this call;
    // finishRun() copies what it keeps.
    ImageWorkQueue::shared().perform<OCRRecognitionResult>(
        token, std::move(work), this,
        [self, id, run, image, token](AsyncResult<OCRRecognitionResult> outcome) {
            if (!self)
                return;
            self->finishRun(id, run, image, token, outcome.hasValue() ? &outcome.get() : nullptr,
                            outcome.hasValue() ? nullptr : outcome.error());
        });
}

void OCRController::recognitionStarted(const QUuid& id, const QUuid& run) {
    // The phase test stops a notice that arrives after the run has finished from putting the
    // window back to "Recognizing locally…". valid() stands last because it can cancel the
    // request, which a stale notice must not cause.
    if (requestID_ != id || runID_ != run || phase_ != Phase::queued || !valid(id))
        return;
    phase_ = Phase::recognizing;
    setFeedback(QStringLiteral("Recognizing locally…"));
    refreshControls();
}

void OCRController::finishRun(const QUuid& id, const QUuid& run, const QImage& image,
                              const std::shared_ptr<OperationCancellation>& token,
                              const OCRRecognitionResult* result, std::exception_ptr error) {
    // A replaced run, a cancelled one or a superseded request delivers nothing.
    if (runID_ != run || cancellation_ != token || !valid(id))
        return;
    phase_ = Phase::finished;
    if (!result) {
        fail(error);
        return;
    }
    // The run is over, so a later cancelRun() has no token left to cancel.
    cancellation_.reset();
    recognitionResult_ = *result;
    // The image's pixel size goes along so that the blocks can be placed where they stand in it.
    blockView_->setBlocks(result->blocks, Size{double(image.width()), double(image.height())});
    {
        const QSignalBlocker quiet(textView_);
        textView_->setPlainText(result->text);
    }
    // The recognised text becomes the starting point: undo cannot go back past it to the empty
    // view.
    textView_->document()->clearUndoRedoStacks();
    textView_->setReadOnly(false);
    textView_->setSelectedRange({0, 0});
    qCInfo(recognitionLog).noquote() << "recognition complete" << result->blocks.size() << "blocks";
    // An empty text is a successful run, not a failure. It keeps its result and an editable view,
    // but shows a hint on what to try next.
    if (!result->text.isEmpty()) {
        setFeedback(QStringLiteral("Recognition complete"));
        showState(std::nullopt);
    } else {
        setFeedback(QStringLiteral("No text recognized"));
        showState(QStringLiteral("Try another language, or capture a larger, clearer text area."));
    }
    refreshControls();
}

// Ends an attempt from any stage, also before a run exists, as when the languages cannot be
// listed.
void OCRController::fail(std::exception_ptr error) {
    phase_ = Phase::finished;
    cancellation_.reset();
    setFeedback(failedKey);
    // Has to follow setFeedback(), which sets the tooltip to the plain status text and would
    // overwrite the error's description.
    if (status_ && error)
        status_->setToolTip(host_.localizedError(error));
    showState(chooseLanguageKey, error);
    refreshControls();
}

// Only signals the token and does not wait. A job that carries on regardless is still ignored,
// because its run id and token no longer match.
void OCRController::cancelRun() {
    runID_.reset();
    phase_ = Phase::finished;
    if (cancellation_) {
        cancellation_->cancel();
        cancellation_.reset();
    }
}

void OCRController::setFeedback(const QString& key) {
    feedbackKey_ = key;
    if (status_) {
        status_->setText(localized(key));
        status_->setToolTip(localized(key));
    }
}

// Remembers key and error even without a page, so that refreshLanguage() can build the same text
// again. No key means there is no message to show, as after a run that found text.
void OCRController::showState(const std::optional<QString>& key, std::exception_ptr error) {
    stateKey_ = key;
    stateError_ = error;
    if (!pageView_)
        return;
    if (!key) {
        pageView_->showState(std::nullopt);
        return;
    }
    QString text = localized(*key);
    if (error)
        text += QLatin1Char('\n') + host_.localizedError(error);
    pageView_->showState(text);
}

void OCRController::fillLanguages() {
    if (!languagePicker_)
        return;
    // Clearing and refilling would otherwise send index changes that nobody chose.
    const QSignalBlocker quiet(languagePicker_);
    languagePicker_->clear();
    // Unavailable choices are skipped, so position and value can differ: if only value 1 is
    // unavailable, value 2 sits at index 1. The value is therefore stored with the item and looked
    // up through findData(). The bound must follow the enumeration when a choice is added.
    for (int raw = 0; raw <= 3; ++raw) {
        const auto choice = OCRLanguageChoice(raw);
        if (isAvailable(choice, supportedLanguages_))
            languagePicker_->addItem(localized(title(choice)), raw);
    }
    // findData() gives -1 for a choice that is not listed; the first item is then shown.
    languagePicker_->setCurrentIndex(std::max(0, languagePicker_->findData(chosenLanguage_)));
    QString tip = localized(QStringLiteral("Supported OCR languages")) + QStringLiteral(": ") +
                  supportedLanguages_.join(QStringLiteral(", "));
    const Localizer* localizer = KitServices::current().localizer;
    // The note appears only to users of the Thai interface, who would otherwise look for their
    // language in vain.
    if (localizer && localizer->languageCode() == QLatin1String("th") &&
        !supportedLanguages_.contains(QStringLiteral("th-TH")))
        tip += QLatin1Char('\n') +
               localized(QStringLiteral("Thai recognition is not available on this system."));
    languagePicker_->setToolTip(tip);
}

void OCRController::changeLanguage() {
    if (!languagePicker_)
        return;
    if (textView_ && textView_->hasMarkedText()) {
        // The combo box already shows the new item, so it is set back to the language still in
        // force, and the status says why.
        const QSignalBlocker quiet(languagePicker_);
        languagePicker_->setCurrentIndex(std::max(0, languagePicker_->findData(chosenLanguage_)));
        setFeedback(composingKey);
        return;
    }
    // Stored before the retry, since startRecognition() reads the language from this member.
    chosenLanguage_ = languagePicker_->currentData().toInt();
    if (retryAction_)
        retryAction_();
}

// Translates an open window again from the stored keys, without disturbing the result or a running
// job. A window opened later is built in the new language anyway.
void OCRController::refreshLanguage() {
    if (!window_)
        return;
    window_->setWindowTitle(localized(QStringLiteral("Recognize text")));
    setFeedback(feedbackKey_);
    if (sourceLabel_)
        sourceLabel_->setText(localized(sourceKey) + sourceDimensions_);
    if (textView_)
        textView_->setAccessibleName(localized(QStringLiteral("Recognized text")));
    if (languagePicker_) {
        languagePicker_->setAccessibleName(localized(QStringLiteral("OCR language")));
        // Items are re-titled by their tags; the chosen language stays.
        fillLanguages();
    }
    if (resultMode_) {
        resultMode_->refreshLanguage();
        resultMode_->setAccessibleName(localized(QStringLiteral("Recognition result view")));
    }
    if (pageView_) {
        pageView_->languageLabel()->setText(localized(QStringLiteral("OCR language")));
        pageView_->updateGeometry();
    }
    if (blockView_)
        blockView_->refreshLanguage();
    showState(stateKey_, stateError_);
    // setFeedback() above replaced the tooltip with the status text, so the error's description is
    // put back.
    if (stateError_ && status_)
        status_->setToolTip(host_.localizedError(stateError_));
    refreshControls();
    window_->update();
}

bool OCRController::eventFilter(QObject* watched, QEvent* event) {
    // The user closing the window ends the request as the Cancel button does. The event is passed
    // on, so the close itself still takes place.
    if (watched == window_ && event->type() == QEvent::Close && !closing_)
        cancel();
    return QObject::eventFilter(watched, event);
}

// Can be called at any time, also with no request open. The ids and the source test go first, so
// that anything called back during the steps below finds no current request.
void OCRController::cancel() {
    requestID_.reset();
    ownerValid_ = nullptr;
    cancelRun();
    cancelCopy();
    recognitionResult_.reset();
    retryAction_ = nullptr;
    insert_ = nullptr;
    stateKey_.reset();
    stateError_ = nullptr;
    supportedLanguages_.clear();
    if (QWidget* window = window_) {
        // The member is cleared before the host is told, so a nested cancel() finds no window to
        // dismiss a second time.
        window_ = nullptr;
        closing_ = true;
        window->removeEventFilter(this);
        host_.dismissTaskAuxiliary(window, true);
        window->hide();
        // Deletion is deferred because this may be running inside a click on one of the window's
        // own buttons or inside its close event.
        window->deleteLater();
        closing_ = false;
    }
    // The guarded pointers would become null only once the deferred deletion happens. Clearing
    // them now makes the null checks elsewhere hold at once, and keeps a following recognize()
    // from meeting widgets of the old window.
    textView_ = nullptr;
    status_ = nullptr;
    languagePicker_ = nullptr;
    copyButton_ = nullptr;
    insertButton_ = nullptr;
    closeButton_ = nullptr;
    retryButton_ = nullptr;
    blockView_ = nullptr;
    textScroll_ = nullptr;
    resultMode_ = nullptr;
    pageView_ = nullptr;
    sourceLabel_ = nullptr;
}

} // namespace zavo
