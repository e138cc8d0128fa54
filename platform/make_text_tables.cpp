// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time generator of the character and locale tables that let the listing engine run
// without QtCore: Unicode lower-casing as QChar::toLower gives it, and for every locale name the
// short date format, the long time format (without its zone name), the AM/PM texts, the zero
// digit and the short month names, as QLocale gives them. The tables are made from the QtCore
// the program is built with, so a listing's header and its case-blind matching stay exactly
// what QtCore made of them.
//
//   make_text_tables OUTPUT.inc
//
// The locale keys are what the engine finds in LC_ALL/LC_TIME/LC_NUMERIC/LANG with the codeset
// and modifier taken off: a language code (every code QtCore knows for each language) and a
// language with a territory where that differs from the language alone.
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct LocaleRecord {
    std::string datePattern;
    std::string timePattern;
    std::string am;
    std::string pm;
    std::string zero;
    std::vector<std::string> months;  // short month names, used by MMM
    bool operator<(const LocaleRecord& o) const {
        return std::tie(datePattern, timePattern, am, pm, zero, months) <
               std::tie(o.datePattern, o.timePattern, o.am, o.pm, o.zero, o.months);
    }
};

std::string Utf8(const QString& s) {
    return s.toUtf8().toStdString();
}

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "make_text_tables: %s\n", why.c_str());
    std::exit(1);
}

// The tokens the engine's formatter knows; anything else outside quotes must be a non-letter,
// or the build stops here rather than the header coming out different.
void CheckPattern(const QString& pattern, const QString& where) {
    static const QSet<QString> known = {"d",  "dd", "M",  "MM", "MMM", "yy", "yyyy", "H",
                                        "HH", "h",  "hh", "m",  "mm",  "s",  "ss",   "AP"};
    for (qsizetype i = 0; i < pattern.size();) {
        QChar c = pattern[i];
        if (c == QLatin1Char('\'')) {
            qsizetype end = pattern.indexOf(QLatin1Char('\''), i + 1);
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        if (!c.isLetter() || c.unicode() > 0x7F) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < pattern.size() && pattern[j] == c)
            ++j;
        QString token = pattern.mid(i, j - i);
        if (c == QLatin1Char('A') && j < pattern.size() && pattern[j] == QLatin1Char('P')) {
            token = QStringLiteral("AP");
            ++j;
        }
        // Other letters QtCore writes as they stand.
        static const QString tokenLetters = QStringLiteral("dMyHhmsztaA");
        if (tokenLetters.contains(c) && !known.contains(token))
            Fail("unknown token '" + Utf8(token) + "' in '" + Utf8(pattern) + "' of " +
                 Utf8(where));
        i = j;
    }
}

LocaleRecord RecordOf(const QLocale& locale) {
    LocaleRecord r;
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // The long time format without the time-zone name it may carry, as the header shows it.
    QString time = locale.timeFormat(QLocale::LongFormat);
    time.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b\\s*")));
    time = time.trimmed();
    if (!time.contains(QLatin1Char('s')))
        time = QStringLiteral("HH:mm:ss");
    CheckPattern(date, locale.name());
    CheckPattern(time, locale.name());
    r.datePattern = Utf8(date);
    r.timePattern = Utf8(time);
    r.am = Utf8(locale.amText().toUpper());
    r.pm = Utf8(locale.pmText().toUpper());
    r.zero = Utf8(locale.zeroDigit());
    if (date.contains(QLatin1String("MMM")))
        for (int m = 1; m <= 12; ++m)
            r.months.push_back(Utf8(locale.monthName(m, QLocale::ShortFormat)));
    return r;
}

