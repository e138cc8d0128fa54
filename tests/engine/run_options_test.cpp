// SPDX-License-Identifier: GPL-3.0-or-later
// The option table and the run's options over a plain record; the input checks of a run.
#include <gtest/gtest.h>

#include <string>

#include "run/input_checks.h"
#include "run/option_table.h"
#include "run/run_options.h"
#include "tests/support/files.h"

namespace vellicor {
namespace {

// Each named read of the engine reads the record's field of the same name through the table:
// a row pointing at another field shows here.
TEST(OptionTable, NamedReadsFollowTheirFields) {
    // Each row pairs a read with the record field it must return, both as member pointers, so one
    // loop can set the field and call the read on the same object. The name only labels a failure.
    struct FlagCase {
        const char* name;
        bool (RunOptions::*read)() const;
        bool RunOptionValues::*field;
    };
    const FlagCase flags[] = {
        {"Mediafile", &RunOptions::Mediafile, &RunOptionValues::Mediafile},
        {"Imagefile", &RunOptions::Imagefile, &RunOptionValues::Imagefile},
        {"Documentfile", &RunOptions::Documentfile, &RunOptionValues::Documentfile},
        {"Programfile", &RunOptions::Programfile, &RunOptionValues::Programfile},
        {"Wholeword", &RunOptions::Wholeword, &RunOptionValues::Wholeword},
        {"Case", &RunOptions::Case, &RunOptionValues::Case},
        {"Filesize", &RunOptions::Filesize, &RunOptionValues::Filesize},
        {"Filedate", &RunOptions::Filedate, &RunOptionValues::Filedate},
        {"Folderinfo", &RunOptions::Folderinfo, &RunOptionValues::Folderinfo},
        {"Iefolder", &RunOptions::Iefolder, &RunOptionValues::Iefolder},
        {"Emptyfolder", &RunOptions::Emptyfolder, &RunOptionValues::Emptyfolder},
        {"Readonlyfile", &RunOptions::Readonlyfile, &RunOptionValues::Readonlyfile},
        {"Systemfile", &RunOptions::Systemfile, &RunOptionValues::Systemfile},
        {"Hiddenfile", &RunOptions::Hiddenfile, &RunOptionValues::Hiddenfile},
        {"Allsubfolders", &RunOptions::Allsubfolders, &RunOptionValues::Allsubfolders},
        {"Onlyfolders", &RunOptions::Onlyfolders, &RunOptionValues::Onlyfolders},
        {"Openwhendone", &RunOptions::Openwhendone, &RunOptionValues::Openwhendone},
    };
    for (const FlagCase& c : flags) {
        SCOPED_TRACE(c.name);
        // A fresh record each round keeps the flipped flag the only one away from its default.
        PlainRunOptions options;
        // One flip per round is enough to expose a crossed row. If the read of Case returned
        // Wholeword and the two defaults were equal, the round that flips Case would differ; if
        // the defaults were unequal, the rounds that flip some third flag would differ.
        options.values.*c.field = !(options.values.*c.field);
        // All reads are compared, not just the flipped one, so a read that wrongly follows the
        // flipped field shows as well.
        for (const FlagCase& other : flags)
            EXPECT_EQ((options.*other.read)(), options.values.*other.field) << other.name;
    }

    // The options that are not flags get values that differ within each type, so two swapped texts
    // or two swapped numbers cannot pass.
    PlainRunOptions options;
    options.values.Folder = "/data";
    options.values.File = "/out.txt";
    options.values.Inputtype = "txt";
    options.values.Inputname = "a*";
    options.values.Filedatetype = 0;
    options.values.Foldermark = 3;
    EXPECT_EQ(options.Folder(), "/data");
    EXPECT_EQ(options.File(), "/out.txt");
    EXPECT_EQ(options.Inputtype(), "txt");
    EXPECT_EQ(options.Inputname(), "a*");
    EXPECT_EQ(options.Filedatetype(), 0);
    EXPECT_EQ(options.Foldermark(), 3);
    // The setters are checked the other way round: written through the engine's interface, then
    // looked up in the record itself.
    options.SetInputtype("doc");
    options.SetInputname("b*");
    EXPECT_EQ(options.values.Inputtype, "doc");
    EXPECT_EQ(options.values.Inputname, "b*");
}

// The record of the options as they stand takes every option from its own read: the answers
// below differ from option to option and, for every other flag, from the record's default, so a
// row left out or a field filled from another option shows.
TEST(OptionTable, ValuesOfTakesEveryOptionFromItsRead) {
    class Distinct : public RunOptions {
      public:
        bool Flag(Option option) const override {
            // An even option number gives the opposite of the record's default, an odd one the
            // default itself. The row's flag pointer is followed here, so this answer is only for
            // options whose row has a flag field.
            return (static_cast<int>(option) % 2 == 0) != (RunOptionValues().*RowOf(option).flag);
        }
        std::string Text(Option option) const override {
            // The option's number makes the text its own: option 5 answers "text 5".
            return "text " + std::to_string(static_cast<int>(option));
        }
        // Writes are dropped, so Text gives the same answer whenever it is asked.
        void SetText(Option, const std::string&) override {}
        // Option 5 answers 105; list and number options share this read and still never agree with
        // each other.
        int Index(Option option) const override { return 100 + static_cast<int>(option); }
        std::string TypeList(TypeBox) const override { return {}; }
    } options;
    const RunOptionValues values = ValuesOf(options);
    // The loop runs over the table itself, so a row added there is checked without a change here.
    for (const OptionRow& row : kOptionTable) {
        SCOPED_TRACE(row.control);
        // The kind tells which of the row's member pointers applies. A kind added to OptionKind
        // needs a case of its own to be compared.
        switch (row.kind) {
            case OptionKind::CheckBox:
                EXPECT_EQ(values.*row.flag, options.Flag(row.option));
                break;
            case OptionKind::Text:
                EXPECT_EQ(values.*row.text, options.Text(row.option));
                break;
            case OptionKind::List:
            case OptionKind::Number:
                EXPECT_EQ(values.*row.index, options.Index(row.option));
                break;
        }
    }
}

// Every pair of rows is compared once, since j starts just past i.
TEST(OptionTable, ControlsAndStoredNamesAreUnique) {
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        for (std::size_t j = i + 1; j < kOptionCount; ++j) {
            const OptionRow& a = kOptionTable[i];
            const OptionRow& b = kOptionTable[j];
            // Making one side a std::string compares the characters; two plain char pointers would
            // compare addresses.
            EXPECT_NE(std::string(a.control), b.control);
            // A row may have no stored name. Such rows are exempt, and the test must come first
            // because a std::string cannot be built from a null pointer.
            if (a.stored && b.stored) {
                EXPECT_NE(std::string(a.stored), b.stored);
            }
        }
    }
}

TEST(InputChecks, FirstProblemWithItsMessageAndBox) {
    test::TempDir dir;
    // The rows below build their paths from this folder, so the test stops here if it could not be
    // made.
    ASSERT_FALSE(dir.path().empty());
    test::WriteFile(dir / "file.txt", "x");
    struct Case {
        const char* label;
        std::string folder;
        std::string file;
        bool fileNeeded;
        InputProblem problem;
        const char* message;
        Option option;
        // The default lets rows that accept only a folder leave this out; the later rows name
        // FolderOrFile.
        FolderInput accepted = FolderInput::FolderOnly;
    };
    // The first row has both boxes empty and expects the folder's message, which fixes the order:
    // folder first, then results file. The results file need not exist, as nothing here creates
    // out.txt. When nothing is wrong, the message is empty and the option is still Folder.
    const Case cases[] = {
        {"empty folder", "", "", true, InputProblem::FolderVoid, "The target folder is void!",
         Option::Folder},
        {"blank folder", " \t ", "out.txt", true, InputProblem::FolderVoid,
         "The target folder is void!", Option::Folder},
        {"missing folder", dir / "nowhere", "out.txt", true, InputProblem::FolderMissing,
         "The target folder does not exist!", Option::Folder},
        {"a file, not a folder", dir / "file.txt", "out.txt", true, InputProblem::FolderMissing,
         "The target folder does not exist!", Option::Folder},
        {"no results file", dir.path(), "  ", true, InputProblem::NoResultsFile,
         "You do not specify the file for save results!", Option::File},
        {"results elsewhere", dir.path(), "", false, InputProblem::None, "", Option::Folder},
        {"all given", dir.path(), "out.txt", true, InputProblem::None, "", Option::Folder},
        // The window's folder box also takes a snapshot file.
        {"a file, where a file may stand for a folder", dir / "file.txt", "out.txt", true,
         InputProblem::None, "", Option::Folder, FolderInput::FolderOrFile},
        {"a folder, where a file may stand for one", dir.path(), "out.txt", true,
         InputProblem::None, "", Option::Folder, FolderInput::FolderOrFile},
        {"missing, where a file may stand for a folder", dir / "nowhere", "out.txt", true,
         InputProblem::FolderMissing, "The target folder does not exist!", Option::Folder,
         FolderInput::FolderOrFile},
        {"a file, but no results file", dir / "file.txt", "", true, InputProblem::NoResultsFile,
         "You do not specify the file for save results!", Option::File, FolderInput::FolderOrFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const InputCheck check = CheckRunInput(c.folder, c.file, c.fileNeeded, c.accepted);
        EXPECT_EQ(check.problem, c.problem);
        EXPECT_EQ(check.ok(), c.problem == InputProblem::None);
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.option, c.option);
    }
}

}  // namespace
}  // namespace vellicor
