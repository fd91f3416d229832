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
    {QStringLiteral("personal-reading-enabled"), "a field of the form, which its Save button stores"},
    {QStringLiteral("Document window: Edit › Paste style"),
     "the style copied a moment before from the same fresh mark is the style it has"},
};

// What a user could see of the program: its windows, their texts and states, the menu or dialog that is
// up, messages, stored settings, the clipboard and what it handed to other programs.
struct Sight {
    QStringList windows;
    QString texts;
    QString popup;
    QStringList dialogs;
    std::size_t toasts = 0;
    std::size_t alerts = 0;
    QByteArray defaults;
    QString clipboard;
    QStringList opened;
    int fileDialogs = 0;
    int terminations = 0;
    bool working = false;
    QStringList documents;
    QStringList files;
    bool operator==(const Sight&) const = default;
};

// `own` is the control being operated: that it shows its own new choice is no answer by itself.
QString describe(QWidget& root, const QWidget* own = nullptr) {
    QString text;
    const auto visit = [&](QWidget* widget) {
        if (!widget->isVisibleTo(&root) || widget == own)
            return;
        if (!widget->objectName().isEmpty())
            text += widget->objectName() + QLatin1Char(';');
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
                    QString::number(preview->height()) + QLatin1Char('|');
    };
    visit(&root);
    for (QWidget* child : root.findChildren<QWidget*>())
        visit(child);
    return text;
}

// The enabled items of a menu and its submenus, as "Menu › Item" paths.
void menuItems(const QMenu& menu, const QString& prefix, QStringList& paths) {
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible() || !action->isEnabled())
            continue;
        const QString path = prefix + action->text().remove(QLatin1Char('&'));
        if (QMenu* submenu = action->menu())
            menuItems(*submenu, path + QStringLiteral(" › "), paths);
        else
            paths.append(path);
    }
}

// Controls whose answer in the sweep's state is one effect in particular, by the title they show: what
// the sweep puts in place before the click, and the effect itself. No other change counts for them (a
// refusal toast is no answer of a command that has what it needs).
struct ExpectedEffect {
    const char* what;
    std::function<void()> arrange;
    std::function<bool(const Sight& was, const Sight& now)> seen;
};

const std::map<QString, ExpectedEffect>& expectedEffects() {
    static const std::map<QString, ExpectedEffect> effects{
        {QStringLiteral("Paste image"),
         {"a document opens on the picture the clipboard holds",
          [] {
              QImage picture(30, 20, QImage::Format_RGB32);
              picture.fill(Qt::darkMagenta);
              QByteArray png;
              QBuffer buffer(&png);
              buffer.open(QIODevice::WriteOnly);
              picture.save(&buffer, "PNG");
              auto* data = new QMimeData;
              data->setData(QStringLiteral("image/png"), png);
              QGuiApplication::clipboard()->setMimeData(data);
          },
          [](const Sight& was, const Sight& now) {
              return now.documents.size() > was.documents.size();
          }}},
    };
    return effects;
}

const ExpectedEffect* expectedEffect(const QString& title) {
    const auto found = expectedEffects().find(title.section(QStringLiteral(" › "), -1));
    return found == expectedEffects().end() ? nullptr : &found->second;
}

// The clipboard as it was, put back once a control judged by its effect has had what it needed.
struct ClipboardBackup {
    ClipboardBackup() {
        if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
            for (const QString& format : data->formats())
                contents.insert(format, data->data(format));
    }
    ~ClipboardBackup() {
        if (contents.isEmpty()) {
            QGuiApplication::clipboard()->clear();
            return;
        }
        auto* data = new QMimeData;
        for (auto it = contents.cbegin(); it != contents.cend(); ++it)
            data->setData(it.key(), it.value());
        QGuiApplication::clipboard()->setMimeData(data);
    }
    QMap<QString, QByteArray> contents;
};

QAction* menuItem(const QMenu& menu, const QString& prefix, const QString& path) {
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        const QString here = prefix + action->text().remove(QLatin1Char('&'));
        if (QMenu* submenu = action->menu()) {
            if (QAction* found = menuItem(*submenu, here + QStringLiteral(" › "), path))
                return found;
        } else if (here == path) {
            return action;
        }
    }
    return nullptr;
}

