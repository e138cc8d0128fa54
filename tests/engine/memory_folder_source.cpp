// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory_folder_source.h"

#include <algorithm>
#include <cerrno>

namespace vellicor::testing {
namespace {

// Serves a tree of MemNode to a walker and fills such a tree from random entries. The builder's
// handles index its list of folder nodes. The source records the current descent by depth: opening
// a folder cuts that record back, looks the name up in the parent's node and returns a scan over
// the children. Time, inode and WillEnter calls read the same record, so a parent must be opened
// before its subfolders. A scan describes an entry only after Next has returned true.
class MemScan : public platform::FolderScan {
  public:
    explicit MemScan(MemNode* folder) : folder_(folder) {}
    bool Next() override {
        // No node reads as an empty folder without error; an unreadable one also ends at once, but
        // ReadError then gives EACCES.
        if (!folder_ || folder_->unreadable)
            return false;
        // The start value is the largest size_t, so the first step wraps to 0.
        ++index_;
        return index_ < folder_->children.size();
    }
    std::string_view Name() const override { return Current().name; }
    int ReadError() const override { return folder_ && folder_->unreadable ? EACCES : 0; }
    bool IsFolder() override { return Current().folder; }
    bool IsHidden() override { return Current().hidden; }
    bool IsReadOnly() override { return Current().Followed().readOnly; }
    bool IsSystem() override { return Current().Followed().system; }
    bool DetailsKnown() override { return !Current().Followed().noDetails; }
    std::int64_t Size() override { return Current().Followed().size; }
    platform::FileTime Time(platform::TimeKind kind) override {
        const MemNode& n = Current().Followed();
        switch (kind) {
            case platform::TimeKind::Creation:
                return {n.creation};
            case platform::TimeKind::LastAccess:
                return {n.access};
            case platform::TimeKind::LastWrite:
                return {n.write};
        }
        return {};
    }
    bool IsLink() override { return Current().link != nullptr; }
    bool Inode(platform::InodeFacts& out) override {
        const MemNode& n = Current().Followed();
        if (!n.inode)
            return false;
        out = *n.inode;
        return true;
    }

  private:
    const MemNode& Current() const { return *folder_->children[index_]; }
    MemNode* folder_;
    std::size_t index_ = static_cast<std::size_t>(-1);
};

}  // namespace

test::TreeBuilder::Folder MemTreeBuilder::AddFolder(Folder parent, const test::RandomEntry& entry) {
    MemNode& node = folders_[parent]->AddFolder(entry.name, entry.creation);
    node.access = entry.access;
    node.write = entry.write;
    node.readOnly = entry.readOnly;
    node.unreadable = entry.unreadable;
    // The pointer stays good while siblings are added, since each node sits in its own unique_ptr.
    // The root is handle 0, so the first folder added gets 1.
    folders_.push_back(&node);
    return folders_.size() - 1;
}

void MemTreeBuilder::AddFile(Folder parent, const test::RandomEntry& entry) {
    MemNode& node = folders_[parent]->AddFile(entry.name, entry.size, entry.write);
    node.creation = entry.creation;
    node.access = entry.access;
    node.readOnly = entry.readOnly;
    node.system = entry.system;
    node.noDetails = entry.noDetails;
}

bool MemTreeBuilder::AddLink(Folder parent, const test::RandomEntry& entry,
                             std::optional<Folder> target) {
    if (target) {
        MemNode& node = folders_[parent]->AddLink(entry.name, *folders_[*target]);
        node.access = entry.access;
        node.write = entry.write;
        return true;
    }
    // Described by the link itself: its size is the length of the text it holds.
    MemNode& node =
        folders_[parent]->AddFile(entry.name, test::kDanglingLinkText.size(), entry.write);
    node.creation = entry.creation;
    node.access = entry.access;
    return true;
}

std::unique_ptr<platform::FolderScan> MemoryFolderSource::OpenFolder(const std::string& path,
                                                                     std::string_view name,
                                                                     int depth) {
    opened.push_back(path);
    opens.push_back({depth, std::string(name)});
    // Drops deeper folders and the earlier sibling at this depth, so the last element is the
    // parent. A skipped level is padded with null and then finds no node.
    path_.resize(static_cast<std::size_t>(depth));
    viaLink_.resize(static_cast<std::size_t>(depth));
    MemNode* node = nullptr;
    bool viaLink = false;
    if (depth == 0) {
        node = path == rootPath_ ? &root_ : nullptr;
        // Opening the top starts a new run, so links followed in an earlier one count as unseen.
        linkSeen_.clear();
    } else if (static_cast<std::size_t>(depth) <= path_.size() + 0 && path_[depth - 1]) {
        // The loop does not stop at a match: of two folders with one name, the one added last is
        // opened.
        for (auto& child : path_[depth - 1]->children) {
            if (child->folder && child->name == name) {
                node = child->link ? child->link : child.get();
                viaLink = viaLink_[depth - 1] || child->link != nullptr;
            }
        }
    }
    bool content = true;
    if (node && viaLink) {
        // The path holds only the ancestors here, as this node is pushed further down. If folder a
        // holds a link to a, opening the link finds a on the path and shows no entries; the insert
        // is then skipped, so a is not marked as seen.
        content = std::find(path_.begin(), path_.end(), node) == path_.end() &&
                  linkSeen_.insert(node).second;
    }
    // Recorded even when the content is withheld, so FolderTime and FolderInode still answer for
    // it.
    path_.push_back(node);
    viaLink_.push_back(viaLink);
    paths_.resize(static_cast<std::size_t>(depth));
    paths_.push_back(path);
    return std::make_unique<MemScan>(content ? node : nullptr);
}

void MemoryFolderSource::WillEnter(int depth, const std::vector<std::string_view>& names) {
    Told entry;
    if (depth >= 0 && static_cast<std::size_t>(depth) < paths_.size())
        entry.folder = paths_[static_cast<std::size_t>(depth)];
    entry.depth = depth;
    entry.at = opened.size();
    entry.names.assign(names.begin(), names.end());
    told.push_back(std::move(entry));
}

bool MemoryFolderSource::FolderTime(const std::string&, int depth, platform::TimeKind kind,
                                    platform::FileTime& out) {
    // The path argument is ignored: the answer is for the folder last opened at this depth, a
    // link's target included. On failure `out` stays untouched.
    if (depth < 0 || static_cast<std::size_t>(depth) >= path_.size() || !path_[depth])
        return false;
    const MemNode& n = *path_[depth];
    out.seconds = kind == platform::TimeKind::Creation     ? n.creation
                  : kind == platform::TimeKind::LastAccess ? n.access
                                                           : n.write;
    return true;
}

bool MemoryFolderSource::FolderInode(const std::string&, int depth, platform::InodeFacts& out) {
    if (depth < 0 || static_cast<std::size_t>(depth) >= path_.size() || !path_[depth] ||
        !path_[depth]->inode)
        return false;
    out = *path_[depth]->inode;
    return true;
}

}  // namespace vellicor::testing
