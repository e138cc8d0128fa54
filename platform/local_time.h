// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wall-clock time and its text in the user's locale, as the listing's header shows it.
#include <string>
#include <string_view>

namespace vellicor::platform {

struct LocalTime {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Now, in the local time zone (TZ).
LocalTime LocalTimeNow();

// The locale's short date, one space and its long time format without the time-zone name (the
// 24-hour "HH:mm:ss" where that format shows no seconds), in UTF-8. The locale is the one the
// environment names for dates (LC_ALL, LC_TIME, LANG); the time's digits follow the one it
// names for numbers (LC_ALL, LC_NUMERIC, LANG). Names are read as QtCore reads them: the
// codeset and modifier are ignored, an unknown territory falls back to the language and an
// unknown language to the C locale.
std::string LocaleDateTimeText(const LocalTime& time);

// The same with the locale names given (as they would stand in the environment).
std::string LocaleDateTimeText(const LocalTime& time, std::string_view timeLocale,
                               std::string_view numericLocale);

}  // namespace vellicor::platform
