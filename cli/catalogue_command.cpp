// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/catalogue_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "catalogue/add_volume.h"
#include "catalogue/sqlite_store.h"
#include "catalogue/volume_source.h"
#include "cli/stop_signals.h"
#include "cli/terminal.h"
#include "listing/format_writers.h"
#include "platform/text.h"
#include "run/listing_format.h"
#include "run/results_file.h"
#include "run/run_options.h"

namespace vellicor::cli {

namespace {

using catalogue::CatalogueError;
using catalogue::EntryKind;

// Carries out the catalogue commands of the command line (add, list, remove, find) and opens a
// catalogued volume for an ordinary listing. RunCatalogueCommand picks the command, which opens
// the store in the mode it needs and returns the exit code; List and Find send their results
// through Output, while messages go through Complain. A CatalogueError from a command ends there
// as a message and code 1; code 2 stands for failed output and 3 for folders that could not be
// read. CatalogueListing instead keeps a loaded volume for the sources made from it.
void Complain(const std::string& message) {
    static const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::string text = "vellicor-cli: ";
    if (terminal)
        AppendTerminalSafe(text, message);
    else
        text += message;
    text += '\n';
    std::fputs(text.c_str(), stderr);
}

std::string CataloguePath(const CliRequest& request) {
    return request.catalogue.empty() ? catalogue::DefaultCataloguePath() : request.catalogue;
}

// Lines to standard output (escaped on a terminal) or to the results file, which appears
// whole at the end.
class Output {
  public:
    // One way out is used per object: with file_ set, the buffer and the terminal flag play no
    // part. The caller asks Problem before the first Line and has to call Finish at the end, as no
    // destructor writes out what is still buffered.
    explicit Output(const CliRequest& request)
        : lineEnd_(LineEndOf(request)), terminal_(::isatty(STDOUT_FILENO) == 1) {
        if (!request.ToStandardOutput())
            file_ = std::make_unique<StreamingResultsFile>(request.output, lineEnd_);
    }
    // Why the results file cannot be made; empty when it can.
    std::string Problem() const { return file_ && !file_->Ok() ? file_->Error() : std::string(); }
    void Line(std::string_view line) {
        if (file_) {
            file_->WriteLine(line);
            return;
        }
        if (terminal_)
            AppendTerminalSafe(buffer_, line);
        else
            buffer_.append(line);
        buffer_ += lineEnd_;
        // Lines are gathered up to 65536 bytes, so a long result does not cost one write per line.
        if (buffer_.size() >= (1u << 16))
            Drain();
    }
    // The reason the output failed, or empty.
    std::string Finish() {
        if (file_) {
            SaveOutcome outcome = file_->Commit();
            return outcome.ok ? std::string() : outcome.error;
        }
        Drain();
        return error_ != 0 ? std::strerror(error_) : std::string();
    }

