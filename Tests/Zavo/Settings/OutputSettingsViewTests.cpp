/*
 * Exercises the output settings view through its real child widgets, found by object name, against
 * options held in memory. The fixture hands the view callbacks that read and write those options;
 * a write can be made to fail, and attempts are counted whether or not they succeed. A test
 * usually sets the stored options and the source, calls make, sends an edit or a choice, then
 * compares the stored values with what the controls and the summary show. The callbacks look at
 * the fixture when called, so a change made after make reaches the view when it next reads.
 */
#include "Foundation/CoreError.h"
#include "Kit/ActionButton.h"
#include "KitTestSupport.h"
#include "Output/OutputPreferences.h"
#include "Settings/OutputSettingsView.h"
#include "Settings/SettingsControls.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

namespace zavo::test {
namespace {

const QString dimensionError =
    QStringLiteral("Enter valid output pixel dimensions within the image safety limits.");
const QString taskSourceText =
    QStringLiteral("Final pixel dimensions are calculated from each task's source image.");

class OutputSettingsViewTest : public KitTest {
protected:
    OutputSettingsViewTest() {
        OutputPreferences::Services services;
        services.chooseFolderPanel = [this](QWidget*, const QString&) {
            return pickedFolder;
        };
        // Answers at once, so no dialog can stop a test to wait for a click.
        services.alert = [](const QString&, const QString&, const QStringList&) {
            return 0;
        };
        preferences = std::make_unique<OutputPreferences>(defaults, &localizer(), services);
        stored.format = ImageOutputFormat::png;
        stored.quality = 0.9;
        stored.transparent = true;
        stored.scale = ImageOutputScale::custom;
        stored.customWidth = 800;
        stored.customHeight = 600;
        stored.aspectLocked = false;
    }
    // The view goes first, while the preferences and the members its callbacks read still exist.
    ~OutputSettingsViewTest() override { view.reset(); }

    // Replaces the view of an earlier call, so pointers found in that one must not be used
    // afterwards. The new view is built before the old one is destroyed.
    OutputSettingsView& make(bool showsDestination = true, bool compact = true) {
        OutputSettingsConfiguration configuration;
        configuration.source = [this] {
            return source;
        };
        configuration.readOptions = [this] {
            return stored;
        };
        configuration.writeOptions = [this](const ImageOutputOptions& options) {
            ++writes;
            if (refuses)
                return false;
            stored = options;
            return true;
        };
        configuration.showsDestination = showsDestination;
        configuration.compact = compact;
        configuration.availableFormats = available;
        // A fixed time, so the file name preview can be compared with one computed for Date(0).
        configuration.now = [] {
            return Date(0);
        };
        view = std::make_unique<OutputSettingsView>(*preferences, configuration);
        return *view;
    }

