// SPDX-License-Identifier: GPL-3.0-or-later
// The registry file layer: parsing, the data-kind rules of reads, the notation of writes, keeping
// what is not written, and the locked temp-and-rename save under failures, crashes and rivals.
#include "settings/registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "settings_fixtures.h"

namespace vellicor {
namespace {

using test::ReadFile;
using test::SettingsFile;
using test::TempDir;
using test::WriteFile;

// Runs Registry against real files in temporary folders and checks both what its calls return and
// the exact bytes left on disk. The usual path is OpenKey, which may create the key, then reads
// and writes, then CloseKey, which stores the pending writes; a second Registry on the same path
// then shows what was really stored. Refusals come as a false from OpenKey or as a RegistryError,
// whose text and reason are compared word for word. The later tests fork child processes to cover
// failed saves, killed savers and several savers at once.
constexpr const char* kKey = "Software\\Brackmoor\\Vellicor";
// The same key as it stands in a section header. OpenKey takes the path without the root, while
// RegistryDocument::Find needs the root in front.
constexpr const char* kFullKey = "HKEY_CURRENT_USER\\Software\\Brackmoor\\Vellicor";

// Returns the text of a RegistryError, or an empty string when nothing was thrown. Exceptions of
// other types pass through and fail the test, so an unexpected kind of error is not mistaken for a
// refusal.
template <typename F>
std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const RegistryError& e) {
        return e.what();
    }
    return {};
}

// The system's reason a refused write carries beside its text.
template <typename F>
std::string ReasonOf(F&& f) {
    try {
        f();
    } catch (const RegistryError& e) {
        return e.Reason();
    }
    // A text of its own keeps a call that threw nothing apart from an error whose reason is empty.
    return "(nothing thrown)";
}

// Names in the folder besides the settings file and its lock file. An empty result after a save,
// failed or not, means no temporary file was left behind.
std::vector<std::string> OtherFiles(const std::string& folder, const std::string& keep) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        std::string name = e.path().filename();
        if (name != keep && name != keep + ".lock")
            names.push_back(name);
    }
    return names;
}

