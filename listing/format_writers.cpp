// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing/format_writers.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "listing/line_format.h"
#include "listing/mtree_writer.h"
#include "listing/run_frame.h"
#include "listing/size_date_text.h"
#include "listing/text_writer.h"

namespace vellicor {
namespace format_text {
namespace {

// The length of the valid UTF-8 sequence at the start of `p` (n bytes left), 0 when there is
// none.
std::size_t SequenceLength(const unsigned char* p, std::size_t n) {
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    auto cont = [&](std::size_t i, unsigned char low, unsigned char high) {
        return i < n && p[i] >= low && p[i] <= high;
    };
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1, 0x80, 0xBF) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = c == 0xED ? 0x9F : 0xBF;
        return cont(1, low, high) && cont(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned char low = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = c == 0xF4 ? 0x8F : 0xBF;
        return cont(1, low, high) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// What an ASCII byte becomes in each kind of text: nullptr keeps it.
using EscapeTable = std::array<const char*, 128>;

constexpr EscapeTable MakeJsonTable() {
    EscapeTable table{};
    constexpr const char* kControls[32] = {
        "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
        "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
        "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
        "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
    for (int i = 0; i < 32; ++i)
        table[i] = kControls[i];
    table['"'] = "\\\"";
    table['\\'] = "\\\\";
    return table;
}

constexpr EscapeTable MakeControlTable() {
    EscapeTable table{};
    for (int i = 0; i < 32; ++i)
        table[i] = "?";
    table[0x7F] = "?";
    return table;
}

constexpr EscapeTable MakeHtmlTable() {
    EscapeTable table = MakeControlTable();
    table['&'] = "&amp;";
    table['<'] = "&lt;";
    table['>'] = "&gt;";
    table['"'] = "&quot;";
    table['\''] = "&#39;";
    return table;
}

// ncdu's names: JSON's escapes, and DEL as \u007f too.
constexpr EscapeTable MakeNcduTable() {
    EscapeTable table = MakeJsonTable();
    table[0x7F] = "\\u007f";
    return table;
}

constexpr EscapeTable kJsonTable = MakeJsonTable();
constexpr EscapeTable kNcduTable = MakeNcduTable();
constexpr EscapeTable kHtmlTable = MakeHtmlTable();
constexpr EscapeTable kControlTable = MakeControlTable();

// Appends `text` with the table's escapes and U+FFFD for each byte that does not start a valid
// UTF-8 sequence; gives whether the text was valid UTF-8. Runs that need nothing are copied
// whole.
bool AppendEscaped(std::string& out, std::string_view text, const EscapeTable& table) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    bool valid = true;
    std::size_t run = 0;  // start of the bytes not yet copied
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (table[c] == nullptr) {
                ++i;
                continue;
            }
            out.append(text.data() + run, i - run);
            out.append(table[c]);
            run = ++i;
            continue;
        }
        const std::size_t length = SequenceLength(p + i, n - i);
        if (length != 0) {
            i += length;
            continue;
        }
        valid = false;
        out.append(text.data() + run, i - run);
        out.append(kReplacement);
        run = ++i;
    }
    out.append(text.data() + run, n - run);
    return valid;
}

void AppendTwo(std::string& out, unsigned value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

std::int32_t OffsetOf(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return 0;
    return static_cast<std::int32_t>(local.tm_gmtoff);
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text) {
    return text.empty()
               ? 0
               : SequenceLength(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

bool AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    const bool valid = AppendEscaped(out, text, kJsonTable);
    out += '"';
    return valid;
}

void AppendNcduString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80 && kNcduTable[c] != nullptr) {
            out.append(text.data() + run, i - run);
            out.append(kNcduTable[c]);
            run = i + 1;
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

void AppendBase64(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left == 1) {
        const unsigned v = p[i] << 16;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += "==";
    } else if (left == 2) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += '=';
    }
}

void AppendHtmlText(std::string& out, std::string_view text) {
    AppendEscaped(out, text, kHtmlTable);
}

void AppendMarkdownCode(std::string& out, std::string_view text) {
    std::size_t longest = 0;
    std::size_t run = 0;
    bool allBlanks = true;
    for (char c : text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
        allBlanks = allBlanks && c == ' ';
    }
    // A code span loses one blank at each edge when it has one at both; a backtick at an edge
    // would join the fence.
    const bool pad = !text.empty() && (text.front() == '`' || text.back() == '`' ||
                                       (text.front() == ' ' && text.back() == ' ' && !allBlanks));
    out.append(longest + 1, '`');
    if (pad)
        out += ' ';
    AppendEscaped(out, text, kControlTable);
    if (pad)
        out += ' ';
    out.append(longest + 1, '`');
}

bool CsvNeedsQuotes(std::string_view text) {
    for (char c : text) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

bool CsvNeedsGuard(std::string_view text) {
    if (text.empty())
        return false;
    switch (text.front()) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
            return true;
        default:
            return false;
    }
}

void AppendCsvField(std::string& out, std::string_view text, bool guard) {
    if (!CsvNeedsQuotes(text)) {
        if (guard)
            out += '\'';
        out.append(text);
        return;
    }
    out += '"';
    if (guard)
        out += '\'';
    std::size_t start = 0;
    for (std::size_t quote = text.find('"'); quote != std::string_view::npos;
         quote = text.find('"', start)) {
        out.append(text.substr(start, quote + 1 - start));
        out += '"';
        start = quote + 1;
    }
    out.append(text.substr(start));
    out += '"';
}

void AppendDecimal(std::string& out, std::int64_t value) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    const bool negative = value < 0;
    // Negated as unsigned, so the smallest value has its digits too.
    std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        *--p = '-';
    out.append(p, static_cast<std::size_t>(end - p));
}

std::int32_t LocalTimes::OffsetAt(std::int64_t seconds) {
    // Time zones change their offset on whole quarter hours, so an offset that holds at both
    // ends of a quarter holds within it.
    const std::int64_t quarter = seconds >= 0 ? seconds / 900 : (seconds - 899) / 900;
    Slot& slot = slots_[static_cast<std::size_t>(quarter) & (slots_.size() - 1)];
    if (slot.quarter == quarter)
        return slot.offset;
    const std::int32_t first = OffsetOf(quarter * 900);
    const std::int32_t last = OffsetOf(quarter * 900 + 899);
    if (first != last)
        return OffsetOf(seconds);
    slot.quarter = quarter;
    slot.offset = first;
    return first;
}

void LocalTimes::AppendCivil(std::string& out, std::int64_t local, char separator) {
    std::int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const auto second = static_cast<unsigned>(local - days * 86400);
    // Days since 1970-01-01 to the civil date (proleptic Gregorian).
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2)
        ++year;
    if (year >= 0 && year <= 9999) {
        AppendTwo(out, static_cast<unsigned>(year / 100));
        AppendTwo(out, static_cast<unsigned>(year % 100));
    } else {
        AppendDecimal(out, year);
    }
    out += '-';
    AppendTwo(out, month);
    out += '-';
    AppendTwo(out, day);
    out += separator;
    AppendTwo(out, second / 3600);
    out += ':';
    AppendTwo(out, second / 60 % 60);
    out += ':';
    AppendTwo(out, second % 60);
}

