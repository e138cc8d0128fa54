// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a text file as a list of lines: split at CR LF, CR or LF, the terminators dropped, a
// last line without terminator kept, no empty line after a final terminator.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vellicor::picture {

struct TextLines {
    std::vector<std::string> lines;  // the lines themselves while `complete`
    std::int64_t count = 0;          // every line of the file
    std::int64_t longest = 0;        // the longest line's length in bytes
    bool complete = true;            // false when a keep limit was passed and lines were dropped
    // Reading ended at the first line past a keep limit: `count` and `longest` are lower bounds.
    bool cut = false;
    bool stopped = false;  // the stop request ended the reading
};

// Reads `path` into `out`. Once the file has more than `keepLines` lines or a line longer than
// `keepLength` bytes, the lines are dropped (`complete` becomes false) and, with `cutAtLimit`,
// reading ends there (`cut`); otherwise the rest is still counted and measured. Only a regular
// file is read, and the open never waits. `stop`, when given, is asked between blocks and ends
// the reading (`stopped`). Returns false with the system's text in `error` when the file cannot
// be opened or read.
bool ReadTextLines(const std::string& path, std::int64_t keepLines, std::int64_t keepLength,
                   TextLines& out, std::string& error, bool cutAtLimit = false,
                   const std::function<bool()>& stop = {});

}  // namespace vellicor::picture