// True when every line of `before` appears, byte for byte and in order, among the lines of
// `after` (a last line without a line break may have gained one).
bool LinesKept(const std::string& before, const std::string& after) {
    // Each piece keeps its own line break, so a change from LF to CRLF counts as a changed line.
    // No piece is ever empty, which lets the code below call back() on one.
    auto split = [](const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t nl = text.find('\n', start);
            std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
            lines.push_back(text.substr(start, end - start));
            start = end;
        }
        return lines;
    };
    std::vector<std::string> old = split(before), now = split(after);
    std::size_t at = 0;
    for (std::size_t i = 0; i < old.size(); ++i) {
        // True just for a final line that had no line break; such a line may have gained one when
        // text was added after it.
        bool last = i + 1 == old.size() && old[i].back() != '\n';
        // Lines added in between are skipped. The unfinished last line also matches a line that
        // starts with it and is at most two bytes longer, room for CR and LF: "abc" matches
        // "abc\r\n" with 5 bytes.
        while (at < now.size() && !(now[at] == old[i] || (last && now[at].rfind(old[i], 0) == 0 &&
                                                          now[at].size() <= old[i].size() + 2))) {
            ++at;
        }
        if (at == now.size())
            return false;
        // Stepping past the match makes a repeated line need a second copy in the new file, and
        // keeps the order strict.
        ++at;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading: one stored value line and what ReadString and ReadInteger give for it.

struct ReadCase {
    const char* label;
    std::string line;  // the value line(s) as stored, named "V"
    std::string text;  // ReadString's result when textError is empty
    // When this is not empty, ReadString must throw with exactly this text and the text field is
    // ignored; numberError does the same for ReadInteger and ReadBool.
    std::string textError;
    std::int32_t number;  // ReadInteger's result when numberError is empty
    std::string numberError;
};

// Raised when the data is there but of the wrong kind, or when its notation could not be parsed at
// all.
const std::string kInvalid = "Invalid data type for 'V'";
// Raised for a number when the value is missing or its data exceeds 4 bytes, whatever its type.
// Text is counted with its closing NUL: "abc" takes 4 bytes and is merely of the wrong kind, while
// "abcde" takes 6 and does not fit.
const std::string kFailedGet = "Failed to get data for 'V'";

// Each row stores one value and gives the result of both kinds of read. For text, types 1 and 2
// are accepted and cut at the first NUL, and empty data of any type reads as "". For a number, the
// size is judged before the type: five bytes of type 4 fail as too long, two bytes as invalid.
std::vector<ReadCase> ReadCases() {
    return {
        {"plain text", R"("V"="hello world")", "hello world", "", 0, kFailedGet},
        {"text of 3 bytes + NUL fits a number's size", R"("V"="abc")", "abc", "", 0, kInvalid},
        {"text longer than 4 bytes", R"("V"="abcde")", "abcde", "", 0, kFailedGet},
        {"escapes", R"("V"="a\\b\"c")", "a\\b\"c", "", 0, kFailedGet},
        {"lone backslash stands for itself", R"("V"="C:\temp")", "C:\\temp", "", 0, kFailedGet},
        {"empty text", R"("V"="")", "", "", 0, kInvalid},
        {"dword", R"("V"=dword:0000000a)", "", kInvalid, 10, ""},
        {"dword of fewer digits", R"("V"=dword:1)", "", kInvalid, 1, ""},
        {"dword upper case", R"("V"=DWORD:0000FFFF)", "", kInvalid, 0xFFFF, ""},
        {"dword -1", R"("V"=dword:ffffffff)", "", kInvalid, -1, ""},
        {"dword with 9 digits is unparsable", R"("V"=dword:000000001)", "", kInvalid, 0, kInvalid},
        {"dword with a non-hex digit", R"("V"=dword:0000000g)", "", kInvalid, 0, kInvalid},
        {"expand text taken literally", R"("V"=hex(2):24,48,4f,4d,45,00)", "$HOME", "", 0,
         kFailedGet},
        {"text ends at its first NUL", R"("V"=hex(1):41,00,42,00)", "A", "", 0, kInvalid},
        {"empty data of any type reads as empty text", R"("V"=hex(7):)", "", "", 0, kInvalid},
        {"empty binary", R"("V"=hex:)", "", "", 0, kInvalid},
        {"binary is no text", R"("V"=hex:01,02)", "", kInvalid, 0, kInvalid},
        {"dword written in hex notation", R"("V"=hex(4):01,00,00,00)", "", kInvalid, 1, ""},
        {"dword data longer than 4 bytes", R"("V"=hex(4):01,00,00,00,00)", "", kInvalid, 0,
         kFailedGet},
        {"dword data shorter than 4 bytes", R"("V"=hex(4):01,00)", "", kInvalid, 0, kInvalid},
        {"big-endian dword is another type", R"("V"=hex(5):00,00,00,01)", "", kInvalid, 0,
         kInvalid},
        {"hex continued on the next line", "\"V\"=hex(1):41,\\\n  42,00", "AB", "", 0, kInvalid},
        {"unterminated text", R"("V"="abc)", "", kInvalid, 0, kInvalid},
        {"text followed by junk", R"("V"="abc" x)", "", kInvalid, 0, kInvalid},
        {"unknown notation", R"("V"=qword:01)", "", kInvalid, 0, kInvalid},
        {"deletion mark", R"("V"=-)", "", kInvalid, 0, kInvalid},
        {"broken hex byte", R"("V"=hex:01,zz)", "", kInvalid, 0, kInvalid},
        {"hex cut after a continuation", "\"V\"=hex:01,\\", "", kInvalid, 0, kInvalid},
        {"blanks around the equals sign", R"("V" = dword:00000003)", "", kInvalid, 3, ""},
        {"name in other case", R"("v"=dword:00000004)", "", kInvalid, 4, ""},
        {"last definition wins", "\"V\"=\"first\"\n\"V\"=dword:00000005", "", kInvalid, 5, ""},
    };
}

TEST(RegistryRead, DataKindRules) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    for (const auto& c : ReadCases()) {
        SCOPED_TRACE(c.label);
        // The file is rewritten for each row and read by a new Registry, so no row sees the values
        // of the one before.
        WriteFile(path, SettingsFile({c.line}));
        Registry reg(path);
        ASSERT_TRUE(reg.OpenKey(kKey, false));
        // A value whose notation cannot be parsed still exists, even a deletion mark; the trouble
        // shows when it is read.
        EXPECT_TRUE(reg.ValueExists("V"));
        if (c.textError.empty()) {
            EXPECT_EQ(reg.ReadString("V"), c.text);
        } else {
            EXPECT_EQ(ErrorOf([&] { reg.ReadString("V"); }), c.textError);
        }
        if (c.numberError.empty()) {
            EXPECT_EQ(reg.ReadInteger("V"), c.number);
            // ReadBool follows ReadInteger: a nonzero number, -1 included, is true, and the errors
            // are the same.
            EXPECT_EQ(reg.ReadBool("V"), c.number != 0);
        } else {
            EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("V"); }), c.numberError);
            EXPECT_EQ(ErrorOf([&] { reg.ReadBool("V"); }), c.numberError);
        }
    }
}

