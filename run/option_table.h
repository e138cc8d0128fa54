// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one table of a run's options: for each option the control that shows it in the main
// window (by object name), the name the settings store keeps it under, and its kind. The main
// window finds its controls through it, the settings store loads and saves through it, and the
// tests check both against it, so an option is added here plus its control (CONTRIBUTING.md).
#include <cstddef>
#include <iterator>
#include <string>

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
}  // namespace option_rows

// option → control → stored value → kind (by the row's maker) → plain field.
inline constexpr OptionRow kOptionTable[] = {
    option_rows::Text(Option::Folder, "Edit2", "Folder", &RunOptionValues::Folder,
                      Stored::RunFolder),
    option_rows::Text(Option::File, "Edit1", "File", &RunOptionValues::File,
                      Stored::RunResultsFile),
    option_rows::CheckBox(Option::Imagefile, "CheckBox2", "Imagefile", &RunOptionValues::Imagefile),
    option_rows::CheckBox(Option::Mediafile, "CheckBox1", "Mediafile", &RunOptionValues::Mediafile),
    option_rows::CheckBox(Option::Documentfile, "CheckBox3", "Documentfile",
                          &RunOptionValues::Documentfile),
    option_rows::CheckBox(Option::Programfile, "CheckBox5", "Programfile",
                          &RunOptionValues::Programfile),
    option_rows::Text(Option::Inputtype, "Edit3", "Inputtype", &RunOptionValues::Inputtype),
    option_rows::Text(Option::Inputname, "Edit4", "Inputname", &RunOptionValues::Inputname),
    option_rows::CheckBox(Option::Wholeword, "CheckBox11", "Wholeword", &RunOptionValues::Wholeword,
                          Stored::WithInputname),
    option_rows::CheckBox(Option::Case, "CheckBox18", "Case", &RunOptionValues::Case,
                          Stored::WithInputname),
    option_rows::CheckBox(Option::Filesize, "CheckBox4", "Filesize", &RunOptionValues::Filesize),
    option_rows::CheckBox(Option::Filedate, "CheckBox7", "Filedate", &RunOptionValues::Filedate),
    option_rows::List(Option::Filedatetype, "ComboBox1", "Filedatetype",
                      &RunOptionValues::Filedatetype, Stored::WhileFiledate),
    option_rows::List(Option::Foldermark, "ComboBox2", "Foldermark", &RunOptionValues::Foldermark),
    option_rows::CheckBox(Option::Folderinfo, "CheckBox12", "Folderinfo",
                          &RunOptionValues::Folderinfo),
    option_rows::CheckBox(Option::Iefolder, "CheckBox6", "Iefolder", &RunOptionValues::Iefolder),
    option_rows::CheckBox(Option::Emptyfolder, "CheckBox10", "Emptyfolder",
                          &RunOptionValues::Emptyfolder),
    option_rows::CheckBox(Option::Readonlyfile, "CheckBox17", "Readonlyfile",
                          &RunOptionValues::Readonlyfile),
    option_rows::CheckBox(Option::Systemfile, "CheckBox15", "Systemfile",
                          &RunOptionValues::Systemfile),
    option_rows::CheckBox(Option::Hiddenfile, "CheckBox16", "Hiddenfile",
                          &RunOptionValues::Hiddenfile),
    // The choices of the More options dialog.
    option_rows::Number(Option::Depth, "SpinEdit1", "Depth", &RunOptionValues::Depth),
    option_rows::Text(Option::Exclude, "Edit5", "Exclude", &RunOptionValues::Exclude),
    option_rows::CheckBox(Option::Gitignore, "CheckBox19", "Gitignore",
                          &RunOptionValues::Gitignore),
    option_rows::List(Option::Sortorder, "ComboBox3", "Sortorder", &RunOptionValues::Sortorder),
    option_rows::CheckBox(Option::Reverse, "CheckBox20", "Reverse", &RunOptionValues::Reverse),
    option_rows::List(Option::Format, "ComboBox4", "Format", &RunOptionValues::Format),
    option_rows::CheckBox(Option::Allsubfolders, "CheckBox8", nullptr,
                          &RunOptionValues::Allsubfolders, Stored::Never),
    option_rows::CheckBox(Option::Onlyfolders, "CheckBox14", nullptr, &RunOptionValues::Onlyfolders,
                          Stored::Never),
    option_rows::CheckBox(Option::Openwhendone, "CheckBox9", nullptr,
                          &RunOptionValues::Openwhendone, Stored::Never),
};

inline constexpr std::size_t kOptionCount = std::size(kOptionTable);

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

constexpr const OptionRow& RowOf(Option option) {
    return kOptionTable[static_cast<std::size_t>(option)];
}

}  // namespace vellicor