void LocalTimes::AppendIso(std::string& out, std::int64_t seconds) {
    const std::int32_t offset = OffsetAt(seconds);
    if (offset % 60 != 0) {
        // An old local mean time (such as +00:19:32): an offset of hours and minutes would be
        // wrong, so the time is given in UTC.
        AppendCivil(out, seconds, 'T');
        out += 'Z';
        return;
    }
    AppendCivil(out, seconds + offset, 'T');
    const unsigned magnitude = static_cast<unsigned>(offset < 0 ? -offset : offset);
    out += offset < 0 ? '-' : '+';
    AppendTwo(out, magnitude / 3600);
    out += ':';
    AppendTwo(out, magnitude / 60 % 60);
}

void LocalTimes::AppendPlain(std::string& out, std::int64_t seconds) {
    AppendCivil(out, seconds + OffsetAt(seconds), ' ');
}

}  // namespace format_text

namespace {

using format_text::AppendDecimal;

constexpr const char* kGenerator = "Vellicor " VELLICOR_VERSION_TEXT;

// The options of a run as the document records them, named as vellicor-cli names them.
struct OptionItem {
    enum class Kind { Flag, Number, Text, None } kind;
    const char* key;
    bool flag = false;
    std::int64_t number = 0;
    std::string text;
    // Whether the option differs from the classic listing's default (shown in the page and the
    // Markdown header).
    bool shown = false;
};

std::vector<OptionItem> DescribeOptions(const RunOptions& options) {
    std::vector<OptionItem> items;
    for (Option option : kListedOrder) {
        const OptionRow& row = RowOf(option);
        if (*row.document == '\0')
            continue;
        const char* key = row.document;
        switch (row.kind) {
            case OptionKind::CheckBox: {
                const bool ticked = options.Flag(option);
                if (row.cli == CliForm::Switch) {
                    // Ticked, it records the item of its list (the next row): the date's kind.
                    if (ticked) {
                        const OptionRow& detail =
                            kOptionTable[static_cast<std::size_t>(option) + 1];
                        items.push_back({OptionItem::Kind::Text, key, false, 0,
                                         ItemWord(detail, options.Index(detail.option)), true});
                    } else {
                        items.push_back({OptionItem::Kind::None, key, false, 0, {}, false});
                    }
                    break;
                }
                // Recorded as the command line says it: --include-hidden is the box unticked.
                const bool value = ticked == row.sense;
                items.push_back({OptionItem::Kind::Flag, key, value, 0, {}, value});
                break;
            }
            case OptionKind::Text: {
                std::string value = options.Text(option);
                const bool shown = !value.empty();
                items.push_back({OptionItem::Kind::Text, key, false, 0, std::move(value), shown});
                break;
            }
            case OptionKind::Number: {
                const int number = std::max(options.Index(option), 0);
                items.push_back({OptionItem::Kind::Number, key, false, number, {}, number > 0});
                break;
            }
            case OptionKind::List: {
                const char* word = ItemWord(row, options.Index(option));
                const bool shown = word != ItemWord(row, -1);  // not the default item
                items.push_back({OptionItem::Kind::Text, key, false, 0, word, shown});
                break;
            }
        }
    }
    return items;
}

// What every structured writer has: the sink, the line being made, the time texts, and the
// entry stream made from the walk's events.
class WriterBase : public ListingWriter, protected EntryStream {
  public:
    explicit WriterBase(LineSink& sink) : sink_(sink) { line_.reserve(512); }

