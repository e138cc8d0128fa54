// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/compare_report.h"

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "listing/format_writers.h"
#include "listing/run_frame.h"
#include "listing/size_date_text.h"
#include "platform/local_time.h"
#include "run/run_state.h"

namespace vellicor::compare {

namespace {

void AppendCount(std::string& text, std::int64_t count, const char* sign, const char* one,
                 const char* many) {
    if (count == 0)
        return;
    if (!text.empty())
        text += ", ";
    text += sign;
    text += std::to_string(count);
    text += ' ';
    text += count == 1 ? one : many;
}

}  // namespace

std::string DeltaText(const Deltas& deltas) {
    std::string text;
    AppendCount(text, deltas.filesAdded, "+", "file", "files");
    AppendCount(text, deltas.filesRemoved, "-", "file", "files");
    AppendCount(text, deltas.foldersAdded, "+", "folder", "folders");
    AppendCount(text, deltas.foldersRemoved, "-", "folder", "folders");
    if (deltas.bytesGained != 0)
        text += (text.empty() ? "+" : ", +") + SizeText(deltas.bytesGained);
    if (deltas.bytesLost != 0)
        text += (text.empty() ? "-" : ", -") + SizeText(deltas.bytesLost);
    return text;
}

const char* ChangeWord(Change change) {
    switch (change) {
        case Change::Added:
            return "added";
        case Change::Removed:
            return "removed";
        case Change::Changed:
            return "changed";
        case Change::Moved:
            return "moved";
        case Change::None:
            break;
    }
    return "";
}

namespace {

constexpr const char* kGenerator = "Vellicor " VELLICOR_VERSION_TEXT;

// The tree in order, without recursion: each node opens, its children follow, it closes.
class ReportWriter {
  public:
    ReportWriter(LineSink& sink, const ReportFacts& facts, const Comparison& comparison)
        : sink_(sink), facts_(facts), comparison_(comparison) {}
    virtual ~ReportWriter() = default;

    void Write() {
        Begin();
        struct Visit {
            const ChangeNode* node;
            std::size_t next;
        };
        std::vector<Visit> stack;
        Open(*comparison_.root, 0, true);
        stack.push_back({comparison_.root.get(), 0});
        while (!stack.empty()) {
            Visit& visit = stack.back();
            const ChangeNode& node = *visit.node;
            if (visit.next == node.children.size()) {
                Close(node, static_cast<int>(stack.size()) - 1);
                stack.pop_back();
                continue;
            }
            const ChangeNode& child = *node.children[visit.next++];
            const bool last = visit.next == node.children.size();
            const int depth = static_cast<int>(stack.size());
            if (child.IsFolder() || !child.children.empty()) {
                Open(child, depth, last);
                stack.push_back({&child, 0});
            } else {
                Leaf(child, depth, last);
            }
        }
        End();
    }

  protected:
    virtual void Begin() = 0;
    virtual void Open(const ChangeNode& node, int depth, bool last) = 0;
    virtual void Leaf(const ChangeNode& node, int depth, bool last) = 0;
    virtual void Close(const ChangeNode& node, int depth) = 0;
    virtual void End() = 0;

    void Put(std::string_view text) { sink_.WriteLine(text); }
    void Flush() {
        sink_.WriteLine(line_);
        line_.clear();
    }

    LineSink& sink_;
    const ReportFacts& facts_;
    const Comparison& comparison_;
    std::string line_;
    format_text::LocalTimes times_;
};

char Marker(const ChangeNode& node) {
    switch (node.change) {
        case Change::Added:
            return '+';
        case Change::Removed:
            return '-';
        case Change::Changed:
            return '~';
        case Change::Moved:
            return '>';
        case Change::None:
            break;
    }
    return ' ';
}

// ---- The classic text -------------------------------------------------------------------------

class TextReport final : public ReportWriter {
  public:
    using ReportWriter::ReportWriter;

