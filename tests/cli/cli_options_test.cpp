// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: each option sets its one field, values come in every accepted form, and
// wrong command lines are usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace vellicor::cli {
namespace {

using Args = std::vector<std::string>;

// Feeds argument lists to ParseCommandLine and checks the CliRequest that comes back, with no
// folder read and no program started. Hand-written tables state the expected results, each row
// holding arguments and what they must give; here a row holds a change to make to a default
// record. Two further tests draw their cases from the program itself, one from kOptionTable and
// one from the text of UsageText, so an option added there is tested without a new row. Failures
// inside the loops are traced by the arguments, the word or the folder of the case at hand.
struct OptionCase {
    Args args;  // "DIR" is the folder
    // Runs on a record that already has Folder "DIR" and Openwhendone false, so it sets only what
    // the option changes. An empty change says that the folder alone leaves every other compared
    // field at its default.
    std::function<void(RunOptionValues&)> change;
};

TEST(CliOptions, EachOptionSetsItsField) {
    const OptionCase cases[] = {
        {{"DIR"}, [](RunOptionValues&) {}},
        {{"--media", "DIR"}, [](RunOptionValues& v) { v.Mediafile = true; }},
        {{"--image", "DIR"}, [](RunOptionValues& v) { v.Imagefile = true; }},
        {{"--document", "DIR"}, [](RunOptionValues& v) { v.Documentfile = true; }},
        {{"--program", "DIR"}, [](RunOptionValues& v) { v.Programfile = true; }},
        {{"--other-types", " TXT, doc ", "DIR"},
         [](RunOptionValues& v) { v.Inputtype = " TXT, doc "; }},
        {{"--other-types=jpg", "DIR"}, [](RunOptionValues& v) { v.Inputtype = "jpg"; }},
        {{"--other-types=", "DIR"}, [](RunOptionValues& v) { v.Inputtype = ""; }},
        {{"--name", "a*;b", "DIR"}, [](RunOptionValues& v) { v.Inputname = "a*;b"; }},
        {{"--name=x=y", "DIR"}, [](RunOptionValues& v) { v.Inputname = "x=y"; }},
        {{"--whole-word", "DIR"}, [](RunOptionValues& v) { v.Wholeword = true; }},
        {{"--case-sensitive", "DIR"}, [](RunOptionValues& v) { v.Case = true; }},
        {{"--size", "DIR"}, [](RunOptionValues& v) { v.Filesize = true; }},
        {{"--date", "DIR"},
         [](RunOptionValues& v) {
             v.Filedate = true;
             // A bare --date expects the same pair as --date=write: the box on and index 2.
             v.Filedatetype = 2;
         }},
        {{"--date=creation", "DIR"},
         [](RunOptionValues& v) {
             v.Filedate = true;
             // The index is the word's place in the list: creation 0, access 1, write 2.
             v.Filedatetype = 0;
         }},
        {{"--date=access", "DIR"},
         [](RunOptionValues& v) {
             v.Filedate = true;
             v.Filedatetype = 1;
         }},
        {{"--date=write", "DIR"},
         [](RunOptionValues& v) {
             v.Filedate = true;
             v.Filedatetype = 2;
         }},
        {{"--mark=brackets", "DIR"}, [](RunOptionValues& v) { v.Foldermark = 0; }},
        {{"--mark=angle", "DIR"}, [](RunOptionValues& v) { v.Foldermark = 1; }},
        {{"--mark", "braces", "DIR"}, [](RunOptionValues& v) { v.Foldermark = 2; }},
        {{"--mark=none", "DIR"}, [](RunOptionValues& v) { v.Foldermark = 3; }},
        {{"--folder-info", "DIR"}, [](RunOptionValues& v) { v.Folderinfo = true; }},
        {{"--disk-usage", "DIR"}, [](RunOptionValues& v) { v.Diskusage = true; }},
        {{"--web-folders", "DIR"}, [](RunOptionValues& v) { v.Iefolder = true; }},
        {{"--exclude-empty", "DIR"}, [](RunOptionValues& v) { v.Emptyfolder = true; }},
        {{"--exclude-readonly", "DIR"}, [](RunOptionValues& v) { v.Readonlyfile = true; }},
        {{"--include-system", "DIR"}, [](RunOptionValues& v) { v.Systemfile = false; }},
        {{"--include-hidden", "DIR"}, [](RunOptionValues& v) { v.Hiddenfile = false; }},
        {{"--top-level", "DIR"}, [](RunOptionValues& v) { v.Allsubfolders = false; }},
        {{"--folders-only", "DIR"}, [](RunOptionValues& v) { v.Onlyfolders = true; }},
        {{"--depth", "3", "DIR"}, [](RunOptionValues& v) { v.Depth = 3; }},
        {{"--depth=1", "DIR"}, [](RunOptionValues& v) { v.Depth = 1; }},
        {{"--exclude", "build;*.o", "DIR"}, [](RunOptionValues& v) { v.Exclude = "build;*.o"; }},
        // Each --exclude adds its patterns.
        {{"--exclude=a", "--exclude", "[bc]*", "DIR"},
         [](RunOptionValues& v) { v.Exclude = "a;[bc]*"; }},
        {{"--gitignore", "DIR"}, [](RunOptionValues& v) { v.Gitignore = true; }},
        {{"--sort=name", "DIR"}, [](RunOptionValues& v) { v.Sortorder = 0; }},
        {{"--sort=size", "DIR"}, [](RunOptionValues& v) { v.Sortorder = 1; }},
        {{"--sort", "time", "DIR"}, [](RunOptionValues& v) { v.Sortorder = 2; }},
        {{"--sort=extension", "DIR"}, [](RunOptionValues& v) { v.Sortorder = 3; }},
        {{"--reverse", "DIR"}, [](RunOptionValues& v) { v.Reverse = true; }},
        // Options after the folder, and the last of a repeated option wins.
        {{"DIR", "--size", "--mark=none", "--mark=angle"},
         [](RunOptionValues& v) {
             v.Filesize = true;
             // --mark=none alone would give 3; the later --mark=angle replaces it with 1.
             v.Foldermark = 1;
         }},
    };
    for (const OptionCase& c : cases) {
        // The brackets keep blanks and argument borders visible in a failure, as in
        // [--other-types][ TXT, doc ][DIR].
        std::string joined;
        for (const std::string& a : c.args)
            joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        CliRequest request = ParseCommandLine(c.args);
        // ASSERT leaves the whole test, so the rows after a refused command line are not tried;
        // the EXPECT lines below let the loop go on.
        ASSERT_EQ(request.action, CliAction::Run) << request.error;
        RunOptionValues expected;
        expected.Folder = "DIR";
        // No row has an option for this field, yet each one expects false from the parser, so the
        // value is set here and not left to the record's default.
        expected.Openwhendone = false;
        c.change(expected);
        const RunOptionValues& got = request.options;
        // The record is compared one field at a time, so a failure names the field. An option that
        // wrongly touches a second field is caught too, provided that field has a line here; a new
        // field needs its own.
        EXPECT_EQ(got.Folder, expected.Folder);
        EXPECT_EQ(got.Mediafile, expected.Mediafile);
        EXPECT_EQ(got.Imagefile, expected.Imagefile);
        EXPECT_EQ(got.Documentfile, expected.Documentfile);
        EXPECT_EQ(got.Programfile, expected.Programfile);
        EXPECT_EQ(got.Inputtype, expected.Inputtype);
        EXPECT_EQ(got.Inputname, expected.Inputname);
        EXPECT_EQ(got.Wholeword, expected.Wholeword);
        EXPECT_EQ(got.Case, expected.Case);
        EXPECT_EQ(got.Filesize, expected.Filesize);
        EXPECT_EQ(got.Filedate, expected.Filedate);
        EXPECT_EQ(got.Filedatetype, expected.Filedatetype);
        EXPECT_EQ(got.Foldermark, expected.Foldermark);
        EXPECT_EQ(got.Folderinfo, expected.Folderinfo);
        EXPECT_EQ(got.Diskusage, expected.Diskusage);
        EXPECT_EQ(got.Iefolder, expected.Iefolder);
        EXPECT_EQ(got.Emptyfolder, expected.Emptyfolder);
        EXPECT_EQ(got.Readonlyfile, expected.Readonlyfile);
        EXPECT_EQ(got.Systemfile, expected.Systemfile);
        EXPECT_EQ(got.Hiddenfile, expected.Hiddenfile);
        EXPECT_EQ(got.Allsubfolders, expected.Allsubfolders);
        EXPECT_EQ(got.Onlyfolders, expected.Onlyfolders);
        EXPECT_EQ(got.Openwhendone, expected.Openwhendone);
        EXPECT_EQ(got.Depth, expected.Depth);
        EXPECT_EQ(got.Exclude, expected.Exclude);
        EXPECT_EQ(got.Gitignore, expected.Gitignore);
        EXPECT_EQ(got.Sortorder, expected.Sortorder);
        EXPECT_EQ(got.Reverse, expected.Reverse);
        // No row of this table gives -o, so the listing must go to standard output.
        EXPECT_TRUE(request.ToStandardOutput());
    }
}

// Every field of the record that differs between two records, by the stored or control name.
std::vector<std::string> FieldsChanged(const RunOptionValues& a, const RunOptionValues& b) {
    std::vector<std::string> changed;
    for (const OptionRow& row : kOptionTable) {
        // A row points to its field through one of three member pointers, tried in this order:
        // flag, text, index. A row with neither flag nor text must have index set, because reading
        // through a null member pointer is undefined.
        const bool same = row.flag   ? a.*row.flag == b.*row.flag
                          : row.text ? a.*row.text == b.*row.text
                                     : a.*row.index == b.*row.index;
        if (!same)
            changed.push_back(row.control);
    }
    // The names come in table order, and an empty result means equal records as far as the table
    // reaches: a field that no row points to is not compared.
    return changed;
}

// Each option row's word, walked from the table: it is in the help with its help line, and it
// sets its own field (or, for --date, the box and its list) and nothing else, in every form its
// row gives it.
TEST(CliOptions, EveryWordOfTheTableSetsItsRowsField) {
    const std::string help = UsageText();
    RunOptionValues base;
    base.Folder = "DIR";
    base.Openwhendone = false;
    // Counted by index and not by a range loop, because a Switch row also needs the row after it.
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        const OptionRow& row = kOptionTable[i];
        // A row without a word has no option of its own to type.
        if (row.word == nullptr)
            continue;
        const std::string word = std::string("--") + row.word;
        SCOPED_TRACE(word);
        EXPECT_NE(help.find(word), std::string::npos);
        // strcspn gives the length up to the first line break, or the whole length when there is
        // none, so help of one line and of several lines both work.
        const std::string firstHelpLine(row.help, std::strcspn(row.help, "\n"));
        // With the line break added, the help must end its line at the same place; a longer line
        // that merely starts with this text does not pass.
        EXPECT_NE(help.find(firstHelpLine + "\n"), std::string::npos);

        // The arguments, and the record they must give.
        std::vector<std::pair<Args, RunOptionValues>> uses;
        // Adds one use: a copy of the base record with the change made, and the arguments with the
        // folder put last. The change is run before this returns and is not stored, so callers may
        // capture loop variables such as item by reference.
        auto expect = [&](Args args, const std::function<void(RunOptionValues&)>& change) {
            RunOptionValues expected = base;
            change(expected);
            args.push_back("DIR");
            uses.emplace_back(std::move(args), expected);
        };
        switch (row.cli) {
            case CliForm::Flag:
                // If the default already had this value, the comparison below would pass even for
                // a parser that ignored the word.
                EXPECT_NE(base.*row.flag, row.sense) << "the word would change nothing";
                // The word stores row.sense, which is not true for every option: --include-hidden,
                // for one, must turn Hiddenfile off.
                expect({word}, [&](RunOptionValues& v) { v.*row.flag = row.sense; });
                break;
            case CliForm::Switch: {
                // The list of a Switch row is the row right after it in the table. The two must
                // stay neighbours, and a Switch row cannot be the last one, or this reads the
                // wrong row or goes past the end.
                const OptionRow& detail = kOptionTable[i + 1];
                // The bare word turns the box on and leaves the list at its default. For --date
                // this agrees with the table above, which expects 2, only while a new record's
                // Filedatetype is 2.
                expect({word}, [&](RunOptionValues& v) { v.*row.flag = row.sense; });
                for (std::size_t item = 0; item < detail.wordCount; ++item) {
                    expect({word + "=" + detail.words[item]}, [&](RunOptionValues& v) {
                        v.*row.flag = row.sense;
                        // The place of the word in the list is the stored value: for
                        // --date=access, item is 1, so Filedatetype becomes 1.
                        v.*detail.index = static_cast<int>(item);
                    });
                }
                break;
            }
            case CliForm::Choice:
                for (std::size_t item = 0; item < row.wordCount; ++item) {
                    const auto set = [&](RunOptionValues& v) {
                        // The order of the words is therefore part of the meaning: brackets,
                        // angle, braces, none are 0 to 3, and moving one in the table changes what
                        // it stores.
                        v.*row.index = static_cast<int>(item);
                    };
                    expect({word + "=" + row.words[item]}, set);
                    expect({word, row.words[item]}, set);
                }
                break;
            case CliForm::Value:
                if (row.kind == OptionKind::Number) {
                    // The same two numbers, 12 and 7, are tried on each Number row, so both must
                    // lie in the range that each of these options accepts.
                    expect({word, "12"}, [&](RunOptionValues& v) { v.*row.index = 12; });
                    // Leading zeros are allowed and do not count: 007 gives 7.
                    expect({word + "=007"}, [&](RunOptionValues& v) { v.*row.index = 7; });
                } else {
                    // The option is given twice, once in each form. Where repeatsAdd is set the
                    // values are joined with a semicolon, "a b" and "c" giving "a b;c"; otherwise
                    // the last one stands alone. The blank inside "a b" must be kept.
                    expect({word, "a b", word + "=c"}, [&](RunOptionValues& v) {
                        v.*row.text = row.repeatsAdd ? "a b;c" : "c";
                    });
                }
                break;
            default:
                // A row that has a word but a form not handled above would otherwise add no uses
                // and pass without a check.
                ADD_FAILURE() << "a word on a row of form " << static_cast<int>(row.cli);
                break;
        }
        for (const auto& [args, expected] : uses) {
            SCOPED_TRACE(args.front());
            const CliRequest request = ParseCommandLine(args);
            ASSERT_EQ(request.action, CliAction::Run) << request.error;
            // Comparing the list of names with an empty one, and not just its size, makes a
            // failure print which fields are wrong.
            EXPECT_EQ(FieldsChanged(request.options, expected), std::vector<std::string>{});
        }
    }
}

