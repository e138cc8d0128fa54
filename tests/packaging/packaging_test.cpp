// SPDX-License-Identifier: GPL-3.0-or-later
// The manual pages and the shell completions are made from vellicor-cli --help when the
// program is built. These tests hold them to the help: every option of the help is in the page
// and is completed, and the completions offer the values, files and folders where they belong.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using vellicor::test::Outcome;
using vellicor::test::ReadFile;
using vellicor::test::RunProgram;
using vellicor::test::TempDir;
using vellicor::test::WriteFile;
using Words = std::vector<std::string>;
using Set = std::set<std::string>;

// Being a set, the result drops the order and the repeats of the lines, so shells may list their
// candidates in any order. A last newline adds no entry and an empty text gives an empty set, but
// a blank line inside the text counts as "".
Set Lines(const std::string& text) {
    Set lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    return lines;
}

// The options of a help text: on the lines that start with up to eight blanks and "-", the
// words that begin with "-" before the first two blanks ("-o, --output FILE", "--date[=a|b]"),
// "--" aside. Deeper lines continue a description.
Set HelpOptions(const std::string& help) {
    Set options;
    // The column ends at the first two blanks or at the end of the line: "  -o, --output FILE
    // the results file" gives "-o, --output FILE". A description line starting with "-1" after 26
    // blanks does not match, because after at most eight blanks the pattern wants the dash.
    static const std::regex optionLine(R"(^ {1,8}(-[^ ].*?)(  |$))");
    // A dash counts only at the start of the column or after a blank or comma, so one inside a
    // word starts no option. The word stops at "[" or "=": "--date[=a|b]" gives "--date". A bare
    // "--" fails for want of a letter or digit.
    static const std::regex optionWord(R"((^|[ ,])(--?[A-Za-z0-9][A-Za-z0-9-]*))");
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) {
        std::smatch column;
        if (!std::regex_search(line, column, optionLine))
            continue;
        const std::string text = column[1];
        // The iterator refers to the characters of the string it searches, so the column was
        // copied into `text`, which outlives the loop; a temporary would leave it dangling.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), optionWord);
             it != std::sregex_iterator(); ++it) {
            options.insert((*it)[2]);
        }
    }
    return options;
}

// A manual page's text with the roff escapes for dashes, quotes and fonts taken out.
std::string PageText(const std::string& roff) {
    // Fonts go first, then dashes, then quotes: "\fB\-\-size\fR" becomes "\-\-size" and then
    // "--size", the form in which the help spells the option.
    std::string text = std::regex_replace(roff, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    text = std::regex_replace(text, std::regex(R"(\\\(aq)"), "'");
    return text;
}

// Whether `word` stands in `text` as a word of its own ("-o" is not in "--output").
bool HasWord(const std::string& text, const std::string& word) {
    std::size_t at = 0;
    // The dash is a word character here, so "--folder" is not found inside "--folder-info", nor
    // "-o" at the second dash of "--output". The cast is needed because isalnum is undefined for
    // negative values, which the bytes of non-ASCII text can have as char.
    auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; };
    while ((at = text.find(word, at)) != std::string::npos) {
        bool startOk = at == 0 || !wordChar(text[at - 1]);
        std::size_t end = at + word.size();
        bool endOk = end == text.size() || !wordChar(text[end]);
        if (startOk && endOk)
            return true;
        // A hit inside a longer word does not end the search: it goes on one character later, so a
        // free-standing use further down still counts.
        ++at;
    }
    return false;
}

// The section headings (.SH) of a manual page, quotes taken off.
Set Sections(const std::string& roff) {
    Set sections;
    std::istringstream in(roff);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH ", 0) != 0)
            continue;
        // Headings of several words are quoted in roff: .SH "SEE ALSO" gives SEE ALSO, the same as
        // it would without the quotes.
        std::string name = line.substr(4);
        name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
        sections.insert(name);
    }
    return sections;
}

std::string CliHelp() {
    Outcome help = RunProgram({VELLICOR_CLI_PATH, "--help"});
    EXPECT_EQ(help.status, 0);
    return help.out;
}

