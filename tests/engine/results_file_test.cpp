// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "run/results_file.h"
#include "tests/support/files.h"

namespace vellicor {
namespace {

using test::FolderNames;
using test::ReadFile;

// The window's whole-list save of a list holding `lines`.
SaveOutcome SaveLines(const std::vector<std::string>& lines, const std::string& path) {
    // This list has no sink, so no line has been streamed out of it before the save.
    ResultList list;
    for (const std::string& line : lines)
        list.Add(line);
    return SaveResultsFile(list, path);
}

TEST(ResultsFile, CrLfAfterEveryLineNoByteOrderMark) {
    QTemporaryDir dir;
    std::string path = dir.path().toStdString() + "/out.txt";
    ResultList list;
    list.Add("first");
    // The two parts, drawing and name, must come out joined as one line.
    list.AddListing("  |- ", "name");
    list.Add("");
    ASSERT_TRUE(SaveResultsFile(list, path).ok);
    // The comparison covers the file from its first byte, so a byte order mark would fail it. The
    // empty third line still gets its own line end.
    EXPECT_EQ(ReadFile(path), "first\r\n  |- name\r\n\r\n");
    // The file must be alone in the folder: a leftover temporary file would show up here.
    EXPECT_EQ(FolderNames(dir.path().toStdString()), (std::vector<std::string>{"out.txt"}));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IRUSR, 0u);
}

TEST(ResultsFile, ReplacesAnExistingFileWhole) {
    QTemporaryDir dir;
    std::string path = dir.path().toStdString() + "/out.txt";
    // The old content is far longer than the 7 new bytes, so a save that wrote over it without
    // cutting it off would leave a tail of x. The unnamed stream closes at the end of this
    // statement, before the save starts.
    std::ofstream(path) << std::string(10000, 'x');
    ASSERT_TRUE(SaveLines({"short"}, path).ok);
    EXPECT_EQ(ReadFile(path), "short\r\n");
}

TEST(ResultsFile, FailuresLeaveNothingBehindAndTheOldFileIntact) {
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    // A missing folder.
    SaveOutcome missing = SaveLines({"x"}, base + "/no/such/folder/out.txt");
    EXPECT_FALSE(missing.ok);
    // A failed save must also say why.
    EXPECT_FALSE(missing.error.empty());
    // A parent that is a file.
    std::ofstream(base + "/plain") << "p";
    EXPECT_FALSE(SaveLines({"x"}, base + "/plain/out.txt").ok);
    // A target that is a non-empty folder: the rename fails after the data was written; the
    // folder and its content stay, and no temporary file is left.
    std::filesystem::create_directory(base + "/target");
    // This file makes the folder non-empty and shows afterwards whether its content survived.
    std::ofstream(base + "/target/keep") << "k";
    SaveOutcome renamed = SaveLines({"x"}, base + "/target");
    EXPECT_FALSE(renamed.ok);
    EXPECT_EQ(ReadFile(base + "/target/keep"), "k");
    // Looks at the folder after all the failed saves so far, so a temporary file left by any of
    // them in it would be seen.
    EXPECT_EQ(FolderNames(base), (std::vector<std::string>{"plain", "target"}));
    // An empty path.
    EXPECT_FALSE(SaveLines({"x"}, "").ok);
}

TEST(ResultsFile, StreamingAppearsOnlyOnCommit) {
    QTemporaryDir dir;
    std::string path = dir.path().toStdString() + "/s.txt";
    std::ofstream(path) << "old";
    {
        StreamingResultsFile file(path);
        ASSERT_TRUE(file.Ok());
        // Comes to about 1.2 MB with line ends, so much of it should be past any small write
        // buffer when the old file is read below.
        for (int i = 0; i < 100000; ++i)
            file.WriteLine("line " + std::to_string(i));
        EXPECT_EQ(ReadFile(path), "old");
        // Destroyed without Commit: abandoned.
    }
    EXPECT_EQ(ReadFile(path), "old");
    // Abandoning must remove the unfinished file as well as leave the old one alone.
    EXPECT_EQ(FolderNames(dir.path().toStdString()), (std::vector<std::string>{"s.txt"}));
    StreamingResultsFile file(path);
    file.WriteLine("a");
    file.WriteLine("b");
    // The file is read while the writer still exists, so the content has to be in place when
    // Commit returns, not when the writer is destroyed.
    ASSERT_TRUE(file.Commit().ok);
    EXPECT_EQ(ReadFile(path), "a\r\nb\r\n");
}

TEST(ResultList, SlotsAndStreamingKeepTheOrder) {
    struct Sink : LineSink {
        std::vector<std::string> lines;
        // Copies the text, because the view points into storage that the list may free once the
        // line is written.
        void WriteLine(std::string_view l) override { lines.emplace_back(l); }
    } sink;
    ResultList list;
    list.SetSink(&sink);
    list.Add("0");
    std::size_t slot = list.AddSlot();
    list.Add("2");
    list.MarkStable(3);
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"0"}));  // stops at the open slot
    list.FillSlot(slot, "p", "1");
    list.MarkStable(2);
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"0", "p1"}));
    EXPECT_THROW(list.Erase(1, list.Count()), std::logic_error);
    list.Add("3");
    // The end is exclusive, so this drops just "3", which never reached the sink.
    list.Erase(3, 4);
    list.FlushAll();
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"0", "p1", "2"}));
    // Lines already streamed out still count, so indexes do not shift.
    EXPECT_EQ(list.Count(), 3u);
    // An empty line is still a real place in memory: writers pass it on to fwrite and write.
    ResultList empty;
    empty.Add("");
    EXPECT_NE(empty.LineView(0).data(), nullptr);
    EXPECT_NE(empty.MutablePrefix(0), nullptr);
}

