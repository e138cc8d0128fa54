// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Random folder trees and random run options for the tests that hold two ways of listing to the
// same lines. One generator describes the tree to a builder: in memory (tests/engine) or as
// real files on disk (DiskTreeBuilder).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "run/option_table.h"

namespace vellicor::test {

// What the generator varies. Each folder down to `depth` holds 0 to `files` files and 0 to
// `folders` subfolders, and 0 or 1 of each from `fewerFrom` on; deeper folders stay empty.
struct RandomTreeOptions {
    int depth = 5;
    int files = 4;
    int folders = 4;
    int fewerFrom = 4;
    int topFolders = -1;        // the top's subfolders, when not drawn (-1)
    int bigFolderFiles = 0;     // files in the first folder below the top and in one in four of
                                // the others beside it (a folder large enough to share out)
    bool folderEndings = true;  // "_files", ".files" (web-files folders) and ".jpg" on folders
    bool noDetails = true;      // now and then a file whose size and times cannot be read
};

// What a link to nothing holds (DiskTreeBuilder): its size is this text's length.
inline constexpr std::string_view kDanglingLinkText = "missing-target";

// An entry as the generator describes it; a builder takes what it can make.
struct RandomEntry {
    std::string name;
    std::int64_t size = 0;  // files
    std::int64_t creation = 0, access = 0, write = 0;
    bool readOnly = false;
    bool system = false;      // files
    bool noDetails = false;   // files
    bool unreadable = false;  // folders
};

// Makes the entries the generator describes. Folders are numbers the builder gives out; the top
// is kTop. An entry a builder cannot make is refused (false): the generator makes a plain file
// instead of a refused FIFO or link.
class TreeBuilder {
  public:
    using Folder = std::size_t;
    static constexpr Folder kTop = 0;
    virtual ~TreeBuilder() = default;
    virtual Folder AddFolder(Folder parent, const RandomEntry& entry) = 0;
    // After everything in the folder is made.
    virtual void EndFolder(Folder) {}
    virtual void AddFile(Folder parent, const RandomEntry& entry) = 0;
    virtual bool AddFifo(Folder, const RandomEntry&) { return false; }
    // A symbolic link to `target`, or to nothing.
    virtual bool AddLink(Folder, const RandomEntry&, std::optional<Folder> /*target*/) {
        return false;
    }
    // Whether two entries of a folder may have one name (a file system never has that).
    virtual bool SameNamesAllowed() const { return false; }
};

// A random tree of mixed-case, hidden and non-ASCII names with listed and unlisted extensions,
// sizes across the units, spread times, read-only and system files, folders that cannot be read
// and, where the builder makes them, FIFOs, links to folders (loops among them) and dangling
// links.
void GrowRandomTree(TreeBuilder& builder, std::mt19937& rng, const RandomTreeOptions& options = {});

// The tree on disk below an existing folder. Files are sparse; read-only and unreadable folders
// get their modes when they are complete. A failure to make an entry is a test failure.
class DiskTreeBuilder : public TreeBuilder {
  public:
    explicit DiskTreeBuilder(const std::string& top);
    // Every folder's path, the top first, in the order they were made.
    const std::vector<std::string>& folders() const { return paths_; }

    Folder AddFolder(Folder parent, const RandomEntry& entry) override;
    void EndFolder(Folder folder) override;
    void AddFile(Folder parent, const RandomEntry& entry) override;
    bool AddFifo(Folder parent, const RandomEntry& entry) override;
    bool AddLink(Folder parent, const RandomEntry& entry, std::optional<Folder> target) override;

  private:
    std::vector<std::string> paths_;
    std::vector<RandomEntry> facts_;
};

// The options a test can take besides the file types, names, details and folder choices that
// every walk takes.
struct RandomChoices {
    bool folderMarks = true;   // Foldermark: the brackets around a folder's name
    bool laterChoices = true;  // Depth, Exclude, Sortorder and Reverse
};

RunOptionValues RandomRunOptions(std::mt19937& rng, const RandomChoices& choices = {});

}  // namespace vellicor::test