// The check runs one way, from the help to the page: an option that stands in the page but not in
// the help does not fail here.
TEST(ManualPages, EveryOptionOfTheHelpIsInTheCliPage) {
    const std::string help = CliHelp();
    const Set options = HelpOptions(help);
    // The reading of the help must itself work, or the loop below checks nothing.
    for (const char* known : {"-o", "--output", "--size", "--date", "--mark", "--media",
                              "--program", "-h", "--help", "--version"}) {
        EXPECT_EQ(options.count(known), 1u) << known;
    }
    const std::string roff = ReadFile(VELLICOR_CLI_MANPAGE);
    ASSERT_FALSE(roff.empty()) << VELLICOR_CLI_MANPAGE;
    const std::string page = PageText(roff);
    for (const std::string& option : options)
        EXPECT_TRUE(HasWord(page, option)) << option << " is missing from the page";
}

TEST(ManualPages, SectionsAndFacts) {
    struct Case {
        const char* path;
        const char* title;
        std::vector<std::string> facts;
    };
    // The pages print the variable's name, so this text is compared as it stands and is not
    // expanded.
    const std::string settings = "$XDG_CONFIG_HOME/Brackmoor/Vellicor.reg";
    std::vector<Case> cases = {
        {VELLICOR_CLI_MANPAGE,
         ".TH VELLICOR-CLI \"1\"",
         {settings, "128 + the signal number", "--picture photos.txt", "vellicor(1)", "FORMATS",
          "\"format\": \"vellicor-listing\"", "TERM", "cannot be read"}},
    };
    // Where the build gives no path for the window program's page, the loop below runs over the
    // command-line page alone.
    if (std::string(VELLICOR_WINDOW_MANPAGE) != "") {
        cases.push_back(
            {VELLICOR_WINDOW_MANPAGE,
             ".TH VELLICOR \"1\"",
             {settings, "Vellicor 1.2", "vellicor-cli(1)", "https://", "LANGUAGE", "LC_MESSAGES",
              "More options...", "Results format", "JSON", "cannot be read"}});
    }
    const Set wanted = {"NAME",  "SYNOPSIS", "DESCRIPTION", "OPTIONS",
                        "FILES", "EXAMPLES", "SEE ALSO",    "EXIT STATUS"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string roff = ReadFile(c.path);
        ASSERT_FALSE(roff.empty());
        EXPECT_NE(roff.find(c.title), std::string::npos);
        const Set sections = Sections(roff);
        for (const std::string& section : wanted)
            EXPECT_EQ(sections.count(section), 1u) << section;
        std::string text = PageText(roff);
        // These three steps bring the roff source near to the text a reader sees, and their order
        // matters. The macro is recognised by the newline before it, so it must go before blanks
        // and newlines are folded. ".BR vellicor-cli (1)" on a line of its own becomes
        // "vellicor-cli (1)" and at last "vellicor-cli(1)". The folding also lets a fact be found
        // when the page breaks its line in the middle.
        text = std::regex_replace(text, std::regex(R"(\n\.BR? )"), "\n");
        text = std::regex_replace(text, std::regex(R"(\s+)"), " ");
        text = std::regex_replace(text, std::regex(R"( \((\d)\))"), "($1)");
        for (const std::string& fact : c.facts)
            EXPECT_NE(text.find(fact), std::string::npos) << fact;
        // The raw page is searched, so an "@" anywhere in it fails the test, even one in ordinary
        // text.
        EXPECT_EQ(roff.find('@'), std::string::npos) << "a setting left unfilled";
    }
    // DESCRIPTION is the page's own text; the help's one-line summary (already the NAME) does
    // not trail after it.
    const std::string cli = ReadFile(VELLICOR_CLI_MANPAGE);
    const std::size_t description = cli.find(".SH DESCRIPTION");
    ASSERT_NE(description, std::string::npos);
    // The search for the next heading starts one character on, or it would find DESCRIPTION
    // itself. If no heading follows, find gives npos and the huge length is cut by substr to the
    // rest of the page.
    const std::string section =
        cli.substr(description, cli.find(".SH ", description + 1) - description);
    EXPECT_EQ(section.find("Writes the folder tree of FOLDER"), std::string::npos) << section;
}

// ---- Desktop entry and AppStream data ---------------------------------------------------------

// The keys of a desktop entry's [Desktop Entry] group.
std::map<std::string, std::string> DesktopKeys(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::istringstream in(text);
    std::string line;
    bool group = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            // Each heading switches the reading on or off, so the Name of another group, such as
            // an action's, does not replace the entry's own.
            group = line == "[Desktop Entry]";
        } else if (group && line.find('=') != std::string::npos) {
            // The split is at the first "=", so a value may hold more of them. A localized key
            // keeps its brackets, as in "Name[de]", and a key given twice keeps its last value.
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    return keys;
}

