// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The generated character and locale tables (made at build time from QtCore by
// make_text_tables), for the engine's own lower-casing and locale dates without QtCore.
#include <cstdint>

namespace vellicor::platform::tables {

struct LowerPair {
    char32_t from;
    char32_t to;
};

// Offsets into kLocaleTexts.
struct LocaleFormats {
    uint32_t datePattern;  // the short date format
    uint32_t timePattern;  // the long time format without the zone name
    uint32_t am;           // the AM/PM texts, upper-cased as the "AP" token writes them
    uint32_t pm;
    uint32_t zero;        // the zero digit; the other digits follow it
    uint32_t months[12];  // short month names, where the date format shows one
};

struct LocaleKey {
    char name[12];  // "de", "de_AT", "C", ... (sorted by bytes)
    int formats;    // index into kLocaleFormats
};

#include "platform/text_tables.inc"

}  // namespace vellicor::platform::tables
