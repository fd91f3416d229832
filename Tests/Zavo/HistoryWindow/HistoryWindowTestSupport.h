/*
 * Builds a complete editing setup around one notification center and drives the history window
 * through it. Marks committed to the model land in the CanvasHistory that the fixture also reads
 * directly, so a test can compare what the window shows with the records and the journal behind
 * it. A test calls open() before it uses the helpers that look up buttons, check boxes or labels,
 * because they go through the panel without checking it. Toasts arrive through the host's callback
 * and budget notices through an observer on the center, and both are kept in lists.
 */
#pragma once

#include "../Canvas/CanvasTestSupport.h"
#include "CanvasHistoryTestSupport.h"
#include "HistoryWindow/ActionHistoryPanel.h"
#include "HistoryWindow/HistoryWindowOpener.h"
#include "HistoryWindow/TaskHistoryBinding.h"
#include "Kit/ActionButton.h"
#include "KitTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <map>

namespace zavo::test {

// A document's canvas (200 x 150, an image with stripes) with a history on a fixed clock, the kit in a
// chosen language, and the history window opened over the task binding. Toasts and notices are kept.
struct HistoryWindowTest : KitTest {
    // The canvas and the task window are created here and not in member initialisers, because Qt
    // needs an application object before the first QWidget exists.
    HistoryWindowTest() {
        ensureWidgetApplication();
        history.canvas().setInitialImage(sampleBase(200, 150));
        canvas = std::make_unique<CanvasView>(model, Size{200, 150}, sampleBase(200, 150), center);
        taskWindow = std::make_unique<QWidget>();
        taskWindow->setWindowTitle(QStringLiteral("Shot.png"));
        taskWindow->show();
        host.canvas = canvas.get();
        host.taskWindow = taskWindow.get();
        host.documentTitle = QStringLiteral("Shot.png");
        // Reads the flag at call time, so a test can set ownerOpen to false while the window is
        // open.
        host.ownerValid = [this] {
            return ownerOpen;
        };
        host.toast = [this](const QString& message) {
            toasts.append(message);
        };
        host.dialogs = {};
        center.addObserver(CanvasHistory::sceneBudgetNotice, nullptr, nullptr, [this](const Notification& n) {
            notices.append(n.userInfo.value(CanvasHistory::noticeMessageKey).toString());
        });
    }
    // Closes the window while the host, the model and the canvas still exist, then delivers
    // pending deleteLater() requests, so that widgets waiting for deletion are gone before the
    // members they may refer to.
    ~HistoryWindowTest() override {
        if (panel && !panel->isClosed())
            panel->window()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CanvasHistory& core() { return history.canvas(); }

    // Commits one rectangle per x position, left to right, each its own action.
    void addMarks(std::initializer_list<double> xs) {
        // Each pass starts from the scene the previous commit left, so the marks add up: for {10,
        // 40} the first commit holds a rectangle from x 10 to 22, the second holds that one and
        // another from 40 to 52.
        for (double x : xs) {
            Scene scene = model.scene();
            scene.updateMarks([&](MarkList& marks) {
                marks.append(Mark(Tool::rectangle, {Point{x, 20}, Point{x + 12, 40}}, QString(),
                                  InkStyle(InkColor(0.9, 0.1, 0.1, 1), 4, 18, false, QString()), 1));
            });
            ASSERT_TRUE(model.commit(scene));
        }
    }

    void open() {
        panel = showEditingHistory(host, center);
        ASSERT_NE(panel.data(), nullptr);
    }

    // The command buttons of the window by identifier, else by their English key.
    std::map<QString, ActionButton*> buttons() const {
        // Collected anew on each call, so buttons replaced by a rebuild are not kept. If two share
        // a name, the one found last wins.
        std::map<QString, ActionButton*> result;
        for (ActionButton* b : panel->window()->findChildren<ActionButton*>())
            result[b->objectName().isEmpty() ? b->localizationKey() : b->objectName()] = b;
        return result;
    }
    bool has(const QString& name) const { return buttons().count(name) > 0; }
    ActionButton* button(const QString& name) const {
        const auto all = buttons();
        const auto found = all.find(name);
        if (found == all.end()) {
            // A missing button fails the test instead of crashing it.
            ADD_FAILURE() << "no button " << name.toStdString();
            // Made once and kept by the fixture, hence mutable in a const method; callers get a
            // valid pointer even after the failure.
            if (!missing)
                missing = std::make_unique<ActionButton>(QStringLiteral("<missing>"), QString(), nullptr);
            return missing.get();
        }
        return found->second;
    }
    // Every command and control of the window with whether it acts now.
    std::map<QString, bool> enabledState() const {
        std::map<QString, bool> result;
        for (const auto& [name, b] : buttons())
            result[name] = b->commandEnabled();
        for (QCheckBox* box : panel->window()->findChildren<QCheckBox*>())
            result[box->objectName()] = box->isEnabled();
        result[QStringLiteral("history-version")] =
            widget<QComboBox>(QStringLiteral("history-version"))->isEnabled();
        return result;
    }
    template <class W> W* widget(const QString& name) const { return panel->window()->findChild<W*>(name); }
    QString text(const QString& name) const {
        auto* label = widget<QLabel>(name);
        // The marker tells a label that does not exist from one whose text is empty.
        return label ? label->text() : QStringLiteral("<none>");
    }
    QStringList versionItems() const {
        QStringList items;
        auto* popup = widget<QComboBox>(QStringLiteral("history-version"));
        for (int i = 0; i < popup->count(); ++i)
            items.append(popup->itemText(i));
        return items;
    }
    QString idText(int record) {
        return core().records()[record].id().toString(QUuid::WithoutBraces).toUpper();
    }
    void click(const QString& name) {
        ActionButton* b = button(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->performClick();
    }
    void toggle(const QString& name) {
        auto* box = widget<QCheckBox>(name);
        ASSERT_NE(box, nullptr) << name.toStdString();
        box->click();
    }
    std::string journalText() const { return history.canvas().journal().toJson().dump(); }

    // Initialisers run in declaration order: the raw pointer comes first, the reference binds to
    // it, and then the model takes ownership. Reordering these three breaks construction, and
    // nothing else may delete the object.
    CanvasSceneHistory* owned =
        new CanvasSceneHistory(std::make_unique<CanvasHistory>(Scene(), &fixedDate), center);
    CanvasSceneHistory& history = *owned;
    SceneModel model{std::unique_ptr<SceneHistory>(owned), defaults, center};
    // Declared after the model, so it is destroyed before the model it was built on.
    std::unique_ptr<CanvasView> canvas;
    std::unique_ptr<QWidget> taskWindow;
    TaskHistoryHost host;
    bool ownerOpen = true;
    QStringList toasts;
    QStringList notices;
    // Turns null by itself when the panel is deleted, which the destructor's check relies on.
    QPointer<ActionHistoryPanel> panel;
    mutable std::unique_ptr<ActionButton> missing;
};

} // namespace zavo::test