// The list against a plain vector of lines under random edits: lines of every length (some
// longer than a storage block), slots filled later, tails erased, drawings repaired in place,
// lines streamed out, and enough text that old blocks are freed and waste is reclaimed.
TEST(ResultList, KeepsEveryLineThroughRandomEdits) {
    struct Sink : LineSink {
        std::vector<std::string> lines;
        void WriteLine(std::string_view l) override { lines.emplace_back(l); }
    };
    for (bool streaming : {false, true}) {
        SCOPED_TRACE(streaming);
        // Fixed seeds make a failing step come up again in the next run.
        std::mt19937 rng(streaming ? 11 : 12);
        // Declared before the list, which keeps a pointer to it, so it is destroyed after the
        // list.
        Sink sink;
        ResultList list;
        if (streaming)
            list.SetSink(&sink);
        std::vector<std::string> model;  // every line, "" for an open slot
        std::vector<bool> open;          // open slots
        std::size_t counter = 0;
        // Each text begins with its own number, so lines that were swapped or mixed up cannot
        // compare equal. The length is a minimum: the first call with 6 gives "0:bbbb", with 0
        // just "0:".
        auto text = [&](std::size_t length) {
            std::string t = std::to_string(counter++) + ":";
            t.resize(std::max(length, t.size()), static_cast<char>('a' + counter % 26));
            return t;
        };
        auto length = [&] {
            const unsigned pick = rng() % 1000;
            // About one body in a thousand is over 1 MiB; the others have fewer than 200 bytes.
            return pick == 0 ? (std::size_t{1} << 20) + rng() % 5000 : std::size_t{rng() % 200};
        };
        for (int step = 0; step < 60000; ++step) {
            const unsigned op = rng() % 100;
            const std::size_t count = list.Count();
            if (op < 70) {
                std::string prefix = text(rng() % 12), body = text(length());
                list.AddListing(prefix, body);
                model.push_back(prefix + body);
                open.push_back(false);
            } else if (op < 78) {
                // The index returned is that of the new line, so it is compared before the model
                // grows.
                EXPECT_EQ(list.AddSlot(), model.size());
                model.emplace_back();
                open.push_back(true);
            } else if (op < 88) {
                // Fill (or refill) a line that is still held.
                if (count == list.FlushedCount())
                    continue;
                // Picks only among lines not yet streamed out; the check above keeps the divisor
                // from being 0.
                std::size_t i = list.FlushedCount() + rng() % (count - list.FlushedCount());
                std::string prefix = text(rng() % 12), body = text(length());
                list.FillSlot(i, prefix, body);
                model[i] = prefix + body;
                open[i] = false;
            } else if (op < 92) {
                if (count == list.FlushedCount())
                    continue;
                // Cuts 1 to 50 lines from the end, but never one already streamed out. With 100
                // lines, 90 of them flushed, `from` lies between 90 and 99.
                std::size_t from =
                    count - 1 - rng() % std::min<std::size_t>(50, count - list.FlushedCount());
                list.Erase(from, count);
                model.resize(from);
                open.resize(from);
            } else if (op < 96) {
                if (count == list.FlushedCount() || open[count - 1] || model[count - 1].empty())
                    continue;
                char* prefix = list.MutablePrefix(count - 1);
                if (list.Prefix(count - 1).empty())
                    continue;
                prefix[0] = '#';
                // The model holds prefix and body joined, so its first byte is the prefix's first
                // byte.
                model[count - 1][0] = '#';
            } else if (streaming) {
                // Leaves up to 19 lines at the end open to change; the min keeps the subtraction
                // from going below 0 in a short list. An open slot can hold the stream back
                // further.
                list.MarkStable(count - std::min<std::size_t>(rng() % 20, count));
            }
            if (step % 5000 == 0) {
                // Starts at the first line still held; those already streamed out are checked
                // through the sink at the end.
                for (std::size_t i = list.FlushedCount(); i < list.Count(); ++i)
                    ASSERT_EQ(list.LineView(i), model[i]) << "line " << i << ", step " << step;
            }
        }
        ASSERT_EQ(list.Count(), model.size());
        if (!streaming) {
            // Without a sink the whole list is still there, and an unfilled slot reads as an empty
            // line.
            EXPECT_EQ(list.Lines(), model);
            continue;
        }
        list.FlushAll();
        std::vector<std::string> written;
        for (std::size_t i = 0; i < model.size(); ++i) {
            // Slots never filled are left out of the stream altogether, not written as empty
            // lines.
            if (!open[i])
                written.push_back(model[i]);
        }
        EXPECT_EQ(sink.lines, written);
    }
}

}  // namespace
}  // namespace vellicor