  private:
    // Keeps the first error for Finish. After it nothing more is written, but the buffer is still
    // emptied, so it does not grow through the rest of the results.
    void Drain() {
        if (error_ == 0)
            error_ = WriteWhole(STDOUT_FILENO, buffer_);
        buffer_.clear();
    }
    std::string lineEnd_;
    bool terminal_;
    std::unique_ptr<StreamingResultsFile> file_;
    std::string buffer_;
    int error_ = 0;
};

const char* KindWord(EntryKind kind) {
    switch (kind) {
        case EntryKind::File:
            return "file";
        case EntryKind::Folder:
            return "folder";
        case EntryKind::Other:
            return "other";
    }
    return "";
}

// The extensions of the ticked type boxes and --other-types, lower-cased.
std::vector<std::string> TypesOf(const RunOptionValues& values) {
    const PlainRunOptions options(values);
    // A semicolon goes before each list, so that the last type of one does not run into the first
    // of the next.
    std::string lists;
    for (TypeBox box : kTypeBoxOrder) {
        if (options.TypeBoxTicked(box))
            lists += std::string(";") + TypeBoxDefaultList(box);
    }
    lists += ";" + values.Inputtype;
    std::vector<std::string> types;
    std::size_t start = 0;
    // ";jpg; .PNG" is cut into an empty piece, "jpg" and " .PNG", which gives "jpg" and "png".
    // After the last piece `start` is one past the end, and the loop stops.
    while (start <= lists.size()) {
        std::size_t semi = lists.find(';', start);
        if (semi == std::string::npos)
            semi = lists.size();
        std::string type = platform::Trim(std::string_view(lists).substr(start, semi - start));
        // Only one leading dot goes, so ".tar.gz" becomes "tar.gz".
        if (!type.empty() && type.front() == '.')
            type.erase(0, 1);
        if (!type.empty())
            types.push_back(platform::AnsiLowerCase(type));
        start = semi + 1;
    }
    return types;
}

int Add(const CliRequest& request, const std::string& path) {
    // Declared before `signals`, which is given its address, and so destroyed after it.
    std::atomic<bool> stop{false};
    StopSignals signals(&stop);
    const bool progress =
        ProgressWanted(request.quiet, ::isatty(STDERR_FILENO) == 1, std::getenv("TERM"));
    bool shown = false;
    catalogue::AddRequest add;
    add.target = request.options.Folder;
    add.label = request.label;
    add.options = request.options;
    add.threads = request.threads;
    add.stop = [&stop] { return stop.load(); };
    if (progress) {
        add.progress = [&shown](std::uint64_t entries, const std::string&) {
            // The carriage return puts the new count over the one before, and ESC[K clears
            // whatever is left to the right of it.
            std::string text = "\r";
            text += std::to_string(entries);
            text += " entries\x1b[K";
            [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
            shown = true;
        };
    }
    std::unique_ptr<catalogue::CatalogueStore> store =
        catalogue::OpenSqliteCatalogue(path, catalogue::OpenMode::Create);
    const catalogue::AddOutcome outcome = catalogue::AddVolume(*store, add);
    // Clears the count so that the messages below start on an empty line; the 4 bytes are the
    // carriage return, ESC, [ and K.
    if (shown) {
        [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, "\r\x1b[K", 4);
    }
    if (outcome.stopped) {
        Complain("stopped: nothing was added to the catalogue");
        // The shell's convention for a run ended by a signal: SIGINT, number 2, gives 130.
        return 128 + StopSignals::Signal();
    }
    const catalogue::VolumeInfo& info = outcome.info;
    if (!request.quiet) {
        Complain("added \"" + info.label + "\": " + std::to_string(info.files) + " files, " +
                 std::to_string(info.folders) + " folders, " + std::to_string(info.bytes) +
                 " bytes");
    }
    if (outcome.foldersNotRead > 0) {
        // Being quiet drops the message but not the exit code, so a script still learns that
        // content is missing.
        if (!request.quiet)
            Complain(std::to_string(outcome.foldersNotRead) +
                     " folders could not be read; they are kept without their content");
        return 3;
    }
    return 0;
}

int List(const CliRequest& request, const std::string& path) {
    // Opened before the output, so a catalogue that cannot be read ends the command before a
    // results file is begun.
    std::unique_ptr<catalogue::CatalogueStore> store =
        catalogue::OpenSqliteCatalogue(path, catalogue::OpenMode::Read);
    Output out(request);
    if (const std::string problem = out.Problem(); !problem.empty()) {
        Complain("Fail to save the results! " + problem);
        return 2;
    }
    format_text::LocalTimes times;
    for (const catalogue::VolumeInfo& v : store->Volumes()) {
        std::string line = v.label + ": " + v.source + "  " + std::to_string(v.files) + " files  " +
                           std::to_string(v.folders) + " folders  " + std::to_string(v.bytes) +
                           " bytes  read ";
        times.AppendPlain(line, v.readAt);
        if (v.fsSize && v.fsFree) {
            line += "  disk " + std::to_string(*v.fsSize) + " bytes, " + std::to_string(*v.fsFree) +
                    " free";
        }
        out.Line(line);
    }
    if (const std::string failed = out.Finish(); !failed.empty()) {
        Complain("Fail to save the results! " + failed);
        return 2;
    }
    return 0;
}

int Remove(const CliRequest& request, const std::string& path) {
    std::unique_ptr<catalogue::CatalogueStore> store =
        catalogue::OpenSqliteCatalogue(path, catalogue::OpenMode::Change);
    if (!store->RemoveVolume(request.label)) {
        Complain("no volume is labelled \"" + request.label + "\"");
        return 1;
    }
    return 0;
}

int Find(const CliRequest& request, const std::string& path) {
    // The format and the bounds are checked before the catalogue is opened, so a mistyped date or
    // size is reported even when the catalogue is missing.
    const ListingFormat format = ListingFormatOf(request.options.Format);
    if (format != ListingFormat::Text && format != ListingFormat::Json &&
        format != ListingFormat::Csv) {
        Complain("--find writes text, JSON or CSV (--format=text|json|csv)");
        return 1;
    }
    catalogue::FindQuery query;
    query.patterns = request.pattern;
    query.wholeWord = request.options.Wholeword;
    query.caseSensitive = request.options.Case;
    query.types = TypesOf(request.options);
    query.volume = request.volume;
    // Ties an option to its text and to the place in the query it fills. `value` is a reference,
    // so setting it through the const `b` below writes to `query` itself.
    struct Bound {
        const char* option;
        const std::string& text;
        std::optional<std::int64_t>& value;
        bool date;
    };
    for (const Bound& b : {Bound{"--larger", request.larger, query.larger, false},
                           Bound{"--under", request.smaller, query.smaller, false},
                           Bound{"--newer", request.newer, query.newer, true},
                           Bound{"--older", request.older, query.older, true}}) {
        if (b.text.empty())
            continue;
        b.value = b.date ? ParseLocalDate(b.text) : ParseByteCount(b.text);
        if (!b.value) {
            Complain(std::string("option '") + b.option + "' needs " +
                     (b.date ? "a date as YYYY-MM-DD[ HH:MM[:SS]]"
                             : "a byte count such as 4096 or 10M") +
                     ", not '" + b.text + "'");
            return 1;
        }
    }
    std::unique_ptr<catalogue::CatalogueStore> store =
        catalogue::OpenSqliteCatalogue(path, catalogue::OpenMode::Read);

    Output out(request);
    if (const std::string problem = out.Problem(); !problem.empty()) {
        Complain("Fail to save the results! " + problem);
        return 2;
    }
    format_text::LocalTimes times;
    if (format == ListingFormat::Json) {
        out.Line("{\"format\": \"vellicor-find\", \"version\": 1, \"results\": [");
    } else if (format == ListingFormat::Csv) {
        out.Line("volume,path,kind,size,time");
    }
    // The entries are written as they are found. A JSON result waits for the next one, which
    // tells whether a comma follows it.
    std::string line, held;
    bool holding = false;
    store->FindEach(query, [&](const catalogue::FoundView& f) {
        line.clear();
        switch (format) {
            case ListingFormat::Json: {
                line += "{\"volume\": ";
                format_text::AppendJsonString(line, f.volume);
                line += ", \"path\": ";
                // When AppendJsonString returns false, the path's own bytes follow in base64, so
                // that a reader does not have to rely on the string alone.
                if (!format_text::AppendJsonString(line, f.path)) {
                    line += ", \"path_bytes\": \"";
                    format_text::AppendBase64(line, f.path);
                    line += '"';
                }
                line += ", \"kind\": \"";
                line += KindWord(f.kind);
                line += "\", \"size\": ";
                // An unknown size is null rather than 0, which is a size a file can have. The time
                // below is treated the same way.
                if (f.size)
                    format_text::AppendDecimal(line, *f.size);
                else
                    line += "null";
                line += ", \"time\": ";
                if (f.write) {
                    line += '"';
                    times.AppendIso(line, *f.write);
                    line += '"';
                } else {
                    line += "null";
                }
                line += '}';
                // Of three results, the first is written with its comma when the second comes, the
                // second when the third comes, and the third after the search without one. With no
                // results the list is opened and closed empty.
                if (holding) {
                    held += ',';
                    out.Line(held);
                }
                // The swap hands the text over without copying it; `line` gets the older buffer,
                // which the next result clears and fills again.
                held.swap(line);
                holding = true;
                return true;
            }
            case ListingFormat::Csv:
                // Unless csvRaw is set, volume and path are each tested for the guard on their
                // own, so one may get it and the other not.
                format_text::AppendCsvField(
                    line, f.volume, !request.csvRaw && format_text::CsvNeedsGuard(f.volume));
                line += ',';
                format_text::AppendCsvField(line, f.path,
                                            !request.csvRaw && format_text::CsvNeedsGuard(f.path));
                line += ',';
                line += KindWord(f.kind);
                line += ',';
                // An unknown size or time leaves its field empty, but the comma stays, so that a
                // row keeps its five fields.
                if (f.size)
                    format_text::AppendDecimal(line, *f.size);
                line += ',';
                if (f.write)
                    times.AppendIso(line, *f.write);
                break;
            default:
                line += f.volume;
                line += ": ";
                line += f.path;
                // The slash tells a folder from a file. Below, a dash takes the place of a missing
                // size or time, so the parts of a line stay countable.
                if (f.kind == EntryKind::Folder)
                    line += '/';
                line += "  ";
                if (f.size)
                    format_text::AppendDecimal(line, *f.size);
                else
                    line += '-';
                line += "  ";
                if (f.write)
                    times.AppendPlain(line, *f.write);
                else
                    line += '-';
                break;
        }
        out.Line(line);
        return true;
    });
    if (holding)
        out.Line(held);
    if (format == ListingFormat::Json)
        out.Line("]}");
    if (const std::string failed = out.Finish(); !failed.empty()) {
        Complain("Fail to save the results! " + failed);
        return 2;
    }
    return 0;
}

}  // namespace

// Reads digits and at most one letter after them, k, m, g or t in either case, as powers of 1024:
// "10M" is 10 shifted left by 20, which is 10485760. Empty text, a sign, a space, "M" alone and
// "10MB" give nullopt.
std::optional<std::int64_t> ParseByteCount(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    std::size_t digits = 0;
    std::int64_t value = 0;
    constexpr std::int64_t kMost = INT64_MAX / 10;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        if (value > kMost)
            return std::nullopt;
        value = value * 10 + (text[digits] - '0');
        ++digits;
    }
    if (digits == 0 || digits + 1 < text.size())
        return std::nullopt;
    int shift = 0;
    if (digits < text.size()) {
        switch (text[digits]) {
            case 'k':
            case 'K':
                shift = 10;
                break;
            case 'm':
            case 'M':
                shift = 20;
                break;
            case 'g':
            case 'G':
                shift = 30;
                break;
            case 't':
            case 'T':
                shift = 40;
                break;
            default:
                return std::nullopt;
        }
    }
    // Checked before the shift, which would otherwise push bits out. For t the limit is INT64_MAX
    // >> 40, or 8388607, so "8388607T" passes and "8388608T" does not.
    if (value > (INT64_MAX >> shift))
        return std::nullopt;
    return value << shift;
}

// Reads a local date with an optional time and gives it as seconds of time_t. Parts not given stay
// 0, so a date alone means its midnight.
std::optional<std::int64_t> ParseLocalDate(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char separator = ' ';
    int used = 0;
    // %n stores how far the scan came and does not count as a field. YYYY-MM-DD gives 3 fields and
    // a `used` of 10, with HH:MM 6 and 16, with :SS 7 and 19; 4 or 5 fields mean a time that
    // breaks off.
    const int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%n%c%2d:%2d%n:%2d%n", &year, &month,
                                   &day, &used, &separator, &hour, &minute, &used, &second, &used);
    // Comparing `used` with the length turns down text left over at the end, such as a lone colon
    // after the minutes.
    const bool shape = (fields == 3 || fields == 6 || fields == 7) &&
                       static_cast<std::size_t>(used) == text.size() &&
                       (fields == 3 || separator == ' ' || separator == 'T');
    // The lower bounds of the time matter because %2d also takes a sign, as in -1. A day too large
    // for its month passes here and is left to mktime.
    if (!shape || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 60 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime work out whether daylight saving time applies at that moment.
    tm.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&tm);
    // mktime moves an impossible day into the next month: day 31 of a month with 30 days comes
    // back as day 1, which differs from `day` and is turned down.
    if (seconds == static_cast<std::time_t>(-1) || tm.tm_mday != day)
        return std::nullopt;
    return static_cast<std::int64_t>(seconds);
}

