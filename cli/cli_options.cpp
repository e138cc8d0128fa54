// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

namespace vellicor::cli {
namespace {

// The tool's own options, which are not options of a run.
enum class Own {
    // Also the filler that CliOptions gives every run option's entry. It is not read there,
    // because ParseCommandLine looks at `own` only when `row` is null.
    Output,
    Threads,
    CsvRaw,
    LineEnds,
    From,
    Compare,
    Verify,
    CatalogueAdd,
    Label,
    CatalogueList,
    CatalogueRemove,
    Find,
    Volume,
    Larger,
    Under,
    Newer,
    Older,
    Catalogue,
    Duplicates,
    Picture,
    Dpi,
    Quiet,
    Help,
    Version
};

// Where an option of the tool's own stands among the run's options in the help: first, after
// the run option `after`, or last (in this table's order).
enum class Place { First, After, Last };

// Runs parallel to kLineEndValues: the parser takes the index Pick finds here and reads the value
// at the same index there. Both arrays need the same length and order, so "crlf" at index 1 gives
// LineEnds::Crlf.
constexpr const char* kLineEndWords[] = {"lf", "crlf"};
constexpr LineEnds kLineEndValues[] = {LineEnds::Lf, LineEnds::Crlf};

// The largest --depth: nine digits.
constexpr int kMaxNumber = 999'999'999;

// Rows are filled by position, so a new or moved field shifts every initialiser in kOwnOptions. A
// Value row needs a non-null, non-empty valueName, because ValueNeeded and Spelling read it
// unchecked; a Choice row needs words and their count.
struct OwnOption {
    Own own;
    const char* word;
    char letter;               // the short form, or '\0'
    CliForm form;              // Flag, Value or Choice
    const char* valueName;     // Value
    const char* const* words;  // Choice
    std::size_t wordCount;
    const char* help;
    Place place;
    // Read only when `place` is Place::After. The other rows put Option::Folder here merely to
    // fill the field.
    Option after;
};

// The one source for both the parser and the help. A new row also needs an enumerator in Own and a
// case in ParseCommandLine's second switch. Help texts break their own lines with \n, and
// OptionLines indents what follows. Neighbours with identical help text are merged into one entry,
// so texts must differ where separate entries are wanted.
constexpr OwnOption kOwnOptions[] = {
    {Own::Output, "output", 'o', CliForm::Value, "FILE", nullptr, 0,
     "the results file (standard output when absent or \"-\")", Place::First, Option::Folder},
    {Own::Threads, "threads", '\0', CliForm::Value, "N", nullptr, 0,
     "threads reading the folders (1: one at a time;\nchosen by itself when absent)", Place::After,
     Option::Onlyfolders},
    {Own::CsvRaw, "csv-raw", '\0', CliForm::Flag, nullptr, nullptr, 0,
     "CSV names byte for byte, for programs (by default a\npath a spreadsheet would take for a "
     "formula gets a\nleading ')",
     Place::Last, Option::Folder},
    {Own::LineEnds, "line-ends", '\0', CliForm::Choice, nullptr, kLineEndWords,
     std::size(kLineEndWords),
     "how lines end (by default CR LF for text in a results\nfile and for CSV, LF for the rest "
     "and for text on\nstandard output)",
     Place::Last, Option::Folder},
    {Own::From, "from", '\0', CliForm::Value, "FILE", nullptr, 0,
     "list the snapshot FILE in place of FOLDER: an ncdu\nexport (ncdu -e -o FILE, gdu -o FILE) or "
     "a listing of\n"
     "--format=json, gzip-compressed or not; an option the\nsnapshot has no data for is refused "
     "(status 1)",
     Place::Last, Option::Folder},
    {Own::Compare, "compare", '\0', CliForm::Value, "OLD", nullptr, 0,
     "write what changed from OLD to NEW, each a folder or\na snapshot as --from takes it "
     "(NEW: by default the\nfolder the snapshot OLD was made from), both read\nwith the same "
     "options; status 4 when anything changed",
     Place::Last, Option::Folder},
    {Own::Verify, "verify", '\0', CliForm::Value, "FILE", nullptr, 0,
     "check FOLDER (by default the folder FILE was made\nfrom) against the snapshot or mtree "
     "manifest FILE: what\n--compare reports, and every file whose content no\nlonger matches its "
     "recorded digest (only files of the\nsame size are read); status 0 all match, 1 "
     "differences,\n2 something could not be read (or a wrong command line)",
     Place::Last, Option::Folder},
    {Own::CatalogueAdd, "catalogue-add", '\0', CliForm::Flag, nullptr, nullptr, 0,
     "add FOLDER, or the snapshot FILE, to the catalogue as a\nvolume (replacing the volume of "
     "its label); --exclude\nand --depth choose what is kept",
     Place::Last, Option::Folder},
    {Own::Label, "label", '\0', CliForm::Value, "TEXT", nullptr, 0,
     "the volume's label (by default the last name of its\nfolder's path)", Place::Last,
     Option::Folder},
    {Own::CatalogueList, "catalogue-list", '\0', CliForm::Flag, nullptr, nullptr, 0,
     "list the catalogued volumes with their totals and dates", Place::Last, Option::Folder},
    {Own::CatalogueRemove, "catalogue-remove", '\0', CliForm::Value, "LABEL", nullptr, 0,
     "remove the volume LABEL from the catalogue", Place::Last, Option::Folder},
    {Own::Find, "find", '\0', CliForm::Value, "PATTERN", nullptr, 0,
     "search the catalogue for files and folders whose names\nmatch (as --name, with "
     "--whole-word, --case-sensitive;\n--image ... and --other-types find files by type);\n"
     "results as \"label: path  size  time\", or\n--format=json|csv",
     Place::Last, Option::Folder},
    {Own::Volume, "volume", '\0', CliForm::Value, "LABEL", nullptr, 0,
     "--find in the volume LABEL only", Place::Last, Option::Folder},
    {Own::Larger, "larger", '\0', CliForm::Value, "N", nullptr, 0,
     "--find files of more than N bytes (K, M, G, T: times\n1024 each)", Place::Last,
     Option::Folder},
    {Own::Under, "under", '\0', CliForm::Value, "N", nullptr, 0,
     "--find files of fewer than N bytes (the counterpart of\n--larger)", Place::Last,
     Option::Folder},
    {Own::Newer, "newer", '\0', CliForm::Value, "DATE", nullptr, 0,
     "--find entries written after DATE\n(YYYY-MM-DD[ HH:MM[:SS]], local time)", Place::Last,
     Option::Folder},
    {Own::Older, "older", '\0', CliForm::Value, "DATE", nullptr, 0,
     "--find entries written before DATE", Place::Last, Option::Folder},
    {Own::Catalogue, "catalogue", '\0', CliForm::Value, "FILE", nullptr, 0,
     "the catalogue file (by default\n$XDG_DATA_HOME/vellicor/catalogue.sqlite); --from\n"
     "catalogue:LABEL lists a catalogued volume",
     Place::Last, Option::Folder},
    {Own::Duplicates, "duplicates", '\0', CliForm::Flag, nullptr, nullptr, 0,
     "report the files with the same content in place of\nthe listing, found by size, then by "
     "the hash of the\nfirst 4 KB, then of the whole file; links to one file\nare one file, "
     "empty files are left out; the folders\nwhose whole content is duplicated are named too",
     Place::Last, Option::Folder},
    {Own::Picture, "picture", '\0', CliForm::Value, "FILE", nullptr, 0,
     "draw the text file FILE into FILE.jpg instead", Place::Last, Option::Folder},
    {Own::Dpi, "dpi", '\0', CliForm::Value, "N", nullptr, 0,
     "the picture's dots per inch (96 by default)", Place::Last, Option::Folder},
    {Own::Quiet, "quiet", 'q', CliForm::Flag, nullptr, nullptr, 0,
     "no progress line and no notices on standard error", Place::Last, Option::Folder},
    {Own::Help, "help", 'h', CliForm::Flag, nullptr, nullptr, 0, "show this help", Place::Last,
     Option::Folder},
    {Own::Version, "version", '\0', CliForm::Flag, nullptr, nullptr, 0, "show the version",
     Place::Last, Option::Folder},
};

// The tool's words are its own: none is a run option's word, none comes twice.
constexpr bool OwnWordsUnique() {
    for (std::size_t i = 0; i < std::size(kOwnOptions); ++i) {
        // Starting at i + 1 compares each pair once and keeps a word from being compared with
        // itself.
        for (std::size_t j = i + 1; j < std::size(kOwnOptions); ++j) {
            if (option_rows::SameText(kOwnOptions[i].word, kOwnOptions[j].word))
                return false;
        }
        for (const OptionRow& row : kOptionTable) {
            if (option_rows::SameText(kOwnOptions[i].word, row.word))
                return false;
        }
    }
    return true;
}
// A clash stops the build. At run time it would go unnoticed: FindLongOption returns the first
// exact match, so the later option could not be reached by its word.
static_assert(OwnWordsUnique(), "kOwnOptions: a word used twice");

// One option of the command line, from a run option's row or from kOwnOptions.
struct CliOption {
    // Without the leading dashes. Spelling and the error messages add them.
    const char* word;
    char letter;
    CliForm form;
    const char* valueName;
    const char* const* words;
    std::size_t wordCount;
    const char* help;
    const OptionRow* row;  // a run option's, or null
    // Meaningful only when `row` is null.
    Own own;
};

// Every option with a word, in the order of the help.
const std::vector<CliOption>& CliOptions() {
    // Built on the first call and never changed afterwards, so the pointers FindLongOption hands
    // out stay valid for the rest of the program.
    static const std::vector<CliOption> options = [] {
        std::vector<CliOption> list;
        auto addOwn = [&](Place place, Option after) {
            for (const OwnOption& o : kOwnOptions) {
                // `after` counts only for Place::After; for First and Last any value passed gives
                // the same rows.
                if (o.place == place && (place != Place::After || o.after == after)) {
                    list.push_back({o.word, o.letter, o.form, o.valueName, o.words, o.wordCount,
                                    o.help, nullptr, o.own});
                }
            }
        };
        addOwn(Place::First, Option::Folder);
        // kListedOrder decides more than the help's order: the parser searches this same list, so
        // a run option missing from it would be refused as unknown, and a Place::After row tied to
        // it would vanish too.
        for (Option option : kListedOrder) {
            const OptionRow& row = RowOf(option);
            if (row.word != nullptr) {
                // A Switch has its flag in its own row and its words in the row right after it in
                // kOptionTable. The two must stay adjacent, with the table in the order of the
                // Option values. ParseCommandLine relies on the same step of one to store the
                // chosen index.
                const OptionRow& items = row.cli == CliForm::Switch
                                             ? kOptionTable[static_cast<std::size_t>(option) + 1]
                                             : row;
                // Run options have no short form, hence the '\0'. The non-null row pointer is what
                // marks the entry as a run option.
                list.push_back({row.word, '\0', row.cli, row.valueName, items.words,
                                items.wordCount, row.help, &row, Own::Output});
            }
            // Outside the test for a word, so an own option can be placed after a run option that
            // does not itself appear in the help.
            addOwn(Place::After, option);
        }
        addOwn(Place::Last, Option::Folder);
        return list;
    }();
    return options;
}

// "a, b or c"
std::string WordsSaid(const char* const* words, std::size_t count) {
    std::string said;
    for (std::size_t i = 0; i < count; ++i) {
        // The separator goes before each word but the first, and the last one gets " or ". With
        // three words, i = 1 adds ", " and i = 2 adds " or "; with two, the only separator is " or
        // ", as in "lf or crlf".
        if (i > 0)
            said += i + 1 == count ? " or " : ", ";
        said += words[i];
    }
    return said;
}

// What a value option lacks when its value is missing: "a number", "a FILE", "PATTERNS".
std::string ValueNeeded(const CliOption& option) {
    // Must come before valueName is read: the Choice rows of kOwnOptions have a null one, and a
    // string_view cannot be made from null.
    if (option.form == CliForm::Choice)
        return "a value";
    const std::string_view name(option.valueName);
    if (name == "N")
        return "a number";
    // A name ending in a capital S is taken for a plural and gets no article.
    if (name.back() == 'S')
        return std::string(name);
    return "a " + std::string(name);
}

// The option as the help shows it: "-o, --output FILE", "--mark=brackets|angle|braces|none".
std::string Spelling(const CliOption& option) {
    std::string text;
    if (option.letter != '\0')
        text += std::string("-") + option.letter + ", ";
    text += "--";
    text += option.word;
    // Empty for an option without words; only the Choice and Switch cases below use it.
    const std::string items = [&] {
        std::string joined;
        for (std::size_t i = 0; i < option.wordCount; ++i)
            joined += (i == 0 ? "" : "|") + std::string(option.words[i]);
        return joined;
    }();
    switch (option.form) {
        case CliForm::Value:
            text += std::string(" ") + option.valueName;
            break;
        case CliForm::Choice:
            text += "=" + items;
            break;
        case CliForm::Switch:
            // The brackets show that the value may be left out. The parser accordingly takes a
            // Switch's value only after "=".
            text += "[=" + items + "]";
            break;
        default:
            break;
    }
    return text;
}

// The help's lines of the options: the spelling, then the help line from the 27th column (on a
// line of its own when the spelling is wider); options with the same help line share one.
std::string OptionLines() {
    constexpr std::size_t kHelpColumn = 26;
    const std::vector<CliOption>& options = CliOptions();
    std::string lines;
    // No increment here: the body sets i to the first option not yet shown, since one pass may use
    // up several.
    for (std::size_t i = 0; i < options.size();) {
        std::string spelling = Spelling(options[i]);
        std::size_t next = i + 1;
        // Compares the texts, not the pointers, and only with the options that follow directly.
        // Two options with the same help but something between them get separate entries.
        while (next < options.size() &&
               std::string_view(options[next].help) == std::string_view(options[i].help)) {
            spelling += ", " + Spelling(options[next]);
            ++next;
        }
        std::string line = "  " + spelling;
        // At least two spaces must separate the spelling from the help. "  -o, --output FILE" has
        // 19 characters, and 21 fits in 26, so it is padded. "  --catalogue-remove LABEL" has 26,
        // and 28 does not fit, so its help starts on the next line.
        if (line.size() + 2 > kHelpColumn)
            line += "\n" + std::string(kHelpColumn, ' ');
        else
            line.resize(kHelpColumn, ' ');
        // Copied character by character so that every line break inside the help text is followed
        // by the indent, keeping the continuation lines under the first one.
        for (const char* c = options[i].help; *c != '\0'; ++c) {
            line += *c;
            if (*c == '\n')
                line.append(kHelpColumn, ' ');
        }
        lines += line + "\n";
        i = next;
    }
    return lines;
}

// A long option as typed: its full name when it is one, or a unique start of one ("--form" for
// "--format"), as getopt_long takes it. Gives the option, or null with `ambiguous` set to the
// candidates when several start so.
const CliOption* FindLongOption(const std::string& typed, std::string& ambiguous) {
    std::vector<const CliOption*> candidates;
    for (const CliOption& option : CliOptions()) {
        const std::string_view full(option.word);
        // A full name wins at once, even when longer options start with it: "--catalogue" is
        // itself an option although "--catalogue-add" and others begin the same way. Without this
        // it would count as ambiguous.
        if (full == typed)
            return &option;
        // substr stops at the end of `full`, so a typed word longer than the option's simply does
        // not match. An empty word, as in "--=x", matches every option and ends up ambiguous.
        if (full.substr(0, typed.size()) == typed)
            candidates.push_back(&option);
    }
    if (candidates.size() == 1)
        return candidates.front();
    // `ambiguous` is appended to, so the caller must pass it empty. It stays empty when nothing
    // matched, which is how the caller tells an ambiguous option from an unknown one: both return
    // null.
    if (candidates.size() > 1) {
        for (const CliOption* candidate : candidates)
            ambiguous += (ambiguous.empty() ? "'--" : " '--") + std::string(candidate->word) + "'";
    }
    return nullptr;
}

// The index of `word` among the option's words, or nothing. The match is exact, with case and
// without shortening, unlike the option names. The index is what gets stored or used to look up a
// parallel array, so the order of the words matters.
std::optional<int> Pick(const CliOption& option, const std::string& word) {
    for (std::size_t i = 0; i < option.wordCount; ++i) {
        if (word == option.words[i])
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// A whole number from `least` to `most`, digits only (leading zeros allowed).
std::optional<int> ParseWholeNumber(const std::string& text, int least, int most) {
    if (text.empty())
        return std::nullopt;
    // Checked against `most` after every digit, so the value is never more than an int's range
    // before the next multiplication and the long long cannot overflow, however long the text.
    // With a limit of 999999999, "1000000000" is refused at its tenth digit.
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > most)
            return std::nullopt;
    }
    // Only tested once all digits are read, because the start of a valid number may still be too
    // small: with a least of 10, "12" passes through 1.
    if (value < least)
        return std::nullopt;
    return static_cast<int>(value);
}

// A positive, finite number, fractions allowed. strtod does the reading, so it also accepts
// leading blanks and exponents, and the decimal sign follows the C locale in force.
std::optional<double> ParseDpi(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // make a good number look bad.
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // `end` must be the end of the text, otherwise "96x" would pass as 96. isfinite is needed
    // because strtod reads "inf" and "nan" as numbers, and neither is caught by value <= 0.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0) {
        return std::nullopt;
    }
    return value;
}

// Starts from a fresh request, so nothing parsed before the error reaches the caller.
CliRequest UsageError(std::string error) {
    CliRequest request;
    request.action = CliAction::UsageError;
    request.error = std::move(error);
    return request;
}

}  // namespace

