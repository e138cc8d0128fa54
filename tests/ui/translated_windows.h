// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

namespace vellicor::ui::testing {
// What InstallTranslations gave at start-up: the language installed, empty for English.
extern QString g_installedLanguage;
}  // namespace vellicor::ui::testing