void settle(int milliseconds) {
    test::spinUntil([] { return false; }, milliseconds);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One application over a fake display, with one small image where a window needs one, whose every
// enabled button and menu item is clicked once, each in a fresh state of its window.
struct ControlSweep {
    ControlSweep() {
        backend->screens = {
            CaptureDisplayState{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
        QImage frame(400, 300, QImage::Format_RGB32);
        frame.fill(Qt::darkCyan);
        backend->displayImages.insert(1, frame);
        shell.keepsClipboardHistory = true;
        shell.services.captureBackend = backend;
        shell.services.installedProgram = true;
        shell.services.showsWindows = true;
        shell.services.loginItemStatus = [this] {
            return loginItem;
        };
        shell.services.registerLoginItem = [] {
        };
        shell.services.setLoginItem = [this](bool enabled) {
            loginItem =
                enabled ? platform::LoginItemStatus::enabled : platform::LoginItemStatus::notRegistered;
        };
        shell.services.openDialog = [this] {
            ++fileDialogs;
            return QStringList();
        };
        shell.services.terminate = [this] {
            ++terminations;
        };
        // A dialog that runs its own loop is noted and dismissed so that the sweep goes on.
        dismisser.setInterval(20);
        QObject::connect(&dismisser, &QTimer::timeout, &dismisser, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                dialogs.append(QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(':') +
                               modal->windowTitle());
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
        QObject::connect(&chooser, &QTimer::timeout, &chooser, [this] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                menuUp(*menu);
        });
        chooser.start();
        EXPECT_TRUE(app().applicationDidFinishLaunching());
        settle(100);
    }
    ~ControlSweep() {
        app().captureFlow().cancelCapture();
        app().sessions().desktop->end(true);
        app().sessions().longCapture->cancel();
    }
    AppController& app() { return shell.app(); }

    void menuUp(QMenu& menu) {
        if (!menuSeen) {
            menuSeen = true;
            menuPaths.clear();
            menuItems(menu, QString(), menuPaths);
        }
        if (!choice)
            return;
        QPointer<QAction> item = menuItem(menu, QString(), *choice);
        choice.reset();
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        if (item)
            item->trigger();
        else
            chosenMissing = true;
    }

    Sight sight() {
        Sight seen;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !qobject_cast<QMenu*>(window)) {
                seen.windows.append(QString::fromLatin1(window->metaObject()->className()) +
                                    QLatin1Char(':') + window->objectName() + QLatin1Char(':') +
                                    window->windowTitle());
                seen.texts += describe(*window, own);
            }
        seen.windows.sort();
        if (QWidget* popup = QApplication::activePopupWidget())
            seen.popup = popup->objectName() + QLatin1Char(':') + popup->windowTitle();
        seen.dialogs = dialogs;
        seen.toasts = shell.toasts.shown.size();
        seen.alerts = shell.alerts.size();
        QFile stored(shell.folder.filePath("defaults.json"));
        if (stored.open(QIODevice::ReadOnly))
            seen.defaults = stored.readAll();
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
        for (const auto& document : app().documentRegistry().documents())
            seen.documents.append(QString::number(quintptr(document.get())));
        QDirIterator files(shell.folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QFileInfo file(files.next());
            if (file.fileName() != QLatin1String("defaults.json"))
                seen.files.append(file.filePath() + QString::number(file.size()) +
                                  QString::number(file.lastModified().toMSecsSinceEpoch()));
        }
        seen.files.sort();
        return seen;
    }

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
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        app().captureFlow().cancelCapture();
        app().sessions().longCapture->cancel();
        if (QWidget* panel = app().results().resultPanel())
            app().results().dismissResult(panel);
        if (!keep || keep != app().sessions().desktop->toolbarPanel())
            app().sessions().desktop->end(true);
        // A document closes through its window, as a user closes it, without the review of its unsaved
        // changes: its teardown takes it off the list and off the active document.
        const auto closeDocuments = [&] {
            for (const auto& document : std::vector(app().documentRegistry().documents()))
                if (document->window() != keep) {
                    if (ImageDocument* image = DocumentRegistry::imageDocument(*document))
                        image->closeDirectly();
                    else
                        app().documentRegistry().close(document.get());
                }
        };
        closeDocuments();
        QList<QPointer<QWidget>> opened;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window != keep && !before.contains(window))
                opened.append(window);
        for (const QPointer<QWidget>& window : opened)
            if (window)
                window->close();
        if (!app().home() || !app().home()->isVisible())
            app().showHome();
        if (app().workspace().workspaceSection() != Section::start && keep != app().home())
            app().workspace().showSection(Section::start);
        test::spinUntil([this] { return app().operations().isEmpty(); }, 5000);
        settle(0);
        // A document the click opened once its work was done (an image read in the background) came
        // after the first pass.
        closeDocuments();
        settle(0);
        // Nothing of a closed document may linger for the next click to find.
        const ImageDocument* active = app().documentRegistry().active();
        EXPECT_TRUE(!active || active->window() == keep) << "a closed document stays the active one";
        for (const ImageDocument* document : app().documentRegistry().imageDocuments())
            EXPECT_TRUE(document && document->window() == keep) << "a document stays open";
    }

    void endTasks() { putBack(shownWindows(), nullptr); }

    // The enabled buttons shown in `root`, each under its name and, for a second of the same name, its
    // place among them.
    static std::vector<std::pair<QString, ActionButton*>> buttons(QWidget* root) {
        std::vector<std::pair<QString, ActionButton*>> found;
        std::map<QString, int> seen;
        if (!root)
            return found;
        for (ActionButton* button : root->findChildren<ActionButton*>()) {
            if (!button->isVisibleTo(root) || !button->isEnabled() || !button->commandEnabled())
                continue;
            QString name = button->objectName().isEmpty() ? button->localizationKey() : button->objectName();
            if (name.isEmpty())
                name = button->title().isEmpty() ? button->toolTip() : button->title();
            static const QRegularExpression uuid(
                QStringLiteral("-?[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}"));
            name.remove(uuid);
            if (const int count = seen[name]++)
                name += QStringLiteral(" #%1").arg(count + 1);
            found.emplace_back(name, button);
        }
        return found;
    }

    // Clicks `button` and, when it opens a menu, chooses `item` from it; true when something a user can
    // see happened. `menu` gets the items of the menu it opened.
    bool click(ActionButton& button, const std::optional<QString>& item, QStringList* menu = nullptr) {
        const ExpectedEffect* expected = expectedEffect(item ? *item : button.title());
        std::optional<ClipboardBackup> clipboard;
        if (expected) {
            clipboard.emplace();
            expected->arrange();
        }
        const Sight was = sight();
        menuSeen = false;
        chosenMissing = false;
        choice = item;
        button.performClick();
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            menuUp(*popup);
        settle(30);
        ++clicks;
        if (menu && menuSeen)
            *menu = menuPaths;
        if (expected)
            return !chosenMissing && judge(*expected, was);
        if (item)
            return !chosenMissing && sight() != was;
        return menuSeen || sight() != was;
    }

    // Whether the effect came, once the background work the control started has ended. The work may be
    // queued after the click returns, so a busy machine is given time for the effect itself.
    bool judge(const ExpectedEffect& expected, const Sight& was) {
        test::spinUntil([this] { return app().operations().isEmpty(); }, 10000);
        settle(30);
        return test::spinUntil([&] { return expected.seen(was, sight()); }, 10000);
    }

    // Clicks each enabled button of the window `open` shows once, and each item of every menu a button
    // opens. `open` gives the window in a fresh state, reusing it where it can.
    void sweepWindow(const QString& place, const std::function<QWidget*()>& open) {
        const std::set<QWidget*> before = shownWindows();
        QWidget* window = open();
        QStringList names;
        for (const auto& [name, button] : buttons(window))
            names.append(name);
        EXPECT_FALSE(names.isEmpty()) << place.toStdString() << " shows no enabled button";
        const std::vector<Choice> choices = this->choices(window);
        putBack(before, window);
        for (const QString& name : names) {
            // The frame of every page (its menu row and sidebar) is clicked once, on the first page.
            const QString key =
                name.startsWith(QStringLiteral("product-")) ? name : place + QStringLiteral(": ") + name;
            if (!swept.insert(key).second)
                continue;
            QStringList items;
            if (!press(open, name, std::nullopt, &items) && !inertControls.contains(name) &&
                !inertControls.contains(key))
                dead.append(key);
            putBack(before, window);
            for (const QString& item : items) {
                if (!menusOf.isEmpty() &&
                    !swept.insert(menusOf + QStringLiteral(": ") + name + QStringLiteral(" › ") + item)
                         .second)
                    continue;
                if (!press(open, name, item, nullptr) &&
                    !inertControls.contains(name + QStringLiteral(" › ") + item))
                    dead.append(key + QStringLiteral(" › ") + item);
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
            if (!operate(open, choice) && !inertControls.contains(name) && !inertControls.contains(key))
                dead.append(key);
            putBack(before, window);
        }
        putBack(before, nullptr);
    }

    // A pop-up's item other than the one it shows, or a check box, radio or plain button that is no
    // ActionButton (those are clicked with their menus above).
    struct Choice {
        QString name;
        QWidget* control = nullptr;
        // A pop-up's item by its place, since an item may tell the state in its text.
        QString controlName;
        int item = -1;
    };

    // The choices a user can make with the enabled pop-ups and plain buttons shown in `root`, each under
    // its control's name (with its place among those of the same name) and, for a pop-up, its item. A
    // radio button already on is no choice.
    static std::vector<Choice> choices(QWidget* root) {
        std::vector<Choice> found;
        std::map<QString, int> seen;
        if (!root)
            return found;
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
                const QString name = named(popup, QString());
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
                const QString name = named(button, button->text().remove(QLatin1Char('&')));
                found.push_back({name, button, name});
            }
        }
        return found;
    }

    // As a user chooses: a pop-up announces the item as chosen, not only as shown.
    static void pick(QWidget& control, int item) {
        if (QPointer<QComboBox> popup = qobject_cast<QComboBox*>(&control)) {
            const QString text = popup->itemText(item);
            popup->setCurrentIndex(item);
            if (popup)
                emit popup->activated(item);
            if (popup)
                emit popup->textActivated(text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
            button->click();
        }
    }

    // Makes the choice of that name in the window `open` gives, as a user makes it; true when something
    // a user can see besides the control itself happened.
    bool operate(const std::function<QWidget*()>& open, const Choice& wanted) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            QPointer<QWidget> root = open();
            for (const Choice& choice : choices(root))
                if (choice.controlName == wanted.controlName && choice.item == wanted.item) {
                    own = choice.control;
                    QPointer<QWidget> control = choice.control;
                    auto* popup = qobject_cast<QComboBox*>(control);
                    const int shown = popup ? popup->currentIndex() : -1;
                    // The states of the button and the buttons beside it, which a radio button turns off.
                    std::vector<std::pair<QPointer<QAbstractButton>, bool>> states;
                    if (!popup && control->parentWidget())
                        for (QAbstractButton* button :
                             control->parentWidget()->findChildren<QAbstractButton*>(
                                 Qt::FindDirectChildrenOnly))
                            if (button->isCheckable())
                                states.emplace_back(button, button->isChecked());
                    const Sight was = sight();
                    pick(*control, choice.item);
                    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                        menuUp(*menu);
                    settle(30);
                    ++clicks;
                    const bool seen = sight() != was;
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
                    if (auto* shows = qobject_cast<QComboBox*>(control);
                        shows && shown >= 0 && shows->currentIndex() != shown)
                        pick(*shows, shown);
                    for (const bool on : {true, false})
                        for (const auto& [button, checked] : states)
                            if (button && checked == on && button->isChecked() != on)
                                button->click();
                    settle(0);
                    own = nullptr;
                    return seen;
                }
            settle(200);
        }
        missing.append(wanted.name);
        return true;
    }

    // Clicks the button of that name in the window `open` gives; a window that fills in its controls as
    // its work comes in gets a moment more before the button counts as gone.
    bool press(const std::function<QWidget*()>& open, const QString& name, const std::optional<QString>& item,
               QStringList* menu) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            for (const auto& [found, button] : buttons(open()))
                if (found == name)
                    return click(*button, item, menu);
            settle(200);
        }
        missing.append(name);
        return true;
    }

    // Chooses each enabled item of the main menu that the window `open` gives carries, once, with that
    // window the active one, as a user chooses it from the window's menu bar.
    void sweepMenuBar(const QString& place, const std::function<QWidget*()>& open) {
        const std::set<QWidget*> before = shownWindows();
        QStringList paths;
        if (QMenuBar* bar = menuBar(open()))
            for (QAction* top : bar->actions())
                if (top->menu() && top->isVisible() && top->isEnabled())
                    menuItems(*top->menu(),
                              top->menu()->title().remove(QLatin1Char('&')) + QStringLiteral(" › "), paths);
        EXPECT_FALSE(paths.isEmpty()) << place.toStdString() << " shows no menu bar";
        putBack(before, nullptr);
        for (const QString& path : paths) {
            const QString key = place + QStringLiteral(": ") + path;
            if (!swept.insert(key).second)
                continue;
            if (!choose(open, path) && !inertControls.contains(key))
                dead.append(key);
            putBack(before, nullptr);
        }
    }

    static QMenuBar* menuBar(QWidget* window) {
        return window ? window->findChild<QMenuBar*>(QStringLiteral("main-menu")) : nullptr;
    }

    // Chooses the item at `path` of the menu bar of the window `open` gives; true when something a user
    // can see happened.
    bool choose(const std::function<QWidget*()>& open, const QString& path) {
        QPointer<QAction> item;
        QWidget* window = open();
        // The main menu acts on the active window, and a window put away by an earlier click (the
        // workspace) may come back active late: the window is made active again just before the choice.
        if (window && QApplication::activeWindow() != window) {
            window->activateWindow();
            test::spinUntil([window] { return QApplication::activeWindow() == window; }, 5000);
        }
        if (QMenuBar* bar = menuBar(window))
            for (QAction* top : bar->actions())
                if (top->menu() && !item)
                    item =
                        menuItem(*top->menu(),
                                 top->menu()->title().remove(QLatin1Char('&')) + QStringLiteral(" › "), path);
        if (!item) {
            missing.append(path);
            return true;
        }
        const ExpectedEffect* expected = expectedEffect(path);
        std::optional<ClipboardBackup> clipboard;
        if (expected) {
            clipboard.emplace();
            expected->arrange();
        }
        const Sight was = sight();
        item->trigger();
        settle(30);
        ++clicks;
        if (expected)
            return judge(*expected, was);
        return sight() != was;
    }

    ShellFixture shell;
    std::shared_ptr<platform::FakeScreenCaptureBackend> backend =
        std::make_shared<platform::FakeScreenCaptureBackend>();
    platform::LoginItemStatus loginItem = platform::LoginItemStatus::enabled;
    test::UrlRecorder urls;
    QTimer dismisser;
    QTimer chooser;
    QStringList dialogs;
    bool menuSeen = false;
    QStringList menuPaths;
    std::optional<QString> choice;
    bool chosenMissing = false;
    int fileDialogs = 0;
    int terminations = 0;
    int clicks = 0;
    // The control being operated, whose own state is left out of what a user sees of its answer.
    QPointer<QWidget> own;
    std::set<QString> swept;
    // Set, the place whose menus the window's buttons open: an item is chosen once for all windows that
    // open the same menus (the forms of one toolbar, say).
    QString menusOf;
    QStringList dead;
    QStringList missing;
};

