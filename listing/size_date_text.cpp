// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing/size_date_text.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include "platform/text.h"

namespace vellicor {
namespace {

// Rounds v to a multiple of the double nearest to 10^digits. The quotient is taken in extended
// precision: the double factor is slightly above 0.1 (0.01), so a value halfway in decimal lies
// just below the halfway point and rounds down, which plain double division would lose.
double RoundTo(double v, int digits) {
    const double factor = digits == -1 ? 0.1 : 0.01;
    long double quotient = static_cast<long double>(v) / static_cast<long double>(factor);
    long double whole = std::nearbyintl(quotient);  // ties to even in the default mode
    return static_cast<double>(whole) * factor;
}

std::string FloatToStr(double value, std::string_view separator) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    std::size_t dot = text.find('.');
    if (dot != std::string::npos)
        text.replace(dot, 1, separator);
    return text;
}

}  // namespace

std::string SizeText(std::int64_t bytes) {
    return SizeText(bytes, platform::DecimalSeparator());
}

std::string SizeText(std::int64_t bytes, std::string_view separator) {
    const double k = static_cast<double>(bytes) * 0.0009765625;
    if (k < 1)
        return std::to_string(bytes) + "Bytes";
    if (k < 1024)
        return FloatToStr(RoundTo(k, -1), separator) + "KB";
    if (k < 1048576)
        return FloatToStr(RoundTo(k * 0.0009765625, -2), separator) + "MB";
    return FloatToStr(RoundTo(k * 0.00000095367431640625, -2), separator) + "GB";
}

std::string FileTimeText(platform::FileTime time) {
    std::tm local{};
    std::time_t seconds = static_cast<std::time_t>(time.seconds);
    if (!localtime_r(&seconds, &local)) {
        // A time the C library cannot convert: calendar fields of zero.
        return "0/0/0 0:00:00";
    }
    std::string text;
    text.reserve(20);
    text += std::to_string(local.tm_year + 1900);
    text += '/';
    text += std::to_string(local.tm_mon + 1);
    text += '/';
    text += std::to_string(local.tm_mday);
    text += ' ';
    text += std::to_string(local.tm_hour);
    text += ':';
    text += TwoDigits(std::to_string(local.tm_min));
    text += ':';
    text += TwoDigits(std::to_string(local.tm_sec));
    return text;
}

std::string TwoDigits(std::string_view text) {
    if (text.size() == 1)
        return "0" + std::string(text);
    return std::string(text);
}

}  // namespace vellicor
