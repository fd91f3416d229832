/*
 * Runs a real OCRController against a scripted recognizer and an in-memory host, so that tests can
 * drive the recognition window from code and read back what it did. The fixture's open() starts a
 * request; the helpers then find widgets by object name, while the host's counters and the
 * inserted list record the controller's effects. The recognizer has to be scripted before open(),
 * because readings run on a worker thread. HeldPass keeps such a reading waiting, which gives a
 * test a stable moment to act in the middle of a run.
 */
#pragma once

#include "AsyncTestSupport.h"
#include "Kit/ActionButton.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Kit/SegmentedControl.h"
#include "KitTestSupport.h"
#include "Recognition/OCRBlockSelectionView.h"
#include "Recognition/OCRController.h"
#include "Recognition/OCRHost.h"
#include "Recognition/OCRResultPageView.h"
#include "Recognition/OCRTextView.h"
#include "TextRecognition/FakeTextRecognizer.h"
#include "TextRecognition/LocalOCRBackend.h"

#include <QComboBox>
#include <QLabel>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>

namespace zavo::test {

// The application as the recognition window sees it: a pasteboard of one text, a copy identifier and
// the toasts shown.
class FakeOCRHost : public OCRHost {
public:
    bool presentTaskAuxiliary(QWidget* window, CanvasView*, QWidget*, bool) override {
        // A refusal leaves the window unshown and uncounted, so presented counts accepted windows.
        if (!presentAllowed)
            return false;
        window->show();
        ++presented;
        return true;
    }
    void dismissTaskAuxiliary(QWidget*, bool) override { ++dismissed; }
    void toast(const QString& message) override { toasts.append(message); }
    QString localizedError(const std::exception_ptr& failure) const override {
        try {
            // Rethrowing is how the object inside an exception_ptr is reached. The pointer must
            // not be null and must hold a std::exception, since other types pass through this
            // handler.
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            // As the application does: an error's message is its English key.
            return KitServices::current().tr(QString::fromUtf8(error.what()));
        }
    }
    QUuid clipboardID() const override { return clipboard; }
    void renewClipboardID() override { clipboard = QUuid::createUuid(); }
    std::int64_t pasteboardChangeCount() const override { return changeCount; }
    bool writePasteboardText(const QString& text) override {
        // Counts attempts, refused ones included; the text and the change count move only when a
        // write succeeds.
        ++writes;
        if (refuseWrites)
            return false;
        pasteboard = text;
        ++changeCount;
        return true;
    }
    // Another application takes the pasteboard.
    void foreignWrite(const QString& text) {
        // Leaves writes and the copy identifier alone, so the change count is the sign that
        // somebody else wrote.
        pasteboard = text;
        ++changeCount;
    }

    bool presentAllowed = true;
    int presented = 0;
    int dismissed = 0;
    QStringList toasts;
    QUuid clipboard = QUuid::createUuid();
    std::int64_t changeCount = 0;
    QString pasteboard;
    int writes = 0;
    bool refuseWrites = false;
};

// A pass that holds its reading until released (or stopped), so a test can act while it runs. The reading
// runs on a worker that may outlive the hold's scope: it shares the hold's state, and a hold that goes
// lets its reading go.
class HeldPass {
public:
    HeldPass() = default;
    // A copy would share the state, and its destructor would release the original's reading.
    HeldPass(const HeldPass&) = delete;
    HeldPass& operator=(const HeldPass&) = delete;
    ~HeldPass() { release(); }

    platform::FakeTextRecognizer::Pass pass(std::vector<platform::TextObservation> lines) {
        platform::FakeTextRecognizer::Pass held{std::move(lines)};
        // Captures the shared pointer by value instead of `this`, which keeps State alive for as
        // long as the callback exists.
        held.during = [state = state_](const std::atomic<bool>& stop) {
            state->started = true;
            // Polls every 2 ms. A release is permanent, so a pass read after release() does not
            // wait at all.
            while (!state->released && !stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        return held;
    }
    void release() { state_->released = true; }
    bool started() const { return state_->started; }

private:
    struct State {
        std::atomic<bool> released{false};
        std::atomic<bool> started{false};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class OCRControllerTest : public KitTest {
public:
    OCRControllerTest() {
        ensureApplication();
        recognizer = std::make_shared<platform::FakeTextRecognizer>();
        controller = std::make_unique<OCRController>(host, recognizer);
    }
    ~OCRControllerTest() override {
        // The controller goes while its host still exists. Objects it handed to deleteLater() are
        // then deleted here, as no event loop runs between tests to do it.
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The default height is 0.08, so lines set 0.2 apart in y keep a gap of 0.12.
    static platform::TextObservation line(const QString& text, double y = 0.8) {
        return platform::FakeTextRecognizer::line(text, Rect(0.1, y, 0.6, 0.08), 0.95f);
    }
    static QImage image(int width = 400, int height = 200) {
        QImage picture(width, height, QImage::Format_ARGB32);
        // A QImage made from a size holds uninitialised pixels until it is filled.
        picture.fill(Qt::white);
        return picture;
    }
    // Opens the window without a ticket; `owner` stays the source test.
    void open(const QImage& picture = image(), bool withInsert = true) {
        controller->recognize(picture, nullptr, nullptr,
                              withInsert ? OCRController::InsertFunction([this](const QString& text) {
                                  // Records the text before answering, so refused insertions show
                                  // up in the list too.
                                  inserted.append(text);
                                  return insertAccepted;
                              })
                                         : OCRController::InsertFunction(),
                              std::nullopt, [this] { return ownerValid; });
    }
    bool waitFinished() {
        // A failed run also ends in this phase, and a phase left from an earlier run satisfies it
        // at once.
        return spinUntil([this] { return controller->phase() == OCRController::Phase::finished; });
    }
    void settle() {
        // Handling one event may post another, hence several rounds. This does not wait for worker
        // threads.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    template <typename T> T* child(const char* name) const {
        return controller->window() ? controller->window()->findChild<T*>(QString::fromLatin1(name))
                                    : nullptr;
    }
    QString status() const { return child<QLabel>("ocr-status")->text(); }
    ActionButton* button(const char* name) const { return child<ActionButton>(name); }
    OCRTextView* textView() const { return child<OCRTextView>("ocr-result-text"); }
    SegmentedControl* mode() const { return child<SegmentedControl>("ocr-result-mode"); }
    OCRBlockSelectionView* blocks() const {
        return controller->window()->findChild<OCRBlockSelectionView*>();
    }
    QComboBox* languages() const { return child<QComboBox>("ocr-language"); }
    QString stateText() const {
        // isHidden() asks about the card itself, whether or not its window is on screen.
        auto* card = child<QWidget>("ocr-state-card");
        return card && !card->isHidden() ? child<QLabel>("ocr-empty-state")->text() : QString();
    }
    void selectSegment(int index) {
        mode()->findChild<QAbstractButton*>(QStringLiteral("segment-%1").arg(index))->click();
        settle();
    }
    void compose(const QString& preedit) {
        // A preedit without committed text leaves the editor composing, and sendEvent() delivers
        // it before returning.
        QInputMethodEvent event(preedit, {});
        QCoreApplication::sendEvent(textView(), &event);
    }
    void pressCopy() { button("ocr-copy-result")->performClick(); }

    FakeOCRHost host;
    std::shared_ptr<platform::FakeTextRecognizer> recognizer;
    std::unique_ptr<OCRController> controller;
    bool ownerValid = true;
    bool insertAccepted = true;
    QStringList inserted;
};

} // namespace zavo::test
