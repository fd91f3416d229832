/*
 * Clicks the controls of a shell application running over a fake display and checks that the
 * answer a table names for each one comes about. sweepWindow and sweepMenuBar list a window's
 * controls, then get the window again through a callback for each click, so that clicks start from
 * a known state. Two Sight snapshots are taken around a click and the table's Effect compares
 * them; putBack then tears down what came up. Failures gather in ControlSweep's dead, missing and
 * unnamed lists, which the three tests check at their end. Two timers handle dialogs and menus
 * that run their own event loop.
 */
#include "Canvas/CanvasPasteboard.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultPanel.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Capture/ScreenCaptureBackend.h"
#include "Clipboard/ClipboardRecordTable.h"
#include "Desktop/DesktopController.h"
#include "Desktop/DesktopToolbar.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Library/CaptureLibraryController.h"
#include "LongScreenshot/ImageStitchingController.h"
#include "LongScreenshot/LongCaptureController.h"
#include "LongScreenshot/StitchViews.h"
#include "Region/RegionCaptureOverlay.h"
#include "Rendering/SceneRenderer.h"
#include "Settings/SettingsController.h"
#include "Shell/AppInfo.h"
#include "Shell/AppLongCapture.h"
#include "Shell/CaptureLibraries.h"
#include "Shell/CaptureResults.h"
#include "Shell/ClipboardHistorySession.h"
#include "Shell/SettingsSession.h"
#include "ShellTestSupport.h"
#include "Storage/ProjectStore.h"
#include "Update/AppUpdateController.h"
#include "Update/AppUpdateWindow.h"
#include "UrlRecorder.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace zavo::controlsweep {
namespace {

using test::ShellFixture;
using Section = ProductNavigationSection;

// Controls that rightly do nothing a user could see in the state the sweep clicks them in, each with its
// reason. Keyed by the control's object name, else its English title, alone or after its window's place;
// a menu item by that and its path.
const std::map<QString, const char*> inertControls{
    {QStringLiteral("product-navigation-0"), "the start page is the page shown"},
    {QStringLiteral("settings-category-general"), "the category shown"},
    {QStringLiteral("settings-category-shortcuts"), "the category shown"},
    {QStringLiteral("settings-category-appearance"), "the category shown"},
    {QStringLiteral("settings-category-output"), "the category shown"},
    {QStringLiteral("settings-category-privacy"), "the category shown"},
    {QStringLiteral("update-check"),
     "a build without a release service fails the check again in the words it failed with before"},
    {QStringLiteral("Reset keywords"), "a fresh configuration holds the default keywords already"},
    {QStringLiteral("product-menu-view › Home"), "the workspace window is up already, on its start page"},
    {QStringLiteral("Background operations"),
     "with no operation running there is no progress to bring forward"},
    {QStringLiteral("Fit"), "the small image already fits at its actual size"},
    {QStringLiteral("100%"), "the small image is already shown at its actual size"},
    {QStringLiteral("Screenshot library: capture-library-clear-selection"), "nothing is chosen"},
    {QStringLiteral("Screenshot library, one chosen: capture-library-select-all"),
     "the one record is chosen already"},
    {QStringLiteral("Screenshot library: Refresh"), "the folder holds what it was listed with a moment ago"},
    {QStringLiteral("Screenshot library, one chosen: Refresh"),
     "the folder holds what it was listed with a moment ago"},
    {QStringLiteral("Draft library: capture-library-clear-selection"), "nothing is chosen"},
    {QStringLiteral("Draft library, one chosen: capture-library-select-all"),
     "the one record is chosen already"},
    {QStringLiteral("Draft library: Refresh"), "the folder holds what it was listed with a moment ago"},
    {QStringLiteral("Draft library, one chosen: Refresh"),
     "the folder holds what it was listed with a moment ago"},
    {QStringLiteral("Document window: Edit › Redo"), "nothing was undone in the fresh document"},
    {QStringLiteral("Document window: Edit › Select all"), "the document's one mark is selected already"},
    {QStringLiteral("Document window: Edit › Bring to front"),
     "the document's one mark is its whole layer order"},
    {QStringLiteral("Document window: Edit › Send to back"),
     "the document's one mark is its whole layer order"},
    {QStringLiteral("Document window: Edit › Renumber"), "the document holds no numbered mark"},
    {QStringLiteral("Document window: Capture › Cancel capture"), "no capture is running"},
    {QStringLiteral("Document window: View › Fit"), "the small image already fits at its actual size"},
    {QStringLiteral("Document window: View › 100%"), "the small image is already shown at its actual size"},
    {QStringLiteral("Document window: View › Background tasks…"),
     "with no operation running there is no progress to bring forward"},
    {QStringLiteral("Document window: Window › small"), "the document's window is the one in front"},
    {QStringLiteral("Stitching window: Image"),
     "the first picture is the one chosen, shown in the crop editor"},
    {QStringLiteral("Stitching window: Fit to window"),
     "the preview is fitted to the window after every change"},
    {QStringLiteral("Desktop toolbar: desktop-mode-annotate"), "the mode shown"},
    {QStringLiteral("Desktop toolbar, sidebar: desktop-mode-annotate"), "the mode shown"},
    {QStringLiteral("Desktop toolbar, docked compact: desktop-mode-annotate"), "the mode shown"},
    {QStringLiteral("Desktop toolbar, Operate: desktop-mode-operate"), "the mode shown"},
    {QStringLiteral("Desktop toolbar, compact: desktop-mode-operate"), "the mode shown"},
    {QStringLiteral("Desktop toolbar, docked: desktop-mode-operate"), "the mode shown"},
    {QStringLiteral("desktop-toolbar-more › Cancel capture"), "no capture is running"},
    {QStringLiteral("desktop-toolbar-more › Active display › Display 1"), "the display shown"},
    {QStringLiteral("desktop-toolbar-more › Redo"), "nothing was undone"},
    {QStringLiteral("desktop-toolbar-more › Renumber"), "the one mark carries no number"},
    {QStringLiteral("clipboard-return-home"), "the workspace window is up already, on its start page"},
    {QStringLiteral("clipboard-refresh"), "the store holds what it was listed with a moment ago"},
    {QStringLiteral("Clipboard: clipboard-filter-picker = Text"),
     "an empty history lists nothing under any filter"},
    {QStringLiteral("Clipboard: clipboard-filter-picker = Images"),
     "an empty history lists nothing under any filter"},
    {QStringLiteral("Clipboard: clipboard-filter-picker = Favorites"),
     "an empty history lists nothing under any filter"},
    {QStringLiteral("Clipboard: clipboard-filter-picker = Pinned records"),
     "an empty history lists nothing under any filter"},
    {QStringLiteral("Clipboard: clipboard-filter-picker = Trash"),
     "an empty history lists nothing under any filter"},
    {QStringLiteral("personal-reading-enabled"), "a field of the form, which its Save button stores"},
    {QStringLiteral("Screenshots: capture-hub-delay = 1 s"),
     "an option of the page for its next capture only"},
    {QStringLiteral("Screenshots: capture-hub-delay = 2 s"),
     "an option of the page for its next capture only"},
    {QStringLiteral("Screenshots: capture-hub-delay = 3 s"),
     "an option of the page for its next capture only"},
    {QStringLiteral("Screenshots: capture-hub-delay = 5 s"),
     "an option of the page for its next capture only"},
    {QStringLiteral("Screenshots: capture-hub-delay = 10 s"),
     "an option of the page for its next capture only"},
    {QStringLiteral("Screenshots: capture-hub-pointer"), "an option of the page for its next capture only"},
    {QStringLiteral("Screenshots: capture-hub-annotations"),
     "an option of the page for its next capture only"},
    {QStringLiteral("Settings 4: step-up"), "the clipboard's record count is at its highest"},
    {QStringLiteral("Settings 4: step-up #2"), "the clipboard's size is at its highest"},
    {QStringLiteral("Stitching window: step-down"), "the spacing is at its lowest"},
    {QStringLiteral("Stitching window: step-down #2"), "the margin is at its lowest"},
    {QStringLiteral("product-menu-view › Background tasks…"),
     "with no operation running there is no progress to bring forward"},
    {QStringLiteral("Stitching window: stitch-reset-crop"), "the first picture has no crop to take back"},
    {QStringLiteral("Stitching window: stitch-alignment = Start alignment"),
     "the preview that shows it is behind the crop editor of the first picture"},
    {QStringLiteral("Stitching window: stitch-alignment = End alignment"),
     "the preview that shows it is behind the crop editor of the first picture"},
    {QStringLiteral("Stitching window: stitch-transparent"),
     "the preview that shows it is behind the crop editor of the first picture"},
    {QStringLiteral("Document window: Edit › Paste style"),
     "the style copied a moment before from the same fresh mark is the style it has"},
};

// What a user could see of the program: its windows, their texts and states, the menu or dialog that is
// up, messages, stored settings, the clipboard and what it handed to other programs.
struct Sight {
    // One entry per visible top-level window that is not a menu, written "class|object
    // name|title". A window whose title changes therefore shows up as one entry gone and one new.
    // The list is sorted, so the order in which Qt returns the windows makes no difference to a
    // comparison.
    QStringList windows;
    // The describe() output of the same windows run together, which textPieces takes apart again.
    // The control being operated is left out of it, so that its own new state is not mistaken for
    // its effect.
    QString texts;
    // Object name and title of the active pop-up joined by a colon, empty when none is up. A
    // non-empty value also sets `menu`, so a pop-up that is no QMenu, such as the open list of a
    // combo box, counts as a menu too.
    QString popup;
    // The modal windows the dismisser has met since the sweep began, as "class:title". The list
    // only grows, so a dialog that was dismissed before the second snapshot still appears as new
    // in the comparison.
    QStringList dialogs;
    // Every toast and alert shown since the program started, by its English text (an alert's message).
    QStringList toasts;
    QStringList alerts;
    // Set while a menu is up, and also when one has been up since ControlSweep::menuSeen was last
    // reset. The second half matters because choosing an item closes the menu before the second
    // snapshot is taken.
    bool menu = false;
    // Title of the workspace section on view, and empty while the workspace window is hidden. A
    // click that brings the hidden workspace up on a section therefore counts as showing that
    // page.
    QString page;
    int language = 0;
    QString front;
    // Raw bytes of the stored settings file, empty when it cannot be opened. changedSettings
    // parses them, so a rewrite of the file with equal values is not reported as a change.
    QByteArray defaults;
    // A fingerprint, not the contents: the text, the image's cache key and a hash for each of the
    // program's own formats that is present. It is compared for equality and not printed in
    // failure messages.
    QString clipboard;
    QStringList opened;
    // Running counts of calls to the replaced open dialog and terminate services. An effect
    // compares the two snapshots' values and does not need the count to start from zero.
    int fileDialogs = 0;
    int terminations = 0;
    bool working = false;
    // One address per registered document, written as a number. The comparisons below look at how
    // many there are, so closing one document and opening another between two snapshots cancels
    // out.
    QStringList documents;
    // Path, size and modification time of each file under the fixture's folder, run together in
    // one string per file. A rewrite with the same size still shows through the time. The settings
    // file is left out, because it is compared key by key.
    QStringList files;
    bool operator==(const Sight&) const = default;
};

// The pieces of `now` that `was` holds fewer of, each as often as it is new.
QStringList added(const QStringList& was, const QStringList& now) {
    // A multiset difference. With was = {a, b} and now = {a, a, c}, the counts start as a:1, b:1.
    // The first a finds 1 and is used up, the second a finds 0 and is fresh, and c, which the map
    // creates with 0, is fresh too, giving {a, c}. The result keeps the order of `now`. Swapping
    // the arguments gives the pieces that went away.
    std::map<QString, int> counts;
    for (const QString& piece : was)
        ++counts[piece];
    QStringList fresh;
    for (const QString& piece : now)
        if (counts[piece]-- <= 0)
            fresh.append(piece);
    return fresh;
}

// The pieces of the texts of the shown windows, less the frames of scroll bars that come and go with the
// size of what they scroll.
QStringList textPieces(const QString& texts) {
    // describe() ends an object name with ';' and a widget's state with '|', and both are split
    // here alike. A label whose own text contains one of these characters falls into several
    // pieces, so a text expected by changesText must lie between two separators. Empty pieces are
    // dropped.
    static const QRegularExpression separators(QStringLiteral("[;|]"));
    QStringList pieces = texts.split(separators, Qt::SkipEmptyParts);
    pieces.removeIf([](const QString& piece) { return piece.startsWith(QStringLiteral("qt_scrollarea_")); });
    return pieces;
}

// The stored settings whose values differ.
QStringList changedSettings(const QByteArray& was, const QByteArray& now) {
    // The stored file keeps the preferences under "values".
    const QJsonObject before =
                          QJsonDocument::fromJson(was).object().value(QStringLiteral("values")).toObject(),
                      after =
                          QJsonDocument::fromJson(now).object().value(QStringLiteral("values")).toObject();
    // Bytes that are empty or no valid JSON parse to an empty object. If the file did not exist
    // before the click, every key stored by then is listed as changed.
    QStringList keys;
    // A key that `before` lacks yields an undefined JSON value there, which differs from any
    // stored value, so new keys are caught together with altered ones.
    for (auto it = after.begin(); it != after.end(); ++it)
        if (before.value(it.key()) != it.value())
            keys.append(it.key());
    // This pass looks for removed keys alone. A key present on both sides was already dealt with
    // above, so no key is listed twice.
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            keys.append(it.key());
    return keys;
}

// What a user could see change between two sights, in a few words each.
QString difference(const Sight& was, const Sight& now) {
    // The result serves as the text of a failure, both for an effect that did not come and for a
    // control that has no entry yet. The table's effects do not use it; they look at the snapshots
    // themselves.
    QStringList parts;
    // Adds `what [item ; item]` for a non-empty list and nothing for an empty one, so that the
    // message holds just the kinds of change that took place.
    const auto note = [&](const char* what, const QStringList& items) {
        if (!items.isEmpty())
            parts.append(QString::fromLatin1(what) + QStringLiteral(" [") +
                         items.join(QStringLiteral(" ; ")) + QLatin1Char(']'));
    };
    note("window", added(was.windows, now.windows));
    // The arguments are swapped here: what the earlier snapshot has more of is what has gone.
    note("window gone", added(now.windows, was.windows));
    note("toast", added(was.toasts, now.toasts));
    note("alert", added(was.alerts, now.alerts));
    note("dialog", added(was.dialogs, now.dialogs));
    // Only the appearance of a menu is noted. A menu that was up before and is gone now leaves no
    // part in the message.
    if (now.menu && !was.menu)
        parts.append(QStringLiteral("menu"));
    if (now.front != was.front)
        parts.append(QStringLiteral("front [") + now.front + QLatin1Char(']'));
    if (now.language != was.language)
        parts.append(QStringLiteral("language %1").arg(now.language));
    if (now.page != was.page)
        parts.append(QStringLiteral("page [") + now.page + QLatin1Char(']'));
    note("setting", changedSettings(was.defaults, now.defaults));
    if (now.clipboard != was.clipboard)
        parts.append(QStringLiteral("clipboard"));
    note("opened", added(was.opened, now.opened));
    if (now.fileDialogs != was.fileDialogs)
        parts.append(QStringLiteral("file dialog"));
    if (now.terminations != was.terminations)
        parts.append(QStringLiteral("terminate"));
    if (now.working != was.working)
        parts.append(now.working ? QStringLiteral("working") : QStringLiteral("done working"));
    // The signed change in number: one document opened reads "documents 1", one closed "documents
    // -1".
    if (now.documents.size() != was.documents.size())
        parts.append(QStringLiteral("documents %1").arg(now.documents.size() - was.documents.size()));
    if (now.files != was.files)
        parts.append(QStringLiteral("files"));
    // This comparison minds the order of the pieces while added() does not. If the same pieces
    // merely come in a different order, the part is still written, with both brackets empty.
    if (textPieces(now.texts) != textPieces(was.texts)) {
        QStringList fresh = added(textPieces(was.texts), textPieces(now.texts));
        QStringList gone = added(textPieces(now.texts), textPieces(was.texts));
        // At most four pieces of each kind go into the message, since a page switch can replace
        // the texts of a whole window.
        fresh = fresh.mid(0, 4);
        gone = gone.mid(0, 4);
        parts.append(QStringLiteral("text +[") + fresh.join(QStringLiteral(" ; ")) + QStringLiteral("] -[") +
                     gone.join(QStringLiteral(" ; ")) + QLatin1Char(']'));
    }
    // "nothing" is the answer for a control without visible effect. In the unnamed list it marks a
    // candidate for `inertControls`, while other words there suggest the effect to put in the
    // table.
    return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral(", "));
}

// `own` is the control being operated: that it shows its own new choice is no answer by itself.
QString describe(QWidget& root, const QWidget* own = nullptr) {
    // Turns a window into one string in which a change of text, state, visibility or name of a
    // widget shows up. Each kind of widget has its own pattern, and the expected texts in the
    // table below rely on these patterns; altering one means altering those entries as well.
    QString text;
    const auto visit = [&](QWidget* widget) {
        // Visibility is judged relative to `root`, so a widget on a hidden page is left out even
        // though it exists. Skipping `own` drops that one widget; its child widgets are still
        // visited in their own right.
        if (!widget->isVisibleTo(&root) || widget == own)
            return;
        // The name is written even for a widget that has no text of its own, so a panel or view
        // that comes or goes changes the description.
        if (!widget->objectName().isEmpty())
            text += widget->objectName() + QLatin1Char(';');
        // The first matching kind wins, so an ActionButton is written in its fuller form before
        // the general button case is tried. It gives title, accessible name and tool tip run
        // together, then "+" or "-" for its command being enabled or not, then "*" when checked. A
        // canvas gives marks, selected marks, zoom, tool and selection mode: "0m0s1z0t1" is no
        // marks, none selected, zoom 1, tool value 0 and selection mode 1. A stitch preview adds a
        // hash of its pixels, so a redrawn picture of equal size still counts.
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            text += label->text() + QLatin1Char('|');
        else if (const auto* action = qobject_cast<const ActionButton*>(widget))
            text += action->title() + action->accessibleName() + action->toolTip() +
                    (action->commandEnabled() ? QStringLiteral("+") : QStringLiteral("-")) +
                    (action->isChecked() ? QStringLiteral("*|") : QStringLiteral("|"));
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text += button->text() + (button->isChecked() ? QStringLiteral("*|") : QStringLiteral("|"));
        else if (const auto* field = qobject_cast<const QLineEdit*>(widget))
            text += field->text() + QLatin1Char('|');
        else if (const auto* popup = qobject_cast<const QComboBox*>(widget))
            text += popup->currentText() + QLatin1Char('|');
        else if (auto* canvas = qobject_cast<CanvasView*>(widget))
            text += QString::number(canvas->model().scene().marks().size()) + QStringLiteral("m") +
                    QString::number(canvas->model().selected().size()) + QStringLiteral("s") +
                    QString::number(canvas->zoom()) + QStringLiteral("z") +
                    QString::number(int(canvas->model().tool())) + QStringLiteral("t") +
                    QString::number(int(canvas->selectionMode())) + QLatin1Char('|');
        else if (const auto* preview = qobject_cast<const StitchPreviewImageView*>(widget))
            text += QString::number(preview->width()) + QLatin1Char('x') +
                    QString::number(preview->height()) + QLatin1Char('#') +
                    QString::number(qHashBits(preview->image().constBits(), preview->image().sizeInBytes())) +
                    QLatin1Char('|');
    };
    // findChildren returns descendants but not the widget it is called on, so the root is visited
    // separately.
    visit(&root);
    for (QWidget* child : root.findChildren<QWidget*>())
        visit(child);
    return text;
}

