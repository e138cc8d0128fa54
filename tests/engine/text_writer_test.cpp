// SPDX-License-Identifier: GPL-3.0-or-later
// The classic listing as a writer like the others: the same lines whichever sink takes them and
// whether the options may change or not; and the folder totals that order a folder's subfolders
// by size are the totals the walk shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <memory>
#include <random>
#include <sstream>

#include "listing/entry_stream.h"
#include "listing/folder_walker.h"
#include "listing/format_writers.h"
#include "listing/text_writer.h"
#include "walker_fixture.h"

namespace vellicor::testing {
namespace {

using Lines = std::vector<std::string>;

std::string Describe(const Lines& lines) {
    std::ostringstream out;
    for (const auto& l : lines)
        out << "  >" << l << "<\n";
    return out.str();
}

// How a program hands the text writer its sink.
enum class Way {
    Window,        // the run's own list keeps every line; the options may change during the run
    StreamedFile,  // lines go out as they settle; the options are fixed
    LateSink,      // a sink of its own, options that may change: every line goes out at the end
};

struct WayCase {
    Way way;
    const char* name;
};

const WayCase kWays[] = {
    {Way::Window, "window"},
    {Way::StreamedFile, "streamed file"},
    {Way::LateSink, "late sink"},
};

// The lines of a text listing made through MakeListingWriter the given way.
Lines TextThrough(Way way, const std::string& rootPath, MemNode& root, RunOptionValues values) {
    values.Folder = rootPath;
    PlainRunOptions options(values);
    RunState state;
    MemoryFolderSource source(rootPath, root);
    TestHost host;
    host.fixed = way == Way::StreamedFile;
    VectorSink sink;
    ResultListLines kept(state.Results);
    LineSink& target = way == Way::Window ? static_cast<LineSink&>(kept) : sink;
    std::unique_ptr<ListingWriter> writer = MakeListingWriter(ListingFormat::Text, target);
    if (!writer) {
        ADD_FAILURE() << "no writer for the text listing";
        return {};
    }
    FrameRun(options, state, source, host, *writer);
    if (way == Way::Window) {
        EXPECT_EQ(state.Results.FlushedCount(), 0u) << "the window's list keeps every line";
        return state.Results.Lines();
    }
    EXPECT_EQ(state.Results.FlushedCount(), state.Results.Count())
        << "every line reached the sink by the end";
    // The list lets go of the sink at the end: a later line is not written to it.
    const std::size_t written = sink.lines.size();
    state.Results.Add("later");
    state.Results.FlushAll();
    EXPECT_EQ(sink.lines.size(), written) << "a line after the run reached the writer's sink";
    return sink.lines;
}

TEST(TextListingWriter, SameLinesWhicheverWayTheyAreTaken) {
    const test::RandomChoices choices{.folderMarks = true, .laterChoices = true};
    std::mt19937 rng(20261217);
    for (int round = 0; round < 600; ++round) {
        MemNode root;
        MemTreeBuilder builder(root);
        test::GrowRandomTree(builder, rng);
        const RunOptionValues values = test::RandomRunOptions(rng, choices);
        // The classic run into the run's own list, the header at a fixed time.
        const Lines expected = ListTree("/r", root, values).all;
        ASSERT_GE(expected.size(), 5u);
        for (const WayCase& c : kWays) {
            const Lines got = TextThrough(c.way, "/r", root, values);
            ASSERT_EQ(got.size(), expected.size())
                << "round " << round << ", " << c.name << "\nexpected:\n"
                << Describe(expected) << "got:\n"
                << Describe(got);
            // The first line carries the time of the run.
            EXPECT_EQ(got[0].rfind("The file was made by Vellicor ", 0), 0u) << got[0];
            ASSERT_TRUE(std::equal(got.begin() + 1, got.end(), expected.begin() + 1))
                << "round " << round << ", " << c.name << "\nexpected:\n"
                << Describe(expected) << "got:\n"
                << Describe(got);
        }
    }
}

// Every format has a writer, the classic text included; each writes a header, and none leaves
// lines of its own in the run's list when given another sink.
TEST(ListingWriters, EveryFormatHasAWriter) {
    for (ListingFormat format : {ListingFormat::Text, ListingFormat::Html, ListingFormat::Json,
                                 ListingFormat::Markdown, ListingFormat::Csv}) {
        MemNode root;
        root.AddFolder("sub").AddFile("a.txt", 3);
        root.AddFile("b.txt", 4);
        RunOptionValues values;
        values.Folder = "/f";
        PlainRunOptions options(values);
        RunState state;
        MemoryFolderSource source("/f", root);
        TestHost host;
        VectorSink sink;
        std::unique_ptr<ListingWriter> writer = MakeListingWriter(format, sink);
        ASSERT_TRUE(writer) << "format " << static_cast<int>(format);
        EXPECT_FALSE(FrameRun(options, state, source, host, *writer));
        EXPECT_EQ(state.Results.Count(), state.Results.FlushedCount())
            << "format " << static_cast<int>(format);
        std::string all;
        for (const std::string& line : sink.lines)
            all += line + "\n";
        for (const char* name : {"sub", "a.txt", "b.txt"})
            EXPECT_NE(all.find(name), std::string::npos)
                << "format " << static_cast<int>(format) << " lacks " << name << "\n"
                << all;
    }
}

// ---- Size order -------------------------------------------------------------------------------

// A folder of the entry stream with the total its info shows.
struct StreamFolder {
    std::string name;
    std::int64_t bytes = -1;
    std::vector<StreamFolder*> children;
};

struct TreeRecorder : EntryStream {
    std::deque<StreamFolder> folders;
    std::vector<StreamFolder*> open;
    void BeginFolder(const ListedEntry& folder) override {
        folders.push_back(StreamFolder{std::string(folder.name), -1, {}});
        StreamFolder* made = &folders.back();
        if (!open.empty())
            open.back()->children.push_back(made);
        open.push_back(made);
    }
    void File(const ListedEntry&) override {}
    void EndFolder(const FolderInfo* info) override {
        if (info)
            open.back()->bytes = info->bytes;
        open.pop_back();
    }
};

bool WebName(const std::string& name) {
    auto ends = [&](const char* tail) {
        const std::string t(tail);
        return name.size() >= t.size() &&
               std::equal(t.begin(), t.end(), name.end() - static_cast<std::ptrdiff_t>(t.size()),
                          [](char tail, char c) {
                              return tail == std::tolower(static_cast<unsigned char>(c));
                          });
    };
    return ends(".files") || ends("_files");
}

// A random tree whose folders hold a name once (totals are found by path) and without links to
// folders (the source lists a folder that a link reaches a second time without its content, and
// the measuring pass has reached it once already).
class WithoutLinks : public test::TreeBuilder {
  public:
    explicit WithoutLinks(MemNode& root) : memory_(root) { memory_.SetSameNamesAllowed(false); }
    Folder AddFolder(Folder parent, const test::RandomEntry& entry) override {
        return memory_.AddFolder(parent, entry);
    }
    void AddFile(Folder parent, const test::RandomEntry& entry) override {
        memory_.AddFile(parent, entry);
    }

