// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing/git_ignore.h"

#include <dlfcn.h>
#include <git2.h>
#include <limits.h>
#include <stdlib.h>

#include <sys/stat.h>
#include <algorithm>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/file_read.h"

namespace vellicor {
namespace {

char Fold(char c, bool ignoreCase) {
    return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::string RealPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::string DefaultExcludesFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config)
        return std::string(config) + "/git/ignore";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/.config/git/ignore";
    return {};
}

// git's own limit for a file of rules (it ignores a larger one), also taken for the
// configuration files checked before libgit2 reads them.
constexpr std::size_t kRulesFileLimit = std::size_t{100} << 20;
// How deep git follows include.path.
constexpr int kIncludeDepth = 10;

// The text of a file of rules. A file that is not there holds no rules; one that cannot be read
// (not a regular file, a link where git refuses one, too long, a read error) holds none either
// and is told in `notices`, with the reason.
std::string ReadRules(const std::string& path, bool followLastLink,
                      std::vector<platform::Message>& notices) {
    struct stat st;
    const int there = followLastLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (there != 0 && (errno == ENOENT || errno == ENOTDIR))
        return {};
    std::string text;
    std::string reason;
    if (platform::ReadRegularFile(path, kRulesFileLimit, text, reason, {}, followLastLink) !=
        platform::ReadOutcome::Read) {
        notices.push_back(
            {"GitIgnore",
             VELLICOR_TRANSLATE_NOOP("GitIgnore", "The rules in \"%1\" are not applied: %2"),
             {path, reason}});
        return {};
    }
    return text;
}

std::string Folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
                                      : path.substr(0, std::max<std::size_t>(slash, 1));
}

std::string Resolve(const std::string& base, std::string path) {
    if (path.size() >= 2 && path[0] == '~' && path[1] == '/') {
        const char* home = std::getenv("HOME");
        return std::string(home ? home : "") + path.substr(1);
    }
    if (!path.empty() && path[0] == '/')
        return path;
    return base + "/" + path;
}

// The value of a configuration line "key = value" (quotes and escapes taken off, a comment cut
// off), or nothing when the line's key is not `key`.
std::optional<std::string> ConfigValue(std::string_view line, std::string_view key) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    std::size_t nameEnd = i;
    while (nameEnd < line.size() &&
           (std::isalnum(static_cast<unsigned char>(line[nameEnd])) || line[nameEnd] == '-'))
        ++nameEnd;
    if (nameEnd - i != key.size())
        return std::nullopt;
    for (std::size_t k = 0; k < key.size(); ++k) {
        if (std::tolower(static_cast<unsigned char>(line[i + k])) != key[k])
            return std::nullopt;
    }
    i = nameEnd;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (i == line.size() || line[i] != '=')
        return std::nullopt;
    ++i;
    std::string value;
    std::size_t kept = 0;  // the value's length up to its last byte that is not a blank
    bool quoted = false;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
            kept = value.size();
            continue;
        }
        if (!quoted && (c == '#' || c == ';'))
            break;
        if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            value += next == 'n' ? '\n' : next == 't' ? '\t' : next;
            kept = value.size();
            continue;
        }
        if (value.empty() && !quoted && (c == ' ' || c == '\t'))
            continue;
        value += c;
        if (quoted || (c != ' ' && c != '\t'))
            kept = value.size();
    }
    value.resize(kept);
    return value;
}