  private:
    void Begin() override {
        Put(HeaderLine1(platform::LocalTimeNow()));
        Put("Changes from " + facts_.oldName + " to " + facts_.newName);
        Put("");
        FolderMarks(facts_.foldermark, markOpen_, markClose_);
    }

    // The bars of the levels above, the entry's own step and its marker.
    void Prefix(const ChangeNode& node, int depth, bool last, bool folder) {
        line_ = columns_;
        if (depth > 0) {
            line_ += !folder && last ? "  *- " : "  |- ";
            line_ += Marker(node);
            line_ += ' ';
        }
    }

    void Open(const ChangeNode& node, int depth, bool last) override {
        Prefix(node, depth, last, true);
        line_ += markOpen_;
        line_ += node.name;
        line_ += markClose_;
        Details(node);
        const std::string deltas = DeltaText(node.deltas);
        if (!deltas.empty()) {
            line_ += "  (";
            line_ += deltas;
            line_ += ')';
        }
        Flush();
        if (depth > 0)
            columns_ += last ? "     " : "  |  ";
    }

    void Leaf(const ChangeNode& node, int depth, bool last) override {
        Prefix(node, depth, last, false);
        line_ += node.name;
        Details(node);
        Flush();
    }

    void Close(const ChangeNode&, int depth) override {
        if (depth > 0)
            columns_.resize(columns_.size() - 5);
    }

    void End() override {
        if (comparison_.Same())
            Put("No changes.");
        Put("");
        Put(comparison_.stopped ? kStopFooter : kEndFooter);
    }

    std::string Time(std::int64_t seconds) { return FileTimeText(platform::FileTime{seconds}); }

    // What the line says of the entry after its name.
    void Details(const ChangeNode& node) {
        const bool times = comparison_.timesCompared;
        switch (node.change) {
            case Change::None:
                return;
            case Change::Added:
            case Change::Removed: {
                if (node.IsFolder())
                    return;
                const bool old = node.change == Change::Removed;
                if (old ? node.hasOldSize : node.hasNewSize)
                    line_ += "  " + SizeText(old ? node.oldSize : node.newSize);
                if (times && (old ? node.hasOldTime : node.hasNewTime))
                    line_ += "  " + Time(old ? node.oldTime : node.newTime);
                return;
            }
            case Change::Moved:
                line_ += node.movedHere ? "  moved from " : "  moved to ";
                line_ += node.moved;
                return;
            case Change::Changed:
                break;
        }
        if (node.changedIn & kType) {
            line_ += node.oldFolder ? "  folder -> file" : "  file -> folder";
            return;
        }
        if (node.changedIn & kSize)
            line_ += "  " + SizeText(node.oldSize) + " -> " + SizeText(node.newSize);
        if (node.changedIn & kTime)
            line_ += "  " + Time(node.oldTime) + " -> " + Time(node.newTime);
        if (node.changedIn & kContent)
            line_ += "  content";
    }

    std::string columns_;
    std::string markOpen_, markClose_;
};

// ---- JSON -------------------------------------------------------------------------------------

class JsonReport final : public ReportWriter {
  public:
    using ReportWriter::ReportWriter;

  private:
    void Begin() override {
        Put("{");
        Put("  \"format\": \"vellicor-compare\",");
        Put("  \"version\": 1,");
        line_ = "  \"generator\": \"";
        line_ += kGenerator;
        line_ += "\",";
        Flush();
        line_ = "  \"made\": \"";
        times_.AppendIso(line_, facts_.madeSeconds);
        line_ += "\",";
        Flush();
        line_ = "  \"old\": ";
        format_text::AppendJsonString(line_, facts_.oldName);
        line_ += ',';
        Flush();
        line_ = "  \"new\": ";
        format_text::AppendJsonString(line_, facts_.newName);
        line_ += ',';
        Flush();
        line_ = "  \"times\": ";
        line_ += comparison_.timesCompared ? "true," : "false,";
        Flush();
        pending_ = "  \"tree\": ";
    }

