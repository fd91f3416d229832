#include "WidgetTestSupport.h"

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

const auto* const registered = ::testing::AddGlobalTestEnvironment(new WidgetApplicationEnvironment);

} // namespace
