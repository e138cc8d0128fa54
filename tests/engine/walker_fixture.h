// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs whole listings over in-memory trees, with and without streaming.
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "listing/run_frame.h"
#include "memory_folder_source.h"

namespace vellicor::testing {

struct TestHost : RunHost {
    bool fixed = false;
    std::function<void()> beforeEntry;
    int entries = 0;
    std::vector<std::pair<std::string, int>> notRead;  // the folders named as not read
    bool OptionsFixed() const override { return fixed; }
    void BeforeEntry() override {
        ++entries;
        if (beforeEntry)
            beforeEntry();
    }
    void FolderNotRead(const std::string& path, int error) override {
        notRead.emplace_back(path, error);
    }
};

struct VectorSink : LineSink {
    std::vector<std::string> lines;
    void WriteLine(std::string_view line) override { lines.emplace_back(line); }
};

inline std::int64_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d;
    tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

// A small tree for stopping part-way: folders a, b and c of two files each (a1.txt, a2.txt, ...),
// then the file z.txt.
inline void GrowStopTree(MemNode& root) {
    for (const char* name : {"a", "b", "c"}) {
        MemNode& f = root.AddFolder(name);
        f.AddFile(std::string(name) + "1.txt");
        f.AddFile(std::string(name) + "2.txt");
    }
    root.AddFile("z.txt");
}

// The walk's lines of a whole listing: after the header's three lines, up to the empty line
// before the end footer (END or STOPPED), which under folder info a line of what was left out
// may follow.
inline std::vector<std::string> ListingBody(const std::vector<std::string>& all) {
    std::size_t footer = all.size();
    while (footer > 0 && all[footer - 1] != kEndFooter && all[footer - 1] != kStopFooter)
        --footer;
    if (footer < 5)
        return {};
    return {all.begin() + 3, all.begin() + static_cast<std::ptrdiff_t>(footer) - 2};
}

struct RunOutput {
    std::vector<std::string> all;   // every line of the results file
    std::vector<std::string> body;  // the walk's lines (between the header and the empty line)
};

// Lists `root` under the text `rootPath` exactly as a run would. With `streaming` the options
// are declared fixed and the lines go through a sink as soon as they are final.
inline RunOutput ListTree(const std::string& rootPath, MemNode& root, RunOptionValues values,
                          bool streaming = false, TestHost* hostIn = nullptr) {
    values.Folder = rootPath;
    PlainRunOptions options(values);
    RunState state;
    MemoryFolderSource source(rootPath, root);
    TestHost ownHost;
    TestHost& host = hostIn ? *hostIn : ownHost;
    host.fixed = streaming;
    VectorSink sink;
    if (streaming)
        state.Results.SetSink(&sink);
    FrameRun(options, state, source, host, platform::LocalTime{2026, 1, 2, 3, 4, 5});
    // Only a stop ends the source's reading early.
    EXPECT_EQ(source.stopReadingCalls, state.StopRequested ? 1 : 0);
    RunOutput out;
    if (streaming) {
        state.Results.FlushAll();
        out.all = sink.lines;
    } else {
        out.all = state.Results.Lines();
    }
    out.body = ListingBody(out.all);
    return out;
}

}  // namespace vellicor::testing
