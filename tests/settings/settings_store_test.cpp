// SPDX-License-Identifier: GPL-3.0-or-later
// LoadSettings and SaveSettings over small registry files and a stand-in for the main window.
#include "settings/settings_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "settings/registry.h"
#include "settings_fixtures.h"

namespace vellicor {
namespace {

using test::FakeControls;
using test::ReadFile;
using test::SettingsFile;
using test::TempDir;
using test::WriteFile;

// Line breaks are CRLF here, unlike SettingsFile's LF, because FirstStartCreatesTheEmptyKey
// compares this text byte for byte with the file that LoadSettings creates.
const std::string kEmptyKeyFile =
    "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brackmoor\\Vellicor]\r\n\r\n";

// A stored value for each text, list and number option, different from its form default; a
// check box stores the opposite of its default.
const std::map<Option, std::string> kSampleTexts = {
    {Option::Folder, "/data/photos"}, {Option::File, "/home/me/lists/photos.txt"},
    {Option::Inputtype, "raw;xcf"},   {Option::Inputname, "holiday"},
    {Option::Exclude, "build;*.o"},
};
// Each index must fit its option's list or number range. FakeControls::SetIndex turns a list index
// outside the list into -1 and clamps a number to 0..999, so a sample out of range would load as
// something other than what AllStoredState expects.
const std::map<Option, int> kSampleIndices = {
    {Option::Filedatetype, 1}, {Option::Foldermark, 3}, {Option::Depth, 3},
    {Option::Sortorder, 2},    {Option::Format, 2},     {Option::Hash, 3},
};

// Runs while kAllStored is being initialised, so a missing sample is reported as a test failure
// and replaced by an empty value; an exception from map::at at that point would end the program
// before a test could run. The sample maps must stay defined above kAllStored, as statics in one
// file are initialised in the order they appear.
template <typename Value>
Value SampleOf(const std::map<Option, Value>& samples, const OptionRow& row) {
    const auto found = samples.find(row.option);
    if (found == samples.end()) {
        ADD_FAILURE() << "no sample value for the stored option " << row.stored;
        return Value();
    }
    return found->second;
}

// A value line of the settings file, as the store writes it.
std::string StoredLine(const char* name, int number) {
    // Eight hex digits and the terminating null. The cast to unsigned makes a negative index its
    // two's complement pattern, so -1 is printed as ffffffff.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(number));
    return "\"" + std::string(name) + "\"=dword:" + hex;
}
std::string StoredLine(const char* name, const std::string& text) {
    std::string line = "\"" + std::string(name) + "\"=\"";
    for (char c : text) {
        // A quote or backslash would otherwise end the quoted text or start an escape, so each
        // gets a backslash in front: a"b\c becomes a\"b\\c.
        if (c == '"' || c == '\\')
            line += '\\';
        line += c;
    }
    return line + "\"";
}

// Every stored value, each different from its form default, in the table's order.
const std::vector<std::string> kAllStored = [] {
    const RunOptionValues defaults;
    std::vector<std::string> lines;
    for (const OptionRow& row : kOptionTable) {
        // The results file's row is kept, although FakeControls holds no text for it: its stored
        // path is what gives the dialog folder after a load.
        if (row.rule == Stored::Never)
            continue;
        switch (row.kind) {
            case OptionKind::CheckBox:
                // Stores the opposite of the default: Hiddenfile is ticked on the form and gets 0,
                // Imagefile is unticked and gets 1. A load that skipped a flag therefore shows up
                // as a difference.
                lines.push_back(StoredLine(row.stored, defaults.*row.flag ? 0 : 1));
                break;
            case OptionKind::Text:
                lines.push_back(StoredLine(row.stored, SampleOf(kSampleTexts, row)));
                break;
            case OptionKind::List:
            case OptionKind::Number:
                lines.push_back(StoredLine(row.stored, SampleOf(kSampleIndices, row)));
                break;
        }
    }
    return lines;
}();

// The controls after loading kAllStored.
void AllStoredState(FakeControls& c) {
    // Flags are inverted from a fresh set of defaults, not from what `c` holds, so the result is
    // the same whatever state `c` was in. The loops go over the keys that `c` already has, and an
    // option without a sample throws from at().
    const FakeControls defaults;
    for (auto& [flag, ticked] : c.flags)
        ticked = !defaults.flags.at(flag);
    for (auto& [option, text] : c.texts)
        text = kSampleTexts.at(option);
    for (auto& [option, index] : c.indices)
        index = kSampleIndices.at(option);
    // The folder keeps its trailing slash: /home/me/lists/photos.txt gives /home/me/lists/.
    c.dialogFolder = platform::ExtractFilePath(kSampleTexts.at(Option::File));
}

// kAllStored with one line replaced (or removed when `line` is empty).
std::vector<std::string> AllStoredWith(const std::string& name, const std::string& line) {
    // The order of the lines is kept, which matters because a bad value stops the load at its
    // place. A name that matches no line returns the list unchanged, without a complaint.
    std::vector<std::string> lines;
    for (const auto& l : kAllStored) {
        // rfind with position 0 tests the start of the line alone. The quotes and the equals sign
        // are part of the prefix, so "File" does not also match the lines of Filesize or Filedate.
        if (l.rfind("\"" + name + "\"=", 0) == 0) {
            if (!line.empty())
                lines.push_back(line);
        } else {
            lines.push_back(l);
        }
    }
    return lines;
}

// One file content and the control state it must load into. `expect` starts from the form defaults
// and changes just what the file should change, so an empty function means that the load leaves
// the defaults alone.
struct LoadCase {
    const char* label;
    std::optional<std::string> file;            // nothing: no registry file at all
    std::function<void(FakeControls&)> expect;  // applied to the form defaults
};

// The cases fall into three groups: values that are absent or ignored leave the default, odd but
// readable values are converted, and a value of the wrong kind or size stops the load there,
// keeping what was set before it. The binary case passes its length, 24, because its text contains
// null bytes that would otherwise cut it short.
std::vector<LoadCase> LoadCases() {
    auto none = [](FakeControls&) {};
    return {
        {"first start", std::nullopt, none},
        {"empty key", kEmptyKeyFile, none},
        {"everything stored", SettingsFile(kAllStored), AllStoredState},
        {"everything but the format, as stored before there were formats",
         SettingsFile(AllStoredWith("Format", "")),
         [](FakeControls& c) {
             // AllStoredState sets Format to its sample, 2; a file without that line must load as
             // index 0.
             AllStoredState(c);
             c.indices[Option::Format] = 0;
         }},
        {"Mediafile stored as text",
         SettingsFile(AllStoredWith("Mediafile", R"("Mediafile"="yes")")),
         [](FakeControls& c) {
             // The text under Mediafile stops the load, so just the values read before it count:
             // the folder, the results file, which gives the dialog folder, and Imagefile.
             // Everything later in the table stays at its default.
             c.texts[Option::Folder] = "/data/photos";
             c.dialogFolder = "/home/me/lists/";
             c.flags[Option::Imagefile] = true;
         }},
        {"a flag stored as 2", SettingsFile({R"("Filesize"=dword:00000002)"}),
         [](FakeControls& c) { c.flags[Option::Filesize] = true; }},
        {"a default-ticked flag stored as 0", SettingsFile({R"("Hiddenfile"=dword:00000000)"}),
         [](FakeControls& c) { c.flags[Option::Hiddenfile] = false; }},
        {"Foldermark 7", SettingsFile({R"("Foldermark"=dword:00000007)"}),
         [](FakeControls& c) { c.indices[Option::Foldermark] = -1; }},
        {"Foldermark -1", SettingsFile({R"("Foldermark"=dword:ffffffff)"}),
         [](FakeControls& c) { c.indices[Option::Foldermark] = -1; }},
        {"Wholeword and Case without Inputname",
         SettingsFile({R"("Wholeword"=dword:00000001)", R"("Case"=dword:00000001)",
                       R"("Filesize"=dword:00000001)"}),
         [](FakeControls& c) { c.flags[Option::Filesize] = true; }},
        {"Wholeword and Case with an empty Inputname",
         SettingsFile(
             {R"("Inputname"="")", R"("Wholeword"=dword:00000001)", R"("Case"=dword:00000001)"}),
         [](FakeControls& c) {
             // What counts is that Inputname is stored, not that it holds text: the case above,
             // without the value, leaves both flags unticked. The empty text itself equals the
             // form default, so it needs no line here.
             c.flags[Option::Wholeword] = true;
             c.flags[Option::Case] = true;
         }},
        {"Filedatetype with File date unticked",
         SettingsFile({R"("Filedate"=dword:00000000)", R"("Filedatetype"=dword:00000000)"}), none},
        {"Filedatetype without Filedate", SettingsFile({R"("Filedatetype"=dword:00000000)"}), none},
        {"Filedatetype 0 with File date ticked",
         SettingsFile({R"("Filedate"=dword:00000001)", R"("Filedatetype"=dword:00000000)"}),
         [](FakeControls& c) {
             // Filedatetype is taken over only when Filedate is ticked; the two cases above store
             // the same 0 and must keep the default, 2. With File date ticked, the 0 has to
             // arrive.
             c.flags[Option::Filedate] = true;
             c.indices[Option::Filedatetype] = 0;
         }},
        {"Filedatetype outside the list",
         SettingsFile({R"("Filedate"=dword:00000001)", R"("Filedatetype"=dword:00000003)"}),
         [](FakeControls& c) {
             c.flags[Option::Filedate] = true;
             // The list has three items, 0 to 2, so 3 ends as no selection, as Foldermark 7 does
             // in its list of four.
             c.indices[Option::Filedatetype] = -1;
         }},
        {"File without a folder part", SettingsFile({R"("File"="list.txt")"}),
         [](FakeControls& c) { c.dialogFolder = ""; }},
        {"Folder that does not exist", SettingsFile({R"("Folder"="/no/such/folder  ")"}),
         [](FakeControls& c) { c.texts[Option::Folder] = "/no/such/folder  "; }},
        {"names in another case", SettingsFile({R"("FOLDER"="/x")", R"("imagefile"=dword:1)"}),
         [](FakeControls& c) {
             // Value names match whatever their case, and a dword with fewer than eight digits is
             // still read: dword:1 ticks the flag.
             c.texts[Option::Folder] = "/x";
             c.flags[Option::Imagefile] = true;
         }},
        {"Foldermark stored as text stops before the last flags",
         SettingsFile({R"("Filesize"=dword:00000001)", R"("Foldermark"="1")",
                       R"("Folderinfo"=dword:00000001)"}),
         [](FakeControls& c) { c.flags[Option::Filesize] = true; }},
        {"a flag with data longer than 4 bytes",
         SettingsFile({R"("Imagefile"=dword:00000001)", R"("Mediafile"=hex(4):01,00,00,00,00)",
                       R"("Documentfile"=dword:00000001)"}),
         [](FakeControls& c) { c.flags[Option::Imagefile] = true; }},
        {"Folder of a wrong kind stops the load at once",
         SettingsFile({R"("Folder"=dword:00000001)", R"("Imagefile"=dword:00000001)"}), none},
        {"Folder too long",
         SettingsFile({"\"Folder\"=\"" + std::string(kMaxValueData, 'x') + "\"",
                       R"("Imagefile"=dword:00000001)"}),
         none},
        {"expand text taken literally", SettingsFile({R"("Inputtype"=hex(2):24,48,00)"}),
         [](FakeControls& c) { c.texts[Option::Inputtype] = "$H"; }},
        {"an unparsable line is skipped",
         SettingsFile({"nonsense here", R"("Filesize"=dword:00000001)"}),
         [](FakeControls& c) { c.flags[Option::Filesize] = true; }},
        {"truncated inside Filedate",
         SettingsFile(kAllStored).substr(0, SettingsFile(kAllStored).find("\"Filedate\"=d") + 13),
         [](FakeControls& c) {
             // The searched text `"Filedate"=d` is 12 characters long and the cut falls 13 after
             // its start, so the file ends in `"Filedate"=dw`, a value without data.
             AllStoredState(c);
             // Filedate is cut and stops the load: it and all after keep their defaults.
             const FakeControls defaults;
             // The option's enum value serves as an index into kOptionTable, which needs the table
             // to be in enum order. The dialog folder is not reset, because the results file is
             // read before Filedate.
             for (std::size_t i = static_cast<std::size_t>(Option::Filedate); i < kOptionCount;
                  ++i) {
                 const Option option = kOptionTable[i].option;
                 // An option lives in at most one of the three maps, and the results file in none,
                 // so each lookup is guarded; at() would throw for a missing key.
                 if (defaults.flags.count(option))
                     c.flags[option] = defaults.flags.at(option);
                 if (defaults.texts.count(option))
                     c.texts[option] = defaults.texts.at(option);
                 if (defaults.indices.count(option))
                     c.indices[option] = defaults.indices.at(option);
             }
         }},
        {"binary file",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\n[\xff\xfe]\n\"Folder\x00",
                     24),
         none},
        {"other program's key only",
         "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Folder\"=\"/other\"\n", none},
    };
}

TEST(LoadSettings, StoredFilesGiveControlStates) {
    for (const auto& c : LoadCases()) {
        SCOPED_TRACE(c.label);
        // A new folder for each case, since a load can create the settings file and would
        // otherwise affect the next case.
        TempDir dir;
        const std::string path = dir / "cfg/Brackmoor/Vellicor.reg";
        if (c.file)
            WriteFile(path, *c.file);
        FakeControls controls;
        FakeControls expected;
        c.expect(expected);
        LoadSettings(controls, path);
        EXPECT_TRUE(controls == expected)
            << "got      " << controls.Describe() << "\nexpected " << expected.Describe();
        // Checked apart from the state, because FakeControls::operator== ignores the timer count
        // and the log. The timer must be stopped exactly once even when there is no file or the
        // load stops early.
        EXPECT_EQ(controls.timerStops, 1);
    }
}

TEST(LoadSettings, FirstStartCreatesTheEmptyKey) {
    TempDir dir;
    const std::string path = dir / "cfg/Brackmoor/Vellicor.reg";
    FakeControls controls;
    LoadSettings(controls, path);
    // A load is not read-only: with no file there, it creates the missing folders and a file
    // holding just the settings key.
    EXPECT_EQ(ReadFile(path), kEmptyKeyFile);
    EXPECT_FALSE(controls.dialogFolder.has_value()) << "the dialog keeps its default folder";
}

TEST(LoadSettings, StepsRunInOrderAndMessagesArePumpedOnce) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    WriteFile(path, SettingsFile(kAllStored));
    FakeControls controls;
    // A command run while the load pumps messages sees what was set so far, nothing later.
    std::string folderSeen;
    // Starts as true so that the final EXPECT_FALSE fails if the callback never runs; folderSeen
    // starts empty for the same reason.
    bool imageSeen = true;
    // Must be set before the load, since FakeControls::ProcessMessages calls it in the middle of
    // LoadSettings. Folder has been set by then; Imagefile, stored as 1, comes after the results
    // file and still shows its default.
    controls.onMessages = [&] {
        folderSeen = controls.Text(Option::Folder);
        imageSeen = controls.Flag(Option::Imagefile);
    };
    LoadSettings(controls, path);
    // Each stored option in the table's order, by its kind; the results file sets the dialog's
    // folder and pumps the messages.
    std::vector<std::string> expected;
    // No row is skipped for its condition, because kAllStored contains Inputname and a ticked
    // Filedate. That makes Wholeword, Case and Filedatetype appear in the log too.
    for (const OptionRow& row : kOptionTable) {
        if (row.rule == Stored::RunResultsFile) {
            expected.insert(expected.end(), {"dialog", "messages"});
        } else if (row.rule != Stored::Never) {
            expected.push_back(row.kind == OptionKind::CheckBox ? "flag"
                               : row.kind == OptionKind::Text   ? "text"
                                                                : "index");
        }
    }
    expected.push_back("timer");
    EXPECT_EQ(controls.log, expected);
    EXPECT_EQ(folderSeen, "/data/photos");
    EXPECT_FALSE(imageSeen);
}

