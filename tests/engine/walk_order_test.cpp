// SPDX-License-Identifier: GPL-3.0-or-later
// The walk tells its source which subfolders it will enter, in its own order, so that a source
// reading ahead reads what comes next: what it tells must be exactly what it then opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/random_tree.h"
#include "walker_fixture.h"

namespace vellicor::testing {
namespace {

std::string Joined(const std::vector<std::string>& names) {
    std::string text = "[";
    for (const std::string& name : names)
        text += (text.size() > 1 ? ", " : "") + name;
    return text + "]";
}

// Replays the source's record. After each announcement the folders opened one level deeper,
// until the walk opens one at the announcing folder's depth or above, are the names announced,
// all of them, in order; and no subfolder is opened without having been announced.
std::string OrderFaults(const MemoryFolderSource& source) {
    std::string faults;
    std::vector<bool> announced(source.opens.size(), false);
    for (const MemoryFolderSource::Told& told : source.told) {
        std::vector<std::string> entered;
        for (std::size_t i = told.at; i < source.opens.size() && source.opens[i].depth > told.depth;
             ++i) {
            if (source.opens[i].depth == told.depth + 1) {
                entered.push_back(source.opens[i].name);
                announced[i] = true;
            }
        }
        if (entered != told.names) {
            faults += "in " + told.folder + " told " + Joined(told.names) + ", entered " +
                      Joined(entered) + "\n";
        }
    }
    for (std::size_t i = 0; i < source.opens.size(); ++i) {
        if (source.opens[i].depth > 0 && !announced[i])
            faults += "entered untold: " + source.opened[i] + "\n";
    }
    return faults;
}

// Runs the walk over the source's tree.
void Walk(RunOptionValues values, MemoryFolderSource& source) {
    values.Folder = "/r";
    PlainRunOptions options(values);
    RunState state;
    TestHost host;
    FrameRun(options, state, source, host, platform::LocalTime{2026, 1, 2, 3, 4, 5});
}

TEST(WalkOrder, ToldOrderIsTheOpenOrderOnRandomTreesAndOptions) {
    std::mt19937 rng(20261217);
    for (int round = 0; round < 400; ++round) {
        MemNode root;
        MemTreeBuilder builder(root);
        test::GrowRandomTree(builder, rng, test::RandomTreeOptions{});
        const RunOptionValues values = test::RandomRunOptions(rng);
        MemoryFolderSource source("/r", root);
        Walk(values, source);
        ASSERT_EQ(OrderFaults(source), "")
            << "round " << round << " sort " << values.Sortorder << " reverse " << values.Reverse
            << " depth " << values.Depth << " folder info " << values.Folderinfo;
    }
}

// Names whose order by the collation key differs from a plain ASCII lowering (which puts every
// accented letter after "z"), with times that order them otherwise again.
TEST(WalkOrder, ToldOrderFollowsEveryOrderWithAccentedNames) {
    struct Case {
        const char* what;
        int sort;  // 0 name, 1 size, 2 time, 3 extension
        bool reverse;
        bool folderInfo;
    };
    const Case cases[] = {
        {"name", 0, false, false},
        {"name reversed", 0, true, false},
        {"time", 2, false, false},
        {"time reversed", 2, true, false},
        {"size with totals", 1, false, true},
        {"extension reversed", 3, true, false},
    };
    const std::vector<std::string> names = {
        "zed", "\xc3\x89tude", "eta", "Ebb", "\xc3\xa4rger", "Apfel", "b.txt", "\xc3\xa9t\xc3\xa9"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemNode root;
        std::int64_t time = 1000;
        for (const std::string& name : names) {
            // Written in an order unlike any of the names' orders.
            time = (time * 7919) % 10007;
            MemNode& folder = root.AddFolder(name, time);
            folder.AddFile("f", time % 97);
            folder.AddFolder("inner", time).AddFile("g", 1);
        }
        RunOptionValues values;
        values.Openwhendone = false;
        values.Sortorder = c.sort;
        values.Reverse = c.reverse;
        values.Folderinfo = c.folderInfo;
        MemoryFolderSource source("/r", root);
        Walk(values, source);
        EXPECT_EQ(OrderFaults(source), "");
        // The top folder's announcement names every subfolder.
        auto top = std::find_if(source.told.begin(), source.told.end(),
                                [](const MemoryFolderSource::Told& t) { return t.depth == 0; });
        ASSERT_NE(top, source.told.end());
        std::vector<std::string> told = top->names;
        std::vector<std::string> sortedTold = told;
        std::vector<std::string> sortedNames = names;
        std::sort(sortedTold.begin(), sortedTold.end());
        std::sort(sortedNames.begin(), sortedNames.end());
        EXPECT_EQ(sortedTold, sortedNames);
        if (c.sort == 0 && !c.reverse) {
            // The fixture shows the fault a guessed order would make.
            std::vector<std::string> ascii = names;
            auto lower = [](std::string s) {
                for (char& ch : s)
                    ch = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch;
                return s;
            };
            std::sort(ascii.begin(), ascii.end(), [&](const std::string& a, const std::string& b) {
                return lower(a) < lower(b);
            });
            EXPECT_NE(told, ascii);
        }
    }
}

}  // namespace
}  // namespace vellicor::testing
