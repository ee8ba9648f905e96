// The program block: until the main window exists the program only checks
// that it can start its toolkit, and ends.
#include <QApplication>

#include "platform/UiServicesQt.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TUiServicesQt ui;
    SetUiServices(&ui);
    SetUiServices(nullptr);
    return 0;
}
