// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The structured formats of a listing: JSON for programs, an HTML page, a Markdown list, CSV
// rows and ncdu's JSON export. Each writer takes the walker's entries as they are settled and
// writes its document line by line to a sink while the walk goes on, so no document is ever held
// whole; a stopped run still ends as a complete document. Every line goes out through a LineSink,
// which ends it with CR LF like every text file of the program.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "listing/entry_stream.h"
#include "run/listing_format.h"
#include "run/result_list.h"
#include "run/run_options.h"
#include "run/run_state.h"

namespace vellicor {

// A listing format's writer: it takes the walk's events between the document's start and end.
class ListingWriter : public WalkEvents {
  public:
    // The document's start: the generator, when it was made, the top folder and the options.
    // The options are also read later, entry by entry, as the walk reads them; with
    // `optionsFixed` they cannot change during the run.
    virtual void Begin(const RunOptions& options, RunState& state, bool optionsFixed,
                       std::int64_t madeSeconds) = 0;
    // The document's end, after the top folder has closed (or when nothing was listed).
    virtual void End(bool stopped) = 0;
    // What the walk left out, told just before End. The end says it (the classic listing's last
    // footer line, a summary in the other formats) when anything was, under folder info, in a
    // run that leaves entries out by name or counts disk usage; a listing with the classic
    // choices alone ends as it always has.
    void SetLeftOut(const LeftOutCounts& counts) { leftOut_ = counts; }

  protected:
    bool LeftOutShown(const RunOptions& options) const {
        return options.Folderinfo() && leftOut_.Any() &&
               (options.Diskusage() || options.Gitignore() || !options.Exclude().empty());
    }

    LeftOutCounts leftOut_;
};

// How a writer writes, beyond the run's options.
struct WriterChoices {
    // CSV names byte for byte, for programs: no leading "'" before a name that a spreadsheet
    // would take for a formula.
    bool csvRaw = false;
};

// The writer of a format: the classic text (TextListingWriter) or a structured one.
std::unique_ptr<ListingWriter> MakeListingWriter(ListingFormat format, LineSink& sink,
                                                 const WriterChoices& choices = {});

// Lines into a result list that keeps them all (the window keeps the whole document, as it
// keeps the classic listing).
class ResultListLines : public LineSink {
  public:
    explicit ResultListLines(ResultList& list) : list_(list) {}
    void WriteLine(std::string_view line) override { list_.Add(line); }
    const ResultList* KeptIn() const override { return &list_; }

  private:
    ResultList& list_;
};

// The pieces the writers are made of.
namespace format_text {

// Local times as text, the time zone's offset cached per quarter hour.
class LocalTimes {
  public:
    // "2008-08-01T09:05:07+02:00"; in UTC ("1900-01-01T00:00:00Z") where the zone's offset is
    // not whole minutes
    void AppendIso(std::string& out, std::int64_t seconds);
    // "2008-08-01 09:05:07"
    void AppendPlain(std::string& out, std::int64_t seconds);

  private:
    // The offset from UTC in seconds at `seconds`.
    std::int32_t OffsetAt(std::int64_t seconds);
    void AppendCivil(std::string& out, std::int64_t local, char separator);
    struct Slot {
        std::int64_t quarter = INT64_MIN;
        std::int32_t offset = 0;
    };
    std::array<Slot, 1024> slots_{};
};

// The length of the valid UTF-8 sequence that `text` starts with, 0 when it starts with none.
std::size_t Utf8SequenceLength(std::string_view text);
// A JSON string with its quotes; bytes that are not valid UTF-8 become U+FFFD. Gives whether
// the text was valid UTF-8.
bool AppendJsonString(std::string& out, std::string_view text);
// A JSON string as ncdu writes names: only '"', '\\', control bytes and DEL escaped, every
// other byte as it is (so a name that is not UTF-8 keeps its bytes).
void AppendNcduString(std::string& out, std::string_view text);
void AppendBase64(std::string& out, std::string_view bytes);
// Text for HTML content or a quoted attribute: & < > " ' as references, control bytes as "?",
// bytes that are not valid UTF-8 as U+FFFD.
void AppendHtmlText(std::string& out, std::string_view text);
// A Markdown code span holding the text exactly: a run of backticks longer than any in the
// text, padded with a blank where the text would otherwise lose or merge its edges; control
// bytes as "?", bytes that are not valid UTF-8 as U+FFFD.
void AppendMarkdownCode(std::string& out, std::string_view text);
// An RFC 4180 field: quoted when it holds a comma, a double quote, CR or LF; bytes unchanged.
// With `guard` the text is preceded by "'" inside the field.
void AppendCsvField(std::string& out, std::string_view text, bool guard = false);
bool CsvNeedsQuotes(std::string_view text);
// Whether a spreadsheet would read a field beginning as `text` does as a formula: it begins with
// "=", "+", "-", "@", a tab or a carriage return.
bool CsvNeedsGuard(std::string_view text);
void AppendDecimal(std::string& out, std::int64_t value);

}  // namespace format_text

}  // namespace vellicor