    void Begin(const RunOptions& options, RunState&, bool, std::int64_t madeSeconds) final {
        options_ = &options;
        hashWord_ = options.HashWord();
        held_.emplace(static_cast<EntryStream&>(*this), options);
        Start(options, madeSeconds);
    }
    void Walking(FolderTimes& times) final { held_->Walking(times); }
    void OpenFolder(const ListedEntry& folder, const FolderPlace& place) final {
        held_->OpenFolder(folder, place);
    }
    void FolderWanted(int depth) final { held_->FolderWanted(depth); }
    void ListFile(const ListedEntry& file) final { held_->ListFile(file); }
    void CloseFolder(const FolderInfo* info, bool kept) final { held_->CloseFolder(info, kept); }

  protected:
    // The document's start.
    virtual void Start(const RunOptions& options, std::int64_t madeSeconds) = 0;

    void Flush() {
        sink_.WriteLine(line_);
        line_.clear();
    }
    void Put(std::string_view line) {
        line_.assign(line);
        Flush();
    }

    LineSink& sink_;
    const RunOptions* options_ = nullptr;
    // The digest files show (its word names the JSON field and the CSV column), or nullptr.
    const char* hashWord_ = nullptr;
    std::string line_;
    format_text::LocalTimes times_;
    std::optional<HeldEntries> held_;
};

// ---- JSON -------------------------------------------------------------------------------------

// One node a line, indented by its depth. The line of the last node stays open until the next
// one shows whether a comma follows it.
class JsonWriter final : public WriterBase {
  public:
    using WriterBase::WriterBase;

    void Start(const RunOptions& options, std::int64_t madeSeconds) override {
        Put("{");
        Put("  \"format\": \"vellicor-listing\",");
        Put("  \"version\": 1,");
        line_ = "  \"generator\": \"";
        line_ += kGenerator;
        line_ += "\",";
        Flush();
        line_ = "  \"made\": \"";
        times_.AppendIso(line_, madeSeconds);
        line_ += "\",";
        Flush();
        line_ = "  \"folder\": ";
        Name(options.Folder(), "folder_bytes");
        line_ += ',';
        Flush();
        line_ = "  \"options\": {";
        bool first = true;
        for (const OptionItem& item : DescribeOptions(options)) {
            if (!first)
                line_ += ", ";
            first = false;
            format_text::AppendJsonString(line_, item.key);
            line_ += ": ";
            switch (item.kind) {
                case OptionItem::Kind::Flag:
                    line_ += item.flag ? "true" : "false";
                    break;
                case OptionItem::Kind::Number:
                    AppendDecimal(line_, item.number);
                    break;
                case OptionItem::Kind::Text:
                    format_text::AppendJsonString(line_, item.text);
                    break;
                case OptionItem::Kind::None:
                    line_ += "null";
                    break;
            }
        }
        line_ += "},";
        Flush();
    }

    void BeginFolder(const ListedEntry& folder) override {
        if (folder.depth == 0) {
            line_ = "  \"tree\": ";
            treeSeen_ = true;
        } else {
            NextItem(folder.depth);
        }
        Head(folder, "folder");
        line_ += ", \"children\": [";
        depth_ = folder.depth;
        afterItem_ = false;
    }

    void File(const ListedEntry& file) override {
        NextItem(file.depth);
        Head(file, "file");
        line_ += '}';
        afterItem_ = true;
    }

    void EndFolder(const FolderInfo* info) override {
        Flush();
        line_.append(2 + 2 * static_cast<std::size_t>(depth_), ' ');
        line_ += ']';
        if (info) {
            line_ += ", \"folders\": ";
            AppendDecimal(line_, info->folders);
            line_ += ", \"files\": ";
            AppendDecimal(line_, info->files);
            line_ += ", \"bytes\": ";
            AppendDecimal(line_, info->bytes);
        }
        line_ += '}';
        --depth_;
        afterItem_ = true;
    }

