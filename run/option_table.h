// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one table of a run's options: for each option the control that shows it in the main
// window (by object name), the name the settings store keeps it under, its kind, how
// vellicor-cli takes it with its help line, and the key documents record it under. The main
// window finds its controls through it, the settings store loads and saves through it,
// vellicor-cli parses and explains its options from it, the documents list options by it, and
// the tests check all of them against it, so an option is added here plus its control
// (CONTRIBUTING.md).
#include <array>
#include <cstddef>
#include <iterator>
#include <string>

#include "run/listing_format.h"

namespace vellicor {

// Every option of a run. The order is the table's, which is the order in which the settings
// store loads and saves the stored ones.
enum class Option {
    Folder,
    File,
    Imagefile,
    Mediafile,
    Documentfile,
    Programfile,
    Inputtype,
    Inputname,
    Wholeword,
    Case,
    Filesize,
    Filedate,
    Filedatetype,
    Foldermark,
    Folderinfo,
    Iefolder,
    Emptyfolder,
    Readonlyfile,
    Systemfile,
    Hiddenfile,
    Depth,
    Exclude,
    Gitignore,
    Sortorder,
    Reverse,
    Format,
    Diskusage,
    Hash,
    Allsubfolders,
    Onlyfolders,
    Openwhendone,
};

// A plain record of the options with the window's defaults (the command-line tool, the tests and
// the benchmarks fill one in).
struct RunOptionValues {
    std::string Folder;
    std::string File;
    bool Mediafile = false;
    bool Imagefile = false;
    bool Documentfile = false;
    bool Programfile = false;
    std::string Inputtype;
    std::string Inputname;
    bool Wholeword = false;
    bool Case = false;
    bool Filesize = false;
    bool Filedate = false;
    int Filedatetype = 2;
    int Foldermark = 0;
    bool Folderinfo = false;
    bool Iefolder = false;
    bool Emptyfolder = false;
    bool Readonlyfile = false;
    bool Systemfile = true;
    bool Hiddenfile = true;
    // Levels below the top folder that are listed; 0 lists them all.
    int Depth = 0;
    // Glob patterns separated by ";"; a matching entry is left out with everything under it.
    std::string Exclude;
    // Leave out what git ignores, inside a git working tree.
    bool Gitignore = false;
    // A SortOrder value.
    int Sortorder = 0;
    bool Reverse = false;
    // A ListingFormat value (run/listing_format.h): the classic text, HTML, JSON, Markdown, CSV.
    int Format = 0;
    // Sizes and folder totals count the blocks on disk, each file once however many links it
    // has, and each folder's own blocks (as du counts).
    bool Diskusage = false;
    // A file content digest shown beside each file: 0 none, else a kHashWords item (sha256,
    // md5, xxh128).
    int Hash = 0;
    bool Allsubfolders = true;
    bool Onlyfolders = false;
    bool Openwhendone = true;
};

// The control that shows an option: a check box, a one-line text box, a drop-down list (the
// value is the selected item's index, -1 for none) or a number box.
enum class OptionKind { CheckBox, Text, List, Number };

// The orders of Sortorder's list, by their index.
enum class SortOrder { Name = 0, Size = 1, Time = 2, Extension = 3 };

// Whether and how the settings store keeps an option between starts.
enum class Stored {
    Never,
    Always,
    // Loaded only when a stored Inputname exists (saved always).
    WithInputname,
    // Loaded and saved only while the Filedate box is ticked.
    WhileFiledate,
    // Saves the run's folder as the run used it; loads into the control.
    RunFolder,
    // Saves the run's results file; loads only the results dialog's starting folder.
    RunResultsFile,
};

// How vellicor-cli takes an option (cli/cli_options.cpp reads the rows; its usage text is made
// from them).
enum class CliForm {
    // Not on the command line: the window's own.
    None,
    // The FOLDER argument.
    Folder,
    // The tool's own -o/--output, which also means standard output.
    Output,
    // --word: sets the check box to the row's sense.
    Flag,
    // --word VALUE or --word=VALUE: the text, or the number (a whole number of 1 or more).
    Value,
    // --word=ITEM or --word ITEM: the list item of that word.
    Choice,
    // --word[=ITEM]: ticks the box; the item, taken only after "=", picks the next row's item
    // (its default when absent).
    Switch,
    // Set by the previous row's Switch.
    ByPrevious,
};

// A document's option list leaves out a row with this key (the folder, the results file, what
// the document shows anyway).
inline constexpr const char* kNotRecorded = "";

struct OptionRow {
    Option option;
    OptionKind kind;
    const char* control;  // the control's object name in the main window
    const char* stored;   // the stored value's name; nullptr for Stored::Never
    Stored rule;
    // The option's field in the plain record: the one that matches the kind.
    bool RunOptionValues::*flag = nullptr;
    std::string RunOptionValues::*text = nullptr;
    int RunOptionValues::*index = nullptr;
    // A list's items by index, as vellicor-cli and the documents name them.
    const char* const* words = nullptr;
    std::size_t wordCount = 0;
    // The command line: the form, the long option's word, the value a Flag sets, the value's
    // name in the help (Value), whether repeats add to the text with ";" between, and the help
    // line ("\n" before each further line).
    CliForm cli = CliForm::None;
    const char* word = nullptr;
    bool sense = true;
    const char* valueName = nullptr;
    bool repeatsAdd = false;
    const char* help = nullptr;
    // The key a document's option list records it under, or kNotRecorded.
    const char* document = nullptr;