// Works in two passes: the loop reads the arguments in order and stops at the first bad one, then
// the checks below decide the action from what was collected. `args` must not hold the program's
// name, since args[0] is parsed like the rest. When an option that holds one value is repeated,
// the last use counts.
CliRequest ParseCommandLine(const std::vector<std::string>& args) {
    CliRequest request;
    RunOptionValues& options = request.options;
    options.Openwhendone = false;  // nothing is opened without a desktop
    std::vector<std::string> folders;
    bool help = false;
    bool version = false;
    // Kept apart from request.picture, which may be empty even though the option was given, as
    // with "--picture=".
    bool pictureGiven = false;
    bool dpiGiven = false;
    bool endOfOptions = false;
    // The catalogue's commands given (one at most), and what only they take.
    struct Commands {
        // Counts the changes from one command to another, not the uses. "--find a --find b" stays
        // at 1 and the last pattern counts, while "--find a --catalogue-list" gives 2 and is
        // refused after the loop.
        int count = 0;
        CatalogueCommand last = CatalogueCommand::None;
        Commands& operator+=(CatalogueCommand command) {
            if (command != last)
                ++count;
            last = command;
            return *this;
        }
    } catalogueCommands;
    // request.label alone cannot tell whether --label was used, because --catalogue-remove writes
    // its LABEL to the same field.
    bool labelGiven = false;
    // The last option given that only --find takes, kept by name for the error message; null when
    // there was none.
    const char* findOnly = nullptr;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The length test also guarantees that arg[1], read further down, is a real character. An
        // empty argument is taken as a folder name, like the lone "-".
        if (endOfOptions || arg.size() < 2 || arg[0] != '-') {
            folders.push_back(arg);  // a lone "-" is a folder name too
            continue;
        }
        // Only the first "--" is dropped. Any later one is caught by the test above and becomes a
        // folder name.
        if (arg == "--") {
            endOfOptions = true;
            continue;
        }

        const CliOption* found = nullptr;
        std::optional<std::string> inlineValue;
        if (arg[1] == '-') {
            // The first "=" ends the name, so the value may contain more of them: "--find=a=b"
            // searches for "a=b". As the argument starts with "--", the position is at least 2 and
            // the subtraction below cannot wrap.
            std::size_t equals = arg.find('=');
            const std::string typed =
                arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            if (equals != std::string::npos)
                inlineValue = arg.substr(equals + 1);
            std::string ambiguous;
            found = FindLongOption(typed, ambiguous);
            if (!ambiguous.empty()) {
                return UsageError("option '--" + typed +
                                  "' is ambiguous; possibilities: " + ambiguous);
            }
        } else {
            for (const CliOption& option : CliOptions()) {
                // Only an option that takes a value may have text attached to its letter. Flags
                // cannot be bundled: "-qh" matches nothing and is reported as unknown. In "-o=x"
                // the value is "=x", since "=" has no special meaning after a letter.
                if (option.letter == arg[1] && (arg.size() == 2 || option.form == CliForm::Value)) {
                    found = &option;
                    if (arg.size() > 2)
                        inlineValue = arg.substr(2);  // "-oFILE"
                    break;
                }
            }
        }
        if (found == nullptr)
            return UsageError("unknown option '" + arg + "'");
        const CliOption& option = *found;
        const std::string name = option.word;

        std::string value;
        switch (option.form) {
            case CliForm::Flag:
                if (inlineValue)
                    return UsageError("option '--" + name + "' takes no value");
                break;
            case CliForm::Value:
            case CliForm::Choice:
                // After "=" or the next argument.
                if (inlineValue) {
                    value = *inlineValue;
                } else if (i + 1 < args.size()) {
                    // The next argument is taken whatever it looks like, even when it starts with
                    // a dash: "--output --quiet" names a file "--quiet". Advancing i keeps the
                    // loop from parsing it again.
                    value = args[++i];
                } else {
                    // An option with a short form is named as typed.
                    const std::string said = option.letter != '\0' ? arg : "--" + name;
                    return UsageError("option '" + said + "' needs " + ValueNeeded(option));
                }
                break;
            case CliForm::Switch:
                // The value is optional, so it is only taken after "=": "--date FOLDER" keeps
                // FOLDER.
                if (inlineValue)
                    value = *inlineValue;
                break;
            case CliForm::None:
            case CliForm::Folder:
            case CliForm::Output:
            case CliForm::ByPrevious:
                break;
        }
        std::optional<int> picked;
        // From here on `picked` is set for every Choice, so the later *picked needs no test. For a
        // Switch it is set only when a value was typed.
        if (option.form == CliForm::Choice || (option.form == CliForm::Switch && inlineValue)) {
            picked = Pick(option, value);
            if (!picked) {
                return UsageError("option '--" + name + "' takes " +
                                  WordsSaid(option.words, option.wordCount) + ", not '" + value +
                                  "'");
            }
        }

        // Run options are stored through the member pointers of their row, so they need no case of
        // their own here. The `continue` at the end keeps them out of the switch on `own`, which
        // holds only the filler for them.
        if (option.row != nullptr) {
            const OptionRow& row = *option.row;
            switch (row.cli) {
                case CliForm::Flag:
                    // The row says which value the option sets, so an option can turn something
                    // off as well as on.
                    options.*row.flag = row.sense;
                    break;
                case CliForm::Switch: {
                    options.*row.flag = row.sense;
                    const OptionRow& detail =
                        kOptionTable[static_cast<std::size_t>(row.option) + 1];
                    // Without a value the detail goes back to the default of a fresh
                    // RunOptionValues. A bare use after one with a value therefore cancels the
                    // earlier choice instead of keeping it.
                    options.*detail.index = picked ? *picked : RunOptionValues().*detail.index;
                    break;
                }
                case CliForm::Choice:
                    options.*row.index = *picked;
                    break;
                case CliForm::Value:
                    if (row.kind == OptionKind::Number) {
                        std::optional<int> number = ParseWholeNumber(value, 1, kMaxNumber);
                        if (!number) {
                            return UsageError("option '--" + name +
                                              "' needs a whole number of 1 or more, not '" + value +
                                              "'");
                        }
                        // Numbers share the `index` member with the choices; row.kind tells which
                        // of the two it holds.
                        options.*row.index = *number;
                    } else if (row.repeatsAdd && !(options.*row.text).empty()) {
                        // Each use adds its patterns to the ones before.
                        options.*row.text += ";" + value;
                    } else {
                        // The first use, or an option whose later use replaces the earlier one.
                        // Because an empty text lands here too, the joined list never starts with
                        // ";".
                        options.*row.text = value;
                    }
                    break;
                case CliForm::None:
                case CliForm::Folder:
                case CliForm::Output:
                case CliForm::ByPrevious:
                    break;
            }
            continue;
        }

        switch (option.own) {
            case Own::Output:
                request.outputGiven = true;
                request.output = value;
                break;
            case Own::Threads: {
                std::optional<int> threads = ParseWholeNumber(value, 1, CliRequest::kMaxThreads);
                if (!threads) {
                    return UsageError("option '--threads' needs a whole number from 1 to " +
                                      std::to_string(CliRequest::kMaxThreads) + ", not '" + value +
                                      "'");
                }
                request.threads = *threads;
                break;
            }
            case Own::CsvRaw:
                request.csvRaw = true;
                break;
            case Own::LineEnds:
                request.lineEnds = kLineEndValues[*picked];
                break;
            case Own::From:
                // Empty means "not given" in the checks after the loop, so an empty value has to
                // be refused here or the option would be silently ignored. The same holds for
                // --compare, --verify and --catalogue.
                if (value.empty())
                    return UsageError("option '--from' needs a FILE");
                request.from = value;
                break;
            case Own::Compare:
                if (value.empty())
                    return UsageError("option '--compare' needs an OLD folder or snapshot");
                request.compare = value;
                break;
            case Own::Verify:
                if (value.empty())
                    return UsageError("option '--verify' needs a snapshot or mtree manifest FILE");
                request.verify = value;
                break;
            case Own::CatalogueAdd:
            case Own::CatalogueList:
                catalogueCommands += option.own == Own::CatalogueAdd ? CatalogueCommand::Add
                                                                     : CatalogueCommand::List;
                break;
            case Own::CatalogueRemove:
                catalogueCommands += CatalogueCommand::Remove;
                request.label = value;
                break;
            case Own::Find:
                catalogueCommands += CatalogueCommand::Find;
                request.pattern = value;
                break;
            case Own::Label:
                labelGiven = true;
                request.label = value;
                break;
            case Own::Volume:
                findOnly = "--volume";
                request.volume = value;
                break;
            case Own::Larger:
                findOnly = "--larger";
                // Kept as typed. Neither the sizes nor the dates of --find are checked in this
                // function, so a malformed one still gives a request without an error.
                request.larger = value;
                break;
            case Own::Under:
                findOnly = "--under";
                request.smaller = value;
                break;
            case Own::Newer:
                findOnly = "--newer";
                request.newer = value;
                break;
            case Own::Older:
                findOnly = "--older";
                request.older = value;
                break;
            case Own::Catalogue:
                if (value.empty())
                    return UsageError("option '--catalogue' needs a FILE");
                request.catalogue = value;
                break;
            case Own::Duplicates:
                request.duplicates = true;
                break;
            case Own::Picture:
                pictureGiven = true;
                request.picture = value;
                break;
            case Own::Dpi: {
                std::optional<double> dpi = ParseDpi(value);
                if (!dpi)
                    return UsageError("option '--dpi' needs a positive number, not '" + value +
                                      "'");
                dpiGiven = true;
                request.dpi = *dpi;
                break;
            }
            case Own::Quiet:
                request.quiet = true;
                break;
            case Own::Help:
                // Only noted, not acted on: the remaining arguments are still parsed, so a bad
                // option anywhere on the line gives a usage error rather than the help.
                help = true;
                break;
            case Own::Version:
                version = true;
                break;
        }
    }

    // --hash is the run's option; --duplicates compares by it too, else by its own default.
    // (The table of kinds is header-only: the picture helper, which parses the same options,
    // links no hash library.)
    for (const hash::HashKindInfo& info : hash::kHashKinds) {
        // Index 0 leaves request.hash at its default. The kinds are matched by word, not by
        // position, so kHashKinds and kHashWords need not be in the same order.
        if (options.Hash > 0 &&
            option_rows::SameText(info.word, option_rows::kHashWords[options.Hash]))
            request.hash = info.kind;
    }

    // From here on the order of the blocks is the order of precedence, as each one returns and so
    // skips the checks below it. --help works without a FOLDER, for instance, because the test for
    // a missing one is never reached.
    if (help) {
        request.action = CliAction::Help;
        return request;
    }
    if (version) {
        request.action = CliAction::Version;
        return request;
    }
    if (pictureGiven) {
        if (!folders.empty())
            return UsageError("--picture takes no FOLDER");
        if (!request.from.empty())
            return UsageError("--picture takes no --from");
        request.action = CliAction::Picture;
        return request;
    }
    // Reached only without --picture, so a --dpi given here has nothing to apply to.
    if (dpiGiven)
        return UsageError("--dpi goes with --picture");
    if (!request.verify.empty()) {
        if (!request.compare.empty() || !request.from.empty())
            return UsageError("--verify takes neither --compare nor --from");
        if (folders.size() > 1)
            return UsageError("--verify takes one FOLDER at most");
        // An empty string stands for "no FOLDER given", which the help describes as the folder the
        // snapshot was made from.
        request.verifyFolder = folders.empty() ? std::string() : folders.front();
        // The run's own File option stays empty when the results go to standard output. Each
        // branch that ends in CliAction::Run has to set it before returning.
        options.File = request.ToStandardOutput() ? std::string() : request.output;
        request.action = CliAction::Run;
        return request;
    }
    if (!request.compare.empty()) {
        // NEW is the one FOLDER, or the snapshot's own folder when none is given.
        if (!request.from.empty())
            return UsageError("--compare takes no --from: OLD and NEW may be snapshots");
        if (folders.size() > 1)
            return UsageError("--compare takes one NEW at most");
        request.compareNew = folders.empty() ? std::string() : folders.front();
        options.File = request.ToStandardOutput() ? std::string() : request.output;
        request.action = CliAction::Run;
        return request;
    }
    if (catalogueCommands.count > 1) {
        return UsageError(
            "--catalogue-add, --catalogue-list, --catalogue-remove and --find go one at a time");
    }
    request.catalogueCommand = catalogueCommands.last;
    const CatalogueCommand command = request.catalogueCommand;
    // Tests the flag rather than request.label, otherwise --catalogue-remove LABEL would be
    // refused for the label it stored itself.
    if (labelGiven && command != CatalogueCommand::Add)
        return UsageError("--label goes with --catalogue-add");
    if (findOnly != nullptr && command != CatalogueCommand::Find)
        return UsageError(std::string(findOnly) + " goes with --find");
    if (command != CatalogueCommand::None) {
        if (!request.from.empty())
            return UsageError("--from goes with a listing, not with the catalogue's commands");
        if (command == CatalogueCommand::Add) {
            // Exactly one is needed. The argument may be a snapshot file instead of a folder, but
            // it is passed on in options.Folder either way.
            if (folders.size() != 1)
                return UsageError("--catalogue-add takes one FOLDER or snapshot FILE");
            options.Folder = folders.front();
        } else if (!folders.empty()) {
            return UsageError("the catalogue's commands other than --catalogue-add take no FOLDER");
        }
        request.action = CliAction::Catalogue;
        return request;
    }
    // No catalogue command was given if this is reached, so only --from catalogue:LABEL can still
    // use the file. rfind with position 0 looks only at the start of the text and serves as a
    // "starts with" test.
    if (!request.catalogue.empty() && request.from.rfind("catalogue:", 0) != 0)
        return UsageError(
            "--catalogue goes with the catalogue's commands and --from catalogue:LABEL");
    if (!request.from.empty()) {
        // The snapshot's own top folder is listed; the run finds its name in the file.
        if (!folders.empty())
            return UsageError("--from takes no FOLDER");
        options.File = request.ToStandardOutput() ? std::string() : request.output;
        request.action = CliAction::Run;
        return request;
    }
    if (folders.empty())
        return UsageError("no FOLDER given");
    // Several folders are allowed only with --duplicates. options.Folder then gets the first, and
    // request.folders carries them all.
    if (folders.size() > 1 && !request.duplicates)
        return UsageError("more than one FOLDER given");
    options.Folder = folders.front();
    request.folders = folders;
    options.File = request.ToStandardOutput() ? std::string() : request.output;
    request.action = CliAction::Run;
    return request;
}

