// SPDX-License-Identifier: GPL-3.0-or-later
// What --gitignore leaves out must be git's own answer: the rules are compared with
// `git check-ignore` on a generated repository.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "listing/git_ignore.h"
#include "platform/file_read.h"
#include "platform/folder_source.h"
#include "tests/support/files.h"
#include "walker_fixture.h"

namespace vellicor::testing {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using test::TempDir;
using test::WriteFile;

// Each row gives a pattern, a text and whether the pattern must match the whole text. Many rows
// come in pairs that differ in one detail, so a wrong reading of that detail fails exactly one of
// the two.
TEST(GitWildMatch, PatternLanguage) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"*.log", "a.log", true},
        {"*.log", "dir/a.log", false},  // "*" stops at "/"
        {"a?c", "abc", true},
        {"a?c", "a/c", false},
        {"[a-c]x", "bx", true},
        {"[!a-c]x", "bx", false},
        {"[^a-c]x", "dx", true},
        {"[]]", "]", true},
        {"[[:digit:]]*", "7up", true},
        {"a[/]b", "a/b", false},
        {"\\*", "*", true},
        {"\\*", "x", false},
        {"**/foo", "foo", true},
        {"**/foo", "a/b/foo", true},
        {"foo/**", "foo/a/b", true},
        {"foo/**", "foo", false},
        {"a/**/b", "a/b", true},
        {"a/**/b", "a/x/y/b", true},
        {"a/**/b", "a/xb", false},
        {"a**b", "axxb", true},  // not between slashes: an ordinary "*"
        {"a**b", "a/b", false},
        {"[ab", "a", false},  // not closed: matches nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(GitWildMatch(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
    // The third argument makes letters match regardless of case.
    EXPECT_TRUE(GitWildMatch("README", "readme", true));
}

