// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "literal_walker.h"
#include "walker_fixture.h"

namespace vellicor::testing {
namespace {

std::string Describe(const std::vector<std::string>& lines) {
    std::ostringstream out;
    for (const auto& l : lines)
        out << "  >" << l << "<\n";
    return out.str();
}

// The iterative, streaming-capable walker gives the same lines as the plain one, for every
// combination of options, whether the lines are kept or streamed.
TEST(WalkerEquivalence, RandomTreesAndOptions) {
    // The plain walker knows no web-files folders, no unknown details and none of the later
    // choices.
    test::RandomTreeOptions shape;
    shape.depth = 6;
    shape.folderEndings = false;
    shape.noDetails = false;
    const test::RandomChoices choices{.folderMarks = true, .laterChoices = false};
    std::mt19937 rng(20261215);
    for (int round = 0; round < 2500; ++round) {
        MemNode root;
        MemTreeBuilder builder(root);
        test::GrowRandomTree(builder, rng, shape);
        RunOptionValues values = test::RandomRunOptions(rng, choices);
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
