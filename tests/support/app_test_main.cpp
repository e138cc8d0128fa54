// SPDX-License-Identifier: GPL-3.0-or-later
// The test main of the suites that make the program's own windows: its application object on
// Qt's offscreen platform. The per-user configuration is redirected into a temporary folder, so
// no test touches the real one.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/text.h"
#include "ui/main/application.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    vellicor::ui::VellicorApplication app(argc, argv);
    vellicor::platform::InitLocale();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
