// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's lower-casing and locale date text against QtCore, which they replace in the
// listing programs: every code point, every locale QtCore knows, and the environment as the
// system locale reads it.
#include <gtest/gtest.h>

#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/local_time.h"
#include "platform/text.h"
#include "qt_reference_time.h"

namespace vellicor {
namespace {

std::string Utf8(char32_t cp) {
    return QString::fromUcs4(&cp, 1).toUtf8().toStdString();
}

TEST(EngineText, LowerCasingEqualsQtForEveryCodePoint) {
    int differences = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;  // not encodable in UTF-8
        const std::string ours = platform::AnsiLowerCase(Utf8(cp));
        const std::string qt = Utf8(QChar::toLower(cp));
        if (ours != qt && ++differences <= 5)
            ADD_FAILURE() << "U+" << std::hex << unsigned(cp) << ": " << ours << " against " << qt;
    }
    EXPECT_EQ(differences, 0);
}

struct Sample {
    int y, mo, d, h, mi, s;
};
const Sample kSamples[] = {{2008, 8, 1, 9, 5, 7},
                           {2026, 12, 31, 23, 59, 59},
                           {1999, 1, 9, 0, 0, 0},
                           {2010, 10, 10, 12, 30, 1}};

TEST(EngineText, LocaleDateTimeEqualsQtForEveryLocale) {
    std::vector<QString> names = {QStringLiteral("C"), QStringLiteral("POSIX")};
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                          QLocale::AnyTerritory)) {
        names.push_back(locale.name());
        names.push_back(QLocale::languageToCode(locale.language()));
    }
    // Forms the environment may hold: codesets, modifiers, other case and separators, unknown
    // territories and languages.
    for (const char* odd : {"de_DE.UTF-8", "sr_RS@latin", "de_DE.ISO-8859-15@euro", "DE_de",
                            "de-AT", "en_ZZ", "xx_YY", "pt_BR.utf8", "zh_TW.UTF-8", "ast_ES.UTF-8",
                            "C.UTF-8", "ar_EG.UTF-8", "fa_IR", "hi_IN", "ko_KR.euckr", "ja_JP"})
        names.push_back(QString::fromLatin1(odd));
    int differences = 0;
    for (const QString& name : names) {
        const QLocale locale(name);
        for (const Sample& s : kSamples) {
            const std::string qt = test::QtDateTimeText(
                locale, QDateTime(QDate(s.y, s.mo, s.d), QTime(s.h, s.mi, s.s)));
            const std::string key = name.toStdString();
            const std::string ours =
                platform::LocaleDateTimeText({s.y, s.mo, s.d, s.h, s.mi, s.s}, key, key);
            if (ours != qt && ++differences <= 5)
                ADD_FAILURE() << key << ": " << ours << " against " << qt;
        }
    }
    EXPECT_EQ(differences, 0);
}

// The system locale as the environment gives it, QtCore's reading against the engine's, in a
// program of its own per environment (QtCore reads the environment once).
TEST(EngineText, EnvironmentChoosesTheLocaleAsQtDoes) {
    const std::vector<std::string> environments = {
        "",
        "LANG=de_DE.UTF-8",
        "LANG=",
        "LC_ALL=fr_FR.UTF-8 LANG=de_DE.UTF-8",
        "LC_ALL= LC_TIME=en_US.UTF-8 LANG=de_DE.UTF-8",
        "LC_TIME=ja_JP.UTF-8",
        "LC_TIME=ar_EG.UTF-8 LANG=en_US.UTF-8",
        "LC_NUMERIC=ar_EG.UTF-8 LANG=en_US.UTF-8",
        "LC_TIME=en_US.UTF-8 LC_NUMERIC=fa_IR.UTF-8",
        "LC_MESSAGES=ar_EG.UTF-8 LANG=de_DE.UTF-8",
        "LANGUAGE=fr:de LANG=en_GB.UTF-8",
        "LC_ALL=C.UTF-8",
        "LC_ALL=POSIX",
        "LANG=sr_RS@latin",
        "LANG=xx_YY.UTF-8",
        "LANG=ko_KR.UTF-8",
    };
    for (const std::string& environment : environments) {
        const std::string command = "env -i TZ=UTC " + environment + " " + VELLICOR_LOCALE_PROBE;
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr) << command;
        std::string output;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        ASSERT_EQ(pclose(pipe), 0) << command;
        const auto newline = output.find('\n');
        ASSERT_NE(newline, std::string::npos) << command << ": " << output;
        const std::string qt = output.substr(0, newline);
        const std::string ours = output.substr(newline + 1);
        EXPECT_EQ(ours, qt + "\n") << environment;
    }
}

}  // namespace
}  // namespace vellicor