TEST(RegistryRead, MissingValueAndMissingKey) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    WriteFile(path, SettingsFile({R"("Other"="x")"}) +
                        "[HKEY_CURRENT_USER\\Software\\Elsewhere]\n\"V\"=dword:00000001\n");
    Registry reg(path);
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_FALSE(reg.ValueExists("V")) << "a value of another key must not be seen";
    // A missing value is an empty text for ReadString but an error for ReadInteger, so a caller
    // with optional numbers has to ask ValueExists first.
    EXPECT_EQ(reg.ReadString("V"), "");
    EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("V"); }), kFailedGet);

    // With no key open, lookups find nothing and a write throws at once instead of waiting for
    // CloseKey.
    Registry none(path);
    EXPECT_FALSE(none.OpenKey("Software\\Nowhere", false));
    EXPECT_FALSE(none.ValueExists("Other"));
    EXPECT_EQ(ErrorOf([&] { none.WriteInteger("Folder", 1); }), "Failed to set data for 'Folder'");
}

TEST(RegistryRead, TooLongTextCountsAsWrongKind) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    // The limit counts the closing NUL. "Fits" reaches it exactly, and the one extra letter in
    // "Long" puts that value a single byte over.
    const std::string longest(kMaxValueData - 1, 'x');  // plus its NUL: exactly the limit
    WriteFile(path, SettingsFile({"\"Fits\"=\"" + longest + "\"", "\"Long\"=\"" + longest + "y\"",
                                  R"("After"="ok")"}));
    Registry reg(path);
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.ReadString("Fits").size(), longest.size());
    EXPECT_EQ(ErrorOf([&] { reg.ReadString("Long"); }), "Invalid data type for 'Long'");
    // An overlong value spoils itself alone; parsing goes on with the line after it.
    EXPECT_EQ(reg.ReadString("After"), "ok");
}

TEST(RegistryRead, BinaryAndTruncatedFilesNeverFail) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    std::string junk;
    // Fixed bytes, so that a failure can be repeated: 7, 138, 13 and so on. As 131 is odd, each
    // byte value turns up 16 times in the 4096, line breaks, quotes and brackets among them.
    for (int i = 0; i < 4096; ++i)
        junk += static_cast<char>((i * 131 + 7) % 256);
    const std::string whole =
        SettingsFile({R"("Folder"="/data/projects")", R"("Filesize"=dword:00000001)"});
    // The two cut files stop before a closing quote and before a closing bracket, as a file does
    // when its writing was broken off.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"binary", junk},
        {"binary after the key", whole + junk},
        {"cut inside a text", whole.substr(0, whole.find("projects"))},
        {"cut inside a section header", whole.substr(0, whole.find("Brackmoor"))},
        {"NUL bytes inside a line",
         SettingsFile({std::string("\"Folder\"=\"/a\0b\"", 14), R"("Filesize"=dword:00000001)"})},
    };
    for (const auto& [label, bytes] : files) {
        SCOPED_TRACE(label);
        WriteFile(path, bytes);
        Registry reg(path);
        // Whether the key is found depends on how much of the file survived, so neither answer is
        // a failure here.
        if (reg.OpenKey(kKey, false)) {
            // Whatever is readable reads; the rest raises the registry's own errors.
            for (const char* name : {"Folder", "Filesize"}) {
                if (!reg.ValueExists(name))
                    continue;
                // Just RegistryError is caught; any other exception ends the test as a failure.
                try {
                    reg.ReadString(name);
                } catch (const RegistryError&) {
                }
                try {
                    reg.ReadInteger(name);
                } catch (const RegistryError&) {
                }
            }
        }
        // Creating the key keeps every byte that was there.
        Registry writer(path);
        // Opening with true has to work on each of these inputs, by adding the section if no
        // usable one is there.
        ASSERT_TRUE(writer.OpenKey(kKey, true));
        writer.WriteInteger("Marker", 7);
        writer.CloseKey();
        // Plain equality would not do, since the marker, and perhaps a new section, were added
        // among the old lines.
        EXPECT_TRUE(LinesKept(bytes, ReadFile(path))) << "every earlier line must be kept";
        Registry reader(path);
        ASSERT_TRUE(reader.OpenKey(kKey, false));
        EXPECT_EQ(reader.ReadInteger("Marker"), 7);
    }
}

// ---------------------------------------------------------------------------------------------
// Writing: the notation of each kind, and that it reads back.

