// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "listing/name_filter.h"

namespace vellicor {
namespace {

// Checks the file name filter from the bottom up, with tables of inputs and expected answers.
// First comes the match of one pattern against one text, then the cut that takes folder and
// extension off a name, then the whole decision for a file, which draws on type switches, a free
// list of types and a list of name patterns. The later rows lean on the earlier rules, so when
// several tests fail, the first is the one to read first.
TEST(MatchPart, Rules) {
    const struct {
        const char* pattern;
        const char* text;
        bool wholeword, caseSensitive, match;
    } cases[] = {
        {"port", "report", false, false, true},  // anywhere
        {"rep*", "report", false, false, true},  // leading segment anchored
        {"rep*", "prep", false, false, false},
        {"*port", "passport_report", false, false, true},  // anchored at the end
        {"*port", "portable", false, false, false},
        {"r*t", "rotation", false, false, true},  // last segment anywhere after
        {"a*b", "a1b2", false, false, true},
        {"a**b", "a1b2", false, false, false},  // two stars side by side
        {"*a*b", "xa1b", false, false, true},
        {"*a**b", "xa1b", false, false, false},
        {"a*b*", "a1b2", false, false, true},  // star last: match once the segment is found
        {"a*b*c", "a1b2", false, false, false},
        {"*", "", false, false, true},
        {".*", "", false, false, true},
        {"", "", false, false, true},    // equal
        {"", "x", false, false, false},  // the empty text is never found
        {"REP", "report", false, false, true},
        {"REP", "report", false, true, false},
        {"readme", "README", true, false, true},
        {"readme", "readme2", true, false, false},
        {"*", "anything", true, false, false},  // whole words: no wildcard
        {"Ä", "bär", false, false, true},
    };
    // The rows differ in one detail from a neighbour where they can: "a*b" is found in "a1b2", but
    // "a*b*c" is not, as no c follows the b.
    for (const auto& c : cases) {
        EXPECT_EQ(MatchPart(c.pattern, c.text, {c.wholeword, c.caseSensitive}), c.match)
            << c.pattern << " ~ " << c.text << " ww=" << c.wholeword << " cs=" << c.caseSensitive;
    }
}

TEST(NamePart, CutsTheLastExtensionWithoutLookingAtTheDisk) {
    EXPECT_EQ(NamePart(""), "");
    EXPECT_EQ(NamePart("readme.doc"), "readme");
    // Only the last dot counts, so one extension goes and "archive.tar" keeps its own.
    EXPECT_EQ(NamePart("archive.tar.gz"), "archive.tar");
    EXPECT_EQ(NamePart("Makefile"), "Makefile");
    // The only dot is the first character, so nothing is left before it.
    EXPECT_EQ(NamePart(".htaccess"), "");
    // The folders must go before the extension is looked for; cutting at the last dot of the whole
    // text would leave "x".
    EXPECT_EQ(NamePart("dir/x.y/file"), "file");
    // A folder of this name in the current folder changes nothing.
    EXPECT_EQ(NamePart("."), "");
}

// One file name with the settings to judge it by; `otherTypes` stands apart from `values` because
// it is handed over in the run state, not in the options.
struct WantedCase {
    const char* name;
    RunOptionValues values;
    const char* otherTypes;
    bool wanted;
};

// Starts from the default values and lets the caller change a few, so a row names only what
// matters to it. A plain function pointer is enough, as the lambdas capture nothing.
RunOptionValues With(void (*set)(RunOptionValues&)) {
    RunOptionValues v;
    set(v);
    return v;
}

TEST(IsWantedFile, TypesAndNames) {
    const WantedCase cases[] = {
        {"Photo.JPG", With([](RunOptionValues& v) { v.Imagefile = true; }), "", true},
        {"Photo.JPG", With([](RunOptionValues& v) {
             v.Imagefile = true;
             // The type still matches "JPG" with this switch on: Case does not reach the
             // comparison of types.
             v.Case = true;
         }),
         "", true},
        {"Photo.JPG", {}, "jpg", true},
        {"Photo.JPG", With([](RunOptionValues& v) { v.Mediafile = true; }), "", false},
        {"clip.rmvb", With([](RunOptionValues& v) { v.Mediafile = true; }), "", true},
        {"clip.rm", With([](RunOptionValues& v) { v.Mediafile = true; }), "", true},
        {"clip.m", With([](RunOptionValues& v) { v.Mediafile = true; }), "", false},  // whole items
        {"archive.tar.gz", {}, "tar.gz", false},
        {"archive.tar.gz", {}, "gz", true},
        {"Makefile", With([](RunOptionValues& v) { v.Programfile = true; }), "", false},
        {"a.", {}, ";", false},  // an extension of one character is never a type
        {"Makefile", With([](RunOptionValues& v) { v.Inputname = "make"; }), "", true},
        {"readme.doc", With([](RunOptionValues& v) { v.Inputname = "doc"; }), "", false},
        {"readme.doc", With([](RunOptionValues& v) { v.Inputname = "*.doc"; }), "", true},
        {"Makefile", With([](RunOptionValues& v) { v.Inputname = "*.*"; }), "", true},
        {"Report.txt", With([](RunOptionValues& v) { v.Inputname = "rep"; }), "", true},
        {"Report.txt", With([](RunOptionValues& v) {
             v.Inputname = "rep";
             // The name and pattern of the row before, so the changed answer comes from Case
             // alone.
             v.Case = true;
         }),
         "", false},
        {"README.txt", With([](RunOptionValues& v) {
             v.Inputname = "readme";
             // The pattern equals the name without its extension, apart from case, and that is
             // enough for a whole-word match.
             v.Wholeword = true;
         }),
         "", true},
        {"readme2.txt", With([](RunOptionValues& v) {
             v.Inputname = "readme";
             v.Wholeword = true;
         }),
         "", false},
        {"a.txt", With([](RunOptionValues& v) {
             v.Inputname = "*.txt";
             // The star is an ordinary character under whole words, so this pattern no longer
             // finds "a.txt".
             v.Wholeword = true;
         }),
         "", false},
        {"a1b2.txt", With([](RunOptionValues& v) { v.Inputname = "a*b"; }), "", true},
        {".htaccess", With([](RunOptionValues& v) { v.Inputname = "zzz;"; }), "", true},
        {"notes.txt", With([](RunOptionValues& v) { v.Inputname = "zzz;"; }), "", false},
        {"y.txt", With([](RunOptionValues& v) { v.Inputname = "x;y"; }), "", true},
        {"y.txt", With([](RunOptionValues& v) { v.Inputname = "y;x"; }), "", true},
    };
    for (const auto& c : cases) {
        // Options and state are made anew for each row, so no row can depend on an earlier one.
        PlainRunOptions o(c.values);
        RunState st;
        st.OtherTypes = c.otherTypes;
        EXPECT_EQ(IsWantedFile(c.name, o, st), c.wanted)
            << c.name << " names=" << c.values.Inputname << " other=" << c.otherTypes;
    }
}

}  // namespace
}  // namespace vellicor
