// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing/name_filter.h"

#include "platform/paths.h"
#include "platform/text.h"

namespace vellicor {

using platform::AnsiLowerCase;
using platform::AnsiPos;
using platform::ExtractFileExt;
using platform::ExtractFileName;

namespace {

bool Contains(std::string_view text, std::string_view needle) {
    return AnsiPos(needle, text) != 0;
}

bool TypeListHas(std::string_view list, std::string_view key) {
    std::string framed;
    framed.reserve(list.size() + 2);
    framed += ';';
    framed += list;
    framed += ';';
    return Contains(framed, key);
}

}  // namespace

bool IsWantedFile(std::string_view name, const RunOptions& options, const RunState& state) {
    std::string ext = ExtractFileExt(name);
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
    std::string patterns = options.Inputname();
    if (!patterns.empty()) {
        return MatchNameList(patterns, name, MatchSwitches{options.Wholeword(), options.Case()});
    }
    return false;
}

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

bool MatchNamePattern(std::string_view pattern, std::string_view name, MatchSwitches sw) {
    if (pattern.find('.') != std::string_view::npos) {
        return MatchPart(NamePart(pattern), NamePart(name), sw) &&
               MatchPart(ExtractFileExt(pattern), ExtractFileExt(name), sw);
    }
    return MatchPart(pattern, NamePart(name), sw);
}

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
    if (sw.Wholeword)
        return false;
    if (pattern == "*" || pattern == ".*")
        return true;
    if (pattern.find('*') == std::string::npos)
        return Contains(text, pattern);
    if (pattern.front() == '*' && pattern.find('*', 1) == std::string::npos) {
        std::string_view rest = std::string_view(pattern).substr(1);
        return text.size() >= rest.size() &&
               std::string_view(text).substr(text.size() - rest.size()) == rest;
    }
    std::string_view rp = pattern;
    std::string_view rt = text;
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
        if (rp.find('*') == std::string_view::npos)
            return Contains(rt, rp);
    }
}

}  // namespace vellicor
