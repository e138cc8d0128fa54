// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which entries git ignores in a working tree: the rules of every .gitignore from the working
// tree's top down to the folder, of $GIT_DIR/info/exclude and of core.excludesFile, with git's
// pattern language and precedence. libgit2 finds the repository and reads its configuration;
// the rules are kept per folder while the walker is inside it, so each entry costs one pass
// over the rules that apply to it and no file-system call.
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/git_wildmatch.h"
#include "platform/text.h"
#include "run/input_checks.h"

namespace vellicor {

class GitIgnore {
  public:
    // Whether libgit2 could be loaded (it is loaded on first use).
    static bool Available();
    // Why not: the library's name and the loader's reason; empty when it was loaded.
    static std::string Unavailable();
    // The rules for a walk of `folder`; nullptr when the folder is not inside a git working tree
    // or libgit2 is not available. What could not be read, and why, goes to `notices` (a
    // repository whose configuration or include.path files are not regular files is not
    // opened at all: libgit2 would wait on a FIFO or read a device without end).
    static std::unique_ptr<GitIgnore> ForFolder(const std::string& folder,
                                                std::vector<platform::Message>* notices = nullptr);

    // The walker enters a folder: `depth` 0 is the top folder, deeper ones are subfolders named
    // `name` of the folder entered last at depth - 1. Reads the folder's .gitignore.
    void EnterFolder(int depth, std::string_view name, const std::string& path);
    // Whether git ignores the entry `name` of the folder entered last. ".git" folders are left
    // out too.
    bool Ignored(std::string_view name, bool isFolder) const;
    // What could not be read since the last call (a .gitignore that is a FIFO, a link, too
    // long...), one text each, with the reason.
    std::vector<platform::Message> TakeNotices() { return std::exchange(notices_, {}); }

    struct Rule {
        std::string pattern;
        bool negative = false;    // "!": the entry is not ignored
        bool folderOnly = false;  // a trailing "/"
        bool anchored = false;    // a "/" inside: matched against the path below the rule's folder
        // Most rules are a plain name, "*.ext" or "name*"; those are matched against a name
        // (never a path) by comparing `literal`, without the general matcher.
        enum class Shape { General, Literal, Suffix, Prefix };
        Shape shape = Shape::General;
        std::string literal;
        GitPattern matcher;  // the general matcher, for the General shape and anchored rules
    };

  private:
    struct Level {
        std::string relative;  // the folder's path below the working tree's top; "" for the top
        std::vector<Rule> rules;
    };
    // The rule that decides `relative` (name is its last part), searching from the deepest
    // level; nullptr when none matches. A null `relative` stands for the entry `name` of the
    // folder entered last, its path made only when an anchored rule needs it.
    const Rule* Decide(std::string_view name, std::string_view relative, bool isFolder) const;
    // The path below the working tree of entry `name` of the folder entered last (in scratch_).
    std::string_view RelativeOf(std::string_view name) const;
    void PushLevel(std::string relative, const std::string& folderPath);

    std::string workTree_;       // the working tree's top, ending in "/"
    std::vector<Level> levels_;  // the folders above the walk's top, then one per walk depth
    std::size_t base_ = 0;       // how many levels lie above the walk's top
    std::string topRelative_;    // the walk's top below the working tree's top
    std::vector<Rule> infoExclude_;
    std::vector<Rule> excludesFile_;
    bool ignoreCase_ = false;
    mutable std::string scratch_;  // the entry's path below the working tree, reused
    bool everything_ = false;      // the walk's top lies inside an ignored folder
    std::vector<platform::Message> notices_;
    std::set<std::string> told_;  // the files a notice has been given for
};

// A run that asks for the .gitignore rules needs libgit2: without it the run must not start (a
// listing that leaves nothing out would pretend to have applied them).
InputCheck CheckGitignoreInput(bool gitignore);

// The rules of one ignore file's text.
std::vector<GitIgnore::Rule> ParseGitIgnore(std::string_view text);

}  // namespace vellicor