// Patterns whose stars could be tried in exponentially many ways get the right answer (the
// benchmark bench/listing/patterns times them).
TEST(GitWildMatch, ManyStarsAgainstLongTexts) {
    // Six "a" of the pattern can be placed among these 60 in about 50 million ways; a matcher that
    // tries them all before giving up on the missing "b" would take far too long.
    const std::string as(60, 'a');
    const std::string deep = "x/" + as + "/" + as;
    struct Case {
        std::string pattern, text;
        bool match;
    };
    const Case cases[] = {
        {"*a*a*a*a*a*a*b", as, false},
        {"*a*a*a*a*a*a*b", as + "b", true},
        {"*a*a*a*a*a*a*b", as + "/b", false},  // "*" stops at "/"
        {"**/*a*a*a*a*a*a*b", "x/" + as + "b", true},
        {"**/*a*a*a*a*a*a*b", deep, false},
        {"**/a*/**/*a*a*a*a*a*a*", deep, true},
        {"*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*"
         "?*?"
         "*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*",
         as, false},  // one "?" more than there are bytes
        {"*[a]*[a]*[a]*[a]*[a]*[!a]", as, false},
        {"**/**/**/**/**/**/**/**/b", deep, false},
        {"**/**/**/**/**/**/**/**/" + as, deep, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GitWildMatch(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

// Gives the empty string when times is zero or negative.
std::string Repeated(std::string_view part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

// Rows of stars against long names that they nearly match. Once a later star has been reached,
// the places before it are no longer looked at; that may drop nothing that could still lead to a
// match: not before a "*" while a "/" is still to be read (it stops there, an earlier place may
// get past it), not a "**/" that may match nothing.
TEST(GitWildMatch, RowsOfStarsAgainstLongNames) {
    const std::string as(4000, 'a');
    const std::string starsA = Repeated("*a", 30);
    // 500 nested folders, 1000 bytes. The text ends in "/", so a row can append the last name
    // directly, as in folders + "b".
    const std::string folders = Repeated("a/", 500);
    struct Case {
        std::string pattern, text;
        bool match;
    };
    const Case cases[] = {
        {starsA + "*b", as, false},
        {starsA + "*b", as + "b", true},
        {starsA + "*b", "b" + as, false},
        {starsA, as.substr(0, 29), false},  // one "a" short
        {starsA, as.substr(0, 30), true},
        {Repeated("*?", 50), as.substr(0, 49), false},
        {Repeated("*?", 50), as.substr(0, 50), true},
        {Repeated("*[a]", 30) + "*[!a]", as, false},
        {Repeated("*[a]", 30) + "*[!a]", as + "c", true},
        // A "/" still to be read: the earlier stars must stay.
        {"**/*/*x", "a/b/c/dx", true},
        {"**/*/*x", "a/b/c/d/x", true},
        {"**/*/*x", "a/b/c/dy", false},
        {"*a*a*a*/*b", as + "/" + as + "b", true},
        {"*a*a*a*/*b", as + "/" + as, false},
        {"*a*a*a*/*b", as + "b", false},
        {"**/" + starsA + "/*x", "d/" + as + "/x", true},
        {"**/" + starsA + "/*x", "d/" + as + "/y", false},
        {"**/" + starsA + "/*x", "d/" + as + "x", false},
        // Later "**" reached while earlier ones still are.
        {"**/a/**/b", folders + "b", true},
        {"**/a/**/b", folders + "c", false},
        {"a/**/a/**/a/**/c", folders + "c", true},
        {"a/**/a/**/a/**/c", folders.substr(0, folders.size() - 1), false},
        {"**/x/**/y", "x/y", true},  // the second "**/" matches nothing
        {"**/x/**/y", "q/x/y", true},
        {"**/x/**/y", "q/xy", false},
        {Repeated("**/", 20) + "b", folders + "b", true},
        {Repeated("**/", 20) + "b", folders + "ab", false},
    };
    // The message shows just the first 80 bytes of each, as the texts run to thousands.
    for (const Case& c : cases)
        EXPECT_EQ(GitWildMatch(c.pattern, c.text), c.match)
            << c.pattern.substr(0, 80) << " against " << c.text.substr(0, 80);
    // The same long search with upper-case letters in the pattern: it succeeds only when case is
    // ignored, so the shortcuts for stars must hold in that mode too.
    EXPECT_TRUE(GitWildMatch(Repeated("*A", 30) + "*B", as + "b", true));
    EXPECT_FALSE(GitWildMatch(Repeated("*A", 30) + "*B", as + "b", false));
}

TEST(GitIgnoreRules, LinesOfAnIgnoreFile) {
    // The input has a byte order mark, a comment and an empty line, none of which yields a rule,
    // then five rules. The mark must be taken off first, or the "#" would not be the first byte of
    // its line and the comment would become a rule.
    std::vector<GitIgnore::Rule> rules =
        ParseGitIgnore("\xEF\xBB\xBF# comment\n\n*.o  \nkeep\\ \n!/x/y/\nbuild/\n\\#h\r\n");
    // Fatal, because the lines below index rules[0] to rules[4].
    ASSERT_EQ(rules.size(), 5u);
    // The two unquoted blanks at the end of the line are dropped.
    EXPECT_EQ(rules[0].pattern, "*.o");
    EXPECT_EQ(rules[1].pattern, "keep\\ ");  // a quoted blank stays
    EXPECT_TRUE(rules[2].negative);
    EXPECT_TRUE(rules[2].anchored);
    EXPECT_TRUE(rules[2].folderOnly);
    // The "!", the leading "/" and the trailing "/" have become flags and are gone from the
    // pattern; the inner "/" stays.
    EXPECT_EQ(rules[2].pattern, "x/y");
    EXPECT_TRUE(rules[3].folderOnly);
    // A slash at the very end only asks for a folder. It does not tie the rule to the ignore
    // file's own folder, so "build/" applies at every depth below it.
    EXPECT_FALSE(rules[3].anchored);
    // The "\r" of the line end is gone, but the backslash stays: the matcher resolves it, as it
    // does for "\\*" above.
    EXPECT_EQ(rules[4].pattern, "\\#h");
}

// A rule without a slash may begin with stars: nothing stands before them to look at, whatever
// the place git's matcher starts from (the end of such a rule, as it has no literal path part).
TEST(GitIgnoreRules, RuleWithoutASlashMayBeginWithStars) {
    struct Case {
        const char* pattern;
        std::size_t start;
        const char* text;
        bool matches;
    };
    // Apart from the fourth row, start is the pattern's length. "**x?y" on "abxzy" gives "ab" to
    // the stars and "z" to "?"; on "abxy" only "y" is left after the "x", one byte too few for
    // "?y".
    const Case cases[] = {
        {"**x?y", 5, "abxzy", true}, {"**x?y", 5, "abxy", false}, {"**?", 3, "q", true},
        {"**x?y", 0, "xzy", true},   {"***", 3, "", true},
    };
    for (const Case& c : cases) {
        // The comparison below prints only two booleans, so the trace has to name the row.
        SCOPED_TRACE(std::string(c.pattern) + " from " + std::to_string(c.start) + " on " + c.text);
        EXPECT_EQ(GitPattern(c.pattern, c.start).Matches(c.text, false), c.matches);
    }
}

// True only for exit status 0; a shell that could not be started counts as failure too. The
// command is read by the shell, so every path put into it has to go through Quote().
bool Shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// is written by closing, escaping and reopening: it's becomes 'it'\''s'. An empty text becomes ''
// and stays an argument.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A repository whose rules exercise every part of git's language and precedence.
class GitRepo : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps gtest from running the test body, so no test works on a
    // half-built repository.
    void SetUp() override {
        ASSERT_TRUE(Shell("git --version >/dev/null 2>&1")) << "git is needed";
        top_ = temp_.path() + "/repo";
        ASSERT_TRUE(Shell("git init -q " + Quote(top_)));
        // Beside the repository, not in it, so that the file is no entry of the walk.
        const std::string excludes = temp_.path() + "/global-ignore";
        WriteFile(excludes, "*.bak\n!keep.bak\nglobal-only\n");
        // Set in the repository's own config, which wins over the user's, so the ignore file of
        // whoever runs the test has no say.
        ASSERT_TRUE(
            Shell("git -C " + Quote(top_) + " config core.excludesFile " + Quote(excludes)));
        // Within one file the last matching line decides, so secret-ok is kept while secret.txt is
        // ignored. The .gitignore in sub/inner ignores secret-ok again, as a deeper file outranks
        // this one.
        WriteFile(top_ + "/.git/info/exclude", "secret*\n!secret-ok\n");
        WriteFile(top_ + "/.gitignore",
                  "# comment\n"
                  "*.log\n"
                  "!keep.log\n"
                  "/anchored.txt\n"
                  "build/\n"
                  "**/deep/**/target\n"
                  "docs/**/*.tmp\n"
                  "trailing\\ \n"
                  "\\#hash\n"
                  "\\!bang\n"
                  "[Tt]emp*\n"
                  "a?c.dat\n"
                  "logs/**\n"
                  "!logs/important/\n"
                  "sub/x/y\n"
                  "onlydir/\n"
                  "*.o\n"
                  "!special.o\n"
                  "keep.bak.x\n");
        // "!*.log" outranks "*.log" of the file above it, so sub/x.log is kept while a.log at the
        // top is ignored.
        WriteFile(top_ + "/sub/.gitignore", "*.txt\n!keep.txt\n/only-here\nnested/\n!*.log\n");
        WriteFile(top_ + "/sub/inner/.gitignore", "!*.txt\nsecret-ok\n");
        // Most rules have a path that they hit and a near miss: "trailing " and "trailing", or
        // onlydir as a folder at the top and as a plain file in sub. The listing test below spells
        // out what remains of sub, so a new path there changes its expected lines.
        const char* files[] = {"a.log",
                               "keep.log",
                               "anchored.txt",
                               "sub/anchored.txt",
                               "build/out.bin",
                               "sub/build/out.bin",
                               "x/deep/y/z/target",
                               "deep/target",
                               "x/deep/target/f",
                               "docs/a/b/c.tmp",
                               "docs/c.tmp",
                               "other/docs/c.tmp",
                               "trailing ",
                               "trailing",
                               "#hash",
                               "!bang",
                               "Temp1",
                               "temp2",
                               "Xtemp",
                               "abc.dat",
                               "a/c.dat",
                               "logs/a.txt",
                               "logs/important/b.txt",
                               "sub/x/y/z",
                               "x/sub/x/y",
                               "onlydir/f",
                               "sub/onlydir",
                               "m.o",
                               "special.o",
                               "sub/special.o",
                               "s.bak",
                               "keep.bak",
                               "global-only",
                               "secret.txt",
                               "secret-ok",
                               "sub/inner/secret-ok",
                               "sub/a.txt",
                               "sub/keep.txt",
                               "sub/only-here",
                               "sub/deeper/only-here",
                               "sub/nested/f",
                               "sub/deeper/nested/f",
                               "sub/x.log",
                               "sub/inner/a.txt",
                               "sub/inner/more/b.txt",
                               "plain.c",
                               "dir with space/file name"};
        // Nothing here creates the folders on the way, so this relies on WriteFile to make them.
        // Each file holds one byte, which the totals in the listing test count on.
        for (const char* file : files)
            WriteFile(top_ + "/" + file, "x");
    }

    // Every entry the walk would look at (those under an ignored folder are never looked at),
    // with GitIgnore's answer, walking the way the walker does.
    std::vector<std::pair<std::string, bool>> OurAnswers(const std::string& start) {
        std::vector<std::pair<std::string, bool>> answers;
        // Null means no working tree. The function returns a value, so a fatal ASSERT cannot be
        // used; the check is an EXPECT followed by an early return with no answers.
        std::unique_ptr<GitIgnore> git = GitIgnore::ForFolder(start);
        EXPECT_TRUE(git);
        if (!git)
            return answers;
        // The start's path seen from the top of the working tree: "sub" for top_ + "/sub", empty
        // for top_ itself. git is asked from the top, so the answers must carry paths relative to
        // it even when the walk starts lower.
        const std::string below = start.size() > top_.size() ? start.substr(top_.size() + 1) : "";
        // path is the full path for reading the folder, relative the one git is asked about, and
        // depth counts from the start folder, which is 0, not from the top of the working tree.
        struct Frame {
            std::string path, relative;
            int depth;
        };
        // A stack: the last folder pushed is visited next. Subfolders are therefore pushed in
        // reverse, so that they come off in the order of their names.
        std::vector<Frame> todo{{start, below, 0}};
        while (!todo.empty()) {
            // Copied before pop_back() destroys the element, and used long after it.
            Frame frame = todo.back();
            todo.pop_back();
            // Ignored() gets a bare name, so this call has to come first to tell which folder the
            // name is in. Thanks to the depth-first order, the folder last entered at depth - 1 is
            // this one's parent.
            git->EnterFolder(frame.depth, fs::path(frame.path).filename().string(), frame.path);
            std::vector<Frame> children;
            // Sorted, because the order of a directory_iterator is unspecified and the walk should
            // be the same on each run.
            std::set<std::string> names;
            for (const auto& entry : fs::directory_iterator(frame.path))
                names.insert(entry.path().filename().string());
            for (const std::string& name : names) {
                const std::string path = frame.path + "/" + name;
                const bool folder = fs::is_directory(path);
                const std::string relative =
                    frame.relative.empty() ? name : frame.relative + "/" + name;
                // Only our answer is checked for .git; it is kept out of the list that goes to git
                // and is not entered.
                if (name == ".git") {
                    EXPECT_TRUE(git->Ignored(name, folder));
                    continue;
                }
                const bool ignored = git->Ignored(name, folder);
                answers.emplace_back(relative, ignored);
                // An ignored folder is not entered: in git's rules nothing inside it can be
                // brought back by a "!" line.
                if (folder && !ignored)
                    children.push_back({path, relative, frame.depth + 1});
            }
            // Depth first, each folder's subfolders right after it (the walker's nesting).
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                todo.push_back(*it);
        }
        return answers;
    }

    // The paths that git check-ignore reports as ignored, asked for all of `paths` at once.
    std::set<std::string> GitsAnswers(const std::vector<std::string>& paths) {
        // The paths go through a file instead of the command line, so neither their number nor the
        // characters in them matter to the shell.
        const std::string list = temp_.path() + "/paths";
        std::string text;
        // With -z git reads paths that end in a zero byte. Adding '\0' as a character really
        // appends that byte, where the string "\0" would append nothing.
        for (const std::string& path : paths)
            text += path + '\0';
        WriteFile(list, text);
        const std::string out = temp_.path() + "/ignored";
        // Status 1 means nothing is ignored.
        Shell("git -C " + Quote(top_) + " check-ignore -z --stdin < " + Quote(list) + " > " +
              Quote(out));
        std::set<std::string> ignored;
        const std::string answer = test::ReadFile(out);
        std::size_t start = 0;
        // Cuts the answer at its zero bytes: for "a.log" and "m.o" the first ends at 5, the next
        // starts at 6 and ends at 9, and start becomes 10, the size, which ends the loop.
        while (start < answer.size()) {
            std::size_t end = answer.find('\0', start);
            ignored.insert(answer.substr(start, end - start));
            start = end + 1;
        }
        return ignored;
    }

    // Walks first and then asks git about exactly the paths the walk saw, so both sides answer for
    // the same entries.
    void ExpectSameAsGit(const std::string& start) {
        std::vector<std::pair<std::string, bool>> ours = OurAnswers(start);
        // Guards against a walk that stops early and then agrees with git on next to nothing. The
        // walk from sub sees 21 entries, just over the limit, so taking a single file away there
        // can fail this.
        ASSERT_GT(ours.size(), 20u);
        std::vector<std::string> paths;
        for (const auto& answer : ours)
            paths.push_back(answer.first);
        std::set<std::string> gits = GitsAnswers(paths);
        // If git could not run, its answer would be empty; the fixture's rules ignore something
        // from either start, so an empty set is a failure.
        ASSERT_FALSE(gits.empty());
        for (const auto& [path, ignored] : ours)
            EXPECT_EQ(ignored, gits.count(path) == 1) << path;
    }

    // Holds the repository and, beside it, the global ignore file and the lists exchanged with
    // git.
    TempDir temp_;
    // Has no slash at the end; OurAnswers() skips one byte more than its size to get past the
    // separator.
    std::string top_;
};

// Random rules of git's language over a small alphabet, on random trees, against git's own
// answers: the pattern matcher and the rules' precedence must agree with git on every entry.
class RandomGitRules : public GitRepo {
  protected:
    // Does not call GitRepo::SetUp(), so none of its files or rules exist here; only the helpers
    // and the two members are shared.
    void SetUp() override {
        ASSERT_TRUE(Shell("git --version >/dev/null 2>&1")) << "git is needed";
        top_ = temp_.path() + "/repo";
        ASSERT_TRUE(Shell("git init -q " + Quote(top_)));
        // No rules of this machine's user: an excludes file that does not exist.
        ASSERT_TRUE(Shell("git -C " + Quote(top_) + " config core.excludesFile " +
                          Quote(temp_.path() + "/none")));
    }

    // One to three bytes from four, so names often meet the patterns. "." and ".." are drawn again
    // because they name the folder itself and its parent. The alphabet cannot produce .git or
    // .gitignore.
    std::string Name() {
        static const char kBytes[] = "ab.A";
        std::string name;
        do {
            name.clear();
            const int length = Pick(1, 3);
            for (int i = 0; i < length; ++i)
                name += kBytes[Pick(0, 3)];
        } while (name == "." || name == "..");
        return name;
    }

    std::string Pattern() {
        static const char* const kPieces[] = {
            "a",           "b", ".", "A",  "*",   "*",   "?",   "[ab]", "[!a]", "[a-b]", "[]a]",
            "[[:upper:]]", "/", "/", "**", "**/", "/**", "\\a", "\\*",  "[a-]", "***"};
        std::string pattern;
        // One rule in five is negated, and about one in six gets an extra slash at the front or at
        // the end.
        if (Pick(0, 4) == 0)
            pattern += '!';
        if (Pick(0, 5) == 0)
            pattern += '/';
        const int pieces = Pick(1, 6);
        for (int i = 0; i < pieces; ++i)
            pattern += kPieces[Pick(0, std::size(kPieces) - 1)];
        if (Pick(0, 5) == 0)
            pattern += '/';
        return pattern;
    }

    // Both ends are included, hence the "- 1" where a size is the limit; low must not exceed high.
    // Each call advances random_, so one more or one fewer call changes every tree and rule drawn
    // after it.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // A new tree of about 30 entries under the working tree's top, three levels deep.
    std::vector<std::string> GrowTree() {
        // Empties the working tree but keeps .git, and with it the config written in SetUp().
        for (const auto& entry : fs::directory_iterator(top_)) {
            if (entry.path().filename() != ".git")
                fs::remove_all(entry.path());
        }
        // Entry 0 is the top itself, written as an empty path. Callers that want a real subfolder
        // pick from index 1.
        std::vector<std::string> folders{""};
        for (int i = 0; i < 30; ++i) {
            // A reference into the vector that push_back() below may invalidate, so the path is
            // built from it before that.
            const std::string& parent = folders[Pick(0, folders.size() - 1)];
            const std::string path = (parent.empty() ? "" : parent + "/") + Name();
            // A name already taken or a path with more than two slashes is skipped, not drawn
            // again, so 30 rounds give at most 30 entries. "a/b/c" is still made, "a/b/c/d" is
            // not.
            if (fs::exists(top_ + "/" + path) || std::count(path.begin(), path.end(), '/') > 2)
                continue;
            if (Pick(0, 2) == 0) {
                fs::create_directory(top_ + "/" + path);
                folders.push_back(path);
            } else {
                WriteFile(top_ + "/" + path, "x");
            }
        }
        return folders;
    }

    // A fixed seed, and gtest builds a new fixture for each test, so a failure comes back on the
    // next run. The standard fixes the engine's numbers but not the distribution's, so another
    // standard library may draw other rules.
    std::mt19937 random_{20261217};
};

TEST_F(RandomGitRules, SameAnswersAsGitCheckIgnore) {
    int compared = 0;
    // Four trees with 30 sets of rules each: growing a tree costs more than rewriting an ignore
    // file.
    for (int tree = 0; tree < 4; ++tree) {
        const std::vector<std::string> folders = GrowTree();
        for (int round = 0; round < 30; ++round) {
            std::string rules, nestedRules;
            for (int i = Pick(1, 4); i > 0; --i)
                rules += Pattern() + "\n";
            WriteFile(top_ + "/.gitignore", rules);
            std::string nested;
            // In about a third of the rounds a subfolder gets rules of its own, to test precedence
            // between files. A tree without subfolders has only the empty entry 0 and is left out.
            if (folders.size() > 1 && Pick(0, 2) == 0) {
                nested = folders[Pick(1, folders.size() - 1)] + "/.gitignore";
                for (int i = Pick(1, 2); i > 0; --i)
                    nestedRules += Pattern() + "\n";
                WriteFile(top_ + "/" + nested, nestedRules);
            }
            // Builds a new GitIgnore each time, so the rules just written are the ones in force.
            // Unlike in ExpectSameAsGit(), git's set may be empty, as random rules can match
            // nothing.
            std::vector<std::pair<std::string, bool>> ours = OurAnswers(top_);
            std::vector<std::string> paths;
            for (const auto& answer : ours)
                paths.push_back(answer.first);
            std::set<std::string> gits = GitsAnswers(paths);
            for (const auto& [path, ignored] : ours) {
                EXPECT_EQ(ignored, gits.count(path) == 1) << path << "\nrules:\n"
                                                          << rules << nested << ":\n"
                                                          << nestedRules;
                ++compared;
            }
            // Taken away so that the next round on the same tree is not ruled by a file its
            // failure message would not show.
            if (!nested.empty())
                fs::remove(top_ + "/" + nested);
            // Stops at the first set of rules that differs, so its message is not buried under
            // those of later rounds.
            if (HasFailure())
                return;
        }
    }
    // Fails if the trees came out so small that agreement would mean little: 120 rounds need more
    // than eight entries each on average.
    EXPECT_GT(compared, 1000);
}

TEST_F(GitRepo, SameAnswersAsGitCheckIgnore) {
    ExpectSameAsGit(top_);
}

// The walk starts below the top .gitignore, whose rules, along with those of info/exclude and the
// global file, must still apply, with paths counted from the top.
TEST_F(GitRepo, SameAnswersFromASubfolderOfTheWorkingTree) {
    ExpectSameAsGit(top_ + "/sub");
}

// No rule matches out.bin by itself. The answer has to come from "build/", which matches the start
// folder, a folder the walk never tests because it begins in it.
TEST_F(GitRepo, EverythingIgnoredInsideAnIgnoredFolder) {
    std::unique_ptr<GitIgnore> git = GitIgnore::ForFolder(top_ + "/build");
    ASSERT_TRUE(git);
    git->EnterFolder(0, "build", top_ + "/build");
    EXPECT_TRUE(git->Ignored("out.bin", false));
}

TEST_F(GitRepo, NoRulesOutsideAWorkingTree) {
    // Holds only as long as the folder for temporary files is not itself inside a working tree.
    TempDir outside;
    WriteFile(outside.path() + "/a.log", "x");
    EXPECT_EQ(GitIgnore::ForFolder(outside.path()), nullptr);
    // Inside the repository's own folder there is no working tree either.
    EXPECT_EQ(GitIgnore::ForFolder(top_ + "/.git"), nullptr);
}

// Keeps the notices of a run in order, so that tests can check their number and wording.
struct NoticeHost : TestHost {
    std::vector<std::string> notices;
    void Notice(const std::string& text) override { notices.push_back(text); }
};

// The listing of a real folder through the real folder source.
Lines ListFolder(const std::string& folder, RunOptionValues values, NoticeHost& host) {
    // values is a copy, so a caller can use the same options for several runs. The folder has to
    // be set before options is built from them.
    values.Folder = folder;
    PlainRunOptions options(values);
    RunState state;
    std::unique_ptr<platform::FolderSource> source = platform::MakePosixFolderSource();
    FrameRun(options, state, *source, host);
    return ListingBody(state.Results.Lines());
}

TEST_F(GitRepo, TheListingLeavesOutWhatGitIgnores) {
    RunOptionValues v;
    v.Gitignore = true;
    // Adds the counts and sizes to the folder lines, so the test also shows that ignored entries
    // are left out of the totals.
    v.Folderinfo = true;
    NoticeHost host;
    Lines lines = ListFolder(top_ + "/sub", v, host);
    EXPECT_TRUE(host.notices.empty());
    // build/ and nested/ go by the rules above, only-here only in sub itself, a.txt by *.txt
    // (inner re-includes its own), onlydir is a file here, x keeps nothing of x/y.
    Lines expected = {"[" + top_ + "/sub](3 Subfolders, 4 Files, Total 7Bytes)",
                      "  |- [deeper](0 Subfolders, 1 Files, Total 1Bytes)",
                      "  |    |- only-here",
                      "  |- [inner](1 Subfolders, 1 Files, Total 2Bytes)",
                      "  |    |- [more](0 Subfolders, 1 Files, Total 1Bytes)",
                      "  |    |    |- b.txt",
                      "  |    *- a.txt",
                      "  |- [x](0 Subfolders, 0 Files, Total 0Bytes)",
                      "  |- keep.txt",
                      "  |- onlydir",
                      "  |- special.o",
                      "  *- x.log"};
    // The file count is for the folder alone, the bytes for all below it: 4 in sub, 1 in deeper
    // and 2 in inner make 7. In inner, secret-ok is left out by inner's own rule, and x stays
    // listed though it ends up empty.
    EXPECT_EQ(lines, expected);
}

TEST(GitIgnoreOption, OutsideAWorkingTreeChangesNothingAndSaysSo) {
    TempDir outside;
    WriteFile(outside.path() + "/.gitignore", "*.log\n");
    WriteFile(outside.path() + "/a.log", "x");
    RunOptionValues v;
    NoticeHost plainHost;
    // The run without the option comes first and is the yardstick. The .gitignore with "*.log"
    // must not remove a.log, because there is no repository around it.
    Lines plain = ListFolder(outside.path(), v, plainHost);
    v.Gitignore = true;
    NoticeHost host;
    EXPECT_EQ(ListFolder(outside.path(), v, host), plain);
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_NE(host.notices[0].find("not in a git working tree"), std::string::npos);
}

// Files that git reads, planted as FIFOs, devices or links out of the tree: the run ends, lists
// without those rules (the others still apply) and says what it skipped and why.
TEST(GitIgnoreHostileFiles, SkippedWithTheReasonAndTheRunEnds) {
    struct Case {
        const char* name;
        // Plants the file in the repository `top`; `outside` is a folder beside it.
        std::function<void(const std::string& top, const std::string& outside)> plant;
        const char* notice;  // a part of the notice
        bool topRulesApply;  // the top .gitignore's "*.txt" still applies
    };
    // Opening a FIFO to read blocks until somebody writes, so a plain open would hang the run.
    // Whatever stands at the path is removed first, since mkfifo() fails on an existing name.
    auto fifo = [](const std::string& path) {
        std::remove(path.c_str());
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
    };
    // As in fifo, a failing ASSERT leaves only the lambda; the test goes on and its later checks
    // run.
    auto link = [](const std::string& target, const std::string& path) {
        std::remove(path.c_str());
        ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
    };
    auto config = [](const std::string& top, const std::string& key, const std::string& value) {
        ASSERT_TRUE(Shell("git -C " + Quote(top) + " config " + key + " " + Quote(value)));
    };
    const std::string notRegular = platform::kNotRegularFile;
    const std::string loop = std::strerror(ELOOP);
    // A linked .gitignore is refused for being a link, whatever it points to. info/exclude may be
    // a link, so there the target is what is refused. If a config file cannot be read, no rules
    // apply at all, which is why those rows end in false.
    const Case cases[] = {
        {"a .gitignore that is a FIFO",
         [&](const std::string& top, const std::string&) { fifo(top + "/sub/.gitignore"); },
         "sub/.gitignore\" are not applied: It is not a regular file.", true},
        {"a .gitignore linked to a file outside the tree",
         [&](const std::string& top, const std::string& outside) {
             // The target is a regular file with a working rule, so only the link can be the
             // reason to skip it. If it were followed, "*.log" would hide sub/c.log, which must be
             // listed.
             WriteFile(outside + "/rules", "*.log\n");
             link(outside + "/rules", top + "/sub/.gitignore");
         },
         "sub/.gitignore\" are not applied: Too many levels of symbolic links", true},
        {"a .gitignore linked to /dev/zero",
         [&](const std::string& top, const std::string&) {
             link("/dev/zero", top + "/sub/.gitignore");
         },
         "sub/.gitignore\" are not applied: Too many levels of symbolic links", true},
        {"info/exclude that is a FIFO",
         [&](const std::string& top, const std::string&) { fifo(top + "/.git/info/exclude"); },
         "info/exclude\" are not applied: It is not a regular file.", true},
        {"info/exclude linked to /dev/zero",
         [&](const std::string& top, const std::string&) {
             link("/dev/zero", top + "/.git/info/exclude");
         },
         "info/exclude\" are not applied: It is not a regular file.", true},
        {"core.excludesFile that is a FIFO",
         [&](const std::string& top, const std::string& outside) {
             // Replaces the value that the loop below has set for every case.
             fifo(outside + "/global");
             config(top, "core.excludesFile", outside + "/global");
         },
         "global\" are not applied: It is not a regular file.", true},
        {"core.excludesFile naming /dev/zero",
         [&](const std::string& top, const std::string&) {
             config(top, "core.excludesFile", "/dev/zero");
         },
         "\"/dev/zero\" are not applied: It is not a regular file.", true},
        {"include.path naming a FIFO",
         [&](const std::string& top, const std::string& outside) {
             // Pointing the config at the FIFO is the last git command on this repository; a later
             // one would follow the include and block.
             fifo(outside + "/included");
             config(top, "include.path", outside + "/included");
         },
         "included\": It is not a regular file.): no .gitignore rules are applied.", false},
        {"include.path in an included file naming /dev/zero",
         [&](const std::string& top, const std::string& outside) {
             // The quotes and the comment after the value belong to git's config syntax; the
             // notice must name plain /dev/zero, so both have to be parsed away.
             WriteFile(outside + "/first", "[include]\n\tpath = \"/dev/zero\" ; a comment\n");
             config(top, "include.path", outside + "/first");
         },
         "\"/dev/zero\": It is not a regular file.): no .gitignore rules are applied.", false},
        {"a .git file naming a folder whose config is a FIFO",
         [&](const std::string& top, const std::string& outside) {
             // Builds the layout in which .git is a file that names the real folder, so the config
             // has to be found through that line.
             ASSERT_TRUE(Shell("mv " + Quote(top + "/.git") + " " + Quote(outside + "/gitdir")));
             WriteFile(top + "/.git", "gitdir: " + outside + "/gitdir\n");
             fifo(outside + "/gitdir/config");
         },
         "gitdir/config\": It is not a regular file.): no .gitignore rules are applied.", false},
    };
    ASSERT_TRUE(Shell("git --version >/dev/null 2>&1")) << "git is needed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const std::string top = temp.path() + "/repo";
        const std::string outside = temp.path() + "/outside";
        ASSERT_TRUE(Shell("git init -q " + Quote(top)));
        fs::create_directory(outside);
        // The file does not exist, which keeps the user's own rules out. A missing file must cause
        // no notice, as exactly one is expected below.
        config(top, "core.excludesFile", temp.path() + "/none");
        WriteFile(top + "/.gitignore", "*.txt\n");
        WriteFile(top + "/a.log", "x");
        WriteFile(top + "/b.txt", "x");
        // Also brings the sub folder into being, which several cases need for planting their
        // .gitignore, so plant has to run after this.
        WriteFile(top + "/sub/c.log", "x");
        c.plant(top, outside);
        RunOptionValues v;
        v.Gitignore = true;
        NoticeHost host;
        const Lines lines = ListFolder(top, v, host);
        // Compares the end of each line, because the listing puts tree marks such as "  |- "
        // before the name.
        auto listed = [&](const std::string& name) {
            return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.size() >= name.size() &&
                       line.compare(line.size() - name.size(), name.size(), name) == 0;
            });
        };
        EXPECT_TRUE(listed("a.log"));
        EXPECT_TRUE(listed("c.log"));
        // b.txt shows whether the top rules were in force: "*.txt" hides it, so it is listed just
        // in the cases that lose all rules.
        EXPECT_EQ(listed("b.txt"), !c.topRulesApply);
        // Exactly one notice for one bad file; fatal because the next line reads notices[0].
        ASSERT_EQ(host.notices.size(), 1u);
        EXPECT_NE(host.notices[0].find(c.notice), std::string::npos) << host.notices[0];
    }
}

}  // namespace
}  // namespace vellicor::testing