// The enabled items of a menu and its submenus, as "Menu › Item" paths.
void menuItems(const QMenu& menu, const QString& prefix, QStringList& paths) {
    for (QAction* action : menu.actions()) {
        // A disabled or hidden entry is skipped together with its whole submenu, since a user
        // could not reach the items below it.
        if (action->isSeparator() || !action->isVisible() || !action->isEnabled())
            continue;
        // The ampersand marks the mnemonic letter in a Qt menu text and would otherwise become
        // part of the key. text() returns a copy, so the action itself keeps its mnemonic.
        const QString path = prefix + action->text().remove(QLatin1Char('&'));
        // An entry that leads to a submenu is not listed itself; its items are, with its title as
        // prefix. "Arrow" inside "Tools" becomes "Tools › Arrow", and menuItem must build its
        // paths the same way to find it again.
        if (QMenu* submenu = action->menu())
            menuItems(*submenu, path + QStringLiteral(" › "), paths);
        else
            paths.append(path);
    }
}

// The answer a control gives in the sweep's state: what the sweep puts in place before the click, if
// anything, and the one effect that counts. A toast or alert counts only where the effect names its text:
// a refusal is no answer of a command that has what it needs.
struct Effect {
    // The defaults let an entry name just a description and a test. With no messages given, no
    // toast or alert is accepted alongside the effect; with no arrange step, the control is
    // clicked in the state the window callback left.
    Effect(QString what, std::function<bool(const Sight&, const Sight&)> seen, QStringList messages = {},
           std::function<void()> arrange = {})
        : what(std::move(what)), seen(std::move(seen)), messages(std::move(messages)),
          arrange(std::move(arrange)) {}
    // Words for the failure message, which reads "<control>: <what>, but <what changed>".
    QString what;
    // Called repeatedly while judge waits, each time with the same earlier snapshot and a new
    // later one. It should therefore depend on its two arguments alone and change nothing.
    std::function<bool(const Sight& was, const Sight& now)> seen;
    // Toasts and alerts that may accompany the effect. Being listed here permits a message;
    // whether it is required is up to `seen`.
    QStringList messages;
    // Runs before the first snapshot is taken, so that what it puts in place is not credited to
    // the control. The clipboard is saved before it runs and put back afterwards.
    std::function<void()> arrange;
};

// Whether a window noted as "class|object name|title" is the one of that class, object name or title.
bool isWindow(const QString& window, const QString& name) {
    // One of the three parts has to equal the name in full. A search for part of the string would
    // let "Layers" match a longer title that merely contains the word.
    return window.split(QLatin1Char('|')).contains(name);
}

// A window of that class, object name or title comes up.
Effect opensWindow(const QString& name) {
    // added() compares counts, so a second window with the same class, name and title is new as
    // well. A visible window that changes its title also yields a new entry and passes when asked
    // for by class or object name.
    return {QStringLiteral("opens the window ") + name, [name](const Sight& was, const Sight& now) {
                const QStringList windows = added(was.windows, now.windows);
                return std::any_of(windows.begin(), windows.end(),
                                   [&](const QString& window) { return isWindow(window, name); });
            }};
}

// The window of that class, object name or title goes.
Effect closesWindow(const QString& name) {
    // The mirror image of opensWindow, with the snapshots swapped. Snapshots list visible windows,
    // so hiding a window counts as closing it.
    return {QStringLiteral("closes the window ") + name, [name](const Sight& was, const Sight& now) {
                const QStringList windows = added(now.windows, was.windows);
                return std::any_of(windows.begin(), windows.end(),
                                   [&](const QString& window) { return isWindow(window, name); });
            }};
}

// The same text is given twice, once as the test and once as an allowed message. Without the
// latter, unnamedMessages would report the very toast that is waited for. The match is for the
// whole text, and a toast that had been shown before must be shown again to count.
Effect showsToast(const QString& text) {
    return {
        QStringLiteral("shows the toast \"") + text + QLatin1Char('"'),
        [text](const Sight& was, const Sight& now) { return added(was.toasts, now.toasts).contains(text); },
        {text}};
}

// An alert of that message.
Effect showsAlert(const QString& text) {
    return {
        QStringLiteral("shows the alert \"") + text + QLatin1Char('"'),
        [text](const Sight& was, const Sight& now) { return added(was.alerts, now.alerts).contains(text); },
        {text}};
}

// A modal dialog of that title (or class) runs.
Effect opensDialog(const QString& title) {
    // Splitting at the first colon matters for classes in a namespace.
    // "zavo::ClipboardRecordEditor:New text" has the fields "zavo", "", "ClipboardRecordEditor"
    // and "New text", so everything from field 1 on reads ":ClipboardRecordEditor:New text", which
    // is why the table writes those titles with a leading colon. A class without a namespace,
    // followed by its title, leaves just the title there.
    return {QStringLiteral("opens the dialog ") + title, [title](const Sight& was, const Sight& now) {
                for (const QString& dialog : added(was.dialogs, now.dialogs))
                    if (dialog.section(QLatin1Char(':'), 1) == title ||
                        dialog.section(QLatin1Char(':'), 0, 0) == title)
                        return true;
                return false;
            }};
}

// The menu has to be absent from the first snapshot. The click methods reset menuSeen before
// taking it, so a menu noted for an earlier control does not spoil the test.
Effect opensMenu() {
    return {QStringLiteral("opens its menu"), [](const Sight& was, const Sight& now) {
                return now.menu && !was.menu;
            }};
}

Effect showsPage(Section section) {
    // The title is looked up once, when the entry is built, and captured by value. A snapshot gets
    // its page title from the same function, so both sides name a section alike.
    const QString title = ProductNavigationInfo::title(section);
    return {QStringLiteral("shows the page ") + title, [title](const Sight& was, const Sight& now) {
                return now.page == title && was.page != title;
            }};
}

// The window of that object name comes to the front.
Effect bringsForward(const QString& name) {
    // The front window is known by its object name alone, so a window without one cannot be told
    // from there being no active window.
    return {QStringLiteral("brings ") + name + QStringLiteral(" to the front"),
            [name](const Sight& was, const Sight& now) {
                return now.front == name && was.front != name;
            }};
}

// The interface language becomes `choice`.
Effect switchesLanguage(LocaleChoice choice) {
    // Requiring a different language before the click makes a choice of the language already in
    // use fail rather than pass unnoticed.
    return {QStringLiteral("switches the language"), [choice](const Sight& was, const Sight& now) {
                return now.language == int(choice) && was.language != int(choice);
            }};
}

// It is enough that the value of this key differs, appears or goes; which value is stored is not
// checked. Other keys may change at the same time without harm to the verdict.
Effect storesSetting(const QString& key) {
    return {QStringLiteral("stores the setting ") + key, [key](const Sight& was, const Sight& now) {
                return changedSettings(was.defaults, now.defaults).contains(key);
            }};
}

Effect copies() {
    return {QStringLiteral("puts something on the clipboard"), [](const Sight& was, const Sight& now) {
                return now.clipboard != was.clipboard;
            }};
}

// A file in the program's folders is written, moved or removed.
Effect writesFile() {
    // A file anywhere below the fixture's folder counts, hidden ones included, whichever it is.
    // The settings file is left out of the snapshot, so storing a setting does not pass for this
    // effect.
    return {QStringLiteral("writes a file"), [](const Sight& was, const Sight& now) {
                return now.files != was.files;
            }};
}

Effect opensDocument() {
    // The number of documents has to grow. A document that replaces another one leaves the count
    // as it was and does not pass.
    return {QStringLiteral("opens a document"), [](const Sight& was, const Sight& now) {
                return now.documents.size() > was.documents.size();
            }};
}

// A text or state of the shown windows comes to read `text`: a label, a field, a checked button ("*"
// after its title), a canvas's marks ("1m1s...").
Effect changesText(const QString& text) {
    // The text may be a part of a new piece, which lets an entry leave out what surrounds it.
    // "Edit-" fits a button whose texts end in "Edit" and whose command has just become disabled,
    // as the trailing "-" says. Because added() looks for new pieces only, a text that already
    // stood in the window does not count, unless it now stands there once more than before.
    return {QStringLiteral("shows \"") + text + QLatin1Char('"'), [text](const Sight& was, const Sight& now) {
                for (const QString& piece : added(textPieces(was.texts), textPieces(now.texts)))
                    if (piece.contains(text))
                        return true;
                return false;
            }};
}

// Another program is asked to open an address beginning with `prefix`.
Effect opensUrl(const QString& prefix) {
    // The recorder keeps the addresses handed to other programs for the whole run, so just the
    // ones added since the first snapshot are looked at. A prefix is enough, which leaves room for
    // query parameters or a path.
    return {QStringLiteral("opens ") + prefix, [prefix](const Sight& was, const Sight& now) {
                for (const QString& url : added(was.opened, now.opened))
                    if (url.startsWith(prefix))
                        return true;
                return false;
            }};
}

// The services' open dialog is replaced by a counter that returns no files, so what is checked is
// the request, and the command goes on as after a cancelled dialog.
Effect asksForFiles() {
    return {QStringLiteral("asks for files to open"), [](const Sight& was, const Sight& now) {
                return now.fileDialogs > was.fileDialogs;
            }};
}

// Both effects, each with the messages it names.
Effect both(Effect first, Effect second) {
    // Both tests look at the same pair of snapshots, so the two effects have to be in place at
    // once; for toasts, which stay listed, they may come one after the other. One arrange step
    // survives: the first effect's if it has one, otherwise the second's.
    auto one = first.seen, other = second.seen;
    return {first.what + QStringLiteral(" and ") + second.what,
            [one, other](const Sight& was, const Sight& now) { return one(was, now) && other(was, now); },
            first.messages + second.messages, first.arrange ? first.arrange : second.arrange};
}

// One of two answers, where the state the sweep leaves decides between them.
Effect either(Effect first, Effect second) {
    // Messages of both alternatives are allowed whichever of them comes about. As in both(), one
    // arrange step is kept, with the first effect's taking precedence.
    auto one = first.seen, other = second.seen;
    return {first.what + QStringLiteral(" or ") + second.what,
            [one, other](const Sight& was, const Sight& now) { return one(was, now) || other(was, now); },
            first.messages + second.messages, first.arrange ? first.arrange : second.arrange};
}

// The finished picture goes to the clipboard: the program says so, and again once the clipboard history,
// which the sweep keeps, has recorded it.
Effect copiesImage() {
    // The second toast comes later than the first. judge keeps taking snapshots until both are
    // listed, so no extra wait is needed here.
    return both(showsToast(QStringLiteral("Image copied. Paste it where you need it.")),
                showsToast(QStringLiteral("Image copied and added to clipboard history.")));
}

// `effect`, which may come with the message `text` besides.
Effect allowing(Effect effect, const QString& text) {
    // The message is tolerated and not demanded, since `seen` stays as it was. Without this, the
    // message would count as a stray one and the control would fail despite its effect.
    effect.messages.append(text);
    return effect;
}

// `effect` once `arrange` has put in place what the control needs.
Effect after(std::function<void()> arrange, Effect effect) {
    // Replaces an arrange step the effect may already carry. The caller of the effect, not this
    // function, runs it.
    effect.arrange = std::move(arrange);
    return effect;
}

// A picture on the clipboard, as another program offers one.
void offerPicture() {
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkMagenta);
    // The picture is offered as encoded PNG bytes under its MIME type and not as a QImage, the
    // form in which data from another process arrives.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The clipboard takes ownership of the object in setMimeData, so it is neither deleted here
    // nor kept.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data);
}

// A separate type lets a table entry carry a remark for the reader of the table next to the
// effect. Judging a control uses the effect.
struct Expected {
    Effect effect;
    // A few words where the effect's own name does not say it.
    const char* note = nullptr;
};