// A configuration file that libgit2 will read, and the files it includes: each must be a
// regular file within the limit. Why not, or nothing. A file that is not there is fine.
std::string CheckConfigFile(const std::string& path, int depth) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return {};
    std::string text;
    std::string reason;
    if (platform::ReadRegularFile(path, kRulesFileLimit, text, reason) !=
        platform::ReadOutcome::Read)
        return "\"" + path + "\": " + reason;
    bool inInclude = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos)
            continue;
        if (line[first] == '[') {
            // [include] or [includeIf "condition"]: libgit2 reads the path of either; both are
            // checked.
            std::string section;
            for (std::size_t k = first + 1;
                 k < line.size() && std::isalnum(static_cast<unsigned char>(line[k])); ++k)
                section += static_cast<char>(std::tolower(static_cast<unsigned char>(line[k])));
            inInclude = section == "include" || section == "includeif";
            const std::size_t close = line.find(']', first);
            if (close == std::string_view::npos)
                continue;
            line.remove_prefix(close + 1);
        }
        if (!inInclude)
            continue;
        std::optional<std::string> value = ConfigValue(line, "path");
        if (!value || value->empty())
            continue;
        if (depth >= kIncludeDepth)
            return "\"" + path + "\": more than " + std::to_string(kIncludeDepth) +
                   " levels of include.path";
        std::string why = CheckConfigFile(Resolve(Folder(path), *value), depth + 1);
        if (!why.empty())
            return why;
    }
    return {};
}

// libgit2 reads the configuration of the repository it opens, and the files that configuration
// includes, with plain blocking reads of whatever they are: a FIFO there would stop the run for
// ever and a device such as /dev/zero fill its memory. So the repository that holds `folder` is
// found the way libgit2 finds it (the first ".git" folder, or ".git" file naming one, from the
// folder up) and its configuration files and what they include are checked first. Why they
// cannot be read safely, or nothing.
std::string UnsafeConfiguration(const std::string& folder) {
    std::string dir = RealPath(folder);
    while (!dir.empty()) {
        const std::string candidate = (dir == "/" ? std::string() : dir) + "/.git";
        struct stat st;
        std::string gitDir;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            gitDir = candidate;
        } else if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            std::string text;
            std::string reason;
            if (platform::ReadRegularFile(candidate, 1 << 16, text, reason) !=
                platform::ReadOutcome::Read)
                return "\"" + candidate + "\": " + reason;
            if (text.compare(0, 8, "gitdir: ") == 0) {
                std::string named = text.substr(8, text.find_first_of("\r\n") - 8);
                gitDir = Resolve(dir, named);
            }
        }
        if (!gitDir.empty()) {
            std::vector<std::string> configs = {gitDir + "/config", gitDir + "/config.worktree"};
            std::string common;
            std::string reason;
            if (::stat((gitDir + "/commondir").c_str(), &st) == 0) {
                if (platform::ReadRegularFile(gitDir + "/commondir", 1 << 16, common, reason) !=
                    platform::ReadOutcome::Read)
                    return "\"" + gitDir + "/commondir\": " + reason;
                common = common.substr(0, common.find_first_of("\r\n"));
                configs.push_back(Resolve(gitDir, common) + "/config");
            }
            for (const std::string& config : configs) {
                std::string why = CheckConfigFile(config, 0);
                if (!why.empty())
                    return why;
            }
            return {};
        }
        if (dir == "/")
            break;
        dir = Folder(dir);
    }
    return {};
}

// libgit2's functions, from the library loaded on first use (dlopen), so that a program start
// without .gitignore rules loads neither libgit2 nor what it links (TLS, SSH, HTTP libraries).
struct LibGit2 {
    decltype(&git_libgit2_init) init = nullptr;
    decltype(&git_libgit2_shutdown) shutdown = nullptr;
    decltype(&git_repository_open_ext) open_ext = nullptr;
    decltype(&git_repository_is_bare) is_bare = nullptr;
    decltype(&git_repository_workdir) workdir = nullptr;
    decltype(&git_repository_commondir) commondir = nullptr;
    decltype(&git_repository_config_snapshot) config_snapshot = nullptr;
    decltype(&git_repository_free) repository_free = nullptr;
    decltype(&git_config_get_path) config_get_path = nullptr;
    decltype(&git_config_get_bool) config_get_bool = nullptr;
    decltype(&git_config_free) config_free = nullptr;
    decltype(&git_buf_dispose) buf_dispose = nullptr;
    decltype(&git_error_last) error_last = nullptr;  // optional: the reason of a failure
    bool ok = false;
    std::string failure;  // the loader's reason when it is not ok

