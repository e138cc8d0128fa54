// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An in-memory folder tree for walker tests: any attributes and times, folders that cannot be
// read, and a record of which folders were opened.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/folder_source.h"
#include "tests/support/random_tree.h"

namespace vellicor::testing {

struct MemNode {
    std::string name;
    bool folder = false;
    bool hidden = false;
    bool readOnly = false;
    bool system = false;
    bool unreadable = false;  // a folder whose entries cannot be read
    bool noDetails = false;   // an entry whose size and times cannot be read
    std::int64_t size = 0;
    std::int64_t creation = 0, access = 0, write = 0;
    // Inode facts, when a test gives them.
    std::optional<platform::InodeFacts> inode;
    // A symbolic link to this folder: an entry of its own name whose other facts and content
    // are the target's.
    MemNode* link = nullptr;
    std::vector<std::unique_ptr<MemNode>> children;

    MemNode& AddFolder(const std::string& childName, std::int64_t created = 0) {
        auto node = std::make_unique<MemNode>();
        node->name = childName;
        node->folder = true;
        node->creation = node->access = node->write = created;
        node->hidden = !childName.empty() && childName[0] == '.';
        children.push_back(std::move(node));
        return *children.back();
    }
    MemNode& AddFile(const std::string& childName, std::int64_t bytes = 0,
                     std::int64_t written = 0) {
        auto node = std::make_unique<MemNode>();
        node->name = childName;
        node->size = bytes;
        node->creation = node->access = node->write = written;
        node->hidden = !childName.empty() && childName[0] == '.';
        children.push_back(std::move(node));
        return *children.back();
    }
    MemNode& AddLink(const std::string& childName, MemNode& target) {
        MemNode& node = AddFolder(childName);
        node.link = &target;
        return node;
    }
    // What the entry shows besides its name: the target's facts for a link.
    const MemNode& Followed() const { return link ? *link : *this; }
};

// Makes a random tree (tests/support/random_tree.h) below `root`. FIFOs it refuses; a dangling
// link is a file of the link's own size; a folder may hold two entries of one name.
class MemTreeBuilder : public test::TreeBuilder {
  public:
    explicit MemTreeBuilder(MemNode& root) : folders_{&root} {}
    Folder AddFolder(Folder parent, const test::RandomEntry& entry) override;
    void AddFile(Folder parent, const test::RandomEntry& entry) override;
    bool AddLink(Folder parent, const test::RandomEntry& entry,
                 std::optional<Folder> target) override;
    bool SameNamesAllowed() const override { return sameNames_; }
    void SetSameNamesAllowed(bool allowed) { sameNames_ = allowed; }

  private:
    std::vector<MemNode*> folders_;
    bool sameNames_ = true;
};

// Links follow the real source's rule: a folder reached through a link (the link itself, or
// anything below a linked folder) has its content the first time a link reaches it, none when
// it is open on the descent path or was reached through a link before in this run.
class MemoryFolderSource : public platform::FolderSource {
  public:
    // `rootPath` is the text the walk starts with; `root` the top folder's node.
    MemoryFolderSource(std::string rootPath, MemNode& root)
        : rootPath_(std::move(rootPath)), root_(root) {}

    std::vector<std::string> opened;  // paths in the order they were opened
    // The depth and name each of those was opened with.
    struct Open {
        int depth = 0;
        std::string name;
    };
    std::vector<Open> opens;
    int stopReadingCalls = 0;
    // What the walk said it would enter: a folder's path and its subfolders' names in order.
    struct Told {
        std::string folder;
        int depth = 0;
        std::size_t at = 0;  // the number of folders opened before
        std::vector<std::string> names;
    };
    std::vector<Told> told;

    std::unique_ptr<platform::FolderScan> OpenFolder(const std::string& path, std::string_view name,
                                                     int depth) override;
    bool FolderTime(const std::string& path, int depth, platform::TimeKind kind,
                    platform::FileTime& out) override;
    bool FolderInode(const std::string& path, int depth, platform::InodeFacts& out) override;
    void StopReading() override { ++stopReadingCalls; }
    void WillEnter(int depth, const std::vector<std::string_view>& names) override;

  private:
    std::string rootPath_;
    MemNode& root_;
    std::vector<MemNode*> path_;      // the folders on the current descent path, by depth
    std::vector<bool> viaLink_;       // reached through a link, by depth
    std::vector<std::string> paths_;  // the paths on the current descent path, by depth
    std::set<const MemNode*> linkSeen_;
};

}  // namespace vellicor::testing
