/*
 * Drives the window that renames, deletes and creates style presets, with its messages, errors and
 * deletion question replaced by recorders in the fixture. Tests fill the store before opening the
 * window, then choose an entry, type a name and press a button. Results are read back from the
 * store as well as from the window, since the two must agree after each command. The remaining
 * tests cover open input method compositions, a store that becomes unreadable, and the window's
 * look in three languages.
 */
#include "Editing/StylePreferencesStore.h"
#include "Editing/ToolStyles.h"
#include "GoldenImage.h"
#include "Kit/ActionButton.h"
#include "KitTestSupport.h"
#include "Presets/StylePresetsWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>

namespace zavo {
namespace {

using Presets = stylePresets::Presets;

// The text background is set separately because the constructor call used here does not take it.
InkStyle style(double width, double fontSize = 18, bool background = false) {
    InkStyle result(InkColor(1, 0, 0, 1), width, fontSize, false, QString());
    result.textBackgroundEnabled = background;
    return result;
}

struct StylePresetsWindowTest : test::KitTest {
    // The window's callbacks write to the fixture's lists, which are declared after it and would
    // be destroyed before it, so it is closed explicitly.
    ~StylePresetsWindowTest() override { window.reset(); }

    StylePreferencesStore store() {
        return StylePreferencesStore(defaults, StylePreferencesStore::Kind::stylePresets);
    }
    // When the constructor throws, the assignment never happens and the window pointer keeps its
    // earlier value.
    void open() {
        StylePresetsWindow::Services services;
        services.toast = [this](const QString& key) {
            toasts.append(key);
        };
        services.error = [this](const std::exception_ptr&) {
            ++errors;
        };
        // Answers at once with the current value of confirm, so a test sets that before pressing
        // delete.
        services.confirmDeletion = [this](QWidget*, const QString& name) {
            asked.append(name);
            return confirm;
        };
        window = std::make_unique<StylePresetsWindow>(defaults, services);
    }
    QComboBox* list() { return window->findChild<QComboBox*>("style-presets-list"); }
    QLineEdit* name() { return window->findChild<QLineEdit*>("style-presets-name"); }
    QString detail() { return window->findChild<QLabel*>("style-presets-detail")->text(); }
    QStringList titles() {
        QStringList result;
        for (int i = 0; i < list()->count(); ++i)
            result.append(list()->itemText(i));
        return result;
    }
    // Setting the index from code does not emit activated, which Qt sends only for a user's
    // choice, so it is emitted by hand.
    void choose(const QString& title) {
        list()->setCurrentIndex(list()->findText(title));
        emit list()->activated(list()->currentIndex());
    }
    void press(const char* button) { window->findChild<ActionButton*>(QString::fromLatin1(button))->click(); }
    void type(const QString& text) { name()->setText(text); }

