#include "WidgetTestSupport.h"

#include <QKeyEvent>
#include <cstring>
#include <gtest/gtest.h>

namespace {

QtMessageHandler forwardedHandler = nullptr;

// Turns the symbol table's complaint about an unknown icon name into a failure of the running test, so a
// button or menu item left without its icon cannot go unnoticed.
void failOnUnknownSymbol(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && context.category && std::strcmp(context.category, "zavo.symbols") == 0 &&
        !zavo::test::UnknownSymbolsExpected::held())
        ADD_FAILURE() << message.toStdString();
    if (forwardedHandler)
        forwardedHandler(type, context, message);
}

// Widget tests need a QApplication before the first test runs, whatever the test order: a lesser
// application made first would make every widget abort.
class WidgetApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        zavo::test::ensureWidgetApplication();
        forwardedHandler = qInstallMessageHandler(failOnUnknownSymbol);
    }
};

// What one test leaves pending is settled before the next begins. These tests run no event loop, so an
// object given to deleteLater would linger, and a window it had asked to activate could become the active
// window in the middle of a later test. And a key press sent to a widget is offered to the shortcuts
// first, which takes its modifiers for the ones held until the next key press: a test that sent
// Ctrl+Right would leave Ctrl held, and a later click would extend a selection.
class SettleBetweenTests : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        QWidget bystander;
        QKeyEvent none(QEvent::KeyPress, 0, Qt::NoModifier);
        QCoreApplication::sendEvent(&bystander, &none);
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new WidgetApplicationEnvironment);
const bool settles = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SettleBetweenTests);
    return true;
}();

} // namespace
