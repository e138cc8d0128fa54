// The test main of the translation suite: the program's application object on Qt's offscreen
// platform, with the translation installed as the program's main installs it, from the user's
// languages in the environment that CTest sets for each run of the suite.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/text.h"
#include "tests/ui/translated_windows.h"
#include "ui/common/translations.h"
#include "ui/main/application.h"

namespace vellicor::ui::testing {
QString g_installedLanguage;
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    vellicor::ui::VellicorApplication app(argc, argv);
    vellicor::platform::InitLocale();
    vellicor::ui::testing::g_installedLanguage = vellicor::ui::InstallTranslations();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
