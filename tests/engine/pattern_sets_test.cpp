// SPDX-License-Identifier: GPL-3.0-or-later
// The pattern sets made once for a run (name patterns, exclusion patterns) must answer exactly
// as trying each pattern in turn: random lists of patterns and random names, every switch.
#include <gtest/gtest.h>

#include <clocale>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "listing/name_filter.h"
#include "run/exclude_patterns.h"

namespace vellicor {
namespace {

class Random {
  public:
    explicit Random(unsigned start) : engine_(start) {}
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
    template <std::size_t N>
    std::string Join(const char* const (&pieces)[N], int low, int high) {
        std::string text;
        for (int i = Pick(low, high); i > 0; --i)
            text += pieces[Pick(0, N - 1)];
        return text;
    }

  private:
    std::mt19937 engine_;
};

// Bytes that the rules treat apart (a file name has no "/"): case, a dot, a star, letters of two
// bytes whose lower case differs, a byte that is no UTF-8.
const char* const kNameBytes[] = {"a",        "b",        "A", "B",    ".",  ".", "x",
                                  "\xC3\xA4", "\xC3\x84", "*", "\xFF", "ab", "ba"};

TEST(NamePatterns, SameAnswersAsEachPatternInTurn) {
    Random random(17);
    const char* const pieces[] = {"a", "b",        "A",        "ab", ".",  ".",  "*",   "*",
                                  "x", "\xC3\xA4", "\xC3\x84", "/",  ".*", "*.", "\xFF"};
    int matched = 0;
    int compared = 0;
    for (int list = 0; list < 1500; ++list) {
        std::string patterns;
        for (int i = random.Pick(1, 8); i > 0; --i) {
            if (!patterns.empty() || random.Pick(0, 9) == 0)
                patterns += ';';
            patterns += random.Join(pieces, 0, 5);
        }
        for (int sw = 0; sw < 4; ++sw) {
            const MatchSwitches switches{(sw & 1) != 0, (sw & 2) != 0};
            const NamePatterns set(patterns, switches);
            for (int n = 0; n < 20; ++n) {
                const std::string name = random.Join(kNameBytes, 1, 6);
                const bool expected = MatchNameList(patterns, name, switches);
                ASSERT_EQ(set.Matches(name), expected)
                    << "patterns \"" << patterns << "\" name \"" << name << "\" whole words "
                    << switches.Wholeword << " case " << switches.Case;
                matched += expected;
                ++compared;
            }
        }
    }
    // Both answers come up often enough for the comparison to mean something.
    EXPECT_GT(matched, compared / 10);
    EXPECT_LT(matched, compared - compared / 10);
}

TEST(NamePatterns, TheWalkRemakesThemWhenThePatternsChange) {
    const NamePatterns made("*.txt;rep*", {false, false});
    EXPECT_TRUE(made.MadeFrom("*.txt;rep*", {false, false}));
    EXPECT_FALSE(made.MadeFrom("*.txt", {false, false}));
    EXPECT_FALSE(made.MadeFrom("*.txt;rep*", {false, true}));
    EXPECT_FALSE(made.MadeFrom("*.txt;rep*", {true, false}));
    EXPECT_FALSE(NamePatterns().Made());
}

// The locale's character type for one test (fnmatch reads characters by it).
class CharacterTypes {
  public:
    explicit CharacterTypes(const char* name) : before_(std::setlocale(LC_CTYPE, nullptr)) {
        ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~CharacterTypes() { std::setlocale(LC_CTYPE, before_.c_str()); }
    bool ok() const { return ok_; }

  private:
    std::string before_;
    bool ok_ = false;
};

TEST(ExcludePatternSets, SameAnswersAsEachPatternInTurn) {
    // A letter whose lower case is ASCII ("K", KELVIN SIGN), one whose lower case is two bytes
    // shorter or longer ("İ"), bytes that are no UTF-8.
    const char* const names[] = {
        "a", "b",        "A", "B",    ".", "txt", "TXT", "\xC3\xA4", "\xC3\x84", "\xE2\x84\xAA",
        "k", "\xC4\xB0", "i", "\xFF", "?", "-"};
    const char* const pieces[] = {"a", "b", "A",    ".",    "txt",      "*",
                                  "*", "?", "[ab]", "[!a]", "\xC3\xA4", "\xC3\x84",
                                  "k", "K", "i",    "\\*",  "\xFF"};
    for (const char* locale : {"C.UTF-8", "C"}) {
        CharacterTypes types(locale);
        ASSERT_TRUE(types.ok()) << locale;
        Random random(29);
        int matched = 0;
        int compared = 0;
        for (int list = 0; list < 1500; ++list) {
            std::string text;
            for (int i = random.Pick(1, 8); i > 0; --i) {
                std::string pattern = random.Join(pieces, 1, 4);
                // Mostly the shapes the sets take: "*text", "text*", whole names.
                switch (random.Pick(0, 3)) {
                    case 0:
                        pattern = "*" + pattern;
                        break;
                    case 1:
                        pattern += "*";
                        break;
                    default:
                        break;
                }
                text += pattern + ";";
            }
            for (bool caseSensitive : {false, true}) {
                std::string error;
                const ExcludePatterns set = ExcludePatterns::Parse(text, caseSensitive, error);
                ASSERT_TRUE(error.empty()) << text << ": " << error;
                for (int n = 0; n < 20; ++n) {
                    const std::string name = random.Join(names, 1, 5);
                    const bool expected = set.MatchesOneByOne(name);
                    ASSERT_EQ(set.Matches(name), expected)
                        << locale << " patterns \"" << text << "\" name \"" << name << "\" case "
                        << caseSensitive;
                    matched += expected;
                    ++compared;
                }
            }
        }
        EXPECT_GT(matched, compared / 20) << locale;
        EXPECT_LT(matched, compared - compared / 20) << locale;
    }
}

// Many stars against a long name: the right answer (the benchmark bench/listing/patterns times
// them).
TEST(PatternSets, ManyStarsAgainstALongName) {
    const std::string as(60, 'a');
    struct Case {
        std::string patterns, name;
        bool match;
    };
    const Case names[] = {
        {"*a*a*a*a*a*a*b", as, false},
        {"*a*a*a*a*a*a*b", as + "b", true},
        {"a*a*a*a*a*a*b*", as, false},
        {"a*a*a*a*a*a*a*", as, true},
    };
    for (const Case& c : names) {
        for (bool caseSensitive : {false, true}) {
            const MatchSwitches sw{false, caseSensitive};
            EXPECT_EQ(NamePatterns(c.patterns, sw).Matches(c.name), c.match) << c.patterns;
            EXPECT_EQ(MatchNameList(c.patterns, c.name, sw), c.match) << c.patterns;
            std::string error;
            const ExcludePatterns exclude =
                ExcludePatterns::Parse(c.patterns, caseSensitive, error);
            EXPECT_EQ(exclude.Matches(c.name), c.match) << c.patterns;
        }
    }
    std::string error;
    EXPECT_FALSE(
        ExcludePatterns::Parse("*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?"
                               "*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?",
                               true, error)
            .Matches(as));
    EXPECT_TRUE(ExcludePatterns::Parse("*[a]*[a]*[a]*[a]*[a]*[a]", true, error).Matches(as));
}

}  // namespace
}  // namespace vellicor
