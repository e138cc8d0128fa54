// SPDX-License-Identifier: GPL-3.0-or-later
// The test main of the translation suite: the program's application object on Qt's offscreen
// platform, with the translation installed as the program's main installs it, from the user's
// languages in the environment that CTest sets for each run of the suite.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/text.h"
#include "tests/ui/translated_windows.h"
#include "ui/common/translations.h"
#include "ui/main/application.h"

namespace vellicor::ui::testing {
QString g_installedLanguage;
}

namespace {

// Sets each NAME=value of VELLICOR_TEST_ENV (separated by spaces).
void SetTestEnvironment() {
    const char* list = std::getenv("VELLICOR_TEST_ENV");
    if (!list)
        return;
    std::istringstream words{std::string(list)};
    std::string word;
    while (words >> word) {
        const auto equals = word.find('=');
        if (equals != std::string::npos && equals > 0)
            setenv(word.substr(0, equals).c_str(), word.substr(equals + 1).c_str(), 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    SetTestEnvironment();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    vellicor::ui::VellicorApplication app(argc, argv);
    vellicor::platform::InitLocale();
    vellicor::ui::testing::g_installedLanguage = vellicor::ui::InstallTranslations();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