TEST(RegistryWrite, NotationAndReadBack) {
    struct Case {
        const char* label;
        std::string text;  // written with WriteString
        std::string line;  // expected first line of its notation
    };
    // A CR or LF inside a text would split its line in the file, so such text is written as type 1
    // bytes with the closing NUL: "a\nb" becomes 61,0a,62,00. Other bytes, UTF-8 included, stay
    // readable, with backslash and quote escaped.
    const std::vector<Case> cases = {
        {"plain", "/home/me/folder one", R"("T"="/home/me/folder one")"},
        {"escapes", "a\\b\"c", R"("T"="a\\b\"c")"},
        {"empty", "", R"("T"="")"},
        {"utf-8 bytes unchanged", "/tmp/caf\xC3\xA9", "\"T\"=\"/tmp/caf\xC3\xA9\""},
        {"line break goes to hex(1)", "a\nb", R"("T"=hex(1):61,0a,62,00)"},
        {"carriage return goes to hex(1)", "a\rb", R"("T"=hex(1):61,0d,62,00)"},
    };
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts without a file, so OpenKey also has to create one.
        std::filesystem::remove(path);
        {
            Registry reg(path);
            ASSERT_TRUE(reg.OpenKey(kKey, true));
            reg.WriteString("T", c.text);
            // The write is still pending here, as CloseKey comes later; reads must look at the
            // pending values too.
            EXPECT_EQ(reg.ReadString("T"), c.text) << "a write is seen by later reads at once";
            reg.CloseKey();
        }
        std::string file = ReadFile(path);
        // The line breaks on both sides make this match a whole line, and show that a new file
        // uses CRLF.
        EXPECT_NE(file.find("\r\n" + c.line + "\r\n"), std::string::npos) << file;
        Registry reg(path);
        ASSERT_TRUE(reg.OpenKey(kKey, false));
        EXPECT_EQ(reg.ReadString("T"), c.text);
    }
}

TEST(RegistryWrite, NumbersAndFlags) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    {
        Registry reg(path);
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteInteger("Ten", 10);
        reg.WriteInteger("None", -1);
        // Numbers are written as the eight hex digits of their 32-bit two's complement form, so
        // the lowest one is 80000000 and -1 is ffffffff.
        reg.WriteInteger("Min", INT32_MIN);
        reg.WriteBool("On", true);
        reg.WriteBool("Off", false);
        reg.CloseKey();
    }
    // Compared as a whole: this fixes the header, the CRLF breaks, the order of the values as
    // written, and the empty line that closes the section.
    EXPECT_EQ(ReadFile(path),
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brackmoor\\Vellicor]\r\n"
              "\"Ten\"=dword:0000000a\r\n\"None\"=dword:ffffffff\r\n\"Min\"=dword:80000000\r\n"
              "\"On\"=dword:00000001\r\n\"Off\"=dword:00000000\r\n\r\n");
    Registry reg(path);
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.ReadInteger("Ten"), 10);
    EXPECT_EQ(reg.ReadInteger("None"), -1);
    EXPECT_EQ(reg.ReadInteger("Min"), INT32_MIN);
    EXPECT_TRUE(reg.ReadBool("On"));
    EXPECT_FALSE(reg.ReadBool("Off"));
}

TEST(RegistryWrite, LongHexIsWrappedAndParsesBack) {
    RegistryValue v;
    v.known = true;
    v.type = 7;
    // All 256 byte values and then 0 to 43 again, so bytes that mean something in the file format
    // must survive as hex. At three characters a byte, the data cannot fit on one line of 80.
    for (int i = 0; i < 300; ++i)
        v.data += static_cast<char>(i % 256);
    auto lines = FormatRegistryValue("Multi", v);
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(lines.front().rfind("\"Multi\"=hex(7):00,01,02,", 0), 0u);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 80u);
        // A backslash at the end says that the value goes on. It must stand on each line but the
        // last, or the parser would cut the value short or swallow the line after it.
        EXPECT_EQ(lines[i].back() == '\\', i + 1 < lines.size());
        joined += lines[i] + "\n";
    }
    auto doc = RegistryDocument::Parse("REGEDIT4\n\n[" + std::string(kFullKey) + "]\n" + joined);
    // Looked up in lower case although written as "Multi", because value names are matched without
    // regard to case.
    const RegistryValue* back = doc.Find(kFullKey, "multi");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->known);
    EXPECT_EQ(back->type, 7u);
    EXPECT_EQ(back->data, v.data);

    // An empty name stands for the key's default value, which the file writes as @ without quotes.
    RegistryValue def;
    def.known = true;
    def.type = kRegSz;
    // The length of 2 takes in the literal's own NUL, since stored text data includes its
    // terminator; the notation then leaves it out.
    def.data = std::string("x", 2);
    EXPECT_EQ(FormatRegistryValue("", def), std::vector<std::string>{"@=\"x\""});
}

