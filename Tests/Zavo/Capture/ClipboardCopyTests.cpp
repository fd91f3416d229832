/*
 * Exercises the clipboard copy path with an in-memory pasteboard and a toast recorder, then the
 * system pasteboard against Qt's real clipboard. A copy claims ownership, produces its PNG bytes,
 * and commits them if nothing has overtaken it; the outcome shows in the pasteboard contents, the
 * toasts and the callbacks. Asynchronous copies finish while test::spinUntil runs, so their
 * results are checked after it returns, whereas commitClipboard is called directly and checked at
 * once. The system pasteboard tests share one process-wide clipboard, so each sets its own
 * starting contents first.
 */
#include "AsyncTestSupport.h"
#include "Capture/SystemCopyPasteboard.h"
#include "Output/ClipboardCopy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

namespace zavo {
namespace {

// Fake clipboard whose count rises once per accepted write. A refused write changes neither
// contents nor count, and a test can raise count by hand to imitate a write from another program.
class MemoryPasteboard : public CopyPasteboard {
public:
    std::int64_t changeCount() const override { return count; }
    bool writePng(const QByteArray& png) override {
        if (refuses)
            return false;
        contents = png;
        ++count;
        return true;
    }
    // Deliberately not a PNG, so a write that should not have happened shows up as a changed
    // value.
    QByteArray contents = "someone's text";
    std::int64_t count = 0;
    bool refuses = false;
};

class RecordingToasts : public ToastSink {
public:
    void toast(const QString& message) override { toasts.push_back(message.toStdString()); }
    void error(const std::exception_ptr&) override { ++errors; }
    std::vector<std::string> toasts;
    int errors = 0;
};

QImage sample() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// The copier is declared after the pasteboard and toasts because members are initialised in
// declaration order and it is built from both.
struct Fixture {
    Fixture() { test::ensureApplication(); }
    MemoryPasteboard pasteboard;
    RecordingToasts toasts;
    ClipboardCopier copier{pasteboard, toasts};
};

TEST(ClipboardCopy, CopiesPngWhateverTheOutputFormat) {
    Fixture f;
    ImageOutputOptions options;
    // JPEG is requested on purpose: the bytes on the pasteboard must still carry the PNG
    // signature.
    options.format = ImageOutputFormat::jpeg;
    bool copied = false;
    bool finished = false;
    f.copier.copyComposite(sample(), Scene(), Size{40, 30}, options, std::nullopt,
                           {nullptr, [&] { finished = true; },
                            [&] {
                                copied = true;
                            }});
    ASSERT_TRUE(test::spinUntil([&] { return finished; }));
    EXPECT_TRUE(copied);
    EXPECT_TRUE(platform::SystemPasteboard::looksLikePng(f.pasteboard.contents));
    // Comparing the whole list also proves that the copy raised no second toast.
    EXPECT_EQ(f.toasts.toasts, std::vector<std::string>{"Image copied"});
}

TEST(ClipboardCopy, OnlyTheNewestCopyReachesThePasteboard) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> overtake;
    };
    // The first and third cases change the copier's own state. The second moves just the
    // pasteboard count, from 0 to 1, so the copier has to notice it through changeCount().
    const Case cases[] = {
        {"second copy",
         [](Fixture& f) {
             f.copier.beginOwnership();
         }},
        {"another program copied",
         [](Fixture& f) {
             f.pasteboard.count += 1;
         }},
        {"host ended its task",
         [](Fixture& f) {
             f.copier.renewClipboardID();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        bool finished = false;
        bool copied = false;
        f.copier.prepareClipboard(std::nullopt,
                                  {nullptr, [&] { finished = true; },
                                   [&] {
                                       // Must stay unset for an overtaken copy, although the
                                       // finished callback still has to run.
                                       copied = true;
                                   }},
                                  [] { return QByteArray("\x89PNG\r\n\x1a\nrest", 12); });
        // Runs before the wait below, while the copy is still pending; overtaking it after the
        // commit would test nothing.
        c.overtake(f);
        ASSERT_TRUE(test::spinUntil([&] { return finished; }));
        EXPECT_FALSE(copied);
        EXPECT_EQ(f.pasteboard.contents, "someone's text");
        EXPECT_TRUE(f.toasts.toasts.empty());
        EXPECT_EQ(f.toasts.errors, 0);
    }
}

TEST(ClipboardCopy, CancelledCopyWritesNothingAndSaysNothing) {
    Fixture f;
    bool finished = false;
    // The first callback receives the cancellation token and cancels it immediately. Finished must
    // still fire, or a caller waiting on it would hang.
    f.copier.prepareClipboard(std::nullopt,
                              {[](const std::shared_ptr<OperationCancellation>& token) { token->cancel(); },
                               [&] { finished = true; }, nullptr},
                              [] { return QByteArray("\x89PNG\r\n\x1a\nrest", 12); });
    ASSERT_TRUE(test::spinUntil([&] { return finished; }));
    EXPECT_EQ(f.pasteboard.contents, "someone's text");
    EXPECT_TRUE(f.toasts.toasts.empty());
    EXPECT_EQ(f.toasts.errors, 0);
}

TEST(ClipboardCopy, RenderFailureWhileOwningIsReported) {
    Fixture f;
    bool finished = false;
    // An exception thrown by the render function has to reach ToastSink::error exactly once, with
    // the copy still reported as finished.
    f.copier.prepareClipboard(std::nullopt, {nullptr, [&] { finished = true; }, nullptr},
                              []() -> QByteArray { throw std::runtime_error("render"); });
    ASSERT_TRUE(test::spinUntil([&] { return finished; }));
    EXPECT_EQ(f.toasts.errors, 1);
}

TEST(ClipboardCopy, RefusedWriteKeepsThePreviousContents) {
    Fixture f;
    f.pasteboard.refuses = true;
    EXPECT_FALSE(f.copier.commitClipboard("\x89PNG\r\n\x1a\nrest"));
    EXPECT_EQ(f.pasteboard.contents, "someone's text");
    EXPECT_EQ(f.toasts.toasts, std::vector<std::string>{"Copy failed"});
}

TEST(ClipboardCopy, HistoryOutcomeToastOnlyWhileTheCopyIsCurrent) {
    Fixture f;
    std::vector<std::function<void(ClipboardCopier::HistoryOutcome)>> answers;
    // This copier replaces the fixture's own so that a history hook can be passed in. The hook
    // stores each answer function, letting the test reply after both commits.
    ClipboardCopier copier(f.pasteboard, f.toasts,
                           [&](const QByteArray&, auto answer) { answers.push_back(answer); });
    copier.beginOwnership();
    ASSERT_TRUE(copier.commitClipboard("\x89PNG\r\n\x1a\none"));
    copier.beginOwnership();
    ASSERT_TRUE(copier.commitClipboard("\x89PNG\r\n\x1a\ntwo"));
    // Indexing here relies on commitClipboard having called the history hook before it returned,
    // once per commit.
    answers[0](ClipboardCopier::HistoryOutcome::saved); // the first copy is no longer current
    answers[1](ClipboardCopier::HistoryOutcome::paused);
    // Two entries come from the commits and the third from the paused answer; the late answer to
    // the first copy adds none.
    EXPECT_EQ(f.toasts.toasts,
              (std::vector<std::string>{"Image copied", "Image copied",
                                        "Image copied. Clipboard history saving is paused."}));
}

TEST(SystemPasteboard, ABadImageNeverEmptiesTheClipboard) {
    test::ensureApplication();
    SystemCopyPasteboard pasteboard;
    QGuiApplication::clipboard()->setText(QStringLiteral("keep me"));
    const auto before = pasteboard.changeCount();
    // Empty bytes and bytes with another signature must both be rejected before the clipboard is
    // touched, so the earlier text survives.
    EXPECT_FALSE(pasteboard.writePng(QByteArray()));
    EXPECT_FALSE(pasteboard.writePng("GIF89a not a png"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep me"));

    // The explicit length covers the 8 signature bytes plus the 4 of "rest", giving 12.
    const QByteArray png("\x89PNG\r\n\x1a\nrest", 12);
    EXPECT_TRUE(pasteboard.writePng(png));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data(QStringLiteral("image/png")), png);
    EXPECT_GT(pasteboard.changeCount(), before);
}

TEST(SystemPasteboard, ReadsAndWritesTheClipboardSelectionOnly) {
    test::ensureApplication();
    platform::SystemPasteboard pasteboard;
    auto* offered = new QMimeData;
    offered->setText(QStringLiteral("offered"));
    offered->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
    // The clipboard takes ownership of the QMimeData, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(offered, QClipboard::Clipboard);
    EXPECT_TRUE(pasteboard.formats().contains(QStringLiteral("x-kde-passwordManagerHint")));
    EXPECT_EQ(pasteboard.data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    // A format that is not on offer yields nullopt, which keeps it distinct from one offered with
    // empty data.
    EXPECT_EQ(pasteboard.data(QStringLiteral("image/png")), std::nullopt);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("offered"));

    // Read after the offer above, so the exact +1 below measures writeText alone.
    const auto before = pasteboard.changeCount();
    EXPECT_TRUE(pasteboard.writeText(QStringLiteral("written")));
    EXPECT_EQ(pasteboard.text(), QStringLiteral("written"));
    EXPECT_FALSE(pasteboard.formats().contains(QStringLiteral("x-kde-passwordManagerHint")))
        << "the new contents replace the old ones whole";
    EXPECT_EQ(pasteboard.changeCount(), before + 1);
    // Not every platform has a separate mouse selection, so this check runs just where Qt reports
    // one.
    if (QGuiApplication::clipboard()->supportsSelection()) {
        QGuiApplication::clipboard()->setText(QStringLiteral("selected"), QClipboard::Selection);
        EXPECT_EQ(pasteboard.changeCount(), before + 1) << "PRIMARY never counts";
    }
}

} // namespace
} // namespace zavo
