// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a file is wanted: by its type (the ticked type boxes' lists and OtherTypes) or by its
// name (the name patterns of Inputname, "*" the only wildcard).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "run/run_options.h"
#include "run/run_state.h"

namespace vellicor {

struct MatchSwitches {
    bool Wholeword = false;
    bool Case = false;
};

bool IsWantedFile(std::string_view name, const RunOptions& options, const RunState& state);
bool MatchNameList(std::string_view patterns, std::string_view name, MatchSwitches sw);
bool MatchNamePattern(std::string_view pattern, std::string_view name, MatchSwitches sw);
bool MatchPart(std::string_view pattern, std::string_view text, MatchSwitches sw);
// The name without its extension; no file-system look-up (a walker's name is a file's name).
std::string NamePart(std::string_view path);

// A list of name patterns (as MatchNameList takes it) made ready for many names, with the same
// answers as MatchNameList: the patterns are sorted by their shape into hash sets (a whole
// name, a text the name contains, begins or ends with, an extension) and only the patterns of
// no such shape are tried one by one, so a name costs about the same for ten patterns as for
// sixty thousand.
class NamePatterns {
  public:
    NamePatterns() = default;
    NamePatterns(std::string_view patterns, MatchSwitches sw);

    bool Matches(std::string_view name) const;
    bool Made() const { return made_; }
    // No patterns: an empty text (which IsWantedFile does not ask).
    bool Empty() const { return source_.empty(); }
    // Whether it was made from `patterns` with `sw`.
    bool MadeFrom(std::string_view patterns, MatchSwitches sw) const {
        return made_ && sw.Case == sw_.Case && sw.Wholeword == sw_.Wholeword && patterns == source_;
    }

    // Texts of one length or another, looked up by the pieces of a text of those lengths.
    class Texts {
      public:
        void Add(std::string text);
        bool empty() const { return lengths_.empty(); }
        bool Has(std::string_view text) const { return set_.count(text) != 0; }
        bool AnyIn(std::string_view text) const;  // one of them occurs in text
        bool AnyEnds(std::string_view text) const;
        bool AnyBegins(std::string_view text) const;
        // Each one that occurs in text (offered to `found` until it says true).
        template <class F>
        bool EachIn(std::string_view text, F&& found) const;
        template <class F>
        bool EachEnd(std::string_view text, F&& found) const;
        template <class F>
        bool EachBegin(std::string_view text, F&& found) const;

      private:
        struct Hash {
            using is_transparent = void;
            std::size_t operator()(std::string_view text) const {
                return std::hash<std::string_view>()(text);
            }
        };
        std::unordered_set<std::string, Hash, std::equal_to<>> set_;
        std::vector<std::size_t> lengths_;  // the lengths in set_, each once
    };

    // Parts of patterns (the part before the extension, or the extension), one of which has to
    // match a part of the name.
    struct Parts {
        bool always = false;     // "*" or ".*"
        bool emptyText = false;  // "": matches only an empty part
        Texts contains, ends, begins;
        std::vector<std::string> other;  // compared one by one
        bool Any(std::string_view text) const;
    };

  private:
    // A pattern with an extension whose part before it is of a shape with a text: the
    // extensions that go with that text.
    struct Keyed {
        struct Hash {
            using is_transparent = void;
            std::size_t operator()(std::string_view text) const {
                return std::hash<std::string_view>()(text);
            }
        };
        std::unordered_map<std::string, Parts, Hash, std::equal_to<>> byText;
        Texts texts;
    };

    bool made_ = false;
    std::string source_;
    MatchSwitches sw_;
    // Whole words: the names (pattern with an extension) and name parts (without) wanted.
    Texts wholeNames_, wholeStems_;
    Parts stems_;          // patterns without an extension; and "name.*"
    Parts exts_;           // "*.ext" and every pattern whose part before the extension is "*"
    Parts emptyStemExts_;  // ".ext": the extension when the name part is empty
    Keyed containsStem_, endsStem_, beginsStem_;
    std::vector<std::pair<std::string, std::string>> otherPairs_;  // compared one by one
};

// IsWantedFile with the name patterns made once into `patterns`: they are made again when the
// patterns or switches have changed since (the window's options are live), or only on the first
// call when the options are `fixed` for the run.
bool IsWantedFile(std::string_view name, const RunOptions& options, const RunState& state,
                  NamePatterns& patterns, bool fixed);

}  // namespace vellicor
