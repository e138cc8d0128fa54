// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "literal_walker.h"
#include "walker_fixture.h"

namespace vellicor::testing {
namespace {

// Builds a random tree: few levels, mixed-case names with listed and unlisted extensions,
// attributes now and then, sizes across the units.
void Grow(MemNode& folder, std::mt19937& rng, int depth) {
    static const char* stems[] = {"a", "B", "ab", "Ab", "c d", "x_y", ".h", "Zed", "a.b", "rep"};
    static const char* exts[] = {"", ".jpg", ".JPG", ".txt", ".mp3", ".doc", ".x", ".tar.gz"};
    std::uniform_int_distribution<int> count(0, depth > 3 ? 1 : 4);
    int folders = count(rng), files = count(rng);
    for (int i = 0; i < files; ++i) {
        std::string name = std::string(stems[rng() % 10]) + exts[rng() % 8];
        MemNode& f = folder.AddFile(name, static_cast<std::int64_t>(rng() % 5000000),
                                    1200000000 + static_cast<std::int64_t>(rng() % 300000000));
        f.creation = 1100000000 + static_cast<std::int64_t>(rng() % 300000000);
        f.access = 1300000000 + static_cast<std::int64_t>(rng() % 300000000);
        f.readOnly = rng() % 8 == 0;
        f.system = rng() % 12 == 0;
    }
    for (int i = 0; i < folders; ++i) {
        MemNode& sub = folder.AddFolder(std::string(stems[rng() % 10]) + std::to_string(i),
                                        1000000000 + static_cast<std::int64_t>(rng() % 300000000));
        sub.readOnly = rng() % 10 == 0;
        sub.unreadable = rng() % 15 == 0;
        if (depth < 6)
            Grow(sub, rng, depth + 1);
    }
}

RunOptionValues RandomOptions(std::mt19937& rng) {
    auto coin = [&](int in) { return static_cast<int>(rng() % static_cast<unsigned>(in)) == 0; };
    static const char* types[] = {"", "", "txt", "JPG;mp3", "gz"};
    static const char* names[] = {"", "", "a*", "*b", "a;B", "x.*", "rep;", "*.*", "a*b*"};
    RunOptionValues v;
    v.Mediafile = coin(4);
    v.Imagefile = coin(3);
    v.Documentfile = coin(5);
    v.Inputtype = types[rng() % 5];
    v.Inputname = names[rng() % 9];
    v.Wholeword = coin(5);
    v.Case = coin(4);
    v.Filesize = coin(2);
    v.Filedate = coin(3);
    v.Filedatetype = static_cast<int>(rng() % 3);
    v.Foldermark = static_cast<int>(rng() % 5) - 1;
    v.Folderinfo = coin(3);
    v.Emptyfolder = coin(2);
    v.Readonlyfile = coin(4);
    v.Systemfile = !coin(4);
    v.Hiddenfile = !coin(4);
    v.Allsubfolders = !coin(4);
    v.Onlyfolders = coin(6);
    return v;
}

std::string Describe(const std::vector<std::string>& lines) {
    std::ostringstream out;
    for (const auto& l : lines)
        out << "  >" << l << "<\n";
    return out.str();
}

// The iterative, streaming-capable walker gives the same lines as the plain one, for every
// combination of options, whether the lines are kept or streamed.
TEST(WalkerEquivalence, RandomTreesAndOptions) {
    std::mt19937 rng(20261215);
    for (int round = 0; round < 2500; ++round) {
        MemNode root;
        Grow(root, rng, 0);
        RunOptionValues values = RandomOptions(rng);
        values.Folder = "/r";

        PlainRunOptions literalOptions(values);
        RunState literalState;
        PrepareRunState(literalOptions, literalState);
        literalState.RootFolder = "/r";
        std::vector<std::string> header{"h1", "h2", ""};
        std::vector<std::string> expected =
            LiteralWalk("/r", root, literalOptions, literalState, header);
        expected.erase(expected.begin(), expected.begin() + 3);

        for (bool streaming : {false, true}) {
            std::vector<std::string> body = ListTree("/r", root, values, streaming).body;
            ASSERT_EQ(body, expected)
                << "round " << round << " streaming " << streaming << "\nexpected:\n"
                << Describe(expected) << "got:\n"
                << Describe(body);
        }
    }
}

}  // namespace
}  // namespace vellicor::testing