// The width and height a PNG file's header gives.
std::pair<unsigned, unsigned> PngSize(const std::string& bytes) {
    // PNG numbers are big-endian: the bytes 0, 0, 5, 0 give 5 * 256 = 1280. Without the cast, a
    // byte from 0x80 up could be negative as char and spoil the higher bits. The lambda checks no
    // bounds, so it is called only after the length test below.
    auto word = [&](std::size_t at) {
        unsigned value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    // The eight bytes of the signature and the four of the chunk's length come before the name
    // IHDR at 12; width and height follow at 16 and 20. The last byte read is number 23, hence the
    // 24. A file that is too short or starts otherwise gives 0 by 0, which then differs from the
    // size in the data.
    if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    return {word(16), word(20)};
}

TEST(DesktopMetadata, LanguagesOpenWithAFolderAndScreenshots) {
    const std::string packaging = VELLICOR_PACKAGING_DIR;
    const std::string desktopPath = packaging + "/org.example.vellicor.desktop";
    const std::string metainfoPath = packaging + "/org.example.vellicor.metainfo.xml";
    const std::map<std::string, std::string> keys = DesktopKeys(ReadFile(desktopPath));
    // "Open with" on a folder: the entry takes one path and says it opens folders.
    EXPECT_EQ(keys.count("Exec") ? keys.at("Exec") : "", "vellicor %f");
    EXPECT_NE((keys.count("MimeType") ? keys.at("MimeType") : "").find("inode/directory;"),
              std::string::npos);
    const std::string metainfo = ReadFile(metainfoPath);
    for (const std::string language : {"de", "fr"}) {
        SCOPED_TRACE(language);
        for (const std::string key : {"Name", "GenericName", "Comment", "Keywords"}) {
            const std::string localized = key + "[" + language + "]";
            ASSERT_EQ(keys.count(localized), 1u) << localized;
            EXPECT_FALSE(keys.at(localized).empty());
            // A program's name may be the same in every language, so Name need only be there and
            // not be empty; the other three must differ from the untranslated text.
            if (key != "Name") {
                EXPECT_NE(keys.at(localized), keys.at(key)) << localized << " is not translated";
            }
        }
        EXPECT_NE(metainfo.find("<name xml:lang=\"" + language + "\">"), std::string::npos);
        const std::size_t summary = metainfo.find("<summary xml:lang=\"" + language + "\">");
        ASSERT_NE(summary, std::string::npos);
        // The software centre's summary says what the desktop entry's comment says.
        const std::size_t start = metainfo.find('>', summary) + 1;
        // The text runs to the next "<", so the summary must be plain text with no element inside
        // it.
        std::string text = metainfo.substr(start, metainfo.find('<', start) - start);
        std::string comment = keys.at("Comment[" + language + "]");
        // One text may have the typographic apostrophe where the other has the plain one; both are
        // brought to the plain form so that only the wording is compared.
        for (std::string* s : {&text, &comment})
            *s = std::regex_replace(*s, std::regex("\u2019"), "'");
        EXPECT_EQ(text, comment);
    }

    // Every screenshot is a file of the repository, of the size the data gives; the HTML page's
    // is among them.
    const std::regex image(
        R"re(<image type="source" width="(\d+)" height="(\d+)">[^<]*/([^/<]+)</image>)re");
    Set shown;
    // The pattern wants type, width and height in just this order. An expected picture whose
    // element is written otherwise is not matched and so is missing from the set compared after
    // the loop. The third group is what follows the last slash of the address, the name under
    // which the file lies in the screenshots folder.
    for (auto it = std::sregex_iterator(metainfo.begin(), metainfo.end(), image);
         it != std::sregex_iterator(); ++it) {
        const std::string file = (*it)[3];
        shown.insert(file);
        const std::string png = ReadFile(packaging + "/screenshots/" + file);
        ASSERT_FALSE(png.empty()) << file;
        const auto size = PngSize(png);
        EXPECT_EQ(size.first, static_cast<unsigned>(std::stoul((*it)[1]))) << file;
        EXPECT_EQ(size.second, static_cast<unsigned>(std::stoul((*it)[2]))) << file;
    }
    EXPECT_EQ(shown, (Set{"main-window.png", "html-listing.png"}));

    // The validators the package check runs (Debian's appstream and desktop-file-utils).
    Outcome desktop = RunProgram({"desktop-file-validate", desktopPath});
    EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
    // The validator can print warnings and hints and still end with 0, so silence is asked for as
    // well.
    EXPECT_EQ(desktop.out + desktop.err, "");
    // With --no-net the addresses in the data are not fetched, so the result does not depend on
    // the network.
    Outcome appstream =
        RunProgram({"appstreamcli", "validate", "--no-net", "--pedantic", metainfoPath});
    EXPECT_EQ(appstream.status, 0) << appstream.out << appstream.err;
}

// ---- Completions ------------------------------------------------------------------------------

// A folder to complete in: folders Photos, Projects and --odd, files notes.txt and plan.txt.
class Completion : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root().empty());
        // The folder to complete in lies below the root, so that the home, function folder and
        // scripts which the tests put beside it are not offered as candidates. The names are
        // chosen to tell cases apart: "P" begins two folders, "p" and "n" one file each.
        work_ = root() / "work";
        for (const char* folder : {"Photos", "Projects", "--odd"})
            fs::create_directories(work_ / folder);
        for (const char* file : {"notes.txt", "plan.txt"})
            WriteFile((work_ / file).string(), "x");
    }

    // What bash's completion offers for `line` with the cursor at its end. The words are split
    // as bash splits them: at blanks, and "=" is a word of its own (COMP_WORDBREAKS).
    Set Bash(const std::string& script, const std::string& line) const {
        // "vellicor-cli --date=a" becomes vellicor-cli, --date, = and a; "vellicor-cli --mark "
        // ends with an empty word, the one about to be typed. Quotes are not understood and every
        // blank ends a word, so a line must use single blanks, and it must not be empty because
        // its last character is read.
        Words words;
        std::string word;
        for (char c : line) {
            if (c == ' ') {
                words.push_back(word);
                word.clear();
            } else if (c == '=') {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
                words.push_back("=");
            } else {
                word += c;
            }
        }
        // The word under the cursor; right after "=" that is the "=" itself.
        if (line.back() != '=')
            words.push_back(word);
        // The script gets the main completion file, the program's own, the line and then the
        // words. It finds the function registered with -F and calls it as bash does, with the
        // command, the current word and the word before. Status 3 means that a file could not be
        // sourced, 4 that nothing was registered for the program. The closing exit 0 is needed
        // because an empty COMPREPLY makes the line before it end with a failure.
        Words argv = {"bash",
                      "--norc",
                      "--noprofile",
                      "-c",
                      R"(source "$1" && source "$2" || exit 3
shift 2
COMP_LINE=$1; COMP_POINT=${#COMP_LINE}; shift
COMP_WORDS=("$@"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
registered=$(complete -p vellicor-cli) || exit 4
function=${registered#*-F }; function=${function%% *}
"$function" vellicor-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}" 2>/dev/null
(( ${#COMPREPLY[@]} )) && printf '%s\n' "${COMPREPLY[@]}"
exit 0)",
                      "bash",
                      VELLICOR_BASH_COMPLETION_MAIN,
                      script,
                      line};
        // Each word is an argument of its own, so an empty last word survives and the shell does
        // not split or expand any of them again.
        argv.insert(argv.end(), words.begin(), words.end());
        Outcome run = RunProgram(argv, {.cwd = work_.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        // The script prints nothing for an empty COMPREPLY; printf without arguments would write a
        // blank line, and the result would be {""} and not the empty set.
        return Lines(run.out);
    }

    // What fish's completion offers for `line`: the candidates without their descriptions.
    Set Fish(const std::string& script, const std::string& line) const {
        // fish keeps state under the home folder: a home of the test's own.
        const fs::path home = root() / "home";
        fs::create_directories(home);
        // The two XDG variables would take precedence over HOME, so they are unset. The script and
        // line are passed as $argv and need no quoting, and "and" keeps fish from completing when
        // the script could not be sourced.
        Outcome run =
            RunProgram({"env", "-u", "XDG_CONFIG_HOME", "-u", "XDG_DATA_HOME",
                        "HOME=" + home.string(), "fish", "--no-config", "-c",
                        "source $argv[1]; and complete --do-complete=$argv[2]", script, line},
                       {.cwd = work_.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        Set candidates;
        // fish puts a tab between candidate and description; a line with no tab is kept whole.
        for (const std::string& l : Lines(run.out))
            candidates.insert(l.substr(0, l.find('\t')));
        return candidates;
    }

    // What zsh's completion offers for each line, by Tab in one interactive zsh.
    std::vector<Set> Zsh(const std::string& script, const Words& lines) const {
        const fs::path functions = root() / "zsh-functions";
        fs::create_directories(functions);
        // zsh finds a completion function by its file name, which must begin with an underscore,
        // so the script is copied under the name it needs. Overwriting lets one test call this
        // more than once.
        fs::copy_file(script, functions / "_vellicor-cli", fs::copy_options::overwrite_existing);
        // An interactive shell that waits for input is ended after 60 seconds, and timeout's
        // nonzero status then fails the check below.
        Words argv = {"timeout",          "60",          "zsh", "-f", VELLICOR_ZSH_DRIVER,
                      functions.string(), work_.string()};
        argv.insert(argv.end(), lines.begin(), lines.end());
        Outcome run = RunProgram(argv);
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<Set> offered;
        // <CASE> opens the set of the next line and each <ITEM> adds to the latest set, so a line
        // with no candidates still has its empty set and the sets stay in step with the lines.
        // Items before the first <CASE> are ignored.
        static const std::regex mark("<CASE>|<ITEM>(.*?)</ITEM>");
        for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), mark);
             it != std::sregex_iterator(); ++it) {
            if ((*it)[0] == "<CASE>")
                offered.emplace_back();
            else if (!offered.empty())
                offered.back().insert((*it)[1]);
        }
        EXPECT_EQ(offered.size(), lines.size()) << run.out;
        // A wrong count is reported above but does not stop the test; the resize lets the callers
        // still index one set for each line.
        offered.resize(lines.size());
        return offered;
    }

    fs::path root() const { return temp_.path(); }

    TempDir temp_;
    fs::path work_;
};

// The set must match exactly, so one candidate too many fails like one missing. The shells differ
// in form: for "--mark=b" bash and zsh give the value alone, while fish gives the whole word, such
// as "--mark=brackets", and ends folders with a slash.
struct CompletionCase {
    std::string line;
    Set offered;
};

TEST_F(Completion, BashCompletesOptionsValuesFilesAndFolders) {
    const CompletionCase cases[] = {
        {"vellicor-cli --da", {"--date", "--date="}},
        {"vellicor-cli --he", {"--help"}},
        {"vellicor-cli --fo", {"--folder-info", "--folders-only", "--format="}},
        {"vellicor-cli --date=", {"creation", "access", "write"}},
        {"vellicor-cli --date=a", {"access"}},
        {"vellicor-cli --format=", {"text", "html", "json", "markdown", "csv", "ncdu", "mtree"}},
        {"vellicor-cli --mark=b", {"brackets", "braces"}},
        {"vellicor-cli --mark ", {"brackets", "angle", "braces", "none"}},
        // FOLDER: folders only, also right after --date, whose value needs "=".
        {"vellicor-cli P", {"Photos", "Projects"}},
        {"vellicor-cli --size --date P", {"Photos", "Projects"}},
        {"vellicor-cli n", {}},
        // Files where a FILE goes; nothing for a free text.
        {"vellicor-cli -o p", {"plan.txt"}},
        {"vellicor-cli --output=n", {"notes.txt"}},
        {"vellicor-cli --picture n", {"notes.txt"}},
        {"vellicor-cli --name ", {}},
        // After "--" a word that starts with "-" is a folder.
        {"vellicor-cli -- --", {"--odd"}},
    };
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Bash(VELLICOR_BASH_COMPLETION, c.line), c.offered);
    }
}

TEST_F(Completion, BashOffersEveryOptionOfTheHelp) {
    Set offered = Bash(VELLICOR_BASH_COMPLETION, "vellicor-cli -");
    for (const std::string& option : HelpOptions(CliHelp())) {
        // Bash offers an option that needs its value after "=" with the sign attached, so either
        // form counts as completing it.
        EXPECT_TRUE(offered.count(option) == 1 || offered.count(option + "=") == 1) << option;
    }
}

TEST_F(Completion, FishCompletesOptionsValuesAndFolders) {
    const CompletionCase cases[] = {
        {"vellicor-cli --mark=",
         {"--mark=brackets", "--mark=angle", "--mark=braces", "--mark=none"}},
        {"vellicor-cli --date=c", {"--date=creation"}},
        {"vellicor-cli --date=", {"--date=creation", "--date=access", "--date=write"}},
        {"vellicor-cli --line-ends=", {"--line-ends=lf", "--line-ends=crlf"}},
        {"vellicor-cli --folders-o", {"--folders-only"}},
        {"vellicor-cli P", {"Photos/", "Projects/"}},
        {"vellicor-cli n", {}},
        {"vellicor-cli -o n", {"notes.txt"}},
    };
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Fish(VELLICOR_FISH_COMPLETION, c.line), c.offered);
    }
}

