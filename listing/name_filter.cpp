// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing/name_filter.h"

#include <algorithm>
#include <utility>

#include "platform/paths.h"
#include "platform/text.h"

namespace vellicor {

using platform::AnsiLowerCase;
using platform::AnsiPos;
using platform::ExtractFileExt;
using platform::ExtractFileName;

namespace {

// Decides whether a file name is wanted, first by its extension in the type lists, then by the
// user's patterns, which are parted by ";". Patterns are matched in two ways that follow the same
// rules: MatchNameList reads the list anew for each name, while NamePatterns sorts it once into
// sets of texts and looks up pieces of the name in them. ShapeOf ties the two together by naming
// the forms that MatchPart treats specially, so a change to the rules of one has to be made in the
// other as well.
bool Contains(std::string_view text, std::string_view needle) {
    return AnsiPos(needle, text) != 0;
}

// Framing the list lets its first and last entries match a key with ";" on both sides: "jpg;txt"
// becomes ";jpg;txt;", which holds ";txt;" but not ";xt;".
bool TypeListHas(std::string_view list, std::string_view key) {
    std::string framed;
    framed.reserve(list.size() + 2);
    framed += ';';
    framed += list;
    framed += ';';
    return Contains(framed, key);
}

}  // namespace

namespace {

bool IsWantedByType(std::string_view name, const RunOptions& options, const RunState& state) {
    std::string ext = ExtractFileExt(name);
    // A name without an extension, or with a bare dot at its end, has nothing to look up. Only the
    // key is lower-cased here; the lists are used as they are.
    if (ext.size() > 1) {
        // Built by appending: GCC 12 at -O3 misreads ";" + std::string as an overlapping copy.
        std::string key(1, ';');
        key += AnsiLowerCase(std::string_view(ext).substr(1));
        key += ';';
        for (TypeBox box : kTypeBoxOrder) {
            if (options.TypeBoxTicked(box) && TypeListHas(options.TypeList(box), key))
                return true;
        }
        if (!state.OtherTypes.empty() && TypeListHas(state.OtherTypes, key))
            return true;
    }
    return false;
}

}  // namespace

bool IsWantedFile(std::string_view name, const RunOptions& options, const RunState& state) {
    if (IsWantedByType(name, options, state))
        return true;
    std::string patterns = options.Inputname();
    // An empty list would otherwise be read as one empty pattern, which takes names with nothing
    // before their last dot, such as ".profile".
    if (!patterns.empty()) {
        return MatchNameList(patterns, name, MatchSwitches{options.Wholeword(), options.Case()});
    }
    return false;
}

bool IsWantedFile(std::string_view name, const RunOptions& options, const RunState& state,
                  NamePatterns& patterns, bool fixed) {
    if (IsWantedByType(name, options, state))
        return true;
    // With `fixed` set, patterns once made are used without reading the options again. Otherwise
    // the text and switches are compared on each call, and the patterns are made anew only when
    // they differ.
    if (!fixed || !patterns.Made()) {
        std::string text = options.Inputname();
        const MatchSwitches sw{options.Wholeword(), options.Case()};
        if (!patterns.MadeFrom(text, sw))
            patterns = NamePatterns(text, sw);
    }
    return !patterns.Empty() && patterns.Matches(name);
}

// One matching piece is enough. Pieces are not trimmed, and an empty one, as after a closing ";",
// is matched like the rest.
bool MatchNameList(std::string_view patterns, std::string_view name, MatchSwitches sw) {
    std::size_t start = 0;
    while (true) {
        std::size_t semi = patterns.find(';', start);
        std::string_view piece = patterns.substr(
            start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
        if (MatchNamePattern(piece, name, sw))
            return true;
        if (semi == std::string_view::npos)
            return false;
        start = semi + 1;
    }
}

// With a dot in the pattern, both sides are cut at their last dot and both halves have to match;
// without one, the name's extension is ignored. Unless Wholeword is set, a half without a star may
// match anywhere inside, so ".htm" also takes ".html".
bool MatchNamePattern(std::string_view pattern, std::string_view name, MatchSwitches sw) {
    if (pattern.find('.') != std::string_view::npos) {
        return MatchPart(NamePart(pattern), NamePart(name), sw) &&
               MatchPart(ExtractFileExt(pattern), ExtractFileExt(name), sw);
    }
    return MatchPart(pattern, NamePart(name), sw);
}

// Only the last dot cuts: "a.tar.gz" gives "a.tar", and ".profile" gives an empty text.
std::string NamePart(std::string_view path) {
    if (path.empty())
        return {};
    std::string name = ExtractFileName(path);
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return name;
    return name.substr(0, dot);
}

bool MatchPart(std::string_view patternIn, std::string_view textIn, MatchSwitches sw) {
    std::string pattern(patternIn), text(textIn);
    if (!sw.Case) {
        pattern = AnsiLowerCase(pattern);
        text = AnsiLowerCase(text);
    }
    if (pattern == text)
        return true;
    // With Wholeword only equality counts, so a star in the pattern is an ordinary character.
    if (sw.Wholeword)
        return false;
    // ".*" also takes an empty extension, which lets "*.*" match a name without a dot.
    if (pattern == "*" || pattern == ".*")
        return true;
    if (pattern.find('*') == std::string::npos)
        return Contains(text, pattern);
    if (pattern.front() == '*' && pattern.find('*', 1) == std::string::npos) {
        std::string_view rest = std::string_view(pattern).substr(1);
        // The length is tested first because the subtraction is unsigned and would wrap for a text
        // shorter than the ending.
        return text.size() >= rest.size() &&
               std::string_view(text).substr(text.size() - rest.size()) == rest;
    }
    std::string_view rp = pattern;
    std::string_view rt = text;
    // Without a leading star the first piece has to stand at the very start of the text.
    bool anchored = true;
    if (rp.front() == '*') {
        rp.remove_prefix(1);
        anchored = false;
    }
    while (true) {
        std::size_t star = rp.find('*');
        if (star == 0)
            return false;  // two stars side by side
        std::string_view segment = rp.substr(0, star);
        // The leftmost hit leaves the most text for the later pieces, so no other position needs
        // trying.
        std::size_t at = rt.find(segment);
        if (at == std::string_view::npos)
            return false;
        if (anchored && at != 0)
            return false;
        if (star == rp.size() - 1)
            return true;
        rt.remove_prefix(at + segment.size());
        rp.remove_prefix(star + 1);
        anchored = false;
        // The last piece may stand anywhere in what is left, not just at its end: "a*b" takes
        // "axbc", as "b" is found in "xbc".
        if (rp.find('*') == std::string_view::npos)
            return Contains(rt, rp);
    }
}

namespace {

// The forms of a pattern part that can be answered by a flag or a set lookup. Other, with a star
// in the middle or several stars, is left to MatchPart.
enum class Shape { Always, EmptyText, Contains, Ends, Begins, Other };

// How MatchPart would read `part` (already lower-cased when the case does not count), and the
// text of its shape.
Shape ShapeOf(std::string_view part, std::string_view& text) {
    // Has to come before the star tests: "*" would otherwise count as an empty ending, and ".*" as
    // the beginning ".", which an empty extension does not have.
    if (part == "*" || part == ".*")
        return Shape::Always;
    if (part.empty())
        return Shape::EmptyText;
    const std::size_t star = part.find('*');
    if (star == std::string_view::npos) {
        // `text` is a view into `part`, so it is good only as long as `part` is; callers copy it
        // before storing it.
        text = part;
        return Shape::Contains;
    }
    if (star == 0 && part.find('*', 1) == std::string_view::npos) {
        text = part.substr(1);
        return Shape::Ends;
    }
    if (star == part.size() - 1) {
        text = part.substr(0, star);
        return Shape::Begins;
    }
    return Shape::Other;
}

// Expects a part already lower-cased when case does not count, since the sets compare bytes as
// they are.
void AddPart(NamePatterns::Parts& parts, std::string_view part) {
    std::string_view text;
    switch (ShapeOf(part, text)) {
        case Shape::Always:
            parts.always = true;
            break;
        case Shape::EmptyText:
            parts.emptyText = true;
            break;
        case Shape::Contains:
            parts.contains.Add(std::string(text));
            break;
        case Shape::Ends:
            parts.ends.Add(std::string(text));
            break;
        case Shape::Begins:
            parts.begins.Add(std::string(text));
            break;
        case Shape::Other:
            parts.other.emplace_back(part);
            break;
    }
}

// The name part and the extension of a name, as MatchNamePattern cuts them.
std::pair<std::string_view, std::string_view> Split(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t from = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind('.');
    // A dot before the last slash belongs to a folder: "a.b/c" has the name part "c" and no
    // extension.
    if (dot == std::string_view::npos || dot < from)
        return {name.substr(from), {}};
    return {name.substr(from, dot - from), name.substr(dot)};
}

}  // namespace

void NamePatterns::Texts::Add(std::string text) {
    // Read before the move below, which may leave `text` empty. Each length is kept once, as the
    // searches loop over lengths and not over texts.
    const std::size_t length = text.size();
    if (set_.insert(std::move(text)).second &&
        std::find(lengths_.begin(), lengths_.end(), length) == lengths_.end())
        lengths_.push_back(length);
}

// Looks up every stretch of the text that has a stored length, and stops once `found` accepts a
// hit. The number of lookups depends on the different lengths: with "ab", "cd" and "xyz" stored, a
// text of 6 bytes takes at most 5 + 4.
template <class F>
bool NamePatterns::Texts::EachIn(std::string_view text, F&& found) const {
    for (std::size_t length : lengths_) {
        if (length == 0 || length > text.size())
            continue;
        for (std::size_t at = 0; at + length <= text.size(); ++at) {
            auto it = set_.find(text.substr(at, length));
            if (it != set_.end() && found(std::string_view(*it)))
                return true;
        }
    }
    return false;
}

// One lookup per length, for the ending of that length; lengths beyond the text are skipped before
// the unsigned subtraction.
template <class F>
bool NamePatterns::Texts::EachEnd(std::string_view text, F&& found) const {
    for (std::size_t length : lengths_) {
        if (length > text.size())
            continue;
        auto it = set_.find(text.substr(text.size() - length));
        if (it != set_.end() && found(std::string_view(*it)))
            return true;
    }
    return false;
}

// The same for beginnings. When `found` refuses a hit, the remaining lengths are still tried.
template <class F>
bool NamePatterns::Texts::EachBegin(std::string_view text, F&& found) const {
    for (std::size_t length : lengths_) {
        if (length > text.size())
            continue;
        auto it = set_.find(text.substr(0, length));
        if (it != set_.end() && found(std::string_view(*it)))
            return true;
    }
    return false;
}

bool NamePatterns::Texts::AnyIn(std::string_view text) const {
    return EachIn(text, [](std::string_view) { return true; });
}

bool NamePatterns::Texts::AnyEnds(std::string_view text) const {
    return EachEnd(text, [](std::string_view) { return true; });
}

bool NamePatterns::Texts::AnyBegins(std::string_view text) const {
    return EachBegin(text, [](std::string_view) { return true; });
}

bool NamePatterns::Parts::Any(std::string_view text) const {
    if (always || (emptyText && text.empty()))
        return true;
    if (contains.AnyIn(text) || ends.AnyEnds(text) || begins.AnyBegins(text))
        return true;
    for (const std::string& part : other) {
        // Case is set to true because both sides were lower-cased earlier if need be; MatchPart
        // then compares them as they are.
        if (MatchPart(part, text, MatchSwitches{false, true}))
            return true;
    }
    return false;
}

NamePatterns::NamePatterns(std::string_view patterns, MatchSwitches sw)
    : made_(true), source_(patterns), sw_(sw) {
    std::size_t start = 0;
    while (true) {
        const std::size_t semi = patterns.find(';', start);
        const std::string_view piece = patterns.substr(
            start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
        const bool withExtension = piece.find('.') != std::string_view::npos;
        auto [rawStem, rawExt] = Split(piece);
        if (!withExtension)
            rawStem = piece;  // compared whole with the name's part before its extension
        const std::string stem = sw.Case ? std::string(rawStem) : AnsiLowerCase(rawStem);
        const std::string ext = sw.Case ? std::string(rawExt) : AnsiLowerCase(rawExt);
        if (sw.Wholeword) {
            // Whole names are stored joined again, so Matches needs one lookup for the name and
            // one for its stem.
            if (withExtension)
                wholeNames_.Add(stem + ext);
            else
                wholeStems_.Add(stem);
        } else if (!withExtension) {
            AddPart(stems_, stem);
        } else {
            std::string_view text;
            std::string_view extText;
            // A pair is reduced to one side where the other takes anything: "*.txt" needs only its
            // extension tested, "read.*" only its stem.
            const Shape stemShape = ShapeOf(stem, text);
            if (stemShape == Shape::Always) {
                AddPart(exts_, ext);
            } else if (ShapeOf(ext, extText) == Shape::Always) {
                AddPart(stems_, stem);
            } else if (stemShape == Shape::EmptyText) {
                AddPart(emptyStemExts_, ext);
            } else if (stemShape == Shape::Other) {
                otherPairs_.emplace_back(stem, ext);
            } else {
                Keyed& keyed = stemShape == Shape::Contains ? containsStem_
                               : stemShape == Shape::Ends   ? endsStem_
                                                            : beginsStem_;
                // Pairs are grouped by the stem's text: "read*.txt;read*.md" stores "read" once,
                // with both extensions under it, so one hit on the stem tests them together.
                keyed.texts.Add(std::string(text));
                AddPart(keyed.byText[std::string(text)], ext);
            }
        }
        if (semi == std::string_view::npos)
            break;
        start = semi + 1;
    }
}

bool NamePatterns::Matches(std::string_view nameIn) const {
    // The name, stem and extension below are views into this string when case does not count, so
    // it has to live until the end of the call.
    const std::string lowered = sw_.Case ? std::string() : AnsiLowerCase(nameIn);
    const std::string_view name = sw_.Case ? nameIn : std::string_view(lowered);
    const auto [stem, ext] = Split(name);
    if (sw_.Wholeword)
        return wholeNames_.Has(name) || wholeStems_.Has(stem);
    if (stems_.Any(stem) || exts_.Any(ext))
        return true;
    if (stem.empty() && emptyStemExts_.Any(ext))
        return true;
    auto extOf = [&](const Keyed& keyed) {
        return [&](std::string_view key) {
            auto it = keyed.byText.find(key);
            // A refusal here lets the search go on to other stems: with "read*.md;re*.txt", the
            // name "readme.txt" fails under "read" and is taken under "re".
            return it != keyed.byText.end() && it->second.Any(ext);
        };
    };
    if (containsStem_.texts.EachIn(stem, extOf(containsStem_)))
        return true;
    if (endsStem_.texts.EachEnd(stem, extOf(endsStem_)) ||
        beginsStem_.texts.EachBegin(stem, extOf(beginsStem_)))
        return true;
    // These pairs have no text to look up, so they are tried one by one, after the lookups have
    // failed.
    for (const auto& [stemPart, extPart] : otherPairs_) {
        if (MatchPart(stemPart, stem, MatchSwitches{false, true}) &&
            MatchPart(extPart, ext, MatchSwitches{false, true}))
            return true;
    }
    return false;
}

}  // namespace vellicor