    // A missing name fails the test but null is still returned, so the name has to exist in the
    // view built last.
    template <class T> T* find(const char* name) const {
        T* found = view->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString summary() const { return find<QLabel>("output-pixel-summary")->text(); }
    bool summaryIsRed() const {
        return find<QLabel>("output-pixel-summary")->foregroundRole() == QPalette::BrightText;
    }
    // Text arriving in the field as the user types or pastes it.
    void type(const char* name, const QString& text) {
        auto* field = find<QLineEdit>(name);
        field->setText(text);
        // QLineEdit::setText does not emit textEdited, so the signal of a user's edit is sent by
        // hand.
        emit field->textEdited(text);
    }
    void choose(const char* name, int index) {
        auto* popup = find<SettingsPopup>(name);
        popup->setCurrentIndex(index);
        // Qt's combo boxes emit activated only for a user's choice, not for an index set from
        // code.
        emit popup->activated(index);
    }

    std::unique_ptr<OutputPreferences> preferences;
    std::optional<QString> pickedFolder;
    ImageOutputOptions stored;
    std::optional<OutputSettingsSource> source;
    // Says which formats are on offer, not their order in the popup: PDF has index 4 here, but the
    // tests choose it at index 5.
    std::optional<std::vector<ImageOutputFormat>> available = std::vector<ImageOutputFormat>{
        ImageOutputFormat::png, ImageOutputFormat::jpeg, ImageOutputFormat::tiff,
        ImageOutputFormat::bmp, ImageOutputFormat::pdf,  ImageOutputFormat::webp};
    int writes = 0;
    bool refuses = false;
    // Destroyed after the view, which leaves it first.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<OutputSettingsView> view;
};

TEST_F(OutputSettingsViewTest, TypedDimensionsAreCheckedAndDerivedAsTheSourceAndLockSay) {
    struct Case {
        const char* field;
        QString text;
        std::optional<Size> native;
        bool locked;
        // The stored custom size and leading side afterwards; none when nothing may be written.
        std::optional<std::tuple<int, int, ImageOutputDimension>> written;
        QString summary;
    };
    const auto W = ImageOutputDimension::width;
    const auto H = ImageOutputDimension::height;
    const Size wide{1000, 500};
    const QString tooLarge = QString::fromUtf8(CoreError::tooLarge().what());
    // With the 1000 × 500 source and the lock on, a width of 640 gives 640 · 500 / 1000 = 320 and
    // a height of 640 gives 640 · 1000 / 500 = 1280. Without a source there is no ratio, so the
    // other side stays 600 even when locked. For the 1000 × 1 source the height would be 0.001 and
    // is raised to 1. A leading plus is accepted, a leading space is not. 32769 fails the field's
    // range, while 32768 passes it and is refused with a different message.
    const std::vector<Case> cases = {
        {"output-width", "0", std::nullopt, false, std::nullopt, dimensionError},
        {"output-width", "32769", std::nullopt, false, std::nullopt, dimensionError},
        {"output-width", "12a", wide, true, std::nullopt, dimensionError},
        {"output-width", "", wide, false, std::nullopt, dimensionError},
        {"output-height", " 64", std::nullopt, false, std::nullopt, dimensionError},
        {"output-width", "+640", std::nullopt, false, std::tuple{640, 600, W}, taskSourceText},
        {"output-width", "+640", std::nullopt, true, std::tuple{640, 600, W}, taskSourceText},
        {"output-width", "640", wide, false, std::tuple{640, 600, W},
         QStringLiteral("Content pixels: 640 × 600  ·  Final pixels: 640 × 600")},
        {"output-width", "640", wide, true, std::tuple{640, 320, W},
         QStringLiteral("Content pixels: 640 × 320  ·  Final pixels: 640 × 320")},
        {"output-height", "640", wide, true, std::tuple{1280, 640, H},
         QStringLiteral("Content pixels: 1280 × 640  ·  Final pixels: 1280 × 640")},
        {"output-width", "1", Size{1000, 1}, true, std::tuple{1, 1, W},
         QStringLiteral("Content pixels: 1 × 1  ·  Final pixels: 1 × 1")},
        // Within the field's range, beyond what the renderer draws.
        {"output-width", "32768", Size{32768, 32768}, true, std::nullopt, tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field + std::string(" ") + c.text.toStdString() + (c.native ? " source" : "") +
                     (c.locked ? " locked" : ""));
        // An accepted case changes the stored options, so they are set afresh for each case.
        stored.customWidth = 800;
        stored.customHeight = 600;
        stored.dimension = ImageOutputDimension::width;
        stored.aspectLocked = c.locked;
        source = c.native ? std::optional(OutputSettingsSource{*c.native, std::nullopt}) : std::nullopt;
        // Taken after the setup, so a refused case is compared over the whole set of options, not
        // only the size.
        const ImageOutputOptions before = stored;
        make();
        writes = 0;
        type(c.field, c.text);
        if (c.written) {
            EXPECT_EQ(writes, 1);
            EXPECT_EQ(stored.customWidth, std::get<0>(*c.written));
            EXPECT_EQ(stored.customHeight, std::get<1>(*c.written));
            EXPECT_EQ(stored.dimension, std::get<2>(*c.written));
            EXPECT_FALSE(view->invalidDimension());
            EXPECT_FALSE(summaryIsRed());
        } else {
            EXPECT_EQ(writes, 0);
            EXPECT_EQ(stored, before);
            EXPECT_TRUE(view->invalidDimension());
            EXPECT_TRUE(summaryIsRed());
        }
        EXPECT_EQ(summary(), c.summary);
    }
}

TEST_F(OutputSettingsViewTest, ScaledSizesFillTheFieldsAndFreeingTheAspectFreezesThem) {
    stored.scale = ImageOutputScale::half;
    stored.aspectLocked = true;
    source = OutputSettingsSource{{3, 3}, std::nullopt};
    make();
    // Half of 3 is 1.5, which is rounded up to 2.
    EXPECT_EQ(find<QLineEdit>("output-width")->text(), QStringLiteral("2"));
    EXPECT_EQ(find<QLineEdit>("output-height")->text(), QStringLiteral("2"));
    EXPECT_FALSE(find<QLineEdit>("output-width")->isEnabled());

    // Changed without a refresh: the choice has to read the source anew. Half of 3000 × 1000 is
    // stored as 1500 × 500, not the 2 × 2 shown in the fields so far.
    source = OutputSettingsSource{{3000, 1000}, std::nullopt};
    choose("output-aspect-ratio", 1);
    EXPECT_FALSE(stored.aspectLocked);
    EXPECT_EQ(stored.scale, ImageOutputScale::half);
    EXPECT_EQ(stored.customWidth, 1500);
    EXPECT_EQ(stored.customHeight, 500);

    // Without a source there is nothing to freeze: only the lock changes.
    source.reset();
    stored.customWidth = 800;
    stored.customHeight = 600;
    choose("output-aspect-ratio", 0);
    EXPECT_TRUE(stored.aspectLocked);
    EXPECT_EQ(stored.customWidth, 800);
    EXPECT_EQ(stored.customHeight, 600);

    // A scale change clears a refused dimension and shows the summary again.
    stored.scale = ImageOutputScale::custom;
    view->refresh();
    type("output-width", QStringLiteral("0"));
    ASSERT_TRUE(view->invalidDimension());
    choose("output-scale", 0);
    EXPECT_EQ(stored.scale, ImageOutputScale::native);
    EXPECT_FALSE(view->invalidDimension());
    EXPECT_EQ(summary(), taskSourceText);
}

TEST_F(OutputSettingsViewTest, FormatsDecideQualityAndTransparencyWithoutTouchingTheStoredFlag) {
    make();
    auto* slider = find<OutputSettingsSlider>("output-quality");
    auto* transparent = find<SettingsToggle>("output-transparent");
    EXPECT_FALSE(slider->isEnabled()) << "PNG has no quality";
    EXPECT_TRUE(transparent->isEnabled());
    EXPECT_TRUE(transparent->isChecked());

    choose("output-format", 1); // JPEG
    EXPECT_EQ(stored.format, ImageOutputFormat::jpeg);
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_FALSE(transparent->isEnabled());
    EXPECT_FALSE(transparent->isChecked());
    EXPECT_EQ(find<QLabel>("output-quality-value")->text(), QStringLiteral("90%"));
    // The slider counts in thousandths: 455 is stored as 0.455, and 45.5 is shown as 46%.
    slider->setValue(455);
    EXPECT_DOUBLE_EQ(stored.quality, 0.455);
    EXPECT_EQ(find<QLabel>("output-quality-value")->text(), QStringLiteral("46%")) << "halves away from zero";

    choose("output-format", 5); // PDF
    EXPECT_EQ(stored.format, ImageOutputFormat::pdf);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(transparent->isEnabled());
    EXPECT_FALSE(transparent->isChecked());
    EXPECT_TRUE(stored.transparent) << "the stored flag stays for formats that keep it";
    EXPECT_EQ(find<QLabel>("output-quality-value")->foregroundRole(), QPalette::PlaceholderText);

    choose("output-format", 0);
    // PNG keeps transparency, so the toggle shows the stored flag again, which the JPEG and PDF
    // choices left true.
    EXPECT_TRUE(transparent->isChecked());
}

TEST_F(OutputSettingsViewTest, StoredValuesItCannotUseAreShownAndNothingIsWritten) {
    auto* quality = &stored.quality;
    // 1.2 is above 100 percent and 0.005 is half a percent, below the minimum of 1. NaN compares
    // false with both limits, so a test for too small or too large alone would let it through.
    for (double bad : {1.2, 0.005, std::nan("")}) {
        *quality = bad;
        stored.format = ImageOutputFormat::heic; // not in this build's list
        stored.scale = ImageOutputScale::custom;
        stored.customWidth = 40000;
        stored.customHeight = 40000;
        source = OutputSettingsSource{{100, 100}, std::nullopt};
        // Set before make, unlike in the typing test, because here building the view is what must
        // not write.
        writes = 0;
        make();
        EXPECT_EQ(writes, 0);
        auto* label = find<QLabel>("output-quality-value");
        EXPECT_EQ(label->text(), QStringLiteral("Invalid"));
        EXPECT_EQ(label->foregroundRole(), QPalette::BrightText);
        EXPECT_EQ(find<OutputSettingsSlider>("output-quality")->toolTip(),
                  QStringLiteral("Image quality must be between 1 and 100 percent."));
        auto* format = find<SettingsPopup>("output-format");
        // The six available formats and the stored HEIC, which is added as a disabled entry at
        // index 2.
        EXPECT_EQ(format->count(), 7);
        EXPECT_EQ(format->currentText(), QStringLiteral("HEIC · Unavailable"));
        EXPECT_FALSE(format->isItemEnabled(2));
        EXPECT_TRUE(format->isItemEnabled(1));
        EXPECT_EQ(summary(), QString::fromUtf8(CoreError::tooLarge().what()));
        EXPECT_TRUE(summaryIsRed());
    }
    // An invalid frame of the source is reported as the output rules word it.
    ImageFrameStyle frame(InkColor::blue(), 0, 1, InkColor::white(), 0, ImageFramePlacement::outside);
    // Brings the size back within the limits, so that it no longer explains a red summary.
    stored.customWidth = 50;
    stored.customHeight = 50;
    source = OutputSettingsSource{{100, 100}, frame};
    make();
    EXPECT_TRUE(summaryIsRed());
    EXPECT_EQ(writes, 0);
}

// A field is fed an input method's composition of 64: first 6 is only being composed, then 6 is
// committed while 4 is still open, and at last 4 is committed. While a part is open, neither
// editingFinished nor updateField may write, although the field's text is already 6.
TEST_F(OutputSettingsViewTest, CompositionBlocksEveryWriteUntilCommitted) {
    make();
    writes = 0;
    for (const char* name : {"output-width", "output-prefix"}) {
        // 0 for the width and 1 for the prefix, whose text goes to the preferences and so adds no
        // write of options. The check on customWidth below uses it to tell the two rounds apart.
        const int before = writes;
        auto* field = find<SettingsTextField>(name);
        field->setText(QString());
        QInputMethodEvent open(QStringLiteral("6"), {});
        QCoreApplication::sendEvent(field, &open);
        QInputMethodEvent partly(QStringLiteral("4"), {});
        partly.setCommitString(QStringLiteral("6"));
        QCoreApplication::sendEvent(field, &partly);
        EXPECT_EQ(field->text(), QStringLiteral("6"));
        emit field->editingFinished(); // Return while composing
        view->updateField(field);
        EXPECT_EQ(writes, before) << name;
        EXPECT_EQ(preferences->naming().prefix, OutputPreferences::defaultPrefix);
        EXPECT_EQ(stored.customWidth, before ? 64 : 800);

        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("4"));
        QCoreApplication::sendEvent(field, &commit);
    }
    EXPECT_EQ(stored.customWidth, 64);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(preferences->naming().prefix, QStringLiteral("64"));
}

TEST_F(OutputSettingsViewTest, RefusedWritesSnapTheControlsBack) {
    make();
    refuses = true;
    choose("output-format", 1);
    EXPECT_EQ(find<SettingsPopup>("output-format")->currentIndex(), 0);
    find<SettingsToggle>("output-transparent")->click();
    EXPECT_TRUE(find<SettingsToggle>("output-transparent")->isChecked());
    choose("output-scale", 1);
    EXPECT_EQ(find<SettingsPopup>("output-scale")->currentIndex(), 5);
    type("output-width", QStringLiteral("1024"));
    // The field does not have the focus, so the stored width replaces the typed one at once.
    EXPECT_EQ(find<QLineEdit>("output-width")->text(), QStringLiteral("800"));
    // One refused attempt each for the format, the toggle, the scale and the width.
    EXPECT_EQ(writes, 4);
    EXPECT_EQ(stored.format, ImageOutputFormat::png);

    // The field being typed in keeps what the user typed, even when the write is refused; the summary
    // and the other field follow the stored values.
    window = std::make_unique<QWidget>();
    view->setParent(window.get());
    window->setGeometry(100, 100, 480, 900);
    window->show();
    // Keyboard focus needs a shown, active window; until here the view was not shown, so its
    // fields did not count as being edited.
    QApplication::setActiveWindow(window.get());
    auto* width = find<QLineEdit>("output-width");
    width->setFocus();
    ASSERT_TRUE(width->hasFocus());
    // Takes the last 0 off 800. The write of 80 is the fifth attempt and is refused, so 800 stays
    // stored.
    QTest::keyClick(width, Qt::Key_Backspace);
    EXPECT_EQ(width->text(), QStringLiteral("80"));
    EXPECT_EQ(writes, 5);
    EXPECT_TRUE(view->isEditingField());
    view->refresh();
    EXPECT_EQ(width->text(), QStringLiteral("80"));
    EXPECT_EQ(find<QLineEdit>("output-height")->text(), QStringLiteral("600"));

    // Return ends the editing but keeps the keyboard; leaving the field afterwards, with nothing new
    // typed, still puts the stored width back.
    QTest::keyClick(width, Qt::Key_Return);
    EXPECT_EQ(width->text(), QStringLiteral("80"));
    find<QLineEdit>("output-prefix")->setFocus();
    // Lets work queued by the focus change run before the text is read.
    QCoreApplication::processEvents();
    ASSERT_FALSE(width->hasFocus());
    EXPECT_EQ(width->text(), QStringLiteral("800"));
}

TEST_F(OutputSettingsViewTest, SteppersAndDestinationGoThroughTheFieldAndThePreferences) {
    make();
    // Searched from the width field's own parent, so that a stepper of the same name beside
    // another field is not taken.
    auto* steppers = find<QLineEdit>("output-width")
                         ->parentWidget()
                         ->findChild<QWidget*>(QStringLiteral("product-number-stepper"));
    ASSERT_NE(steppers, nullptr);
    EXPECT_EQ(steppers->accessibleName(), QStringLiteral("Output width (px)"));
    steppers->findChild<QAbstractButton*>(QStringLiteral("step-up"))->click();
    EXPECT_EQ(stored.customWidth, 801);

    // Cancelling the folder chooser keeps "Ask each time".
    auto* mode = find<SettingsPopup>("output-destination-mode");
    // This local hides the fixture's choose, so the calls below go through this.
    auto* choose = find<ActionButton>("output-choose-folder");
    EXPECT_FALSE(choose->commandEnabled());
    // pickedFolder has no value yet, so the chooser counts as cancelled and the mode falls back to
    // index 0.
    this->choose("output-destination-mode", 1);
    EXPECT_EQ(mode->currentIndex(), 0);
    EXPECT_FALSE(preferences->folderEnabled());
    EXPECT_TRUE(find<QLabel>("output-folder")->isHidden());

    QTemporaryDir folder;
    pickedFolder = folder.path();
    this->choose("output-destination-mode", 1);
    EXPECT_EQ(mode->currentIndex(), 1);
    EXPECT_TRUE(preferences->folderEnabled());
    EXPECT_TRUE(choose->commandEnabled());
    EXPECT_EQ(find<QLabel>("output-folder")->text(), preferences->folderDescription());
    this->choose("output-destination-mode", 0);
    EXPECT_FALSE(preferences->folderEnabled());
    this->choose("output-destination-mode", 1);
    EXPECT_TRUE(preferences->folderEnabled()) << "a remembered folder needs no chooser";

    find<SettingsToggle>("output-name-date")->click();
    EXPECT_FALSE(preferences->naming().includeDate);
    EXPECT_TRUE(preferences->naming().includeTime);
    EXPECT_EQ(find<QLabel>("output-filename-preview")->text(), preferences->filenamePreview("Zavo", Date(0)));
}

TEST_F(OutputSettingsViewTest, SectionsFollowTheEmbeddersFlags) {
    make(false);
    EXPECT_EQ(summary(),
              QStringLiteral("Open an image or select a screenshot to preview final pixel dimensions."));
    // The view is never shown, so isVisible would be false throughout; isVisibleTo asks whether a
    // control would appear along with the view.
    EXPECT_FALSE(find<QWidget>("output-destination-mode")->isVisibleTo(view.get()));
    EXPECT_TRUE(find<QWidget>("output-format")->isVisibleTo(view.get()));
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("output-group-pixel-size")), nullptr);
    // The file name group is not built at all, while the destination popup exists but is hidden.
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("output-group-filename")), nullptr);

    // The wide layout has titled sections instead of the compact cards, and the same controls.
    make(true, false);
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("output-group-pixel-size")), nullptr);
    EXPECT_TRUE(find<QWidget>("output-destination-mode")->isVisibleTo(view.get()));
    EXPECT_TRUE(find<QWidget>("output-width")->isVisibleTo(view.get()));
    EXPECT_EQ(find<QWidget>("output-quality")->width(), 140);
    type("output-width", QStringLiteral("1024"));
    EXPECT_EQ(stored.customWidth, 1024);
}

} // namespace
} // namespace zavo::test