// One selected rectangle, for the commands that act on a selection.
void addRectangle(CanvasView& canvas) {
    Scene next = canvas.model().scene();
    const Mark rectangle(Tool::rectangle, {{20, 20}, {60, 50}}, {}, canvas.model().style(), 1);
    next.updateMarks([&](MarkList& marks) { marks.append(rectangle); });
    canvas.model().commit(next, QSet<QUuid>{rectangle.id});
}

QImage smallImage() {
    QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkGreen);
    return image;
}

QWidget* topLevel(const QString& name) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == name && window->isVisible())
            return window;
    return nullptr;
}

// Every enabled button and menu item of the windows reachable from the workspace does something a user
// can see: a window, menu or dialog opens, a text or state changes, a message shows, a setting, the
// clipboard or another program gets something. Those that rightly do nothing there are listed above
// with their reasons.
TEST(ControlSweep, EveryEnabledControlDoesSomethingAUserCanSee) {
    ControlSweep sweep;
    AppController& app = sweep.app();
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
    sweep.sweepWindow(ProductNavigationInfo::title(Section::desktop), [&]() -> QWidget* {
        if (!desktop.active() && desktop.show(std::nullopt) && desktop.current() &&
            desktop.current()->model->scene().marks().empty())
            addRectangle(*desktop.current()->canvas);
        app.workspace().showSection(Section::desktop);
        QCoreApplication::processEvents();
        return app.home();
    });
    for (const SettingsController::Category category : SettingsController::categories())
        sweep.sweepWindow(QStringLiteral("Settings %1").arg(int(category)), [&]() -> QWidget* {
            app.workspace().showSection(Section::settings);
            auto* session = dynamic_cast<SettingsSession*>(app.sessions().settings.get());
            if (SettingsController* settings = session ? session->controller() : nullptr)
                settings->selectCategory(category);
            QCoreApplication::processEvents();
            return app.home();
        });

    // Windows of their own, each shown again as it is.
    sweep.sweepWindow(QStringLiteral("App updates"), [&]() -> QWidget* {
        app.showAppUpdates();
        test::spinUntil([&] { return !app.appUpdates()->state().isBusy(); }, 2000);
        return &app.appUpdates()->window();
    });
    sweep.sweepWindow(QStringLiteral("Reading reminder settings"), [&]() -> QWidget* {
        if (QWidget* shown = topLevel(QStringLiteral("personal-reading-settings")))
            return shown;
        app.sessions().readingReminder->showConfiguration(app.home());
        return topLevel(QStringLiteral("personal-reading-settings"));
    });

    // Both libraries over one stored capture, each window built afresh for every click, once with
    // nothing chosen and once with the capture chosen.
    const QString history = app.supportURL() + QStringLiteral("/History/small.png");
    const QString draft =
        app.supportURL() + QStringLiteral("/Drafts/0E420BC9-A5F9-424D-9117-CD6D6B97A3A9.zavo");
    const auto store = [&] {
        if (!QFileInfo::exists(history)) {
            QDir().mkpath(QFileInfo(history).path());
            smallImage().save(history, "PNG");
        }
        if (!QFileInfo::exists(draft)) {
            QDir().mkpath(QFileInfo(draft).path());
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
    for (const bool screenshots : {true, false})
        for (const bool chosen : {false, true})
            sweep.sweepWindow(
                QStringLiteral("%1 library%2")
                    .arg(screenshots ? QStringLiteral("Screenshot") : QStringLiteral("Draft"),
                         chosen ? QStringLiteral(", one chosen") : QString()),
                [&, screenshots, chosen]() -> QWidget* {
                    CaptureLibraries& libraries = app.libraries();
                    for (CaptureLibraryController* old :
                         {libraries.screenshotLibrary(), libraries.draftLibrary()})
                        if (old) {
                            test::spinUntil([&] { return old->isIdle(); }, 2000);
                            delete old;
                        }
                    store();
                    if (screenshots)
                        libraries.showHistory();
                    else
                        libraries.recoverDrafts();
                    CaptureLibraryController* library =
                        screenshots ? libraries.screenshotLibrary() : libraries.draftLibrary();
                    test::spinUntil([&] { return library->isIdle() && library->items().size() == 1; }, 2000);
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
        app.captureFlow().capture(CaptureKind::region, 1u);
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
    ASSERT_NE(longCapture, nullptr);
    LongCaptureController& scrolling = longCapture->controller();
    sweep.sweepWindow(QStringLiteral("Scrolling capture"), [&]() -> QWidget* {
        sweep.endTasks();
        app.menus().runCommand(QStringLiteral("capture-scrolling"));
        test::spinUntil([&] { return scrolling.selectionPanel() != nullptr; }, 2000);
        if (!scrolling.selectionPanel())
            return nullptr;
        scrolling.selectionPanel()->findChild<CanvasView*>()->onSelection(Rect(10, 10, 100, 80));
        // Its frame's own buttons come with the frame.
        test::spinUntil(
            [&] {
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

    EXPECT_TRUE(sweep.dead.isEmpty()) << sweep.dead.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sweep.missing.isEmpty()) << "gone in a fresh window:\n"
                                         << sweep.missing.join(QLatin1Char('\n')).toStdString();
    RecordProperty("clicks", sweep.clicks);
}

// The document window over one small image with one selected mark, its toolbar, its More menu and the
// main menu it carries, and the stitching window it opens over the document's picture and a second one.
TEST(ControlSweep, DocumentAndStitchingWindowsDoWhatTheySay) {
    ControlSweep sweep;
    AppController& app = sweep.app();
    const QString second = sweep.shell.folder.filePath(QStringLiteral("second.png"));
    QImage wide(200, 90, QImage::Format_RGB32);
    wide.fill(Qt::darkRed);
    ASSERT_TRUE(wide.save(second, "PNG"));
    const auto document = [&]() -> ImageDocument* {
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
    sweep.sweepWindow(QStringLiteral("Document window"), documentWindow);
    sweep.sweepMenuBar(QStringLiteral("Document window"), documentWindow);

    sweep.sweepWindow(QStringLiteral("Stitching window"), [&]() -> QWidget* {
        ImageDocument* opened = document();
        if (!opened)
            return nullptr;
        opened->showImageStitching();
        ImageStitchingController* stitching = opened->stitchController();
        if (!stitching)
            return nullptr;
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
    RecordProperty("clicks", sweep.clicks);
}

// How the desktop toolbar looks to its user: paused, or its mode, its size and its placement.
QString toolbarLooks(const QWidget& panel) {
    const auto shown = [&](const char* name) -> QWidget* {
        auto* child = panel.findChild<QWidget*>(QLatin1String(name));
        return child && child->isVisibleTo(&panel) ? child : nullptr;
    };
    if (shown("desktop-paused-toolbar"))
        return QStringLiteral("paused");
    const auto* status = qobject_cast<QLabel*>(shown("desktop-toolbar-status"));
    const auto* expand = qobject_cast<ActionButton*>(shown("desktop-toolbar-expand"));
    const auto* dock = qobject_cast<ActionButton*>(shown("desktop-toolbar-dock"));
    if (!status || !expand || !dock)
        return QStringLiteral("unknown");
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
TEST(ControlSweep, DesktopToolbarAndClipboardWindowDoWhatTheySay) {
    ControlSweep sweep;
    AppController& app = sweep.app();
    auto& desktop = dynamic_cast<DesktopController&>(*app.sessions().desktop);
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
    // The fake display is the one the session draws on, so that its capture commands capture it.
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const std::uint32_t display = platform::displayNumber(screen->name());
    const QRect frame = screen->geometry();
    sweep.backend->screens = {CaptureDisplayState{display,
                                                  Rect(frame.x(), frame.y(), frame.width(), frame.height()),
                                                  1, Size{double(frame.width()), double(frame.height())},
                                                  Rect(frame.x(), frame.y(), frame.width(), frame.height())}};
    QImage picture(frame.size(), QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    sweep.backend->displayImages.insert(display, picture);
    for (const Form& form : forms) {
        const auto open = [&]() -> QWidget* {
            // The session as its user comes back to it: shown over the workspace, which it puts away.
            if (!desktop.active() || desktop.suspended() ||
                (!desktop.paused() && app.home() && app.home()->isVisible()))
                desktop.show(std::nullopt);
            if (desktop.paused() && !form.paused)
                desktop.resume(std::nullopt);
            auto* toolbar = dynamic_cast<ToolPanel*>(desktop.toolbar());
            DesktopScreen* current = desktop.current();
            if (!toolbar || !current)
                return nullptr;
            if (!desktop.visible())
                desktop.toggleVisibility();
            if (desktop.annotating() != form.annotate)
                desktop.setMode(form.annotate);
            // The size is the toolbar's own, switched by its button; the placement is a preference.
            if (toolbar->compact() != form.compact)
                if (auto* expand =
                        toolbar->panel()->findChild<ActionButton*>(QStringLiteral("desktop-toolbar-expand")))
                    expand->performClick();
            if (toolbar->docked() != form.docked || toolbar->sidebar() != (form.docked || form.sidebar)) {
                app.defaults().set(ToolPanel::dockedKey, form.docked);
                app.defaults().set(ToolPanel::layoutKey,
                                   form.sidebar ? QStringLiteral("sidebar") : QStringLiteral("compact"));
                toolbar->refresh();
                toolbar->rescue();
            }
            // One selected rectangle and a history that holds only it.
            SceneModel& model = *current->model;
            const MarkList& marks = model.scene().marks();
            if (marks.size() != 1 || marks.front().tool != Tool::rectangle ||
                !model.scene().stickers().isEmpty() || desktop.sceneHistory().steps().size() > 2) {
                desktop.clearAllToInitial();
                addRectangle(*current->canvas);
            } else if (model.selected() != QSet<QUuid>{marks.front().id}) {
                model.setSelected({marks.front().id});
            }
            if (model.tool() != Tool::arrow)
                desktop.choose(Tool::arrow);
            if (form.paused && !desktop.paused())
                desktop.pauseSession();
            // What the window system made of it (the workspace put away, say) arrives before the click,
            // as it does before a user's.
            QCoreApplication::processEvents();
            settle(0);
            return toolbar->panel();
        };
        QWidget* panel = open();
        ASSERT_NE(panel, nullptr) << form.place;
        EXPECT_EQ(toolbarLooks(*panel), QString::fromLatin1(form.looks)) << form.place;
        // The menus are the same in every size and placement; only the mode may change what they do.
        sweep.menusOf =
            form.annotate ? QStringLiteral("Desktop toolbar") : QStringLiteral("Desktop toolbar, Operate");
        sweep.sweepWindow(QString::fromLatin1(form.place), open);
    }
    sweep.menusOf.clear();
    sweep.endTasks();

    // The clipboard window over one image and one text copy, recorded as the program records a copy;
    // whatever a click did to them is undone before the next one.
    auto& clipboard = dynamic_cast<ClipboardHistorySession&>(*app.sessions().clipboardHistory);
    ClipboardHistoryService& service = clipboard.service();
    const auto copied = [&] {
        std::vector<ClipboardHistoryEntry> records = service.entries();
        records.insert(records.end(), service.trashedEntries().begin(), service.trashedEntries().end());
        return records;
    };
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
        test::spinUntil([&] { return !service.isBusy(); }, 5000);
        if (!recorded.empty() && copied() == recorded)
            return;
        // What a click copied is no copy of the sweep's.
        QGuiApplication::clipboard()->clear();
        test::spinUntil(
            [&] {
                service.poll();
                return !service.isBusy();
            },
            5000);
        if (!copied().empty()) {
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
        copy([](QClipboard& board) { board.setText(QStringLiteral("A line worth keeping")); });
        recorded = copied();
    };
    recordCopies();
    ASSERT_EQ(service.entries().size(), 2u);
    ReadingReminderControl& reading = *app.sessions().readingReminder;
    const bool readingEnabled = reading.enabled(), readingPaused = reading.paused();
    // The window's menu row is the workspace's own, clicked through with its pages.
    clipboard.showWindow();
    for (const auto& [name, button] :
         ControlSweep::buttons(clipboard.window() ? clipboard.window()->window() : nullptr))
        if (name.startsWith(QStringLiteral("product-menu-")))
            sweep.swept.insert(name);
    // Nothing chosen, then each record chosen as a user picks it, in the list.
    const std::pair<const char*, std::optional<ClipboardContentKind>> choices[] = {
        {"Clipboard history", std::nullopt},
        {"Clipboard history, image chosen", ClipboardContentKind::image},
        {"Clipboard history, text chosen", ClipboardContentKind::text},
    };
    for (const auto& [place, chosen] : choices)
        sweep.sweepWindow(QString::fromLatin1(place), [&, chosen]() -> QWidget* {
            recordCopies();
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
            for (std::size_t row = 0; row < listed.size(); ++row)
                if (chosen == listed[row].kind && window->selectedID() != listed[row].id)
                    window->table()->selectRow(int(row));
            if (!chosen && !window->selectedIDs().isEmpty())
                window->clearSelection();
            QCoreApplication::processEvents();
            settle(0);
            return window->window();
        });
    sweep.endTasks();

    EXPECT_TRUE(sweep.dead.isEmpty()) << sweep.dead.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sweep.missing.isEmpty()) << "gone in a fresh window:\n"
                                         << sweep.missing.join(QLatin1Char('\n')).toStdString();
    RecordProperty("clicks", sweep.clicks);
}

} // namespace
} // namespace zavo::controlsweep
