// SPDX-License-Identifier: GPL-3.0-or-later
#include "literal_walker.h"

#include <algorithm>
#include <optional>
#include <set>

#include "listing/line_format.h"
#include "listing/name_filter.h"
#include "listing/size_date_text.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace vellicor::testing {
namespace {

// Builds a listing by recursing over an in-memory tree and collecting text lines. Run gathers and
// sorts a folder's entries and descends into its subfolders. Only then does it insert the folder's
// own line above theirs, since the totals and the empty-folder test depend on what lies below.
// Append adds the files last, and Repair clears bars that a left-out folder would leave dangling.
// The line prefix and sibling flags live in the shared RunState, so each OpenLevel needs its
// CloseLevel.
struct Walk {
    const RunOptions& o;
    RunState& st;
    std::vector<std::string>& lines;
    // The folders from the top down to the one being walked, and every folder a link has led
    // to with its content.
    std::vector<const MemNode*> ancestors;
    std::set<const MemNode*> linkedWalked;

    // For the prefix "  |    |- " the pattern is "  |    | ", so "  |    |    |- deep.jpg" becomes
    // "  |         |- deep.jpg". The scan goes upwards and ends at the previous sibling's own
    // line, "  |    |- [A1]", where a dash follows the bar.
    void Repair(const std::string& prefix) {
        std::string pattern = prefix;
        ReplaceLast(pattern, 2, " ");
        std::string replacement = pattern;
        ReplaceLast(replacement, 2, "  ");
        // Comparing before the decrement keeps the unsigned index from wrapping and leaves the
        // first two lines untouched.
        for (std::size_t i = lines.size(); i-- > 2;) {
            std::size_t at = lines[i].find(pattern);
            if (at == std::string::npos)
                return;
            lines[i].replace(at, pattern.size(), replacement);
        }
    }

    void Append(const std::vector<std::string>& files, std::size_t linePos) {
        std::string& last = lines.back();
        // With the prefix "  |- " this is 7, the column where the bars of the next level start.
        // This level's bar stays because its files follow; deeper bars in the last line lead to
        // nothing more.
        std::size_t keep = st.LinePrefix.size() + 2;
        if (last.size() > keep) {
            std::string rest = last.substr(keep);
            if (rest.find("| ") != std::string::npos)
                last = last.substr(0, keep) + platform::ReplaceAll(rest, "| ", "  ");
        }
        // Only the folder's own line has been added since linePos, so a lone file without
        // subfolder lines above it gets "|- " instead of "*- ".
        if (files.size() == 1 && lines.size() == linePos + 1) {
            lines.push_back(st.LinePrefix + files[0]);
            return;
        }
        for (std::size_t i = 0; i + 1 < files.size(); ++i)
            lines.push_back(st.LinePrefix + files[i]);
        ReplaceLast(st.LinePrefix, 3, "*- ");
        lines.push_back(st.LinePrefix + files.back());
        ReplaceLast(st.LinePrefix, 3, "|- ");
    }

    bool Excluded(const MemNode& entry) {
        // For a link, the system and read-only flags come from its target, but the hidden flag
        // from the link itself.
        const MemNode& n = entry.link ? *entry.link : entry;
        return (o.Systemfile() && n.system) || (o.Hiddenfile() && entry.hidden) ||
               (o.Readonlyfile() && n.readOnly);
    }

    // A folder shows its content unless a link led here and the folder is one of those above it
    // or a link led to it before.
    bool ContentShown(const MemNode* node, bool throughLink) {
        if (!node || node->unreadable)
            return false;
        if (!throughLink)
            return true;
        for (const MemNode* above : ancestors) {
            if (above == node)
                return false;
        }
        return linkedWalked.insert(node).second;
    }