    std::unique_ptr<StylePresetsWindow> window;
    QStringList toasts;
    QStringList asked;
    int errors = 0;
    bool confirm = true;
};

TEST_F(StylePresetsWindowTest, EmptySetShowsThePlaceholderAndInstructions) {
    open();
    EXPECT_EQ(titles(), QStringList({"Style presets"}));
    EXPECT_TRUE(detail().startsWith("Choose a preset to rename or delete."));
    // With only the placeholder chosen there is nothing to delete, so the question is not asked.
    press("style-presets-delete");
    EXPECT_TRUE(asked.isEmpty());
    press("style-presets-rename");
    EXPECT_EQ(toasts, QStringList({"Enter a valid preset name."}));
    // A valid name gets past the name check, but no preset is chosen, so renaming does nothing and
    // adds no second message.
    type("Valid");
    press("style-presets-rename");
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_TRUE(store().load().empty());
}

TEST_F(StylePresetsWindowTest, ListsNamesInAscendingOrderWithTheirDetail) {
    store().save({{"beta", style(2.5, 28, true)}, {"Alpha", style(4)}, {"alpha", style(1)}});
    open();
    EXPECT_EQ(titles(), QStringList({"Style presets", "Alpha", "alpha", "beta"}));
    choose("beta");
    EXPECT_EQ(name()->text(), "beta");
    // Numbers are shown with one decimal, so 28 reads 28.0.
    EXPECT_EQ(detail(),
              QString::fromUtf8("Color #FF0000 · Line width 2.5 · Text size 28.0 · Text background Enabled"));
}

TEST_F(StylePresetsWindowTest, Renames) {
    store().save({{"A", style(1)}, {"B", style(2)}});
    open();
    struct Case {
        const char* what;
        QString from;
        QString typed;
        QStringList toasts;
        QStringList stored;
    };
    // The rows run in order on one store. Only the last changes it, so the earlier ones all still
    // find "A".
    const Case cases[] = {
        {"onto another preset", "A", "B", {"A preset with this name already exists."}, {"A", "B"}},
        {"to its own name", "A", "A", {}, {"A", "B"}},
        {"spaces only", "A", "   ", {"Enter a valid preset name."}, {"A", "B"}},
        {"trimmed", "A", "  C \n", {}, {"B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        toasts.clear();
        choose(c.from);
        type(c.typed);
        press("style-presets-rename");
        EXPECT_EQ(toasts, c.toasts);
        EXPECT_EQ(stylePresets::sortedNames(store().load()), c.stored);
        // The window's own copy must follow the store after refusals as well as after a rename.
        EXPECT_EQ(stylePresets::sortedNames(window->presets()), c.stored);
    }
    // The style moves to the new name unchanged, and the renamed entry stays chosen.
    EXPECT_EQ(store().load().at("C"), style(1));
    EXPECT_EQ(list()->currentText(), "C");
}

TEST_F(StylePresetsWindowTest, DeleteAsksFirst) {
    store().save({{"A", style(1)}, {"B", style(2)}});
    open();
    choose("A");
    // A refused deletion leaves "A" chosen, so the second press below asks about the same preset.
    confirm = false;
    press("style-presets-delete");
    EXPECT_EQ(asked, QStringList({"A"}));
    EXPECT_EQ(store().load().size(), 2u);

    confirm = true;
    press("style-presets-delete");
    EXPECT_EQ(stylePresets::sortedNames(store().load()), QStringList({"B"}));
    EXPECT_EQ(titles(), QStringList({"Style presets", "B"}));
    // After a deletion the window returns to the placeholder and empties the name field.
    EXPECT_EQ(list()->currentIndex(), 0);
    EXPECT_TRUE(name()->text().isEmpty());
}

TEST_F(StylePresetsWindowTest, SavesTheRememberedTextStyleOnlyUnderANewName) {
    open();
    type("  Notes ");
    press("style-presets-save-defaults");
    // Nothing is remembered for the text tool yet, so the fallback text style is saved, under the
    // trimmed name. The copy is compared again after the refused save below.
    const InkStyle saved = store().load().at("Notes");
    EXPECT_EQ(saved.color, InkColor::blue());
    EXPECT_EQ(saved.width, 4);
    EXPECT_EQ(saved.fontSize, 28);
    EXPECT_EQ(list()->currentText(), "Notes");
    EXPECT_EQ(detail(), QString::fromUtf8(
                            "Color #0A66F2 · Line width 4.0 · Text size 28.0 · Text background Disabled"));

    // The remembered text style, when there is one; an existing preset is never overwritten.
    StylePreferencesStore(defaults, StylePreferencesStore::Kind::toolStyles)
        .save({{toolStyles::key(Tool::text), style(7, 30)}});
    // The test has not typed a new name, so this save meets the existing "Notes". The remembered
    // style now differs from it, which would expose an overwrite.
    press("style-presets-save-defaults");
    EXPECT_EQ(toasts, QStringList({"A preset with this name already exists."}));
    EXPECT_EQ(store().load().at("Notes"), saved);
    type("Remembered");
    press("style-presets-save-defaults");
    EXPECT_EQ(store().load().at("Remembered"), style(7, 30));
    type(" ");
    press("style-presets-save-defaults");
    EXPECT_EQ(toasts.last(), "Enter a valid preset name.");
}

// A set that cannot be read opens no window; one that breaks later is reported and changes nothing.
// While an input method composes in the name field, no command acts; once the composition ends they do.
TEST_F(StylePresetsWindowTest, CommandsWaitForAnOpenComposition) {
    // Each row holds the full set expected once the command may act: renaming carries the style
    // over to "Other", deleting leaves nothing, and saving adds "Other" beside "Keep".
    const struct {
        const char* button;
        Presets afterwards;
    } cases[] = {
        {"style-presets-rename", {{"Other", style(2)}}},
        {"style-presets-delete", {}},
        {"style-presets-save-defaults", {{"Keep", style(2)}, {"Other", stylePresets::fallbackTextStyle()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Saving replaces the whole set, which clears what the previous pass left.
        store().save({{"Keep", style(2)}});
        toasts.clear();
        asked.clear();
        open();
        choose("Keep");
        type("Other");
        // Preedit text opens a composition in the field without becoming part of its text.
        QInputMethodEvent composing(QStringLiteral("ni"), {});
        QCoreApplication::sendEvent(name(), &composing);
        press(c.button);
        EXPECT_TRUE(toasts.isEmpty());
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_EQ(store().load(), Presets({{"Keep", style(2)}}));
        // An event with no preedit text ends the composition. Its commit string is empty, so the
        // field still reads "Other" for the second press.
        QInputMethodEvent committed;
        committed.setCommitString(QString());
        QCoreApplication::sendEvent(name(), &committed);
        press(c.button);
        EXPECT_EQ(store().load(), c.afterwards);
    }
}

TEST_F(StylePresetsWindowTest, UnreadableStoreIsReported) {
    defaults.values.insert_or_assign(QStringLiteral("stylePresets.v2"), DefaultsValue(QByteArray("][")));
    // The set is read while the window is being constructed, so the failure comes out of open().
    EXPECT_ANY_THROW(open());

    defaults.values.erase(QStringLiteral("stylePresets.v2"));
    store().save({{"A", style(1)}});
    open();
    // Broken underneath the open window, so each command meets the damage when it goes to the
    // store.
    defaults.values.insert_or_assign(QStringLiteral("stylePresets.v2"), DefaultsValue(QByteArray("][")));
    choose("A");
    type("B");
    // "B" is a valid, unused name and the deletion is confirmed, so none of the three commands
    // stops early; each reports one error.
    press("style-presets-rename");
    press("style-presets-save-defaults");
    press("style-presets-delete");
    EXPECT_EQ(errors, 3);
    EXPECT_EQ(titles(), QStringList({"Style presets", "A"}));
    // The damaged bytes stay as they were: a failed command must not write the window's older set
    // over them.
    EXPECT_EQ(defaults.values.at(QStringLiteral("stylePresets.v2")).data(), QByteArray("]["));
}

TEST_F(StylePresetsWindowTest, Looks) {
    store().save({{"Highlight", style(6, 24, true)}, {"Callout", style(4)}});
    for (LocaleChoice language : {LocaleChoice::english, LocaleChoice::chinese, LocaleChoice::thai}) {
        // The language is set before the window is built, so its texts are created in it.
        localizer().setChoice(language);
        const QString suffix = language == LocaleChoice::english   ? QStringLiteral("en")
                               : language == LocaleChoice::chinese ? QStringLiteral("zh")
                                                                   : QStringLiteral("th");
        open();
        choose("Highlight");
        // Has to be set before show(); the window is then laid out as if shown, without appearing
        // on the desktop.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->setFixedSize(590, 380);
        window->show();
        QCoreApplication::processEvents();
        // Showing can post further layout and paint events, so the queue is run again before the
        // picture is taken.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // A fixed pixel format keeps the comparison independent of the one the grab returns.
        const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        window.reset();
        test::expectMatchesGolden(picture, QStringLiteral("presets/window-%1").arg(suffix));
    }
}

} // namespace
} // namespace zavo