    void Entry(const ChangeNode& node, int depth) {
        line_ = pending_;
        if (line_.empty())
            line_.assign(static_cast<std::size_t>(depth + 1) * 2, ' ');
        line_ += "{\"name\": ";
        if (!format_text::AppendJsonString(line_, node.name)) {
            line_ += ", \"name_base64\": \"";
            format_text::AppendBase64(line_, node.name);
            line_ += '"';
        }
        line_ += node.IsFolder() ? ", \"type\": \"folder\"" : ", \"type\": \"file\"";
        if (node.change != Change::None) {
            line_ += ", \"change\": \"";
            line_ += ChangeWord(node.change);
            line_ += '"';
        }
        if (node.change == Change::Changed) {
            line_ += ", \"changed\": [";
            const char* sep = "";
            for (auto [bit, word] : {std::pair{kSize, "size"},
                                     {kTime, "time"},
                                     {kType, "type"},
                                     {kContent, "content"}}) {
                if (node.changedIn & bit) {
                    line_ += sep;
                    line_ += '"';
                    line_ += word;
                    line_ += '"';
                    sep = ", ";
                }
            }
            line_ += ']';
        }
        if (node.change == Change::Moved) {
            line_ += node.movedHere ? ", \"from\": " : ", \"to\": ";
            format_text::AppendJsonString(line_, node.moved);
        }
        const bool there[2] = {
            node.change != Change::Added && !(node.movedHere),
            node.change != Change::Removed && !(node.change == Change::Moved && !node.movedHere)};
        if (node.change != Change::None) {
            for (int side = 0; side < 2; ++side) {
                if (!there[side])
                    continue;
                const bool old = side == 0;
                const bool folder = old ? node.oldFolder : node.newFolder;
                line_ += old ? ", \"old\": {\"type\": " : ", \"new\": {\"type\": ";
                line_ += folder ? "\"folder\"" : "\"file\"";
                if (!folder && (old ? node.hasOldSize : node.hasNewSize)) {
                    line_ += ", \"size\": ";
                    format_text::AppendDecimal(line_, old ? node.oldSize : node.newSize);
                }
                if (!folder && comparison_.timesCompared &&
                    (old ? node.hasOldTime : node.hasNewTime)) {
                    line_ += ", \"time\": \"";
                    times_.AppendIso(line_, old ? node.oldTime : node.newTime);
                    line_ += '"';
                }
                line_ += '}';
            }
        }
        if (!node.deltas.Empty() && (node.IsFolder() || !node.children.empty())) {
            const Deltas& d = node.deltas;
            line_ += ", \"deltas\": {\"files_added\": ";
            format_text::AppendDecimal(line_, d.filesAdded);
            line_ += ", \"files_removed\": ";
            format_text::AppendDecimal(line_, d.filesRemoved);
            line_ += ", \"folders_added\": ";
            format_text::AppendDecimal(line_, d.foldersAdded);
            line_ += ", \"folders_removed\": ";
            format_text::AppendDecimal(line_, d.foldersRemoved);
            line_ += ", \"bytes_gained\": ";
            format_text::AppendDecimal(line_, d.bytesGained);
            line_ += ", \"bytes_lost\": ";
            format_text::AppendDecimal(line_, d.bytesLost);
            line_ += '}';
        }
        pending_.clear();
    }

    void Open(const ChangeNode& node, int depth, bool) override {
        Entry(node, depth);
        if (node.children.empty()) {
            line_ += ", \"children\": []}";
            Hold();
            return;
        }
        line_ += ", \"children\": [";
        ReleaseLast(true);
        Flush();
    }

    void Leaf(const ChangeNode& node, int depth, bool) override {
        Entry(node, depth);
        line_ += '}';
        Hold();
    }

    void Close(const ChangeNode& node, int depth) override {
        if (node.children.empty())
            return;
        ReleaseLast(false);
        line_.assign(static_cast<std::size_t>(depth + 1) * 2, ' ');
        line_ += "]}";
        Hold();
    }

