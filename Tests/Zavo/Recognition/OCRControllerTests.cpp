/*
 * Drives the recognition window through whole requests and checks what the user would see: status
 * line, state card, result text, buttons and toasts. Each test scripts the recognizer, opens the
 * window, waits for a phase or a text, and then compares. The recurring theme is identity: a run
 * ID marks one reading of the image and a request ID marks one opened window, and work that
 * belongs to an outdated one must leave no trace. Tests that act during a run hold the reading
 * with HeldPass, because otherwise the worker could finish first.
 */
#include "OCRControllerTestSupport.h"
#include "TextRecognition/LocalOCRBackend.h"

namespace zavo::test {
namespace {

using Pass = platform::FakeTextRecognizer::Pass;
using Phase = OCRController::Phase;

// One run reads twice (the small image also gets the enhanced second reading, which finds nothing new).
std::vector<Pass> run(std::vector<platform::TextObservation> lines) {
    return {Pass{std::move(lines)}, Pass{}};
}

class ListError : public ZavoError {
public:
    using ZavoError::ZavoError;
};

// Throws when asked for its languages, which puts the failure before any reading, so it needs no
// script.
class FailingLanguages : public platform::FakeTextRecognizer {
public:
    QStringList supportedLanguages() const override {
        throw ListError("The recognizer could not list its languages.");
    }
};

TEST_F(OCRControllerTest, ARunShowsItsProgressThenTheResult) {
    HeldPass held;
    recognizer->script({held.pass({line("Hello world")}), Pass{}});
    open(image(1920, 1080));
    ASSERT_NE(controller->window(), nullptr);
    EXPECT_EQ(host.presented, 1);
    EXPECT_EQ(child<QLabel>("ocr-source")->text(),
              QStringLiteral("Current image, including annotations · 1920 × 1080 px"));
    // The held pass cannot finish by itself, so the checks that follow see the running state
    // without racing the worker.
    ASSERT_TRUE(spinUntil([&] { return controller->phase() == Phase::recognizing; }));
    EXPECT_EQ(status(), QStringLiteral("Recognizing locally…"));
    EXPECT_EQ(button("ocr-cancel")->title(), QStringLiteral("Cancel"));
    EXPECT_FALSE(button("ocr-copy-result")->commandEnabled());
    EXPECT_TRUE(child<OCRProgressIndicator>("ocr-progress")->isAnimating());
    EXPECT_EQ(stateText(), QStringLiteral("Your image stays on this computer. Recognition runs locally."));

    held.release();
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(status(), QStringLiteral("Recognition complete"));
    EXPECT_EQ(textView()->toPlainText(), QStringLiteral("Hello world"));
    EXPECT_FALSE(textView()->isReadOnly());
    // One recognised line gives two blocks here, so blocks must not be counted as lines.
    EXPECT_EQ(blocks()->blocks().size(), 2u);
    EXPECT_EQ(button("ocr-cancel")->title(), QStringLiteral("Done"));
    EXPECT_TRUE(button("ocr-copy-result")->commandEnabled());
    EXPECT_TRUE(button("ocr-insert")->commandEnabled());
    EXPECT_FALSE(child<OCRProgressIndicator>("ocr-progress")->isAnimating());
    EXPECT_EQ(stateText(), QString());
}

TEST_F(OCRControllerTest, AnImageWithoutTextEndsWithTheStateCard) {
    recognizer->script(run({}));
    // Combines the smallest possible image with a request that has no insert function.
    open(image(1, 1), false);
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(child<QLabel>("ocr-source")->text(),
              QStringLiteral("Current image, including annotations · 1 × 1 px"));
    EXPECT_EQ(status(), QStringLiteral("No text recognized"));
    EXPECT_EQ(stateText(), QStringLiteral("Try another language, or capture a larger, clearer text area."));
    EXPECT_EQ(textView()->toPlainText(), QString());
    EXPECT_EQ(button("ocr-cancel")->title(), QStringLiteral("Done"));
    EXPECT_FALSE(button("ocr-copy-result")->commandEnabled());
    // Without an insert function the button is not created at all, rather than being disabled.
    EXPECT_EQ(button("ocr-insert"), nullptr);
}

// Starts a second run while the first is still reading and checks that the first one's text never
// replaces the second's.
TEST_F(OCRControllerTest, StaleRunsDeliverNothing) {
    struct Case {
        const char* name;
        std::function<void(OCRControllerTest&)> interrupt;
        QString expectedText;
    };
    const std::vector<Case> cases = {
        {"retry while the first run waits",
         [](OCRControllerTest& t) { t.button("ocr-retry")->performClick(); }, QStringLiteral("second")},
        {"language change while the first run waits",
         [](OCRControllerTest& t) {
             QComboBox* box = t.languages();
             box->setCurrentIndex(box->findData(int(OCRLanguageChoice::english)));
             // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the
             // user, so the test emits it itself.
             emit box->activated(box->currentIndex());
         },
         QStringLiteral("second")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldPass held;
        // The first run takes the held pass, the second run takes "second" and an empty enhanced
        // reading, and one empty pass is left over in case another reading is made.
        recognizer->script({held.pass({line("first")}), Pass{{line("second")}}, Pass{}, Pass{}});
        open();
        // Waits for the reading itself and not just for the phase: the first run must have taken
        // the held pass before the second run asks for one, or the texts would change places.
        ASSERT_TRUE(spinUntil([&] { return held.started(); }));
        const std::optional<QUuid> firstRun = controller->runID();
        c.interrupt(*this);
        EXPECT_NE(controller->runID(), firstRun);
        ASSERT_TRUE(waitFinished());
        // Released only after the second run has finished, so a stale reading that is still
        // waiting would deliver at the worst moment, on top of a complete result.
        held.release();
        settle();
        // The hold polls every 2 ms, so 20 ms leaves room for about ten polls. The settle() after
        // it handles whatever the worker has posted by then.
        QThread::msleep(20);
        settle();
        EXPECT_EQ(textView()->toPlainText(), c.expectedText);
        EXPECT_EQ(status(), QStringLiteral("Recognition complete"));
        EXPECT_EQ(controller->phase(), Phase::finished);
        // Ends this request so that the next case opens its own.
        controller->cancel();
    }
    // The language change ran in the chosen language.
    EXPECT_EQ(recognizer->readings().back().request.recognitionLanguages, QStringList{"en-US"});
}

TEST_F(OCRControllerTest, ClosingWhileRecognisingStopsTheRunAndForgetsTheTicket) {
    HeldPass held;
    recognizer->script({held.pass({line("late")}), Pass{}});
    open();
    // open() passes no ticket, so this one was made by the controller.
    const QUuid ticket = *controller->requestID();
    ASSERT_TRUE(spinUntil([&] { return held.started(); }));
    // The window pointer and the ticket are checked right after close(), with no events processed
    // in between: both must be gone as soon as it returns.
    controller->window()->close();
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_FALSE(controller->isCurrent(ticket));
    EXPECT_EQ(host.dismissed, 1);
    // Lets a reading that is still waiting return after the window is gone; it must produce
    // neither a result nor a toast.
    held.release();
    settle();
    EXPECT_EQ(controller->recognitionResult(), std::nullopt);
    EXPECT_TRUE(host.toasts.isEmpty());
}

// A newer request takes the place of an older one, and the older ticket can then neither open a
// window nor cancel anything.
TEST_F(OCRControllerTest, ASupersededTicketOpensNothing) {
    const QUuid first = controller->beginRequest(OperationCancellation::make());
    auto preparation = OperationCancellation::make();
    const QUuid second = controller->beginRequest(preparation);
    EXPECT_FALSE(controller->isCurrent(first));
    // The source test answers true, so the outdated ticket is the one reason left for refusing.
    controller->recognize(image(), nullptr, nullptr, {}, first, [] { return true; });
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_EQ(host.presented, 0);
    // Cancelling the current request reaches the caller's preparation.
    controller->cancelIfCurrent(first);
    // The call with the first ticket must leave the second request untouched.
    EXPECT_TRUE(controller->isCurrent(second));
    controller->cancelIfCurrent(second);
    EXPECT_TRUE(preparation->isCancelled());
}

// The source test is asked again at each later step, not just on opening. A source that became
// invalid closes the window with exactly one toast and without copying or inserting.
TEST_F(OCRControllerTest, ASourceThatChangedClosesTheWindowWithTheToast) {
    const QString toast = QStringLiteral("The source changed. Recognize the current image again.");
    // Before the window opens: nothing at all.
    ownerValid = false;
    open();
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_TRUE(host.toasts.isEmpty());

    struct Step {
        const char* name;
        std::function<void(OCRControllerTest&)> act;
    };
    const std::vector<Step> steps = {
        {"retry",
         [](OCRControllerTest& t) {
             t.button("ocr-retry")->performClick();
         }},
        {"copy",
         [](OCRControllerTest& t) {
             t.pressCopy();
         }},
        {"insert",
         [](OCRControllerTest& t) {
             t.button("ocr-insert")->performClick();
         }},
        {"result delivery", {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Toasts are cleared for each step because the check expects exactly one. The inserted
        // list and the write count are not cleared, so they must stay empty across all the steps.
        host.toasts.clear();
        ownerValid = true;
        recognizer->script(run({line("text")}));
        open();
        if (step.act) {
            ASSERT_TRUE(waitFinished());
            ownerValid = false;
            step.act(*this);
        } else {
            // Set before any event is processed after open(), so the source is already invalid
            // when the result arrives.
            ownerValid = false;
            // The return value is not needed: if the 3 seconds run out, the window check below
            // fails.
            spinUntil([&] { return !controller->window(); }, 3000);
        }
        EXPECT_EQ(controller->window(), nullptr);
        EXPECT_EQ(host.toasts, QStringList{toast});
        EXPECT_TRUE(inserted.isEmpty());
        EXPECT_EQ(host.writes, 0);
    }
}

TEST_F(OCRControllerTest, LanguageChoicesFollowWhatTheRecognizerReads) {
    recognizer->setSupportedLanguages({QStringLiteral("en-US")});
    recognizer->script(run({line("text")}));
    open();
    ASSERT_TRUE(waitFinished());
    QStringList items;
    for (int i = 0; i < languages()->count(); ++i)
        items.append(languages()->itemText(i));
    // A choice is offered only if the recognizer reads its languages. With en-US alone, English
    // stays, while the Chinese and English choice is dropped because it also needs zh-Hans.
    EXPECT_EQ(items, (QStringList{"Automatic language detection", "English"}));
    EXPECT_EQ(languages()->toolTip(), QStringLiteral("Supported OCR languages: en-US"));
    EXPECT_EQ(controller->chosenLanguage(), int(OCRLanguageChoice::automatic));
    EXPECT_TRUE(recognizer->readings().front().request.automaticallyDetectsLanguage);
}

TEST_F(OCRControllerTest, ChineseInterfaceStartsWithChineseAndEnglish) {
    // Set before open(), since the interface language decides the starting choice. Changing it
    // later leaves the choice alone, as the retitling test below shows.
    localizer().setChoice(LocaleChoice::chinese);
    recognizer->script(run({line("text")}));
    open();
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(controller->chosenLanguage(), int(OCRLanguageChoice::chineseEnglish));
    EXPECT_EQ(recognizer->readings().front().request.recognitionLanguages, (QStringList{"zh-Hans", "en-US"}));
}

TEST_F(OCRControllerTest, AnUnreadableLanguageListOffersAutomaticOnlyAndFails) {
    auto failing = std::make_shared<FailingLanguages>();
    // Replaces the fixture's controller. The fixture's own recognizer is no longer the one in use,
    // so the readings are checked on `failing`.
    controller = std::make_unique<OCRController>(host, failing);
    open();
    ASSERT_NE(controller->window(), nullptr);
    EXPECT_EQ(languages()->count(), 1);
    EXPECT_EQ(languages()->itemText(0), QStringLiteral("Automatic language detection"));
    EXPECT_EQ(status(), QStringLiteral("Recognition failed"));
    EXPECT_EQ(child<QLabel>("ocr-status")->toolTip(),
              QStringLiteral("The recognizer could not list its languages."));
    EXPECT_EQ(stateText(),
              QStringLiteral("Choose a supported language and recognize again.\nThe recognizer could "
                             "not list its languages."));
    // No run was started, so the failure is shown without a run ID and without any reading.
    EXPECT_EQ(controller->runID(), std::nullopt);
    EXPECT_TRUE(failing->readings().empty());
}

TEST_F(OCRControllerTest, ARecognitionErrorShowsTheFailureCard) {
    Pass broken;
    broken.error = std::make_exception_ptr(platform::LocalOCRBackendError::workLimit());
    // One pass is enough, because the error ends the run before a second reading.
    recognizer->script({broken});
    open();
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(status(), QStringLiteral("Recognition failed"));
    EXPECT_EQ(
        stateText(),
        QStringLiteral(
            "Choose a supported language and recognize again.\nRecognized text exceeds the local processing "
            "limit. Recognize a smaller region."));
    EXPECT_FALSE(button("ocr-copy-result")->commandEnabled());
    EXPECT_EQ(button("ocr-cancel")->title(), QStringLiteral("Done"));
    // Another interface language re-titles the card, the error and the status tooltip.
    localizer().setChoice(LocaleChoice::chinese);
    center.post(QString::fromLatin1(KitKeys::interfaceLanguageDidChange));
    const QString error = localizer().string(
        QStringLiteral("Recognized text exceeds the local processing limit. Recognize a smaller region."));
    // Proves that a translation exists. If the lookup returned its English key, the comparisons
    // below would match without any retitling.
    EXPECT_NE(error.left(10), QStringLiteral("Recognized"));
    EXPECT_EQ(stateText(),
              localizer().string(QStringLiteral("Choose a supported language and recognize again.")) +
                  QLatin1Char('\n') + error);
    EXPECT_EQ(child<QLabel>("ocr-status")->toolTip(), error);
    localizer().setChoice(LocaleChoice::english);
    center.post(QString::fromLatin1(KitKeys::interfaceLanguageDidChange));
    // Retry stays usable.
    recognizer->script(run({line("again")}));
    button("ocr-retry")->performClick();
    // Waits for the new text instead of the phase, which is already finished from the failed run
    // and could end the wait at once.
    ASSERT_TRUE(spinUntil([&] { return textView()->toPlainText() == QStringLiteral("again"); }));
    EXPECT_EQ(stateText(), QString());
}

// While the input method holds unfinished text, a retry, a language change and a switch of the
// result view are all refused, so the composition is not lost.
TEST_F(OCRControllerTest, ComposingRefusesRetryAndLanguageChange) {
    recognizer->script(run({line("text")}));
    open();
    ASSERT_TRUE(waitFinished());
    selectSegment(1);
    compose(QStringLiteral("ni"));
    const std::optional<QUuid> run = controller->runID();
    button("ocr-retry")->performClick();
    EXPECT_EQ(status(), QStringLiteral("Finish composing text first"));
    QComboBox* box = languages();
    box->setCurrentIndex(box->findData(int(OCRLanguageChoice::english)));
    emit box->activated(box->currentIndex());
    // The box had already moved to English, so refusing also means setting it back to the language
    // in use.
    EXPECT_EQ(box->currentData().toInt(), int(OCRLanguageChoice::automatic));
    EXPECT_EQ(controller->chosenLanguage(), int(OCRLanguageChoice::automatic));
    selectSegment(0);
    // Segment 1 stays selected although segment 0 was clicked.
    EXPECT_EQ(mode()->selectedSegment(), 1);
    // An unchanged run ID shows that neither the retry nor the language choice started a run.
    EXPECT_EQ(controller->runID(), run);
    EXPECT_EQ(controller->phase(), Phase::finished);
}

// Changing the interface language during a run renews the visible texts, but keeps the run and its
// recognition language.
TEST_F(OCRControllerTest, AnInterfaceLanguageChangeRetitlesWithoutRestarting) {
    HeldPass held;
    recognizer->script({held.pass({line("text")}), Pass{}});
    open();
    ASSERT_TRUE(spinUntil([&] { return controller->phase() == Phase::recognizing; }));
    const std::optional<QUuid> run = controller->runID();
    localizer().setChoice(LocaleChoice::chinese);
    center.post(QString::fromLatin1(KitKeys::interfaceLanguageDidChange));
    EXPECT_EQ(controller->runID(), run);
    EXPECT_EQ(controller->chosenLanguage(), int(OCRLanguageChoice::automatic));
    EXPECT_EQ(status(), localizer().string(QStringLiteral("Recognizing locally…")));
    // Guards the line above, which would also pass with an untranslated key.
    EXPECT_NE(status(), QStringLiteral("Recognizing locally…"));
    EXPECT_EQ(controller->window()->windowTitle(), localizer().string(QStringLiteral("Recognize text")));
    EXPECT_EQ(languages()->itemText(0), localizer().string(QStringLiteral("Automatic language detection")));
    held.release();
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(status(), localizer().string(QStringLiteral("Recognition complete")));
}

TEST_F(OCRControllerTest, ARefusedPresentationEndsTheRequest) {
    host.presentAllowed = false;
    recognizer->script(run({line("text")}));
    open();
    EXPECT_EQ(controller->window(), nullptr);
    // A host that refuses the window ends the whole request: the ticket is dropped and the
    // scripted passes stay unread.
    EXPECT_EQ(controller->requestID(), std::nullopt);
    EXPECT_TRUE(recognizer->readings().empty());
}

} // namespace
} // namespace zavo::test

namespace zavo::test {
namespace {

TEST_F(OCRControllerTest, ThePageKeepsItsControlsAtTheSmallestSize) {
    // Two empty readings find no text, which leaves the state card on screen for the checks at the
    // end.
    recognizer->script({platform::FakeTextRecognizer::Pass{}, platform::FakeTextRecognizer::Pass{}});
    open(image(), false);
    ASSERT_TRUE(waitFinished());
    QWidget* window = controller->window();
    auto* tools = child<ProductAdaptiveRow>("ocr-result-tools");
    auto* result = child<QWidget>("ocr-result-content");
    settle();
    EXPECT_FALSE(tools->isVertical());

    window->resize(window->minimumSize());
    // The layout follows the resize through posted events, so they have to be handled before
    // measuring.
    settle();
    EXPECT_EQ(window->size(), QSize(620, 460));
    EXPECT_TRUE(tools->isVertical());
    EXPECT_GE(result->height(), 170);
    // The actions row holds close and copy only, centred.
    const QRect close = button("ocr-cancel")->geometry();
    const QRect copy = button("ocr-copy-result")->geometry();
    const int row = button("ocr-cancel")->parentWidget()->width();
    // QRect::right() is left + width - 1, hence the extra 1. In a row 600 wide with close starting
    // at 200 and copy's right() at 399, both margins are 200. Two pixels are allowed for rounding.
    EXPECT_LE(std::abs(close.left() - (row - copy.right() - 1)), 2);

    // The state card explains, but clicks reach the result views underneath.
    auto* card = child<QWidget>("ocr-state-card");
    ASSERT_FALSE(card->isHidden());
    // The card may take 80 percent of the width: for a result 580 wide that is 464, plus one for
    // rounding.
    EXPECT_LE(card->width(), int(result->width() * 0.8) + 1);
    const QPoint middle = card->mapTo(window, card->rect().center());
    // childAt() returns the deepest child at the point and passes over widgets that are
    // transparent for mouse events, so it finds what a click would reach.
    QWidget* hit = window->childAt(middle);
    ASSERT_NE(hit, nullptr);
    EXPECT_FALSE(hit == card || card->isAncestorOf(hit));
    EXPECT_TRUE(blocks()->isAncestorOf(hit) || hit == blocks());
}

} // namespace
} // namespace zavo::test
