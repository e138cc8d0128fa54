// SPDX-License-Identifier: GPL-3.0-or-later
// The test main of the suites without a window: the listing's times and sort order depend on
// the time zone and the locale, so both are pinned.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/text.h"

int main(int argc, char** argv) {
    setenv("TZ", "UTC", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    vellicor::platform::InitLocale();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
