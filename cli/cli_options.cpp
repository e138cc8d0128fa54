// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace vellicor::cli {
namespace {

struct FlagOption {
    const char* name;
    bool RunOptionValues::*field;
    bool value;
};

// Options without a value, each setting one field.
constexpr FlagOption kFlags[] = {
    {"media", &RunOptionValues::Mediafile, true},
    {"image", &RunOptionValues::Imagefile, true},
    {"document", &RunOptionValues::Documentfile, true},
    {"program", &RunOptionValues::Programfile, true},
    {"whole-word", &RunOptionValues::Wholeword, true},
    {"case-sensitive", &RunOptionValues::Case, true},
    {"size", &RunOptionValues::Filesize, true},
    {"folder-info", &RunOptionValues::Folderinfo, true},
    {"web-folders", &RunOptionValues::Iefolder, true},
    {"exclude-empty", &RunOptionValues::Emptyfolder, true},
    {"exclude-readonly", &RunOptionValues::Readonlyfile, true},
    {"include-system", &RunOptionValues::Systemfile, false},
    {"include-hidden", &RunOptionValues::Hiddenfile, false},
    {"top-level", &RunOptionValues::Allsubfolders, false},
    {"folders-only", &RunOptionValues::Onlyfolders, true},
    {"gitignore", &RunOptionValues::Gitignore, true},
    {"reverse", &RunOptionValues::Reverse, true},
};

// The long options that are not flags of kFlags.
constexpr const char* kOtherLongOptions[] = {
    "help",    "version", "quiet",   "csv-raw", "output", "other-types", "name",    "date", "mark",
    "threads", "depth",   "exclude", "sort",    "format", "line-ends",   "picture", "dpi",  "from",
};

// A long option as typed: its full name when it is one, or a unique start of one ("--form" for
// "--format"), as getopt_long takes it. Gives the name as typed when no option starts so, and
// sets `ambiguous` to the candidates when several do.
std::string FullOptionName(const std::string& typed, std::string& ambiguous) {
    std::vector<std::string> candidates;
    auto consider = [&](const char* name) {
        const std::string_view full(name);
        if (full == typed)
            return true;
        if (full.substr(0, typed.size()) == typed)
            candidates.emplace_back(full);
        return false;
    };
    for (const FlagOption& flag : kFlags) {
        if (consider(flag.name))
            return typed;
    }
    for (const char* name : kOtherLongOptions) {
        if (consider(name))
            return typed;
    }
    if (candidates.size() == 1)
        return candidates.front();
    if (candidates.size() > 1) {
        for (const std::string& candidate : candidates)
            ambiguous += (ambiguous.empty() ? "'--" : " '--") + candidate + "'";
    }
    return typed;
}

struct Choice {
    const char* word;
    int index;
};
constexpr Choice kMarks[] = {{"brackets", 0}, {"angle", 1}, {"braces", 2}, {"none", 3}};
constexpr Choice kLineEnds[] = {{"lf", static_cast<int>(LineEnds::Lf)},
                                {"crlf", static_cast<int>(LineEnds::Crlf)}};
constexpr Choice kDates[] = {{"creation", 0}, {"access", 1}, {"write", 2}};
constexpr Choice kSorts[] = {{"name", static_cast<int>(SortOrder::Name)},
                             {"size", static_cast<int>(SortOrder::Size)},
                             {"time", static_cast<int>(SortOrder::Time)},
                             {"extension", static_cast<int>(SortOrder::Extension)}};

// A whole number of 1 or more, digits only.
std::optional<int> ParseDepth(const std::string& text) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int value = std::stoi(text);
    if (value < 1)
        return std::nullopt;
    return value;
}

template <std::size_t N>
std::optional<int> Pick(const Choice (&choices)[N], const std::string& word) {
    for (const Choice& choice : choices) {
        if (word == choice.word)
            return choice.index;
    }
    return std::nullopt;
}

