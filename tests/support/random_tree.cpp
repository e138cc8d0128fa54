// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/random_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vellicor::test {
namespace {

// Draws random folder trees and run options from the caller's generator, and can make the trees as
// real files. GrowRandomTree starts a Grower, which goes depth first: it adds a folder to the
// builder, fills it, then ends it. DiskTreeBuilder relies on that order, since it sets a folder's
// final mode and times only when the folder ends. Folder numbers are indexes into its two parallel
// lists. Adding, dropping or moving a draw changes what the same seed gives from there on.
const char* const kStems[] = {"a",  "B",   "ab",  "Ab",  "c d", "x_y",
                              ".h", "Zed", "a.b", "rep", "Rep", "caf\xc3\xa9"};
const char* const kExtensions[] = {"", ".jpg", ".JPG", ".txt", ".mp3", ".doc", ".x", ".tar.gz"};
// Repeated items weight the pick: each of the last three comes up about once in seven folders.
const char* const kFolderEndings[] = {"", "", "", "", "_files", ".files", ".jpg"};
// Sizes in bytes and KB, KB and MB, MB and GB.
const std::int64_t kLargestSizes[] = {5000, 5000000, 5000000000};

// Taking the array by reference lets N follow the list, so items can be added without touching a
// count.
template <typename T, std::size_t N>
const T& Pick(std::mt19937& rng, const T (&items)[N]) {
    return items[rng() % N];
}

// Serves one tree: the list of entered folders and the depth 1 count build up over the whole
// recursion. It keeps references, so the builder, the generator and the options must outlive it.
class Grower {
  public:
    using Folder = TreeBuilder::Folder;
    Grower(TreeBuilder& builder, std::mt19937& rng, const RandomTreeOptions& options)
        : builder_(builder), rng_(rng), options_(options) {}

    // Fills `folder` at `depth`; `above` is the folder that holds it.
    void Fill(Folder folder, std::optional<Folder> above, int depth) {
        // Noted before its contents are made, so a link inside can point to this very folder or to
        // one above it, which makes a loop.
        entered_.push_back(folder);
        int files = Count(options_.files, depth);
        // The first folder at depth 1 is big without a draw; each later one has one chance in
        // four. The count moves only when bigFolderFiles is above 0.
        if (options_.bigFolderFiles > 0 && depth == 1 && (besideTop_++ == 0 || Chance(4)))
            files = options_.bigFolderFiles;
        // A fixed number applies to the top alone and takes no draw; 0 is a valid choice and gives
        // a top without subfolders.
        const int folders = depth == 0 && options_.topFolders >= 0 ? options_.topFolders
                                                                   : Count(options_.folders, depth);
        for (int i = 0; i < files; ++i)
            AddFile(folder, i);
        for (int i = 0; i < folders; ++i) {
            RandomEntry entry;
            // Numbered after the files, so no folder takes a file's name.
            entry.name = std::string(Pick(rng_, kStems)) + std::to_string(files + i) +
                         (options_.folderEndings ? Pick(rng_, kFolderEndings) : "");
            entry.creation = Between(1000000000);
            entry.access = Between(1300000000);
            entry.write = Between(1000000000);
            entry.readOnly = Chance(10);
            entry.unreadable = Chance(15);
            const Folder sub = builder_.AddFolder(folder, entry);
            // With depth 5, folders at depths 0 to 5 are filled. Those made inside depth 5 stay
            // empty but are still ended below.
            if (depth < options_.depth)
                Fill(sub, folder, depth + 1);
            builder_.EndFolder(sub);
        }
        // The top has no folder above it and so never gets this link. It is made before the caller
        // ends the folder, while the folder can still be written to.
        if (above && Chance(6)) {
            RandomEntry up;
            up.name = "up";
            builder_.AddLink(folder, up, above);
        }
    }

  private:
    void AddFile(Folder folder, int index) {
        RandomEntry entry;
        // The index keeps names in a folder distinct, as in "ab3.jpg". A builder that allows equal
        // names gets none, so repeats can occur.
        entry.name = std::string(Pick(rng_, kStems)) +
                     (builder_.SameNamesAllowed() ? std::string() : std::to_string(index)) +
                     Pick(rng_, kExtensions);
        // The range is drawn first, then a size below its limit, such as 0 to 4999. One even draw
        // up to the largest limit would hardly ever give a small file.
        entry.size =
            std::uniform_int_distribution<std::int64_t>(0, Pick(rng_, kLargestSizes) - 1)(rng_);
        entry.creation = Between(1100000000);
        entry.access = Between(1300000000);
        entry.write = Between(1200000000);
        entry.readOnly = Chance(8);
        entry.system = Chance(12);
        entry.noDetails = options_.noDetails && Chance(20);
        // One draw decides the kind: 0, 1 and 2 are special, and the other 17 of 20 are plain
        // files. A 1 drawn while only the top has been entered also ends as a plain file.
        const unsigned kind = rng_() % 20;
        bool made = false;
        if (kind == 0) {
            made = builder_.AddFifo(folder, entry);
        } else if (kind == 1 && entered_.size() > 1) {
            made = builder_.AddLink(folder, entry, entered_[rng_() % entered_.size()]);
        } else if (kind == 2) {
            made = builder_.AddLink(folder, entry, std::nullopt);
        }
        if (!made)
            builder_.AddFile(folder, entry);
    }

    // Both ends are included: with `most` 4 and fewerFrom 4, depth 3 draws 0 to 4 and depth 4
    // draws 0 or 1. This keeps deep trees from growing without bound.
    int Count(int most, int depth) {
        return std::uniform_int_distribution<int>(
            0, depth >= options_.fewerFrom ? std::min(most, 1) : most)(rng_);
    }
    // True about once in `in` calls; `in` must not be 0.
    bool Chance(unsigned in) { return rng_() % in == 0; }
    // A time within some ten years from `from`.
    std::int64_t Between(std::int64_t from) { return from + rng_() % 300000000; }