TEST(LoadSettings, UnusableLocationsLeaveDefaults) {
    TempDir dir;
    // Two ways for the path to be unusable: a regular file stands where a parent folder is needed,
    // and a folder stands where the settings file belongs. LoadSettings must let no exception out
    // in either case and must still stop the timer.
    WriteFile(dir / "plain", "x");
    std::filesystem::create_directories(dir / "folder/Vellicor.reg");
    for (const std::string& path :
         {dir / "plain/Brackmoor/Vellicor.reg", dir / "folder/Vellicor.reg"}) {
        SCOPED_TRACE(path);
        FakeControls controls;
        LoadSettings(controls, path);
        EXPECT_TRUE(controls == FakeControls()) << controls.Describe();
        EXPECT_EQ(controls.timerStops, 1);
    }
}

// ---------------------------------------------------------------------------------------------

FakeControls SampleState() {
    // A state chosen for what is hard to store: quotes and a backslash, UTF-8 bytes, a list
    // without a selection and a default-ticked flag turned off. Filedate is ticked so that
    // Filedatetype 0 is written and read back.
    FakeControls c;
    c.flags[Option::Imagefile] = true;
    c.flags[Option::Case] = true;
    c.flags[Option::Filedate] = true;
    c.flags[Option::Hiddenfile] = false;
    c.texts[Option::Folder] = "/data/my \"quoted\" folder\\x";
    c.texts[Option::Inputtype] = "raw;xcf";
    c.texts[Option::Inputname] = "caf\xC3\xA9";
    c.indices[Option::Filedatetype] = 0;
    c.indices[Option::Foldermark] = -1;
    return c;
}

