#pragma once
// The exclusion patterns of a run: glob patterns (fnmatch's "*", "?", "[...]" and "\" escapes)
// separated by ";", each matched against an entry's whole name.
#include <string>
#include <string_view>
#include <vector>

namespace vellicor {

class ExcludePatterns {
  public:
    // Cuts `text` at every ";"; blanks around a pattern are dropped and empty pieces ignored.
    // On a syntax error `error` gets a message for the user and no pattern is kept.
    static ExcludePatterns Parse(std::string_view text, bool caseSensitive, std::string& error);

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

// The problem of one pattern, or empty text when fnmatch reads it as meant: an unclosed "[",
// an unknown "[:class:]", or a "\" with nothing after it.
std::string ExcludePatternProblem(std::string_view pattern);

}  // namespace vellicor