std::string CString(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\' || c == '?' || c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        Fail("usage: make_text_tables OUTPUT.inc");

    // Lower-casing: every code point that QChar::toLower changes.
    std::vector<std::pair<char32_t, char32_t>> lower;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        char32_t to = QChar::toLower(cp);
        if (to != cp)
            lower.emplace_back(cp, to);
    }

    // Locales: the records by the keys that reach them.
    std::map<LocaleRecord, int> recordIndex;
    std::vector<const LocaleRecord*> records;
    std::map<std::string, int> keys;
    auto indexOf = [&](const LocaleRecord& r) {
        auto [it, added] = recordIndex.emplace(r, int(records.size()));
        if (added)
            records.push_back(&it->first);
        return it->second;
    };
    const int cIndex = indexOf(RecordOf(QLocale::c()));
    std::vector<QString> territories;
    for (int t = 1; t <= int(QLocale::LastTerritory); ++t) {
        QString code = QLocale::territoryToCode(QLocale::Territory(t));
        if (!code.isEmpty())
            territories.push_back(code);
    }
    for (int l = 2; l <= int(QLocale::LastLanguage); ++l) {
        auto language = QLocale::Language(l);
        std::set<QString> codes;
        for (auto type : {QLocale::ISO639Part1, QLocale::ISO639Part2B, QLocale::ISO639Part2T,
                          QLocale::ISO639Part3}) {
            QString code = QLocale::languageToCode(language, type);
            if (!code.isEmpty())
                codes.insert(code);
        }
        for (const QString& code : codes) {
            QLocale alone(code);
            const int aloneIndex = indexOf(RecordOf(alone));
            keys[Utf8(code)] = aloneIndex;
            for (const QString& territory : territories) {
                const int index = indexOf(RecordOf(QLocale(code + QLatin1Char('_') + territory)));
                if (index != aloneIndex)
                    keys[Utf8(code + QLatin1Char('_') + territory)] = index;
            }
        }
    }
    keys["C"] = cIndex;
    keys["POSIX"] = indexOf(RecordOf(QLocale(QStringLiteral("POSIX"))));

    FILE* out = std::fopen(argv[1], "w");
    if (!out)
        Fail(std::string("Cannot create file \"") + argv[1] + "\": " + std::strerror(errno));
    std::fprintf(out, "// Generated by make_text_tables from QtCore %s; do not edit.\n",
                 qVersion());
    std::fprintf(out, "// clang-format off\n");
    std::fprintf(out, "inline constexpr LowerPair kLowerPairs[] = {\n");
    for (auto [from, to] : lower)
        std::fprintf(out, "{0x%X,0x%X},\n", unsigned(from), unsigned(to));
    std::fprintf(out, "};\n");

    // One blob of texts with offsets, so the tables need no relocation at start-up.
    std::string blob;
    std::map<std::string, unsigned> offsets;
    auto place = [&](const std::string& text) {
        auto it = offsets.find(text);
        if (it != offsets.end())
            return it->second;
        unsigned at = unsigned(blob.size());
        blob += text;
        blob += '\0';
        offsets.emplace(text, at);
        return at;
    };
    std::vector<std::vector<unsigned>> fields;
    for (const LocaleRecord* r : records) {
        std::vector<unsigned> f = {place(r->datePattern), place(r->timePattern), place(r->am),
                                   place(r->pm), place(r->zero)};
        for (int m = 0; m < 12; ++m)
            f.push_back(r->months.empty() ? place("") : place(r->months[m]));
        fields.push_back(f);
    }
    std::fprintf(out, "inline constexpr char kLocaleTexts[] =\n");
    for (size_t i = 0; i < blob.size(); i += 96)
        std::fprintf(out, "%s\n", CString(blob.substr(i, 96)).c_str());
    std::fprintf(out, ";\n");
    std::fprintf(out, "inline constexpr LocaleFormats kLocaleFormats[] = {\n");
    for (const auto& f : fields) {
        std::fprintf(out, "{%u,%u,%u,%u,%u,{", f[0], f[1], f[2], f[3], f[4]);
        for (int m = 0; m < 12; ++m)
            std::fprintf(out, "%u%s", f[5 + m], m < 11 ? "," : "");
        std::fprintf(out, "}},\n");
    }
    std::fprintf(out, "};\n");
    std::fprintf(out, "inline constexpr LocaleKey kLocaleKeys[] = {\n");
    for (const auto& [key, index] : keys) {
        if (key.size() >= 12)
            Fail("locale key too long: " + key);
        std::fprintf(out, "{%s,%d},\n", CString(key).c_str(), index);
    }
    std::fprintf(out, "};\n");
    std::fprintf(out, "inline constexpr int kCLocaleFormats = %d;\n", cIndex);
    std::fprintf(out, "// clang-format on\n");
    if (std::fclose(out) != 0)
        Fail(std::string("Cannot write file \"") + argv[1] + "\": " + std::strerror(errno));
    return 0;
}
