// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The exclusion patterns of a run: glob patterns (fnmatch's "*", "?", "[...]" and "\" escapes)
// separated by ";", each matched against an entry's whole name.
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace vellicor {

class ExcludePatterns {
  public:
    // Cuts `text` at every ";"; blanks around a pattern are dropped and empty pieces ignored.
    // On a syntax error `error` gets a message for the user (and `problem`, when given, the
    // same message for the window's translation) and no pattern is kept.
    static ExcludePatterns Parse(std::string_view text, bool caseSensitive, std::string& error,
                                 platform::Message* problem = nullptr);

    bool empty() const { return patterns_.empty(); }
    bool Matches(std::string_view name) const;

  private:
    struct Pattern {
        std::string text;
        bool literal = false;  // no wildcard: a plain comparison does
    };
    std::vector<Pattern> patterns_;
    bool caseSensitive_ = false;
};

// What is wrong with one pattern, as the message for the user (%1 the pattern, %2 the part at
// fault), or no message when fnmatch reads it as meant: an unclosed "[", an unknown
// "[:class:]", or a "\" with nothing after it.
platform::Message ExcludePatternProblem(std::string_view pattern);

}  // namespace vellicor