std::optional<double> ParseDpi(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0) {
        return std::nullopt;
    }
    return value;
}

// A whole number from 1 to kMaxThreads, digits only.
std::optional<int> ParseThreads(const std::string& text) {
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > CliRequest::kMaxThreads)
        return std::nullopt;
    return value;
}

CliRequest UsageError(std::string error) {
    CliRequest request;
    request.action = CliAction::UsageError;
    request.error = std::move(error);
    return request;
}

}  // namespace

CliRequest ParseCommandLine(const std::vector<std::string>& args) {
    CliRequest request;
    RunOptionValues& options = request.options;
    options.Openwhendone = false;  // nothing is opened without a desktop
    std::vector<std::string> folders;
    bool help = false;
    bool version = false;
    bool pictureGiven = false;
    bool dpiGiven = false;
    bool endOfOptions = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (endOfOptions || arg.size() < 2 || arg[0] != '-') {
            folders.push_back(arg);  // a lone "-" is a folder name too
            continue;
        }
        if (arg == "--") {
            endOfOptions = true;
            continue;
        }

        std::string name;
        std::optional<std::string> inlineValue;
        if (arg[1] == '-') {
            std::size_t equals = arg.find('=');
            name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            if (equals != std::string::npos)
                inlineValue = arg.substr(equals + 1);
            std::string ambiguous;
            name = FullOptionName(name, ambiguous);
            if (!ambiguous.empty()) {
                return UsageError("option '--" + arg.substr(2, equals - 2) +
                                  "' is ambiguous; possibilities: " + ambiguous);
            }
        } else if (arg == "-h") {
            name = "help";
        } else if (arg == "-q") {
            name = "quiet";
        } else if (arg[1] == 'o') {
            name = "output";
            if (arg.size() > 2)
                inlineValue = arg.substr(2);
        } else {
            return UsageError("unknown option '" + arg + "'");
        }

        // The value of an option that needs one: after "=" or the next argument.
        auto takeValue = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        auto noValue = [&]() { return !inlineValue.has_value(); };

        bool known = false;
        for (const FlagOption& flag : kFlags) {
            if (name == flag.name) {
                if (!noValue())
                    return UsageError("option '--" + name + "' takes no value");
                options.*flag.field = flag.value;
                known = true;
                break;
            }
        }
        if (known)
            continue;

        std::string value;
        if (name == "help") {
            if (!noValue())
                return UsageError("option '--help' takes no value");
            help = true;
        } else if (name == "csv-raw") {
            if (!noValue())
                return UsageError("option '--csv-raw' takes no value");
            request.csvRaw = true;
        } else if (name == "quiet") {
            if (!noValue())
                return UsageError("option '--quiet' takes no value");
            request.quiet = true;
        } else if (name == "version") {
            if (!noValue())
                return UsageError("option '--version' takes no value");
            version = true;
        } else if (name == "output") {
            if (!takeValue(value))
                return UsageError("option '" + arg + "' needs a FILE");
            request.outputGiven = true;
            request.output = value;
        } else if (name == "other-types") {
            if (!takeValue(value))
                return UsageError("option '--other-types' needs a TEXT");
            options.Inputtype = value;
        } else if (name == "name") {
            if (!takeValue(value))
                return UsageError("option '--name' needs a TEXT");
            options.Inputname = value;
        } else if (name == "date") {
            // The value is optional, so it is only taken after "=": "--date FOLDER" keeps FOLDER.
            int type = 2;
            if (inlineValue) {
                std::optional<int> picked = Pick(kDates, *inlineValue);
                if (!picked) {
                    return UsageError("option '--date' takes creation, access or write, not '" +
                                      *inlineValue + "'");
                }
                type = *picked;
            }
            options.Filedate = true;
            options.Filedatetype = type;
        } else if (name == "mark") {
            if (!takeValue(value))
                return UsageError("option '--mark' needs a value");
            std::optional<int> picked = Pick(kMarks, value);
            if (!picked) {
                return UsageError("option '--mark' takes brackets, angle, braces or none, not '" +
                                  value + "'");
            }
            options.Foldermark = *picked;
        } else if (name == "line-ends") {
            if (!takeValue(value))
                return UsageError("option '--line-ends' needs a value");
            std::optional<int> picked = Pick(kLineEnds, value);
            if (!picked)
                return UsageError("option '--line-ends' takes lf or crlf, not '" + value + "'");
            request.lineEnds = static_cast<LineEnds>(*picked);
        } else if (name == "threads") {
            if (!takeValue(value))
                return UsageError("option '--threads' needs a number");
            std::optional<int> threads = ParseThreads(value);
            if (!threads) {
                return UsageError("option '--threads' needs a whole number from 1 to " +
                                  std::to_string(CliRequest::kMaxThreads) + ", not '" + value +
                                  "'");
            }
            request.threads = *threads;
        } else if (name == "depth") {
            if (!takeValue(value))
                return UsageError("option '--depth' needs a number");
            std::optional<int> depth = ParseDepth(value);
            if (!depth) {
                return UsageError("option '--depth' needs a whole number of 1 or more, not '" +
                                  value + "'");
            }
            options.Depth = *depth;
        } else if (name == "exclude") {
            if (!takeValue(value))
                return UsageError("option '--exclude' needs PATTERNS");
            // Each --exclude adds its patterns to the ones before.
            options.Exclude = options.Exclude.empty() ? value : options.Exclude + ";" + value;
        } else if (name == "sort") {
            if (!takeValue(value))
                return UsageError("option '--sort' needs a value");
            std::optional<int> picked = Pick(kSorts, value);
            if (!picked) {
                return UsageError("option '--sort' takes name, size, time or extension, not '" +
                                  value + "'");
            }
            options.Sortorder = *picked;
        } else if (name == "format") {
            if (!takeValue(value))
                return UsageError("option '--format' needs a value");
            ListingFormat format = ListingFormat::Text;
            if (!ListingFormatOfWord(value, format)) {
                return UsageError(
                    "option '--format' takes text, html, json, markdown or csv, not '" + value +
                    "'");
            }
            options.Format = static_cast<int>(format);
        } else if (name == "from") {
            if (!takeValue(value) || value.empty())
                return UsageError("option '--from' needs a FILE");
            request.from = value;
        } else if (name == "picture") {
            if (!takeValue(value))
                return UsageError("option '--picture' needs a FILE");
            pictureGiven = true;
            request.picture = value;
        } else if (name == "dpi") {
            if (!takeValue(value))
                return UsageError("option '--dpi' needs a number");
            std::optional<double> dpi = ParseDpi(value);
            if (!dpi)
                return UsageError("option '--dpi' needs a positive number, not '" + value + "'");
            dpiGiven = true;
            request.dpi = *dpi;
        } else {
            return UsageError("unknown option '" + arg + "'");
        }
    }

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
    if (dpiGiven)
        return UsageError("--dpi goes with --picture");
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
    if (folders.size() > 1)
        return UsageError("more than one FOLDER given");
    options.Folder = folders.front();
    options.File = request.ToStandardOutput() ? std::string() : request.output;
    request.action = CliAction::Run;
    return request;
}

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
            return request.ToStandardOutput() ? "\n" : "\r\n";
        case ListingFormat::Csv:
            return "\r\n";
        case ListingFormat::Html:
        case ListingFormat::Json:
        case ListingFormat::Markdown:
            break;
    }
    return "\n";
}