    constexpr OptionRow Words(const char* const* items, std::size_t count) const {
        OptionRow row = *this;
        row.words = items;
        row.wordCount = count;
        return row;
    }
    template <std::size_t N>
    constexpr OptionRow Words(const char* const (&items)[N]) const {
        return Words(items, N);
    }
    constexpr OptionRow Cli(CliForm form, const char* name = nullptr,
                            const char* helpLine = nullptr) const {
        OptionRow row = *this;
        row.cli = form;
        row.word = name;
        row.help = helpLine;
        return row;
    }
    // A Flag that clears the box (--include-hidden unticks "Exclude hidden").
    constexpr OptionRow Clears() const {
        OptionRow row = *this;
        row.sense = false;
        return row;
    }
    constexpr OptionRow Value(const char* name, bool adds = false) const {
        OptionRow row = *this;
        row.valueName = name;
        row.repeatsAdd = adds;
        return row;
    }
    constexpr OptionRow Document(const char* key) const {
        OptionRow row = *this;
        row.document = key;
        return row;
    }
};

namespace option_rows {
constexpr OptionRow CheckBox(Option option, const char* control, const char* stored,
                             bool RunOptionValues::*field, Stored rule = Stored::Always) {
    return {option, OptionKind::CheckBox, control, stored, rule, field, nullptr, nullptr};
}
constexpr OptionRow Text(Option option, const char* control, const char* stored,
                         std::string RunOptionValues::*field, Stored rule = Stored::Always) {
    return {option, OptionKind::Text, control, stored, rule, nullptr, field, nullptr};
}
constexpr OptionRow List(Option option, const char* control, const char* stored,
                         int RunOptionValues::*field, Stored rule = Stored::Always) {
    return {option, OptionKind::List, control, stored, rule, nullptr, nullptr, field};
}
constexpr OptionRow Number(Option option, const char* control, const char* stored,
                           int RunOptionValues::*field, Stored rule = Stored::Always) {
    return {option, OptionKind::Number, control, stored, rule, nullptr, nullptr, field};
}

inline constexpr const char* kDateWords[] = {"creation", "access", "write"};
inline constexpr const char* kMarkWords[] = {"brackets", "angle", "braces", "none"};
inline constexpr const char* kSortWords[] = {"name", "size", "time", "extension"};
// The digests a listing can show, by Hash's index; the words also name the JSON field and the
// CSV column that hold them.
inline constexpr const char* kHashWords[] = {"none", "sha256", "md5", "xxh128"};
inline constexpr auto kFormatWords = [] {
    std::array<const char*, kListingFormatCount> words{};
    for (std::size_t i = 0; i < kListingFormatCount; ++i)
        words[i] = kListingFormats[i].word;
    return words;
}();
inline constexpr const char* kTypesHelp = "list the files of these types";
}  // namespace option_rows

// option → control → stored value → kind (by the row's maker) → plain field, then the command
// line and the documents.
inline constexpr OptionRow kOptionTable[] = {
    option_rows::Text(Option::Folder, "Edit2", "Folder", &RunOptionValues::Folder,
                      Stored::RunFolder)
        .Cli(CliForm::Folder)
        .Document(kNotRecorded),
    option_rows::Text(Option::File, "Edit1", "File", &RunOptionValues::File, Stored::RunResultsFile)
        .Cli(CliForm::Output)
        .Document(kNotRecorded),
    option_rows::CheckBox(Option::Imagefile, "CheckBox2", "Imagefile", &RunOptionValues::Imagefile)
        .Cli(CliForm::Flag, "image", option_rows::kTypesHelp)
        .Document("image"),
    option_rows::CheckBox(Option::Mediafile, "CheckBox1", "Mediafile", &RunOptionValues::Mediafile)
        .Cli(CliForm::Flag, "media", option_rows::kTypesHelp)
        .Document("media"),
    option_rows::CheckBox(Option::Documentfile, "CheckBox3", "Documentfile",
                          &RunOptionValues::Documentfile)
        .Cli(CliForm::Flag, "document", option_rows::kTypesHelp)
        .Document("document"),
    option_rows::CheckBox(Option::Programfile, "CheckBox5", "Programfile",
                          &RunOptionValues::Programfile)
        .Cli(CliForm::Flag, "program", option_rows::kTypesHelp)
        .Document("program"),
    option_rows::Text(Option::Inputtype, "Edit3", "Inputtype", &RunOptionValues::Inputtype)
        .Cli(CliForm::Value, "other-types", "other extensions, such as txt;doc;exe")
        .Value("TEXT")
        .Document("other-types"),
    option_rows::Text(Option::Inputname, "Edit4", "Inputname", &RunOptionValues::Inputname)
        .Cli(CliForm::Value, "name", "file name patterns, separated by ';'")
        .Value("TEXT")
        .Document("name"),
    option_rows::CheckBox(Option::Wholeword, "CheckBox11", "Wholeword", &RunOptionValues::Wholeword,
                          Stored::WithInputname)
        .Cli(CliForm::Flag, "whole-word", "whole words only")
        .Document("whole-word"),
    option_rows::CheckBox(Option::Case, "CheckBox18", "Case", &RunOptionValues::Case,
                          Stored::WithInputname)
        .Cli(CliForm::Flag, "case-sensitive", "case sensitive names")
        .Document("case-sensitive"),
    option_rows::CheckBox(Option::Filesize, "CheckBox4", "Filesize", &RunOptionValues::Filesize)
        .Cli(CliForm::Flag, "size", "show file sizes")
        .Document("size"),
    option_rows::CheckBox(Option::Filedate, "CheckBox7", "Filedate", &RunOptionValues::Filedate)
        .Cli(CliForm::Switch, "date", "show a file time (write when no kind is given)")
        .Document("date"),
    option_rows::List(Option::Filedatetype, "ComboBox1", "Filedatetype",
                      &RunOptionValues::Filedatetype, Stored::WhileFiledate)
        .Words(option_rows::kDateWords)
        .Cli(CliForm::ByPrevious)
        .Document(kNotRecorded),  // the date's value
    option_rows::List(Option::Foldermark, "ComboBox2", "Foldermark", &RunOptionValues::Foldermark)
        .Words(option_rows::kMarkWords)
        .Cli(CliForm::Choice, "mark", "the folder mark (brackets by default)")
        .Document(kNotRecorded),  // the folders' lines show it
    option_rows::CheckBox(Option::Folderinfo, "CheckBox12", "Folderinfo",
                          &RunOptionValues::Folderinfo)
        .Cli(CliForm::Flag, "folder-info", "include folder info details")
        .Document("folder-info"),
    option_rows::CheckBox(Option::Iefolder, "CheckBox6", "Iefolder", &RunOptionValues::Iefolder)
        .Cli(CliForm::Flag, "web-folders", "include web files folders")
        .Document("web-folders"),
    option_rows::CheckBox(Option::Emptyfolder, "CheckBox10", "Emptyfolder",
                          &RunOptionValues::Emptyfolder)
        .Cli(CliForm::Flag, "exclude-empty", "exclude a folder if no wanted file")
        .Document("exclude-empty"),
    option_rows::CheckBox(Option::Readonlyfile, "CheckBox17", "Readonlyfile",
                          &RunOptionValues::Readonlyfile)
        .Cli(CliForm::Flag, "exclude-readonly", "exclude read-only files and folders")
        .Document("exclude-readonly"),
    option_rows::CheckBox(Option::Systemfile, "CheckBox15", "Systemfile",
                          &RunOptionValues::Systemfile)
        .Cli(CliForm::Flag, "include-system", "include system files and folders")
        .Clears()
        .Document("include-system"),
    option_rows::CheckBox(Option::Hiddenfile, "CheckBox16", "Hiddenfile",
                          &RunOptionValues::Hiddenfile)
        .Cli(CliForm::Flag, "include-hidden", "include hidden files and folders")
        .Clears()
        .Document("include-hidden"),
    // The choices of the More options dialog.
    option_rows::Number(Option::Depth, "SpinEdit1", "Depth", &RunOptionValues::Depth)
        .Cli(CliForm::Value, "depth", "list N levels below the folder (1: as --top-level)")
        .Value("N")
        .Document("depth"),
    option_rows::Text(Option::Exclude, "Edit5", "Exclude", &RunOptionValues::Exclude)
        .Cli(CliForm::Value, "exclude",
             "leave out entries whose name matches a pattern (*, ?,\n"
             "[...]; separated by ';'; case as --case-sensitive);\n"
             "a folder goes with everything under it")
        .Value("PATTERNS", true)
        .Document("exclude"),
    option_rows::CheckBox(Option::Gitignore, "CheckBox19", "Gitignore", &RunOptionValues::Gitignore)
        .Cli(CliForm::Flag, "gitignore",
             "leave out what git ignores, and .git folders, inside a\n"
             "git working tree (libgit2 is needed: without it the\n"
             "run stops before writing anything, status 1)")
        .Document("gitignore"),
    option_rows::List(Option::Sortorder, "ComboBox3", "Sortorder", &RunOptionValues::Sortorder)
        .Words(option_rows::kSortWords)
        .Cli(CliForm::Choice, "sort",
             "the order within each folder, subfolders first (name by\n"
             "default; size sorts folders by total with --folder-info;\n"
             "time is the --date kind, write time without it)")
        .Document("sort"),
    option_rows::CheckBox(Option::Reverse, "CheckBox20", "Reverse", &RunOptionValues::Reverse)
        .Cli(CliForm::Flag, "reverse", "the reverse order")
        .Document("reverse"),
    option_rows::List(Option::Format, "ComboBox4", "Format", &RunOptionValues::Format)
        .Words(option_rows::kFormatWords.data(), option_rows::kFormatWords.size())
        .Cli(CliForm::Choice, "format",
             "the format of the results: the listing drawn as a tree\n"
             "(text, the default), a web page, JSON, a Markdown list,\n"
             "CSV rows, ncdu's JSON export (a snapshot for --from,\n"
             "ncdu -f and gdu -f) or an mtree manifest (for mtree -f and\n"
             "--verify); every format lists the same entries")
        .Document(kNotRecorded),  // the document is the format
    option_rows::CheckBox(Option::Diskusage, "CheckBox21", "Diskusage", &RunOptionValues::Diskusage)
        .Cli(CliForm::Flag, "disk-usage",
             "sizes and folder totals count the disk space used\n"
             "(blocks), a file with several hard links once, and\n"
             "each folder's own blocks: a total as du -sB1 gives it")
        .Document("disk-usage"),
    option_rows::List(Option::Hash, "ComboBox5", "Hash", &RunOptionValues::Hash)
        .Words(option_rows::kHashWords)
        .Cli(CliForm::Choice, "hash",
             "show each file's content digest (none by default);\n"
             "only regular files are read, each once; with\n"
             "--duplicates, the hash it compares (xxh128 by default)")
        .Document("hash"),
    option_rows::CheckBox(Option::Allsubfolders, "CheckBox8", nullptr,
                          &RunOptionValues::Allsubfolders, Stored::Never)
        .Cli(CliForm::Flag, "top-level", "list the top folder's subfolders without their content")
        .Clears()
        .Document("top-level"),
    option_rows::CheckBox(Option::Onlyfolders, "CheckBox14", nullptr, &RunOptionValues::Onlyfolders,
                          Stored::Never)
        .Cli(CliForm::Flag, "folders-only", "only extract subfolder names")
        .Document("folders-only"),
    option_rows::CheckBox(Option::Openwhendone, "CheckBox9", nullptr,
                          &RunOptionValues::Openwhendone, Stored::Never)
        .Cli(CliForm::None)  // nothing is opened without a desktop
        .Document(kNotRecorded),
};

inline constexpr std::size_t kOptionCount = std::size(kOptionTable);

// The order in which vellicor-cli's help and the documents' option lists name the options. The
// table's own order is the settings file's, which stays as files were written; a new option
// goes into both.
inline constexpr Option kListedOrder[] = {
    Option::Folder,       Option::File,          Option::Mediafile,    Option::Imagefile,
    Option::Documentfile, Option::Programfile,   Option::Inputtype,    Option::Inputname,
    Option::Wholeword,    Option::Case,          Option::Filesize,     Option::Filedate,
    Option::Filedatetype, Option::Foldermark,    Option::Folderinfo,   Option::Diskusage,
    Option::Iefolder,     Option::Emptyfolder,   Option::Readonlyfile, Option::Systemfile,
    Option::Hiddenfile,   Option::Allsubfolders, Option::Onlyfolders,  Option::Depth,
    Option::Exclude,      Option::Gitignore,     Option::Sortorder,    Option::Reverse,
    Option::Format,       Option::Hash,          Option::Openwhendone,
};

namespace option_rows {

constexpr bool SameText(const char* a, const char* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// No two rows share a control, a stored name or a command-line word.
constexpr bool NamesUnique() {
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        for (std::size_t j = i + 1; j < kOptionCount; ++j) {
            const OptionRow& a = kOptionTable[i];
            const OptionRow& b = kOptionTable[j];
            if (SameText(a.control, b.control))
                return false;
            if (a.stored != nullptr && SameText(a.stored, b.stored))
                return false;
            if (a.word != nullptr && SameText(a.word, b.word))
                return false;
        }
    }
    return true;
}

// What each command-line form needs: a word and a help line for an option of its own; list
// items for a choice; a box before a Switch's list and a number or text behind a Value.
constexpr bool CliComplete(std::size_t i) {
    const OptionRow& row = kOptionTable[i];
    const bool own =
        row.word != nullptr && row.word[0] != '\0' && row.help != nullptr && row.help[0] != '\0';
    switch (row.cli) {
        case CliForm::None:
            return row.rule == Stored::Never && row.word == nullptr;
        case CliForm::Folder:
        case CliForm::Output:
            return row.kind == OptionKind::Text && row.word == nullptr;
        case CliForm::Flag:
            return own && row.kind == OptionKind::CheckBox;
        case CliForm::Value:
            return own && row.valueName != nullptr &&
                   (row.kind == OptionKind::Text ||
                    (row.kind == OptionKind::Number && !row.repeatsAdd));
        case CliForm::Choice:
            return own && row.kind == OptionKind::List && row.wordCount > 0;
        case CliForm::Switch:
            return own && row.kind == OptionKind::CheckBox && i + 1 < kOptionCount &&
                   kOptionTable[i + 1].cli == CliForm::ByPrevious;
        case CliForm::ByPrevious:
            return row.word == nullptr && row.kind == OptionKind::List && row.wordCount > 0 &&
                   i > 0 && kOptionTable[i - 1].cli == CliForm::Switch;
    }
    return false;
}

constexpr bool RowsComplete() {
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        const OptionRow& row = kOptionTable[i];
        if (row.control == nullptr || row.control[0] == '\0' || row.document == nullptr)
            return false;
        if (row.kind == OptionKind::List && row.wordCount == 0)
            return false;
        if (!CliComplete(i))
            return false;
    }
    return true;
}

constexpr bool ListedOnce() {
    if (std::size(kListedOrder) != kOptionCount)
        return false;
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        for (std::size_t j = i + 1; j < kOptionCount; ++j) {
            if (kListedOrder[i] == kListedOrder[j])
                return false;
        }
    }
    return true;
}

}  // namespace option_rows

// The rows are in the enum's order, so an option finds its row by its value.
constexpr bool OptionRowsInOrder() {
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        const OptionRow& row = kOptionTable[i];
        if (static_cast<std::size_t>(row.option) != i)
            return false;
        if ((row.stored == nullptr) != (row.rule == Stored::Never))
            return false;
        const int fields = (row.flag != nullptr) + (row.text != nullptr) + (row.index != nullptr);
        if (fields != 1)
            return false;
    }
    return true;
}
static_assert(OptionRowsInOrder(), "kOptionTable: one row per Option, in the enum's order");
static_assert(option_rows::NamesUnique(),
              "kOptionTable: a control, stored name or command-line word is used twice");
static_assert(option_rows::RowsComplete(),
              "kOptionTable: a row lacks its control, its document key or what its command-line "
              "form needs (word, help line, value name, list words)");
static_assert(option_rows::ListedOnce(), "kListedOrder: every Option once");

constexpr const OptionRow& RowOf(Option option) {
    return kOptionTable[static_cast<std::size_t>(option)];
}

// The word of a list row's item; an index outside the list names the record's default item.
const char* ItemWord(const OptionRow& row, int index);

}  // namespace vellicor