    void End(bool stopped) override {
        if (treeSeen_) {
            line_ += ',';
            Flush();
        } else {
            Put("  \"tree\": null,");
        }
        if (LeftOutShown(*options_)) {
            line_ = "  \"left_out\": {";
            const std::pair<const char*, std::int64_t> counts[] = {
                {"excluded_folders", leftOut_.excludedFolders},
                {"excluded_files", leftOut_.excludedFiles},
                {"gitignored_folders", leftOut_.ignoredFolders},
                {"gitignored_files", leftOut_.ignoredFiles},
                {"unreadable_folders", leftOut_.unreadFolders}};
            for (const auto& [key, count] : counts) {
                if (line_.back() != '{')
                    line_ += ", ";
                line_ += '"';
                line_ += key;
                line_ += "\": ";
                AppendDecimal(line_, count);
            }
            line_ += "},";
            Flush();
        }
        Put(stopped ? "  \"stopped\": true" : "  \"stopped\": false");
        Put("}");
    }

  private:
    void NextItem(int depth) {
        if (afterItem_)
            line_ += ',';
        Flush();
        line_.append(2 + 2 * static_cast<std::size_t>(depth), ' ');
    }
    // An entry object's opening: its name, its type and the facts asked for.
    void Head(const ListedEntry& entry, const char* type) {
        line_ += "{\"name\": ";
        Name(entry.name, "name_bytes");
        line_ += ", \"type\": \"";
        line_ += type;
        line_ += '"';
        Facts(entry);
    }
    // The name as a JSON string; a name that is not valid UTF-8 also keeps its bytes in base64.
    void Name(std::string_view name, const char* bytesKey) {
        if (!format_text::AppendJsonString(line_, name)) {
            line_ += ", \"";
            line_ += bytesKey;
            line_ += "\": \"";
            format_text::AppendBase64(line_, name);
            line_ += '"';
        }
    }
    void Facts(const ListedEntry& entry) {
        if (entry.hasSize) {
            line_ += ", \"size\": ";
            AppendDecimal(line_, entry.size);
        }
        if (entry.hasTime) {
            line_ += ", \"time\": \"";
            times_.AppendIso(line_, entry.time.seconds);
            line_ += '"';
        }
        if (!entry.digest.empty()) {
            line_ += ", \"";
            line_ += hashWord_;
            line_ += "\": \"";
            line_ += entry.digest;
            line_ += '"';
        }
    }

    int depth_ = 0;
    bool afterItem_ = false;
    bool treeSeen_ = false;
};

// ---- ncdu's export ----------------------------------------------------------------------------

// The JSON export that ncdu writes with -e and reads with -f (gdu reads it too): a folder is an
// array whose first element is its info object, an entry one line. Fields in ncdu's order, false
// flags and zero sizes left out; a device only where it differs from the folder's around it;
// names byte for byte. The times ncdu does not keep go in fields of their own, which ncdu and
// gdu pass over. A stopped run's folders that were never read are marked read_error, as ncdu
// marks a folder it could not read, so the file stays one both read.
class NcduWriter final : public WriterBase {
  public:
    using WriterBase::WriterBase;

    bool WantsRecords() const override { return true; }

    void Start(const RunOptions& options, std::int64_t madeSeconds) override {
        folder_ = options.Folder();
        line_ = "[1,2,{\"progname\":\"vellicor\",\"progver\":\"" VELLICOR_VERSION_TEXT
                "\",\"timestamp\":";
        AppendDecimal(line_, madeSeconds);
        line_ += "},";
        Flush();
    }

    void BeginFolder(const ListedEntry& folder) override {
        NextItem();
        line_ += '[';
        treeSeen_ = true;
        const std::uint64_t dev = Info(folder, true);
        devs_.push_back(dev);
    }

    void File(const ListedEntry& file) override {
        NextItem();
        Info(file, false);
    }

    void LeftOut(const LeftOutEntry& entry) override {
        NextItem();
        line_ += "{\"name\":";
        format_text::AppendNcduString(line_, entry.name);
        line_ += ",\"excluded\":\"pattern\"}";
    }

    void EndFolder(const FolderInfo*) override {
        line_ += ']';
        devs_.pop_back();
    }

    void End(bool) override {
        if (!treeSeen_) {
            // Nothing was listed: the top folder alone, so the file still has its tree.
            line_ = "[{\"name\":";
            format_text::AppendNcduString(line_, folder_);
            line_ += "}]";
        }
        line_ += ']';
        Flush();
    }

  private:
    // The line of the entry before stays open until the next shows that a comma follows it.
    void NextItem() {
        if (pending_) {
            line_ += ',';
            Flush();
        }
        pending_ = true;
    }