  private:
    MemTreeBuilder memory_;
};

// Subfolders sorted by size follow the totals their own lines show: the pass that measures the
// tree before the walk takes exactly the entries the walk counts (exclusions, attributes, files
// whose size cannot be read, web-files folders outside their parent's total).
TEST(Sort, SizeOrderFollowsTheTotalsTheWalkShows) {
    const test::RandomChoices choices{.folderMarks = false, .laterChoices = true};
    std::mt19937 rng(20261218);
    for (int round = 0; round < 800; ++round) {
        MemNode root;
        WithoutLinks builder(root);
        test::GrowRandomTree(builder, rng);
        RunOptionValues values = test::RandomRunOptions(rng, choices);
        values.Sortorder = static_cast<int>(SortOrder::Size);
        values.Folderinfo = true;
        values.Folder = "/s";
        PlainRunOptions options(values);
        RunState state;
        PrepareRunState(options, state);
        MemoryFolderSource source("/s", root);
        TestHost host;
        TreeRecorder recorder;
        WalkFolder("/s", options, state, source, host, &recorder);
        // Web-files folders keep the name order, and so does what is below them.
        std::vector<const StreamFolder*> todo;
        if (!recorder.folders.empty())
            todo.push_back(&recorder.folders.front());
        while (!todo.empty()) {
            const StreamFolder* folder = todo.back();
            todo.pop_back();
            std::vector<const StreamFolder*> sorted;
            for (const StreamFolder* child : folder->children) {
                if (values.Iefolder && WebName(child->name))
                    continue;
                sorted.push_back(child);
                todo.push_back(child);
            }
            for (std::size_t i = 1; i < sorted.size(); ++i) {
                const std::int64_t before = sorted[i - 1]->bytes;
                const std::int64_t after = sorted[i]->bytes;
                ASSERT_GE(before, 0)
                    << "round " << round << ": no total for " << sorted[i - 1]->name;
                EXPECT_TRUE(values.Reverse ? before >= after : before <= after)
                    << "round " << round << ": in " << folder->name << ", " << sorted[i - 1]->name
                    << " (" << before << ") before " << sorted[i]->name << " (" << after << ")"
                    << (values.Reverse ? ", reversed" : "");
            }
        }
    }
}

}  // namespace
}  // namespace vellicor::testing