    TreeBuilder& builder_;
    std::mt19937& rng_;
    const RandomTreeOptions& options_;
    std::vector<Folder> entered_;  // every folder filled so far, for links to them
    int besideTop_ = 0;            // the folders at depth 1 filled so far
};

// Must come after any change to the contents, which would move the write time again. Links are not
// followed, so a dangling link can be stamped and a linked folder keeps its own times. The
// creation time is not applied.
void SetTimes(const std::string& path, const RandomEntry& entry) {
    const timespec times[2] = {{static_cast<time_t>(entry.access), 0},
                               {static_cast<time_t>(entry.write), 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path << ": " << std::strerror(errno);
}

}  // namespace

// The top is filled but never ended, so its mode and times are left to whoever made it.
void GrowRandomTree(TreeBuilder& builder, std::mt19937& rng, const RandomTreeOptions& options) {
    Grower(builder, rng, options).Fill(TreeBuilder::kTop, std::nullopt, 0);
}

// The top gets an empty entry, so that one number finds both a folder's path and its facts.
DiskTreeBuilder::DiskTreeBuilder(const std::string& top) : paths_{top}, facts_(1) {}

TreeBuilder::Folder DiskTreeBuilder::AddFolder(Folder parent, const RandomEntry& entry) {
    const std::string path = paths_[parent] + "/" + entry.name;
    // Made writable even if it is to be read-only or unreadable, since its contents are still to
    // come; the entry is kept for EndFolder.
    EXPECT_EQ(::mkdir(path.c_str(), 0755), 0) << path << ": " << std::strerror(errno);
    paths_.push_back(path);
    facts_.push_back(entry);
    return paths_.size() - 1;
}

void DiskTreeBuilder::EndFolder(Folder folder) {
    const RandomEntry& entry = facts_[folder];
    const std::string& path = paths_[folder];
    // Unreadable wins over read-only when both were drawn.
    const mode_t mode = entry.unreadable ? 0 : entry.readOnly ? 0555 : 0755;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
    SetTimes(path, entry);
}

void DiskTreeBuilder::AddFile(Folder parent, const RandomEntry& entry) {
    const std::string path = paths_[parent] + "/" + entry.name;
    // O_EXCL turns a repeated name into a test failure instead of overwriting the earlier file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(entry.size)), 0) << path;
    ::close(fd);
    // Sets the exact mode, which the umask may have narrowed at creation.
    EXPECT_EQ(::chmod(path.c_str(), entry.readOnly ? 0444 : 0644), 0) << path;
    SetTimes(path, entry);
}

bool DiskTreeBuilder::AddFifo(Folder parent, const RandomEntry& entry) {
    const std::string path = paths_[parent] + "/" + entry.name;
    EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0) << path << ": " << std::strerror(errno);
    SetTimes(path, entry);
    // True even after a failed mkfifo: the failure is already recorded, and false would make the
    // generator add a plain file under the same name.
    return true;
}

bool DiskTreeBuilder::AddLink(Folder parent, const RandomEntry& entry,
                              std::optional<Folder> target) {
    const std::string path = paths_[parent] + "/" + entry.name;
    // The link holds the path as built from the top, so the top must be absolute for the link to
    // reach its folder from wherever it lies.
    const std::string to = target ? paths_[*target] : std::string(kDanglingLinkText);
    EXPECT_EQ(::symlink(to.c_str(), path.c_str()), 0) << path << ": " << std::strerror(errno);
    SetTimes(path, entry);
    return true;
}

RunOptionValues RandomRunOptions(std::mt19937& rng, const RandomChoices& choices) {
    // True once in `in` draws, so !coin(4) below turns an option on three times in four.
    auto coin = [&](unsigned in) { return rng() % in == 0; };
    static const char* const types[] = {"", "", "txt", "JPG;mp3", "gz"};
    static const char* const names[] = {"", "", "a*", "*b", "a;B", "x.*", "rep;", "*.*", "a*b*"};
    static const char* const excludes[] = {"", "", "", "a*", "*.txt;B*", "*_files"};
    RunOptionValues v;
    v.Openwhendone = false;
    v.Mediafile = coin(4);
    v.Imagefile = coin(3);
    v.Documentfile = coin(5);
    v.Inputtype = Pick(rng, types);
    v.Inputname = Pick(rng, names);
    v.Wholeword = coin(5);
    v.Case = coin(4);
    v.Filesize = coin(2);
    v.Filedate = coin(3);
    // Gives 0, 1 or 2.
    v.Filedatetype = static_cast<int>(rng() % 3);
    // -1: no item of the list chosen.
    if (choices.folderMarks)
        v.Foldermark = static_cast<int>(rng() % 5) - 1;
    v.Folderinfo = coin(3);
    v.Iefolder = coin(3);
    v.Emptyfolder = coin(2);
    v.Readonlyfile = coin(4);
    v.Systemfile = !coin(4);
    v.Hiddenfile = !coin(4);
    v.Allsubfolders = !coin(4);
    v.Onlyfolders = coin(6);
    // Without these choices the fields keep their defaults and no draws are used. Depth is 0 three
    // times in four, otherwise 1 to 3.
    if (choices.laterChoices) {
        v.Depth = coin(4) ? static_cast<int>(rng() % 3) + 1 : 0;
        v.Exclude = Pick(rng, excludes);
        v.Sortorder = static_cast<int>(rng() % 4);
        v.Reverse = coin(3);
    }
    return v;
}

}  // namespace vellicor::test
