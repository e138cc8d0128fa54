// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/local_time.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/text.h"
#include "platform/text_tables.h"

namespace vellicor::platform {
namespace {

using tables::kLocaleFormats;
using tables::kLocaleKeys;
using tables::kLocaleTexts;
using tables::LocaleFormats;

// Each text in the blob ends in a NUL, which is how the view finds its length; `offset` has to be
// the start of a text, as the generated tables give it.
std::string_view Text(uint32_t offset) {
    return std::string_view(kLocaleTexts + offset);
}

// Binary search, so kLocaleKeys must stay in byte order. The generator writes the keys out of a
// std::map of strings, which sorts the same way as the comparison here. Returns null for an
// unknown key; several keys may lead to one record.
const LocaleFormats* Find(std::string_view key) {
    auto less = [](const tables::LocaleKey& k, std::string_view name) {
        return std::string_view(k.name) < name;
    };
    const auto* end = std::end(kLocaleKeys);
    const auto* it = std::lower_bound(std::begin(kLocaleKeys), end, key, less);
    if (it == end || std::string_view(it->name) != key)
        return nullptr;
    return &kLocaleFormats[it->formats];
}

// These helpers know ASCII alone, unlike the <cctype> ones, so the process locale cannot change
// how a locale name is read.
bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

// A locale name as the environment holds it ("de_DE.UTF-8", "sr_RS@latin", "C", "pt-BR"), read
// the way QtCore reads it: up to the codeset or modifier, a language, then a territory of two
// letters or three digits, either case; an unknown territory counts as none and an unknown
// language gives the C locale.
const LocaleFormats& Resolve(std::string_view name) {
    const LocaleFormats& c = kLocaleFormats[tables::kCLocaleFormats];
    // Cutting at the first of either mark leaves "sr_RS" from "sr_RS@latin"; with neither,
    // find_first_of gives npos and the whole name stays.
    name = name.substr(0, name.find_first_of(".@"));
    // Has to come before the language checks, which would turn away "C" for its length. The result
    // is dereferenced unchecked because the generator always writes both keys.
    if (name == "C" || name == "POSIX")
        return *Find(name);
    std::size_t sep = name.find_first_of("_-");
    std::string_view language = name.substr(0, sep);
    std::string_view territory = sep == std::string_view::npos ? "" : name.substr(sep + 1);
    if (language.size() < 2 || language.size() > 3 ||
        !std::all_of(language.begin(), language.end(), IsAlpha))
        return c;
    std::string key;
    for (char ch : language)
        key += Lower(ch);
    // The bare language is looked up first: it is the fallback for the territory, and when it is
    // unknown the territory is not tried at all.
    const LocaleFormats* alone = Find(key);
    if (!alone)
        return c;
    bool territoryShape =
        (territory.size() == 2 && std::all_of(territory.begin(), territory.end(), IsAlpha)) ||
        (territory.size() == 3 && std::all_of(territory.begin(), territory.end(), IsDigit));
    // "pt-br" becomes the key "pt_BR"; Upper leaves the digits of a numeric territory alone. A
    // miss is normal even for a real territory, since the generator leaves out those whose record
    // equals the language's own.
    if (territoryShape) {
        key += '_';
        for (char ch : territory)
            key += Upper(ch);
        if (const LocaleFormats* both = Find(key))
            return *both;
    }
    return *alone;
}

// Code point of the first character, used as the locale's zero digit. The bytes D9 A0 give (0x19
// << 6) | 0x20 = U+0660. Empty text or a sequence cut short gives the ASCII zero.
char32_t DecodeFirst(std::string_view utf8) {
    auto b = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(utf8[i])); };
    if (utf8.empty())
        return U'0';
    if (b(0) < 0x80)
        return b(0);
    if (b(0) < 0xE0 && utf8.size() >= 2)
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    if (b(0) < 0xF0 && utf8.size() >= 3)
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    if (utf8.size() >= 4)
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    return U'0';
}

// `value` in the locale's digits, zero-padded to `width`.
void AppendNumber(int value, int width, char32_t zero, std::string& out) {
    char digits[16];
    int n = 0;
    // Digits come out lowest first, and the loop runs at least once so that 0 still yields a
    // digit. For 7 at width 2, one zero is padded, then zero + 7 follows; a longer number is never
    // cut to `width`.
    do {
        digits[n++] = char(value % 10);
        value /= 10;
    } while (value > 0 && n < 15);
    for (int i = n; i < width; ++i)
        AppendUtf8(zero, out);
    while (n > 0)
        AppendUtf8(zero + char32_t(digits[--n]), out);
}