TEST(SaveSettings, WritesEveryValueInOrder) {
    TempDir dir;
    const std::string path = dir / "cfg/Brackmoor/Vellicor.reg";
    FakeControls c = SampleState();
    // The folder and the results file are passed as arguments; the controls have no text for the
    // results file.
    SaveSettings(c, c.Text(Option::Folder), "/out/list.txt", path);
    // Every stored option in the table's order; the list's kind only while File date is ticked
    // (it is).
    std::string expected = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brackmoor\\Vellicor]\r\n";
    for (const OptionRow& row : kOptionTable) {
        std::string line;
        switch (row.rule) {
            case Stored::Never:
                continue;
            case Stored::RunFolder:
                line = StoredLine(row.stored, c.Text(Option::Folder));
                break;
            case Stored::RunResultsFile:
                line = StoredLine(row.stored, std::string("/out/list.txt"));
                break;
            case Stored::Always:
            case Stored::WithInputname:
            case Stored::WhileFiledate:
                // Flag returns a bool, which promotes to int and so picks the dword overload of
                // StoredLine: ticked gives 00000001, unticked 00000000.
                line = row.kind == OptionKind::CheckBox ? StoredLine(row.stored, c.Flag(row.option))
                       : row.kind == OptionKind::Text   ? StoredLine(row.stored, c.Text(row.option))
                                                      : StoredLine(row.stored, c.Index(row.option));
                break;
        }
        expected += line + "\r\n";
    }
    expected += "\r\n";
    const std::string file = ReadFile(path);
    // Compares the whole file, so an extra value, another order or an LF line break fails. Since
    // the expected text comes from StoredLine, the literal lines below check the escaping and
    // number format independently of that helper.
    EXPECT_EQ(file, expected);
    // The values that need care, as they must read.
    for (const char* line :
         {"\"Folder\"=\"/data/my \\\"quoted\\\" folder\\\\x\"\r\n",
          "\"Inputname\"=\"caf\xC3\xA9\"\r\n", "\"Foldermark\"=dword:ffffffff\r\n",
          "\"Filedatetype\"=dword:00000000\r\n", "\"Hiddenfile\"=dword:00000000\r\n",
          "\"Imagefile\"=dword:00000001\r\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line;
}

TEST(SaveSettings, FiledatetypeKeptWhileFileDateUnticked) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    WriteFile(path, SettingsFile({R"("Filedatetype"=dword:00000000)"}));
    FakeControls c;
    c.indices[Option::Filedatetype] = 1;  // not written: File date is unticked
    SaveSettings(c, "/data", "/out/list.txt", path);
    std::string file = ReadFile(path);
    // The search ends in a bare LF, as SettingsFile wrote it. A line written anew would end in
    // CRLF and not match, so this shows that the old line was left untouched.
    EXPECT_NE(file.find("\"Filedatetype\"=dword:00000000\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("\"Filedatetype\"=dword:00000001"), std::string::npos) << file;

    FakeControls loaded;
    LoadSettings(loaded, path);
    EXPECT_FALSE(loaded.Flag(Option::Filedate));
    // The stored 0 is still in the file, but the save also wrote Filedate as 0, so the load passes
    // over Filedatetype and the list keeps its default, 2.
    EXPECT_EQ(loaded.Index(Option::Filedatetype), 2) << "ComboBox1 shows Last Write Time";
}