    void Number(const char* key, std::int64_t value) {
        line_ += key;
        AppendDecimal(line_, value);
    }

    // The entry's info object; gives its device (the one around it when it has none).
    std::uint64_t Info(const ListedEntry& entry, bool folder) {
        const std::uint64_t around = devs_.empty() ? 0 : devs_.back();
        line_ += "{\"name\":";
        format_text::AppendNcduString(line_, entry.name);
        const EntryRecord* r = entry.record;
        if (!r) {
            // A folder a stopped run passed by without reading.
            if (folder)
                line_ += ",\"read_error\":true";
            line_ += '}';
            return around;
        }
        using F = platform::InodeFacts;
        const platform::InodeFacts& n = r->inode;
        if (n.Has(F::Bytes) && n.bytes > 0)
            Number(",\"asize\":", n.bytes);
        if (n.Has(F::DiskBytes) && n.diskBytes > 0)
            Number(",\"dsize\":", n.diskBytes);
        std::uint64_t dev = around;
        if (n.Has(F::Dev) && (devs_.empty() || n.dev != around)) {
            dev = n.dev;
            line_ += ",\"dev\":";
            AppendUnsigned(dev);
        }
        if (n.Has(F::Uid))
            Number(",\"uid\":", n.uid);
        if (n.Has(F::Gid))
            Number(",\"gid\":", n.gid);
        if (n.Has(F::Mode))
            Number(",\"mode\":", n.mode);
        if (r->timesKnown)
            Number(",\"mtime\":", r->write.seconds);
        if (!folder && n.Has(F::Nlink) && n.nlink > 1) {
            line_ += ",\"ino\":";
            AppendUnsigned(n.ino);
            line_ += ",\"hlnkc\":true,\"nlink\":";
            AppendUnsigned(n.nlink);
        }
        if (folder ? entry.readError != 0 : n.known == 0)
            line_ += ",\"read_error\":true";
        if (r->system)
            line_ += ",\"notreg\":true";
        if (r->timesKnown) {
            Number(",\"vellicor_btime\":", r->creation.seconds);
            Number(",\"vellicor_atime\":", r->access.seconds);
        }
        if (!entry.digest.empty()) {
            line_ += ",\"vellicor_";
            line_ += hashWord_;
            line_ += "\":\"";
            line_ += entry.digest;
            line_ += '"';
        }
        line_ += '}';
        return dev;
    }

    void AppendUnsigned(std::uint64_t value) {
        char digits[24];
        char* end = digits + sizeof digits;
        char* p = end;
        do {
            *--p = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        line_.append(p, end);
    }

    std::string folder_;
    std::vector<std::uint64_t> devs_;  // of the open folders
    bool pending_ = false;
    bool treeSeen_ = false;
};

// ---- HTML -------------------------------------------------------------------------------------

constexpr const char* kHtmlStyle[] = {
    "<style>",
    ":root{color-scheme:light dark;--bg:#fff;--fg:#1d1d1f;--muted:#5f6368;--line:#e3e3e6;"
    "--folder:#0b57d0;--hover:#f1f4f9}",
    "@media (prefers-color-scheme:dark){:root{--bg:#17181a;--fg:#e6e6e6;--muted:#a0a4aa;"
    "--line:#33363a;--folder:#8ab4f8;--hover:#22252a}}",
    "body{margin:0 auto;max-width:72rem;padding:1.5rem;background:var(--bg);color:var(--fg);"
    "font:14px/1.45 system-ui,-apple-system,'Segoe UI',Roboto,'DejaVu Sans',sans-serif}",
    "header h1{font-size:1.3rem;margin:0 0 .3rem;overflow-wrap:anywhere}",
    "header p,header ul{color:var(--muted);margin:.2rem 0}",
    "header ul{padding-left:1.2rem}",
    "main{border-top:1px solid var(--line);margin-top:1rem;padding-top:.5rem}",
    "summary,.file,.info{display:flex;gap:1rem;padding:1px 4px;border-radius:3px}",
    "summary:hover,.file:hover{background:var(--hover)}",
    "summary{cursor:pointer;list-style:none}",
    "summary::-webkit-details-marker{display:none}",
    ".folder>summary .name{color:var(--folder);font-weight:600}",
    "summary>.name::before,.file>.name::before{content:'';display:inline-block;width:1.1em;"
    "color:var(--muted);font-weight:400}",
    "summary>.name::before{content:'\\25B8'}",
    "details[open]>summary>.name::before{content:'\\25BE'}",
    ".name{flex:1;min-width:0;overflow-wrap:anywhere;white-space:pre-wrap}",
    ".size{width:6.5rem;text-align:right;font-variant-numeric:tabular-nums}",
    ".time{width:10.5rem;text-align:right;font-variant-numeric:tabular-nums;color:var(--muted)}",
    ".hash{font-family:monospace;color:var(--muted);overflow-wrap:anywhere}",
    ".info{color:var(--muted);font-style:italic}",
    "details details,details>.file,details>.info{margin-left:1.25rem}",
    // An open section's rows are laid out only when they come near the screen.
    "details details,details>.file{content-visibility:auto;contain-intrinsic-size:auto 1.45em}",
    "footer{border-top:1px solid var(--line);margin-top:.5rem;padding-top:.5rem;"
    "color:var(--muted)}",
    // On paper every folder shows its content, closed or not.
    "@media print{:root{--bg:#fff;--fg:#000;--muted:#444;--folder:#000;--line:#999}"
    "body{max-width:none;padding:0;font-size:10pt}"
    "summary,.file,.info{break-inside:avoid}summary:hover,.file:hover{background:none}"
    "details::details-content{content-visibility:visible;display:block}"
    "details details,details>.file{content-visibility:visible}"
    "summary>.name::before,details[open]>summary>.name::before{content:''}}",
    "</style>",
};

// Each entry one line: a folder opens a <details> with its line as <summary>, a file is a row;
// the rows' size and time columns line up at the right.
class HtmlWriter final : public WriterBase {
  public:
    using WriterBase::WriterBase;

