// SPDX-License-Identifier: GPL-3.0-or-later
#include "duplicates/duplicates_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "listing/run_frame.h"
#include "platform/local_time.h"

namespace vellicor {
namespace {

using format_text::AppendDecimal;

constexpr const char* kGenerator = "Vellicor " VELLICOR_VERSION_TEXT;

// The walk's files and folders: paths from the top folder, each file's folder, each folder's
// parent (folders in the order the walk begins them, so a parent comes before its children).
struct WalkedTree {
    std::string top;
    struct Folder {
        std::string path;
        int parent = -1;
    };
    std::vector<Folder> folders;
    std::vector<int> fileFolder;  // per candidate
};

std::vector<FolderTwin> TwinsOf(const DuplicatesFound& found, const WalkedTree& tree) {
    const std::size_t n = tree.folders.size();
    // A file's content: its group (by file, so every link to a grouped file has it), "empty",
    // or none when no other file has it, which makes its folders unique.
    std::unordered_map<hash::FileKey, std::size_t, hash::FileKeyHash> groupOf;
    for (std::size_t g = 0; g < found.report.groups.size(); ++g)
        for (std::size_t f : found.report.groups[g].files)
            groupOf[{found.files[f].device, found.files[f].inode}] = g;
    std::vector<bool> unique(n, false), hasFile(n, false);
    std::vector<std::vector<std::string>> parts(n);
    for (std::size_t f = 0; f < found.files.size(); ++f) {
        const int folder = tree.fileFolder[f];
        if (folder < 0)
            continue;
        const hash::DuplicateCandidate& c = found.files[f];
        const std::string_view name = std::string_view(c.path).substr(
            c.path.rfind('/') == std::string::npos ? 0 : c.path.rfind('/') + 1);
        std::string id;
        if (c.size == 0) {
            id = "empty";
        } else if (auto it = groupOf.find({c.device, c.inode}); it != groupOf.end()) {
            id = "g" + std::to_string(it->second);
        } else {
            unique[static_cast<std::size_t>(folder)] = true;
            continue;
        }
        hasFile[static_cast<std::size_t>(folder)] = true;
        parts[static_cast<std::size_t>(folder)].push_back("F" + std::string(name) + '\0' + id);
    }
    for (const hash::UnreadFile& u : found.report.unread)
        if (tree.fileFolder[u.file] >= 0)
            unique[static_cast<std::size_t>(tree.fileFolder[u.file])] = true;
    // Children come after their parents: from the last folder back, each folder's signature is
    // whole when its parent takes it.
    std::vector<std::string> signature(n);
    auto hasher = hash::MakeHasher(hash::HashKind::Xxh128);
    for (std::size_t i = n; i-- > 0;) {
        if (!unique[i] && hasFile[i]) {
            std::sort(parts[i].begin(), parts[i].end());
            hasher->Reset();
            for (const std::string& p : parts[i]) {
                hasher->Update(p.data(), p.size());
                hasher->Update("\n", 1);
            }
            signature[i] = hasher->HexDigest();
        }
        const int parent = tree.folders[i].parent;
        if (parent < 0)
            continue;
        const auto p = static_cast<std::size_t>(parent);
        if (unique[i]) {
            unique[p] = true;
        } else if (!signature[i].empty()) {
            const std::string& path = tree.folders[i].path;
            const std::string name = path.substr(path.rfind('/') + 1);
            parts[p].push_back("D" + name + '\0' + signature[i]);
            hasFile[p] = true;
        }
    }
    std::map<std::string, std::vector<std::size_t>> bySignature;
    for (std::size_t i = 0; i < n; ++i)
        if (!unique[i] && !signature[i].empty())
            bySignature[signature[i]].push_back(i);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (const auto& [sig, members] : bySignature) {
        if (members.size() < 2)
            continue;
        // Twins whose parents are twins as well (different folders with one signature) are
        // told by their parents' line.
        bool implied = true;
        std::string parentSignature;
        std::set<int> parents;
        for (std::size_t m : members) {
            const int parent = tree.folders[m].parent;
            if (parent < 0 || !parents.insert(parent).second ||
                unique[static_cast<std::size_t>(parent)] ||
                signature[static_cast<std::size_t>(parent)].empty() ||
                (!parentSignature.empty() &&
                 parentSignature != signature[static_cast<std::size_t>(parent)])) {
                implied = false;
                break;
            }
            parentSignature = signature[static_cast<std::size_t>(parent)];
        }
        if (implied)
            continue;
        for (std::size_t k = 1; k < members.size(); ++k)
            pairs.emplace_back(members[0], members[k]);
    }
    std::sort(pairs.begin(), pairs.end());
    std::vector<FolderTwin> twins;
    for (const auto& [a, b] : pairs)
        twins.push_back({tree.folders[a].path, tree.folders[b].path});
    return twins;
}

class DuplicatesWriter final : public ListingWriter, private EntryStream {
  public:
    DuplicatesWriter(ListingFormat format, LineSink& sink, const DuplicateChoices& choices)
        : format_(format), sink_(sink), choices_(choices) {}

