/*
 * Checks how typed fields become crop rectangles and capture regions, and how recorded crops,
 * regions and frames are edited from the history window. The parsers are first tested alone; the
 * window tests then replace a dialog with a function that notes the fields it was shown and
 * returns a prepared answer, where no value means cancelled. An accepted crop is recorded at once,
 * whereas a region or frame opens a past-action edit that stays open until it is applied or
 * cancelled. The last tests cover text composition in the window and its appearance in two
 * languages.
 */
#include "GoldenImage.h"
#include "HistoryWindow/HistoryEditorInput.h"
#include "HistoryWindowTestSupport.h"
#include "Rendering/SceneRenderer.h"

#include <QInputMethodEvent>
#include <QScopeGuard>
#include <cmath>
#include <ctime>

namespace zavo::test {
namespace {

// The first four fields are x, y, width and height. They may be fractional, but the size must be
// positive, the origin not negative and the numbers finite, with no spaces or thousands
// separators. "1e1" reads as 10, and a fifth field is ignored even if it could not be read.
TEST(HistoryEditorInput, CropFieldsAreReadAsTyped) {
    struct Case {
        QStringList fields;
        std::optional<Rect> rect;
    };
    for (const Case& c : {
             Case{{"0", "0", "40", "30"}, Rect(0, 0, 40, 30)},
             Case{{"10.5", "2", "1e1", "3"}, Rect(10.5, 2, 10, 3)},
             Case{{"0", "0", "0", "30"}, std::nullopt},
             Case{{"-1", "0", "4", "3"}, std::nullopt},
             Case{{" 1", "0", "4", "3"}, std::nullopt},
             Case{{"1", "0", "4"}, std::nullopt},
             Case{{"1", "x", "4", "3"}, std::nullopt},
             Case{{"1", "0", "inf", "3"}, std::nullopt},
             Case{{"nan", "0", "4", "3"}, std::nullopt},
             Case{{"1,234", "0", "4", "3"}, std::nullopt},
             Case{{"0", "0", "4", "3", "1,000"}, Rect(0, 0, 4, 3)},
         }) {
        EXPECT_EQ(historyEditorInput::cropRectangle(c.fields), c.rect) << c.fields.join(u'|').toStdString();
    }
    // For display the numbers are rounded to whole pixels: 0.4 becomes 0, 1.5 becomes 2 and 99.5
    // becomes 100.
    EXPECT_EQ(historyEditorInput::cropFields(Rect(0.4, 1.5, 99.5, 20)), (QStringList{"0", "2", "100", "20"}));
}

// Selection fields follow other rules than crop fields: spaces around a number are accepted, but a
// fractional width such as 1.5 is not. The ratio may be blank; otherwise it needs two positive
// parts whose quotient lies from 0.01 to 100, both ends included. So 1:100 passes and 1:200, which
// is 0.005, is refused.
TEST(HistoryEditorInput, SelectionFieldsAndRatios) {
    struct Case {
        QStringList fields;
        QString ratio;
        bool accepted;
        std::optional<double> value;
    };
    const QStringList good{" 10 ", "0", "160", "90"};
    for (const Case& c : {
             Case{good, "", true, std::nullopt},
             Case{good, "  ", true, std::nullopt},
             Case{good, "16:9", true, 16.0 / 9},
             Case{good, "1:100", true, 0.01},
             Case{good, "100:1", true, 100},
             Case{good, "1:200", false, std::nullopt},
             Case{good, "0:1", false, std::nullopt},
             Case{good, "16:0", false, std::nullopt},
             Case{good, "16", false, std::nullopt},
             Case{good, "1:2:3", false, std::nullopt},
             Case{good, "1,000:999", false, std::nullopt},
             Case{{"10", "0", "0", "90"}, "", false, std::nullopt},
             Case{{"10", "0", "1.5", "90"}, "", false, std::nullopt},
             Case{{"-1", "0", "5", "90"}, "", false, std::nullopt},
         }) {
        const auto result = historyEditorInput::selection(c.fields, c.ratio);
        // Acceptance is compared separately from the ratio because an accepted selection may have
        // no ratio, and that must not be confused with a refusal.
        EXPECT_EQ(result.has_value(), c.accepted)
            << c.fields.join(u'|').toStdString() << " " << c.ratio.toStdString();
        if (result && c.accepted) {
            EXPECT_EQ(result->x, 10);
            EXPECT_EQ(result->ratio, c.value);
        }
    }
    // A stored ratio is written against 1 with eight significant digits, so 16:9 comes back as
    // 1.7777778:1 and not as it was typed.
    EXPECT_EQ(historyEditorInput::ratioField(16.0 / 9), QStringLiteral("1.7777778:1"));
    EXPECT_EQ(historyEditorInput::ratioField(std::nullopt), QString());
    // The rectangle is multiplied by the scale before rounding: a width of 10.25 at scale 2 is
    // 20.5 and shows as 21.
    EXPECT_EQ(historyEditorInput::selectionFields(Rect(1, 2, 10.25, 5), Size{2, 2}),
              (QStringList{"2", "4", "21", "10"}));
}

// A document whose image was cropped to its left 100 x 100 and then annotated.
struct CropEditor : HistoryWindowTest {
    // The crop is appended first and the mark second, so record 0 is the crop and record 1 a later
    // action that must survive changes to it. The recorded edit, the cropped picture and the size
    // are set together because they describe the same state.
    void SetUp() override {
        CanvasState cropped = core().state();
        cropped.imageEdit = HistoryImageEdit::crop(Rect(0, 0, 100, 100));
        cropped.base = SceneRenderer::crop(*cropped.base, Rect(0, 0, 100, 100));
        cropped.size = Size{100, 100};
        ASSERT_TRUE(core().append(cropped));
        addMarks({10});
        host.dialogs.crop = [this](const QStringList& fields) {
            shownFields = fields;
            return answer;
        };
    }
    // Relies on the crop being the first record and carrying an image edit; both are dereferenced
    // unchecked.
    std::optional<Rect> recordedCrop() { return core().records()[0].action.imageEdit->rect; }