TEST(SaveSettings, LoadThenSaveNormalisesOddValues) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    WriteFile(path, SettingsFile({R"("Filesize"=dword:00000002)", R"("Foldermark"=dword:7)"}));
    FakeControls c;
    LoadSettings(c, path);
    SaveSettings(c, "/data", "/out/list.txt", path);
    Registry reg(path);
    ASSERT_TRUE(reg.OpenKey("Software\\Brackmoor\\Vellicor", false));
    // The values are read straight from the registry file, because another LoadSettings would
    // itself turn 2 into ticked and 7 into -1 and hide what was really saved.
    EXPECT_EQ(reg.ReadInteger("Filesize"), 1) << "a flag stored as 2 is saved as 1";
    EXPECT_EQ(reg.ReadInteger("Foldermark"), -1) << "no selection is saved as -1";
}

TEST(SaveSettings, RoundTripGivesTheSameControls) {
    struct Case {
        const char* label;
        std::function<void(FakeControls&)> set;
        std::string resultsPath;
    };
    const std::vector<Case> cases = {
        {"form defaults", [](FakeControls&) {}, "/home/me/list.txt"},
        {"everything changed", AllStoredState, "/home/me/lists/photos.txt"},
        {"sample with odd texts",
         [](FakeControls& c) {
             c = SampleState();
             c.texts[Option::Inputtype] = "line\nbreak";  // kept as one value
         },
         "/out/dir with space/list.txt"},
        {"no selection anywhere",
         [](FakeControls& c) {
             // Needed for the next line to have an effect: with File date unticked the -1 would
             // not be written, and the load would show the default, 2.
             c.flags[Option::Filedate] = true;
             c.indices[Option::Filedatetype] = -1;
             c.indices[Option::Foldermark] = -1;
         },
         "relative.txt"},
    };
    for (const auto& rc : cases) {
        SCOPED_TRACE(rc.label);
        TempDir dir;
        const std::string path = dir / "Vellicor.reg";
        FakeControls saved;
        rc.set(saved);
        SaveSettings(saved, saved.Text(Option::Folder), rc.resultsPath, path);
        FakeControls loaded;
        LoadSettings(loaded, path);
        FakeControls expected = saved;
        // The dialog folder is the one part that does not come from the saved controls: it follows
        // from the results path, up to and including the last slash. /home/me/list.txt gives
        // /home/me/, and relative.txt gives an empty text, which differs from a folder that was
        // never set.
        const std::size_t slash = rc.resultsPath.rfind('/');
        expected.dialogFolder =
            slash == std::string::npos ? "" : rc.resultsPath.substr(0, slash + 1);
        EXPECT_TRUE(loaded == expected)
            << "got      " << loaded.Describe() << "\nexpected " << expected.Describe();
    }
}