TEST_F(Completion, ZshCompletesOptionsValuesFilesAndFolders) {
    // With -n zsh parses the script without running it, so a syntax error shows here with its
    // message and not as missing candidates later.
    Outcome check = RunProgram({"zsh", "-n", VELLICOR_ZSH_COMPLETION});
    EXPECT_EQ(check.status, 0) << check.err;
    // zsh looks for the #compdef tag on the first line of the file; the search from 0 accepts it
    // at the very start and nowhere else.
    EXPECT_EQ(ReadFile(VELLICOR_ZSH_COMPLETION).rfind("#compdef vellicor-cli\n", 0), 0u);
    const CompletionCase cases[] = {
        {"vellicor-cli --mark=b", {"brackets", "braces"}},
        {"vellicor-cli --date=", {"creation", "access", "write"}},
        {"vellicor-cli --fo", {"--folder-info", "--folders-only", "--format"}},
        {"vellicor-cli --format=m", {"markdown", "mtree"}},
        {"vellicor-cli P", {"Photos", "Projects"}},
        {"vellicor-cli n", {}},
        {"vellicor-cli --date P", {"Photos", "Projects"}},
        {"vellicor-cli -o n", {"notes.txt"}},
        {"vellicor-cli --name ", {}},
        {"vellicor-cli -- --", {"--odd"}},
    };
    Words lines;
    for (const CompletionCase& c : cases)
        lines.push_back(c.line);
    // All lines go to one zsh, which starts once; the answers come back in the order of the cases
    // and are matched by index.
    const std::vector<Set> offered = Zsh(VELLICOR_ZSH_COMPLETION, lines);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(offered[i], cases[i].offered) << cases[i].line;
}

