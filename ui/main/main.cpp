// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text.h"
#include "ui/common/translations.h"
#include "ui/main/application.h"

// The application object comes first and outlives the windows, which RunProgram creates after
// locale and translations are set up.
int main(int argc, char** argv) {
    vellicor::ui::VellicorApplication app(argc, argv);
    vellicor::platform::InitLocale();
    vellicor::ui::InstallTranslations();
    return vellicor::ui::RunProgram(app);
}