TEST(RegistryWrite, TooLongTextIsRefusedAfterStoringEarlierWrites) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    Registry reg(path);
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString("Before", "kept");
    // The text has as many characters as the limit has bytes, so its NUL makes it one too long.
    // The write is refused immediately, and the error names this value.
    EXPECT_EQ(ErrorOf([&] { reg.WriteString("Huge", std::string(kMaxValueData, 'x')); }),
              "Failed to set data for 'Huge'");
    reg.CloseKey();
    Registry check(path);
    ASSERT_TRUE(check.OpenKey(kKey, false));
    // The refusal neither drops the earlier write nor stores part of the refused one.
    EXPECT_EQ(check.ReadString("Before"), "kept");
    EXPECT_FALSE(check.ValueExists("Huge"));
}

// ---------------------------------------------------------------------------------------------
// Keeping what this program does not write.

TEST(RegistryKeep, OnlyWrittenValuesChange) {
    // Holds the things a save could disturb: LF breaks, comments, a value continued on a second
    // line, unparsable lines, foreign sections and a last line without a break. The value to be
    // replaced is spelled "folder" in lower case.
    const std::string before =
        "REGEDIT4\n"
        "\n"
        "; written by hand\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\n"
        "\"Keep\"=\"another program's value\"\n"
        "@=\"default\"\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Brackmoor\\Vellicor]\n"
        "\"folder\"=\"/old\"\n"
        "\"Binary\"=hex:01,02,03,\\\n"
        "  04,05\n"
        "\"Strange\"=not a value of any kind\n"
        "this line means nothing\n"
        "\"Multi\"=hex(7):41,00,00,00\n"
        "; trailing comment\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Third]\n"
        "\"X\"=dword:00000001";  // no line break at the end
    // The replaced value stays in its place but takes the spelling used in the write. The added
    // one goes behind the section's last value, ahead of the trailing comment. New lines follow
    // the file's LF breaks, and the last line gains the break it lacked.
    const std::string after =
        "REGEDIT4\n"
        "\n"
        "; written by hand\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\n"
        "\"Keep\"=\"another program's value\"\n"
        "@=\"default\"\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Brackmoor\\Vellicor]\n"
        "\"Folder\"=\"/new\"\n"
        "\"Binary\"=hex:01,02,03,\\\n"
        "  04,05\n"
        "\"Strange\"=not a value of any kind\n"
        "this line means nothing\n"
        "\"Multi\"=hex(7):41,00,00,00\n"
        "\"Added\"=dword:00000005\n"
        "; trailing comment\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Third]\n"
        "\"X\"=dword:00000001\n";
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    WriteFile(path, before);
    {
        Registry reg(path);
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        // The true passed to OpenKey creates a key that is missing; for one already there the
        // file's bytes stay as they are.
        EXPECT_EQ(ReadFile(path), before) << "opening an existing key writes nothing";
        EXPECT_EQ(reg.ReadString("Folder"), "/old");
        // The unparsable value raises an error when read, yet its line has to come through the
        // save unchanged.
        EXPECT_EQ(ErrorOf([&] { reg.ReadString("Strange"); }), "Invalid data type for 'Strange'");
        reg.WriteString("Folder", "/new");
        reg.WriteInteger("Added", 5);
        reg.CloseKey();
    }
    EXPECT_EQ(ReadFile(path), after);
}

TEST(RegistryKeep, UnknownValueIsReplacedOnlyWhenWritten) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    WriteFile(path, SettingsFile({R"("Folder"=garbage)", R"("Other"=garbage)"}));
    Registry reg(path);
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString("Folder", "/fixed");
    reg.CloseKey();
    // "Other" is just as unparsable but was not written, so its line stays; saving must not tidy
    // up values it does not understand.
    EXPECT_EQ(ReadFile(path), SettingsFile({R"("Folder"="/fixed")", R"("Other"=garbage)"}));
}

TEST(RegistryKeep, DuplicateDefinitionsLastOneIsReplaced) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    // The second section differs from the first in the case of one word and still counts as the
    // same key, so this key has two definitions of "Folder".
    const std::string text = SettingsFile({R"("Folder"="/first")"}) +
                             "[HKEY_CURRENT_USER\\SOFTWARE\\Brackmoor\\Vellicor]\n"
                             "\"Folder\"=\"/second\"\n";
    WriteFile(path, text);
    Registry reg(path);
    // False means only that a missing key is not created; an opened key can still be written to.
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.ReadString("Folder"), "/second");
    reg.WriteString("Folder", "/third");
    reg.CloseKey();
    // The write goes to the definition that reads take. Were the first one changed instead, the
    // later "/second" would still win and the new value would never be seen.
    EXPECT_EQ(ReadFile(path), SettingsFile({R"("Folder"="/first")"}) +
                                  "[HKEY_CURRENT_USER\\SOFTWARE\\Brackmoor\\Vellicor]\n"
                                  "\"Folder\"=\"/third\"\n");
}

