// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's choices for a run. RunOptions is a live view: each option is read at the moment it
// is needed, so the window can implement it over its controls and a box ticked during a run
// applies to what is examined afterwards.
#include <iterator>
#include <string>
#include <utility>

#include "run/listing_format.h"
#include "run/option_table.h"

namespace vellicor {

enum class TypeBox { Media, Image, Document, Program };

// The four type boxes in the order the walker and the header take them.
inline constexpr TypeBox kTypeBoxOrder[] = {TypeBox::Media, TypeBox::Image, TypeBox::Document,
                                            TypeBox::Program};

// Caption and extension list (the box's hint) of each type box.
const char* TypeBoxCaption(TypeBox box);
const char* TypeBoxDefaultList(TypeBox box);

// The option of a type box.
constexpr Option TypeBoxOption(TypeBox box) {
    switch (box) {
        case TypeBox::Media:
            return Option::Mediafile;
        case TypeBox::Image:
            return Option::Imagefile;
        case TypeBox::Document:
            return Option::Documentfile;
        case TypeBox::Program:
            return Option::Programfile;
    }
    return Option::Mediafile;
}

// The options by kind (kOptionTable gives each option's kind); the named reads below are what
// the engine calls.
class RunOptions {
  public:
    virtual ~RunOptions() = default;

    // A check box option: ticked or not.
    virtual bool Flag(Option option) const = 0;
    // A text option, as typed.
    virtual std::string Text(Option option) const = 0;
    // The Make command writes the trimmed and tidied texts back into their boxes.
    virtual void SetText(Option option, const std::string& text) = 0;
    // A list option: the selected item's index, -1 for none; a number option: its value.
    virtual int Index(Option option) const = 0;
    // The box's extension list (its hint text), read each time a file is tested.
    virtual std::string TypeList(TypeBox box) const = 0;

    std::string Folder() const { return Text(Option::Folder); }
    std::string File() const { return Text(Option::File); }
    bool TypeBoxTicked(TypeBox box) const { return Flag(TypeBoxOption(box)); }
    std::string Inputtype() const { return Text(Option::Inputtype); }
    std::string Inputname() const { return Text(Option::Inputname); }
    void SetInputtype(const std::string& text) { SetText(Option::Inputtype, text); }
    void SetInputname(const std::string& text) { SetText(Option::Inputname, text); }
    bool Wholeword() const { return Flag(Option::Wholeword); }
    bool Case() const { return Flag(Option::Case); }
    bool Filesize() const { return Flag(Option::Filesize); }
    bool Filedate() const { return Flag(Option::Filedate); }
    // 0 creation, 1 last access, 2 last write; -1 none
    int Filedatetype() const { return Index(Option::Filedatetype); }
    // 0 "[]", 1 "<>", 2 "{}", 3 none; -1 none
    int Foldermark() const { return Index(Option::Foldermark); }
    bool Folderinfo() const { return Flag(Option::Folderinfo); }
    bool Diskusage() const { return Flag(Option::Diskusage); }
    bool Iefolder() const { return Flag(Option::Iefolder); }
    bool Emptyfolder() const { return Flag(Option::Emptyfolder); }
    bool Readonlyfile() const { return Flag(Option::Readonlyfile); }
    bool Systemfile() const { return Flag(Option::Systemfile); }
    bool Hiddenfile() const { return Flag(Option::Hiddenfile); }
    bool Allsubfolders() const { return Flag(Option::Allsubfolders); }
    bool Onlyfolders() const { return Flag(Option::Onlyfolders); }
    bool Openwhendone() const { return Flag(Option::Openwhendone); }
    // 0: every level.
    int Depth() const { return Index(Option::Depth); }
    std::string Exclude() const { return Text(Option::Exclude); }
    bool Gitignore() const { return Flag(Option::Gitignore); }
    // Name for an index outside the list (no selection included).
    SortOrder Sortorder() const {
        int index = Index(Option::Sortorder);
        return index >= 1 && index <= 3 ? static_cast<SortOrder>(index) : SortOrder::Name;
    }
    bool Reverse() const { return Flag(Option::Reverse); }
    // The classic text for an index outside the list.
    ListingFormat Format() const { return ListingFormatOf(Index(Option::Format)); }
    // The digest shown beside each file: its word (sha256, md5, xxh128), or nullptr for none
    // (also for an index outside the list).
    const char* HashWord() const {
        const int index = Index(Option::Hash);
        return index >= 1 && index < static_cast<int>(std::size(option_rows::kHashWords))
                   ? option_rows::kHashWords[index]
                   : nullptr;
    }

    bool Mediafile() const { return TypeBoxTicked(TypeBox::Media); }
    bool Imagefile() const { return TypeBoxTicked(TypeBox::Image); }
    bool Documentfile() const { return TypeBoxTicked(TypeBox::Document); }
    bool Programfile() const { return TypeBoxTicked(TypeBox::Program); }
};

// RunOptions over a plain record, for the command-line tool, the tests and the benchmarks; each
// option is the record's field that the table names.
class PlainRunOptions : public RunOptions {
  public:
    PlainRunOptions() = default;
    explicit PlainRunOptions(RunOptionValues v) : values(std::move(v)) {}

    RunOptionValues values;

    bool Flag(Option option) const override { return values.*RowOf(option).flag; }
    std::string Text(Option option) const override { return values.*RowOf(option).text; }
    void SetText(Option option, const std::string& text) override {
        values.*RowOf(option).text = text;
    }
    int Index(Option option) const override { return values.*RowOf(option).index; }
    std::string TypeList(TypeBox box) const override { return TypeBoxDefaultList(box); }
};

// The options as they stand now, as a plain record: what a run is held against before it starts
// (a snapshot's data, for one).
RunOptionValues ValuesOf(const RunOptions& options);

}  // namespace vellicor
