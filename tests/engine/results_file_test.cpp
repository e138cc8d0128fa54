// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "run/results_file.h"
#include "tests/support/files.h"

namespace vellicor {
namespace {

using test::FolderNames;
using test::ReadFile;

// The window's whole-list save of a list holding `lines`.
SaveOutcome SaveLines(const std::vector<std::string>& lines, const std::string& path) {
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
    list.AddListing("  |- ", "name");
    list.Add("");
    ASSERT_TRUE(SaveResultsFile(list, path).ok);
    EXPECT_EQ(ReadFile(path), "first\r\n  |- name\r\n\r\n");
    EXPECT_EQ(FolderNames(dir.path().toStdString()), (std::vector<std::string>{"out.txt"}));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IRUSR, 0u);
}

TEST(ResultsFile, ReplacesAnExistingFileWhole) {
    QTemporaryDir dir;
    std::string path = dir.path().toStdString() + "/out.txt";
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
    EXPECT_FALSE(missing.error.empty());
    // A parent that is a file.
    std::ofstream(base + "/plain") << "p";
    EXPECT_FALSE(SaveLines({"x"}, base + "/plain/out.txt").ok);
    // A target that is a non-empty folder: the rename fails after the data was written; the
    // folder and its content stay, and no temporary file is left.
    std::filesystem::create_directory(base + "/target");
    std::ofstream(base + "/target/keep") << "k";
    SaveOutcome renamed = SaveLines({"x"}, base + "/target");
    EXPECT_FALSE(renamed.ok);
    EXPECT_EQ(ReadFile(base + "/target/keep"), "k");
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
        for (int i = 0; i < 100000; ++i)
            file.WriteLine("line " + std::to_string(i));
        EXPECT_EQ(ReadFile(path), "old");
        // Destroyed without Commit: abandoned.
    }
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(FolderNames(dir.path().toStdString()), (std::vector<std::string>{"s.txt"}));
    StreamingResultsFile file(path);
    file.WriteLine("a");
    file.WriteLine("b");
    ASSERT_TRUE(file.Commit().ok);
    EXPECT_EQ(ReadFile(path), "a\r\nb\r\n");
}

TEST(ResultList, SlotsAndStreamingKeepTheOrder) {
    struct Sink : LineSink {
        std::vector<std::string> lines;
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
    list.Erase(3, 4);
    list.FlushAll();
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"0", "p1", "2"}));
    EXPECT_EQ(list.Count(), 3u);
}

}  // namespace
}  // namespace vellicor