TEST(SaveSettings, KeepsWhatItDoesNotWrite) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    // Another program's key with LF line breaks and a hex value continued on a second line; a save
    // that rewrote the file from parsed values could easily change either.
    const std::string other =
        "[HKEY_CURRENT_USER\\Software\\Other]\n"
        "\"Folder\"=\"/belongs/to/other\"\n"
        "\"Blob\"=hex:de,ad,\\\n"
        "  be,ef\n";
    // substr(10) drops the header that SettingsFile puts first, REGEDIT4 and two line feeds (8 + 2
    // characters), so that the combined file has just one.
    WriteFile(path, "REGEDIT4\n\n" + other + "\n" +
                        SettingsFile({R"("Extra"="mine, not the program's")", R"("Folder"="/old")"})
                            .substr(10));
    FakeControls c;
    SaveSettings(c, "/new", "/out/list.txt", path);
    const std::string file = ReadFile(path);
    // rfind at position 0 requires the file to begin with exactly these bytes, so the other key
    // must keep its place as well as its text.
    EXPECT_EQ(file.rfind("REGEDIT4\n\n" + other + "\n", 0), 0u) << file;
    EXPECT_NE(file.find("\"Extra\"=\"mine, not the program's\"\n"), std::string::npos);
    Registry reg(path);
    ASSERT_TRUE(reg.OpenKey("Software\\Brackmoor\\Vellicor", false));
    // The Folder control was not changed, so /new can only come from the argument of SaveSettings.
    EXPECT_EQ(reg.ReadString("Folder"), "/new");
}

TEST(SaveSettings, RefusedWriteNamesFolder) {
    TempDir dir;
    // Three obstacles: a regular file in place of an outer folder, one in place of the Brackmoor
    // folder itself, and a folder in place of the settings file.
    WriteFile(dir / "plain", "x");
    WriteFile(dir / "cfg/Brackmoor", "a regular file where the folder belongs");
    std::filesystem::create_directories(dir / "folder/Vellicor.reg");
    for (const std::string& path :
         {dir / "plain/Brackmoor/Vellicor.reg", dir / "cfg/Brackmoor/Vellicor.reg",
          dir / "folder/Vellicor.reg"}) {
        SCOPED_TRACE(path);
        std::string error;
        try {
            SaveSettings(FakeControls(), "/data", "/out/list.txt", path);
        } catch (const RegistryError& e) {
            // If nothing is thrown, `error` stays empty and the comparison below fails; an
            // exception of another type leaves the test body and fails it too.
            error = e.what();
        }
        EXPECT_EQ(error, "Failed to set data for 'Folder'");
    }
    // The failed save must not have removed or replaced the file that stood in its way.
    EXPECT_EQ(ReadFile(dir / "cfg/Brackmoor"), "a regular file where the folder belongs");
}

// Two copies of the program saving again and again: every load in between sees one copy's
// values whole, and a value of another program stays.
TEST(SaveSettings, TwoProgramsSavingAtOnce) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    WriteFile(path, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Keep\"=\"yes\"\n");
    // Both states are built before the forks, so the children save the same values that the parent
    // compares with. Each dialog folder matches the results path its child passes: /a/list.txt
    // loads back as /a/.
    FakeControls a;
    AllStoredState(a);
    a.dialogFolder = "/a/";
    FakeControls b = SampleState();
    b.dialogFolder = "/b/";
    std::vector<pid_t> children;
    for (const FakeControls* state : {&a, &b}) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child reports through its exit code alone. It catches everything and leaves by
        // _exit, so that it never returns into the test runner and no destructors or exit handlers
        // run a second time in the copied process.
        if (pid == 0) {
            int code = 0;
            for (int i = 0; i < 25; ++i) {
                try {
                    SaveSettings(*state, state->Text(Option::Folder),
                                 *state->dialogFolder + "list.txt", path);
                } catch (...) {
                    code = 1;
                }
            }
            ::_exit(code);
        }
        children.push_back(pid);
    }
    int loads = 0;
    // -1 marks a child that has not been waited for yet; a child must not be waited for again once
    // its status is in.
    std::vector<int> statuses(children.size(), -1);
    bool running = true;
    while (running) {
        FakeControls loaded;
        LoadSettings(loaded, path);
        ++loads;
        // Before the first save the file has no results path, so the dialog folder is unset and
        // there is nothing to compare. After that, a load mixing values of both copies would equal
        // neither state.
        if (loaded.dialogFolder) {
            EXPECT_TRUE(loaded == a || loaded == b) << loaded.Describe();
        }
        running = false;
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (statuses[i] != -1)
                continue;
            int status = 0;
            // WNOHANG returns at once while the child still runs, which keeps `running` true and
            // leads to another load. After a failure the wait blocks instead, so the children are
            // collected without repeating the same failure on every round.
            if (::waitpid(children[i], &status, HasFailure() ? 0 : WNOHANG) == children[i]) {
                statuses[i] = status;
            } else {
                running = true;
            }
        }
    }
    for (int status : statuses) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a saving copy failed";
    }
    // Both children have ended, so this load needs no check for an unset folder: the file must
    // hold one copy's last save in full.
    FakeControls last;
    LoadSettings(last, path);
    EXPECT_TRUE(last == a || last == b) << last.Describe();
    Registry other(path);
    ASSERT_TRUE(other.OpenKey("Software\\Other", false));
    EXPECT_EQ(other.ReadString("Keep"), "yes");
    EXPECT_GT(loads, 0);
}