    // An entry's line waits for the next one, which tells whether it needs a comma.
    void Hold() {
        if (held_)
            Put(heldLine_ + ",");
        heldLine_ = std::move(line_);
        line_.clear();
        held_ = true;
    }
    void ReleaseLast(bool comma) {
        if (held_)
            Put(comma ? heldLine_ + "," : heldLine_);
        held_ = false;
    }

    void End() override {
        ReleaseLast(true);
        Put(comparison_.stopped ? "  \"stopped\": true" : "  \"stopped\": false");
        Put("}");
    }

    std::string pending_;
    std::string heldLine_;
    bool held_ = false;
};

// ---- HTML -------------------------------------------------------------------------------------

class HtmlReport final : public ReportWriter {
  public:
    using ReportWriter::ReportWriter;

  private:
    void Begin() override {
        Put("<!DOCTYPE html>");
        Put("<html lang=\"en\">");
        Put("<head>");
        Put("<meta charset=\"utf-8\">");
        Put("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
        line_ = "<meta name=\"generator\" content=\"";
        line_ += kGenerator;
        line_ += "\">";
        Flush();
        line_ = "<title>Changes in ";
        format_text::AppendHtmlText(line_, facts_.newName);
        line_ += " - Vellicor</title>";
        Flush();
        Put("<style>");
        Put("body{margin:0 auto;max-width:72rem;padding:1.5rem;font:14px/1.45 "
            "system-ui,sans-serif}");
        Put("summary,.file{display:flex;gap:1rem;padding:1px 4px}");
        Put("summary{cursor:pointer}.name{flex:1;overflow-wrap:anywhere;white-space:pre-wrap}");
        Put(".mark{width:1em;font-family:monospace}.added .mark{color:#188038}");
        Put(".removed .mark{color:#c5221f}.changed .mark{color:#b06000}.moved "
            ".mark{color:#0b57d0}");
        Put(".detail,.deltas{color:#5f6368}details details,details>.file{margin-left:1.25rem}");
        Put("</style>");
        Put("</head>");
        Put("<body>");
        Put("<header>");
        line_ = "<h1>Changes from <code>";
        format_text::AppendHtmlText(line_, facts_.oldName);
        line_ += "</code> to <code>";
        format_text::AppendHtmlText(line_, facts_.newName);
        line_ += "</code></h1>";
        Flush();
        line_ = "<p>Made by ";
        line_ += kGenerator;
        line_ += " on <time datetime=\"";
        times_.AppendIso(line_, facts_.madeSeconds);
        line_ += "\">";
        times_.AppendPlain(line_, facts_.madeSeconds);
        line_ += "</time></p>";
        Flush();
        Put("</header>");
        Put("<main>");
    }

    void Body(const ChangeNode& node) {
        line_ += "<span class=\"mark\">";
        if (node.change != Change::None)
            line_ += Marker(node) == '>' ? "&gt;" : std::string(1, Marker(node));
        line_ += "</span><span class=\"name\">";
        format_text::AppendHtmlText(line_, node.name);
        line_ += "</span>";
        std::string detail;
        if (node.change == Change::Moved)
            detail = (node.movedHere ? "moved from " : "moved to ") + node.moved;
        else if (node.change == Change::Changed && (node.changedIn & kType))
            detail = node.oldFolder ? "folder -> file" : "file -> folder";
        else if (node.change == Change::Changed && (node.changedIn & kSize))
            detail = SizeText(node.oldSize) + " -> " + SizeText(node.newSize);
        else if (node.change == Change::Changed && !(node.changedIn & kTime))
            detail = "content";
        else if (node.change == Change::Changed)
            detail = FileTimeText({node.oldTime}) + " -> " + FileTimeText({node.newTime});
        else if (!node.IsFolder() && node.change == Change::Added)
            detail = SizeText(node.newSize);
        else if (!node.IsFolder() && node.change == Change::Removed)
            detail = SizeText(node.oldSize);
        if (!detail.empty()) {
            line_ += "<span class=\"detail\">";
            format_text::AppendHtmlText(line_, detail);
            line_ += "</span>";
        }
        const std::string deltas = DeltaText(node.deltas);
        if ((node.IsFolder() || !node.children.empty()) && !deltas.empty()) {
            line_ += "<span class=\"deltas\">";
            format_text::AppendHtmlText(line_, deltas);
            line_ += "</span>";
        }
    }

    // A folder that holds changes is open; one added or removed whole is closed.
    void Open(const ChangeNode& node, int, bool) override {
        const bool whole = node.change == Change::Added || node.change == Change::Removed;
        line_ = whole ? "<details class=\"folder " : "<details open class=\"folder ";
        line_ += node.change == Change::None ? "held" : ChangeWord(node.change);
        line_ += "\"><summary>";
        Body(node);
        line_ += "</summary>";
        Flush();
    }

    void Leaf(const ChangeNode& node, int, bool) override {
        line_ = "<div class=\"file ";
        line_ += ChangeWord(node.change);
        line_ += "\">";
        Body(node);
        line_ += "</div>";
        Flush();
    }

    void Close(const ChangeNode&, int) override { Put("</details>"); }

    void End() override {
        if (comparison_.Same())
            Put("<p class=\"same\">No changes.</p>");
        Put("</main>");
        line_ = comparison_.stopped ? "<footer class=\"stopped\">" : "<footer class=\"end\">";
        line_ += comparison_.stopped ? kStopFooter : kEndFooter;
        line_ += "</footer>";
        Flush();
        Put("</body>");
        Put("</html>");
    }
};

// ---- Markdown ---------------------------------------------------------------------------------

class MarkdownReport final : public ReportWriter {
  public:
    using ReportWriter::ReportWriter;