// Writes `pattern` (QtCore's date and time format language, limited to the tokens the table
// generator lets through) for `t`.
void Format(std::string_view pattern, const LocalTime& t, const LocaleFormats& names, char32_t zero,
            std::string& out) {
    // "h" counts to twelve when the pattern shows AM/PM anywhere outside quotes.
    bool twelveHour = false;
    // This needs a pass of its own, because AM/PM may stand after the hour it affects. An unclosed
    // quote ends the scan, as everything behind it is literal text.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\'') {
            std::size_t end = pattern.find('\'', i + 1);
            if (end == std::string_view::npos)
                break;
            i = end;
        } else if (pattern[i] == 'A' || pattern[i] == 'a') {
            twelveHour = true;
        }
    }
    std::size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        if (c == '\'') {
            ++i;
            if (i < pattern.size() && pattern[i] == '\'') {  // '' outside quotes
                out += '\'';
                ++i;
                continue;
            }
            // Copies quoted text up to its closing quote; if there is none, the rest of the
            // pattern is literal.
            while (i < pattern.size()) {
                if (pattern[i] == '\'') {
                    if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {  // '' inside quotes
                        out += '\'';
                        i += 2;
                        continue;
                    }
                    break;
                }
                out += pattern[i++];
            }
            if (i < pattern.size())
                ++i;
            continue;
        }
        // A token is a run of one repeated letter, and its length chooses the form: "d" writes 5
        // as "5", "dd" as "05".
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        switch (c) {
            case 'd':
                AppendNumber(t.day, int(run), zero, out);
                break;
            case 'M':
                // Needs a month of 1 or more. The table carries month names only for locales whose
                // date pattern has MMM; elsewhere these offsets lead to an empty text.
                if (run >= 3)
                    out += Text(names.months[(t.month - 1) % 12]);
                else
                    AppendNumber(t.month, int(run), zero, out);
                break;
            case 'y':
                if (run >= 4)
                    AppendNumber(t.year, 4, zero, out);
                else
                    AppendNumber(t.year % 100, 2, zero, out);
                break;
            case 'H':
                AppendNumber(t.hour, int(run), zero, out);
                break;
            case 'h': {
                int hour = t.hour;
                // Hours 0 and 12 both show as 12, and 13 as 1. Without AM/PM in the pattern, "h"
                // keeps the 24-hour value.
                if (twelveHour)
                    hour = hour % 12 == 0 ? 12 : hour % 12;
                AppendNumber(hour, int(run), zero, out);
                break;
            }
            case 'm':
                AppendNumber(t.minute, int(run), zero, out);
                break;
            case 's':
                AppendNumber(t.second, int(run), zero, out);
                break;
            case 'A':
                out += Text(t.hour < 12 ? names.am : names.pm);
                // "AP" is one token of two different letters, so the run counted only the A;
                // widening it keeps the P from being copied as text.
                if (i + 1 < pattern.size() && pattern[i + 1] == 'P')
                    run = 2;
                break;
            // Separators and other characters pass through unchanged. Working by bytes is fine for
            // multi-byte UTF-8, whose bytes never equal an ASCII token letter.
            default:
                out.append(pattern.substr(i, run));
                break;
        }
        i += run;
    }
}

// An unset variable gives an empty view, as getenv's null may not be made into one. The view
// points into the environment itself, so it must be used before a variable is changed.
std::string_view Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

}  // namespace

LocalTime LocalTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm counts years from 1900 and months from 0, while LocalTime holds the full year and 1-12.
    // The values follow the order of LocalTime's fields.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string LocaleDateTimeText(const LocalTime& time, std::string_view timeLocale,
                               std::string_view numericLocale) {
    const LocaleFormats& dates = Resolve(timeLocale);
    const LocaleFormats& numbers = Resolve(numericLocale);
    std::string out;
    // The date is wholly the date locale's; the time takes its format and AM/PM texts from
    // there and its digits from the number locale.
    Format(Text(dates.datePattern), time, dates, DecodeFirst(Text(dates.zero)), out);
    out += ' ';
    Format(Text(dates.timePattern), time, dates, DecodeFirst(Text(numbers.zero)), out);
    return out;
}

std::string LocaleDateTimeText(const LocalTime& time) {
    // An empty variable counts as unset; without LANG the locale is C.
    std::string_view all = Env("LC_ALL");
    std::string_view lang = Env("LANG");
    if (lang.empty())
        lang = "C";
    // A non-empty LC_ALL overrides both categories. With LC_ALL empty, LC_TIME=de_DE.UTF-8,
    // LC_NUMERIC unset and LANG=en_US.UTF-8, the formats are those of de_DE and the time's digits
    // those of en_US.
    std::string_view dates = all.empty() ? Env("LC_TIME") : all;
    std::string_view numbers = all.empty() ? Env("LC_NUMERIC") : all;
    return LocaleDateTimeText(time, dates.empty() ? lang : dates, numbers.empty() ? lang : numbers);
}

}  // namespace vellicor::platform