// An explicit --line-ends decides by itself; LineEnds::Usual leaves the choice to the format and
// to where the output goes.
std::string LineEndOf(const CliRequest& request) {
    switch (request.lineEnds) {
        case LineEnds::Lf:
            return "\n";
        case LineEnds::Crlf:
            return "\r\n";
        case LineEnds::Usual:
            break;
    }
    switch (ListingFormatOf(request.options.Format)) {
        case ListingFormat::Text:
            // Text is the one format whose usual line end depends on the destination: LF on
            // standard output, CR LF in a file. CSV gets CR LF in both cases, and the formats
            // listed below it get LF.
            return request.ToStandardOutput() ? "\n" : "\r\n";
        case ListingFormat::Csv:
            return "\r\n";
        case ListingFormat::Html:
        case ListingFormat::Json:
        case ListingFormat::Markdown:
        case ListingFormat::Ncdu:
        case ListingFormat::Mtree:
            break;
    }
    return "\n";
}

// Has no line break at the end; UsageText adds one when it builds on this line.
std::string UsageLine() {
    return "Usage: vellicor-cli [OPTIONS] FOLDER";
}

std::string VersionText() {
    // VELLICOR_VERSION_TEXT must be a string literal, because it is joined to its neighbours by
    // literal concatenation at compile time.
    return "vellicor-cli (Vellicor) " VELLICOR_VERSION_TEXT
           "\n"
           "Copyright (C) 2026 The Vellicor developers\n"
           "License GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>: free software, "
           "with NO WARRANTY.\n";
}