// Options that the help gains later are completed with no other change.
TEST_F(Completion, NewOptionsOfTheHelpAreCompleted) {
    // The invented help has each form the generator must tell apart: a free value, a FILE, a
    // FOLDER, a list of choices, an optional list and an option without a value. It also holds
    // traps: a description line starting with "-1", quotes around a pattern, a description on the
    // next line and the bare "--".
    const std::string help =
        "Usage: vellicor-cli [OPTIONS] FOLDER\n"
        "Writes the folder tree.\n"
        "\n"
        "  -o, --output FILE       the results file\n"
        "  --threads N             how many threads read the tree;\n"
        "                          -1 for one per core\n"
        "  --sort=name|size|time   the order of the files\n"
        "  --exclude PATTERN       names to leave out, such as 'tmp*'\n"
        "  --format[=text|json]\n"
        "                          the results format [text]\n"
        "  --base FOLDER           a folder: names are shown from it\n"
        "  -q, --quiet             no progress\n"
        "  --                      end of the options\n";
    const fs::path helpFile = root() / "help.txt";
    WriteFile(helpFile.string(), help);
    std::string scripts[3];
    const char* shells[3] = {"bash", "zsh", "fish"};
    for (int i = 0; i < 3; ++i) {
        const fs::path out = root() / (std::string("completion.") + shells[i]);
        // The outer sh is there for the redirections: the help goes in on standard input and the
        // completion comes out in the file. The paths are passed as $1 to $4, so blanks in them do
        // no harm, and the status is the generator's own.
        Outcome made =
            RunProgram({"sh", "-c", "sh \"$1\" \"$2\" < \"$3\" > \"$4\"", "sh",
                        VELLICOR_COMPLETION_SCRIPT, shells[i], helpFile.string(), out.string()});
        ASSERT_EQ(made.status, 0) << made.err;
        scripts[i] = out.string();
    }

    // The help's form decides what is offered: "--sort=name|size|time" gives only "--sort=",
    // "--format[=text|json]" gives both "--format" and "--format=", and "--threads N" gives
    // "--threads" and then nothing for its number. The exact list after "-" also shows that
    // neither "-1" nor "--" was taken for an option.
    const CompletionCase bashCases[] = {
        {"vellicor-cli --th", {"--threads"}},
        {"vellicor-cli --threads ", {}},
        {"vellicor-cli --sort=s", {"size"}},
        {"vellicor-cli --sort ", {"name", "size", "time"}},
        {"vellicor-cli --format=", {"text", "json"}},
        {"vellicor-cli --exclude ", {}},
        {"vellicor-cli --base P", {"Photos", "Projects"}},
        {"vellicor-cli -q", {"-q"}},
        {"vellicor-cli -",
         {"-o", "--output", "--threads", "--sort=", "--exclude", "--format", "--format=", "--base",
          "-q", "--quiet"}},
    };
    for (const CompletionCase& c : bashCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Bash(scripts[0], c.line), c.offered);
    }

    const std::vector<Set> zsh = Zsh(scripts[1], {"vellicor-cli --sort=", "vellicor-cli --format=j",
                                                  "vellicor-cli --base P", "vellicor-cli --thr"});
    EXPECT_EQ(zsh[0], (Set{"name", "size", "time"}));
    EXPECT_EQ(zsh[1], (Set{"json"}));
    EXPECT_EQ(zsh[2], (Set{"Photos", "Projects"}));
    EXPECT_EQ(zsh[3], (Set{"--threads"}));

    EXPECT_EQ(Fish(scripts[2], "vellicor-cli --sort="),
              (Set{"--sort=name", "--sort=size", "--sort=time"}));
    EXPECT_EQ(Fish(scripts[2], "vellicor-cli --thr"), (Set{"--threads"}));
}

