#include <QApplication>

#include "platform/text.h"
#include "ui/main/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vellicor::platform::InitLocale();
    vellicor::ui::TForm1 window;
    window.show();
    return app.exec();
}