TEST(RegistryKeep, MissingKeyIsAddedAfterOtherSections) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    WriteFile(path, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"A\"=\"b\"\r\n");
    Registry reg(path);
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    // Read before any write or CloseKey: creating the key puts its section into the file right
    // away, after the others, with an empty line between them and the file's CRLF breaks.
    EXPECT_EQ(ReadFile(path),
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"A\"=\"b\"\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Brackmoor\\Vellicor]\r\n\r\n");
}

// ---------------------------------------------------------------------------------------------
// Where the file cannot be written.

TEST(RegistryFailure, UnwritableLocations) {
    TempDir dir;
    WriteFile(dir / "plain-file", "not a folder");
    // Creates a folder with the settings file's own name, so the path exists but cannot be opened
    // as a file.
    std::filesystem::create_directories(dir / "is-a-folder/Vellicor.reg");
    const std::vector<std::pair<const char*, std::string>> paths = {
        {"folder below a regular file", dir / "plain-file/Brackmoor/Vellicor.reg"},
        {"registry path is a folder", dir / "is-a-folder/Vellicor.reg"},
    };
    for (const auto& [label, path] : paths) {
        SCOPED_TRACE(label);
        Registry reg(path);
        // OpenKey reports failure by its result and does not throw. The exception comes with the
        // first write, so a caller that ignores the false still learns that nothing is stored.
        EXPECT_FALSE(reg.OpenKey(kKey, true));
        EXPECT_FALSE(reg.ValueExists("Folder"));
        EXPECT_EQ(ErrorOf([&] { reg.WriteString("Folder", "/x"); }),
                  "Failed to set data for 'Folder'");
    }
    // Each refusal carries the system's reason.
    const std::vector<std::pair<std::string, const char*>> reasons = {
        {dir / "plain-file/Brackmoor/Vellicor.reg", "Not a directory"},
        {dir / "is-a-folder/Vellicor.reg", "Is a directory"},
    };
    for (const auto& [path, reason] : reasons) {
        SCOPED_TRACE(path);
        Registry reg(path);
        EXPECT_FALSE(reg.OpenKey(kKey, true));
        EXPECT_EQ(ReasonOf([&] { reg.WriteString("Folder", "/x"); }), reason);
    }
    // Trying to create folders below the regular file must not have replaced or emptied it.
    EXPECT_EQ(ReadFile(dir / "plain-file"), "not a folder");
}

// A settings file kept elsewhere through a symlink (as dotfile managers do) stays linked, and
// the file it leads to gets the values.
TEST(RegistryKeep, SymlinkedFileStaysALink) {
    TempDir dir;
    std::filesystem::create_directories(dir / "dotfiles");
    WriteFile(dir / "dotfiles/Vellicor.reg", SettingsFile({R"("Foreign"="kept")"}));
    // The target is relative, so it counts from the folder holding the link and not from the
    // test's working folder.
    std::filesystem::create_symlink("dotfiles/Vellicor.reg", dir / "Vellicor.reg");
    {
        Registry reg(dir / "Vellicor.reg");
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString("Folder", "/new");
        reg.CloseKey();
    }
    // Renaming a new file onto the link's own path would put a regular file in its place; the save
    // has to work on the path the link leads to.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "Vellicor.reg"));
    const std::string real = ReadFile(dir / "dotfiles/Vellicor.reg");
    EXPECT_NE(real.find(R"("Folder"="/new")"), std::string::npos) << real;
    EXPECT_NE(real.find(R"("Foreign"="kept")"), std::string::npos) << real;
    Registry again(dir / "Vellicor.reg");
    ASSERT_TRUE(again.OpenKey(kKey, false));
    EXPECT_EQ(again.ReadString("Folder"), "/new");
}

// Something that is not a regular file in the settings file's place is neither waited on nor
// replaced: the settings cannot be read or stored, and it stays what it is.
TEST(RegistryFailure, SpecialFileInItsPlaceIsNotWaitedOn) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test instead
    // of failing it.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    Registry reg(path);
    EXPECT_FALSE(reg.OpenKey(kKey, false));
    EXPECT_FALSE(reg.OpenKey(kKey, true));
    struct stat st {};
    // The file's type is checked without opening it; if a save had renamed a new file over the
    // FIFO, a regular file would show up here.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A file over the size limit is neither read nor replaced: the settings stay out of reach and