    void Begin(const RunOptions& options, RunState& state, bool,
               std::int64_t madeSeconds) override {
        held_.emplace(static_cast<EntryStream&>(*this), options);
        state_ = &state;
        made_ = madeSeconds;
    }
    void Walking(FolderTimes& times) override { held_->Walking(times); }
    void OpenFolder(const ListedEntry& folder, const FolderPlace& place) override {
        held_->OpenFolder(folder, place);
    }
    void FolderWanted(int depth) override { held_->FolderWanted(depth); }
    void ListFile(const ListedEntry& file) override { held_->ListFile(file); }
    void CloseFolder(const FolderInfo* info, bool kept) override { held_->CloseFolder(info, kept); }

    void End(bool stopped) override {
        if (!stopped && !tree_.top.empty()) {
            hash::DuplicateOptions options;
            options.kind = choices_.kind;
            options.threads = choices_.threads;
            RunState* state = state_;
            options.stop = [state] { return state->StopRequested.load(); };
            found_.report = hash::FindDuplicates(found_.files, options);
            stopped = found_.report.stopped;
            if (!stopped)
                found_.folders = TwinsOf(found_, tree_);
        }
        Write(stopped);
    }

  private:
    // ---- The walk's files ----
    void BeginFolder(const ListedEntry& folder) override {
        if (folder.depth == 0) {
            tree_.top = std::string(folder.name);
            open_.assign(1, static_cast<int>(tree_.folders.size()));
            tree_.folders.push_back({"", -1});
            return;
        }
        const int parent = open_.back();
        const std::string& above = tree_.folders[static_cast<std::size_t>(parent)].path;
        open_.push_back(static_cast<int>(tree_.folders.size()));
        tree_.folders.push_back(
            {above.empty() ? std::string(folder.name) : above + "/" + std::string(folder.name),
             parent});
    }
    void File(const ListedEntry& file) override {
        const int folder = open_.empty() ? -1 : open_.back();
        const std::string& above =
            folder < 0 ? std::string() : tree_.folders[static_cast<std::size_t>(folder)].path;
        std::string path =
            above.empty() ? std::string(file.name) : above + "/" + std::string(file.name);
        // The listing follows links, so a link to a file stands for the file it names.
        struct stat st {};
        const std::string full = tree_.top + "/" + path;
        if (::stat(full.c_str(), &st) != 0) {
            found_.notStatted.push_back(path + ": " + std::strerror(errno));
            return;
        }
        if (!S_ISREG(st.st_mode))
            return;  // devices, FIFOs and sockets are never read
        found_.files.push_back({full, static_cast<std::uint64_t>(st.st_size),
                                static_cast<std::uint64_t>(st.st_dev),
                                static_cast<std::uint64_t>(st.st_ino)});
        tree_.fileFolder.push_back(folder);
    }
    void EndFolder(const FolderInfo*) override {
        if (!open_.empty())
            open_.pop_back();
    }

    // ---- The report ----
    // A file's path from the top folder.
    std::string_view Rel(const std::string& full) const {
        return std::string_view(full).substr(tree_.top.size() + 1);
    }
    void Line() {
        sink_.WriteLine(line_);
        line_.clear();
    }
    std::uint64_t Wasted() const {
        std::uint64_t wasted = 0;
        for (const hash::DuplicateGroup& g : found_.report.groups)
            wasted += g.Wasted();
        return wasted;
    }
    // Every unread file: those that vanished before the search, then those it could not read.
    std::vector<std::pair<std::string, std::string>> Unread() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const std::string& s : found_.notStatted) {
            const std::size_t colon = s.rfind(": ");
            out.emplace_back(s.substr(0, colon), s.substr(colon + 2));
        }
        for (const hash::UnreadFile& u : found_.report.unread)
            out.emplace_back(Rel(found_.files[u.file].path), u.reason);
        return out;
    }