// Every control the sweep clicks, by the same keys as `inertControls`, with its answer in the sweep's state.
const std::map<QString, Expected>& expectedEffects() {
    // Built on the first call, so the functions that supply section titles and the product name
    // run when the table is first needed and not during static initialisation. A key written twice
    // would leave a single entry without any error, so look for an existing one before adding.
    // Entries with a place in front, such as "Document window: step-up", apply to that window;
    // bare ones apply wherever no more particular key is found.
    static const std::map<QString, Expected> effects{
        {QStringLiteral("App updates: update-preview"),
         {storesSetting(QStringLiteral("updatesIncludePreview"))}},
        {QStringLiteral("Black"), {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Blue"), {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Capture region"), {opensWindow(QStringLiteral("region-capture-window"))}},
        {QStringLiteral("Capture result: capture-result-cancel"),
         {closesWindow(QStringLiteral("capture-result-panel"))}},
        {QStringLiteral("Capture result: capture-result-copy"),
         {showsToast(QStringLiteral("Image copied. Paste it where you need it."))}},
        {QStringLiteral("Capture result: capture-result-layers"), {opensWindow(QStringLiteral("Layers"))}},
        {QStringLiteral("Capture result: capture-result-ocr"),
         {opensWindow(QStringLiteral("ocr-result-window"))}},
        {QStringLiteral("Capture result: capture-result-save"), {opensDialog(QStringLiteral("Save As"))}},
        {QStringLiteral("Capture result: property-fill"), {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Capture result: property-shape-ratio = 16:9"),
         {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Capture result: property-shape-ratio = 1:1"),
         {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Capture result: property-shape-ratio = 4:3"),
         {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Capture result: property-shape-ratio = Custom ratio…"),
         {opensDialog(QStringLiteral("Zavo"))}},
        {QStringLiteral("Capture result: step-down"), {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Capture result: step-up"), {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Capture result: task-restore-initial"), {changesText(QStringLiteral("Edit-"))}},
        {QStringLiteral("Capture result: task-undo"), {changesText(QStringLiteral("Edit-"))}},
        {QStringLiteral("Capture result: tool-arrow"), {changesText(QStringLiteral("Arrow"))}},
        {QStringLiteral("Capture result: tool-rectangle"), {changesText(QStringLiteral("Ratio"))}},
        {QStringLiteral("Capture result: tool-select"), {changesText(QStringLiteral("Edit"))}},
        {QStringLiteral("Clear drafts…"), {opensDialog(QStringLiteral("Zavo"))}},
        {QStringLiteral("Clear screenshot history…"), {opensDialog(QStringLiteral("Zavo"))}},
        {QStringLiteral("Clipboard history, image chosen: clipboard-annotate-image"), {opensDocument()}},
        {QStringLiteral("Clipboard history, image chosen: clipboard-copy-focused"), {copies()}},
        {QStringLiteral("Clipboard history, image chosen: clipboard-replace-image"),
         {opensDialog(QStringLiteral("Replace image…"))}},
        {QStringLiteral("Clipboard history, text chosen: clipboard-copy-focused"), {writesFile()}},
        {QStringLiteral("Custom color and outline…"), {opensWindow(QStringLiteral("Annotation style"))}},
        {QStringLiteral("Desktop annotation: desktop-add-sticker"),
         {opensDialog(QStringLiteral("Add sticker…"))}},
        {QStringLiteral("Desktop annotation: desktop-capture-region"),
         {opensWindow(QStringLiteral("region-capture-window"))}},
        {QStringLiteral("Desktop annotation: desktop-capture-screen"),
         {opensWindow(QStringLiteral("capture-result-panel"))}},
        {QStringLiteral("Desktop annotation: desktop-clear-display"),
         {changesText(QStringLiteral("Display 1 · 0 objects · 2 history steps"))}},
        {QStringLiteral("Desktop annotation: desktop-clipboard"),
         {opensWindow(QStringLiteral("clipboard-task-import"))}},
        {QStringLiteral("Desktop annotation: desktop-copy-annotations"), {copiesImage()}},
        {QStringLiteral("Desktop annotation: desktop-end"),
         {changesText(QStringLiteral("Annotations retained"))}},
        {QStringLiteral("Desktop annotation: desktop-export-annotations"),
         {opensDialog(QStringLiteral("Save As"))}},
        {QStringLiteral("Desktop annotation: desktop-find-toolbar"),
         {opensWindow(QStringLiteral("desktop-overlay"))}},
        {QStringLiteral("Desktop annotation: desktop-history"),
         {opensWindow(QStringLiteral("Editing history"))}},
        {QStringLiteral("Desktop annotation: desktop-layers"), {opensWindow(QStringLiteral("Layers"))}},
        {QStringLiteral("Desktop annotation: desktop-open-project"), {asksForFiles()}},
        {QStringLiteral("Desktop annotation: desktop-operate"),
         {opensWindow(QStringLiteral("desktop-overlay"))}},
        {QStringLiteral("Desktop annotation: desktop-save-project"),
         {opensDialog(QStringLiteral("Save As"))}},
        {QStringLiteral("Desktop annotation: desktop-start"),
         {opensWindow(QStringLiteral("desktop-overlay"))}},
        {QStringLiteral("Desktop annotation: desktop-visibility"),
         {changesText(QStringLiteral("Show annotations+"))}},
        {QStringLiteral("Desktop toolbar, Operate: desktop-toolbar-more › Clear canvas"),
         {changesText(QStringLiteral("Operate mode · Display 1 · 0 objects"))}},
        {QStringLiteral("Desktop toolbar, Operate: desktop-toolbar-more › Restore initial"),
         {changesText(QStringLiteral("Operate mode · Display 1 · 0 objects"))}},
        {QStringLiteral("Desktop toolbar, Operate: desktop-toolbar-more › Tools › Edit"),
         {storesSetting(QStringLiteral("lastMode"))}},
        {QStringLiteral("Desktop toolbar, Operate: task-restore-initial"),
         {changesText(QStringLiteral("Operate mode · Display 1 · 0 objects"))}},
        {QStringLiteral("Desktop toolbar, Operate: task-undo"),
         {changesText(QStringLiteral("Operate mode · Display 1 · 0 objects"))}},
        {QStringLiteral("Desktop toolbar, Operate: tool-arrow"), {changesText(QStringLiteral("Edit"))}},
        {QStringLiteral("Desktop toolbar, Operate: tool-rectangle"),
         {changesText(QStringLiteral("Rectangle"))}},
        {QStringLiteral("Desktop toolbar, Operate: tool-select"),
         {storesSetting(QStringLiteral("lastMode"))}},
        {QStringLiteral("Desktop toolbar, compact: Undo"),
         {changesText(QStringLiteral("Operate mode · Display 1 · 0 objects"))}},
        {QStringLiteral("Desktop toolbar, docked compact: Undo"),
         {changesText(QStringLiteral("Annotation mode · Display 1 · 0 objects"))}},
        {QStringLiteral("Desktop toolbar, docked compact: desktop-mode-operate"),
         {storesSetting(QStringLiteral("lastMode"))}},
        {QStringLiteral("Desktop toolbar, docked: task-restore-initial"),
         {changesText(QStringLiteral("Operate mode · Display 1 · 0 objects"))}},
        {QStringLiteral("Desktop toolbar, docked: task-undo"),
         {changesText(QStringLiteral("Operate mode · Display 1 · 0 objects"))}},
        {QStringLiteral("Desktop toolbar, docked: tool-arrow"), {changesText(QStringLiteral("Edit"))}},
        {QStringLiteral("Desktop toolbar, docked: tool-rectangle"),
         {changesText(QStringLiteral("Rectangle"))}},
        {QStringLiteral("Desktop toolbar, docked: tool-select"), {storesSetting(QStringLiteral("lastMode"))}},
        {QStringLiteral("Desktop toolbar, paused: desktop-toolbar-resume"),
         {opensWindow(QStringLiteral("desktop-overlay"))}},
        {QStringLiteral("Desktop toolbar, sidebar: desktop-mode-operate"),
         {changesText(QStringLiteral("Operate mode · Display 1 · 1 object"))}},
        {QStringLiteral("Desktop toolbar, sidebar: task-restore-initial"),
         {changesText(QStringLiteral("Annotation mode · Display 1 · 0 objects"))}},
        {QStringLiteral("Desktop toolbar, sidebar: task-undo"),
         {changesText(QStringLiteral("Annotation mode · Display 1 · 0 objects"))}},
        {QStringLiteral("Desktop toolbar, sidebar: tool-arrow"), {changesText(QStringLiteral("Edit"))}},
        {QStringLiteral("Desktop toolbar, sidebar: tool-rectangle"),
         {changesText(QStringLiteral("Rectangle"))}},
        {QStringLiteral("Desktop toolbar, sidebar: tool-select"), {changesText(QStringLiteral("Edit"))}},
        {QStringLiteral("Desktop toolbar: desktop-mode-operate"),
         {storesSetting(QStringLiteral("lastMode"))}},
        {QStringLiteral("Desktop toolbar: desktop-toolbar-more › Clear canvas"),
         {changesText(QStringLiteral("Annotation mode · Display 1 · 0 objects"))}},
        {QStringLiteral("Desktop toolbar: desktop-toolbar-more › Restore initial"),
         {changesText(QStringLiteral("Annotation mode · Display 1 · 0 objects"))}},
        {QStringLiteral("Desktop toolbar: desktop-toolbar-more › Tools › Edit"),
         {changesText(QStringLiteral("Edit"))}},
        {QStringLiteral("Desktop toolbar: task-restore-initial"),
         {changesText(QStringLiteral("Annotation mode · Display 1 · 0 objects"))}},
        {QStringLiteral("Desktop toolbar: task-undo"),
         {changesText(QStringLiteral("Annotation mode · Display 1 · 0 objects"))}},
        {QStringLiteral("Desktop toolbar: tool-arrow"), {changesText(QStringLiteral("Edit"))}},
        {QStringLiteral("Desktop toolbar: tool-rectangle"), {changesText(QStringLiteral("Rectangle"))}},
        {QStringLiteral("Desktop toolbar: tool-select"), {changesText(QStringLiteral("Edit"))}},
        {QStringLiteral("Document window: Capture › Capture full screen"),
         {opensWindow(QStringLiteral("capture-result-panel"))}},
        {QStringLiteral("Document window: Capture › Capture region"),
         {opensWindow(QStringLiteral("region-capture-window"))}},
        {QStringLiteral("Document window: Capture › Capture window…"),
         {showsToast(QStringLiteral("No capture windows available"))}},
        {QStringLiteral("Document window: Capture › Repeat last region"),
         {showsToast(QStringLiteral("Display changed. Select the region again."))}},
        {QStringLiteral("Document window: Capture › Repeat last window"),
         {showsToast(QStringLiteral("Select a window first"))}},
        {QStringLiteral("Document window: Capture › Scrolling capture…"),
         {opensWindow(QStringLiteral("long-selection"))}},
        {QStringLiteral("Document window: Clipboard › Clipboard history…"), {showsPage(Section::clipboard)}},
        {QStringLiteral("Document window: Edit › Clear canvas"), {changesText(QStringLiteral("Edit-"))}},
        {QStringLiteral("Document window: Edit › Copy image"), {copiesImage()}},
        {QStringLiteral("Document window: Edit › Copy style"), {copies()}},
        {QStringLiteral("Document window: Edit › Copy"), {copies()}},
        {QStringLiteral("Document window: Edit › Cut"), {copies()}},
        {QStringLiteral("Document window: Edit › Duplicate"),
         {changesText(QStringLiteral("160 × 120 px  ·  100%  ·  Arrow  ·  2 objects"))}},
        {QStringLiteral("Document window: Edit › Editing history"),
         {opensWindow(QStringLiteral("Editing history"))}},
        {QStringLiteral("Document window: Edit › Layers"), {opensWindow(QStringLiteral("Layers"))}},
        {QStringLiteral("Document window: Edit › Paste"),
         {changesText(QStringLiteral("160 × 120 px  ·  100%  ·  Arrow  ·  2 objects"))}},
        {QStringLiteral("Document window: Edit › Restore initial"), {changesText(QStringLiteral("Edit-"))}},
        {QStringLiteral("Document window: Edit › Undo"), {changesText(QStringLiteral("Edit-"))}},
        {QStringLiteral("Document window: File › Close"),
         {opensDialog(QStringLiteral("Save editable project before closing?"))}},
        {QStringLiteral("Document window: File › Export image…"), {opensDialog(QStringLiteral("Save As"))}},
        {QStringLiteral("Document window: File › Open image or project…"), {asksForFiles()}},
        {QStringLiteral("Document window: File › Save project as…"),
         {opensDialog(QStringLiteral("Save editable project"))}},
        {QStringLiteral("Document window: File › Save project"),
         {opensDialog(QStringLiteral("Save editable project"))}},
        {QStringLiteral("Document window: Help › Permissions and setup"),
         {opensWindow(QStringLiteral("authorization-guide-window"))}},
        {QStringLiteral("Document window: Help › Practice"), {opensDocument()}},
        {QStringLiteral("Document window: Help › Quick start"), {showsAlert(QStringLiteral("Quick start"))}},
        {QStringLiteral("Document window: Save"), {opensDialog(QStringLiteral("Save As"))}},
        {QStringLiteral("Document window: Style = curve"), {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Document window: Style = double"), {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Document window: Style = elbow"), {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Document window: Style = numbered"),
         {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Document window: Style = outline"),
         {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Document window: View › Desktop annotation"),
         {opensWindow(QStringLiteral("desktop-overlay"))}},
        {QStringLiteral("Document window: View › Find toolbar"),
         {opensWindow(QStringLiteral("desktop-overlay"))}},
        {QStringLiteral("Document window: View › Home"), {bringsForward(QStringLiteral("workspace-window"))}},
        {QStringLiteral("Document window: View › Recover drafts…"),
         {opensWindow(QStringLiteral("Zavo · Recover drafts"))}},
        {QStringLiteral("Document window: View › Screenshot history…"),
         {opensWindow(QStringLiteral("Zavo · Screenshot history"))}},
        {QStringLiteral("Document window: Zavo › About Zavo"),
         {showsAlert(productName() + QStringLiteral(" · ") + productVersion())}},
        {QStringLiteral("Document window: Zavo › Check updates…"),
         {opensWindow(QStringLiteral("App updates"))}},
        {QStringLiteral("Document window: Zavo › Hide Zavo"),
         {closesWindow(QStringLiteral("workspace-window")), "every window of the program goes"}},
        {QStringLiteral("Document window: Zavo › Quit app"),
         {opensDialog(QStringLiteral("There are unsaved projects"))}},
        {QStringLiteral("Document window: Zavo › Settings…"), {showsPage(Section::settings)}},
        {QStringLiteral("Document window: image-clear"),
         {opensDialog(QStringLiteral("Save editable project before clearing?"))}},
        {QStringLiteral("Document window: image-close"),
         {opensDialog(QStringLiteral("Save editable project before closing?"))}},
        {QStringLiteral("Document window: image-copy-finish"), {copiesImage()}},
        {QStringLiteral("Document window: image-copy-keep"), {copiesImage()}},
        {QStringLiteral("Document window: image-crop"), {changesText(QStringLiteral("Crop"))}},
        {QStringLiteral("Document window: image-output-size"),
         {opensWindow(QStringLiteral("General settings"))}},
        {QStringLiteral("Document window: image-return-home"),
         {closesWindow(QStringLiteral("zavo::ImageDocumentWindow"))}},
        {QStringLiteral("Document window: image-stitch"),
         {opensWindow(QStringLiteral("image-stitching-window"))}},
        {QStringLiteral("Document window: image-zoom-in"),
         {changesText(QStringLiteral("160 × 120 px  ·  125%  ·  Arrow  ·  1 object"))}},
        {QStringLiteral("Document window: image-zoom-out"),
         {changesText(QStringLiteral("160 × 120 px  ·  80%  ·  Arrow  ·  1 object"))}},
        {QStringLiteral("Document window: step-down"), {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Document window: step-up"), {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Document window: task-more › Clear canvas"), {changesText(QStringLiteral("Edit-"))}},
        {QStringLiteral("Document window: task-more › Crop"), {changesText(QStringLiteral("Crop"))}},
        {QStringLiteral("Document window: task-more › Desktop"),
         {opensWindow(QStringLiteral("desktop-overlay"))}},
        {QStringLiteral("Document window: task-more › Export image…"),
         {opensDialog(QStringLiteral("Save As"))}},
        {QStringLiteral("Document window: task-more › Image frame"),
         {opensWindow(QStringLiteral("Image frame"))}},
        {QStringLiteral("Document window: task-more › Insert image as sticker…"),
         {opensDialog(QStringLiteral("Insert image as sticker…"))}},
        {QStringLiteral("Document window: task-more › Restore initial"),
         {changesText(QStringLiteral("Edit-"))}},
        {QStringLiteral("Document window: task-more › Rotate"),
         {changesText(QStringLiteral("120 × 160 px  ·  100%  ·  Arrow  ·  1 object"))}},
        {QStringLiteral("Document window: task-more › Save project as…"),
         {opensDialog(QStringLiteral("Save editable project"))}},
        {QStringLiteral("Document window: task-more › Save project"),
         {opensDialog(QStringLiteral("Save editable project"))}},
        {QStringLiteral("Document window: task-more › Stitch images"),
         {opensWindow(QStringLiteral("image-stitching-window"))}},
        {QStringLiteral("Document window: task-restore-initial"), {changesText(QStringLiteral("Edit-"))}},
        {QStringLiteral("Document window: task-undo"), {changesText(QStringLiteral("Edit-"))}},
        {QStringLiteral("Document window: tool-arrow"), {changesText(QStringLiteral("Edit"))}},
        {QStringLiteral("Document window: tool-rectangle"), {changesText(QStringLiteral("Rectangle"))}},
        {QStringLiteral("Document window: tool-select"), {changesText(QStringLiteral("Edit"))}},
        {QStringLiteral("Draft library, one chosen: Recover selected"), {opensDocument()}},
        {QStringLiteral(
             "Draft library, one chosen: capture-library-check-0E420BC9-A5F9-424D-9117-CD6D6B97A3A9.zavo"),
         {changesText(QStringLiteral("Selected: 0"))}},
        {QStringLiteral("Draft library, one chosen: capture-library-clear-selection"),
         {changesText(QStringLiteral("Selected: 0"))}},
        {QStringLiteral("Draft library: capture-library-check-0E420BC9-A5F9-424D-9117-CD6D6B97A3A9.zavo"),
         {changesText(QStringLiteral("Selected: 1"))}},
        {QStringLiteral("Draft library: capture-library-select-all"),
         {changesText(QStringLiteral("Selected: 1"))}},
        {QStringLiteral("Editing history"), {opensWindow(QStringLiteral("Editing history"))}},
        {QStringLiteral("Enable draft recovery"), {storesSetting(QStringLiteral("enableDrafts"))}},
        {QStringLiteral("Gold"), {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Green"), {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Import from clipboard"), {opensWindow(QStringLiteral("clipboard-task-import"))}},
        {QStringLiteral("Layers"), {opensWindow(QStringLiteral("Layers"))}},
        {QStringLiteral("OCR"), {opensWindow(QStringLiteral("ocr-result-window"))}},
        {QStringLiteral("Open…"), {asksForFiles()}},
        {QStringLiteral("Outline"), {storesSetting(QStringLiteral("toolStyles.v2"))}},
        // Chosen from a menu, the fake display may leave no window active once the menu has gone: the
        // document then rightly opens behind, with the message that says where it is.
        {QStringLiteral("Paste image"),
         {after(offerPicture,
                allowing(opensDocument(),
                         QStringLiteral("Opened in the background. Find it in the Window menu."))),
          "on the picture the clipboard holds"}},
        {QStringLiteral("Practice"), {opensDocument()}},
        {QStringLiteral("Quick start"), {showsAlert(QStringLiteral("Quick start"))}},
        {QStringLiteral("Reading reminder settings: Cancel"),
         {closesWindow(QStringLiteral("personal-reading-settings"))}},
        {QStringLiteral("Reading reminder settings: Preview #2"),
         {opensWindow(QStringLiteral("personal-reading-prompt"))}},
        {QStringLiteral("Reading reminder settings: Preview"),
         {opensWindow(QStringLiteral("personal-reading-prompt"))}},
        {QStringLiteral("Reading reminder settings: personal-reading-save"),
         {closesWindow(QStringLiteral("personal-reading-settings"))}},
        {QStringLiteral("Reading reminder settings: personal-reading-pause"),
         {storesSetting(QStringLiteral("personalReadingReminderConfiguration"))}},
        {QStringLiteral("Reading reminder settings: personal-reading-disable"),
         {storesSetting(QStringLiteral("personalReadingReminderConfiguration"))}},
        {QStringLiteral("Recover drafts…"), {opensWindow(QStringLiteral("Zavo · Recover drafts"))}},
        {QStringLiteral("Red"), {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("Region capture: region-cancel"), {opensWindow(QStringLiteral("workspace-window"))}},
        {QStringLiteral("Region capture: region-copy"),
         {showsToast(QStringLiteral("Image copied. Paste it where you need it."))}},
        {QStringLiteral("Region capture: region-copy-keep"),
         {showsToast(QStringLiteral("Image copied. Paste it where you need it."))}},
        {QStringLiteral("Region capture: region-save"), {opensDialog(QStringLiteral("Save As"))}},
        {QStringLiteral("Region capture: task-more › Pin to desktop"),
         {either(opensWindow(QStringLiteral("desktop-overlay")),
                 showsToast(QStringLiteral("Desktop changed. Import the sticker again."))),
          "the desktop session shows with the sticker; when preparing it outlasts the progress panel's "
          "delay, "
          "the platform without a window manager hands that panel the keyboard, the region capture changes "
          "its state meanwhile, and the sticker is dropped with the toast that names this"}},
        {QStringLiteral("Region capture: task-restore-initial"), {changesText(QStringLiteral("0m0s1z0t1"))}},
        {QStringLiteral("Region capture: task-undo"), {changesText(QStringLiteral("Edit-"))}},
        {QStringLiteral("Region capture: tool-arrow"), {changesText(QStringLiteral("Arrow"))}},
        {QStringLiteral("Region capture: tool-rectangle"), {changesText(QStringLiteral("Rectangle"))}},
        {QStringLiteral("Region capture: tool-select"), {changesText(QStringLiteral("Edit"))}},
        {QStringLiteral("Screenshot history"), {opensWindow(QStringLiteral("Zavo · Screenshot history"))}},
        {QStringLiteral("Screenshot library, one chosen: Open selected"), {opensDocument()}},
        {QStringLiteral("Screenshot library, one chosen: capture-library-check-small.png"),
         {changesText(QStringLiteral("Selected: 0"))}},
        {QStringLiteral("Screenshot library, one chosen: capture-library-clear-selection"),
         {changesText(QStringLiteral("Selected: 0"))}},
        {QStringLiteral("Screenshot library: capture-library-check-small.png"),
         {changesText(QStringLiteral("Selected: 1"))}},
        {QStringLiteral("Screenshot library: capture-library-select-all"),
         {changesText(QStringLiteral("Selected: 1"))}},
        {QStringLiteral("Screenshots: capture-hub-display-0"),
         {opensWindow(QStringLiteral("capture-result-panel"))}},
        {QStringLiteral("Scrolling capture: long-close"),
         {closesWindow(QStringLiteral("long-capture-window"))}},
        {QStringLiteral("Scrolling capture: long-collect"),
         {changesText(QStringLiteral("Duplicate frame ignored. Scroll before collecting again."))}},
        {QStringLiteral("Scrolling capture: long-finish"),
         {changesText(QStringLiteral("Long screenshot ready. Close to unlock the region."))}},
        {QStringLiteral("Scrolling capture: long-remove-frame"),
         {changesText(QStringLiteral("Frame removed. Continue collecting or finish."))}},
        {QStringLiteral("Settings 0: Include annotations"),
         {storesSetting(QStringLiteral("includeAnnotations"))}},
        {QStringLiteral("Settings 0: Include cursor"), {storesSetting(QStringLiteral("includeCursor"))}},
        {QStringLiteral("Settings 0: Open autostart folder"),
         {opensUrl(QStringLiteral("file:///root/.config/autostart"))}},
        {QStringLiteral("Settings 0: settings-capture-delay = 10 seconds"),
         {storesSetting(QStringLiteral("captureDelay"))}},
        {QStringLiteral("Settings 0: settings-capture-delay = 3 seconds"),
         {storesSetting(QStringLiteral("captureDelay"))}},
        {QStringLiteral("Settings 0: settings-capture-delay = 5 seconds"),
         {storesSetting(QStringLiteral("captureDelay"))}},
        {QStringLiteral("Settings 0: settings-default-mode = Operate"),
         {storesSetting(QStringLiteral("defaultMode"))}},
        {QStringLiteral("Settings 0: settings-default-mode = Remember last mode"),
         {storesSetting(QStringLiteral("defaultMode"))}},
        {QStringLiteral("Settings 0: settings-general-advertisements"),
         {opensWindow(QStringLiteral("general-ad-settings"))}},
        {QStringLiteral("Settings 0: settings-initialize"),
         {opensDialog(QStringLiteral("Initialize app settings"))}},
        {QStringLiteral("Settings 0: settings-language = Follow system"),
         {switchesLanguage(LocaleChoice::system)}},
        {QStringLiteral("Settings 0: settings-language = ไทย"), {switchesLanguage(LocaleChoice::thai)}},
        {QStringLiteral("Settings 0: settings-language = 简体中文"),
         {switchesLanguage(LocaleChoice::chinese)}},
        {QStringLiteral("Settings 0: settings-launch-at-login"),
         {storesSetting(QStringLiteral("launchAtLoginDesired"))}},
        {QStringLiteral("Settings 0: settings-personal-reading"),
         {opensWindow(QStringLiteral("personal-reading-settings"))}},
        {QStringLiteral("Settings 0: settings-show-dock-icon"),
         {storesSetting(QStringLiteral("showDockIcon"))}},
        {QStringLiteral("Settings 0: settings-show-status-icon"),
         {storesSetting(QStringLiteral("showStatusBarIcon"))}},
        {QStringLiteral("Settings 1: settings-disable-endSession"),
         {opensDialog(QStringLiteral("Record shortcut · End desktop annotation"))}},
        {QStringLiteral("Settings 1: settings-disable-fullScreen"),
         {opensDialog(QStringLiteral("Record shortcut · Capture full screen"))}},
        {QStringLiteral("Settings 1: settings-disable-hide"),
         {opensDialog(QStringLiteral("Record shortcut · Hide / show annotations"))}},
        {QStringLiteral("Settings 1: settings-disable-region"),
         {opensDialog(QStringLiteral("Record shortcut · Capture region"))}},
        {QStringLiteral("Settings 1: settings-disable-toggleMode"),
         {opensDialog(QStringLiteral("Record shortcut · Toggle mode"))}},
        {QStringLiteral("Settings 1: settings-record-endSession"),
         {opensDialog(QStringLiteral("Record shortcut · End desktop annotation"))}},
        {QStringLiteral("Settings 1: settings-record-fullScreen"),
         {opensDialog(QStringLiteral("Record shortcut · Capture full screen"))}},
        {QStringLiteral("Settings 1: settings-record-hide"),
         {opensDialog(QStringLiteral("Record shortcut · Hide / show annotations"))}},
        {QStringLiteral("Settings 1: settings-record-region"),
         {opensDialog(QStringLiteral("Record shortcut · Capture region"))}},
        {QStringLiteral("Settings 1: settings-record-toggleMode"),
         {opensDialog(QStringLiteral("Record shortcut · Toggle mode"))}},
        {QStringLiteral("Settings 2: High contrast"), {storesSetting(QStringLiteral("highContrast"))}},
        {QStringLiteral("Settings 2: Large controls"), {storesSetting(QStringLiteral("largeControls"))}},
        {QStringLiteral("Settings 2: Manage custom presets…"),
         {opensWindow(QStringLiteral("Custom style presets"))}},
        {QStringLiteral("Settings 2: Reduce motion"), {storesSetting(QStringLiteral("reducedMotion"))}},
        {QStringLiteral("Settings 2: Toolbar text labels"),
         {storesSetting(QStringLiteral("toolbarShowLabels"))}},
        {QStringLiteral("Settings 2: settings-accent-color"),
         {opensWindow(QStringLiteral("shared-color-panel"))}},
        {QStringLiteral("Settings 2: settings-appearance-mode = Dark"),
         {storesSetting(QStringLiteral("interfaceAppearance"))}},
        {QStringLiteral("Settings 2: settings-appearance-mode = Light"),
         {storesSetting(QStringLiteral("interfaceAppearance"))}},
        {QStringLiteral("Settings 2: settings-apply-future-style"),
         {showsToast(QStringLiteral("Default style updated. Existing objects are kept."))}},
        {QStringLiteral("Settings 2: settings-toolbar-layout = Side toolbar"),
         {storesSetting(QStringLiteral("toolbarLayout"))}},
        {QStringLiteral("Settings 3: output-destination-mode = Fixed folder"),
         {opensDialog(QStringLiteral("Find Directory"))}},
        {QStringLiteral("Settings 3: output-format = BMP"), {storesSetting(QStringLiteral("outputFormat"))}},
        {QStringLiteral("Settings 3: output-format = HEIC"), {storesSetting(QStringLiteral("outputFormat"))}},
        {QStringLiteral("Settings 3: output-format = JPEG"),
         {storesSetting(QStringLiteral("outputAspectLocked"))}},
        {QStringLiteral("Settings 3: output-format = PDF"), {storesSetting(QStringLiteral("outputFormat"))}},
        {QStringLiteral("Settings 3: output-format = TIFF"), {storesSetting(QStringLiteral("outputFormat"))}},
        {QStringLiteral("Settings 3: output-format = WEBP"), {storesSetting(QStringLiteral("outputFormat"))}},
        {QStringLiteral("Settings 3: output-name-date"),
         {storesSetting(QStringLiteral("outputAutomaticSequence"))}},
        {QStringLiteral("Settings 3: output-name-sequence"),
         {storesSetting(QStringLiteral("outputAutomaticSequence"))}},
        {QStringLiteral("Settings 3: output-name-time"),
         {storesSetting(QStringLiteral("outputIncludeTime"))}},
        {QStringLiteral("Settings 3: output-scale = 100%"), {storesSetting(QStringLiteral("outputScale"))}},
        {QStringLiteral("Settings 3: output-scale = 150%"), {storesSetting(QStringLiteral("outputScale"))}},
        {QStringLiteral("Settings 3: output-scale = 200%"), {storesSetting(QStringLiteral("outputScale"))}},
        {QStringLiteral("Settings 3: output-scale = 50%"), {storesSetting(QStringLiteral("outputScale"))}},
        {QStringLiteral("Settings 3: output-scale = Custom pixels"),
         {storesSetting(QStringLiteral("outputScale"))}},
        {QStringLiteral("Settings 3: output-transparent"),
         {storesSetting(QStringLiteral("outputTransparent"))}},
        {QStringLiteral("Settings 3: settings-default-frame"),
         {opensDialog(QStringLiteral("Default image frame"))}},
        {QStringLiteral("Settings 4: Confirm permanent deletion"),
         {storesSetting(QStringLiteral("clipboardConfirmPermanentDelete"))}},
        {QStringLiteral("Settings 4: Pause clipboard saving"),
         {storesSetting(QStringLiteral("clipboardPrivacyPaused"))}},
        {QStringLiteral("Settings 4: Privacy session"), {storesSetting(QStringLiteral("privacySession"))}},
        {QStringLiteral("Settings 4: Record clipboard history"),
         {storesSetting(QStringLiteral("clipboardRecordingEnabled"))}},
        {QStringLiteral("Settings 4: Save screenshot history"),
         {storesSetting(QStringLiteral("historyEnabled"))}},
        {QStringLiteral("Settings 4: settings-apply-clipboard-capacity"),
         {storesSetting(QStringLiteral("clipboardMaximumEntries"))}},
        {QStringLiteral("Settings 4: settings-clear-drafts"), {opensDialog(QStringLiteral(""))}},
        {QStringLiteral("Settings 4: settings-clear-history"), {opensDialog(QStringLiteral(""))}},
        {QStringLiteral("Settings 4: settings-clipboard-history"), {showsPage(Section::clipboard)}},
        {QStringLiteral("Settings 4: settings-trash-retention = Delete trash after 30 days"),
         {storesSetting(QStringLiteral("clipboardTrashRetentionDays"))}},
        {QStringLiteral("Settings 4: settings-trash-retention = Delete trash after 7 days"),
         {storesSetting(QStringLiteral("clipboardTrashRetentionDays"))}},
        {QStringLiteral("Settings 4: settings-trash-retention = Keep trash until emptied"),
         {storesSetting(QStringLiteral("clipboardTrashRetentionDays"))}},
        {QStringLiteral("Settings 4: step-down #2"), {changesText(QStringLiteral("199"))}},
        {QStringLiteral("Settings 4: step-down"), {changesText(QStringLiteral("499"))}},
        {QStringLiteral("Share and about: sharing-check-updates"),
         {opensWindow(QStringLiteral("App updates"))}},
        {QStringLiteral("Stitching window: Cancel"),
         {closesWindow(QStringLiteral("image-stitching-window"))}},
        {QStringLiteral("Stitching window: Image #2"), {changesText(QStringLiteral("200 × 90 px"))}},
        {QStringLiteral("Stitching window: Zoom in"), {changesText(QStringLiteral("Stitch preview*"))}},
        {QStringLiteral("Stitching window: Zoom out"), {changesText(QStringLiteral("Stitch preview*"))}},
        {QStringLiteral("Stitching window: segment-1 #2"), {changesText(QStringLiteral("Vertical"))}},
        {QStringLiteral("Stitching window: segment-1"), {changesText(QStringLiteral("Crop selected image"))}},
        {QStringLiteral("Stitching window: segment-2"), {changesText(QStringLiteral("Vertical"))}},
        {QStringLiteral("Stitching window: step-up #2"), {changesText(QStringLiteral("202 × 242 px"))}},
        {QStringLiteral("Stitching window: step-up"), {changesText(QStringLiteral("200 × 241 px"))}},
        {QStringLiteral("Stitching window: stitch-add-images"), {opensDialog(QStringLiteral("Add images…"))}},
        {QStringLiteral("Stitching window: stitch-background"),
         {opensWindow(QStringLiteral("shared-color-panel"))}},
        {QStringLiteral("Stitching window: stitch-create-image"), {opensDocument()}},
        {QStringLiteral("Stitching window: stitch-duplicate #2"),
         {changesText(QStringLiteral("Move down+"))}},
        {QStringLiteral("Stitching window: stitch-duplicate"),
         {changesText(QStringLiteral("2. small2. smallsmall+"))}},
        {QStringLiteral("Stitching window: stitch-match"), {changesText(QStringLiteral("200 × 210 px"))}},
        {QStringLiteral("Stitching window: stitch-move-down"),
         {changesText(QStringLiteral("1. second.png1. second.pngsecond.png+"))}},
        {QStringLiteral("Stitching window: stitch-move-up"),
         {changesText(QStringLiteral("1. second.png1. second.pngsecond.png+"))}},
        {QStringLiteral("Stitching window: stitch-remove #2"),
         {changesText(QStringLiteral("Reverse order-"))}},
        {QStringLiteral("Stitching window: stitch-remove"), {changesText(QStringLiteral("Reverse order-"))}},
        {QStringLiteral("Stitching window: stitch-reverse"),
         {changesText(QStringLiteral("1. second.png1. second.pngsecond.png+"))}},
        {QStringLiteral("White"), {storesSetting(QStringLiteral("toolStyles.v2"))}},
        {QStringLiteral("capture-library-delete-selected"), {opensDialog(QStringLiteral("Zavo"))}},
        {QStringLiteral("capture-library-star-small.png"), {writesFile()}},
        {QStringLiteral("clipboard-batch-delete"), {opensDialog(QStringLiteral(""))}},
        {QStringLiteral("clipboard-batch-favorite"), {writesFile()}},
        {QStringLiteral("clipboard-batch-pin"), {writesFile()}},
        {QStringLiteral("clipboard-clear-records"), {opensDialog(QStringLiteral(""))}},
        // The filter's pop-up stands in for its segments where the page is narrow; the count follows it.
        {QStringLiteral("clipboard-filter-picker = Text"), {changesText(QStringLiteral(" / "))}},
        {QStringLiteral("clipboard-filter-picker = Images"), {changesText(QStringLiteral(" / "))}},
        {QStringLiteral("clipboard-filter-picker = Favorites"), {changesText(QStringLiteral(" / "))}},
        {QStringLiteral("clipboard-filter-picker = Pinned records"), {changesText(QStringLiteral(" / "))}},
        {QStringLiteral("clipboard-filter-picker = Trash"), {changesText(QStringLiteral(" / "))}},
        {QStringLiteral("clipboard-clear-selection"), {changesText(QStringLiteral("Select all"))}},
        {QStringLiteral("clipboard-edit-focused"),
         {opensDialog(QStringLiteral(":ClipboardRecordEditor:Edit clipboard record"))}},
        {QStringLiteral("clipboard-import-image"), {opensDialog(QStringLiteral("Import image…"))}},
        {QStringLiteral("clipboard-new-text"),
         {opensDialog(QStringLiteral(":ClipboardRecordEditor:New text"))}},
        {QStringLiteral("clipboard-reading-configure"),
         {opensWindow(QStringLiteral("personal-reading-settings"))}},
        {QStringLiteral("clipboard-reading-enabled"),
         {storesSetting(QStringLiteral("personalReadingReminderConfiguration"))}},
        {QStringLiteral("clipboard-recording"), {storesSetting(QStringLiteral("clipboardRecordingEnabled"))}},
        {QStringLiteral("clipboard-save-current"), {writesFile()}},
        {QStringLiteral("clipboard-saving-paused"),
         {storesSetting(QStringLiteral("clipboardPrivacyPaused"))}},
        {QStringLiteral("clipboard-select-all"), {changesText(QStringLiteral("Selected: 2"))}},
        {QStringLiteral("clipboard-trash-retention = Delete trash after 30 days"),
         {storesSetting(QStringLiteral("clipboardTrashRetentionDays"))}},
        {QStringLiteral("clipboard-trash-retention = Delete trash after 7 days"),
         {storesSetting(QStringLiteral("clipboardTrashRetentionDays"))}},
        {QStringLiteral("clipboard-trash-retention = Keep trash until emptied"),
         {storesSetting(QStringLiteral("clipboardTrashRetentionDays"))}},
        {QStringLiteral("desktop-mode-annotate"), {storesSetting(QStringLiteral("lastMode"))}},
        {QStringLiteral("desktop-output › Capture region"),
         {opensWindow(QStringLiteral("region-capture-window"))}},
        {QStringLiteral("desktop-output › Capture screen"),
         {opensWindow(QStringLiteral("capture-result-panel"))}},
        {QStringLiteral("desktop-output › Copy transparent annotations"), {copiesImage()}},
        {QStringLiteral("desktop-output › Export transparent annotations…"),
         {opensDialog(QStringLiteral("Save As"))}},
        {QStringLiteral("desktop-output › Save desktop project…"), {opensDialog(QStringLiteral("Save As"))}},
        {QStringLiteral("desktop-output"), {opensMenu()}},
        {QStringLiteral("desktop-toggle-visibility"), {closesWindow(QStringLiteral("desktop-overlay"))}},
        {QStringLiteral("desktop-toolbar-dock"), {storesSetting(QStringLiteral("toolbarDocked"))}},
        {QStringLiteral("desktop-toolbar-end"), {opensWindow(QStringLiteral("workspace-window"))}},
        {QStringLiteral("desktop-toolbar-expand"), {storesSetting(QStringLiteral("toolbarCompact"))}},
        {QStringLiteral("desktop-toolbar-more › Capture full screen"),
         {opensWindow(QStringLiteral("capture-result-panel"))}},
        {QStringLiteral("desktop-toolbar-more › Capture region"),
         {opensWindow(QStringLiteral("region-capture-window"))}},
        {QStringLiteral("desktop-toolbar-more › Capture window…"),
         {showsToast(QStringLiteral("No capture windows available"))}},
        {QStringLiteral("desktop-toolbar-more › Copy transparent annotations"), {copiesImage()}},
        {QStringLiteral("desktop-toolbar-more › Desktop control centre"),
         {opensWindow(QStringLiteral("workspace-window"))}},
        {QStringLiteral("desktop-toolbar-more › Export transparent annotations…"),
         {opensDialog(QStringLiteral("Save As"))}},
        {QStringLiteral("desktop-toolbar-more › Home"), {opensWindow(QStringLiteral("workspace-window"))}},
        {QStringLiteral("desktop-toolbar-more › Layers"), {opensWindow(QStringLiteral("Layers"))}},
        {QStringLiteral("desktop-toolbar-more › Open image…"), {asksForFiles()}},
        {QStringLiteral("desktop-toolbar-more › Repeat last region"),
         {showsToast(QStringLiteral("Display changed. Select the region again."))}},
        {QStringLiteral("desktop-toolbar-more › Repeat last window"),
         {showsToast(QStringLiteral("Select a window first"))}},
        {QStringLiteral("desktop-toolbar-more › Save desktop project…"),
         {opensDialog(QStringLiteral("Save As"))}},
        {QStringLiteral("desktop-toolbar-more › Scrolling capture…"),
         {opensWindow(QStringLiteral("long-selection"))}},
        {QStringLiteral("desktop-toolbar-more › Settings…"),
         {opensWindow(QStringLiteral("workspace-window"))}},
        {QStringLiteral("desktop-toolbar-more › Style…"), {opensWindow(QStringLiteral("Annotation style"))}},
        {QStringLiteral("desktop-toolbar-more › Tools › Arrow"), {changesText(QStringLiteral("Edit"))}},
        {QStringLiteral("desktop-toolbar-more › Tools › Cover"), {changesText(QStringLiteral("Cover"))}},
        {QStringLiteral("desktop-toolbar-more › Tools › Ellipse"), {changesText(QStringLiteral("Ellipse"))}},
        {QStringLiteral("desktop-toolbar-more › Tools › Highlight"),
         {changesText(QStringLiteral("Highlight"))}},
        {QStringLiteral("desktop-toolbar-more › Tools › Line"), {changesText(QStringLiteral("Line"))}},
        {QStringLiteral("desktop-toolbar-more › Tools › Number"), {changesText(QStringLiteral("Number"))}},
        {QStringLiteral("desktop-toolbar-more › Tools › Pen"), {changesText(QStringLiteral("Pen"))}},
        {QStringLiteral("desktop-toolbar-more › Tools › Rectangle"),
         {changesText(QStringLiteral("Rectangle"))}},
        {QStringLiteral("desktop-toolbar-more › Tools › Text"), {changesText(QStringLiteral("Text"))}},
        {QStringLiteral("desktop-toolbar-more"), {opensMenu()}},
        {QStringLiteral("desktop-toolbar-pause"), {closesWindow(QStringLiteral("desktop-overlay"))}},
        {QStringLiteral("desktop-toolbar-stickers › Add sticker…"),
         {opensDialog(QStringLiteral("Add sticker…"))}},
        {QStringLiteral("desktop-toolbar-stickers"), {opensMenu()}},
        {QStringLiteral("product-menu-edit"), {opensMenu()}},
        // The pages paste what the clipboard holds, and the sweep's clipboard holds no image.
        {QStringLiteral("product-menu-edit › Paste"), {showsToast(QStringLiteral("No image on clipboard"))}},
        {QStringLiteral("product-menu-file › Close"), {closesWindow(QStringLiteral("workspace-window"))}},
        {QStringLiteral("product-menu-file › Open image or project…"), {asksForFiles()}},
        {QStringLiteral("product-menu-file"), {opensMenu()}},
        {QStringLiteral("product-menu-help › Permissions and setup"),
         {opensWindow(QStringLiteral("authorization-guide-window"))}},
        {QStringLiteral("product-menu-help › Practice"), {opensDocument()}},
        {QStringLiteral("product-menu-help › Quick start"), {showsAlert(QStringLiteral("Quick start"))}},
        {QStringLiteral("product-menu-help"), {opensMenu()}},
        {QStringLiteral("product-menu-view › Desktop annotation"),
         {opensWindow(QStringLiteral("desktop-overlay"))}},
        {QStringLiteral("product-menu-view › Find toolbar"),
         {opensWindow(QStringLiteral("desktop-overlay"))}},
        {QStringLiteral("product-menu-view › Recover drafts…"),
         {opensWindow(QStringLiteral("Zavo · Recover drafts"))}},
        {QStringLiteral("product-menu-view › Screenshot history…"),
         {opensWindow(QStringLiteral("Zavo · Screenshot history"))}},
        {QStringLiteral("product-menu-view"), {opensMenu()}},
        {QStringLiteral("product-navigation-1"), {showsPage(Section::screenshots)}},
        {QStringLiteral("product-navigation-3"), {showsPage(Section::clipboard)}},
        {QStringLiteral("product-navigation-4"), {showsPage(Section::image)}},
        {QStringLiteral("product-navigation-5"), {showsPage(Section::desktop)}},
        {QStringLiteral("product-navigation-6"), {showsPage(Section::settings)}},
        {QStringLiteral("product-navigation-7"), {showsPage(Section::sharingAbout)}},
        {QStringLiteral("settings-authorization-guide"),
         {opensWindow(QStringLiteral("authorization-guide-window"))}},
        {QStringLiteral("task-clear-history"), {opensDialog(QStringLiteral("Zavo"))}},
        {QStringLiteral("task-editing-history"), {opensWindow(QStringLiteral("Editing history"))}},
        {QStringLiteral("task-more › General settings"), {opensWindow(QStringLiteral("General settings"))}},
        {QStringLiteral("task-more › Layers"), {opensWindow(QStringLiteral("Layers"))}},
        {QStringLiteral("task-more › Magnifier and color picker"),
         {opensWindow(QStringLiteral("pixel-inspector-window"))}},
        {QStringLiteral("task-more › Open in image editor"), {opensDocument()}},
        {QStringLiteral("task-more › Pin to desktop"),
         {opensWindow(QStringLiteral("desktop-overlay")),
          "the desktop session shows with the sticker on it"}},
        {QStringLiteral("task-more"), {opensMenu()}},
        {QStringLiteral("tool-cover"), {changesText(QStringLiteral("Cover"))}},
        {QStringLiteral("tool-ellipse"), {changesText(QStringLiteral("Ellipse"))}},
        {QStringLiteral("tool-highlight"), {changesText(QStringLiteral("Highlight"))}},
        {QStringLiteral("tool-line"), {changesText(QStringLiteral("Line"))}},
        {QStringLiteral("tool-mosaic"), {changesText(QStringLiteral("Mosaic"))}},
        {QStringLiteral("tool-number"), {changesText(QStringLiteral("Number"))}},
        {QStringLiteral("tool-pen"), {changesText(QStringLiteral("Pen"))}},
        {QStringLiteral("tool-text"), {changesText(QStringLiteral("Text"))}},
    };
    // The table is not changed after it is built, so the pointers expectedEffect hands out into it
    // stay valid for the rest of the run.
    return effects;
}

// The entry of the first of `keys` (the most particular first, a menu item's title alone the last) that
// the table names.
// A control that is inert where it is clicked has no effect to judge, whatever its kind does elsewhere.
const Effect* expectedEffect(const QStringList& keys) {
    // For each key the inert list is asked before the table, and a particular key before a general
    // one. For the text filter on the place "Clipboard", the first key is "Clipboard:
    // clipboard-filter-picker = Text", which is inert, so the result is null. On "Clipboard
    // history" the first key is in neither list, and the bare "clipboard-filter-picker = Text"
    // then finds its effect in the table.
    for (const QString& key : keys) {
        if (inertControls.contains(key))
            return nullptr;
        if (const auto found = expectedEffects().find(key); found != expectedEffects().end())
            return &found->second.effect;
    }
    // Null stands for two cases, a control listed as inert and one named nowhere. verdict tells
    // them apart with isInert.
    return nullptr;
}

bool isInert(const QStringList& keys) {
    // Looks through all keys regardless of their order, so it may be true for a control that also
    // has a more particular effect. verdict therefore asks it only after expectedEffect has
    // returned null.
    return std::any_of(keys.begin(), keys.end(),
                       [](const QString& key) { return inertControls.contains(key); });
}

// The toasts and alerts that came and that `effect` does not name.
QStringList unnamedMessages(const Effect& effect, const Sight& was, const Sight& now) {
    // Messages shown before the click drop out through added(). A named message that is shown
    // twice passes both times, while a single unexpected one keeps judge from succeeding, because
    // the lists of toasts and alerts do not shrink.
    QStringList stray;
    for (const QString& message : added(was.toasts, now.toasts) + added(was.alerts, now.alerts))
        if (!effect.messages.contains(message))
            stray.append(message);
    return stray;
}

// The clipboard as it was, put back once a control judged by its effect has had what it needed.
struct ClipboardBackup {
    // The bytes of each format are copied out, because the QMimeData belongs to the clipboard and
    // goes when its contents are replaced. The object has to be created before the effect's
    // arrange step, or it would save the arranged contents.
    ClipboardBackup() {
        if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
            for (const QString& format : data->formats())
                contents.insert(format, data->data(format));
    }
    // Runs when the method that clicked the control returns, thus after the verdict. Restoring
    // earlier would alter the clipboard while the control's background work may still be reading
    // it.
    ~ClipboardBackup() {
        if (contents.isEmpty()) {
            QGuiApplication::clipboard()->clear();
            return;
        }
        // A new object is needed for each restore, since the clipboard becomes its owner.
        auto* data = new QMimeData;
        for (auto it = contents.cbegin(); it != contents.cend(); ++it)
            data->setData(it.key(), it.value());
        QGuiApplication::clipboard()->setMimeData(data);
    }
    // Raw data by MIME type. It is empty both when the clipboard held nothing and when it offered
    // no formats, and the destructor clears the clipboard in either case.
    QMap<QString, QByteArray> contents;
};

// The counterpart of menuItems: it builds the same "Menu › Item" path while it walks the menu and
// returns the first action whose path matches. Enabled state and visibility are not looked at,
// since the paths were collected from enabled items beforehand.
QAction* menuItem(const QMenu& menu, const QString& prefix, const QString& path) {
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        const QString here = prefix + action->text().remove(QLatin1Char('&'));
        if (QMenu* submenu = action->menu()) {
            // The title of a submenu is just a prefix; the action that opens it is not returned
            // even if its own path equals the one sought.
            if (QAction* found = menuItem(*submenu, here + QStringLiteral(" › "), path))
                return found;
        } else if (here == path) {
            return action;
        }
    }
    return nullptr;
}

// Runs the event loop for the whole time given, since the condition passed is constantly false.
// Timers, queued calls and window events get through in the meantime, the dismisser's and the
// chooser's among them.
void settle(int milliseconds) {
    test::spinUntil([] { return false; }, milliseconds);
    // deleteLater() objects are normally destroyed once control returns to the event loop that was
    // running when they were posted, which does not happen in the middle of a test. Sending the
    // deferred deletions by hand gets rid of closed windows now, so that a later search does not
    // find them. This is the main use of settle(0).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One application over a fake display, with one small image where a window needs one, whose every
// enabled button and menu item is clicked once, each in a fresh state of its window.
struct ControlSweep {
    // Sets up the services, starts the two timers and only then launches the application, so that
    // a dialog or menu raised during launch is already taken care of. The lambdas keep `this`, so
    // the object must stay where it was built.
    ControlSweep() {
        // The fake display is the screen the windows and the desktop session are on, so that what a
        // control captures is the display it names.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // Without a primary screen this block is skipped: the display number keeps its default
            // and the backend gets no screen and no picture.
            display = platform::displayNumber(screen->name());
            const QRect frame = screen->geometry();
            const Rect area(frame.x(), frame.y(), frame.width(), frame.height());
            backend->screens = {CaptureDisplayState{
                display, area, 1, Size{double(frame.width()), double(frame.height())}, area}};
            QImage picture(frame.size(), QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            backend->displayImages.insert(display, picture);
        }
        shell.keepsClipboardHistory = true;
        // The backend is shared: the application captures through it, while the sweep keeps its
        // own reference to it.
        shell.services.captureBackend = backend;
        shell.services.installedProgram = true;
        shell.services.showsWindows = true;
        // The login item is a variable of the sweep, read here and written by setLoginItem below.
        // The settings page thus reads back what it has switched, and the machine's own autostart
        // entry is not involved in the answer.
        shell.services.loginItemStatus = [this] {
            return loginItem;
        };
        shell.services.registerLoginItem = [] {
        };
        shell.services.setLoginItem = [this](bool enabled) {
            loginItem =
                enabled ? platform::LoginItemStatus::enabled : platform::LoginItemStatus::notRegistered;
        };
        // Counts the request and answers with no files, as if the user had cancelled. The command
        // ends there and no dialog blocks the sweep.
        shell.services.openDialog = [this] {
            ++fileDialogs;
            return QStringList();
        };
        // A quit command that gets as far as terminating is counted and the test process goes on
        // with the next control.
        shell.services.terminate = [this] {
            ++terminations;
        };
        // A dialog that runs its own loop is noted and dismissed so that the sweep goes on.
        dismisser.setInterval(20);
        // A dialog's own loop keeps performClick or trigger from returning, but timers fire inside
        // that loop as well, so this handler still runs and ends it. The dialog is noted before it
        // is dismissed, because its class and title may be gone afterwards. One that refuses to go
        // is noted again at the next tick.
        QObject::connect(&dismisser, &QTimer::timeout, &dismisser, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                dialogs.append(QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(':') +
                               modal->windowTitle());
                // reject() makes a dialog's loop return as cancelled, so the command takes its
                // cancel path and nothing is saved, cleared or deleted by consent. A modal window
                // that is no QDialog has no such result and is closed instead.
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        dismisser.start();
        // A menu, also one that runs its own loop, is noted; the item being swept is chosen from it, as
        // a user's choice does: the menu goes, then the item runs.
        chooser.setInterval(20);
        // Needed for menus shown with a loop of their own, during which the click has not
        // returned. Menus that are merely popped up are passed to menuUp by the click methods
        // directly; menuUp copes with being called from both.
        QObject::connect(&chooser, &QTimer::timeout, &chooser, [this] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                menuUp(*menu);
        });
        chooser.start();
        EXPECT_TRUE(app().applicationDidFinishLaunching());
        // Gives work queued by the launch a moment to run before the first snapshot.
        settle(100);
    }
    ~ControlSweep() {
        // Running captures and the desktop session are ended while the application is still whole.
        // The members are destroyed after this body, in reverse order of declaration, so `shell`
        // goes last.
        app().captureFlow().cancelCapture();
        app().sessions().desktop->end(true);
        app().sessions().longCapture->cancel();
    }
    AppController& app() { return shell.app(); }

    // Notes the first menu that is up after menuSeen was reset, and runs the chosen item if there
    // is one. It can be called again for the same menu at the next timer tick, so both halves have
    // to guard against a second run.
    void menuUp(QMenu& menu) {
        // The items are recorded once per click. A submenu that becomes the active pop-up later
        // would otherwise replace the list of the menu it belongs to.
        if (!menuSeen) {
            menuSeen = true;
            menuPaths.clear();
            menuItems(menu, QString(), menuPaths);
        }
        // With no item wanted, the menu is just noted and left open; putBack closes it.
        if (!choice)
            return;
        // Closing a menu can destroy it together with its actions. The pointer turns null in that
        // case and the item counts as missing instead of being used after its end.
        QPointer<QAction> item = menuItem(menu, QString(), *choice);
        // Cleared before anything that runs the event loop. The wait for the activation below lets
        // the chooser fire again, and a choice still set could then be run twice.
        choice.reset();
        // Closes submenus and parents alike, one active pop-up at a time, before the item runs.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // A menu leaves the window it came from the active one, as the window system keeps it; the fake
        // display hands the activation to the menu, and it is handed back as soon as the menu has gone.
        if (activeBeforeMenu && QApplication::activeWindow() != activeBeforeMenu) {
            activeBeforeMenu->activateWindow();
            test::spinUntil([this] { return QApplication::activeWindow() == activeBeforeMenu; }, 1000);
        }
        // trigger() is called with the menus gone. When the item was not found, or went with its
        // menu, click reports it instead of judging an effect.
        if (item)
            item->trigger();
        else
            chosenMissing = true;
    }

    // Takes the whole picture of the application at this moment. It is called in a loop by judge,
    // so it must not change any state, and what comes from a collection without a fixed order has
    // to be sorted or compared by count.
    Sight sight() {
        Sight seen;
        // Menus are left out of the window list. They have their own flag, and an open one would
        // otherwise count as a new window for every button that has a menu.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !qobject_cast<QMenu*>(window)) {
                seen.windows.append(QString::fromLatin1(window->metaObject()->className()) +
                                    QLatin1Char('|') + window->objectName() + QLatin1Char('|') +
                                    window->windowTitle());
                // `own` is null except while operate is running, in which case the control it
                // works is skipped in the description.
                seen.texts += describe(*window, own);
            }
        seen.windows.sort();
        if (QWidget* popup = QApplication::activePopupWidget())
            seen.popup = popup->objectName() + QLatin1Char(':') + popup->windowTitle();
        seen.dialogs = dialogs;
        for (const auto& toast : shell.toasts.shown)
            seen.toasts.append(toast.text);
        for (const auto& alert : shell.alerts)
            seen.alerts.append(alert.first);
        // Three sources feed the flag: a menu seen since the last reset though already closed, the
        // active pop-up, and in the loop below a visible QMenu that is not the active pop-up.
        seen.menu = menuSeen || !seen.popup.isEmpty();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(window) && window->isVisible())
                seen.menu = true;
        seen.language = int(shell.localizer.choice());
        if (const QWidget* active = QApplication::activeWindow())
            seen.front = active->objectName();
        // The page stays empty when there is no workspace window or it is hidden, even though the
        // workspace still remembers a section.
        if (app().home() && app().home()->isVisible())
            seen.page = ProductNavigationInfo::title(app().workspace().workspaceSection());
        // Read from disk and not from memory, so an effect that stores a setting has to have
        // reached the file.
        QFile stored(shell.folder.filePath("defaults.json"));
        if (stored.open(QIODevice::ReadOnly))
            seen.defaults = stored.readAll();
        // The image enters through its cache key, which is 0 for no image. Text and image are
        // joined without a separator, which is enough for a comparison of two snapshots.
        seen.clipboard = QGuiApplication::clipboard()->text() +
                         QString::number(QGuiApplication::clipboard()->image().cacheKey());
        // Objects and styles copied in the program's own formats can be pasted as well as a picture.
        if (const QMimeData* copied = QGuiApplication::clipboard()->mimeData())
            for (const QString& format : copied->formats())
                if (format == CanvasPasteboard::objectType || format == CanvasPasteboard::styleType)
                    seen.clipboard += format + QString::number(qHash(copied->data(format)));
        seen.opened = urls.opened;
        seen.fileDialogs = fileDialogs;
        seen.terminations = terminations;
        seen.working = !app().operations().isEmpty();
        // The address tells documents apart in this run and has no meaning beyond it.
        for (const auto& document : app().documentRegistry().documents())
            seen.documents.append(QString::number(quintptr(document.get())));
        // Walks the fixture's folder with its subfolders and hidden files. This is done for every
        // snapshot, so a file made by background work is noticed as soon as it is written.
        QDirIterator files(shell.folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QFileInfo file(files.next());
            // The settings file changes with many clicks. Counting it here would make each stored
            // setting look like a written file.
            if (file.fileName() != QLatin1String("defaults.json"))
                seen.files.append(file.filePath() + QString::number(file.size()) +
                                  QString::number(file.lastModified().toMSecsSinceEpoch()));
        }
        // QDirIterator promises no order, and the list is compared as a whole.
        seen.files.sort();
        return seen;
    }

    // Taken before a window is opened, so that putBack can tell what came up since. The pointers
    // serve for comparison and are not followed.
    std::set<QWidget*> shownWindows() const {
        std::set<QWidget*> shown;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                shown.insert(window);
        return shown;
    }

    // Closes what a click opened besides `keep`, ends the tasks it started and brings the workspace back
    // to its start page. A document or desktop session that `keep` belongs to stays.
    void putBack(const std::set<QWidget*>& before, QWidget* keep) {
        // The order matters. Pop-ups go first because they hold the input, then captures, the
        // result panel and the desktop session end through their owners, then documents close, and
        // only then are leftover windows closed by hand. Closing such a window first would leave
        // the task that owns it running. The workspace comes back last, once what may have hidden
        // it has ended.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        app().captureFlow().cancelCapture();
        app().sessions().longCapture->cancel();
        if (QWidget* panel = app().results().resultPanel())
            app().results().dismissResult(panel);
        // The desktop session survives only when its toolbar is the window being swept. For
        // another window, or none, it is ended, so a page that needs a session has to start it
        // again in its callback.
        if (!keep || keep != app().sessions().desktop->toolbarPanel())
            app().sessions().desktop->end(true);
        // A document closes through its window, as a user closes it, without the review of its unsaved
        // changes: its teardown takes it off the list and off the active document.
        const auto closeDocuments = [&] {
            // Works on a copy of the list, because closing a document takes it out of the registry
            // while the loop is running.
            for (const auto& document : std::vector(app().documentRegistry().documents()))
                if (document->window() != keep) {
                    // closeDirectly skips the question about unsaved changes that an ordinary
                    // close would raise. Documents of another kind have no such call here and go
                    // through the registry.
                    if (ImageDocument* image = DocumentRegistry::imageDocument(*document))
                        image->closeDirectly();
                    else
                        app().documentRegistry().close(document.get());
                }
        };
        closeDocuments();
        // The windows are collected first and held by guarded pointers, since closing one can
        // delete others that are still on the list.
        QList<QPointer<QWidget>> opened;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window != keep && !before.contains(window))
                opened.append(window);
        for (const QPointer<QWidget>& window : opened)
            if (window)
                window->close();
        if (!app().home() || !app().home()->isVisible())
            app().showHome();
        // The start page is the state in which other windows are swept. When the workspace itself
        // is the window being swept, its page is left alone, because the callback chooses it.
        if (app().workspace().workspaceSection() != Section::start && keep != app().home())
            app().workspace().showSection(Section::start);
        // Work started by the click may still open a document or a window, so it is given up to
        // five seconds to end before the second pass. The settle that follows removes objects
        // waiting for deletion.
        test::spinUntil([this] { return app().operations().isEmpty(); }, 5000);
        settle(0);
        // A document the click opened once its work was done (an image read in the background) came
        // after the first pass.
        closeDocuments();
        settle(0);
        // Nothing of a closed document may linger for the next click to find.
        const ImageDocument* active = app().documentRegistry().active();
        // With `keep` null no document may be left at all; otherwise just the one whose window is
        // being swept. A leftover would take the next menu command, which acts on the active
        // document, and the wrong control would seem to fail.
        EXPECT_TRUE(!active || active->window() == keep) << "a closed document stays the active one";
        for (const ImageDocument* document : app().documentRegistry().imageDocuments())
            EXPECT_TRUE(document && document->window() == keep) << "a document stays open";
    }

    // Passing the windows shown right now as those from before means no leftover window is closed
    // by hand. What goes are the running tasks, the result panel, the desktop session and the
    // documents.
    void endTasks() { putBack(shownWindows(), nullptr); }

    // The enabled buttons shown in `root`, each under its name and, for a second of the same name, its
    // place among them.
    static std::vector<std::pair<QString, ActionButton*>> buttons(QWidget* root) {
        // Called afresh after every reopening, because the pointers it returns are good only while
        // the window keeps its present buttons. Names are what the sweep remembers between clicks.
        std::vector<std::pair<QString, ActionButton*>> found;
        std::map<QString, int> seen;
        // A window callback returns null when its window did not come up. The empty list then
        // makes sweepWindow fail its first check, or press count the name as missing.
        if (!root)
            return found;
        for (ActionButton* button : root->findChildren<ActionButton*>()) {
            // Widget state and command state are separate: a button can be an enabled widget whose
            // command is not available. Both must allow the click, as the "-" in the description
            // reports the second of them.
            if (!button->isVisibleTo(root) || !button->isEnabled() || !button->commandEnabled())
                continue;
            // The name is sought in this order: object name, localisation key, title, tool tip.
            // The first that is not empty becomes the key in the tables, so giving a button an
            // object name changes the key of its entry.
            QString name = button->objectName().isEmpty() ? button->localizationKey() : button->objectName();
            if (name.isEmpty())
                name = button->title().isEmpty() ? button->toolTip() : button->title();
            // Buttons made per item carry the item's identifier in their name, which differs from
            // run to run. It is cut out together with the hyphen before it, and this has to happen
            // before counting, so that two such buttons become "stitch-duplicate" and
            // "stitch-duplicate #2".
            static const QRegularExpression uuid(
                QStringLiteral("-?[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}"));
            name.remove(uuid);
            // The first button of a name finds 0 and keeps it, the second finds 1 and becomes
            // "#2". Buttons skipped above are not counted, so the number is the place among the
            // enabled ones and shifts if an earlier one becomes disabled.
            if (const int count = seen[name]++)
                name += QStringLiteral(" #%1").arg(count + 1);
            found.emplace_back(name, button);
        }
        return found;
    }

    // Clicks `button` and, when it opens a menu, chooses `item` from it, and judges the answer of the
    // control known by `keys`. `menu` gets the items of the menu it opened.
    void click(ActionButton& button, const std::optional<QString>& item, const QStringList& keys,
               QStringList* menu = nullptr) {
        // The effect is looked up before the click, since its arrange step has to run first.
        const Effect* expected = expectedEffect(keys);
        // Lives until the method returns, so the clipboard is put back after the verdict. It stays
        // empty when nothing was arranged, and what the control itself copied then remains on the
        // clipboard.
        std::optional<ClipboardBackup> clipboard;
        if (expected && expected->arrange) {
            clipboard.emplace();
            expected->arrange();
        }
        // Reset before the snapshot, because sight() reports a menu whenever this flag is set; a
        // menu from an earlier click would make opensMenu fail.
        menuSeen = false;
        const Sight was = sight();
        chosenMissing = false;
        // Set after the snapshot and before the click, since the menu may come up and be served by
        // the chooser while performClick is still running.
        choice = item;
        // Remembered now because the menu takes the activation. menuUp hands it back, so that the
        // item acts on the window it was chosen from.
        activeBeforeMenu = QApplication::activeWindow();
        button.performClick();
        // A menu that is popped up without a loop of its own is still open here. It is served at
        // once instead of waiting for the chooser's next tick.
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            menuUp(*popup);
        // Longer than the 20 ms interval of the two timers, so that they can deal with a dialog or
        // menu that a queued call brings up.
        settle(30);
        ++clicks;
        if (menu && menuSeen)
            *menu = menuPaths;
        // An item listed a moment ago but no longer in the menu of the fresh window is a failure
        // in itself, and there is no effect to judge.
        if (chosenMissing)
            dead.append(keys.first() + QStringLiteral(": the item is gone from its menu"));
        else
            verdict(keys, expected, was);
    }

    // Whether the effect came, and no toast or alert it does not name, once the background work the
    // control started has ended. The work may be queued after the click returns, so a busy machine is
    // given time for the effect itself.
    bool judge(const Effect& expected, const Sight& was) {
        // The wait for running operations has its own limit of ten seconds, and its outcome is
        // ignored: if work goes on longer, the effect still gets its own ten seconds below.
        test::spinUntil([this] { return app().operations().isEmpty(); }, 10000);
        // Returns as soon as a snapshot shows the effect and no stray message, so a control that
        // answers promptly costs little. One that does not answer takes the full time. A stray
        // toast cannot be waited out, as it stays in the list. What happens after the successful
        // snapshot is not looked at.
        return test::spinUntil(
            [&] {
                const Sight now = sight();
                return expected.seen(was, now) && unnamedMessages(expected, was, now).isEmpty();
            },
            10000);
    }

    // Notes a control whose answer is not the one named for it, or that has no name in the tables.
    void verdict(const QStringList& keys, const Effect* expected, const Sight& was) {
        // Three outcomes: a named effect is judged and goes to `dead` when it does not come, an
        // inert control passes without being checked for changes, and an unknown one goes to
        // `unnamed` with a summary of what it did. None of them stops the sweep, so a single run
        // reports them together.
        if (expected) {
            if (!judge(*expected, was))
                dead.append(keys.first() + QStringLiteral(": ") + expected->what + QStringLiteral(", but ") +
                            difference(was, sight()));
        } else if (!isInert(keys)) {
            // What it did, once its work is done, for the entry it needs.
            test::spinUntil([this] { return app().operations().isEmpty(); }, 10000);
            // An unknown control has no effect to wait for, so a fixed pause lets late changes
            // show up in the summary.
            settle(300);
            unnamed.append(keys.first() + QStringLiteral(": ") + difference(was, sight()));
        }
    }

    // Clicks each enabled button of the window `open` shows once, and each item of every menu a button
    // opens. `open` gives the window in a fresh state, reusing it where it can.
    void sweepWindow(const QString& place, const std::function<QWidget*()>& open) {
        // Taken before the window is opened, so that the window under test does not count among
        // those to keep. The final putBack can then close it, unless it was there from the start
        // like the workspace.
        const std::set<QWidget*> before = shownWindows();
        QWidget* window = open();
        QStringList names;
        // Only the names are kept. Each click gets its window from `open` again, which may have
        // built new buttons by then.
        for (const auto& [name, button] : buttons(window))
            names.append(name);
        EXPECT_FALSE(names.isEmpty()) << place.toStdString() << " shows no enabled button";
        // The control pointers in this list belong to the window as first opened. operate uses the
        // names and item numbers from it and looks the controls up again.
        const std::vector<Choice> choices = this->choices(window);
        putBack(before, window);
        for (const QString& name : names) {
            // The frame of every page (its menu row and sidebar) is clicked once, on the first page.
            const QString key =
                name.startsWith(QStringLiteral("product-")) ? name : place + QStringLiteral(": ") + name;
            // The set lasts for the whole sweep, so a frame button shared by several pages is
            // clicked on the first page and skipped on the others. The key is entered before the
            // click, which means a control that fails is not tried again elsewhere.
            if (!swept.insert(key).second)
                continue;
            QStringList items;
            // The first press opens the menu, if the button has one, and brings back its items.
            // The button is judged for this click too, which is why menu buttons have an opensMenu
            // entry of their own.
            press(open, name, std::nullopt, {key, name}, &items);
            putBack(before, window);
            for (const QString& item : items) {
                // For item "Tools › Edit" of "desktop-toolbar-more" on place "Desktop toolbar",
                // the keys are "Desktop toolbar: desktop-toolbar-more › Tools › Edit", then
                // "desktop-toolbar-more › Tools › Edit", then "Edit". An entry for the bare title
                // thus serves the same command in several menus, unless a longer key says
                // otherwise.
                const QString path = name + QStringLiteral(" › ") + item;
                // With menusOf set, an item is entered under that shared name instead of the
                // window's place, so windows that open the same menus run it once between them.
                // Without it the check is skipped, since the button's own key already guards its
                // items.
                if (!menusOf.isEmpty() && !swept.insert(menusOf + QStringLiteral(": ") + path).second)
                    continue;
                press(open, name, item,
                      {key + QStringLiteral(" › ") + item, path, item.section(QStringLiteral(" › "), -1)},
                      nullptr);
                putBack(before, window);
            }
        }
        for (const Choice& choice : choices) {
            const QString& name = choice.name;
            const QString key = place + QStringLiteral(": ") + name;
            // The forms of one toolbar show the same property bar.
            if (!swept.insert(key).second ||
                (!menusOf.isEmpty() && !swept.insert(menusOf + QStringLiteral(": ") + name).second))
                continue;
            // Comes after the buttons, so that these have been clicked with the window's choices
            // in their starting state. operate takes each choice back itself, because putBack does
            // not reset a pop-up or check box.
            operate(open, choice, {key, name});
            putBack(before, window);
        }
        // Here nothing is kept: the swept window goes too, unless it was already shown when the
        // sweep of it began.
        putBack(before, nullptr);
    }

    // A pop-up's item other than the one it shows, or a check box, radio or plain button that is no
    // ActionButton (those are clicked with their menus above).
    struct Choice {
        // The name used in the tables: the control's name for a button, and "name = item text" for
        // a pop-up's item.
        QString name;
        // Points into the window the list was made from and is meant for use at once. operate
        // takes it from a list it has just made.
        QWidget* control = nullptr;
        // A pop-up's item by its place, since an item may tell the state in its text.
        QString controlName;
        // The place of the item in the pop-up, or -1 for a button.
        int item = -1;
    };

    // The choices a user can make with the enabled pop-ups and plain buttons shown in `root`, each under
    // its control's name (with its place among those of the same name) and, for a pop-up, its item. A
    // radio button already on is no choice.
    static std::vector<Choice> choices(QWidget* root) {
        // Two kinds are collected: each selectable item of a pop-up except the current one, and
        // buttons that buttons() does not return because they are no ActionButton. Choosing the
        // current item would change nothing, so it is left out just as a radio button that is on.
        std::vector<Choice> found;
        std::map<QString, int> seen;
        if (!root)
            return found;
        // Gives a control its name in the order object name, passed text, accessible name, tool
        // tip, and numbers repeats the way buttons() does. Calling it twice for one control would
        // count the control twice, so it is called once per control and the result reused.
        const auto named = [&](QWidget* control, QString name) {
            if (!control->objectName().isEmpty())
                name = control->objectName();
            if (name.isEmpty())
                name = control->accessibleName().isEmpty() ? control->toolTip() : control->accessibleName();
            if (const int count = seen[name]++)
                name += QStringLiteral(" #%1").arg(count + 1);
            return name;
        };
        for (QWidget* control : root->findChildren<QWidget*>()) {
            if (!control->isVisibleTo(root) || !control->isEnabled())
                continue;
            if (auto* popup = qobject_cast<QComboBox*>(control)) {
                // Fetched outside the loop over the items, so that these share one name and one
                // number.
                const QString name = named(popup, QString());
                // The flags come from the model, as a combo box has no direct question for whether
                // an item can be chosen. Headings and separators, which are not enabled, are
                // passed over along with disabled items.
                for (int item = 0; item < popup->count(); ++item)
                    if (item != popup->currentIndex() &&
                        (popup->model()->flags(popup->model()->index(item, popup->modelColumn())) &
                         Qt::ItemIsEnabled))
                        found.push_back(
                            {name + QStringLiteral(" = ") + popup->itemText(item), popup, name, item});
            } else if (auto* button = qobject_cast<QAbstractButton*>(control);
                       button && !qobject_cast<ActionButton*>(button) &&
                       !(button->isChecked() &&
                         (button->autoExclusive() || (button->group() && button->group()->exclusive())))) {
                // The text without its mnemonic mark serves as the name when the button has no
                // object name, which is why the settings' check boxes appear in the tables by
                // their English labels.
                const QString name = named(button, button->text().remove(QLatin1Char('&')));
                found.push_back({name, button, name});
            }
        }
        return found;
    }

    // As a user chooses: a pop-up announces the item as chosen, not only as shown.
    static void pick(QWidget& control, int item) {
        // Setting the index can make a property bar rebuild itself and delete this very pop-up, so
        // it is held by a guarded pointer and checked before each signal. The text is read first
        // for the same reason.
        if (QPointer<QComboBox> popup = qobject_cast<QComboBox*>(&control)) {
            const QString text = popup->itemText(item);
            // setCurrentIndex reports a changed index but does not emit activated, which Qt
            // reserves for a choice made by the user. Code connected to activated or textActivated
            // would not run without the signals sent below.
            popup->setCurrentIndex(item);
            if (popup)
                emit popup->activated(item);
            if (popup)
                emit popup->textActivated(text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
            button->click();
        }
    }

    // Makes the choice of that name in the window `open` gives, as a user makes it, and judges its answer
    // besides the control's own new state.
    void operate(const std::function<QWidget*()>& open, const Choice& wanted, const QStringList& keys) {
        // Works like click for controls that are no ActionButton, with two additions: the control
        // is left out of the snapshots, and its choice is taken back afterwards.
        const Effect* expected = expectedEffect(keys);
        // A second try gives a window that fills in late another chance; after that the choice
        // counts as missing.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Held by a guarded pointer, because the choice may close or replace the window before
            // the code below looks in it again.
            QPointer<QWidget> root = open();
            for (const Choice& choice : choices(root))
                if (choice.controlName == wanted.controlName && choice.item == wanted.item) {
                    // Has to be set before the first snapshot and stay set until the verdict is
                    // in. If the two snapshots differed in leaving the control out, its own text
                    // would look like a change.
                    own = choice.control;
                    QPointer<QWidget> control = choice.control;
                    auto* popup = qobject_cast<QComboBox*>(control);
                    // The item to go back to, or -1 when the control is a button.
                    const int shown = popup ? popup->currentIndex() : -1;
                    // The states of the button and the buttons beside it, which a radio button turns off.
                    std::vector<std::pair<QPointer<QAbstractButton>, bool>> states;
                    // Only direct children of the same parent are recorded, the button itself
                    // among them when it can be checked. Pop-ups do not need this, as their index
                    // says it all.
                    if (!popup && control->parentWidget())
                        for (QAbstractButton* button :
                             control->parentWidget()->findChildren<QAbstractButton*>(
                                 Qt::FindDirectChildrenOnly))
                            if (button->isCheckable())
                                states.emplace_back(button, button->isChecked());
                    std::optional<ClipboardBackup> clipboard;
                    if (expected && expected->arrange) {
                        clipboard.emplace();
                        expected->arrange();
                    }
                    menuSeen = false;
                    const Sight was = sight();
                    // Done after the snapshot. A menu or dialog that the choice brings up is dealt
                    // with as in click; no menu item is chosen here.
                    pick(*control, choice.item);
                    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                        menuUp(*menu);
                    settle(30);
                    ++clicks;
                    verdict(keys, expected, was);
                    // The choice is taken back as a user takes it back, so that the stored settings and
                    // the state the next choice starts from are those this one started from.
                    while (QWidget* up = QApplication::activePopupWidget())
                        up->close();
                    // A bar that rebuilds itself on a change shows the pop-up anew.
                    if (!control && popup && root)
                        for (const Choice& again : choices(root))
                            if (again.controlName == wanted.controlName) {
                                control = again.control;
                                break;
                            }
                    // Goes through pick, so the program hears of the way back as it heard of the
                    // choice and stores the old value again. Nothing is done when the pop-up
                    // already shows the old item or could not be found.
                    if (auto* shows = qobject_cast<QComboBox*>(control);
                        shows && shown >= 0 && shows->currentIndex() != shown)
                        pick(*shows, shown);
                    // Buttons that were on are clicked first. With radio buttons A on and B off,
                    // choosing B turns A off; clicking A here turns B off again, and the second
                    // round finds B as it was and leaves it alone. In the other order, a click on
                    // B would do nothing, since an exclusive button that is on does not switch
                    // off. A check box that was off is simply clicked back in the second round.
                    for (const bool on : {true, false})
                        for (const auto& [button, checked] : states)
                            if (button && checked == on && button->isChecked() != on)
                                button->click();
                    settle(0);
                    // Cleared before returning, so that snapshots of later clicks describe this
                    // control again.
                    own = nullptr;
                    return;
                }
            // Runs the event loop before the window is asked for again, so that controls still
            // being filled in can appear.
            settle(200);
        }
        missing.append(wanted.name);
    }

    // Clicks the button of that name in the window `open` gives; a window that fills in its controls as
    // its work comes in gets a moment more before the button counts as gone.
    void press(const std::function<QWidget*()>& open, const QString& name, const std::optional<QString>& item,
               const QStringList& keys, QStringList* menu) {
        // Each try calls `open` anew and searches the fresh list by name, since earlier button
        // pointers may be stale. The result of click is not a reason for another try: once the
        // button is found, it is clicked exactly once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            for (const auto& [found, button] : buttons(open()))
                if (found == name)
                    return click(*button, item, keys, menu);
            settle(200);
        }
        missing.append(name);
    }

    // Chooses each enabled item of the main menu that the window `open` gives carries, once, with that
    // window the active one, as a user chooses it from the window's menu bar.
    void sweepMenuBar(const QString& place, const std::function<QWidget*()>& open) {
        // Unlike sweepWindow, this keeps no window between items: each choice gets a fresh one,
        // because menu commands may close, clear or alter the document.
        const std::set<QWidget*> before = shownWindows();
        QStringList paths;
        if (QMenuBar* bar = menuBar(open()))
            for (QAction* top : bar->actions())
                if (top->menu() && top->isVisible() && top->isEnabled())
                    menuItems(*top->menu(),
                              top->menu()->title().remove(QLatin1Char('&')) + QStringLiteral(" › "), paths);
        // An empty list means the window or its menu bar did not come up; without this check the
        // sweep would pass with nothing tried.
        EXPECT_FALSE(paths.isEmpty()) << place.toStdString() << " shows no menu bar";
        putBack(before, nullptr);
        for (const QString& path : paths) {
            const QString key = place + QStringLiteral(": ") + path;
            if (!swept.insert(key).second)
                continue;
            // The keys run from the place with the full path to the bare title, for example
            // "Document window: Edit › Undo", "Edit › Undo" and "Undo".
            choose(open, path, {key, path, path.section(QStringLiteral(" › "), -1)});
            putBack(before, nullptr);
        }
    }

    static QMenuBar* menuBar(QWidget* window) {
        // Found by object name, so another menu bar inside the window is not mistaken for the main
        // menu. A null window gives null.
        return window ? window->findChild<QMenuBar*>(QStringLiteral("main-menu")) : nullptr;
    }

    // Chooses the item at `path` of the menu bar of the window `open` gives, and judges its answer.
    void choose(const std::function<QWidget*()>& open, const QString& path, const QStringList& keys) {
        // Guarded, as the menu that owns the action may be rebuilt while the window is being
        // activated or the clipboard arranged.
        QPointer<QAction> item;
        QWidget* window = open();
        // The main menu acts on the active window, and a window put away by an earlier click (the
        // workspace) may come back active late: the window is made active again just before the choice.
        if (window && QApplication::activeWindow() != window) {
            window->activateWindow();
            test::spinUntil([window] { return QApplication::activeWindow() == window; }, 5000);
        }
        // The search comes after the activation, so that it sees the menu as it stands for the
        // active window. It stops at the first match.
        if (QMenuBar* bar = menuBar(window))
            for (QAction* top : bar->actions())
                if (top->menu() && !item)
                    item =
                        menuItem(*top->menu(),
                                 top->menu()->title().remove(QLatin1Char('&')) + QStringLiteral(" › "), path);
        if (!item) {
            missing.append(path);
            return;
        }
        // From here on the steps are those of click and have to keep their order: save the
        // clipboard, arrange, reset menuSeen, take the snapshot, act, judge.
        const Effect* expected = expectedEffect(keys);
        std::optional<ClipboardBackup> clipboard;
        if (expected && expected->arrange) {
            clipboard.emplace();
            expected->arrange();
        }
        menuSeen = false;
        const Sight was = sight();
        // The action is triggered without popping up its menu, so there is no menu to record or
        // close. QAction ignores the call when it is disabled, and the expected effect then fails
        // to come.
        item->trigger();
        settle(30);
        ++clicks;
        verdict(keys, expected, was);
    }

    // Declared first and so destroyed last, after the timers and the recorder that refer to or
    // serve the application.
    ShellFixture shell;
    std::shared_ptr<platform::FakeScreenCaptureBackend> backend =
        std::make_shared<platform::FakeScreenCaptureBackend>();
    // Replaced by the number of the primary screen in the constructor; the region test asks for a
    // capture of this display.
    std::uint32_t display = 1;
    platform::LoginItemStatus loginItem = platform::LoginItemStatus::enabled;
    test::UrlRecorder urls;
    // The two timers stop being served when no event loop runs, so a wait must go through
    // spinUntil or settle and not through a plain sleep.
    QTimer dismisser;
    QTimer chooser;
    QStringList dialogs;
    bool menuSeen = false;
    QStringList menuPaths;
    // The path of the item to run from the next menu that comes up. menuUp empties it when it
    // takes it.
    std::optional<QString> choice;
    QPointer<QWidget> activeBeforeMenu;
    bool chosenMissing = false;
    int fileDialogs = 0;
    int terminations = 0;
    // Reported as a property of each test, which shows when a change makes a sweep cover far fewer
    // controls than before.
    int clicks = 0;
    // The control being operated, whose own state is left out of what a user sees of its answer.
    QPointer<QWidget> own;
    // Keys of the controls done so far, shared by all windows of one ControlSweep. A test can
    // enter names beforehand to have them passed over.
    std::set<QString> swept;
    // Set, the place whose menus the window's buttons open: an item is chosen once for all windows that
    // open the same menus (the forms of one toolbar, say).
    QString menusOf;
    // Controls whose named effect did not come, or that came with a message the effect does not
    // name, and menu items that were gone when they were to be chosen.
    QStringList dead;
    // Controls named in neither table, with what they did.
    QStringList unnamed;
    // Controls that were listed when the window was first opened and could not be found again in a
    // later opening.
    QStringList missing;
};

// One selected rectangle, for the commands that act on a selection.
void addRectangle(CanvasView& canvas) {
    // Works on a copy of the scene and commits it as an edit, with the new mark's id as the
    // selection. The undo and restore commands therefore have something to take back, and the cut,
    // copy and layer commands something to act on.
    Scene next = canvas.model().scene();
    const Mark rectangle(Tool::rectangle, {{20, 20}, {60, 50}}, {}, canvas.model().style(), 1);
    next.updateMarks([&](MarkList& marks) { marks.append(rectangle); });
    canvas.model().commit(next, QSet<QUuid>{rectangle.id});
}

QImage smallImage() {
    // The size is part of the expected texts: "160 × 120 px" in the document window's status, and
    // "120 × 160 px" after a rotation. Changing it means changing those entries.
    QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkGreen);
    return image;
}

QWidget* topLevel(const QString& name) {
    // Hidden windows are passed over, so a settings window that was closed but not deleted is not
    // returned as if it were open.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == name && window->isVisible())
            return window;
    return nullptr;
}

// Every enabled button and menu item of the windows reachable from the workspace does the one thing
// named for it in the sweep's state: a window, menu or dialog opens, a text or state changes, the message
// that is its answer there shows, a setting, the clipboard or another program gets something. Those that
// rightly do nothing there are listed above with their reasons; a control in neither list fails.
TEST(ControlSweep, EveryEnabledControlDoesSomethingAUserCanSee) {
    ControlSweep sweep;
    AppController& app = sweep.app();
    // Makes a window callback for one workspace page. The section is captured by value because the
    // callback outlives this call, while the application is captured by reference.
    const auto page = [&](Section section) {
        return [&app, section]() -> QWidget* {
            app.workspace().showSection(section);
            QCoreApplication::processEvents();
            return app.home();
        };
    };
    for (const Section section :
         {Section::start, Section::screenshots, Section::clipboard, Section::image, Section::sharingAbout})
        sweep.sweepWindow(ProductNavigationInfo::title(section), page(section));
    // The desktop page over a running session with one mark, so that its session commands have one.
    auto& desktop = dynamic_cast<DesktopController&>(*app.sessions().desktop);
    // putBack ends the session after each click on this page, so the callback usually has to start
    // one. The conditions run in order: a session is started only when none is active, and a
    // rectangle is added only when it started and its scene came up empty, so that marks kept from
    // before do not pile up.
    sweep.sweepWindow(ProductNavigationInfo::title(Section::desktop), [&]() -> QWidget* {
        if (!desktop.active() && desktop.show(std::nullopt) && desktop.current() &&
            desktop.current()->model->scene().marks().empty())
            addRectangle(*desktop.current()->canvas);
        app.workspace().showSection(Section::desktop);
        QCoreApplication::processEvents();
        return app.home();
    });
    // The places are called "Settings 0" to "Settings 4" by the category's number, and the table's
    // keys use these numbers. The category is selected on each opening, since the previous click
    // may have led to another one.
    for (const SettingsController::Category category : SettingsController::categories())
        sweep.sweepWindow(QStringLiteral("Settings %1").arg(int(category)), [&]() -> QWidget* {
            app.workspace().showSection(Section::settings);
            // Without a settings session or its controller the page is returned as it is, and the
            // sweep then covers whichever category is on view.
            auto* session = dynamic_cast<SettingsSession*>(app.sessions().settings.get());
            if (SettingsController* settings = session ? session->controller() : nullptr)
                settings->selectCategory(category);
            QCoreApplication::processEvents();
            return app.home();
        });

    // Windows of their own, each shown again as it is.
    sweep.sweepWindow(QStringLiteral("App updates"), [&]() -> QWidget* {
        // The window starts a check of its own, so the callback waits until that is over. Listing
        // the buttons during it would miss those that are disabled while the check runs.
        app.showAppUpdates();
        test::spinUntil([&] { return !app.appUpdates()->state().isBusy(); }, 2000);
        return &app.appUpdates()->window();
    });
    sweep.sweepWindow(QStringLiteral("Reading reminder settings"), [&]() -> QWidget* {
        // An open window is used again, as the sweep keeps it between clicks. It is asked for anew
        // only when a click such as Cancel or Save has closed it.
        if (QWidget* shown = topLevel(QStringLiteral("personal-reading-settings")))
            return shown;
        app.sessions().readingReminder->showConfiguration(app.home());
        return topLevel(QStringLiteral("personal-reading-settings"));
    });

    // Both libraries over one stored capture, each window built afresh for every click, once with
    // nothing chosen and once with the capture chosen.
    const QString history = app.supportURL() + QStringLiteral("/History/small.png");
    // The file names are fixed because the library names each check box after its file and the
    // table lists those names. A generated name would need a new entry for every run.
    const QString draft =
        app.supportURL() + QStringLiteral("/Drafts/0E420BC9-A5F9-424D-9117-CD6D6B97A3A9.zavo");
    // Brings both folders back to exactly one record each. A click may have deleted a record or
    // added others, while the callback and the texts "Selected: 0" and "Selected: 1" count on a
    // single one.
    const auto store = [&] {
        // A draft or screenshot an earlier click left (the desktop session keeps its own draft) is none
        // of the one the libraries are swept over.
        for (const QString& kept : {history, draft})
            for (const QFileInfo& other :
                 QDir(QFileInfo(kept).path())
                     .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                if (other.absoluteFilePath() != QFileInfo(kept).absoluteFilePath()) {
                    if (other.isDir())
                        QDir(other.absoluteFilePath()).removeRecursively();
                    else
                        QFile::remove(other.absoluteFilePath());
                }
        // A file that is still there is not written again. The same holds for the draft below.
        if (!QFileInfo::exists(history)) {
            QDir().mkpath(QFileInfo(history).path());
            smallImage().save(history, "PNG");
        }
        if (!QFileInfo::exists(draft)) {
            QDir().mkpath(QFileInfo(draft).path());
            // A draft is a saved project, so it needs size, encoded picture, revision and scene.
            // It holds one mark over the same small picture.
            ProjectSnapshot snapshot;
            snapshot.size = Size{160, 120};
            snapshot.base = SceneRenderer::encode(smallImage());
            snapshot.revision = QUuid::createUuid();
            snapshot.scene = Scene({Mark(Tool::rectangle, {{20, 20}, {60, 50}}, {},
                                         InkStyle({1, 0, 0, 1}, 4, 18, false, {}), 1)},
                                   {});
            ProjectStore::save(snapshot, QFile::encodeName(draft).toStdString());
        }
    };
    // Gives four places: both libraries, each with nothing chosen and with its record chosen. The
    // names must match the prefixes in the tables, such as "Draft library, one chosen".
    for (const bool screenshots : {true, false})
        for (const bool chosen : {false, true})
            sweep.sweepWindow(
                QStringLiteral("%1 library%2")
                    .arg(screenshots ? QStringLiteral("Screenshot") : QStringLiteral("Draft"),
                         chosen ? QStringLiteral(", one chosen") : QString()),
                [&, screenshots, chosen]() -> QWidget* {
                    // The library is built anew for each click, so neither a selection nor a
                    // listing from the click before is carried over. Both libraries are cleared
                    // away, whichever one is being swept.
                    CaptureLibraries& libraries = app.libraries();
                    for (CaptureLibraryController* old :
                         {libraries.screenshotLibrary(), libraries.draftLibrary()})
                        if (old) {
                            // A library may still be reading its folder in the background, so it
                            // is given time to finish before it is deleted.
                            test::spinUntil([&] { return old->isIdle(); }, 2000);
                            delete old;
                        }
                    // Comes after the old libraries have gone and before the new one is shown, so
                    // that the folder does not change under a library that is listing it.
                    store();
                    if (screenshots)
                        libraries.showHistory();
                    else
                        libraries.recoverDrafts();
                    CaptureLibraryController* library =
                        screenshots ? libraries.screenshotLibrary() : libraries.draftLibrary();
                    // The record arrives in the background, and its check box does not exist until
                    // it is listed. Clicking on without this wait would find no box and leave
                    // nothing chosen.
                    test::spinUntil([&] { return library->isIdle() && library->items().size() == 1; }, 2000);
                    // Chosen through the check box, as a user would, so the library updates its
                    // count and its commands itself.
                    if (chosen)
                        if (auto* check = library->findChild<QCheckBox*>(
                                QStringLiteral("capture-library-check-") +
                                QFileInfo(screenshots ? history : draft).fileName()))
                            check->click();
                    settle(0);
                    return library;
                });

    // Task windows over one small image with one mark: a fresh one for each click where a click may end
    // the task, otherwise the same one with its mark put back.
    QImage image = smallImage();
    // Every click gets a new panel, because copy, save and cancel may end the result. A null
    // return makes press count the button as missing.
    sweep.sweepWindow(QStringLiteral("Capture result"), [&]() -> QWidget* {
        sweep.endTasks();
        app.results().presentResult(CaptureResult{image, Scene(), Size{160, 120}, image, std::nullopt});
        auto* panel = qobject_cast<CaptureResultPanel*>(app.results().resultPanel());
        if (!panel || !panel->content())
            return nullptr;
        addRectangle(panel->content()->canvas());
        // The new panel lays itself out and fits its picture before the click, not during it: what
        // that changes is no answer of the control.
        QCoreApplication::processEvents();
        settle(0);
        return panel;
    });
    sweep.sweepWindow(QStringLiteral("Region capture"), [&]() -> QWidget* {
        sweep.endTasks();
        // The overlay comes up asynchronously, so the callback waits for it for up to two seconds.
        // The region is then set directly on the overlay, in place of a drag with the mouse.
        app.captureFlow().capture(CaptureKind::region, sweep.display);
        test::spinUntil([&] { return app.captureFlow().selectionPanel() != nullptr; }, 2000);
        RegionCaptureOverlay* overlay = app.captureFlow().selectionPanel();
        if (!overlay)
            return nullptr;
        overlay->setSelectionRect(Rect(20, 30, 120, 80));
        overlay->canvas().recordRegion();
        addRectangle(overlay->canvas());
        QCoreApplication::processEvents();
        settle(0);
        return overlay;
    });
    auto* longCapture = dynamic_cast<AppLongCapture*>(app.sessions().longCapture.get());
    // The rest of this test needs the controller, so a session of another type stops it here.
    ASSERT_NE(longCapture, nullptr);
    LongCaptureController& scrolling = longCapture->controller();
    sweep.sweepWindow(QStringLiteral("Scrolling capture"), [&]() -> QWidget* {
        sweep.endTasks();
        // Started through the menu command, so the same path is taken as in the program. The
        // selection is then handed to the canvas's handler directly, standing for the rectangle a
        // user would drag.
        app.menus().runCommand(QStringLiteral("capture-scrolling"));
        test::spinUntil([&] { return scrolling.selectionPanel() != nullptr; }, 2000);
        if (!scrolling.selectionPanel())
            return nullptr;
        scrolling.selectionPanel()->findChild<CanvasView*>()->onSelection(Rect(10, 10, 100, 80));
        // Its frame's own buttons come with the frame.
        test::spinUntil(
            [&] {
                // Two things have to be ready: finishing must be possible, and the first frame
                // must show its remove button. The window opens before the frame is collected, and
                // a list of buttons made too early would leave both out of the sweep.
                if (!scrolling.finishButton() || !scrolling.finishButton()->isEnabled() ||
                    !scrolling.framesList())
                    return false;
                for (const ActionButton* button : scrolling.framesList()->findChildren<ActionButton*>())
                    if (button->objectName().startsWith(QStringLiteral("long-remove-frame")) &&
                        button->isVisibleTo(scrolling.window()))
                        return true;
                return false;
            },
            2000);
        return scrolling.window();
    });
    sweep.endTasks();

    // The three lists are checked with EXPECT and printed whole, so that one run names the
    // controls to look at instead of stopping at the first.
    EXPECT_TRUE(sweep.dead.isEmpty()) << sweep.dead.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sweep.missing.isEmpty()) << "gone in a fresh window:\n"
                                         << sweep.missing.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sweep.unnamed.isEmpty()) << "no effect named for:\n"
                                         << sweep.unnamed.join(QLatin1Char('\n')).toStdString();
    RecordProperty("clicks", sweep.clicks);
}

// The document window over one small image with one selected mark, its toolbar, its More menu and the
// main menu it carries, and the stitching window it opens over the document's picture and a second one.
TEST(ControlSweepDocuments, DocumentAndStitchingWindowsDoWhatTheySay) {
    ControlSweep sweep;
    AppController& app = sweep.app();
    const QString second = sweep.shell.folder.filePath(QStringLiteral("second.png"));
    // Two pictures of different width make the expected sizes tell the options apart. Matched to a
    // width of 200, the 160 × 120 picture becomes 200 × 150, and with 90 below it the result is
    // 200 × 240. One step of spacing gives 200 × 241, one step of margin 202 × 242, and without
    // matching the heights 120 and 90 add up to 200 × 210.
    QImage wide(200, 90, QImage::Format_RGB32);
    wide.fill(Qt::darkRed);
    // Written before the first snapshot, so that the file itself does not count as one written by
    // a click.
    ASSERT_TRUE(wide.save(second, "PNG"));
    const auto document = [&]() -> ImageDocument* {
        // The previous document is closed first, so each click works on a document that has one
        // mark and no other history than its insertion.
        sweep.endTasks();
        ImageDocument* opened = app.openings().openImageDocument(smallImage(), QStringLiteral("small.png"));
        if (!opened)
            return nullptr;
        addRectangle(opened->canvas());
        // The main menu acts on the active window's document; a busy machine may take a while to make
        // the new window active, and a command chosen before then has no document to act on.
        opened->window()->activateWindow();
        test::spinUntil([&] { return QApplication::activeWindow() == opened->window(); }, 5000);
        settle(0);
        return opened;
    };
    const auto documentWindow = [&]() -> QWidget* {
        ImageDocument* opened = document();
        return opened ? opened->window() : nullptr;
    };
    // Both sweeps use the same place. Their keys do not collide, since a menu bar item has its
    // path after the colon and a toolbar button its name.
    sweep.sweepWindow(QStringLiteral("Document window"), documentWindow);
    sweep.sweepMenuBar(QStringLiteral("Document window"), documentWindow);

    sweep.sweepWindow(QStringLiteral("Stitching window"), [&]() -> QWidget* {
        ImageDocument* opened = document();
        if (!opened)
            return nullptr;
        // The stitching window belongs to a document, so a fresh document is opened for each click
        // and closed again by endTasks, which keeps reordering or removing pictures from reaching
        // the next one.
        opened->showImageStitching();
        ImageStitchingController* stitching = opened->stitchController();
        if (!stitching)
            return nullptr;
        // The document's own picture has to be in the list before the second is imported, because
        // the table counts on that order: "Image" is the small one, and "Image #2" shows 200 × 90
        // px.
        test::spinUntil([&] { return !stitching->isBusy() && stitching->sources().size() == 1; }, 2000);
        stitching->importFiles({QUrl::fromLocalFile(second)});
        // Its commands wait for both pictures, and its result for the preview of the two.
        const auto* create =
            stitching->window()->findChild<ActionButton*>(QStringLiteral("stitch-create-image"));
        test::spinUntil([&] { return create && create->commandEnabled() && !stitching->isBusy(); }, 2000);
        settle(0);
        return stitching->window();
    });
    sweep.endTasks();

    EXPECT_TRUE(sweep.dead.isEmpty()) << sweep.dead.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sweep.missing.isEmpty()) << "gone in a fresh window:\n"
                                         << sweep.missing.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sweep.unnamed.isEmpty()) << "no effect named for:\n"
                                         << sweep.unnamed.join(QLatin1Char('\n')).toStdString();
    RecordProperty("clicks", sweep.clicks);
}