    // Returned by the stubbed dialog; no value means that the user cancelled.
    std::optional<QStringList> answer;
    QStringList shownFields;
};

// A crop is measured against the full 200 x 150 picture, not the 100 x 100 left by the earlier
// crop. Hence 200 x 150 is accepted and enlarges the image again, while x 150 with width 51
// reaches 201 and is refused. Unreadable fields and a rectangle outside the picture give different
// messages.
TEST_F(CropEditor, ARecordedCropTakesTheEnteredRectangleOrIsLeftExactlyAsItWas) {
    struct Case {
        std::optional<QStringList> answer;
        QString toast;
        std::optional<Rect> crop;
    };
    for (const Case& c : {
             Case{std::nullopt, {}, std::nullopt},
             Case{QStringList{"0", "0", "0", "100"}, "Enter positive pixel dimensions", std::nullopt},
             Case{QStringList{"0", "0", " 50", "100"}, "Enter positive pixel dimensions", std::nullopt},
             Case{QStringList{"0", "0", "201", "150"}, "Invalid output dimensions", std::nullopt},
             Case{QStringList{"150", "100", "51", "10"}, "Invalid output dimensions", std::nullopt},
             Case{QStringList{"0", "0", "200", "150"}, {}, Rect(0, 0, 200, 150)},
             Case{QStringList{"10.5", "0", "100", "100"}, {}, Rect(10.5, 0, 100, 100)},
         }) {
        SCOPED_TRACE(c.answer ? c.answer->join(u'|').toStdString() : "cancelled");
        if (!panel)
            open();
        toasts.clear();
        answer = c.answer;
        // Read again for each case, since accepted cases change the crop: the last one is offered
        // the 200 x 150 rectangle from the case before it.
        const Rect before = *recordedCrop();
        const std::string journal = journalText();
        click(QStringLiteral("history-edit-") + idText(0));
        EXPECT_EQ(shownFields, historyEditorInput::cropFields(before));
        EXPECT_FALSE(core().isEditingHistoryAction()) << "a crop opens no past-action edit";
        EXPECT_EQ(toasts, c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        if (c.crop) {
            EXPECT_EQ(*recordedCrop(), *c.crop);
            EXPECT_EQ(core().state().size, (Size{c.crop->width(), c.crop->height()}));
            EXPECT_EQ(model.scene().marks().size(), 1) << "later actions stay";
        } else {
            EXPECT_EQ(journalText(), journal);
        }
    }
}

TEST_F(CropEditor, AnEditTheHistoryCannotTakeIsRefusedAndTheJournalStaysByteForByte) {
    // A changed crop is kept as a new version beside the original; with every version slot taken the
    // change cannot be recorded.
    while (core().journal().versions().size() < 20)
        ASSERT_TRUE(core().keepVersion());
    open();
    // A valid rectangle inside the picture, so the full version list is what stops the change.
    answer = QStringList{"0", "0", "60", "60"};
    const std::string journal = journalText();
    const auto undoStates = core().undoJournals().size();
    // Cleared after the version slots are filled, so the list holds just what the click reports.
    // The limit arrives as a notice, while field errors elsewhere come as toasts.
    notices.clear();
    click(QStringLiteral("history-edit-") + idText(0));
    EXPECT_EQ(journalText(), journal);
    EXPECT_EQ(core().undoJournals().size(), undoStates);
    EXPECT_EQ(core().state().size, (Size{100, 100}));
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(notices, QStringList{QStringLiteral("History version limit reached. Existing versions were "
                                                  "preserved. Save this project and start a new document.")});
}

// A region edit runs in two steps: an accepted answer changes the scene while the edit stays open,
// and Apply then records it. Cancelling or entering unusable fields ends the edit and leaves the
// journal as it was.
TEST_F(HistoryWindowTest, ARecordedCaptureRegionIsEditedThroughItsDialog) {
    Scene scene = model.scene();
    scene.captureRegion = Rect(10, 10, 80, 60);
    ASSERT_TRUE(model.commit(scene));
    // The region is record 0, and this mark is a later action that must still be there after each
    // applied change.
    addMarks({120});
    std::optional<QStringList> answer;
    QStringList shown;
    host.dialogs.selection = [&](const QStringList& fields) {
        shown = fields;
        return answer;
    };
    struct Case {
        std::optional<QStringList> answer;
        QString toast;
        std::optional<Rect> region;
        std::optional<double> ratio;
    };
    for (const Case& c : {
             Case{std::nullopt, {}, std::nullopt, std::nullopt},
             Case{QStringList{"0", "0", "100", "50", "1:200"}, "Enter positive pixel dimensions",
                  std::nullopt, std::nullopt},
             Case{QStringList{"0", "0", "0", "50", ""}, "Enter positive pixel dimensions", std::nullopt,
                  std::nullopt},
             Case{QStringList{"0", "0", "100", "50", ""}, {}, Rect(0, 0, 100, 50), std::nullopt},
             Case{QStringList{"20", "30", "160", "90", "16:9"}, {}, Rect(20, 30, 160, 90), 16.0 / 9},
         }) {
        SCOPED_TRACE(c.answer ? c.answer->join(u'|').toStdString() : "cancelled");
        if (!panel)
            open();
        toasts.clear();
        answer = c.answer;
        const std::string journal = journalText();
        click(QStringLiteral("history-edit-") + idText(0));
        // The same fields appear in every case because the Undo at the end of an accepted one
        // restores the first region. The fifth field is the ratio, empty here since none was
        // recorded.
        EXPECT_EQ(shown, (QStringList{"10", "10", "80", "60", ""}));
        EXPECT_EQ(toasts, c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        if (!c.region) {
            EXPECT_FALSE(core().isEditingHistoryAction()) << "a refused region ends the edit";
            EXPECT_EQ(journalText(), journal);
            continue;
        }
        ASSERT_TRUE(core().isEditingHistoryAction());
        // Checked before Apply: the new region is already visible in the scene during the edit.
        EXPECT_EQ(model.scene().captureRegion, c.region);
        EXPECT_EQ(model.scene().captureAspectRatio, c.ratio);
        EXPECT_TRUE(button(QStringLiteral("Apply history edit"))->commandEnabled());
        click(QStringLiteral("Apply history edit"));
        EXPECT_FALSE(core().isEditingHistoryAction());
        EXPECT_EQ(model.scene().captureRegion, c.region);
        EXPECT_EQ(model.scene().marks().size(), 1);
        // Back to the first region for the next case.
        click(QStringLiteral("Undo"));
    }
}

// Only the frame differs in this commit, so record 0 is a frame change. It must open the frame
// window and not the output settings, and the edit has to stay open because the change is still to
// be made in that window.
TEST_F(HistoryWindowTest, EditingAFrameChangeOpensTheFrameWindowAndKeepsTheEditOpen) {
    Scene scene = model.scene();
    scene.imageFrame =
        ImageFrameStyle(InkColor(0, 0, 0, 1), 6, 1, InkColor::white(), 0, ImageFramePlacement::outside);
    ASSERT_TRUE(model.commit(scene));
    int frameWindows = 0;
    int outputWindows = 0;
    host.showImageFrame = [&] {
        ++frameWindows;
    };
    host.showOutputSettings = [&] {
        ++outputWindows;
    };
    open();
    click(QStringLiteral("history-edit-") + idText(0));
    EXPECT_EQ(frameWindows, 1);
    EXPECT_EQ(outputWindows, 0);
    EXPECT_TRUE(core().isEditingHistoryAction());
    EXPECT_TRUE(panel->ownsEdit());
}

// While text is being composed, a rebuild could replace the field under the input method, so
// refreshes are put off and commands refused until the composition ends.
TEST_F(HistoryWindowTest, AnInputMethodCompositionHoldsRefreshesAndRefusesCommands) {
    addMarks({10});
    open();
    auto* field = widget<QComboBox>(QStringLiteral("history-version"));
    // A non-empty preedit text is what marks a composition as under way.
    QInputMethodEvent composing(QStringLiteral("zh"), {});
    QCoreApplication::sendEvent(field, &composing);

    const std::string journal = journalText();
    toggle(QStringLiteral("history-enabled-") + idText(0));
    EXPECT_EQ(journalText(), journal) << "refused while composing";

    const int before = panel->rebuildCount();
    addMarks({60});
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->rebuildCount(), before) << "the refresh waits for the composition";

    // An empty preedit text together with a commit string ends the composition. The refresh held
    // back until then runs once, which the count of before + 1 confirms.
    QInputMethodEvent committed(QString(), {});
    committed.setCommitString(QStringLiteral("字"));
    QCoreApplication::sendEvent(field, &committed);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->rebuildCount(), before + 1);
    EXPECT_TRUE(text(QStringLiteral("history-description-2")).startsWith(QStringLiteral("2 · ")));
}

// The window as a person sees it, in English and in Chinese.
TEST_F(HistoryWindowTest, TheWindowMatchesItsReferencePictures) {
    // Record times are shown in local time; the pictures are taken in UTC.
    const QByteArray zone = qgetenv("TZ");
    // The C library may keep the old zone until tzset is called, so each change of TZ is followed
    // by it, also when it is put back.
    qputenv("TZ", "UTC");
    tzset();
    // Runs on leaving the test by any path, including a failed ASSERT, so later tests get their
    // zone back. A null value means that TZ was not set at all, which differs from set but empty.
    const auto restoreZone = qScopeGuard([&] {
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
    });
    addMarks({10, 60, 110});
    ASSERT_TRUE(core().setActionsEnabled({core().records()[1].id()}, false));
    ASSERT_TRUE(core().keepVersion());
    for (const auto& [language, name] :
         {std::pair{LocaleChoice::english, "en"}, std::pair{LocaleChoice::chinese, "zh"}}) {
        localizer().setChoice(language);
        open();
        // A fixed size keeps the layout comparable with the stored pictures.
        panel->window()->resize(720, 560);
        QCoreApplication::processEvents();
        // Widgets replaced during a rebuild may still await deletion; they are removed here so
        // that they cannot appear in the grabbed picture.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QImage picture = panel->window()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        expectMatchesGolden(picture,
                            QStringLiteral("history-window/history-%1").arg(QString::fromLatin1(name)));
        panel->window()->close();
        // Finishes off the closed window, so the next open() builds a new one in the next
        // language.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
} // namespace zavo::test
