// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The formats a listing can be written in: the classic text drawn as a tree, and the structured
// formats for programs, web pages, documents and spreadsheets, a disk usage snapshot that ncdu
// and gdu read, and an mtree manifest to check the tree against later. The index of a format
// is the value the Format option holds (the window's list, the stored setting).
#include <cstddef>
#include <iterator>
#include <string_view>

#include "platform/text.h"

namespace vellicor {

enum class ListingFormat {
    Text = 0,
    Html = 1,
    Json = 2,
    Markdown = 3,
    Csv = 4,
    Ncdu = 5,
    Mtree = 6
};

struct ListingFormatInfo {
    ListingFormat format;
    const char* word;       // vellicor-cli's --format value
    const char* caption;    // the More options dialog's list, in context kListingFormatContext
    const char* extension;  // the results file's usual extension, without the dot
    const char* filter;     // the save dialog's filter, in context kListingFormatContext
};

// The translation context of the captions and filters.
inline constexpr char kListingFormatContext[] = "ListingFormat";

// In the order of their index.
inline constexpr ListingFormatInfo kListingFormats[] = {
    {ListingFormat::Text, "text", VELLICOR_TRANSLATE_NOOP("ListingFormat", "Text"), "txt",
     VELLICOR_TRANSLATE_NOOP("ListingFormat", "Text file(*.txt)")},
    {ListingFormat::Html, "html", VELLICOR_TRANSLATE_NOOP("ListingFormat", "HTML"), "html",
     VELLICOR_TRANSLATE_NOOP("ListingFormat", "HTML page(*.html *.htm)")},
    {ListingFormat::Json, "json", VELLICOR_TRANSLATE_NOOP("ListingFormat", "JSON"), "json",
     VELLICOR_TRANSLATE_NOOP("ListingFormat", "JSON file(*.json)")},
    {ListingFormat::Markdown, "markdown", VELLICOR_TRANSLATE_NOOP("ListingFormat", "Markdown"),
     "md", VELLICOR_TRANSLATE_NOOP("ListingFormat", "Markdown file(*.md)")},
    {ListingFormat::Csv, "csv", VELLICOR_TRANSLATE_NOOP("ListingFormat", "CSV"), "csv",
     VELLICOR_TRANSLATE_NOOP("ListingFormat", "CSV file(*.csv)")},
    {ListingFormat::Ncdu, "ncdu", VELLICOR_TRANSLATE_NOOP("ListingFormat", "ncdu snapshot"), "json",
     VELLICOR_TRANSLATE_NOOP("ListingFormat", "ncdu snapshot(*.json)")},
    {ListingFormat::Mtree, "mtree", VELLICOR_TRANSLATE_NOOP("ListingFormat", "mtree manifest"),
     "mtree", VELLICOR_TRANSLATE_NOOP("ListingFormat", "mtree manifest(*.mtree)")},
};

inline constexpr std::size_t kListingFormatCount = std::size(kListingFormats);

constexpr bool ListingFormatsInOrder() {
    for (std::size_t i = 0; i < kListingFormatCount; ++i) {
        if (static_cast<std::size_t>(kListingFormats[i].format) != i)
            return false;
    }
    return true;
}
static_assert(ListingFormatsInOrder(), "kListingFormats: one row per ListingFormat, in order");

// The format of an index; the classic text for an index outside the list (no selection, a
// stored value from elsewhere).
constexpr ListingFormat ListingFormatOf(int index) {
    return index >= 0 && static_cast<std::size_t>(index) < kListingFormatCount
               ? static_cast<ListingFormat>(index)
               : ListingFormat::Text;
}

// Whether the format can hold a report (a comparison, the duplicates): ncdu's export and the
// mtree manifest describe a tree and have no place for one.
constexpr bool HoldsReports(ListingFormat format) {
    return format != ListingFormat::Ncdu && format != ListingFormat::Mtree;
}

// Whether the format's lines must end with LF alone (mtree reads a CR as part of the line's last
// word), whatever the program's usual line end.
constexpr bool EndsLinesWithLf(ListingFormat format) {
    return format == ListingFormat::Mtree;
}

constexpr const ListingFormatInfo& InfoOf(ListingFormat format) {
    return kListingFormats[static_cast<std::size_t>(format)];
}

// The format of a --format word; false when there is none of that name.
constexpr bool ListingFormatOfWord(std::string_view word, ListingFormat& format) {
    for (const ListingFormatInfo& info : kListingFormats) {
        if (word == info.word) {
            format = info.format;
            return true;
        }
    }
    return false;
}

}  // namespace vellicor