// How the desktop toolbar looks to its user: paused, or its mode, its size and its placement.
QString toolbarLooks(const QWidget& panel) {
    // Finds a child by object name and returns it only if it is shown within the panel, so a
    // control that exists but is hidden in the present form counts as absent.
    const auto shown = [&](const char* name) -> QWidget* {
        auto* child = panel.findChild<QWidget*>(QLatin1String(name));
        return child && child->isVisibleTo(&panel) ? child : nullptr;
    };
    // Asked first, because a paused toolbar is described by that word alone, without mode, size or
    // placement.
    if (shown("desktop-paused-toolbar"))
        return QStringLiteral("paused");
    const auto* status = qobject_cast<QLabel*>(shown("desktop-toolbar-status"));
    const auto* expand = qobject_cast<ActionButton*>(shown("desktop-toolbar-expand"));
    const auto* dock = qobject_cast<ActionButton*>(shown("desktop-toolbar-dock"));
    // An answer that matches none of the forms, so the comparison fails with a readable word when
    // one of the three controls is not shown.
    if (!status || !expand || !dock)
        return QStringLiteral("unknown");
    // The status text starts with the mode: "Annotation mode · Display 1 · 1 object" gives
    // "Annotation mode". The buttons' titles name what they would do next, so "Show tools" means
    // the toolbar is compact now and "Restore floating" that it is docked. A panel up to 310 wide
    // counts as a column.
    return QStringList{status->text().section(QStringLiteral(" \u00B7 "), 0, 0),
                       expand->title() == QStringLiteral("Show tools") ? QStringLiteral("compact")
                                                                       : QStringLiteral("full"),
                       dock->title() == QStringLiteral("Restore floating") ? QStringLiteral("docked")
                                                                           : QStringLiteral("floating"),
                       panel.width() <= 310 ? QStringLiteral("column") : QStringLiteral("wide")}
        .join(QStringLiteral(", "));
}