    LibGit2() {
        void* handle = ::dlopen(VELLICOR_LIBGIT2_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = ::dlerror();
            failure = reason ? reason : "the library could not be loaded";
            return;
        }
        ok = Bind(handle, init, "git_libgit2_init") &&
             Bind(handle, shutdown, "git_libgit2_shutdown") &&
             Bind(handle, open_ext, "git_repository_open_ext") &&
             Bind(handle, is_bare, "git_repository_is_bare") &&
             Bind(handle, workdir, "git_repository_workdir") &&
             Bind(handle, commondir, "git_repository_commondir") &&
             Bind(handle, config_snapshot, "git_repository_config_snapshot") &&
             Bind(handle, repository_free, "git_repository_free") &&
             Bind(handle, config_get_path, "git_config_get_path") &&
             Bind(handle, config_get_bool, "git_config_get_bool") &&
             Bind(handle, config_free, "git_config_free") &&
             Bind(handle, buf_dispose, "git_buf_dispose");
        Bind(handle, error_last, "git_error_last");
        if (!ok)
            failure = "a function is missing from the library";
    }
    template <class F>
    static bool Bind(void* handle, F& function, const char* name) {
        function = reinterpret_cast<F>(::dlsym(handle, name));
        return function != nullptr;
    }
};

// Loaded once per process; never unloaded.
const LibGit2& Git() {
    static const LibGit2 library;
    return library;
}

}  // namespace

namespace {

// A rule without wildcards or quoting, or with one leading or trailing "*" only, matches a name
// by a plain comparison. Anchored rules match paths and keep the general matcher.
void ClassifyShape(GitIgnore::Rule& rule) {
    using Shape = GitIgnore::Rule::Shape;
    if (rule.anchored)
        return;
    std::string_view p = rule.pattern;
    auto plain = [](std::string_view text) {
        return text.find_first_of("*?[\\") == std::string_view::npos;
    };
    if (plain(p)) {
        rule.shape = Shape::Literal;
        rule.literal = std::string(p);
    } else if (p.size() >= 2 && p.front() == '*' && plain(p.substr(1))) {
        rule.shape = Shape::Suffix;
        rule.literal = std::string(p.substr(1));
    } else if (p.size() >= 2 && p.back() == '*' && plain(p.substr(0, p.size() - 1))) {
        rule.shape = Shape::Prefix;
        rule.literal = std::string(p.substr(0, p.size() - 1));
    }
}

bool SameText(std::string_view a, std::string_view b, bool ignoreCase) {
    if (a.size() != b.size())
        return false;
    if (!ignoreCase)
        return a == b;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i], true) != Fold(b[i], true))
            return false;
    }
    return true;
}

// A name (no "/") against a rule of a known shape.
bool MatchesName(const GitIgnore::Rule& rule, std::string_view name, bool ignoreCase) {
    using Shape = GitIgnore::Rule::Shape;
    const std::string& lit = rule.literal;
    switch (rule.shape) {
        case Shape::Literal:
            return SameText(name, lit, ignoreCase);
        case Shape::Suffix:
            return name.size() >= lit.size() &&
                   SameText(name.substr(name.size() - lit.size()), lit, ignoreCase);
        case Shape::Prefix:
            return name.size() >= lit.size() &&
                   SameText(name.substr(0, lit.size()), lit, ignoreCase);
        case Shape::General:
            break;
    }
    return rule.matcher.Matches(name, ignoreCase);
}

}  // namespace

