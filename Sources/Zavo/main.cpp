#include "Shell/AppInfo.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(zavo::productName());
    QApplication::setQuitOnLastWindowClosed(false);
    return app.exec();
}