    void Start(const RunOptions& options, std::int64_t madeSeconds) override {
        const std::string folder = options.Folder();
        Put("<!DOCTYPE html>");
        Put("<html lang=\"en\">");
        Put("<head>");
        Put("<meta charset=\"utf-8\">");
        Put("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
        line_ = "<meta name=\"generator\" content=\"";
        line_ += kGenerator;
        line_ += "\">";
        Flush();
        line_ = "<title>";
        format_text::AppendHtmlText(line_, folder);
        line_ += " - Vellicor</title>";
        Flush();
        for (const char* style : kHtmlStyle)
            Put(style);
        Put("</head>");
        Put("<body>");
        Put("<header>");
        line_ = "<h1>";
        format_text::AppendHtmlText(line_, folder);
        line_ += "</h1>";
        Flush();
        line_ = "<p>Made by ";
        line_ += kGenerator;
        line_ += " on <time datetime=\"";
        times_.AppendIso(line_, madeSeconds);
        line_ += "\">";
        times_.AppendPlain(line_, madeSeconds);
        line_ += "</time></p>";
        Flush();
        line_ = "<ul class=\"options\"><li>";
        format_text::AppendHtmlText(line_, HeaderLine2(options));
        line_ += "</li>";
        for (const OptionItem& item : DescribeOptions(options)) {
            if (!item.shown)
                continue;
            line_ += "<li><code>--";
            line_ += item.key;
            if (item.kind == OptionItem::Kind::Text) {
                line_ += '=';
                format_text::AppendHtmlText(line_, item.text);
            } else if (item.kind == OptionItem::Kind::Number) {
                line_ += '=';
                AppendDecimal(line_, item.number);
            }
            line_ += "</code></li>";
        }
        line_ += "</ul>";
        Flush();
        Put("</header>");
        Put("<main>");
    }

    void BeginFolder(const ListedEntry& folder) override {
        // Only the top folder starts open: a closed section costs the browser no layout, so a
        // large page shows at once, and each folder opens on a click.
        line_ = folder.depth == 0 ? "<details class=\"folder\" open><summary><span class=\"name\">"
                                  : "<details class=\"folder\"><summary><span class=\"name\">";
        format_text::AppendHtmlText(line_, folder.name);
        line_ += "</span>";
        Columns(folder);
        line_ += "</summary>";
        Flush();
    }

    void File(const ListedEntry& file) override {
        line_ = "<div class=\"file\"><span class=\"name\">";
        format_text::AppendHtmlText(line_, file.name);
        line_ += "</span>";
        Columns(file);
        line_ += "</div>";
        Flush();
    }

    void EndFolder(const FolderInfo* info) override {
        if (info) {
            line_ = "<div class=\"info\">";
            line_ += FolderInfoText(info->folders, info->files, info->bytes);
            line_ += "</div></details>";
            Flush();
        } else {
            Put("</details>");
        }
    }

    void End(bool stopped) override {
        Put("</main>");
        line_ = stopped ? "<footer class=\"stopped\">" : "<footer class=\"end\">";
        line_ += stopped ? kStopFooter : kEndFooter;
        line_ += "</footer>";
        Flush();
        if (LeftOutShown(*options_)) {
            line_ = "<footer class=\"left-out\">";
            line_ += LeftOutText(leftOut_);
            line_ += "</footer>";
            Flush();
        }
        Put("</body>");
        Put("</html>");
    }

  private:
    void Columns(const ListedEntry& entry) {
        if (entry.hasSize) {
            line_ += "<span class=\"size\">";
            line_ += SizeText(entry.size);
            line_ += "</span>";
        }
        if (entry.hasTime) {
            line_ += "<span class=\"time\">";
            times_.AppendPlain(line_, entry.time.seconds);
            line_ += "</span>";
        }
        if (!entry.digest.empty()) {
            line_ += "<span class=\"hash\">";
            line_ += entry.digest;
            line_ += "</span>";
        }
    }
};

// ---- Markdown ---------------------------------------------------------------------------------

// A nested bullet list, two blanks a level: folders in bold, every name in a code span.
class MarkdownWriter final : public WriterBase {
  public:
    using WriterBase::WriterBase;