    std::pair<bool, std::int64_t> Run(const MemNode* node, const std::string& path,
                                      bool throughLink) {
        std::string base = platform::FolderBase(path);
        std::vector<std::string> subs, files;
        std::int32_t subCount = 0, fileCount = 0;
        std::int64_t own = 0, subtree = 0;
        bool noWanted = true;
        // Must come before the push below, or a folder reached through a link would find itself
        // among its ancestors and show nothing.
        const bool content = ContentShown(node, throughLink);
        ancestors.push_back(node);
        if (content) {
            for (const auto& child : node->children) {
                const MemNode& c = *child;
                if (c.folder) {
                    if (c.name == "." || c.name == "..")
                        continue;
                    // Counted before the exclusion test, so a hidden folder still raises the
                    // subfolder count although its files never reach the total.
                    if (o.Folderinfo())
                        ++subCount;
                    if (Excluded(c))
                        continue;
                    subs.push_back(base + c.name);
                } else {
                    if (o.Onlyfolders() && !o.Folderinfo())
                        continue;
                    if (Excluded(c))
                        continue;
                    std::optional<std::string> sizeText, dateText;
                    if (o.Filesize())
                        sizeText = SizeText(c.size);
                    // Size and count are taken before the name filter, so unwanted files are
                    // included in the folder info.
                    if (o.Folderinfo())
                        ++fileCount, own += c.size;
                    if (o.Onlyfolders())
                        continue;
                    if (o.Filedate()) {
                        int t = o.Filedatetype();
                        dateText = FileTimeText({t == 0   ? c.creation
                                                 : t == 1 ? c.access
                                                          : c.write});
                    }
                    if (st.NoFilter || IsWantedFile(c.name, o, st)) {
                        noWanted = false;
                        files.push_back(c.name + FileDetailText(sizeText, dateText));
                    }
                }
            }
        }
        // The order, spelt out: the collation keys, then the bytes.
        auto less = [](const std::string& a, const std::string& b) {
            const int c = platform::CollationKey(a).compare(platform::CollationKey(b));
            return c != 0 ? c < 0 : a < b;
        };
        std::sort(files.begin(), files.end(), less);
        std::sort(subs.begin(), subs.end(), less);
        std::size_t linePos = lines.size();
        // Both values describe this folder's place in its parent and are saved because the loop
        // below overwrites them.
        bool wasLast = st.LastSubfolder;
        std::int32_t pfc = st.ParentFileCount;
        std::string flp = OpenLevel(st);
        for (std::size_t i = 0; i < subs.size(); ++i) {
            st.LastSubfolder = i == subs.size() - 1;
            // Set again on each turn, since the recursive call leaves the child's values behind.
            st.ParentFileCount = static_cast<std::int32_t>(files.size());
            // Below the first level, the descent goes on only when folder info needs the totals;
            // no lines are added there.
            if (!o.Allsubfolders() && !o.Folderinfo() && st.LinePrefix.size() >= 7)
                continue;
            PrepareDescent(st, st.LastSubfolder, static_cast<std::int32_t>(files.size()));
            const MemNode* childNode = nullptr;
            bool childThroughLink = throughLink;
            std::string name = platform::ExtractFileName(subs[i]);
            for (const auto& child : node->children) {
                if (child->folder && child->name == name) {
                    childNode = child->link ? child->link : child.get();
                    // Once a link has been followed, everything beneath it counts as reached
                    // through a link.
                    childThroughLink = throughLink || child->link;
                }
            }
            auto r = Run(childNode, subs[i], childThroughLink);
            if (!r.first)
                noWanted = false;
            subtree += r.second;
        }
        if (o.Allsubfolders() || flp.size() < 7) {
            if (!o.Emptyfolder() || !noWanted) {
                std::string info;
                if (o.Folderinfo())
                    info = FolderInfoText(subCount, fileCount, subtree + own);
                std::string shown = path == st.RootFolder ? path : platform::ExtractFileName(path);
                std::optional<std::string> date;
                if (o.Filedate() && node)
                    date = FileTimeText({node->creation});
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(linePos),
                             flp + FolderLineBody(st, shown, info, date));
            } else if (wasLast && pfc == 0) {
                // As the last subfolder of a parent without listed files, this folder was the only
                // reason for the bar beside its earlier siblings.
                Repair(flp);
            }
        }
        if (!o.Onlyfolders() && !files.empty() && (o.Allsubfolders() || st.LinePrefix.size() < 7))
            Append(files, linePos);
        CloseLevel(st);
        ancestors.pop_back();
        return {noWanted, subtree + own};
    }
};

}  // namespace

std::vector<std::string> LiteralWalk(const std::string& rootPath, const MemNode& root,
                                     const RunOptions& options, RunState& state,
                                     const std::vector<std::string>& header) {
    std::vector<std::string> lines = header;
    Walk walk{options, state, lines, {}, {}};
    walk.Run(&root, rootPath, false);
    return lines;
}

}  // namespace vellicor::testing