    void Write(bool stopped) {
        switch (format_) {
            case ListingFormat::Json:
                WriteJson(stopped);
                break;
            case ListingFormat::Csv:
                WriteCsv(stopped);
                break;
            case ListingFormat::Html:
                WriteHtml(stopped);
                break;
            case ListingFormat::Markdown:
                WriteMarkdown(stopped);
                break;
            default:
                WriteText(stopped);
                break;
        }
    }

    const char* KindWord() const { return hash::InfoOf(choices_.kind).word; }

    void WriteText(bool stopped) {
        line_ = HeaderLine1(platform::LocalTimeNow());
        Line();
        const auto& groups = found_.report.groups;
        line_ = "Duplicate files in " + tree_.top + " (" + KindWord() + "): ";
        AppendDecimal(line_, static_cast<std::int64_t>(groups.size()));
        line_ += groups.size() == 1 ? " group, " : " groups, ";
        AppendDecimal(line_, static_cast<std::int64_t>(Wasted()));
        line_ += " bytes wasted";
        Line();
        for (const hash::DuplicateGroup& g : groups) {
            Line();
            AppendDecimal(line_, static_cast<std::int64_t>(g.files.size()));
            line_ += " files of ";
            AppendDecimal(line_, static_cast<std::int64_t>(g.size));
            line_ += " bytes, ";
            AppendDecimal(line_, static_cast<std::int64_t>(g.Wasted()));
            line_ += " bytes wasted, ";
            line_ += KindWord();
            line_ += ' ';
            line_ += g.hex;
            Line();
            for (std::size_t k = 0; k < g.files.size(); ++k) {
                line_ = k + 1 < g.files.size() ? "|-- " : "`-- ";
                AppendPlain(Rel(found_.files[g.files[k]].path));
                Line();
            }
        }
        if (!found_.folders.empty()) {
            Line();
            line_ = "Folders whose whole content is duplicated:";
            Line();
            for (const FolderTwin& t : found_.folders) {
                line_ = "  ";
                AppendPlain(t.folder);
                line_ += " is duplicated by ";
                AppendPlain(t.twin);
                Line();
            }
        }
        const auto unread = Unread();
        if (!unread.empty()) {
            Line();
            line_ = "Not read:";
            Line();
            for (const auto& [path, reason] : unread) {
                line_ = "  ";
                AppendPlain(path);
                line_ += ": " + reason;
                Line();
            }
        }
        Line();
        line_ = stopped ? kStopFooter : kEndFooter;
        Line();
    }
    // A path on a text line: control bytes (a newline in a name) as "?", so each path keeps
    // its one line.
    void AppendPlain(std::string_view text) {
        for (char c : text)
            line_ += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    }

