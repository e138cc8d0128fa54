// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing/git_wildmatch.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace vellicor {
namespace {

char Fold(char c, bool ignoreCase) {
    return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool IsUpper(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}

bool IsLower(unsigned char c) {
    return c >= 'a' && c <= 'z';
}

// git's character classes take ASCII only. -1 for a name that is no class.
int ClassMatches(std::string_view name, unsigned char c, bool ignoreCase) {
    const bool ascii = c < 0x80;
    if (name == "alnum")
        return ascii && std::isalnum(c);
    if (name == "alpha")
        return ascii && std::isalpha(c);
    if (name == "blank")
        return c == ' ' || c == '\t';
    if (name == "cntrl")
        return ascii && std::iscntrl(c);
    if (name == "digit")
        return ascii && std::isdigit(c);
    if (name == "graph")
        return ascii && std::isgraph(c);
    if (name == "lower")
        return IsLower(c) || (ignoreCase && IsUpper(c));
    if (name == "print")
        return ascii && std::isprint(c);
    if (name == "punct")
        return ascii && std::ispunct(c);
    if (name == "space")
        return ascii && std::isspace(c);
    if (name == "upper")
        return IsUpper(c) || (ignoreCase && IsLower(c));
    if (name == "xdigit")
        return ascii && std::isxdigit(c);
    return -1;
}

// The bracket expression at p[open] == '[' against the text's byte c, read as git reads it: a
// "]" right after the "[" (or "[!", "[^") is a member, "-" between two members a range, "\"
// quotes the next byte. 1 match, 0 none, -1 broken (not closed, an unknown class): then the
// whole pattern matches nothing, as in git. `end` gets the place after the closing "]".
int MatchBracket(std::string_view p, std::size_t open, unsigned char c, bool ignoreCase,
                 std::size_t& end) {
    auto at = [&](std::size_t k) -> unsigned char {
        return k < p.size() ? static_cast<unsigned char>(p[k]) : 0;
    };
    const unsigned char t = ignoreCase && IsUpper(c) ? static_cast<unsigned char>(c + 32) : c;
    std::size_t k = open + 1;
    unsigned char pc = at(k);
    bool negated = false;
    if (pc == '!' || pc == '^') {
        negated = true;
        pc = at(++k);
    }
    unsigned char prev = 0;
    bool matched = false;
    while (true) {
        if (pc == 0)
            return -1;
        if (pc == '\\') {
            pc = at(++k);
            if (pc == 0)
                return -1;
            if (t == pc)
                matched = true;
        } else if (pc == '-' && prev != 0 && at(k + 1) != 0 && at(k + 1) != ']') {
            pc = at(++k);
            if (pc == '\\') {
                pc = at(++k);
                if (pc == 0)
                    return -1;
            }
            if (t <= pc && t >= prev) {
                matched = true;
            } else if (ignoreCase && IsLower(t)) {
                const auto upper = static_cast<unsigned char>(t - 32);
                if (upper <= pc && upper >= prev)
                    matched = true;
            }
            pc = 0;  // a range ends: a "-" right after it is a member
        } else if (pc == '[' && at(k + 1) == ':') {
            const std::size_t nameAt = k + 2;
            std::size_t close = nameAt;
            while (at(close) != 0 && at(close) != ']')
                ++close;
            if (at(close) == 0)
                return -1;
            if (close == nameAt || at(close - 1) != ':') {
                // No ":]": the "[" is an ordinary member.
                if (t == '[')
                    matched = true;
            } else {
                const int in = ClassMatches(p.substr(nameAt, close - 1 - nameAt), t, ignoreCase);
                if (in < 0)
                    return -1;
                if (in)
                    matched = true;
                k = close;
                pc = 0;
            }
        } else if (t == pc) {
            matched = true;
        }
        prev = pc;
        pc = at(++k);
        if (pc == ']')
            break;
    }
    end = k + 1;
    return matched != negated && c != '/' ? 1 : 0;
}

}  // namespace

GitPattern::GitPattern(std::string_view p, std::size_t from) {
    using Kind = Token::Kind;
    std::size_t i = 0;
    while (i < p.size()) {
        Token token;
        const char c = p[i];
        if (c == '*') {
            const std::size_t start = i;
            while (i < p.size() && p[i] == '*')
                ++i;
            // Two or more stars between slashes (or at an end) take any run of folders.
            const bool slashNext =
                i < p.size() &&
                (p[i] == '/' || (p[i] == '\\' && i + 1 < p.size() && p[i + 1] == '/'));
            const bool deep = i - start >= 2 &&
                              (start == 0 || start == from || p[start - 1] == '/') &&
                              (i == p.size() || slashNext);
            if (deep && i < p.size() && p[i] == '/') {
                // "**/" may also match nothing, its "/" included.
                Token gate;
                gate.kind = Kind::Gate;
                tokens_.push_back(gate);
            }
            token.kind = deep ? Kind::Deep : Kind::Star;
            tokens_.push_back(token);
            continue;
        }
        if (c == '?') {
            token.kind = Kind::One;
            tokens_.push_back(token);
            ++i;
            continue;
        }
        if (c == '[') {
            std::size_t end = 0;
            if (MatchBracket(p, i, 0, false, end) < 0) {
                never_ = true;
                return;
            }
            Members members;
            for (int b = 0; b < 256; ++b) {
                const auto byte = static_cast<unsigned char>(b);
                members.exact[b] = MatchBracket(p, i, byte, false, end) == 1;
                members.folded[b] = MatchBracket(p, i, byte, true, end) == 1;
            }
            token.kind = Kind::Set;
            token.set = sets_.size();
            sets_.push_back(members);
            tokens_.push_back(token);
            i = end;
            continue;
        }
        if (c == '\\') {
            if (i + 1 == p.size()) {
                never_ = true;  // it quotes nothing
                return;
            }
            ++i;
        }
        token.kind = Kind::Char;
        token.c = p[i];
        tokens_.push_back(token);
        ++i;
    }
}

bool GitPattern::Matches(std::string_view text, bool ignoreCase) const {
    using Kind = Token::Kind;
    if (never_)
        return false;
    const std::size_t n = tokens_.size();
    // The places below `low` need not be looked at: a star reached later than them goes on
    // reaching whatever they could (see Prune).
    std::size_t low = 0;
    // A star may match nothing: reaching it reaches what follows it too. A gate stands before
    // the "**" of a "**/" and reaches both it and what follows the "/".
    auto close = [&](std::vector<unsigned char>& reached) {
        for (std::size_t i = low; i < n; ++i) {
            if (!reached[i])
                continue;
            const Token& token = tokens_[i];
            if (token.kind == Kind::Star || token.kind == Kind::Deep || token.kind == Kind::Gate)
                reached[i + 1] = 1;
            if (token.kind == Kind::Gate)
                reached[i + 3] = 1;  // past the "**" and its "/"
        }
    };
    // git's cut-offs: a "**" once reached stays reached to the end, and a "*" does while no "/"
    // is left to read; every way on from a place before it passes through it (tokens only lead
    // forward, and a gate leaps over its own "**" only, to where that "**" leads as well), so
    // those places add nothing. Without this a row of stars keeps every one alive.
    const std::size_t lastSlash = text.rfind('/');
    auto prune = [&](const std::vector<unsigned char>& reached, std::size_t read) {
        const bool slashAhead = lastSlash != std::string_view::npos && lastSlash >= read;
        for (std::size_t i = n; i-- > low;) {
            if (!reached[i])
                continue;
            const Kind kind = tokens_[i].kind;
            if (kind == Kind::Deep || (kind == Kind::Star && !slashAhead)) {
                low = i;
                return;
            }
        }
    };
    std::vector<unsigned char> now(n + 1, 0), next(n + 1, 0);
    now[0] = 1;
    close(now);
    prune(now, 0);
    std::size_t read = 0;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        const char folded = Fold(ch, ignoreCase);
        std::fill(next.begin() + static_cast<std::ptrdiff_t>(low), next.end(), 0);
        bool any = false;
        for (std::size_t i = low; i < n; ++i) {
            if (!now[i])
                continue;
            const Token& token = tokens_[i];
            std::size_t to = i + 1;
            bool takes = false;
            switch (token.kind) {
                case Kind::Char:
                    takes = Fold(token.c, ignoreCase) == folded;
                    break;
                case Kind::One:
                    takes = ch != '/';
                    break;
                case Kind::Set: {
                    const Members& members = sets_[token.set];
                    takes = (ignoreCase ? members.folded : members.exact)[byte];
                    break;
                }
                case Kind::Star:
                    takes = ch != '/';
                    to = i;
                    break;
                case Kind::Deep:
                    takes = true;
                    to = i;
                    break;
                case Kind::Gate:
                    break;
            }
            if (takes) {
                next[to] = 1;
                any = true;
            }
        }
        if (!any)
            return false;
        close(next);
        now.swap(next);
        prune(now, ++read);
    }
    return now[n] != 0;
}

bool GitWildMatch(std::string_view pattern, std::string_view text, bool ignoreCase) {
    return GitPattern(pattern).Matches(text, ignoreCase);
}

}  // namespace vellicor
