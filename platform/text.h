#pragma once
// Text routines over 8-bit byte strings: names are kept byte for byte, invalid UTF-8 included.
#include <string>
#include <string_view>

namespace vellicor::platform {

// Sets the C library's locale from the environment once per process (LC_ALL, LC_COLLATE,
// LC_NUMERIC, LC_CTYPE, TZ). Every program entry point calls it before any listing work.
void InitLocale();

// Appends code point `cp` in UTF-8.
void AppendUtf8(char32_t cp, std::string& out);

// Removes every leading and trailing byte with a code of 32 or less.
std::string Trim(std::string_view text);

// Lower-cases by Unicode rules where the text is valid UTF-8; other bytes stay unchanged.
std::string AnsiLowerCase(std::string_view text);

// 1-based position of the first exact occurrence of `needle` in `text`; 0 when absent.
// An empty needle is never found.
std::size_t AnsiPos(std::string_view needle, std::string_view text);

// Replaces every occurrence of `from` by `to` in one left-to-right pass (replacements are not
// scanned again).
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// The decimal point of the user's numeric locale (LC_NUMERIC).
const std::string& DecimalSeparator();

// A key whose byte order sorts texts case-insensitively: the locale collation (LC_COLLATE) of
// the lower-cased text. Equal keys are ordered by the real bytes by the caller.
std::string CollationKey(std::string_view text);

// True when the collation is the byte order of the lower-cased texts (the C and C.UTF-8
// locales), so a key is the lower-cased text itself.
bool CollationIsByteOrder();

// The name as it may appear in a listing line: control bytes (0x00-0x1F, 0x7F) become '?', so
// one entry is always one line.
std::string ListingSafeName(std::string_view name);
// Whether ListingSafeName would change the text.
bool HasControlBytes(std::string_view text);

}  // namespace vellicor::platform