    void JsonPath(std::string_view path) {
        if (!format_text::AppendJsonString(line_, path)) {
            // Not UTF-8: the string has U+FFFD in its place; the bytes follow in base64.
            line_.pop_back();
            line_ += "\", \"path_bytes\": \"";
            format_text::AppendBase64(line_, path);
            line_ += '"';
        }
    }
    void WriteJson(bool stopped) {
        line_ = "{";
        Line();
        line_ = "  \"format\": \"vellicor-duplicates\",";
        Line();
        line_ = "  \"version\": 1,";
        Line();
        line_ = std::string("  \"generator\": \"") + kGenerator + "\",";
        Line();
        line_ = "  \"made\": \"";
        times_.AppendIso(line_, made_);
        line_ += "\",";
        Line();
        line_ = "  \"top\": ";
        format_text::AppendJsonString(line_, tree_.top);
        line_ += ',';
        Line();
        line_ = std::string("  \"hash\": \"") + KindWord() + "\",";
        Line();
        line_ = "  \"wasted\": ";
        AppendDecimal(line_, static_cast<std::int64_t>(Wasted()));
        line_ += ',';
        Line();
        line_ = "  \"groups\": [";
        const auto& groups = found_.report.groups;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            Line();
            const hash::DuplicateGroup& g = groups[i];
            line_ = "    {\"size\": ";
            AppendDecimal(line_, static_cast<std::int64_t>(g.size));
            line_ += ", \"wasted\": ";
            AppendDecimal(line_, static_cast<std::int64_t>(g.Wasted()));
            line_ += ", \"hash\": \"" + g.hex + "\", \"files\": [";
            for (std::size_t k = 0; k < g.files.size(); ++k) {
                line_ += k ? ", {\"path\": " : "{\"path\": ";
                JsonPath(Rel(found_.files[g.files[k]].path));
                line_ += '}';
            }
            line_ += i + 1 < groups.size() ? "]}," : "]}";
        }
        if (!groups.empty()) {
            Line();
            line_ = "  ";
        }
        line_ += "],";
        Line();
        line_ = "  \"folders\": [";
        for (std::size_t i = 0; i < found_.folders.size(); ++i) {
            Line();
            line_ = "    {\"folder\": ";
            JsonPath(found_.folders[i].folder);
            line_ += ", \"duplicate\": ";
            JsonPath(found_.folders[i].twin);
            line_ += i + 1 < found_.folders.size() ? "}," : "}";
        }
        if (!found_.folders.empty()) {
            Line();
            line_ = "  ";
        }
        line_ += "],";
        Line();
        line_ = "  \"unread\": [";
        const auto unread = Unread();
        for (std::size_t i = 0; i < unread.size(); ++i) {
            Line();
            line_ = "    {\"path\": ";
            JsonPath(unread[i].first);
            line_ += ", \"reason\": ";
            format_text::AppendJsonString(line_, unread[i].second);
            line_ += i + 1 < unread.size() ? "}," : "}";
        }
        if (!unread.empty()) {
            Line();
            line_ = "  ";
        }
        line_ += "],";
        Line();
        line_ = std::string("  \"stopped\": ") + (stopped ? "true" : "false");
        Line();
        line_ = "}";
        Line();
    }

    void CsvPath(std::string_view path) {
        format_text::AppendCsvField(line_, path,
                                    !choices_.csvRaw && format_text::CsvNeedsGuard(path));
    }
    // One row per file of a group, then one per twin folder (group empty, kind "folder"),
    // then one per unread file (kind "unread"); a stopped search ends with a row saying so.
    void WriteCsv(bool stopped) {
        line_ = "group,size,hash,kind,path,duplicate_of";
        Line();
        const auto& groups = found_.report.groups;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            for (std::size_t f : groups[i].files) {
                AppendDecimal(line_, static_cast<std::int64_t>(i + 1));
                line_ += ',';
                AppendDecimal(line_, static_cast<std::int64_t>(groups[i].size));
                line_ += ',' + groups[i].hex + ",file,";
                CsvPath(Rel(found_.files[f].path));
                line_ += ',';
                Line();
            }
        }
        for (const FolderTwin& t : found_.folders) {
            line_ = ",,,folder,";
            CsvPath(t.twin);
            line_ += ',';
            CsvPath(t.folder);
            Line();
        }
        for (const auto& [path, reason] : Unread()) {
            line_ = ",,,unread,";
            CsvPath(path);
            line_ += ',';
            Line();
        }
        if (stopped) {
            line_ = ",,,stopped,,";
            Line();
        }
    }

    void WriteMarkdown(bool stopped) {
        line_ = "# Duplicate files in ";
        format_text::AppendMarkdownCode(line_, tree_.top);
        Line();
        Line();
        const auto& groups = found_.report.groups;
        line_ = std::string("Hash: ") + KindWord() + "; ";
        AppendDecimal(line_, static_cast<std::int64_t>(groups.size()));
        line_ += groups.size() == 1 ? " group, " : " groups, ";
        AppendDecimal(line_, static_cast<std::int64_t>(Wasted()));
        line_ += " bytes wasted.";
        Line();
        for (const hash::DuplicateGroup& g : groups) {
            Line();
            line_ = "## ";
            AppendDecimal(line_, static_cast<std::int64_t>(g.files.size()));
            line_ += " files of ";
            AppendDecimal(line_, static_cast<std::int64_t>(g.size));
            line_ += " bytes (";
            AppendDecimal(line_, static_cast<std::int64_t>(g.Wasted()));
            line_ += " bytes wasted), `" + g.hex + "`";
            Line();
            Line();
            for (std::size_t f : g.files) {
                line_ = "- ";
                format_text::AppendMarkdownCode(line_, Rel(found_.files[f].path));
                Line();
            }
        }
        if (!found_.folders.empty()) {
            Line();
            line_ = "## Folders whose whole content is duplicated";
            Line();
            Line();
            for (const FolderTwin& t : found_.folders) {
                line_ = "- ";
                format_text::AppendMarkdownCode(line_, t.folder);
                line_ += " is duplicated by ";
                format_text::AppendMarkdownCode(line_, t.twin);
                Line();
            }
        }
        const auto unread = Unread();
        if (!unread.empty()) {
            Line();
            line_ = "## Not read";
            Line();
            Line();
            for (const auto& [path, reason] : unread) {
                line_ = "- ";
                format_text::AppendMarkdownCode(line_, path);
                line_ += ": ";
                format_text::AppendMarkdownCode(line_, reason);
                Line();
            }
        }
        if (stopped) {
            Line();
            line_ = "*Stopped before the end: the report is not complete.*";
            Line();
        }
    }

    void WriteHtml(bool stopped) {
        line_ = "<!DOCTYPE html>";
        Line();
        line_ = "<html><head><meta charset=\"utf-8\"><meta name=\"generator\" content=\"";
        line_ += kGenerator;
        line_ += "\"><title>Duplicate files in ";
        format_text::AppendHtmlText(line_, tree_.top);
        line_ += "</title></head><body>";
        Line();
        line_ = "<h1>Duplicate files in ";
        format_text::AppendHtmlText(line_, tree_.top);
        line_ += "</h1>";
        Line();
        const auto& groups = found_.report.groups;
        line_ = std::string("<p>Hash: ") + KindWord() + "; ";
        AppendDecimal(line_, static_cast<std::int64_t>(groups.size()));
        line_ += groups.size() == 1 ? " group, " : " groups, ";
        AppendDecimal(line_, static_cast<std::int64_t>(Wasted()));
        line_ += " bytes wasted.</p>";
        Line();
        for (const hash::DuplicateGroup& g : groups) {
            line_ = "<h2>";
            AppendDecimal(line_, static_cast<std::int64_t>(g.files.size()));
            line_ += " files of ";
            AppendDecimal(line_, static_cast<std::int64_t>(g.size));
            line_ += " bytes (";
            AppendDecimal(line_, static_cast<std::int64_t>(g.Wasted()));
            line_ += " bytes wasted), <code>" + g.hex + "</code></h2><ul>";
            Line();
            for (std::size_t f : g.files) {
                line_ = "<li>";
                format_text::AppendHtmlText(line_, Rel(found_.files[f].path));
                line_ += "</li>";
                Line();
            }
            line_ = "</ul>";
            Line();
        }
        if (!found_.folders.empty()) {
            line_ = "<h2>Folders whose whole content is duplicated</h2><ul>";
            Line();
            for (const FolderTwin& t : found_.folders) {
                line_ = "<li>";
                format_text::AppendHtmlText(line_, t.folder);
                line_ += " is duplicated by ";
                format_text::AppendHtmlText(line_, t.twin);
                line_ += "</li>";
                Line();
            }
            line_ = "</ul>";
            Line();
        }
        const auto unread = Unread();
        if (!unread.empty()) {
            line_ = "<h2>Not read</h2><ul>";
            Line();
            for (const auto& [path, reason] : unread) {
                line_ = "<li>";
                format_text::AppendHtmlText(line_, path);
                line_ += ": ";
                format_text::AppendHtmlText(line_, reason);
                line_ += "</li>";
                Line();
            }
            line_ = "</ul>";
            Line();
        }
        if (stopped) {
            line_ = "<p><strong>Stopped before the end: the report is not complete.</strong></p>";
            Line();
        }
        line_ = "</body></html>";
        Line();
    }

    ListingFormat format_;
    LineSink& sink_;
    DuplicateChoices choices_;
    std::optional<HeldEntries> held_;
    RunState* state_ = nullptr;
    std::int64_t made_ = 0;
    WalkedTree tree_;
    std::vector<int> open_;
    DuplicatesFound found_;
    std::string line_;
    format_text::LocalTimes times_;
};

}  // namespace

std::unique_ptr<ListingWriter> MakeDuplicatesWriter(ListingFormat format, LineSink& sink,
                                                    const DuplicateChoices& choices) {
    return std::make_unique<DuplicatesWriter>(format, sink, choices);
}

}  // namespace vellicor
