// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "literal_walker.h"
#include "platform/folder_source.h"
#include "tests/support/files.h"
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

// One random tree made twice: on disk and in memory, with what the two can agree on. Root reads
// every folder, so none is unreadable; a file is never a device; FIFOs are left out.
class DiskAndMemoryBuilder : public test::TreeBuilder {
  public:
    DiskAndMemoryBuilder(const std::string& top, MemNode& root) : disk_(top), memory_(root) {
        memory_.SetSameNamesAllowed(false);
    }
    Folder AddFolder(Folder parent, const test::RandomEntry& entry) override {
        test::RandomEntry readable = entry;
        readable.unreadable = false;
        const Folder made = disk_.AddFolder(parent, readable);
        EXPECT_EQ(memory_.AddFolder(parent, readable), made);
        return made;
    }
    void EndFolder(Folder folder) override { disk_.EndFolder(folder); }
    void AddFile(Folder parent, const test::RandomEntry& entry) override {
        test::RandomEntry plain = entry;
        plain.system = false;
        plain.noDetails = false;
        disk_.AddFile(parent, plain);
        memory_.AddFile(parent, plain);
    }
    bool AddLink(Folder parent, const test::RandomEntry& entry,
                 std::optional<Folder> target) override {
        return disk_.AddLink(parent, entry, target) && memory_.AddLink(parent, entry, target);
    }

  private:
    test::DiskTreeBuilder disk_;
    MemTreeBuilder memory_;
};

std::vector<std::string> ListOnDisk(const std::string& top, RunOptionValues values, int threads) {
    values.Folder = top;
    PlainRunOptions options(values);
    RunState state;
    platform::FolderSourceOptions reading;
    reading.threads = threads;
    auto source = platform::MakePosixFolderSource(reading);
    TestHost host;
    host.fixed = true;
    VectorSink sink;
    state.Results.SetSink(&sink);
    FrameRun(options, state, *source, host, platform::LocalTime{2026, 1, 2, 3, 4, 5});
    state.Results.FlushAll();
    return ListingBody(sink.lines);
}

// Real trees whose links lead to folders anywhere (above, beside, below, into a loop), read by
// the file system source on one thread and ahead on several: the plain walker's lines.
TEST(WalkerEquivalence, RealTreesWithLinksToFolders) {
    test::RandomTreeOptions shape;
    shape.depth = 4;
    shape.files = 3;
    shape.folders = 3;
    shape.folderEndings = false;
    shape.noDetails = false;
    const test::RandomChoices choices{.folderMarks = true, .laterChoices = false};
    std::mt19937 rng(20261217);
    int listedBeyondTop = 0;
    for (int tree = 0; tree < 40; ++tree) {
        test::TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        MemNode root;
        DiskAndMemoryBuilder builder(dir.path(), root);
        test::GrowRandomTree(builder, rng, shape);
        for (int round = 0; round < 4; ++round) {
            RunOptionValues values = test::RandomRunOptions(rng, choices);
            // A folder's creation time on disk is the file system's own.
            values.Filedate = false;
            values.Folder = dir.path();
            PlainRunOptions literalOptions(values);
            RunState literalState;
            PrepareRunState(literalOptions, literalState);
            literalState.RootFolder = dir.path();
            std::vector<std::string> expected =
                LiteralWalk(dir.path(), root, literalOptions, literalState, {"h1", "h2", ""});
            expected.erase(expected.begin(), expected.begin() + 3);
            for (int threads : {1, 4}) {
                const std::vector<std::string> body = ListOnDisk(dir.path(), values, threads);
                ASSERT_EQ(body, expected) << "tree " << tree << " round " << round << " threads "
                                          << threads << "\nexpected:\n"
                                          << Describe(expected) << "got:\n"
                                          << Describe(body);
            }
            if (round == 0 && expected.size() > 1)
                ++listedBeyondTop;
        }
    }
    EXPECT_GT(listedBeyondTop, 20) << "most trees are listed beyond their top line";
}

}  // namespace
}  // namespace vellicor::testing
