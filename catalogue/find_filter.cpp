// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/find_filter.h"

#include <algorithm>

#include "platform/paths.h"
#include "platform/text.h"

namespace vellicor::catalogue {

namespace {

// The pieces of a ';'-separated list, as MatchNameList cuts it.
std::vector<std::string_view> Pieces(std::string_view list) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t semi = list.find(';', start);
        // An empty piece is kept: "a;;b" gives "a", "" and "b". IndexTerms finds no text in the
        // empty one and gives up on the index.
        pieces.push_back(list.substr(start, semi == std::string_view::npos ? semi : semi - start));
        if (semi == std::string_view::npos)
            return pieces;
        start = semi + 1;
    }
}

// Three bytes is the least that makes a trigram. A double quote is refused because MatchOf puts
// each trigram between double quotes in the index query.
bool UsableTerm(std::string_view text) {
    return text.size() >= 3 && std::all_of(text.begin(), text.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte >= 0x20 && byte < 0x7F && c != '"';
           });
}

// The runs between the stars of a pattern part that a matching part holds.
void AddRuns(std::string_view part, std::vector<std::string>& terms) {
    std::size_t start = 0;
    // `start` may equal the size after a closing star; the run is then empty and UsableTerm drops
    // it. "*report*20*" leaves only "report", as "20" is too short.
    while (start <= part.size()) {
        const std::size_t star = part.find('*', start);
        const std::string_view run =
            part.substr(start, star == std::string_view::npos ? star : star - start);
        if (UsableTerm(run))
            terms.emplace_back(run);
        if (star == std::string_view::npos)
            break;
        start = star + 1;
    }
}

}  // namespace

FindFilter::FindFilter(const FindQuery& query) : query_(query) {
    query_.patterns = platform::Trim(query_.patterns);
    for (const std::string& type : query_.types)
        types_.insert(platform::AnsiLowerCase(type));
    // Tested after the trim, so patterns that trim to nothing count as none.
    everyName_ = query_.patterns.empty() && types_.empty();
    if (!query_.patterns.empty())
        patterns_ = NamePatterns(query_.patterns, {query_.wholeWord, query_.caseSensitive});
}

bool FindFilter::WantsName(std::string_view name, EntryKind kind) const {
    if (everyName_)
        return true;
    // Types and patterns are alternatives: a file passes by either, a folder only by a pattern.
    if (kind == EntryKind::File && !types_.empty()) {
        const std::string ext = platform::ExtractFileExt(name);
        if (ext.size() > 1 && types_.count(platform::AnsiLowerCase(ext.substr(1))) != 0)
            return true;
    }
    return !query_.patterns.empty() && patterns_.Matches(name);
}

bool FindFilter::Wants(std::string_view name, EntryKind kind, std::optional<std::int64_t> size,
                       std::optional<std::int64_t> write) const {
    if (query_.larger || query_.smaller) {
        // Sizes are files' own: a folder has none of its own to compare.
        if (kind != EntryKind::File || !size)
            return false;
        // Both bounds are exclusive: with `larger` at 100, a file of 100 bytes is refused and one
        // of 101 passes.
        if (query_.larger && !(*size > *query_.larger))
            return false;
        if (query_.smaller && !(*size < *query_.smaller))
            return false;
    }
    // An entry without a write time fails as soon as either time bound is set.
    if (query_.newer || query_.older) {
        if (!write)
            return false;
        if (query_.newer && !(*write > *query_.newer))
            return false;
        if (query_.older && !(*write < *query_.older))
            return false;
    }
    return WantsName(name, kind);
}

// The groups only narrow the candidates: MatchOf joins the texts of a group with AND and the
// groups with OR, and VolumeSearch::Run still puts each row through Wants.
std::optional<std::vector<std::vector<std::string>>> FindFilter::IndexTerms() const {
    if (everyName_)
        return std::nullopt;
    std::vector<std::vector<std::string>> groups;
    for (const std::string& type : types_) {
        const std::string term = "." + type;
        // One alternative without a usable text rules out the index for the whole query, since
        // names matching only that one would be missed. Type "c" gives ".c", two characters, so
        // every name is looked at.
        if (!UsableTerm(term))
            return std::nullopt;
        groups.push_back({term});
    }
    if (!query_.patterns.empty()) {
        for (std::string_view piece : Pieces(query_.patterns)) {
            // A pattern with a dot matches its name part and its extension each on their own.
            std::vector<std::string> terms;
            if (piece.find('.') != std::string_view::npos) {
                AddRuns(NamePart(piece), terms);
                AddRuns(platform::ExtractFileExt(piece), terms);
            } else {
                AddRuns(piece, terms);
            }
            if (terms.empty())
                return std::nullopt;
            groups.push_back(std::move(terms));
        }
    }
    return groups;
}

std::vector<std::string> CoveringTrigrams(std::string_view text) {
    std::vector<std::string> grams;
    if (text.size() < 3)
        return grams;
    for (std::size_t at = 0; at + 3 <= text.size(); at += 3)
        grams.emplace_back(text.substr(at, 3));
    // A length that is no multiple of three leaves a tail, covered by a trigram overlapping the
    // one before: "reports" gives "rep", "ort" and "rts", while "report" needs only the first two.
    if (text.size() % 3 != 0)
        grams.emplace_back(text.substr(text.size() - 3));
    return grams;
}

}  // namespace vellicor::catalogue
