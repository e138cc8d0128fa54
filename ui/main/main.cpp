#include "platform/text.h"
#include "ui/main/application.h"

int main(int argc, char** argv) {
    vellicor::ui::VellicorApplication app(argc, argv);
    vellicor::platform::InitLocale();
    return vellicor::ui::RunProgram(app);
}