  private:
    void Begin() override {
        line_ = "# Changes from ";
        format_text::AppendMarkdownCode(line_, facts_.oldName);
        line_ += " to ";
        format_text::AppendMarkdownCode(line_, facts_.newName);
        Flush();
        Put("");
        line_ = "Made by ";
        line_ += kGenerator;
        line_ += " on ";
        times_.AppendIso(line_, facts_.madeSeconds);
        line_ += ". Markers: + added, - removed, ~ changed, > moved.";
        Flush();
        Put("");
    }

    void Item(const ChangeNode& node, int depth, bool folder) {
        line_.assign(static_cast<std::size_t>(depth) * 2, ' ');
        line_ += "- ";
        if (node.change != Change::None) {
            line_ += node.change == Change::Added     ? "\\+ "
                     : node.change == Change::Removed ? "\\- "
                     : node.change == Change::Changed ? "~ "
                                                      : "\\> ";
        }
        if (folder)
            line_ += "**";
        format_text::AppendMarkdownCode(line_, node.name);
        if (folder)
            line_ += "**";
        if (node.change == Change::Moved) {
            line_ += node.movedHere ? " moved from " : " moved to ";
            format_text::AppendMarkdownCode(line_, node.moved);
        } else if (node.change == Change::Changed && (node.changedIn & kType)) {
            line_ += node.oldFolder ? " folder -> file" : " file -> folder";
        } else if (node.change == Change::Changed) {
            if (node.changedIn & kSize)
                line_ += " " + SizeText(node.oldSize) + " -> " + SizeText(node.newSize);
            if (node.changedIn & kTime)
                line_ += " " + FileTimeText({node.oldTime}) + " -> " + FileTimeText({node.newTime});
            if (node.changedIn & kContent)
                line_ += " content";
        } else if (!folder && node.change == Change::Added) {
            line_ += " " + SizeText(node.newSize);
        } else if (!folder && node.change == Change::Removed) {
            line_ += " " + SizeText(node.oldSize);
        }
        const std::string deltas = DeltaText(node.deltas);
        if (folder && !deltas.empty())
            line_ += " (" + deltas + ")";
        Flush();
    }