std::vector<GitIgnore::Rule> ParseGitIgnore(std::string_view text) {
    std::vector<GitIgnore::Rule> rules;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // Trailing blanks go unless a backslash quotes them.
        std::size_t keep = line.size();
        while (keep > 0 && line[keep - 1] == ' ') {
            if (keep >= 2 && line[keep - 2] == '\\')
                break;
            --keep;
        }
        line.resize(keep);
        GitIgnore::Rule rule;
        if (!line.empty() && line[0] == '!') {
            rule.negative = true;
            line.erase(0, 1);
        }
        if (!line.empty() && line.back() == '/') {
            rule.folderOnly = true;
            line.pop_back();
        }
        if (line.empty())
            continue;
        if (line.find('/') != std::string::npos) {
            rule.anchored = true;
            if (line[0] == '/')
                line.erase(0, 1);
        }
        rule.pattern = std::move(line);
        ClassifyShape(rule);
        if (rule.shape == GitIgnore::Rule::Shape::General) {
            const std::size_t plain =
                rule.anchored ? rule.pattern.find_first_of("*?[\\") : std::string::npos;
            rule.matcher = GitPattern(rule.pattern, std::min(plain, rule.pattern.size()));
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

bool GitIgnore::Available() {
    return Git().ok;
}

std::string GitIgnore::Unavailable() {
    return Git().ok ? std::string() : Git().failure;
}

InputCheck CheckGitignoreInput(bool gitignore) {
    if (!gitignore || GitIgnore::Available())
        return {};
    return GitignoreUnavailableCheck(VELLICOR_LIBGIT2_SONAME, GitIgnore::Unavailable());
}

std::unique_ptr<GitIgnore> GitIgnore::ForFolder(const std::string& folder,
                                                std::vector<platform::Message>* noticesOut) {
    std::vector<platform::Message> ignored;
    std::vector<platform::Message>& notices = noticesOut ? *noticesOut : ignored;
    const LibGit2& git = Git();
    if (!git.ok)
        return nullptr;
    const std::string unsafe = UnsafeConfiguration(folder);
    if (!unsafe.empty()) {
        notices.push_back(
            {"GitIgnore",
             VELLICOR_TRANSLATE_NOOP("GitIgnore",
                                     "The git repository's configuration is not read (%1): no "
                                     ".gitignore rules are applied."),
             {unsafe}});
        return nullptr;
    }
    git.init();
    std::unique_ptr<GitIgnore> result;
    git_repository* repo = nullptr;
    const int opened = git.open_ext(&repo, folder.c_str(), 0, nullptr);
    if (opened != 0 && opened != GIT_ENOTFOUND) {
        const git_error* error = git.error_last ? git.error_last() : nullptr;
        notices.push_back(
            {"GitIgnore",
             VELLICOR_TRANSLATE_NOOP("GitIgnore",
                                     "The git repository could not be opened (%1): no .gitignore "
                                     "rules are applied."),
             {error && error->message ? error->message : "no reason given"}});
    }
    if (opened == 0 && !git.is_bare(repo) && git.workdir(repo)) {
        result.reset(new GitIgnore);
        result->workTree_ = RealPath(git.workdir(repo));
        if (result->workTree_.empty() || result->workTree_.back() != '/')
            result->workTree_ += '/';
        std::string common = git.commondir(repo);
        if (!common.empty() && common.back() != '/')
            common += '/';
        result->infoExclude_ =
            ParseGitIgnore(ReadRules(common + "info/exclude", true, result->notices_));
        git_config* config = nullptr;
        std::string excludes = DefaultExcludesFile();
        if (git.config_snapshot(&config, repo) == 0) {
            git_buf buf = GIT_BUF_INIT;
            if (git.config_get_path(&buf, config, "core.excludesfile") == 0)
                excludes = buf.ptr;
            git.buf_dispose(&buf);
            int ignoreCase = 0;
            if (git.config_get_bool(&ignoreCase, config, "core.ignorecase") == 0)
                result->ignoreCase_ = ignoreCase != 0;
            git.config_free(config);
        }
        if (!excludes.empty())
            result->excludesFile_ = ParseGitIgnore(ReadRules(excludes, true, result->notices_));
    }
    git.repository_free(repo);
    git.shutdown();
    if (!result)
        return nullptr;
    for (platform::Message& notice : result->TakeNotices())
        notices.push_back(std::move(notice));

    // The folders from the working tree's top down to the walk's top, each with its rules; the
    // walk's top inside an ignored folder has every entry ignored.
    std::string top = RealPath(folder);
    if (!top.empty() && top.back() != '/')
        top += '/';
    if (top.compare(0, result->workTree_.size(), result->workTree_) != 0)
        return nullptr;  // inside the repository's own folder, not its working tree
    std::string relative = top.substr(result->workTree_.size());
    if (!relative.empty())
        relative.pop_back();
    std::string above;
    std::size_t from = 0;
    while (!relative.empty()) {
        result->PushLevel(above, result->workTree_ + above);
        std::size_t slash = relative.find('/', from);
        std::string part = relative.substr(from, slash == std::string::npos ? slash : slash - from);
        std::string next = above.empty() ? part : above + "/" + part;
        if (part == ".git")
            return nullptr;
        const Rule* rule = result->Decide(part, next, true);
        if (rule && !rule->negative)
            result->everything_ = true;
        above = next;
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    result->base_ = result->levels_.size();
    result->topRelative_ = relative;  // the top's own rules come with EnterFolder(0)
    return result;
}

void GitIgnore::PushLevel(std::string relative, const std::string& folderPath) {
    std::string file = folderPath;
    if (!file.empty() && file.back() != '/')
        file += '/';
    file += ".gitignore";
    // A .gitignore inside the working tree that is a symbolic link is not followed, as git does.
    std::vector<platform::Message> notices;
    levels_.push_back({std::move(relative), ParseGitIgnore(ReadRules(file, false, notices))});
    for (platform::Message& notice : notices) {
        // The size pass and the walk enter the same folders: one notice each.
        if (told_.insert(file).second)
            notices_.push_back(std::move(notice));
    }
}

void GitIgnore::EnterFolder(int depth, std::string_view name, const std::string& path) {
    levels_.resize(base_ + static_cast<std::size_t>(depth));
    std::string relative;
    if (depth == 0) {
        relative = topRelative_;
    } else {
        const std::string& parent = levels_.back().relative;
        relative = parent.empty() ? std::string(name) : parent + "/" + std::string(name);
    }
    PushLevel(std::move(relative), path);
}

const GitIgnore::Rule* GitIgnore::Decide(std::string_view name, std::string_view relative,
                                         bool isFolder) const {
    auto decide = [&](const std::vector<Rule>& rules, std::string_view base) -> const Rule* {
        for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
            const Rule& rule = *it;
            if (rule.folderOnly && !isFolder)
                continue;
            if (!rule.anchored) {
                if (MatchesName(rule, name, ignoreCase_))
                    return &rule;
                continue;
            }
            if (relative.data() == nullptr)
                relative = RelativeOf(name);
            std::string_view below = relative;
            if (!base.empty()) {
                if (below.size() <= base.size() || below.compare(0, base.size(), base) != 0 ||
                    below[base.size()] != '/')
                    continue;
                below.remove_prefix(base.size() + 1);
            }
            if (rule.matcher.Matches(below, ignoreCase_))
                return &rule;
        }
        return nullptr;
    };
    for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
        if (const Rule* rule = decide(level->rules, level->relative))
            return rule;
    }
    if (const Rule* rule = decide(infoExclude_, {}))
        return rule;
    return decide(excludesFile_, {});
}

bool GitIgnore::Ignored(std::string_view name, bool isFolder) const {
    if (isFolder && name == ".git")
        return true;
    if (everything_)
        return true;
    const Rule* rule = Decide(name, std::string_view(), isFolder);
    return rule && !rule->negative;
}

std::string_view GitIgnore::RelativeOf(std::string_view name) const {
    const std::string& folder = levels_.back().relative;
    scratch_.assign(folder);
    if (!folder.empty())
        scratch_ += '/';
    scratch_.append(name);
    return scratch_;
}

}  // namespace vellicor
