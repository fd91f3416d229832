#include "WidgetTestSupport.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// Widget tests need a QApplication before the first test runs, whatever the test order: a lesser
// application made first would make every widget abort.
class WidgetApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { zavo::test::ensureWidgetApplication(); }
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