// the file stays as it was.
TEST(RegistryFailure, FileOverTheSizeLimitIsLeftAlone) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    std::string text = SettingsFile({R"("Folder"="/kept")"});
    const std::string filler = "; " + std::string(78, 'x') + "\r\n";
    // Grows by comment lines of 82 bytes until the text has just passed the limit. The content
    // stays well formed, so its size is the one reason to refuse it.
    while (text.size() <= kMaxRegistryFile)
        text += filler;
    WriteFile(path, text);
    Registry reg(path);
    EXPECT_FALSE(reg.OpenKey(kKey, false));
    EXPECT_FALSE(reg.OpenKey(kKey, true));
    // Opening with true must not take the unread file for a missing one and write a fresh one over
    // it.
    EXPECT_EQ(ReadFile(path), text);
}

// A settings file that cannot be read is not written over, and the refused write says why: the
// system's reason, or what made the file one that is not read.
TEST(RegistryFailure, UnreadableFileGivesItsReason) {
    std::string tooLong = SettingsFile({R"("Folder"="/kept")"});
    // Padded to one byte over the limit, the smallest size that is refused.
    tooLong.resize(kMaxRegistryFile + 1, ';');
    struct Case {
        const char* label;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    // The first two reasons are the registry's own words, since the system reports no error for
    // such files; the link to itself gives the system's text for ELOOP.
    const Case cases[] = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "It is not a regular file."},
        {"longer than the limit", [&](const std::string& path) { WriteFile(path, tooLong); },
         "The file is longer than 4 MB."},
        {"a link that leads to itself",
         [](const std::string& path) { std::filesystem::create_symlink("Vellicor.reg", path); },
         "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir place;
        const std::string path = place / "Vellicor.reg";
        c.make(path);
        Registry reg(path);
        EXPECT_FALSE(reg.OpenKey(kKey, true));
        // The reason found by the failed OpenKey has to be kept until the write that reports it.
        EXPECT_EQ(ReasonOf([&] { reg.WriteString("Folder", "/x"); }), c.reason);
    }
}

TEST(RegistryFailure, KeyVanishingBeforeTheSaveMakesCloseFail) {
    TempDir dir;
    const std::string path = dir / "cfg/Vellicor.reg";
    Registry reg(path);
    // The cfg folder does not exist yet, so opening with true has to create it along with the
    // file.
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    // Both writes succeed because they are merely held until CloseKey, which is where a failure to
    // store them appears.
    reg.WriteString("Folder", "/a");
    reg.WriteString("File", "/a/list.txt");
    // The config folder is replaced by a regular file before the writes are stored.
    std::filesystem::remove_all(dir / "cfg");
    WriteFile(dir / "cfg", "blocked");
    // Two writes are pending, and the error names the first of them.
    EXPECT_EQ(ErrorOf([&] { reg.CloseKey(); }), "Failed to set data for 'Folder'");
    EXPECT_EQ(ReadFile(dir / "cfg"), "blocked");
}