// The desktop toolbar in each of its forms, over a session with one selected mark, and the clipboard
// window over one image and one text copy, with nothing and with one of them chosen: every enabled button
// and menu item does something a user can see, and each form is the one it was asked to be.
TEST(ControlSweepDesktop, DesktopToolbarAndClipboardWindowDoWhatTheySay) {
    ControlSweep sweep;
    AppController& app = sweep.app();
    auto& desktop = dynamic_cast<DesktopController&>(*app.sessions().desktop);
    // The flags are given by position in the list below. `looks` is what toolbarLooks has to
    // return once the form is set up, which guards against a form that silently turns out as
    // another one and is swept twice.
    struct Form {
        const char* place;
        bool compact, docked, sidebar, annotate, paused;
        const char* looks;
    };
    // Each size and placement once, Annotate and Operate both in the full, the compact and the docked form.
    const Form forms[] = {
        {"Desktop toolbar", false, false, false, true, false, "Annotation mode, full, floating, wide"},
        {"Desktop toolbar, Operate", false, false, false, false, false, "Operate mode, full, floating, wide"},
        {"Desktop toolbar, compact", true, false, false, false, false,
         "Operate mode, compact, floating, wide"},
        {"Desktop toolbar, sidebar", false, false, true, true, false,
         "Annotation mode, full, floating, column"},
        {"Desktop toolbar, docked compact", true, true, false, true, false,
         "Annotation mode, compact, docked, column"},
        {"Desktop toolbar, docked", false, true, false, false, false, "Operate mode, full, docked, column"},
        {"Desktop toolbar, paused", false, false, false, true, true, "paused"},
    };
    for (const Form& form : forms) {
        // Brings the running session to the wanted form step by step, touching just what differs.
        // It is called before each click and so also undoes what the last click did, be it a
        // hidden overlay, a changed mode, a moved toolbar or another tool.
        const auto open = [&]() -> QWidget* {
            // The session as its user comes back to it: shown over the workspace, which it puts away.
            if (!desktop.active() || desktop.suspended() ||
                (!desktop.paused() && app.home() && app.home()->isVisible()))
                desktop.show(std::nullopt);
            // Resuming has to come before the mode, size and placement are looked at, since these
            // are set on a running session. In the paused form the session is left paused.
            if (desktop.paused() && !form.paused)
                desktop.resume(std::nullopt);
            auto* toolbar = dynamic_cast<ToolPanel*>(desktop.toolbar());
            DesktopScreen* current = desktop.current();
            if (!toolbar || !current)
                return nullptr;
            // Hiding the annotations is one of the clicks made here, and it lasts beyond putBack
            // because the session is kept.
            if (!desktop.visible())
                desktop.toggleVisibility();
            if (desktop.annotating() != form.annotate)
                desktop.setMode(form.annotate);
            // The size is the toolbar's own, switched by its button; the placement is a preference.
            if (toolbar->compact() != form.compact)
                if (auto* expand =
                        toolbar->panel()->findChild<ActionButton*>(QStringLiteral("desktop-toolbar-expand")))
                    expand->performClick();
            // A docked toolbar is expected to report the sidebar layout as well, hence the
            // combined condition. For the sidebar form that is docked false and sidebar true, for
            // the docked forms both true, and for the floating ones both false.
            if (toolbar->docked() != form.docked || toolbar->sidebar() != (form.docked || form.sidebar)) {
                app.defaults().set(ToolPanel::dockedKey, form.docked);
                app.defaults().set(ToolPanel::layoutKey,
                                   form.sidebar ? QStringLiteral("sidebar") : QStringLiteral("compact"));
                // The preferences are written directly, so the toolbar is told to read them again
                // and then to place itself anew.
                toolbar->refresh();
                toolbar->rescue();
            }
            // One selected rectangle and a history that holds only it.
            SceneModel& model = *current->model;
            const MarkList& marks = model.scene().marks();
            // The scene is rebuilt only when a click changed it: another number of marks, another
            // kind, a sticker, or more history steps than clearing and adding a rectangle leave.
            // Otherwise it is enough to select the mark again.
            if (marks.size() != 1 || marks.front().tool != Tool::rectangle ||
                !model.scene().stickers().isEmpty() || desktop.sceneHistory().steps().size() > 2) {
                desktop.clearAllToInitial();
                addRectangle(*current->canvas);
            } else if (model.selected() != QSet<QUuid>{marks.front().id}) {
                model.setSelected({marks.front().id});
            }
            // The table's entries assume the arrow to be the current tool. Clicking "tool-arrow"
            // is expected to bring up "Edit", which is the answer for the tool that is already
            // chosen.
            if (model.tool() != Tool::arrow)
                desktop.choose(Tool::arrow);
            // Comes last, as the steps above need a running session.
            if (form.paused && !desktop.paused())
                desktop.pauseSession();
            // What the window system made of it (the workspace put away, say) arrives before the click,
            // as it does before a user's.
            QCoreApplication::processEvents();
            settle(0);
            return toolbar->panel();
        };
        // Opened once before the sweep to check the form itself. The sweep keeps this panel
        // between clicks, and putBack leaves the desktop session running as long as its toolbar is
        // the window kept.
        QWidget* panel = open();
        ASSERT_NE(panel, nullptr) << form.place;
        EXPECT_EQ(toolbarLooks(*panel), QString::fromLatin1(form.looks)) << form.place;
        // The menus are the same in every size and placement; only the mode may change what they do.
        sweep.menusOf =
            form.annotate ? QStringLiteral("Desktop toolbar") : QStringLiteral("Desktop toolbar, Operate");
        // The callback refers to `form` of this round of the loop, which holds because sweepWindow
        // has finished with it when it returns.
        sweep.sweepWindow(QString::fromLatin1(form.place), open);
    }
    // The windows that follow have menus of their own; with the name still set, their items would
    // be entered as items of the toolbar's menus.
    sweep.menusOf.clear();
    sweep.endTasks();

    // The clipboard window over one image and one text copy, recorded as the program records a copy;
    // whatever a click did to them is undone before the next one.
    auto& clipboard = dynamic_cast<ClipboardHistorySession&>(*app.sessions().clipboardHistory);
    ClipboardHistoryService& service = clipboard.service();
    // Live and trashed records in one list, so that a record moved to the trash makes a difference
    // as well as one deleted or changed.
    const auto copied = [&] {
        std::vector<ClipboardHistoryEntry> records = service.entries();
        records.insert(records.end(), service.trashedEntries().begin(), service.trashedEntries().end());
        return records;
    };
    // Puts something on the clipboard and waits until the history has taken it in. The service is
    // polled by hand instead of waiting for its own schedule, and growth of the list is the sign
    // that the copy was recorded.
    const auto copy = [&](const std::function<void(QClipboard&)>& put) {
        const std::size_t before = service.entries().size();
        put(*QGuiApplication::clipboard());
        EXPECT_TRUE(test::spinUntil(
            [&] {
                service.poll();
                return !service.isBusy() && service.entries().size() > before;
            },
            5000));
    };
    std::vector<ClipboardHistoryEntry> recorded;
    const auto recordCopies = [&] {
        // Called before each click. If the records still equal those noted after recording,
        // nothing is done, which spares most of the work for clicks that leave them alone.
        test::spinUntil([&] { return !service.isBusy(); }, 5000);
        if (!recorded.empty() && copied() == recorded)
            return;
        // What a click copied is no copy of the sweep's.
        QGuiApplication::clipboard()->clear();
        // The emptied clipboard is polled before the records are deleted. Otherwise the service
        // could pick up a click's copy afterwards and leave a third record.
        test::spinUntil(
            [&] {
                service.poll();
                return !service.isBusy();
            },
            5000);
        if (!copied().empty()) {
            // Deleting puts records into the trash, and emptying the trash removes them for good.
            // Each step runs in the background, so the next one waits until the service is idle.
            service.deleteRecords(service.entries());
            test::spinUntil([&] { return !service.isBusy(); }, 5000);
            service.emptyTrash();
            test::spinUntil([&] { return !service.isBusy(); }, 5000);
        }
        // An image as another program offers one.
        copy([](QClipboard& board) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            smallImage().save(&buffer, "PNG");
            auto* offer = new QMimeData;
            offer->setData(QStringLiteral("image/png"), png);
            board.setMimeData(offer);
        });
        // The text is copied after the image, in the same order each time. Both have to be
        // recorded one by one, as the second replaces the first on the clipboard.
        copy([](QClipboard& board) { board.setText(QStringLiteral("A line worth keeping")); });
        // Noted after both copies are in. Later calls compare with this list, ids and all, and so
        // notice even a changed favourite or pin.
        recorded = copied();
    };
    recordCopies();
    // The places below rely on one image and one text; without both, the rows they pick would not
    // exist.
    ASSERT_EQ(service.entries().size(), 2u);
    ReadingReminderControl& reading = *app.sessions().readingReminder;
    // Remembered so that the callback can put the reminder's switches back, since the page has
    // controls that change them and a setting outlasts the window.
    const bool readingEnabled = reading.enabled(), readingPaused = reading.paused();
    // The page's menu row and sidebar are the workspace's own, clicked through with its pages.
    clipboard.showWindow();
    // Entering names here makes sweepWindow pass them over. Frame buttons are keyed by their bare
    // name, so the place does not matter.
    for (const auto& [name, button] :
         ControlSweep::buttons(clipboard.window() ? clipboard.window()->window() : nullptr))
        if (name.startsWith(QStringLiteral("product-menu-")))
            sweep.swept.insert(name);
    // The window may come up only once the desktop session has put its panels away: the sidebar is known
    // by its sections.
    for (int section = 0; section <= ProductNavigationInfo::raw(Section::sharingAbout); ++section)
        sweep.swept.insert(QStringLiteral("product-navigation-%1").arg(section));
    // Nothing chosen, then each record chosen as a user picks it, in the list.
    const std::pair<const char*, std::optional<ClipboardContentKind>> choices[] = {
        {"Clipboard history", std::nullopt},
        {"Clipboard history, image chosen", ClipboardContentKind::image},
        {"Clipboard history, text chosen", ClipboardContentKind::text},
    };
    for (const auto& [place, chosen] : choices)
        sweep.sweepWindow(QString::fromLatin1(place), [&, chosen]() -> QWidget* {
            // Done before the window is shown, so that its list is read from the restored records.
            recordCopies();
            // Each switch is set only when it differs, which avoids storing the reminder's
            // settings before every click.
            if (reading.enabled() != readingEnabled)
                reading.setEnabled(readingEnabled);
            if (reading.paused() != readingPaused)
                reading.setPaused(readingPaused);
            clipboard.showWindow();
            ClipboardHistoryController* window = clipboard.window();
            if (!window)
                return nullptr;
            // A window shown again reads the store again; its commands wait for that.
            test::spinUntil([&] { return !service.isBusy(); }, 5000);
            // The window does not keep its choice when it is shown again: the record is picked every time.
            const std::vector<ClipboardHistoryEntry>& listed = window->visibleEntries();
            // `chosen` without a value equals no record's kind, so no row is picked for the first
            // place. A row that is already selected is left alone.
            for (std::size_t row = 0; row < listed.size(); ++row)
                if (chosen == listed[row].kind && window->selectedID() != listed[row].id)
                    window->table()->selectRow(int(row));
            // The counterpart for the first place: a selection left by the click before is
            // cleared, so that the controls are listed as they are with nothing chosen.
            if (!chosen && !window->selectedIDs().isEmpty())
                window->clearSelection();
            QCoreApplication::processEvents();
            settle(0);
            // The top-level window is returned, not the controller's own widget, so the frame
            // around the page is included and putBack can compare it with the windows it finds.
            return window->window();
        });
    sweep.endTasks();

    // The toolbar forms and the clipboard window share one ControlSweep, so these lists cover
    // both; the place at the start of each line tells them apart.
    EXPECT_TRUE(sweep.dead.isEmpty()) << sweep.dead.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sweep.missing.isEmpty()) << "gone in a fresh window:\n"
                                         << sweep.missing.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sweep.unnamed.isEmpty()) << "no effect named for:\n"
                                         << sweep.unnamed.join(QLatin1Char('\n')).toStdString();
    RecordProperty("clicks", sweep.clicks);
}

} // namespace
} // namespace zavo::controlsweep
