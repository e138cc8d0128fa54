#pragma once
// The user's choices for a run. RunOptions is a live view: each field is read at the moment it
// is needed, so the window can implement it over its controls and a box ticked during a run
// applies to what is examined afterwards.
#include <string>

namespace vellicor {

enum class TypeBox { Media, Image, Document, Program };

// The four type boxes in the order the walker and the header take them.
inline constexpr TypeBox kTypeBoxOrder[] = {TypeBox::Media, TypeBox::Image, TypeBox::Document,
                                            TypeBox::Program};

// Caption and extension list (the box's hint) of each type box.
const char* TypeBoxCaption(TypeBox box);
const char* TypeBoxDefaultList(TypeBox box);

class RunOptions {
  public:
    virtual ~RunOptions() = default;

    virtual std::string Folder() const = 0;  // Edit2, as typed
    virtual std::string File() const = 0;    // Edit1
    virtual bool TypeBoxTicked(TypeBox box) const = 0;
    // The box's extension list (its hint text), read each time a file is tested.
    virtual std::string TypeList(TypeBox box) const = 0;
    virtual std::string Inputtype() const = 0;  // Edit3
    virtual std::string Inputname() const = 0;  // Edit4
    // The Make command writes the trimmed and tidied texts back into their boxes.
    virtual void SetInputtype(const std::string& text) = 0;
    virtual void SetInputname(const std::string& text) = 0;
    virtual bool Wholeword() const = 0;
    virtual bool Case() const = 0;
    virtual bool Filesize() const = 0;
    virtual bool Filedate() const = 0;
    virtual int Filedatetype() const = 0;  // 0 creation, 1 last access, 2 last write; -1 none
    virtual int Foldermark() const = 0;    // 0 "[]", 1 "<>", 2 "{}", 3 none; -1 none
    virtual bool Folderinfo() const = 0;
    virtual bool Iefolder() const = 0;
    virtual bool Emptyfolder() const = 0;
    virtual bool Readonlyfile() const = 0;
    virtual bool Systemfile() const = 0;
    virtual bool Hiddenfile() const = 0;
    virtual bool Allsubfolders() const = 0;
    virtual bool Onlyfolders() const = 0;
    virtual bool Openwhendone() const = 0;

    bool Mediafile() const { return TypeBoxTicked(TypeBox::Media); }
    bool Imagefile() const { return TypeBoxTicked(TypeBox::Image); }
    bool Documentfile() const { return TypeBoxTicked(TypeBox::Document); }
    bool Programfile() const { return TypeBoxTicked(TypeBox::Program); }
};

// A plain record of choices with the window's defaults.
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
    bool Allsubfolders = true;
    bool Onlyfolders = false;
    bool Openwhendone = true;
};

// RunOptions over a plain record, for the command-line tool, the tests and the benchmarks.
class PlainRunOptions : public RunOptions {
  public:
    PlainRunOptions() = default;
    explicit PlainRunOptions(RunOptionValues v) : values(std::move(v)) {}

    RunOptionValues values;

    std::string Folder() const override { return values.Folder; }
    std::string File() const override { return values.File; }
    bool TypeBoxTicked(TypeBox box) const override;
    std::string TypeList(TypeBox box) const override { return TypeBoxDefaultList(box); }
    std::string Inputtype() const override { return values.Inputtype; }
    std::string Inputname() const override { return values.Inputname; }
    void SetInputtype(const std::string& text) override { values.Inputtype = text; }
    void SetInputname(const std::string& text) override { values.Inputname = text; }
    bool Wholeword() const override { return values.Wholeword; }
    bool Case() const override { return values.Case; }
    bool Filesize() const override { return values.Filesize; }
    bool Filedate() const override { return values.Filedate; }
    int Filedatetype() const override { return values.Filedatetype; }
    int Foldermark() const override { return values.Foldermark; }
    bool Folderinfo() const override { return values.Folderinfo; }
    bool Iefolder() const override { return values.Iefolder; }
    bool Emptyfolder() const override { return values.Emptyfolder; }
    bool Readonlyfile() const override { return values.Readonlyfile; }
    bool Systemfile() const override { return values.Systemfile; }
    bool Hiddenfile() const override { return values.Hiddenfile; }
    bool Allsubfolders() const override { return values.Allsubfolders; }
    bool Onlyfolders() const override { return values.Onlyfolders; }
    bool Openwhendone() const override { return values.Openwhendone; }
};

}  // namespace vellicor