TEST(CompletionInstall, ZshReadsTheFolderOfAnInstallInUsrAndUsrLocal) {
    // With -f the user's startup files are not read, so their additions to fpath cannot make a
    // folder seem to be searched by default.
    Outcome fpath = RunProgram({"zsh", "-fc", "print -l $fpath"});
    ASSERT_EQ(fpath.status, 0) << fpath.err;
    const Set folders = Lines(fpath.out);
    struct Case {
        std::string prefix;  // the install's
        std::string system;  // the prefix zsh sees it under
    };
    // The third case is a package being staged: files are written below the long prefix but end up
    // in /usr, so the folder must be chosen as for /usr itself.
    for (const Case& c : {Case{"/usr", "/usr"}, Case{"/usr/local", "/usr/local"},
                          Case{"/tmp/_CPack_Packages/Linux/DEB/vellicor/usr", "/usr"}}) {
        const std::string& prefix = c.prefix;
        SCOPED_TRACE(prefix);
        // CMake takes -D for a script only when it stands before -P. What the script prints is
        // relative to the prefix's share folder; were it "zsh/site-functions",
        // /usr/share/zsh/site-functions would have to be in fpath.
        Outcome folder =
            RunProgram({VELLICOR_CMAKE, "-DPREFIX=" + prefix, "-P", VELLICOR_ZSH_DIR_SCRIPT});
        ASSERT_EQ(folder.status, 0) << folder.err;
        const Set lines = Lines(folder.out);
        ASSERT_EQ(lines.size(), 1u) << folder.out;
        const std::string installed = c.system + "/share/" + *lines.begin();
        EXPECT_EQ(folders.count(installed), 1u) << installed << " is not in zsh's fpath:\n"
                                                << fpath.out;
    }
}

TEST(CompletionScript, RefusesAHelpWithoutOptions) {
    // A pipeline's status is that of its last command, here the generator. It must fail and write
    // nothing, so that a help text it cannot read does not yield an empty but valid-looking
    // completion.
    Outcome made = RunProgram({"sh", "-c", "echo 'Usage: vellicor-cli FOLDER' | sh \"$1\" bash",
                               "sh", VELLICOR_COMPLETION_SCRIPT});
    EXPECT_NE(made.status, 0);
    EXPECT_EQ(made.out, "");
    // An unknown shell has the fixed status 2, while for a help without options any status but 0
    // will do.
    Outcome wrongShell = RunProgram({"sh", VELLICOR_COMPLETION_SCRIPT, "csh"});
    EXPECT_EQ(wrongShell.status, 2);
}

}  // namespace
