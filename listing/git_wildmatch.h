// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// git's wildcard patterns, as its ignore rules read them.
#include <cstddef>
#include <string_view>
#include <vector>

namespace vellicor {

// git's pattern match (wildmatch with pathname rules): "*" and "?" and "[...]" never match "/",
// "**" between slashes (or at either end) matches any run of folders.
bool GitWildMatch(std::string_view pattern, std::string_view text, bool ignoreCase = false);

// One pattern of git's language made ready to match: a row of tokens that is run over the text
// once, keeping the set of places in the pattern that the text read so far can reach. A match
// costs at most the text's length times the pattern's, whatever the stars, where trying each
// star's every length would take exponential time ("*a*a*a*a*a*a*b" against a long run of "a").
// git's own matcher cuts that search short when a later star has got as far as an earlier one
// could; here the same insight drops the places before the last "**" reached, and before the
// last "*" reached once no "/" is left to read, so a row of stars costs little more than one.
class GitPattern {
  public:
    // `start`: where git's matcher begins to read the pattern. git compares a path rule's
    // leading bytes up to its first wildcard as they are and matches only the rest, so a "**"
    // right there counts as one at the start ("a**/b" takes "a/b", "ax/b" and "a/x/b").
    explicit GitPattern(std::string_view pattern = {}, std::size_t start = 0);
    bool Matches(std::string_view text, bool ignoreCase) const;

  private:
    struct Token {
        // Gate: takes no byte; it leads to the "**" after it and past that one's "/".
        enum class Kind : unsigned char { Char, One, Set, Star, Deep, Gate };
        Kind kind = Kind::Char;
        char c = 0;
        std::size_t set = 0;  // Set: the index of its members in sets_
    };
    // The bytes a bracket expression takes, as is and with case folded.
    struct Members {
        bool exact[256] = {};
        bool folded[256] = {};
    };
    std::vector<Token> tokens_;
    std::vector<Members> sets_;
    bool never_ = false;  // a bracket not closed, an unknown class or a "\" at the end
};

}  // namespace vellicor