TEST(CliOptions, ResultsFileAndFolderForms) {
    struct Case {
        Args args;
        bool toStdout;
        std::string output;
        std::string folder;
    };
    const Case cases[] = {
        {{"dir"}, true, "", "dir"},
        {{"-o", "out.txt", "dir"}, false, "out.txt", "dir"},
        {{"-oout.txt", "dir"}, false, "out.txt", "dir"},
        {{"--output", "out.txt", "dir"}, false, "out.txt", "dir"},
        {{"--output=out.txt", "dir"}, false, "out.txt", "dir"},
        {{"-o", "-", "dir"}, true, "-", "dir"},
        // A value is taken as it is, even one that looks like an option.
        {{"-o", "--size", "dir"}, false, "--size", "dir"},
        // After "--" everything is the folder; a lone "-" is a folder name.
        {{"--", "--size"}, true, "", "--size"},
        {{"--", "--version"}, true, "", "--version"},
        {{"-o", "out.txt", "--", "-o"}, false, "out.txt", "-o"},
        {{"-"}, true, "", "-"},
        // Folder texts stay byte for byte: blanks and invalid UTF-8.
        {{"  spaced  "}, true, "", "  spaced  "},
        {{"\xff\xfe"}, true, "", "\xff\xfe"},
        {{""}, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        CliRequest request = ParseCommandLine(c.args);
        // Even the empty folder text must parse as a run: the parser passes folder texts on
        // unjudged, and the program refuses a void or missing folder later.
        ASSERT_EQ(request.action, CliAction::Run) << request.error;
        EXPECT_EQ(request.ToStandardOutput(), c.toStdout);
        EXPECT_EQ(request.output, c.output);
        EXPECT_EQ(request.options.Folder, c.folder);
        // request.output keeps the text as typed, while options.File gets it only when a real file
        // is meant. For "-o -" output is "-" and File stays empty, so no file named "-" is made.
        EXPECT_EQ(request.options.File, c.toStdout ? "" : c.output);
    }
}

TEST(CliOptions, HelpVersionAndPicture) {
    EXPECT_EQ(ParseCommandLine({"-h"}).action, CliAction::Help);
    // Help wins over a folder given with it; the folder is not an error here.
    EXPECT_EQ(ParseCommandLine({"--help", "dir"}).action, CliAction::Help);
    EXPECT_EQ(ParseCommandLine({"--version"}).action, CliAction::Version);

    CliRequest picture = ParseCommandLine({"--picture", "list.txt"});
    ASSERT_EQ(picture.action, CliAction::Picture);
    EXPECT_EQ(picture.picture, "list.txt");
    EXPECT_EQ(picture.dpi, CliRequest::kDefaultDpi);

    // A picture needs no FOLDER, and --dpi may come before or after --picture.
    picture = ParseCommandLine({"--dpi=120", "--picture=a b.txt"});
    ASSERT_EQ(picture.action, CliAction::Picture);
    EXPECT_EQ(picture.picture, "a b.txt");
    EXPECT_EQ(picture.dpi, 120.0);

    picture = ParseCommandLine({"--picture", "x", "--dpi", "72.5"});
    ASSERT_EQ(picture.action, CliAction::Picture);
    // Exact comparison is right here: 72.5 and 120 have exact binary forms, so no rounding is
    // involved.
    EXPECT_EQ(picture.dpi, 72.5);
}

// The reading threads: chosen by the program unless given; both value forms; the folder and the
// listing options are untouched.
TEST(CliOptions, ReadingThreads) {
    struct Case {
        Args args;
        // 0 stands for "not given", which leaves the number to the program.
        int threads;
    };
    const Case cases[] = {
        {{"DIR"}, 0},
        {{"--threads", "1", "DIR"}, 1},
        {{"DIR", "--threads=8"}, 8},
        {{"--threads=64", "DIR"}, 64},
        {{"--threads", "007", "DIR"}, 7},
        {{"--threads", "2", "--threads", "3", "DIR"}, 3},
    };
    for (const Case& c : cases) {
        CliRequest request = ParseCommandLine(c.args);
        ASSERT_EQ(request.action, CliAction::Run) << request.error;
        EXPECT_EQ(request.threads, c.threads);
        EXPECT_EQ(request.options.Folder, "DIR");
    }
    // Since 0 already means "not given", a typed 0 must be refused and not stored. The message has
    // to state the limits; a changed upper limit also concerns the 64 above and the 65 among the
    // usage errors.
    CliRequest request = ParseCommandLine({"--threads", "0", "DIR"});
    EXPECT_NE(request.error.find("from 1 to 64"), std::string::npos) << request.error;
}

TEST(CliOptions, UniqueStartsOfLongOptionsAsGetoptLongTakesThem) {
    struct Case {
        Args args;
        // Looks only at what the shortened option should set; the loop checks the action and the
        // folder for all rows.
        std::function<void(const CliRequest&)> check;
    };
    const Case cases[] = {
        {{"--form=json", "DIR"},
         [](const CliRequest& r) {
             EXPECT_EQ(r.options.Format, static_cast<int>(ListingFormat::Json));
         }},
        {{"--form", "csv", "DIR"},
         [](const CliRequest& r) {
             EXPECT_EQ(r.options.Format, static_cast<int>(ListingFormat::Csv));
         }},
        {{"--folder-i", "DIR"}, [](const CliRequest& r) { EXPECT_TRUE(r.options.Folderinfo); }},
        {{"--folders", "DIR"}, [](const CliRequest& r) { EXPECT_TRUE(r.options.Onlyfolders); }},
        {{"--si", "DIR"}, [](const CliRequest& r) { EXPECT_TRUE(r.options.Filesize); }},
        {{"--da=access", "DIR"},
         [](const CliRequest& r) {
             EXPECT_TRUE(r.options.Filedate);
             EXPECT_EQ(r.options.Filedatetype, 1);
         }},
        {{"--out", "f.txt", "DIR"}, [](const CliRequest& r) { EXPECT_EQ(r.output, "f.txt"); }},
        {{"--q", "DIR"}, [](const CliRequest& r) { EXPECT_TRUE(r.quiet); }},
        {{"--line=crlf", "DIR"},
         [](const CliRequest& r) { EXPECT_EQ(r.lineEnds, LineEnds::Crlf); }},
        {{"--csv", "DIR"}, [](const CliRequest& r) { EXPECT_TRUE(r.csvRaw); }},
        // A whole name wins over the longer names it starts.
        {{"--exclude", "x", "DIR"}, [](const CliRequest& r) { EXPECT_EQ(r.options.Exclude, "x"); }},
        {{"--name", "n", "DIR"}, [](const CliRequest& r) { EXPECT_EQ(r.options.Inputname, "n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const CliRequest request = ParseCommandLine(c.args);
        ASSERT_EQ(request.action, CliAction::Run) << request.error;
        // Shows that a value given as a separate argument, such as csv after --form, was taken by
        // its option and not as the folder.
        EXPECT_EQ(request.options.Folder, "DIR");
        c.check(request);
    }
    // Two letters are needed: --h also starts --hash and is refused below.
    EXPECT_EQ(ParseCommandLine({"--he"}).action, CliAction::Help);
    EXPECT_EQ(ParseCommandLine({"--vers"}).action, CliAction::Version);

    // Starts of several names are refused, naming them.
    struct Refused {
        std::string arg;
        std::string error;
    };
    // The messages are compared whole, so the order of the names counts, and a value is left out
    // of the name: --s=1 is reported as '--s'. --exclude- is past the whole name --exclude, so
    // only the two longer names remain. --sizes is longer than --size and starts no option, so it
    // is unknown and not ambiguous.
    const Refused refused[] = {
        {"--fo",
         "option '--fo' is ambiguous; possibilities: '--folder-info' '--folders-only' "
         "'--format'"},
        {"--s=1", "option '--s' is ambiguous; possibilities: '--size' '--sort'"},
        {"--h", "option '--h' is ambiguous; possibilities: '--hash' '--help'"},
        {"--exclude-",
         "option '--exclude-' is ambiguous; possibilities: '--exclude-empty' "
         "'--exclude-readonly'"},
        {"--sizes", "unknown option '--sizes'"},
    };
    for (const Refused& r : refused) {
        const CliRequest request = ParseCommandLine({r.arg, "DIR"});
        EXPECT_EQ(request.action, CliAction::UsageError) << r.arg;
        EXPECT_EQ(request.error, r.error);
    }

    // Every long option of the help is taken from any start that no other option of the help
    // shares.
    std::vector<std::string> names;
    const std::string help = UsageText();
    // Takes each run of letters, digits and dashes after a "--" in the help as a name. The cast is
    // needed because isalnum is undefined for negative char values.
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        std::size_t end = at + 2;
        while (end < help.size() &&
               (std::isalnum(static_cast<unsigned char>(help[end])) || help[end] == '-'))
            ++end;
        // Leaves out a bare "--", rows of dashes and names already found. A name kept twice would
        // be counted twice below, so none of its starts would look unique and they would go
        // untested.
        if (end > at + 2 && help[at + 2] != '-' &&
            std::find(names.begin(), names.end(), help.substr(at + 2, end - at - 2)) == names.end())
            names.push_back(help.substr(at + 2, end - at - 2));
    }
    // Without this a scan that found few or no names would let the loops below pass with hardly
    // anything tested.
    ASSERT_GT(names.size(), 20u);
    for (const std::string& name : names) {
        // Stops one short of the full length, so only true starts are tried, from a single letter
        // upward.
        for (std::size_t length = 1; length < name.size(); ++length) {
            const std::string start = name.substr(0, length);
            // rfind with position 0 matches only at the front, so this counts the names that begin
            // with the start. "fo" begins folder-info, folders-only and format, count 3, and is
            // skipped; "folder-i" begins one and is tried.
            const bool unique =
                std::count_if(names.begin(), names.end(),
                              [&](const std::string& n) { return n.rfind(start, 0) == 0; }) == 1;
            if (!unique)
                continue;
            // The "--" suits both kinds of option: one that needs a value takes it as the value,
            // and for one without it ends the options. The value may be wrong for the option, as
            // for --depth, so other errors are let through and only "unknown option" fails.
            const CliRequest request = ParseCommandLine({"--" + start, "--", "DIR"});
            EXPECT_EQ(request.error.find("unknown option"), std::string::npos)
                << "--" << start << " for --" << name << ": " << request.error;
        }
    }
}

TEST(CliOptions, UsageErrors) {
    // Several rows are about how a value is read. In "--mark dir" the folder is taken as the
    // value, and it is no mark word. Words are case-sensitive, so Size is refused where size is
    // right. Numbers must be digits throughout, with no blank, sign or unit, and 99999999999 is
    // beyond a 32-bit int and must be refused, not wrapped into some valid depth.
    const Args cases[] = {
        {},
        {"--size"},
        {"dir", "other"},
        {"--bogus", "dir"},
        {"-x", "dir"},
        {"dir", "-o"},
        {"dir", "--output"},
        {"dir", "--name"},
        {"dir", "--other-types"},
        {"--mark=round", "dir"},
        {"--mark", "dir"},
        {"--date=yesterday", "dir"},
        {"--size=yes", "dir"},
        {"--help=1"},
        {"--picture"},
        {"--picture", "x", "dir"},
        {"--picture", "x", "--dpi", "0"},
        {"--picture", "x", "--dpi", "-3"},
        {"--picture", "x", "--dpi", "96dpi"},
        {"--picture", "x", "--dpi", "nan"},
        {"--picture", "x", "--dpi"},
        {"--dpi", "96", "dir"},
        // After "--" an option is a second FOLDER.
        {"dir", "--", "--size"},
        {"dir", "--threads"},
        {"dir", "--threads", "0"},
        {"dir", "--threads=-2"},
        {"dir", "--threads=65"},
        {"dir", "--threads=1000"},
        {"dir", "--threads=2x"},
        {"dir", "--threads= 2"},
        {"dir", "--threads="},
        {"--depth", "0", "dir"},
        {"--depth=-1", "dir"},
        {"--depth=two", "dir"},
        {"--depth=2x", "dir"},
        {"--depth", "99999999999", "dir"},
        {"dir", "--depth"},
        {"dir", "--exclude"},
        {"--sort=date", "dir"},
        {"--sort", "Size", "dir"},
        {"--gitignore=yes", "dir"},
        {"--reverse=1", "dir"},
    };
    for (const Args& args : cases) {
        std::string joined;
        for (const std::string& a : args)
            joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        CliRequest request = ParseCommandLine(args);
        EXPECT_EQ(request.action, CliAction::UsageError);
        // Only the presence of a message is asked for here, so its wording can change without
        // touching this table.
        EXPECT_FALSE(request.error.empty());
    }
}

}  // namespace
}  // namespace vellicor::cli
