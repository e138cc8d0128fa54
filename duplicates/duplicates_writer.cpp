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

#include "listing/folder_walker.h"
#include "listing/run_frame.h"
#include "platform/local_time.h"

namespace vellicor {
namespace {

using format_text::AppendDecimal;

// Gathers the files and folders of one or more walks, has them searched for equal content, and
// writes the groups, the twin folders and the unread paths in the chosen listing format. The
// walk's calls pass through held_ and come back as BeginFolder, File and EndFolder, which fill
// tree_ and found_. Nothing is written during the walk: End runs the search, derives the twins
// with TwinsOf, then writes the whole report, also after a stop. Begin must come before the walk's
// calls, and StartRoot before each walk when the caller names the top folders. A file is known
// throughout by its index in found_.files, which the per-candidate vectors of tree_ share.
constexpr const char* kGenerator = "Vellicor " VELLICOR_VERSION_TEXT;

// The walk's files and folders: paths from their top folder, each file's folder, each folder's
// parent (folders in the order the walks begin them, so a parent comes before its children).
struct WalkedTree {
    // The top folders, as given; a run over one folder takes its name from the walk.
    std::vector<std::string> roots;
    struct Folder {
        // Empty for a top folder itself, otherwise "a/b" without the top folder's own name or a
        // leading slash.
        std::string path;
        // Index into folders, smaller than this folder's own index; -1 for a top folder.
        int parent = -1;
        std::size_t root = 0;
        // Device and inode; {0, 0} when the folder could not be stat'ed.
        hash::FileKey id{0, 0};
    };
    std::vector<Folder> folders;
    std::vector<int> fileFolder;         // per candidate
    std::vector<std::size_t> fileRoot;   // per candidate
    std::vector<std::size_t> pathStart;  // per candidate: where its path from the top begins
};

// A path below a top folder: "root/path", without doubling a slash the root ends with.
std::string Joined(const std::string& root, std::string_view path) {
    // The top folder itself, whose path is empty, is shown as the root without an added slash.
    if (path.empty())
        return root;
    std::string out = root;
    // Root "/data" and path "a/b" give "/data/a/b"; root "/" gives "/a/b".
    if (out.empty() || out.back() != '/')
        out += '/';
    out.append(path);
    return out;
}

// Finds folders with equal content without reading anything again. Each folder gets a signature
// built from the names and content ids of its files and from the names and signatures of its
// subfolders, so equal signatures mean equal trees of names and contents. Folders holding a file
// without a duplicate are ruled out, and so are all the folders above them. Returns pairs in walk
// order, leaving out those that a pair of parents already implies.
std::vector<FolderTwin> TwinsOf(const DuplicatesFound& found, const WalkedTree& tree) {
    const std::size_t n = tree.folders.size();
    // A file's content: its group (by file, so every link to a grouped file has it), "empty",
    // or none when no other file has it, which makes its folders unique.
    std::unordered_map<hash::FileKey, std::size_t, hash::FileKeyHash> groupOf;
    for (std::size_t g = 0; g < found.report.groups.size(); ++g)
        for (std::size_t f : found.report.groups[g].files)
            groupOf[{found.files[f].device, found.files[f].inode}] = g;
    // unique[i] means folder i cannot be a twin; hasFile[i] means it has at least one part to make
    // a signature from. Both are filled from files first, then passed upwards from folder to
    // parent.
    std::vector<bool> unique(n, false), hasFile(n, false);
    std::vector<std::vector<std::string>> parts(n);
    for (std::size_t f = 0; f < found.files.size(); ++f) {
        const int folder = tree.fileFolder[f];
        if (folder < 0)
            continue;
        const hash::DuplicateCandidate& c = found.files[f];
        // The bare file name goes into the part, since the path above it differs between two
        // twins.
        const std::string_view name = std::string_view(c.path).substr(
            c.path.rfind('/') == std::string::npos ? 0 : c.path.rfind('/') + 1);
        std::string id;
        // Empty files have one content, so they match each other without needing a group.
        if (c.size == 0) {
            id = "empty";
        } else if (auto it = groupOf.find({c.device, c.inode}); it != groupOf.end()) {
            // The group's index stands for the content. It has meaning within this one report,
            // which is enough because signatures are compared with each other and then dropped.
            id = "g" + std::to_string(it->second);
        } else {
            // One file without a duplicate settles it for the folder; no part is needed, as a
            // unique folder gets no signature.
            unique[static_cast<std::size_t>(folder)] = true;
            continue;
        }
        hasFile[static_cast<std::size_t>(folder)] = true;
        // A file "a.txt" in group 3 becomes "F", "a.txt", a zero byte, "g3". The leading letter
        // keeps a file apart from a folder of the same name, and the zero byte, which no file name
        // can hold, ends the name.
        parts[static_cast<std::size_t>(folder)].push_back("F" + std::string(name) + '\0' + id);
    }
    // The content of an unread file is unknown, so its folder is ruled out even if the loop above
    // gave the file a part.
    for (const hash::UnreadFile& u : found.report.unread)
        if (tree.fileFolder[u.file] >= 0)
            unique[static_cast<std::size_t>(tree.fileFolder[u.file])] = true;
    // Children come after their parents: from the last folder back, each folder's signature is
    // whole when its parent takes it.
    std::vector<std::string> signature(n);
    // Used for the folder signatures alone, whatever hash was chosen for the files.
    auto hasher = hash::MakeHasher(hash::HashKind::Xxh128);
    // The test comes before the decrement, so the body sees n-1 down to 0 and the unsigned index
    // never wraps; with no folders it does not run.
    for (std::size_t i = n; i-- > 0;) {
        if (!unique[i] && hasFile[i]) {
            // Sorted, so that two folders listed in different orders still get the same signature.
            std::sort(parts[i].begin(), parts[i].end());
            hasher->Reset();
            for (const std::string& p : parts[i]) {
                hasher->Update(p.data(), p.size());
                hasher->Update("\n", 1);
            }
            // The folder's own name is not part of its signature, so "photos" and "photos-copy"
            // can be twins.
            signature[i] = hasher->HexDigest();
        }
        const int parent = tree.folders[i].parent;
        if (parent < 0)
            continue;
        const auto p = static_cast<std::size_t>(parent);
        if (unique[i]) {
            // A folder with no files below it has no signature and adds nothing to its parent.
            unique[p] = true;
        } else if (!signature[i].empty()) {
            const std::string& path = tree.folders[i].path;
            // For a path without a slash rfind gives npos, and npos + 1 is 0, so the whole path is
            // the name: "a/b" gives "b", "a" gives "a".
            const std::string name = path.substr(path.rfind('/') + 1);
            // Here the subfolder's name does count: the parents match when their subfolders agree
            // in name as well as in content.
            parts[p].push_back("D" + name + '\0' + signature[i]);
            hasFile[p] = true;
        }
    }
    std::map<std::string, std::vector<std::size_t>> bySignature;
    // Going up through the indexes leaves each member list in walk order, which the choice of the
    // first member below depends on.
    for (std::size_t i = 0; i < n; ++i)
        if (!unique[i] && !signature[i].empty())
            bySignature[signature[i]].push_back(i);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (auto& [sig, members] : bySignature) {
        // A folder reached from two top folders (one inside another, or one given twice) is
        // one folder: its first path stands for it.
        std::set<hash::FileKey> seen;
        // Members are in walk order, so the earliest path is the one that stays. Folders with the
        // id {0, 0} are all kept, because an unknown identity cannot show that two paths are the
        // same folder.
        members.erase(
            std::remove_if(members.begin(), members.end(),
                           [&](std::size_t m) {
                               const hash::FileKey id = tree.folders[m].id;
                               return id != hash::FileKey{0, 0} && !seen.insert(id).second;
                           }),
            members.end());
        // Checked after the removal: a folder seen twice and without any other twin has one member
        // left and gives no line.
        if (members.size() < 2)
            continue;
        // Twins whose parents are twins as well (different folders with one signature) are
        // told by their parents' line.
        bool implied = true;
        // Empty until the first parent has passed; a parent with an empty signature is refused
        // below, so empty cannot be mistaken for a real one.
        std::string parentSignature;
        std::set<hash::FileKey> parents;
        for (std::size_t m : members) {
            const int parent = tree.folders[m].parent;
            const hash::FileKey parentId = parent < 0
                                               ? hash::FileKey{0, 0}
                                               : tree.folders[static_cast<std::size_t>(parent)].id;
            // The set is left out only if each member has a parent, no two share one, and the
            // parents all carry the same signature. Twins "a/x" and "b/x" are dropped when "a" and
            // "b" are twins; "a/x" and "a/y" share the parent "a", so they are kept. A parent
            // without a known identity goes in under its index paired with UINT64_MAX, so that two
            // such parents do not count as one.
            if (parent < 0 ||
                !parents
                     .insert(parentId != hash::FileKey{0, 0}
                                 ? parentId
                                 : hash::FileKey{UINT64_MAX, static_cast<std::uint64_t>(parent)})
                     .second ||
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
        // The first member is paired with each of the others, not each with each: members 4, 7 and
        // 9 give (4, 7) and (4, 9).
        for (std::size_t k = 1; k < members.size(); ++k)
            pairs.emplace_back(members[0], members[k]);
    }
    // The map went by signature, an order without meaning to a reader; sorting the index pairs
    // puts the lines in walk order.
    std::sort(pairs.begin(), pairs.end());
    std::vector<FolderTwin> twins;
    // The root indexes go along because a path is relative to its top folder and does not identify
    // a folder by itself when several were walked.
    for (const auto& [a, b] : pairs)
        twins.push_back({tree.folders[a].path, tree.folders[b].path, tree.folders[a].root,
                         tree.folders[b].root});
    return twins;
}

// A listing writer to the walk and, privately, the entry stream behind its own held_. That object
// is given a reference to this one, so the writer must stay where it is once Begin has run. The
// sink and the run state are borrowed and must outlive it.
class DuplicatesWriter final : public ListingWriter, private EntryStream {
  public:
    DuplicatesWriter(ListingFormat format, LineSink& sink, const DuplicateChoices& choices)
        : format_(format), sink_(sink), choices_(choices) {}

    // Creates held_, which the walk's methods below use without a check, so it has to come first.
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

    // Does the work the walk prepared. A walk that was stopped skips the search, so its report has
    // no groups or twin folders but still lists the paths that could not be stat'ed. No top folder
    // at all skips the search as well, and the report is written with empty lists.
    void End(bool stopped) override {
        if (!stopped && !tree_.roots.empty()) {
            hash::DuplicateOptions options;
            options.kind = choices_.kind;
            options.threads = choices_.threads;
            RunState* state = state_;
            // Looks at the live flag each time it is asked, so a stop requested during the search
            // is seen too.
            options.stop = [state] { return state->StopRequested.load(); };
            auto search = [this, &options] {
                found_.report = hash::FindDuplicates(found_.files, options);
            };
            // The caller may supply its own way to run the search. It must have finished by the
            // time runSearch returns: the lambda refers to the local options, and the next lines
            // read the report it fills.
            if (choices_.runSearch)
                choices_.runSearch(search);
            else
                search();
            // From here on, stopped covers the search as well. The twins are skipped then, since
            // files missing from unfinished groups would pass for unique ones.
            stopped = found_.report.stopped;
            if (!stopped)
                found_.folders = TwinsOf(found_, tree_);
        }
        stopped_ = stopped;
        Write(stopped);
    }
    // Whether the report was marked as stopped (during a walk or during the search).
    bool Stopped() const { return stopped_; }

    // The walk that follows is of the top folder `root`, given as the report's next one.
    void StartRoot(const std::string& root) {
        tree_.roots.push_back(root);
        given_ = true;
        open_.clear();
    }

  private:
    // ---- The walk's files ----
    void BeginFolder(const ListedEntry& folder) override {
        // Depth 0 starts a new tree: its path is empty, it has no parent, and open_ starts over
        // with this folder alone.
        if (folder.depth == 0) {
            // Without StartRoot there is one top folder, so its name replaces the list instead of
            // being added to it.
            if (!given_)
                tree_.roots.assign(1, std::string(folder.name));
            open_.assign(1, static_cast<int>(tree_.folders.size()));
            tree_.folders.push_back({"", -1, tree_.roots.size() - 1, IdOf(tree_.roots.back())});
            return;
        }
        // A deeper folder needs an open one above it, so the top folder must have been begun
        // first.
        const int parent = open_.back();
        // A reference into folders, no longer valid once the push_back below makes the vector
        // grow; what is needed from it is taken before that.
        const WalkedTree::Folder& above = tree_.folders[static_cast<std::size_t>(parent)];
        std::string path = above.path.empty() ? std::string(folder.name)
                                              : above.path + "/" + std::string(folder.name);
        const std::size_t root = above.root;
        const hash::FileKey id = IdOf(Joined(tree_.roots[root], path));
        // The size before the push is the index the new folder is about to get.
        open_.push_back(static_cast<int>(tree_.folders.size()));
        tree_.folders.push_back({std::move(path), parent, root, id});
    }
    // A folder's identity (links followed, as the walk follows them).
    static hash::FileKey IdOf(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return {0, 0};
        return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }
    void File(const ListedEntry& file) override {
        const int folder = open_.empty() ? -1 : open_.back();
        if (folder < 0)
            return;
        const WalkedTree::Folder& above = tree_.folders[static_cast<std::size_t>(folder)];
        std::string path =
            above.path.empty() ? std::string(file.name) : above.path + "/" + std::string(file.name);
        // The listing follows links, so a link to a file stands for the file it names.
        struct stat st {};
        std::string full = Joined(tree_.roots[above.root], path);
        // The file gets no candidate index; it is kept with the system's reason and joins the
        // unread paths of the report.
        if (::stat(full.c_str(), &st) != 0) {
            found_.notStatted.push_back({above.root, std::move(path), std::strerror(errno)});
            return;
        }
        if (!S_ISREG(st.st_mode))
            return;  // devices, FIFOs and sockets are never read
        // Counted from the end, because Joined may or may not have added a slash: "/data/a/b.txt"
        // has 13 characters and "a/b.txt" has 7, so the path starts at 6. It must be worked out
        // before full is moved away.
        const std::size_t start = full.size() - path.size();
        found_.files.push_back({std::move(full), static_cast<std::uint64_t>(st.st_size),
                                static_cast<std::uint64_t>(st.st_dev),
                                static_cast<std::uint64_t>(st.st_ino)});
        // These three grow together with found_.files; a candidate added to one and not the others
        // would shift every later index.
        tree_.fileFolder.push_back(folder);
        tree_.fileRoot.push_back(above.root);
        tree_.pathStart.push_back(start);
    }
    void EndFolder(const FolderInfo*) override {
        if (!open_.empty())
            open_.pop_back();
    }

    // ---- The report ----
    // Several top folders: every path is shown with its top folder first, so two trees' paths
    // are told apart; one: from the top, as the listing shows it.
    bool Several() const { return tree_.roots.size() > 1; }
    // A candidate's path from its top folder.
    std::string_view Rel(std::size_t f) const {
        // A view into the stored path, valid as long as found_.files is not changed.
        return std::string_view(found_.files[f].path).substr(tree_.pathStart[f]);
    }
    std::string Shown(std::size_t root, std::string_view path) const {
        // With the top folders "a" and "b", a file "x.txt" is shown as "a/x.txt"; with one top
        // folder, as "x.txt".
        return Several() ? Joined(tree_.roots[root], path) : std::string(path);
    }
    std::string ShownFile(std::size_t f) const { return Shown(tree_.fileRoot[f], Rel(f)); }
    // The top folders, as the report's title names them.
    std::string RootsText() const {
        std::string text;
        for (const std::string& root : tree_.roots)
            text += (text.empty() ? "" : ", ") + root;
        return text;
    }
    // Hands over the line built so far and empties it. Called again with nothing added, it writes
    // a blank line, which the text and Markdown reports use as spacing.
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
    std::vector<UnreadPath> Unread() const {
        std::vector<UnreadPath> out = found_.notStatted;
        for (const hash::UnreadFile& u : found_.report.unread)
            out.push_back({tree_.fileRoot[u.file], std::string(Rel(u.file)), u.reason});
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
            // Any format without a case of its own gets the text report.
            default:
                WriteText(stopped);
                break;
        }
    }

    const char* KindWord() const { return hash::InfoOf(choices_.kind).word; }

    void WriteText(bool stopped) {
        // The time of writing, taken after the search; the start time held in made_ goes into the
        // JSON report.
        line_ = HeaderLine1(platform::LocalTimeNow());
        Line();
        const auto& groups = found_.report.groups;
        line_ = "Duplicate files in " + RootsText() + " (" + KindWord() + "): ";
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
                // The last file of a group gets the closing branch: three files are drawn with
                // "|-- ", "|-- " and "`-- ".
                line_ = k + 1 < g.files.size() ? "|-- " : "`-- ";
                AppendPlain(ShownFile(g.files[k]));
                Line();
            }
        }
        if (!found_.folders.empty()) {
            Line();
            line_ = "Folders whose whole content is duplicated:";
            Line();
            for (const FolderTwin& t : found_.folders) {
                line_ = "  ";
                AppendPlain(Shown(t.folderRoot, t.folder));
                line_ += " is duplicated by ";
                AppendPlain(Shown(t.twinRoot, t.twin));
                Line();
            }
        }
        const auto unread = Unread();
        if (!unread.empty()) {
            Line();
            line_ = "Not read:";
            Line();
            for (const UnreadPath& u : unread) {
                line_ = "  ";
                AppendPlain(Shown(u.root, u.path));
                line_ += ": " + u.reason;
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
        // The cast matters where char is signed: bytes from 0x80 up would be negative, fall below
        // 0x20 and turn every UTF-8 name into question marks.
        for (char c : text)
            line_ += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    }

    void JsonPath(std::string_view path, std::string_view bytesKey = "path_bytes") {
        if (!format_text::AppendJsonString(line_, path)) {
            // Not UTF-8: the string has U+FFFD in its place; the bytes follow in base64.
            line_.pop_back();
            // The closing quote was just taken off, so this text closes the string itself and
            // opens a second key beside it in the same object.
            line_ += "\", \"";
            line_ += bytesKey;
            line_ += "\": \"";
            format_text::AppendBase64(line_, path);
            line_ += '"';
        }
    }
    // "rootKey": its top folder, "pathKey": the path from there.
    void JsonRootAndPath(const char* rootKey, const char* pathKey, std::size_t root,
                         std::string_view path) {
        line_ += '"';
        line_ += rootKey;
        line_ += "\": ";
        // The key for the raw bytes follows the root's own key, as in "folder_root_bytes", so two
        // roots in one object stay apart.
        JsonPath(tree_.roots[root], std::string(rootKey) + "_bytes");
        line_ += ", \"";
        line_ += pathKey;
        line_ += "\": ";
        JsonPath(path);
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
        // The first top folder again, by itself; the list is empty when no walk began, and front()
        // may not be called then.
        format_text::AppendJsonString(line_, tree_.roots.empty() ? "" : tree_.roots.front());
        line_ += ',';
        Line();
        line_ = "  \"roots\": [";
        for (std::size_t r = 0; r < tree_.roots.size(); ++r) {
            if (r)
                line_ += ", ";
            format_text::AppendJsonString(line_, tree_.roots[r]);
        }
        line_ += "],";
        Line();
        line_ = std::string("  \"hash\": \"") + KindWord() + "\",";
        Line();
        line_ = "  \"wasted\": ";
        AppendDecimal(line_, static_cast<std::int64_t>(Wasted()));
        line_ += ',';
        Line();
        // The line is left open. Each entry first writes out the line before it, so an empty list
        // closes on the same line as "[]", while a filled one puts its closing bracket on a line
        // of its own. The folders and unread lists work the same way.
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
                line_ += k ? ", {" : "{";
                JsonRootAndPath("root", "path", tree_.fileRoot[g.files[k]], Rel(g.files[k]));
                line_ += '}';
            }
            // JSON allows no comma after the last element, so it depends on whether another group
            // follows.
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
            const FolderTwin& t = found_.folders[i];
            line_ = "    {";
            JsonRootAndPath("folder_root", "folder", t.folderRoot, t.folder);
            line_ += ", ";
            JsonRootAndPath("duplicate_root", "duplicate", t.twinRoot, t.twin);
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
            line_ = "    {";
            JsonRootAndPath("root", "path", unread[i].root, unread[i].path);
            line_ += ", \"reason\": ";
            format_text::AppendJsonString(line_, unread[i].reason);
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
        // Unless raw paths were chosen, a path that CsvNeedsGuard picks out is written with the
        // guard.
        format_text::AppendCsvField(line_, path,
                                    !choices_.csvRaw && format_text::CsvNeedsGuard(path));
    }
    // One row per file of a group, then one per twin folder (group empty, kind "folder"),
    // then one per unread file (kind "unread"); a stopped search ends with a row saying so.
    // The last columns name the top folder of the path and of the one it duplicates, so the
    // paths of several folders are told apart.
    void WriteCsv(bool stopped) {
        // Eight columns, so each row below needs seven commas, with unused fields left empty.
        line_ = "group,size,hash,kind,path,duplicate_of,root,duplicate_root";
        Line();
        const auto& groups = found_.report.groups;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            for (std::size_t f : groups[i].files) {
                // Groups are numbered from 1, and all files of a group repeat its number, size and
                // hash, so each row can be read alone.
                AppendDecimal(line_, static_cast<std::int64_t>(i + 1));
                line_ += ',';
                AppendDecimal(line_, static_cast<std::int64_t>(groups[i].size));
                line_ += ',' + groups[i].hex + ",file,";
                // The path from the top folder, not the shown one, since the root has its own
                // column.
                CsvPath(Rel(f));
                line_ += ",,";
                CsvPath(tree_.roots[tree_.fileRoot[f]]);
                line_ += ',';
                Line();
            }
        }
        for (const FolderTwin& t : found_.folders) {
            line_ = ",,,folder,";
            // The later twin is the row's path and the first folder is what it duplicates, the
            // reverse of the order in the text report's sentence.
            CsvPath(t.twin);
            line_ += ',';
            CsvPath(t.folder);
            line_ += ',';
            CsvPath(tree_.roots[t.twinRoot]);
            line_ += ',';
            CsvPath(tree_.roots[t.folderRoot]);
            Line();
        }
        // Names the path and its root; the reason has no column here, unlike in the other formats.
        for (const UnreadPath& u : Unread()) {
            line_ = ",,,unread,";
            CsvPath(u.path);
            line_ += ",,";
            CsvPath(tree_.roots[u.root]);
            line_ += ',';
            Line();
        }
        if (stopped) {
            line_ = ",,,stopped,,,,";
            Line();
        }
    }

