#pragma once

#include <QApplication>

namespace zavo::test {

// Widgets need a QApplication, made before any test of the process runs (a QGuiApplication made
// first by another helper would make every widget abort). Never destroyed: worker threads may outlive
// the last test.
inline void ensureWidgetApplication() {
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "zavo-tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace zavo::test