TEST(DefaultRegistryPath, FollowsTheConfigFolder) {
    struct Case {
        const char* label;
        // An empty text is a case of its own, apart from unset: the variable then exists but must
        // be treated as if it did not.
        const char* xdg;  // nullptr: unset
        std::string expected;
    };
    const std::string home = "/home/tester";
    const std::vector<Case> cases = {
        {"XDG_CONFIG_HOME set", "/etc/xdg-test", "/etc/xdg-test/Brackmoor/Vellicor.reg"},
        {"XDG_CONFIG_HOME unset", nullptr, home + "/.config/Brackmoor/Vellicor.reg"},
        {"XDG_CONFIG_HOME empty", "", home + "/.config/Brackmoor/Vellicor.reg"},
        {"XDG_CONFIG_HOME relative", "cfg", home + "/.config/Brackmoor/Vellicor.reg"},
    };
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    // The texts are copied before the first setenv, since changing the environment may invalidate
    // the pointers that getenv returned. An empty optional means that the variable was unset,
    // which is restored differently from an empty value.
    const std::optional<std::string> savedXdg =
        oldXdg ? std::optional(std::string(oldXdg)) : std::nullopt;
    const std::optional<std::string> savedHome =
        oldHome ? std::optional(std::string(oldHome)) : std::nullopt;
    ::setenv("HOME", home.c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.xdg) {
            ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        // EXPECT rather than ASSERT, because an early return here would skip the code below and
        // leave the changed variables to later tests.
        EXPECT_EQ(DefaultRegistryPath(), c.expected);
    }
    if (savedXdg) {
        ::setenv("XDG_CONFIG_HOME", savedXdg->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    if (savedHome) {
        ::setenv("HOME", savedHome->c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}

}  // namespace
}  // namespace vellicor
