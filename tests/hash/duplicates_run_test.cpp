// SPDX-License-Identifier: GPL-3.0-or-later
// The duplicates report's run: the search runs where the caller puts it (the window puts it on a
// thread of its own), and a stop while it runs marks the report as stopped.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "duplicates/duplicates_writer.h"
#include "run/run_options.h"
#include "tests/support/files.h"

namespace vellicor {
namespace {

// Gathers the report in memory, putting a newline back after each line, so that a case can search
// the whole text at once.
class Lines : public LineSink {
  public:
    void WriteLine(std::string_view line) override {
        text.append(line);
        text += '\n';
    }
    std::string text;
};

TEST(DuplicatesRun, TheSearchRunsWhereTheCallerPutsItAndHearsAStop) {
    test::TempDir dir;
    const std::string same = test::RandomBytes(5000, 51);
    test::WriteFile(dir / "top/a", same);
    test::WriteFile(dir / "top/sub/b", same);
    // Same size as the two copies but other bytes, so size alone cannot settle it: the whole run
    // must report 2 files of 5000 bytes, not 3.
    test::WriteFile(dir / "top/c", test::RandomBytes(5000, 52));
    struct Case {
        const char* label;
        bool stopInSearch;
        const char* expected;  // in the report
        const char* absent;
    };
    const Case cases[] = {
        {"whole", false, "2 files of 5000 bytes", "STOPPED"},
        {"stopped while searching", true, "______  STOPPED by User  ______", "2 files of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RunOptionValues values;
        values.Folder = dir / "top";
        PlainRunOptions options(values);
        RunState state;
        RunHost host;
        auto source = platform::MakePosixFolderSource();
        Lines lines;
        int searches = 0;
        std::thread::id searchedOn;
        DuplicateChoices choices;
        choices.runSearch = [&](const std::function<void()>& search) {
            ++searches;
            // Set before the thread starts, so the search finds the stop already requested and the
            // outcome does not hang on timing; the report then holds no group.
            if (c.stopInSearch)
                state.StopRequested = true;
            std::thread thread([&] {
                searchedOn = std::this_thread::get_id();
                search();
            });
            // The join keeps the locals captured by reference alive while the thread uses them,
            // and makes its write to searchedOn visible to the checks below.
            thread.join();
        };
        const bool stopped = RunDuplicates(options, state, *source, host, ListingFormat::Text,
                                           lines, choices, {values.Folder});
        EXPECT_EQ(stopped, c.stopInSearch);
        EXPECT_EQ(searches, 1);
        // An id never assigned would also differ from this thread's, so the count above is what
        // shows that the callback ran.
        EXPECT_NE(searchedOn, std::this_thread::get_id());
        EXPECT_NE(lines.text.find(c.expected), std::string::npos) << lines.text;
        EXPECT_EQ(lines.text.find(c.absent), std::string::npos) << lines.text;
    }
}

}  // namespace
}  // namespace vellicor