    void Start(const RunOptions& options, std::int64_t madeSeconds) override {
        line_ = "# Vellicor listing of ";
        format_text::AppendMarkdownCode(line_, options.Folder());
        Flush();
        Put("");
        line_ = "Made by ";
        line_ += kGenerator;
        line_ += " on ";
        times_.AppendIso(line_, madeSeconds);
        line_ += ". ";
        format_text::AppendMarkdownCode(line_, HeaderLine2(options));
        bool any = false;
        for (const OptionItem& item : DescribeOptions(options)) {
            if (!item.shown)
                continue;
            line_ += any ? ", " : ". Options: ";
            any = true;
            std::string option = "--";
            option += item.key;
            if (item.kind == OptionItem::Kind::Text) {
                option += '=';
                option += item.text;
            } else if (item.kind == OptionItem::Kind::Number) {
                option += '=';
                AppendDecimal(option, item.number);
            }
            format_text::AppendMarkdownCode(line_, option);
        }
        line_ += '.';
        Flush();
        Put("");
    }

    void BeginFolder(const ListedEntry& folder) override {
        Bullet(folder.depth);
        line_ += "**";
        format_text::AppendMarkdownCode(line_, folder.name);
        line_ += "**";
        Facts(folder);
        Flush();
        depth_ = folder.depth;
    }

    void File(const ListedEntry& file) override {
        Bullet(file.depth);
        format_text::AppendMarkdownCode(line_, file.name);
        Facts(file);
        Flush();
    }

    void EndFolder(const FolderInfo* info) override {
        if (info) {
            Bullet(depth_ + 1);
            line_ += FolderInfoText(info->folders, info->files, info->bytes);
            Flush();
        }
        --depth_;
    }

    void End(bool stopped) override {
        Put("");
        Put(stopped ? "**STOPPED by User**" : "**END**");
        if (LeftOutShown(*options_)) {
            Put("");
            Put(LeftOutText(leftOut_));
        }
    }

  private:
    void Bullet(int depth) {
        line_.append(2 * static_cast<std::size_t>(depth), ' ');
        line_ += "- ";
    }
    void Facts(const ListedEntry& entry) {
        if (entry.hasSize) {
            line_ += ' ';
            line_ += SizeText(entry.size);
        }
        if (entry.hasTime) {
            line_ += ' ';
            times_.AppendPlain(line_, entry.time.seconds);
        }
        if (!entry.digest.empty()) {
            line_ += " `";
            line_ += entry.digest;
            line_ += '`';
        }
    }

    int depth_ = 0;
};

// ---- CSV --------------------------------------------------------------------------------------

// RFC 4180: a header row, then one row per entry with its path from the top folder ("." for the
// top folder itself). With folder info a folder's row follows its content, when its counts and
// total are known, and rows of the kinds "excluded", "gitignored" and "unreadable" end the
// table when the run says what it left out (ListingWriter::SetLeftOut); a stopped run ends with a
// row whose kind is "stopped". A path that a spreadsheet would take for a formula gets a leading
// "'" (the usual safe form of CSV for spreadsheets), unless the names are asked for byte for byte.
class CsvWriter final : public WriterBase {
  public:
    CsvWriter(LineSink& sink, bool raw) : WriterBase(sink), raw_(raw) {}

    void Start(const RunOptions& options, std::int64_t madeSeconds) override {
        static_cast<void>(madeSeconds);
        size_ = options.Filesize();
        time_ = options.Filedate();
        info_ = options.Folderinfo();
        line_ = "path,kind";
        if (size_)
            line_ += ",size";
        if (time_)
            line_ += ",time";
        if (hashWord_) {
            line_ += ',';
            line_ += hashWord_;
        }
        if (info_)
            line_ += ",folders,files,bytes";
        Flush();
    }

    void BeginFolder(const ListedEntry& folder) override {
        folders_.push_back({path_.size(), pathQuoted_, folder.hasTime, folder.time.seconds});
        if (folder.depth > 0) {
            if (!path_.empty())
                path_ += '/';
            path_ += folder.name;
            pathQuoted_ = pathQuoted_ || format_text::CsvNeedsQuotes(folder.name);
        }
        if (!info_)
            FolderRow(folders_.back(), nullptr);
    }

