#include "Canvas/CanvasView.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "HistoryWindow/ActionHistoryPanel.h"
#include "Kit/ActionButton.h"
#include "ShellTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace zavo::test {
namespace {

// One shown document of the program as it starts, holding one drawn mark, whose editing history window
// is opened as its "Editing history" command opens it.
struct HistoryWindowCommands : ::testing::Test {
    HistoryWindowCommands() {
        QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        document = shell.app().openings().openImageDocument(image, QStringLiteral("/tmp/history.png"));
        document->window()->show();
        const Mark mark(Tool::rectangle, {Point{10, 10}, Point{50, 40}}, QString(), document->model().style(),
                        1);
        Scene scene = document->model().scene();
        scene.updateMarks([&](MarkList& marks) { marks.append(mark); });
        EXPECT_TRUE(document->model().commit(scene));
    }
    ~HistoryWindowCommands() override {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window != document->window())
                window->close();
        settle();
        for (ImageDocument* open : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete open;
    }

    static void settle() {
        spinUntil([] { return false; }, 30);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QList<QWidget*> historyWindows() {
        QList<QWidget*> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && ActionHistoryPanel::controller(window))
                windows.append(window);
        return windows;
    }
    static ActionButton* historyButton(const QString& name) {
        for (QWidget* window : historyWindows())
            if (auto* button = window->findChild<ActionButton*>(name))
                return button;
        return nullptr;
    }
    // Presses `name` in the history window and answers the question that comes up with the button titled
    // `answer`; the questions asked are returned.
    QStringList press(const QString& name, const QString& answer) {
        QStringList asked;
        QTimer answering;
        answering.setInterval(10);
        QObject::connect(&answering, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked.append(box->text());
            for (QAbstractButton* button : box->buttons())
                if (button->text() == answer)
                    return button->click();
            box->reject();
        });
        answering.start();
        ActionButton* button = historyButton(name);
        EXPECT_NE(button, nullptr) << name.toStdString();
        if (button)
            button->performClick();
        answering.stop();
        settle();
        return asked;
    }
    CanvasHistory& history() { return document->history(); }

    ShellFixture shell;
    ImageDocument* document = nullptr;
};

// "Clear all annotations and history" cannot be undone: the history window asks first, as the task's own
// command does, and clears only when the user confirms.
TEST_F(HistoryWindowCommands, ClearAllAsksBeforeItRemovesTheHistory) {
    shell.app().histories().showEditingHistory(document->canvas());
    settle();
    ASSERT_EQ(historyWindows().size(), 1);

    EXPECT_EQ(press(QStringLiteral("history-clear-all"), QStringLiteral("Cancel")),
              QStringList{"Clear annotations and history?"});
    EXPECT_EQ(document->model().scene().marks().size(), 1);
    EXPECT_FALSE(history().records().isEmpty());

    EXPECT_EQ(press(QStringLiteral("history-clear-all"), QStringLiteral("Clear all")),
              QStringList{"Clear annotations and history?"});
    EXPECT_TRUE(document->model().scene().marks().isEmpty());
    EXPECT_TRUE(history().records().isEmpty());
}

// While an input method composes in one of the task's property fields, the open history window changes
// nothing: its Undo would take the scene from under the unfinished text.
TEST_F(HistoryWindowCommands, RefusesItsCommandsWhileAPropertyFieldComposes) {
    shell.app().histories().showEditingHistory(document->canvas());
    settle();
    ASSERT_EQ(historyWindows().size(), 1);
    const auto undo = [] {
        for (ActionButton* button : historyWindows().first()->findChildren<ActionButton*>())
            if (button->localizationKey() == QLatin1String("Undo"))
                return button;
        return static_cast<ActionButton*>(nullptr);
    };
    ASSERT_NE(undo(), nullptr);

    // Shared with the canvas, which may still ask while the fixture closes the windows.
    const auto composing = std::make_shared<bool>(true);
    document->canvas().markedFieldTextQuery = [composing] {
        return *composing;
    };
    undo()->performClick();
    settle();
    EXPECT_EQ(document->model().scene().marks().size(), 1);

    *composing = false;
    undo()->performClick();
    settle();
    EXPECT_TRUE(document->model().scene().marks().isEmpty());
}

} // namespace
} // namespace zavo::test
