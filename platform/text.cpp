// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>

#include "platform/text_tables.h"

namespace vellicor::platform {
namespace {

// Unicode's simple lower-case mapping, as QtCore has it (the table is made from QtCore).
char32_t SimpleLower(char32_t cp) {
    const auto* begin = std::begin(tables::kLowerPairs);
    const auto* end = std::end(tables::kLowerPairs);
    // The search needs kLowerPairs in ascending order of `from`. It yields the first pair not
    // below `cp`, so the equality test after it tells a hit from a mere neighbour; a code point
    // without a pair maps to itself.
    const auto* it = std::lower_bound(
        begin, end, cp, [](const tables::LowerPair& p, char32_t c) { return p.from < c; });
    return (it != end && it->from == cp) ? it->to : cp;
}

bool IsByteOrderCollation() {
    // A null second argument only asks for the current name and changes nothing.
    const char* name = std::setlocale(LC_COLLATE, nullptr);
    if (!name)
        return true;
    return std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
           std::strcmp(name, "C.UTF-8") == 0 || std::strcmp(name, "C.utf8") == 0;
}

// Decodes one UTF-8 sequence at `p`; gives its length, or 0 when it is not valid UTF-8.
std::size_t DecodeUtf8(const unsigned char* p, std::size_t left, char32_t& cp) {
    unsigned char b = p[0];
    std::size_t len;
    // The smallest code point that needs this many bytes. The check after the loop uses it to
    // reject overlong forms: C0 80 decodes to 0, which is below 0x80.
    char32_t min;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Tested before the loop so that a sequence cut off by the end of the text is not read past
    // it.
    if (left < len)
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC takes `cp` from 2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Surrogates are refused as well. `cp` has been written by now even when the result is 0, so a
    // caller must test the length before using it.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

}  // namespace

void InitLocale() {
    static std::once_flag once;
    std::call_once(once, [] {
        // setlocale returns null and leaves the locale as it was when the environment names one
        // that is not installed, hence the second call.
        if (!std::setlocale(LC_ALL, ""))
            std::setlocale(LC_ALL, "C.UTF-8");
        tzset();
    });
}

// The lead byte holds the top bits and each later byte six more: 0xE9 becomes C3 A9. `cp` must be
// at most 0x10FFFF.
void AppendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string Trim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    // Where char is signed, bytes from 0x80 up are negative and would pass as <= 32 without the
    // cast, so UTF-8 letters at the edges would be cut off.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string AnsiLowerCase(std::string_view text) {
    std::string out(text);
    // Pure ASCII text is finished in this one pass. The first byte from 0x80 up ends it, and the
    // work starts again from `text`, not from the half-changed copy.
    bool ascii = true;
    for (char& c : out) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) {
            ascii = false;
            break;
        }
        if (b >= 'A' && b <= 'Z')
            c = static_cast<char>(b + 32);
    }
    if (ascii)
        return out;
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0, n = text.size();
    while (i < n) {
        unsigned char b = p[i];
        if (b < 0x80) {
            out += (b >= 'A' && b <= 'Z') ? char(b + 32) : char(b);
            ++i;
            continue;
        }
        char32_t cp;
        std::size_t len = DecodeUtf8(p + i, n - i, cp);
        if (len == 0) {
            // An invalid byte is copied as it is and only that byte is skipped, so decoding picks
            // up again at the next one.
            out += char(b);
            ++i;
            continue;
        }
        // The lower-case form can take a different number of bytes, so `out` may differ in length
        // from `text`.
        AppendUtf8(SimpleLower(cp), out);
        i += len;
    }
    return out;
}

std::size_t AnsiPos(std::string_view needle, std::string_view text) {
    if (needle.empty())
        return 0;
    std::size_t at = text.find(needle);
    return at == std::string_view::npos ? 0 : at + 1;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    // An empty `from` would be found at every position without moving `pos`, and the loop would
    // not end.
    if (from.empty())
        return std::string(text);
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        std::size_t at = text.find(from, pos);
        if (at == std::string_view::npos)
            break;
        out.append(text.substr(pos, at - pos));
        out.append(to);
        pos = at + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

namespace {

template <class Args>
std::string FillInFrom(std::string_view text, const Args& args) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only one digit is read, so "%10" is the first argument followed by "0". A "%" as the
        // last byte is ordinary text.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const auto index = static_cast<std::size_t>(text[i + 1] - '1');
            if (index < args.size()) {
                // Both argument types offer begin(), while initializer_list has no operator[]. The
                // argument goes straight to `out`, so a "%2" inside it is not filled in.
                out.append(args.begin()[index]);
                ++i;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

std::string FillIn(std::string_view text, std::initializer_list<std::string_view> args) {
    return FillInFrom(text, args);
}

std::string FillIn(std::string_view text, const std::vector<std::string>& args) {
    return FillInFrom(text, args);
}

// The value is read once and kept, so InitLocale has to run before the first call; a later change
// of locale is not seen.
const std::string& DecimalSeparator() {
    static const std::string separator = [] {
        const std::lconv* conv = std::localeconv();
        return std::string(conv && conv->decimal_point && *conv->decimal_point ? conv->decimal_point
                                                                               : ".");
    }();
    return separator;
}

// Kept from the first call on, like the decimal separator, so that keys made at different times
// stay comparable.
bool CollationIsByteOrder() {
    static const bool byteOrder = IsByteOrderCollation();
    return byteOrder;
}

std::string CollationKey(std::string_view text) {
    std::string lowered = AnsiLowerCase(text);
    if (CollationIsByteOrder())
        return lowered;
    // strxfrm stops at a NUL byte; names hold none.
    std::size_t need = std::strxfrm(nullptr, lowered.c_str(), 0);
    // strxfrm reports the length without the closing NUL but writes it too: the extra byte makes
    // room for it, and the resize drops it again.
    std::string key(need + 1, '\0');
    std::strxfrm(key.data(), lowered.c_str(), key.size());
    key.resize(need);
    return key;
}

namespace {
bool IsControlByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}
}  // namespace

bool HasControlBytes(std::string_view text) {
    return std::any_of(text.begin(), text.end(), IsControlByte);
}

std::string ListingSafeName(std::string_view name) {
    std::string out(name);
    // Bytes are swapped one for one, so the length stays. Multi-byte UTF-8 characters are
    // untouched, since their bytes are all 0x80 or above.
    std::replace_if(out.begin(), out.end(), IsControlByte, '?');
    return out;
}

}  // namespace vellicor::platform
