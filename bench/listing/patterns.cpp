// SPDX-License-Identifier: GPL-3.0-or-later
// The pattern matchers against many patterns and hostile ones: 1,000 wildcard exclusion
// patterns and 60,000 name patterns over 60,000 names, each pattern tried in turn against the
// sets made once; and rules with many stars against a long name.
//   build/bench/listing/listing_patterns [names]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "listing/git_ignore.h"
#include "listing/name_filter.h"
#include "platform/text.h"
#include "run/exclude_patterns.h"

namespace {

// Runs the work once, on the calling thread; results leave it through the lambda's captured
// references. The steady clock keeps a change of the system time out of the figure.
double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vellicor;
    platform::InitLocale();
    const int count = argc > 1 ? std::atoi(argv[1]) : 60000;
    std::vector<std::string> names;
    // 1000003 is prime, so the remainders differ from name to name until i reaches it: i = 127
    // gives 1005713 % 1000003 = 5710, hence "file_5710.txt". Every third name ends in ".dat".
    for (int i = 0; i < count; ++i)
        names.push_back("file_" + std::to_string(i * 7919 % 1000003) + (i % 3 ? ".txt" : ".dat"));

    // No generated name ends in ".tmp" and a digit or in "bak", so no early match can cut the
    // one-by-one search short.
    std::string excludes;
    for (int i = 0; i < 1000; ++i)
        excludes += "*" + std::to_string(i) + "x*.tmp" + std::to_string(i % 10) + ";";
    for (int i = 0; i < 1000; ++i)
        excludes += "*." + std::to_string(i) + "bak;";
    std::string error;
    const ExcludePatterns exclude = ExcludePatterns::Parse(excludes, false, error);
    // One by one takes long: it is timed on the first names and scaled to all of them.
    const int sample = count < 3000 ? count : 3000;
    long hits = 0;
    const double oneByOne = Seconds([&] {
        for (int i = 0; i < sample; ++i)
            hits += exclude.MatchesOneByOne(names[i]);
    });
    // Takes the set's matches off the one-by-one total for the same names, outside both timings;
    // anything but zero means the two ways disagree.
    for (int i = 0; i < sample; ++i)
        hits -= exclude.Matches(names[i]);
    const double set = Seconds([&] {
        for (const std::string& name : names)
            exclude.Matches(name);
    });
    // The sampled time is scaled by count / sample: 60,000 names with 3,000 sampled multiply it by
    // 20.
    std::printf(
        "exclude, 2,000 patterns (1,000 with inner wildcards), %d names: one by one "
        "%.3f s (from %d names), set %.3f s%s\n",
        count, oneByOne * count / sample, sample, set, hits ? " (answers differ!)" : "");

    std::string patterns;
    // Gives "report0;report1.txt;report2;...", which no "file_" name matches, so each name has to
    // be held against the whole list.
    for (int i = 0; i < 60000; ++i)
        patterns +=
            (i ? ";" : "") + std::string("report") + std::to_string(i) + (i % 2 ? ".txt" : "");
    const MatchSwitches sw{false, false};
    // Fewer names than above, as MatchNameList is handed the whole list as text for every name.
    const int few = count < 300 ? count : 300;
    hits = 0;
    const double listPerName = Seconds([&] {
                                   for (int i = 0; i < few; ++i)
                                       hits += MatchNameList(patterns, names[i], sw);
                               }) /
                               few;
    NamePatterns made;
    // Assigned inside the timed work but declared outside it, so that making the set is timed
    // apart from matching and the set outlives the lambda.
    const double make = Seconds([&] { made = NamePatterns(patterns, sw); });
    const double setAll = Seconds([&] {
        for (const std::string& name : names)
            hits += made.Matches(name);
    });
    std::printf(
        "names, 60,000 patterns, %d names: one by one %.3f s (from %d names), "
        "set %.3f s (+ %.3f s to make it)\n",
        count, listPerName * count, few, setAll, make);

    // With no "b" in the name the match must fail, and a matcher that backtracks blindly could
    // place the six "a" of the pattern in about 50 million ways (6 out of 60).
    const std::string as(60, 'a');
    bool any = false;
    const double stars = Seconds([&] {
        // The right answer is false each time, so || goes on to all four matchers; a wrong true
        // ends the chain and is reported.
        any = GitWildMatch("*a*a*a*a*a*a*b", as) ||
              GitWildMatch("**/*a*a*a*a*a*a*b", "x/" + as + "/" + as) ||
              exclude.Parse("*a*a*a*a*a*a*b", true, error).Matches(as) ||
              MatchNameList("*a*a*a*a*a*a*b", as, sw);
    });
    std::printf("\"*a*a*a*a*a*a*b\" against 60 \"a\": %.6f s%s\n", stars,
                any ? " (wrong answer!)" : "");

    // A .gitignore rule of 30 stars against a 4,000-byte name, and 20 "**/" against 500
    // folders: the cost of git's cut-offs' counterpart.
    std::string rowOfStars;
    for (int i = 0; i < 30; ++i)
        rowOfStars += "*a";
    rowOfStars += "*b";
    std::string rowOfDeep, folders;
    for (int i = 0; i < 20; ++i)
        rowOfDeep += "**/";
    rowOfDeep += "b";
    for (int i = 0; i < 500; ++i)
        folders += "a/";
    const std::string longName(4000, 'a');
    // Both rules are made before the clock starts, leaving only matching in the time.
    const GitPattern starsRule(rowOfStars), deepRule(rowOfDeep);
    any = false;
    const double rows = Seconds([&] {
        for (int i = 0; i < 100; ++i)
            any =
                any || starsRule.Matches(longName, false) || deepRule.Matches(folders + "c", false);
    });
    std::printf("30 stars against 4,000 \"a\", 20 \"**/\" against 500 folders: %.6f s each%s\n",
                rows / 100, any ? " (wrong answer!)" : "");
    return 0;
}