    void WriteMarkdown(bool stopped) {
        line_ = "# Duplicate files in ";
        for (std::size_t r = 0; r < tree_.roots.size(); ++r) {
            if (r)
                line_ += ", ";
            format_text::AppendMarkdownCode(line_, tree_.roots[r]);
        }
        Line();
        // A second call for the blank line that sets the heading apart from the text under it.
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
                format_text::AppendMarkdownCode(line_, ShownFile(f));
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
                format_text::AppendMarkdownCode(line_, Shown(t.folderRoot, t.folder));
                line_ += " is duplicated by ";
                format_text::AppendMarkdownCode(line_, Shown(t.twinRoot, t.twin));
                Line();
            }
        }
        const auto unread = Unread();
        if (!unread.empty()) {
            Line();
            line_ = "## Not read";
            Line();
            Line();
            for (const UnreadPath& u : unread) {
                line_ = "- ";
                format_text::AppendMarkdownCode(line_, Shown(u.root, u.path));
                line_ += ": ";
                format_text::AppendMarkdownCode(line_, u.reason);
                Line();
            }
        }
        // Markdown and HTML add a note only when stopped, whereas the text report ends with a
        // footer either way.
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
        format_text::AppendHtmlText(line_, RootsText());
        line_ += "</title></head><body>";
        Line();
        line_ = "<h1>Duplicate files in ";
        format_text::AppendHtmlText(line_, RootsText());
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
                format_text::AppendHtmlText(line_, ShownFile(f));
                line_ += "</li>";
                Line();
            }
            // Closes the list opened on the heading's line, once per group.
            line_ = "</ul>";
            Line();
        }
        if (!found_.folders.empty()) {
            line_ = "<h2>Folders whose whole content is duplicated</h2><ul>";
            Line();
            for (const FolderTwin& t : found_.folders) {
                line_ = "<li>";
                format_text::AppendHtmlText(line_, Shown(t.folderRoot, t.folder));
                line_ += " is duplicated by ";
                format_text::AppendHtmlText(line_, Shown(t.twinRoot, t.twin));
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
            for (const UnreadPath& u : unread) {
                line_ = "<li>";
                format_text::AppendHtmlText(line_, Shown(u.root, u.path));
                line_ += ": ";
                format_text::AppendHtmlText(line_, u.reason);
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
    // The writer's own copy, so the caller's choices need not outlive the call that made it.
    DuplicateChoices choices_;
    // Empty until Begin, because it is built with the run's options.
    std::optional<HeldEntries> held_;
    // Set by Begin and not owned; End gives it to the search for the stop flag.
    RunState* state_ = nullptr;
    std::int64_t made_ = 0;
    bool given_ = false;  // the top folders come from StartRoot
    bool stopped_ = false;
    WalkedTree tree_;
    // The folders from the top down to the current one, as indexes into tree_.folders; the last is
    // where a listed file belongs.
    std::vector<int> open_;
    DuplicatesFound found_;
    // The line being built, shared by all the formats; Line() leaves it empty.
    std::string line_;
    format_text::LocalTimes times_;
};

}  // namespace

// For a walk driven from outside. StartRoot cannot be reached through the returned type, so the
// top folder takes its name from the walk.
std::unique_ptr<ListingWriter> MakeDuplicatesWriter(ListingFormat format, LineSink& sink,
                                                    const DuplicateChoices& choices) {
    return std::make_unique<DuplicatesWriter>(format, sink, choices);
}

// Walks the given folders one after another into a single writer, so files from different folders
// can fall into one group, and the search runs once at the end. Returns true if the report was
// marked as stopped.
bool RunDuplicates(RunOptions& options, RunState& state, platform::FolderSource& source,
                   RunHost& host, ListingFormat format, LineSink& sink,
                   const DuplicateChoices& choices, const std::vector<std::string>& folders) {
    DuplicatesWriter writer(format, sink, choices);
    PrepareRunState(options, state);
    state.Results.Clear();
    // Cleared before the host hears of the run, so a stop left from an earlier run does not end
    // this one, while a request made from RunStarting on is kept.
    state.StopRequested = false;
    host.RunStarting();
    writer.Begin(options, state, host.OptionsFixed(),
                 static_cast<std::int64_t>(std::time(nullptr)));
    state.LinePrefix.clear();
    host.WalkStarting();
    LeftOutCounts leftOut;
    for (const std::string& folder : folders) {
        // Checked before StartRoot, so a folder whose walk never began is not named in the report.
        if (state.StopRequested)
            break;
        writer.StartRoot(folder);
        state.RootFolder = folder;
        const WalkResult walked = WalkFolder(folder, options, state, source, host, writer);
        // The counts are added up over all the walks, as the one report covers them together.
        leftOut.excludedFolders += walked.leftOut.excludedFolders;
        leftOut.excludedFiles += walked.leftOut.excludedFiles;
        leftOut.ignoredFolders += walked.leftOut.ignoredFolders;
        leftOut.ignoredFiles += walked.leftOut.ignoredFiles;
        leftOut.unreadFolders += walked.leftOut.unreadFolders;
    }
    // Read once: a stop that comes after this point finds every walk whole (the search asks on).
    writer.SetLeftOut(leftOut);
    writer.End(state.StopRequested);
    // Asked of the writer, not of the state, because a stop can also come during the search.
    return writer.Stopped();
}

}  // namespace vellicor
