// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An in-memory folder tree for walker tests: any attributes and times, folders that cannot be
// read, and a record of which folders were opened.
#include <map>
#include <memory>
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
};

// Makes a random tree (tests/support/random_tree.h) below `root`. FIFOs and links it refuses;
// a folder may hold two entries of one name.
class MemTreeBuilder : public test::TreeBuilder {
  public:
    explicit MemTreeBuilder(MemNode& root) : folders_{&root} {}
    Folder AddFolder(Folder parent, const test::RandomEntry& entry) override;
    void AddFile(Folder parent, const test::RandomEntry& entry) override;
    bool SameNamesAllowed() const override { return true; }

  private:
    std::vector<MemNode*> folders_;
};

class MemoryFolderSource : public platform::FolderSource {
  public:
    // `rootPath` is the text the walk starts with; `root` the top folder's node.
    MemoryFolderSource(std::string rootPath, MemNode& root)
        : rootPath_(std::move(rootPath)), root_(root) {}

    std::vector<std::string> opened;  // paths in the order they were opened
    int stopReadingCalls = 0;

    std::unique_ptr<platform::FolderScan> OpenFolder(const std::string& path, std::string_view name,
                                                     int depth) override;
    bool FolderTime(const std::string& path, int depth, platform::TimeKind kind,
                    platform::FileTime& out) override;
    void StopReading() override { ++stopReadingCalls; }

  private:
    std::string rootPath_;
    MemNode& root_;
    std::vector<MemNode*> path_;  // the folders on the current descent path, by depth
};

}  // namespace vellicor::testing