std::string UsageLine() {
    return "Usage: vellicor-cli [OPTIONS] FOLDER";
}

std::string VersionText() {
    return "vellicor-cli (Vellicor) " VELLICOR_VERSION_TEXT
           "\n"
           "Copyright (C) 2026 The Vellicor developers\n"
           "License GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>: free software, "
           "with NO WARRANTY.\n";
}

std::string UsageText() {
    return UsageLine() +
           "\n"
           "  or:  vellicor-cli [OPTIONS] --from FILE\n"
           "  or:  vellicor-cli --picture FILE [--dpi N]\n"
           "Writes the folder tree of FOLDER as a listing, drawn as a tree.\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE       the results file (standard output when absent or \"-\")\n"
           "  --media, --image, --document, --program\n"
           "                          list the files of these types\n"
           "  --other-types TEXT      other extensions, such as txt;doc;exe\n"
           "  --name TEXT             file name patterns, separated by ';'\n"
           "  --whole-word            whole words only\n"
           "  --case-sensitive        case sensitive names\n"
           "  --size                  show file sizes\n"
           "  --date[=creation|access|write]\n"
           "                          show a file time (write when no kind is given)\n"
           "  --mark=brackets|angle|braces|none\n"
           "                          the folder mark (brackets by default)\n"
           "  --folder-info           include folder info details\n"
           "  --web-folders           include web files folders\n"
           "  --exclude-empty         exclude a folder if no wanted file\n"
           "  --exclude-readonly      exclude read-only files and folders\n"
           "  --include-system        include system files and folders\n"
           "  --include-hidden        include hidden files and folders\n"
           "  --top-level             list the top folder's subfolders without their content\n"
           "  --folders-only          only extract subfolder names\n"
           "  --threads N             threads reading the folders (1: one at a time;\n"
           "                          chosen by itself when absent)\n"
           "  --depth N               list N levels below the folder (1: as --top-level)\n"
           "  --exclude PATTERNS      leave out entries whose name matches a pattern (*, ?,\n"
           "                          [...]; separated by ';'; case as --case-sensitive);\n"
           "                          a folder goes with everything under it\n"
           "  --gitignore             leave out what git ignores, and .git folders, inside a\n"
           "                          git working tree (libgit2 is needed: without it the\n"
           "                          run stops before writing anything, status 1)\n"
           "  --sort=name|size|time|extension\n"
           "                          the order within each folder, subfolders first (name by\n"
           "                          default; size sorts folders by total with --folder-info;\n"
           "                          time is the --date kind, write time without it)\n"
           "  --reverse               the reverse order\n"
           "  --format=text|html|json|markdown|csv\n"
           "                          the format of the results: the listing drawn as a tree\n"
           "                          (text, the default), a web page, JSON, a Markdown list or\n"
           "                          CSV rows; every format lists the same entries\n"
           "  --csv-raw               CSV names byte for byte, for programs (by default a\n"
           "                          path a spreadsheet would take for a formula gets a\n"
           "                          leading ')\n"
           "  --line-ends=lf|crlf     how lines end (by default CR LF for text in a results\n"
           "                          file and for CSV, LF for the rest and for text on\n"
           "                          standard output)\n"
           "  --from FILE             list the snapshot FILE in place of FOLDER: an ncdu\n"
           "                          export (ncdu -e -o FILE, gdu -o FILE) or a listing of\n"
           "                          --format=json, gzip-compressed or not; an option the\n"
           "                          snapshot has no data for is refused (status 1)\n"
           "  --picture FILE          draw the text file FILE into FILE.jpg instead\n"
           "  --dpi N                 the picture's dots per inch (96 by default)\n"
           "  -q, --quiet             no progress line and no notices on standard error\n"
           "  -h, --help              show this help\n"
           "  --version               show the version\n"
           "  --                      end of the options: what follows is FOLDER\n"
           "\n"
           "Exit status:\n"
           "  0 done, 1 wrong input, 2 the results could not be saved, 3 listed, but some\n"
           "  folders could not be read (each is named on standard error),\n"
           "  128 + the signal number when interrupted during the walk (the listing so far\n"
           "  is saved).\n";
}

}  // namespace vellicor::cli
