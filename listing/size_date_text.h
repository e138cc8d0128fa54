// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The size and date columns of the listing.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/folder_source.h"

namespace vellicor {

// A byte count with the unit "Bytes", "KB", "MB" or "GB"; the locale's decimal separator.
std::string SizeText(std::int64_t bytes);
std::string SizeText(std::int64_t bytes, std::string_view decimalSeparator);
// Local year/month/day hour:minute:second, minutes and seconds with two digits.
std::string FileTimeText(platform::FileTime time);
std::string TwoDigits(std::string_view text);

}  // namespace vellicor