bool IsCatalogueSource(const std::string& from) {
    return catalogue::NamesCatalogueVolume(from);
}

// Hands out a listing only with its tree loaded, which MakeSource relies on when it dereferences
// tree_.
std::unique_ptr<CatalogueListing> CatalogueListing::Open(const CliRequest& request,
                                                         std::string& error) {
    auto listing = std::unique_ptr<CatalogueListing>(new CatalogueListing);
    listing->tree_ =
        catalogue::ReadVolumeFor(CataloguePath(request), request.from, request.options, error);
    if (!listing->tree_)
        return nullptr;
    return listing;
}

// The source refers to the tree this listing owns, so the listing has to outlive the sources made
// here.
std::unique_ptr<platform::FolderSource> CatalogueListing::MakeSource() const {
    return catalogue::MakeVolumeSource(*tree_);
}

int RunCatalogueCommand(const CliRequest& request) {
    const std::string path = CataloguePath(request);
    try {
        switch (request.catalogueCommand) {
            case CatalogueCommand::Add:
                return Add(request, path);
            case CatalogueCommand::List:
                return List(request, path);
            case CatalogueCommand::Remove:
                return Remove(request, path);
            case CatalogueCommand::Find:
                return Find(request, path);
            case CatalogueCommand::None:
                break;
        }
    } catch (const CatalogueError& e) {
        Complain(e.what());
        return 1;
    }
    return 1;
}

}  // namespace vellicor::cli
