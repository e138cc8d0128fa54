// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text routines over 8-bit byte strings: names are kept byte for byte, invalid UTF-8 included.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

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

// `text` with each "%1" to "%9" replaced by that argument (the first, ... the ninth), in one
// pass and byte for byte; a number without its argument stays as it is. For messages whose
// wording is translated and whose arguments are names the user gave, which need not be UTF-8.
std::string FillIn(std::string_view text, std::initializer_list<std::string_view> args);
std::string FillIn(std::string_view text, const std::vector<std::string>& args);

// Marks an English text of the engine that the window shows, for the translation tools (lupdate
// reads it as QT_TRANSLATE_NOOP). The engine links no Qt and keeps its texts English; the window
// looks the text up in `context` when it shows it.
#define VELLICOR_TRANSLATE_NOOP(context, text) text

// A message for the user: an English template marked with VELLICOR_TRANSLATE_NOOP in `context`,
// and the arguments for its %1, %2, ... The window shows it translated; vellicor-cli shows
// English().
struct Message {
    const char* context = nullptr;
    const char* text = nullptr;  // nullptr: no message
    std::vector<std::string> args;

    explicit operator bool() const { return text != nullptr; }
    std::string English() const { return text ? FillIn(text, args) : std::string(); }
};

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