std::string UsageText() {
    // Only the options come from the tables. The forms of use, the "--" line and the exit statuses
    // are written out here and must be changed by hand along with the behaviour. "--" has no table
    // row because the parser handles it before any lookup, so its text is aligned by hand to
    // OptionLines' help column.
    return UsageLine() +
           "\n"
           "  or:  vellicor-cli [OPTIONS] --from FILE|catalogue:LABEL\n"
           "  or:  vellicor-cli [OPTIONS] --compare OLD [NEW]\n"
           "  or:  vellicor-cli [OPTIONS] --duplicates FOLDER...\n"
           "  or:  vellicor-cli [OPTIONS] --verify SNAPSHOT|MANIFEST [FOLDER]\n"
           "  or:  vellicor-cli --catalogue-add [--label TEXT] FOLDER|FILE\n"
           "  or:  vellicor-cli --find PATTERN [--volume LABEL] [--format=json|csv]\n"
           "  or:  vellicor-cli --catalogue-list | --catalogue-remove LABEL\n"
           "  or:  vellicor-cli --picture FILE [--dpi N]\n"
           "Writes the folder tree of FOLDER as a listing, drawn as a tree.\n"
           "\n"
           "Options:\n" +
           OptionLines() +
           "  --                      end of the options: what follows is FOLDER\n"
           "\n"
           "Exit status:\n"
           "  0 done, 1 wrong input, 2 the results could not be saved, 3 listed, but some\n"
           "  folders could not be read (each is named on standard error),\n"
           "  128 + the signal number when interrupted during the walk (the listing so far\n"
           "  is saved; an interrupted --catalogue-add leaves the catalogue as it was);\n"
           "  with --compare 0 when nothing changed, 4 when anything did;\n"
           "  with --verify 0 all match, 1 differences, 2 something could not be read or\n"
           "  the command line is wrong.\n";
}

}  // namespace vellicor::cli