    void File(const ListedEntry& file) override {
        const bool guard = !raw_ && format_text::CsvNeedsGuard(path_.empty() ? file.name : path_);
        if (path_.empty()) {
            format_text::AppendCsvField(line_, file.name, guard);
        } else if (!pathQuoted_ && !guard && !format_text::CsvNeedsQuotes(file.name)) {
            line_ += path_;
            line_ += '/';
            line_ += file.name;
        } else {
            std::string path = path_;
            path += '/';
            path += file.name;
            format_text::AppendCsvField(line_, path, guard);
        }
        line_ += ",file";
        if (size_) {
            line_ += ',';
            if (file.hasSize)
                AppendDecimal(line_, file.size);
        }
        if (time_) {
            line_ += ',';
            if (file.hasTime)
                times_.AppendIso(line_, file.time.seconds);
        }
        if (hashWord_) {
            line_ += ',';
            line_ += file.digest;
        }
        if (info_)
            line_ += ",,,";
        Flush();
    }

    void EndFolder(const FolderInfo* info) override {
        if (info_)
            FolderRow(folders_.back(), info);
        path_.resize(folders_.back().pathLength);
        pathQuoted_ = folders_.back().pathQuoted;
        folders_.pop_back();
    }

    // Under folder info, a row for each reason entries were left out, with the folders and files
    // it left out in their columns. A stopped run ends with a row of its own, so a program sees
    // that the rows (and the totals of the folders open at the stop) are not the whole tree.
    void End(bool stopped) override {
        if (info_ && LeftOutShown(*options_)) {
            SummaryRow("excluded", leftOut_.excludedFolders, leftOut_.excludedFiles);
            SummaryRow("gitignored", leftOut_.ignoredFolders, leftOut_.ignoredFiles);
            SummaryRow("unreadable", leftOut_.unreadFolders, 0);
        }
        if (!stopped)
            return;
        line_ += ",stopped";
        if (size_)
            line_ += ',';
        if (time_)
            line_ += ',';
        if (hashWord_)
            line_ += ',';
        if (info_)
            line_ += ",,,";
        Flush();
    }

  private:
    void SummaryRow(const char* kind, std::int64_t folders, std::int64_t files) {
        if (folders == 0 && files == 0)
            return;
        line_ += ',';
        line_ += kind;
        if (size_)
            line_ += ',';
        if (time_)
            line_ += ',';
        if (hashWord_)
            line_ += ',';
        line_ += ',';
        AppendDecimal(line_, folders);
        line_ += ',';
        AppendDecimal(line_, files);
        line_ += ',';
        Flush();
    }

    struct OpenFolder {
        std::size_t pathLength;
        bool pathQuoted;
        bool hasTime;
        std::int64_t time;
    };

    void FolderRow(const OpenFolder& folder, const FolderInfo* info) {
        if (path_.empty()) {
            line_ += '.';
        } else {
            format_text::AppendCsvField(line_, path_, !raw_ && format_text::CsvNeedsGuard(path_));
        }
        line_ += ",folder";
        if (size_)
            line_ += ',';
        if (time_) {
            line_ += ',';
            if (folder.hasTime)
                times_.AppendIso(line_, folder.time);
        }
        if (hashWord_)
            line_ += ',';
        if (info_) {
            line_ += ',';
            if (info) {
                AppendDecimal(line_, info->folders);
                line_ += ',';
                AppendDecimal(line_, info->files);
                line_ += ',';
                AppendDecimal(line_, info->bytes);
            } else {
                line_ += ",,";
            }
        }
        Flush();
    }

    bool raw_;
    bool size_ = false;
    bool time_ = false;
    bool info_ = false;
    std::string path_;         // the open folder's path from the top folder
    bool pathQuoted_ = false;  // path_ needs quotes in a field
    std::vector<OpenFolder> folders_;
};

}  // namespace

std::unique_ptr<ListingWriter> MakeListingWriter(ListingFormat format, LineSink& sink,
                                                 const WriterChoices& choices) {
    switch (format) {
        case ListingFormat::Text:
            return std::make_unique<TextListingWriter>(&sink);
        case ListingFormat::Html:
            return std::make_unique<HtmlWriter>(sink);
        case ListingFormat::Json:
            return std::make_unique<JsonWriter>(sink);
        case ListingFormat::Markdown:
            return std::make_unique<MarkdownWriter>(sink);
        case ListingFormat::Csv:
            return std::make_unique<CsvWriter>(sink, choices.csvRaw);
        case ListingFormat::Ncdu:
            return std::make_unique<NcduWriter>(sink);
        case ListingFormat::Mtree:
            return MakeMtreeWriter(sink);
    }
    return std::make_unique<TextListingWriter>(&sink);
}

}  // namespace vellicor
