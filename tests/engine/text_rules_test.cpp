// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "listing/run_frame.h"
#include "listing/size_date_text.h"
#include "listing/text_list.h"
#include "platform/text.h"
#include "run/text_cleanup.h"

namespace vellicor {
namespace {

TEST(SizeText, UnitsRoundingAndBoundaries) {
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0Bytes"},
        {1023, "1023Bytes"},
        {1024, "1KB"},
        {1234, "1.2KB"},
        {1536, "1.5KB"},
        {1792, "1.7KB"},  // halfway in decimal rounds down
        {15000, "14.6KB"},
        {1048575, "1024KB"},  // unit chosen before rounding
        {1048576, "1MB"},
        {2490368, "2.37MB"},  // halfway in decimal rounds down
        {2500000, "2.38MB"},
        {3100000, "2.96MB"},
        {5620000, "5.36MB"},
        {1073741824, "1GB"},
        {5000000000LL, "4.66GB"},
        {1099511627776LL, "1024GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeText(c.bytes, "."), c.text) << c.bytes;
}

TEST(SizeText, UsesTheGivenDecimalSeparator) {
    // The separator appears only where decimals remain, so the whole number 1KB has none.
    EXPECT_EQ(SizeText(1536, ","), "1,5KB");
    EXPECT_EQ(SizeText(2500000, ","), "2,38MB");
    EXPECT_EQ(SizeText(1024, ","), "1KB");
    // The C.UTF-8 locale the tests run in uses a point.
    EXPECT_EQ(SizeText(1536), "1.5KB");
}

std::int64_t LocalSeconds(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    // The tm fields count years from 1900 and months from 0: August 2008 is stored as 108 and 7.
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d;
    tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
    // A negative value lets mktime work out whether daylight saving applies on that date. With 0,
    // a summer time would come out an hour off in zones that have it.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

// The seconds are made from local time and turned back into local time, so the expected texts do
// not depend on the zone the tests run in.
TEST(FileTimeText, LocalTimeWithoutPaddingExceptMinutesAndSeconds) {
    EXPECT_EQ(FileTimeText({LocalSeconds(2008, 8, 1, 9, 5, 7)}), "2008/8/1 9:05:07");
    EXPECT_EQ(FileTimeText({LocalSeconds(2008, 12, 31, 0, 0, 0)}), "2008/12/31 0:00:00");
    EXPECT_EQ(FileTimeText({LocalSeconds(1999, 10, 10, 23, 59, 59)}), "1999/10/10 23:59:59");
}

TEST(FileTimeText, FollowsTheTimeZone) {
    // Without the zone file the C library could not apply the offset, and the expected text would
    // not come out.
    if (access("/usr/share/zoneinfo/Asia/Kolkata", R_OK) != 0)
        GTEST_SKIP() << "no zone data";
    const char* old = std::getenv("TZ");
    // The value is copied before setenv, which may invalidate the pointer that getenv returned.
    std::string saved = old ? old : "";
    setenv("TZ", "Asia/Kolkata", 1);  // UTC+5:30, no daylight saving
    // tzset makes the C library take up the changed TZ; a conversion such as localtime_r need not
    // do so by itself.
    tzset();
    // Second 0 is midnight UTC on 1 January 1970, which is 5:30 in this zone.
    std::string text = FileTimeText({0});
    setenv("TZ", saved.c_str(), 1);
    tzset();
    EXPECT_EQ(text, "1970/1/1 5:30:00");
}

// Length decides, not value: an empty text is not made into zeros, and a longer one is not cut.
TEST(TwoDigits, PadsOnlySingleCharacters) {
    EXPECT_EQ(TwoDigits("7"), "07");
    EXPECT_EQ(TwoDigits("12"), "12");
    EXPECT_EQ(TwoDigits(""), "");
    EXPECT_EQ(TwoDigits("123"), "123");
}

// Commas become semicolons, then runs of semicolons shrink to one, and only then do spaces beside
// a semicolon go. So "x ; ,; y" turns into "x ; ;; y", then "x ; ; y", then "x;;y"; the pair that
// the last step brings together is not shrunk again.
TEST(TextCleanup, StepsInOrder) {
    const struct {
        // The target chooses which other runs shrink: dots for OtherTypes, stars for FileName. The
        // other character is left as typed.
        CleanupTarget target;
        // A std::string, because some rows are built with runs of 30000 characters. Such a run
        // must vanish or shrink to one however long it is, which a fixed number of halving passes
        // would not ensure.
        std::string in;
        std::string out;
    } cases[] = {
        {CleanupTarget::OtherTypes, "jpg , png", "jpg;png"},
        {CleanupTarget::OtherTypes, "jpg,,,png", "jpg;png"},
        {CleanupTarget::OtherTypes, "jpg; ;png", "jpg;;png"},  // a pair that reappears stays
        {CleanupTarget::OtherTypes, "a...b", "a.b"},
        {CleanupTarget::OtherTypes, "a***b", "a***b"},
        {CleanupTarget::OtherTypes, ";JPG;", ";JPG;"},
        {CleanupTarget::FileName, "a***b", "a*b"},
        {CleanupTarget::FileName, "a...b", "a...b"},
        {CleanupTarget::FileName, "x ,  y", "x;y"},
        {CleanupTarget::FileName, "rep*;;;;;doc", "rep*;doc"},
        {CleanupTarget::OtherTypes, "a" + std::string(30000, ' ') + ";b", "a;b"},
        {CleanupTarget::OtherTypes, "a;" + std::string(30000, ' ') + "b", "a;b"},
        {CleanupTarget::OtherTypes, "a" + std::string(30000, ';') + "b", "a;b"},
        {CleanupTarget::FileName, "a" + std::string(30000, '*') + "b", "a*b"},
        {CleanupTarget::OtherTypes, "x ; ,; y", "x;;y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextCleanup(c.target, c.in), c.out) << c.in;
}

TEST(TextCleanup, WritesEachStepsResultBackIntoTheBox) {
    std::string box = "a,,,b";
    std::vector<std::string> writes;
    // The first function hands out whatever the second last stored, as a text box would.
    TextCleanup(
        CleanupTarget::OtherTypes, [&] { return box; },
        [&](const std::string& t) {
            writes.push_back(t);
            box = t;
        });
    // Two writes are expected: commas to semicolons, then the run of three to one. The steps that
    // find nothing to change add none.
    EXPECT_EQ(box, "a;b");
    EXPECT_EQ(writes, (std::vector<std::string>{"a;;;b", "a;b"}));
}

// Both texts are blank and no type is ticked, so there is no filter. The trimmed texts go back
// into the options, while OtherTypes keeps its former value.
TEST(PrepareRunState, NoFilterTrimsAndLeavesOtherTypes) {
    PlainRunOptions o;
    o.values.Inputtype = "  \t ";
    o.values.Inputname = " ";
    o.values.Foldermark = -1;
    RunState st;
    st.OtherTypes = "old";
    PrepareRunState(o, st);
    EXPECT_TRUE(st.NoFilter);
    EXPECT_EQ(o.values.Inputtype, "");
    EXPECT_EQ(o.values.Inputname, "");
    EXPECT_EQ(st.OtherTypes, "old");
    EXPECT_EQ(st.MarkOpen, "");
    EXPECT_EQ(st.MarkClose, "");
}

TEST(PrepareRunState, TidiesBothTextsAndLowersOtherTypesOnly) {
    PlainRunOptions o;
    // The outer spaces are trimmed, the comma with its spaces becomes a semicolon, and the two
    // dots become one: "JPG;Png.". Only the copy in the run's state is put in lower case.
    o.values.Inputtype = " JPG , Png.. ";
    o.values.Inputname = "Rep** , x";
    o.values.Foldermark = 2;
    RunState st;
    PrepareRunState(o, st);
    EXPECT_FALSE(st.NoFilter);
    EXPECT_EQ(o.values.Inputtype, "JPG;Png.");
    EXPECT_EQ(st.OtherTypes, "jpg;png.");
    EXPECT_EQ(o.values.Inputname, "Rep*;x");
    EXPECT_EQ(st.MarkOpen, "{");
    EXPECT_EQ(st.MarkClose, "}");
}

TEST(PrepareRunState, EmptyOtherTypesEmptiesTheDerivedText) {
    PlainRunOptions o;
    // One ticked type is enough to make a filter, even with both texts empty. OtherTypes is then
    // derived anew, so the stale text must go, unlike in a run without a filter.
    o.values.Imagefile = true;
    RunState st;
    st.OtherTypes = "stale";
    PrepareRunState(o, st);
    EXPECT_FALSE(st.NoFilter);
    EXPECT_EQ(st.OtherTypes, "");
}

TEST(FolderMarks, EveryIndex) {
    const struct {
        int index;
        const char* open;
        const char* close;
    } cases[] = {{0, "[", "]"}, {1, "<", ">"}, {2, "{", "}"},
                 {3, "", ""},   {-1, "", ""},  {7, "", ""}};
    for (const auto& c : cases) {
        // Starting from "x" shows that an index without marks clears both texts instead of leaving
        // them alone.
        std::string open = "x", close = "x";
        FolderMarks(c.index, open, close);
        EXPECT_EQ(open, c.open);
        EXPECT_EQ(close, c.close);
    }
}

// The typed types come first, in the case they were typed, then the ticked ones in a fixed order.
// The file name part is added only when there is a pattern.
TEST(Header, SecondLineNamesTypesInBoxOrderAndTheNamePatterns) {
    const struct {
        RunOptionValues v;
        const char* line;
    } cases[] = {
        {{}, "File type: No special types"},
        {[] {
             RunOptionValues v;
             v.Mediafile = v.Programfile = true;
             return v;
         }(),
         "File type: Media files Program files"},
        {[] {
             RunOptionValues v;
             v.Imagefile = v.Mediafile = true;
             v.Inputtype = "TXT";
             return v;
         }(),
         "File type: TXT Media files Image files"},
        {[] {
             RunOptionValues v;
             v.Inputname = "rep*";
             return v;
         }(),
         "File type: No special types;  File name: rep*"},
    };
    for (const auto& c : cases) {
        PlainRunOptions o(c.v);
        EXPECT_EQ(HeaderLine2(o), c.line);
    }
}

TEST(Header, FirstLineCarriesDateAndTimeWithSeconds) {
    platform::LocalTime when{2008, 8, 1, 9, 5, 7};
    std::string line = HeaderLine1(when);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(line.rfind("The file was made by Vellicor ", 0), 0u) << line;
    EXPECT_NE(line.find("05:07"), std::string::npos) << line;
    EXPECT_NE(line.find("08"), std::string::npos) << line;
}

TEST(TextRoutines, LowerCaseTrimAndSafeNames) {
    EXPECT_EQ(platform::AnsiLowerCase("ÄÖÜ Photo.JPG"), "äöü photo.jpg");
    // Neither byte here forms valid UTF-8 with its neighbour; both pass through unchanged, and the
    // letters around them are still lowered.
    EXPECT_EQ(platform::AnsiLowerCase(std::string("A\xff\xc3Z")), std::string("a\xff\xc3z"));
    // Trim takes control characters such as \x01 from the ends along with spaces; the space
    // between the letters stays.
    EXPECT_EQ(platform::Trim(std::string(" \t\x01 a b \r\n")), "a b");
    EXPECT_EQ(platform::ListingSafeName(std::string("a\nb\x7f\x1b")), "a?b??");
    // Positions count from 1, and 0 means no match, which is also the answer for an empty search
    // text.
    EXPECT_EQ(platform::AnsiPos("", "abc"), 0u);
    EXPECT_EQ(platform::AnsiPos("bc", "abc"), 2u);
}

// Texts sort case-insensitively; texts equal but for case by their bytes, so the order is total.
TEST(TextRoutines, FillInReplacesNumberedPlaceholdersInOnePass) {
    const struct {
        const char* text;
        std::vector<std::string> args;
        std::string filled;
    } cases[] = {
        {"The pattern \"%1\" is not valid: %2.",
         {"a[b", "no \"]\""},
         "The pattern \"a[b\" is not valid: no \"]\"."},
        {"%2 before %1", {"one", "two"}, "two before one"},
        // An argument that holds a placeholder is not filled in again.
        {"%1 and %2", {"%2", "x"}, "%2 and x"},
        // A name that is not UTF-8 goes in byte for byte.
        {"\"%1\"", {"f\xfcr"}, "\"f\xfcr\""},
        // A number without its argument, a lone % and %0 stay.
        {"%1 %3 100% %0", {"a"}, "a %3 100% %0"},
        {"", {"a"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string_view> views(c.args.begin(), c.args.end());
        std::string filled;
        // FillIn is called with a braced list, whose length is fixed when compiling, so each
        // argument count needs its own call. A row with another count would need a new case.
        switch (views.size()) {
            case 1:
                filled = platform::FillIn(c.text, {views[0]});
                break;
            case 2:
                filled = platform::FillIn(c.text, {views[0], views[1]});
                break;
        }
        EXPECT_EQ(filled, c.filled);
    }
}

// "B" and "b" are equal but for case, so their bytes decide and the capital comes first; both
// precede "Banana" as its shorter beginning. Duplicates are kept.
TEST(TextList, SortsIgnoringCaseThenByBytes) {
    TextList list;
    for (const char* text : {"same", "b", "Banana", "same", "B", "apple"})
        list.Add(text);
    list.Sort();
    std::vector<std::string> sorted;
    for (std::string_view view : list.Views())
        sorted.emplace_back(view);
    EXPECT_EQ(sorted, (std::vector<std::string>{"apple", "B", "b", "Banana", "same", "same"}));
}

}  // namespace
}  // namespace vellicor