// A write that fails part-way (the file size limit is hit) leaves the old file as it was and no
// temporary file behind.
TEST(RegistryFailure, FailingWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    const std::string old = SettingsFile({R"("Folder"="/old")", R"("Keep"=dword:00000001)"});
    WriteFile(path, old);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The size limit and the ignored signal belong to the child alone. Ignoring SIGXFSZ matters:
    // by default that signal kills the process, while ignored it lets the write fail with an error
    // the registry can handle.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // No file may grow past 512 bytes in this process, so the 4000 letters of "Big" cannot be
        // stored.
        struct rlimit limit {
            512, 512
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Exit codes for the parent: 0 for the expected error, 1 for a save that went through, 2
        // for another error text, 3 if the key could not be opened.
        int code = 3;
        try {
            Registry reg(path);
            if (reg.OpenKey(kKey, true)) {
                reg.WriteString("Folder", "/new");
                reg.WriteString("Big", std::string(4000, 'b'));
                reg.CloseKey();
                code = 1;  // stored although it cannot fit
            }
        } catch (const RegistryError& e) {
            // "Big" is what does not fit, but the save fails as a whole and is reported under the
            // first pending name, "Folder".
            code = std::string(e.what()) == "Failed to set data for 'Folder'" ? 0 : 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_TRUE(OtherFiles(dir.path(), "Vellicor.reg").empty());
}

// A saving process killed at random moments leaves the old or the new file, whole; and a reader
// never sees a half-written file while the saves go on.
TEST(RegistryFailure, KilledSaveLeavesOldOrNewFile) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    // Large enough to spread one save over a longer time, which gives the kill and the reader a
    // better chance to fall in the middle of it.
    const std::size_t bigSize = 200000;
    WriteFile(path, SettingsFile({R"("Foreign"="kept")"}));
    // Checks one state of the file and hands back the generation it holds. A failed ASSERT leaves
    // just this lambda, so the callers look at HasFailure themselves.
    auto expectWhole = [&](int& lastGen) {
        Registry reg(path);
        ASSERT_TRUE(reg.OpenKey(kKey, false)) << "the file must stay whole";
        ASSERT_EQ(reg.ReadString("Foreign"), "kept");
        // Missing until the first save of round 0; after that the file carries it from one round
        // to the next.
        if (reg.ValueExists("Gen")) {
            int gen = reg.ReadInteger("Gen");
            // "Big" and "Gen" are stored by the same CloseKey, so the letter must fit the number:
            // generation 27 gives 27 % 26 = 1, the letter b. A mix of two saves would not match.
            ASSERT_EQ(reg.ReadString("Big"),
                      std::string(bigSize, static_cast<char>('a' + gen % 26)));
            lastGen = gen;
        }
    };
    // The reading time before the kill grows by 9 ms a round, from 3 ms in the first to 66 ms in
    // the last.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        int done[2];
        ASSERT_EQ(::pipe(done), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(done[0]);
            // Saves without end, with a new Registry each time; the child leaves this loop only
            // when it is killed.
            for (int gen = 0;; ++gen) {
                Registry reg(path);
                reg.OpenKey(kKey, true);
                reg.WriteString("Big", std::string(bigSize, static_cast<char>('a' + gen % 26)));
                reg.WriteInteger("Gen", gen);
                reg.CloseKey();
                // One byte after the first finished save tells the parent that there is something
                // to check.
                if (gen == 0) {
                    char c = 1;
                    (void)!::write(done[1], &c, 1);
                }
            }
        }
        ::close(done[1]);
        char c = 0;
        // Waits for that byte. The parent has closed its own writing end, so if the child dies
        // early the read returns 0 instead of blocking for good.
        ASSERT_EQ(::read(done[0], &c, 1), 1) << "the saving process stored nothing";
        ::close(done[0]);
        // Read while the saves go on, then kill the saver at a moment that differs each round.
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(3 + 9 * round);
        int lastGen = -1;
        // Stops at the first failure as well, so one broken file is not reported over and over.
        while (std::chrono::steady_clock::now() < until && !HasFailure()) {
            expectWhole(lastGen);
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        // The child has to be gone before the last check, so that the file examined is the one the
        // kill left behind.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        expectWhole(lastGen);
        if (HasFailure())
            return;
        EXPECT_GE(lastGen, 0) << "the first save must be there";
    }
}

// Several processes saving at once keep each other's values: every value each one wrote is there.
TEST(RegistryConcurrency, ProcessesSavingAtOnceLoseNothing) {
    TempDir dir;
    const std::string path = dir / "Vellicor.reg";
    WriteFile(path, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Foreign\"=\"kept\"\n");
    // Three processes with 40 rounds make 120 values, each under its own name, so one that is
    // missing at the end was lost to another process's save.
    const int processes = 3;
    const int rounds = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int code = 0;
            for (int i = 0; i < rounds; ++i) {
                try {
                    // Opened anew in each round, so another process may save between this OpenKey
                    // and CloseKey. The save must add its values to the file as it is then, not
                    // write back what was read at opening.
                    Registry reg(path);
                    reg.OpenKey(kKey, true);
                    // The number tells the writer and the round: process 2 in round 7 stores 72.
                    // As p stays below 10, no two pairs give the same number.
                    reg.WriteInteger("P" + std::to_string(p) + "_" + std::to_string(i), i * 10 + p);
                    reg.WriteString("Shared", "process " + std::to_string(p));
                    reg.CloseKey();
                } catch (const RegistryError&) {
                    // An exception must not leave the child's loop, or the child would run on into
                    // the parent's part of the test; it goes on and reports through its exit code.
                    code = 1;
                }
            }
            ::_exit(code);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Registry reg(path);
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    for (int p = 0; p < processes; ++p) {
        for (int i = 0; i < rounds; ++i) {
            std::string name = "P" + std::to_string(p) + "_" + std::to_string(i);
            ASSERT_TRUE(reg.ValueExists(name)) << name << " was lost";
            EXPECT_EQ(reg.ReadInteger(name), i * 10 + p);
        }
    }
    // All processes write this name and the last save wins. Which one that is cannot be known, so
    // just the common beginning is checked.
    EXPECT_EQ(reg.ReadString("Shared").rfind("process ", 0), 0u);
    Registry other(path);
    ASSERT_TRUE(other.OpenKey("Software\\Other", false));
    EXPECT_EQ(other.ReadString("Foreign"), "kept");
    // Rival savers must clean up or rename their temporary files too; the lock file may remain.
    EXPECT_TRUE(OtherFiles(dir.path(), "Vellicor.reg").empty());
}

}  // namespace
}  // namespace vellicor