    void Open(const ChangeNode& node, int depth, bool) override { Item(node, depth, true); }
    void Leaf(const ChangeNode& node, int depth, bool) override { Item(node, depth, false); }
    void Close(const ChangeNode&, int) override {}
    void End() override {
        Put("");
        if (comparison_.Same()) {
            Put("No changes.");
            Put("");
        }
        Put(comparison_.stopped ? "**STOPPED by User**" : "**END**");
    }
};

// ---- CSV --------------------------------------------------------------------------------------

class CsvReport final : public ReportWriter {
  public:
    using ReportWriter::ReportWriter;

  private:
    void Begin() override {
        Put("change,path,kind,old size,new size,old time,new time,moved");
        path_.clear();
    }

    void Row(const ChangeNode& node) {
        if (node.change == Change::None)
            return;
        line_ = ChangeWord(node.change);
        line_ += ',';
        format_text::AppendCsvField(line_, path_,
                                    !facts_.csvRaw && format_text::CsvNeedsGuard(path_));
        line_ += node.IsFolder() ? ",folder," : ",file,";
        const bool hasOld =
            node.change != Change::Added && !(node.change == Change::Moved && node.movedHere);
        const bool hasNew =
            node.change != Change::Removed && !(node.change == Change::Moved && !node.movedHere);
        if (hasOld && node.hasOldSize && !node.oldFolder)
            format_text::AppendDecimal(line_, node.oldSize);
        line_ += ',';
        if (hasNew && node.hasNewSize && !node.newFolder)
            format_text::AppendDecimal(line_, node.newSize);
        line_ += ',';
        if (comparison_.timesCompared && hasOld && node.hasOldTime && !node.oldFolder)
            times_.AppendIso(line_, node.oldTime);
        line_ += ',';
        if (comparison_.timesCompared && hasNew && node.hasNewTime && !node.newFolder)
            times_.AppendIso(line_, node.newTime);
        line_ += ',';
        if (node.change == Change::Moved)
            format_text::AppendCsvField(line_, node.moved,
                                        !facts_.csvRaw && format_text::CsvNeedsGuard(node.moved));
        Flush();
    }

    void Enter(const ChangeNode& node, int depth) {
        marks_.resize(static_cast<std::size_t>(depth));
        marks_.push_back(path_.size());
        if (depth > 0) {
            if (depth > 1)
                path_ += '/';
            path_ += node.name;
        }
    }
    void Leave() {
        path_.resize(marks_.back());
        marks_.pop_back();
    }

    void Open(const ChangeNode& node, int depth, bool) override {
        Enter(node, depth);
        Row(node);
    }
    void Leaf(const ChangeNode& node, int depth, bool) override {
        Enter(node, depth);
        Row(node);
        Leave();
    }
    void Close(const ChangeNode&, int) override { Leave(); }
    void End() override {
        if (comparison_.stopped)
            Put(",,stopped,,,,,");
    }

    std::string path_;
    std::vector<std::size_t> marks_;
};

}  // namespace

void WriteReport(const Comparison& comparison, ListingFormat format, LineSink& sink,
                 const ReportFacts& facts) {
    std::unique_ptr<ReportWriter> writer;
    switch (format) {
        case ListingFormat::Text:
            writer = std::make_unique<TextReport>(sink, facts, comparison);
            break;
        case ListingFormat::Json:
            writer = std::make_unique<JsonReport>(sink, facts, comparison);
            break;
        case ListingFormat::Html:
            writer = std::make_unique<HtmlReport>(sink, facts, comparison);
            break;
        case ListingFormat::Markdown:
            writer = std::make_unique<MarkdownReport>(sink, facts, comparison);
            break;
        case ListingFormat::Csv:
            writer = std::make_unique<CsvReport>(sink, facts, comparison);
            break;
        case ListingFormat::Ncdu:
        case ListingFormat::Mtree:
            // Snapshot formats: the caller refuses them for a report.
            throw std::invalid_argument("a comparison has no snapshot form");
    }
    writer->Write();
}

}  // namespace vellicor::compare
