// SPDX-License-Identifier: GPL-3.0-or-later
// The real folder source on real folder trees made in a temporary folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "as_unprivileged.h"
#include "platform/folder_source.h"
#include "tests/support/files.h"

namespace vellicor::platform {
namespace {

using test::TempDir;
using test::WriteFile;

// A failed ASSERT in a void helper like this one returns from the helper only. The calling test
// records the failure and runs on, so a later check may fail merely because the folder was never
// made.
void MakeFolder(const std::string& path) {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path << ": " << std::strerror(errno);
}

// The target is stored as plain text and is not looked up here, so links to nothing and links in a
// circle can be made. A relative target is resolved from the folder that holds the link, not from
// the current folder.
void MakeLink(const std::string& target, const std::string& path) {
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path << ": " << std::strerror(errno);
}

// The name is resolved from dirfd, which lets the deep chain set times where no path would be
// short enough. With flags 0 a link is followed to its target; AT_SYMLINK_NOFOLLOW changes the
// link itself. The nanoseconds are deliberately not zero: 999999999 next to a second would become
// the next second if a reader rounded, so the whole-second comparisons in the cases also require
// that fractions are cut off.
void SetTimes(int dirfd, const char* name, std::int64_t access, std::int64_t write, int flags) {
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(access);
    times[0].tv_nsec = 999999999;
    times[1].tv_sec = static_cast<time_t>(write);
    times[1].tv_nsec = 500000000;
    ASSERT_EQ(::utimensat(dirfd, name, times, flags), 0) << name << ": " << std::strerror(errno);
}

// A copy of the scan's answers for one entry, taken while the scan stands on it, because the next
// call of Next moves the scan on.
struct EntryFacts {
    bool folder = false;
    bool hidden = false;
    bool readOnly = false;
    bool system = false;
    std::int64_t size = 0;
};

// Every entry of one scan with its facts, asked for in the given order so the per-entry cache is
// exercised both ways.
std::map<std::string, EntryFacts> ReadAll(FolderScan& scan, bool sizeFirst = false) {
    // Keyed by name, so an entry given twice would fold into one here. Cases that must notice
    // repeats count or sum for themselves.
    std::map<std::string, EntryFacts> entries;
    while (scan.Next()) {
        EntryFacts facts;
        // The size is asked for either before or after the four attributes. If one question fills
        // the per-entry cache, the others must still give the same answers whichever came first.
        if (sizeFirst)
            facts.size = scan.Size();
        facts.folder = scan.IsFolder();
        facts.hidden = scan.IsHidden();
        facts.readOnly = scan.IsReadOnly();
        facts.system = scan.IsSystem();
        if (!sizeFirst)
            facts.size = scan.Size();
        entries[std::string(scan.Name())] = facts;
    }
    return entries;
}

// Uses the scan up: a later call of Next on it finds nothing more. The names are copied into
// strings, so the set stays valid after the scan has moved on or is gone. Like any set, it does
// not show repeats.
std::set<std::string> Names(FolderScan& scan) {
    std::set<std::string> names;
    while (scan.Next())
        names.insert(std::string(scan.Name()));
    return names;
}

// Every case runs with the walk's own thread reading alone and with readers ahead of it.
class PosixFolderSource : public ::testing::TestWithParam<int> {
  protected:
    // A thread count of 1 means that the walk reads alone. The suite is instantiated with 1 and 4,
    // so this is true for the run with 4.
    bool ReadAhead() const { return GetParam() != 1; }
    // Each call gives a source with no history. What an earlier source remembered about open
    // folders or links walked cannot leak into the next round of a loop.
    std::unique_ptr<FolderSource> MakeSource() const {
        FolderSourceOptions options;
        options.threads = GetParam();
        return MakePosixFolderSource(options);
    }
};

TEST_P(PosixFolderSource, EntryKindsAndAttributes) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    WriteFile(dir / "plain.txt", "hello");
    WriteFile(dir / ".hidden", "123");
    WriteFile(dir / "readonly.txt", "ro");
    // The mode is changed only after the content is written, since an ordinary user could not open
    // a 0444 file for writing. The folder "rosub" gets its mode late in the same way.
    ASSERT_EQ(::chmod((dir / "readonly.txt").c_str(), 0444), 0);
    MakeFolder(dir / "sub");
    MakeFolder(dir / ".hiddensub");
    MakeFolder(dir / "rosub");
    ASSERT_EQ(::chmod((dir / "rosub").c_str(), 0555), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    MakeLink("plain.txt", dir / "link-to-file");
    MakeLink("sub", dir / "link-to-folder");
    MakeLink("fifo", dir / "link-to-fifo");
    MakeLink("readonly.txt", dir / "link-to-readonly");
    // This link and the two loops fail to resolve for different reasons, a missing target and a
    // circle, yet the same fallback is expected. The sizes in the table follow from the target
    // texts: "missing-target" has 14 bytes and "loop-b" has 6.
    MakeLink("missing-target", dir / "dangling");
    MakeLink("loop-b", dir / "loop-a");
    MakeLink("loop-a", dir / "loop-b");

    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = dir / "sock";
    // sun_path is a short fixed array, so a long temporary folder path could overrun it. The
    // comparison is strict because the copy below takes size() + 1 bytes, the closing zero
    // included.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // The bind creates the socket's entry in the folder. Nothing listens or connects, as only the
    // entry's kind and size are of interest.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Expected {
        const char* name;
        bool folder, hidden, readOnly, system;
        std::int64_t size;  // -1: not checked
    };
    // Links are expected to show what they lead to, in kind, size and read-only state, while
    // hidden goes by the leading dot of the entry's own name. That rule also makes "." and ".."
    // hidden. Folder sizes depend on the file system and are left at -1.
    const Expected table[] = {
        {"plain.txt", false, false, false, false, 5},
        {".hidden", false, true, false, false, 3},
        {"readonly.txt", false, false, true, false, 2},
        {"sub", true, false, false, false, -1},
        {".hiddensub", true, true, false, false, -1},
        {"rosub", true, false, true, false, -1},
        {"fifo", false, false, false, true, 0},
        {"sock", false, false, false, true, 0},
        {"link-to-file", false, false, false, false, 5},
        {"link-to-folder", true, false, false, false, -1},
        {"link-to-fifo", false, false, false, true, 0},
        {"link-to-readonly", false, false, true, false, 2},
        // A link that leads nowhere is a file described by the link itself: its size is the
        // length of the target text, and it is neither system nor read-only.
        {"dangling", false, false, false, false, 14},
        {"loop-a", false, false, false, false, 6},
        {".", true, true, false, false, -1},
        {"..", true, true, false, false, -1},
    };

    for (bool sizeFirst : {false, true}) {
        // A new source per pass, so that facts cached while the size was asked last cannot answer
        // the pass that asks it first.
        auto source = MakeSource();
        auto scan = source->OpenFolder(dir.path(), dir.path(), 0);
        auto entries = ReadAll(*scan, sizeFirst);
        // The table has 16 rows and the folder 17 entries. The count catches an entry that should
        // not be there, which looking up the table's names alone would not show.
        EXPECT_EQ(entries.size(), std::size(table) + 1);  // + loop-b
        for (const Expected& e : table) {
            SCOPED_TRACE(std::string(e.name) + (sizeFirst ? " (size first)" : ""));
            auto it = entries.find(e.name);
            ASSERT_NE(it, entries.end());
            EXPECT_EQ(it->second.folder, e.folder);
            EXPECT_EQ(it->second.hidden, e.hidden);
            EXPECT_EQ(it->second.readOnly, e.readOnly);
            EXPECT_EQ(it->second.system, e.system);
            if (e.size >= 0) {
                EXPECT_EQ(it->second.size, e.size);
            }
        }
    }
    ::close(sock);
}

TEST_P(PosixFolderSource, SizesAndTimes) {
    TempDir dir;
    WriteFile(dir / "small", "12345");
    {
        int fd = ::open((dir / "huge").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        // The length does not fit in 32 bits: cut to that width, 5000000000 would come out as
        // 705032704.
        ASSERT_EQ(::ftruncate(fd, 5000000000LL), 0);  // sparse: no real disk space
        ::close(fd);
    }
    MakeFolder(dir / "sub");
    MakeLink("small", dir / "link");
    int dirFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    // Each entry gets an access time that differs from its write time, and the entries differ from
    // one another, so times swapped between kinds or taken from a neighbour show up. The folder
    // "sub" stays empty after this, because making an entry in it would move its write time.
    SetTimes(dirFd, "small", 1000000000, 1200000000, 0);
    SetTimes(dirFd, "huge", 1100000000, 1300000000, 0);
    SetTimes(dirFd, "sub", 1150000000, 1250000000, 0);
    // The link's own times differ from its target's: the target's must be reported.
    SetTimes(dirFd, "link", 900000000, 900000000, AT_SYMLINK_NOFOLLOW);

    // The creation time: the birth time where the file system keeps one, else the write time.
    auto creation = [&](const char* name, std::int64_t writeTime) {
        struct statx st;
        EXPECT_EQ(::statx(dirFd, name, 0, STATX_BTIME, &st), 0);
        // The mask decides, not the result of the call: statx succeeds even where no birth time is
        // kept, and the field then holds nothing to compare with. The flags of 0 make it follow a
        // link, in line with what the scan reports for "link".
        return (st.stx_mask & STATX_BTIME) ? std::int64_t{st.stx_btime.tv_sec} : writeTime;
    };
    struct Expected {
        const char* name;
        std::int64_t size, access, write;
    };
    const Expected table[] = {
        {"small", 5, 1000000000, 1200000000},
        {"huge", 5000000000LL, 1100000000, 1300000000},
        {"link", 5, 1000000000, 1200000000},
    };

    auto source = MakeSource();
    auto scan = source->OpenFolder(dir.path(), dir.path(), 0);
    std::set<std::string> seen;
    while (scan->Next()) {
        std::string name(scan->Name());
        for (const Expected& e : table) {
            // The scan also gives ".", ".." and "sub", which have no row and are passed over.
            if (name != e.name)
                continue;
            SCOPED_TRACE(name);
            seen.insert(name);
            // Times first: they must not depend on a size having been asked for.
            EXPECT_EQ(scan->Time(TimeKind::LastWrite).seconds, e.write);
            EXPECT_EQ(scan->Time(TimeKind::LastAccess).seconds, e.access);
            EXPECT_EQ(scan->Time(TimeKind::Creation).seconds, creation(e.name, e.write));
            EXPECT_EQ(scan->Size(), e.size);
        }
    }
    // The checks above run only for names that turn up, so without this count a missing entry
    // would pass unnoticed.
    EXPECT_EQ(seen.size(), std::size(table));

    // The folder's own time, read while it is open on the descent path, after its entries were
    // read as a walk reads them (which may move its access time on).
    auto sub = source->OpenFolder(dir / "sub", "sub", 1);
    EXPECT_EQ(Names(*sub), (std::set<std::string>{".", ".."}));
    FileTime time;
    ASSERT_TRUE(source->FolderTime(dir / "sub", 1, TimeKind::LastWrite, time));
    EXPECT_EQ(time.seconds, 1250000000);
    ASSERT_TRUE(source->FolderTime(dir / "sub", 1, TimeKind::LastAccess, time));
    struct statx subNow;
    // The expected access time is read from the kernel now instead of being taken as the
    // 1150000000 set above. That value is older than the folder's write time, so on a mount that
    // updates access times relative to writes, listing the folder moves it on; on a mount without
    // such updates it stays.
    ASSERT_EQ(::statx(dirFd, "sub", 0, STATX_ATIME, &subNow), 0);
    EXPECT_EQ(time.seconds, subNow.stx_atime.tv_sec);
    ASSERT_TRUE(source->FolderTime(dir / "sub", 1, TimeKind::Creation, time));
    EXPECT_EQ(time.seconds, creation("sub", 1250000000));
    ::close(dirFd);
}

TEST_P(PosixFolderSource, TopFolderTimeForRootAndTrailingSlash) {
    TempDir dir;
    MakeFolder(dir / "top");
    WriteFile(dir / "top/file", "x");
    int dirFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    // Comes after "file" was written, since adding an entry changes the folder's write time and
    // would replace the value set here.
    SetTimes(dirFd, "top", 1000000000, 1234567890, 0);
    ::close(dirFd);

    // The three spellings name one folder. Each must list the same entries and give the same time,
    // so slashes at the end may not confuse the lookup at depth 0.
    for (const std::string& top : {dir / "top", dir / "top/", dir / "top//"}) {
        SCOPED_TRACE(top);
        auto source = MakeSource();
        auto scan = source->OpenFolder(top, top, 0);
        EXPECT_EQ(Names(*scan), (std::set<std::string>{".", "..", "file"}));
        FileTime time;
        ASSERT_TRUE(source->FolderTime(top, 0, TimeKind::LastWrite, time));
        EXPECT_EQ(time.seconds, 1234567890);
    }

    auto source = MakeSource();
    auto scan = source->OpenFolder("/", "/", 0);
    // What the root folder holds differs between machines, so only ".." is looked for. It exists
    // there too, leading back to the root itself.
    EXPECT_TRUE(Names(*scan).count(".."));
    struct stat st;
    ASSERT_EQ(::stat("/", &st), 0);
    FileTime time;
    ASSERT_TRUE(source->FolderTime("/", 0, TimeKind::LastWrite, time));
    EXPECT_EQ(time.seconds, st.st_mtim.tv_sec);
}

TEST_P(PosixFolderSource, FoldersThatCannotBeOpenedGiveNoEntries) {
    TempDir dir;
    WriteFile(dir / "file", "x");
    MakeFolder(dir / "a");
    MakeFolder(dir / "a/gone");
    MakeFolder(dir / "a/stays");
    WriteFile(dir / "a/stays/inner", "y");

    struct Case {
        const char* what;
        std::string path;
    };
    const Case tops[] = {
        {"a file", dir / "file"},
        {"a missing path", dir / "missing"},
        {"an empty path", ""},
        {"a path through a file", dir / "file/x"},
    };
    for (const Case& c : tops) {
        SCOPED_TRACE(c.what);
        auto source = MakeSource();
        auto scan = source->OpenFolder(c.path, c.path, 0);
        EXPECT_FALSE(scan->Next());
        // Asked a second time because a scan that has ended, or never began, must stay ended and
        // not start over or fail.
        EXPECT_FALSE(scan->Next());
        FileTime time;
        // Covers a plain file as well, which does exist and has a write time: the source answers
        // for folders it could open at that depth, not for just any path.
        EXPECT_FALSE(source->FolderTime(c.path, 0, TimeKind::LastWrite, time));
    }

    // A subfolder that vanishes between its parent's scan and its own opening, and one that
    // turned into a file: neither has entries, and the walk goes on with the next sibling.
    auto source = MakeSource();
    auto top = source->OpenFolder(dir.path(), dir.path(), 0);
    auto a = source->OpenFolder(dir / "a", "a", 1);
    // The folder is removed only after its parent was opened. A source with readers may by then
    // have listed it already, while the one-thread source first touches it at the opening below.
    ASSERT_EQ(::rmdir((dir / "a/gone").c_str()), 0);
    auto gone = source->OpenFolder(dir / "a/gone", "gone", 2);
    FileTime time;
    // With readers both outcomes are right, so the folder's time is not checked in that branch: it
    // depends on who was faster. Without readers the opening comes after the removal, and neither
    // entries nor a time may be given.
    if (ReadAhead()) {
        // Read ahead before it went, or found gone: either way nothing but itself and its parent.
        std::set<std::string> names = Names(*gone);
        EXPECT_TRUE(names.empty() || names == (std::set<std::string>{".", ".."}));
    } else {
        EXPECT_FALSE(gone->Next());
        EXPECT_FALSE(source->FolderTime(dir / "a/gone", 2, TimeKind::LastWrite, time));
    }
    auto asFile = source->OpenFolder(dir / "file", "file", 1);
    EXPECT_FALSE(asFile->Next());
    // Opening "file" at depth 1 took the place of "a" on the descent path. The parent has to be
    // opened again at its depth before a child of it is opened at depth 2.
    a = source->OpenFolder(dir / "a", "a", 1);
    auto stays = source->OpenFolder(dir / "a/stays", "stays", 2);
    EXPECT_EQ(Names(*stays), (std::set<std::string>{".", "..", "inner"}));
}

TEST_P(PosixFolderSource, UnreadableFolderGivesNoEntriesButKeepsItsTime) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root: permission bits do not keep root from reading a folder";
    }
    TempDir dir;
    MakeFolder(dir / "locked");
    WriteFile(dir / "locked/inner", "x");
    // Mode 0 is set last, as "inner" could not be made in the folder afterwards.
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0), 0);
    auto source = MakeSource();
    auto top = source->OpenFolder(dir.path(), dir.path(), 0);
    auto locked = source->OpenFolder(dir / "locked", "locked", 1);
    EXPECT_FALSE(locked->Next());
    FileTime time;
    // Reading a folder's times needs search permission on its parent only, so the time is
    // available although the listing is refused. This is what sets such a folder apart from a
    // missing one, for which FolderTime gives false.
    EXPECT_TRUE(source->FolderTime(dir / "locked", 1, TimeKind::LastWrite, time));
}

TEST_P(PosixFolderSource, FolderOpenOnTheDescentPathHasNoEntries) {
    TempDir dir;
    MakeFolder(dir / "a");
    MakeFolder(dir / "a/b");
    MakeFolder(dir / "c");
    WriteFile(dir / "c/file", "x");
    // Resolved from a/b, "../.." is the top folder, and "." in "a" is "a" itself. Both lead to a
    // folder that is still open further up, which a walk following links would otherwise enter
    // without end.
    MakeLink("../..", dir / "a/b/to-top");
    MakeLink(".", dir / "a/self");
    MakeLink("../c", dir / "a/to-sibling");

    auto source = MakeSource();
    auto top = source->OpenFolder(dir.path(), dir.path(), 0);
    auto a = source->OpenFolder(dir / "a", "a", 1);
    auto b = source->OpenFolder(dir / "a/b", "b", 2);
    // Open at this moment are the top folder at depth 0, "a" at 1 and "b" at 2. The link at depth
    // 3 has a new path but is the folder of depth 0, so comparing paths would not reveal the
    // circle.
    auto toTop = source->OpenFolder(dir / "a/b/to-top", "to-top", 3);
    EXPECT_FALSE(toTop->Next()) << "a link back to the top folder must not be walked again";
    FileTime time;
    EXPECT_TRUE(source->FolderTime(dir / "a/b/to-top", 3, TimeKind::LastWrite, time));

    // Depth 2 is used again, so "b" and what was below it leave the descent path. Left are the top
    // folder and "a", the latter being where this link leads.
    auto self = source->OpenFolder(dir / "a/self", "self", 2);
    EXPECT_FALSE(self->Next()) << "a link to its own folder must not be walked again";

    // The top folder itself reached again through a link at depth 1.
    MakeLink(".", dir / "again");
    auto again = source->OpenFolder(dir / "again", "again", 1);
    EXPECT_FALSE(again->Next());
}

TEST_P(PosixFolderSource, FolderIsWalkedOnceThroughLinksPerTopFolder) {
    TempDir dir;
    MakeFolder(dir / "a");
    MakeFolder(dir / "b");
    MakeFolder(dir / "c");
    WriteFile(dir / "c/file", "x");
    MakeLink("../c", dir / "a/to-c");
    MakeLink("../c", dir / "b/to-c");
    const std::set<std::string> content{".", "..", "file"};

    auto source = MakeSource();
    auto top = source->OpenFolder(dir.path(), dir.path(), 0);
    // Reached first through a link, then under its own name: the real folder keeps its content.
    auto a = source->OpenFolder(dir / "a", "a", 1);
    auto viaLink = source->OpenFolder(dir / "a/to-c", "to-c", 2);
    EXPECT_EQ(Names(*viaLink), content);
    auto b = source->OpenFolder(dir / "b", "b", 1);
    // Another link in another folder, but the same target. "c" is not on the descent path now, so
    // this refusal comes from the memory of link targets already walked and not from the check for
    // open folders.
    viaLink = source->OpenFolder(dir / "b/to-c", "to-c", 2);
    EXPECT_FALSE(viaLink->Next()) << "a folder a link reached before is not walked again";
    auto c = source->OpenFolder(dir / "c", "c", 1);
    EXPECT_EQ(Names(*c), content);
    a = source->OpenFolder(dir / "a", "a", 1);
    // The very link that gave the full content the first time gives nothing now. What is
    // remembered is the folder it leads to, and reading "c" under its own name in between did not
    // clear that.
    viaLink = source->OpenFolder(dir / "a/to-c", "to-c", 2);
    EXPECT_FALSE(viaLink->Next());

    // A new top folder starts a new run.
    top = source->OpenFolder(dir.path(), dir.path(), 0);
    b = source->OpenFolder(dir / "b", "b", 1);
    viaLink = source->OpenFolder(dir / "b/to-c", "to-c", 2);
    EXPECT_EQ(Names(*viaLink), content);
}

TEST_P(PosixFolderSource, FolderThatCanBeReadButNotSearchedGivesNamesWithoutDetails) {
    TempDir dir;
    // The code below runs as an unprivileged user, who may not own the temporary folder. That user
    // has to be able to read and search it to reach the two folders inside.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    MakeFolder(dir / "names-only");
    WriteFile(dir / "names-only/file", "12345");
    MakeFolder(dir / "open");
    WriteFile(dir / "open/file", "12345");
    // On a folder, the read bit allows listing the names and the execute bit allows looking up
    // what they stand for. 0444 gives the first without the second, so the name "file" comes
    // through but its size and kind cannot be had.
    ASSERT_EQ(::chmod((dir / "names-only").c_str(), 0444), 0);
    // 1: the name is missing, 2: details claimed, 3: details wrong in the searchable folder.
    const int result = test_support::AsUnprivileged([&] {
        auto source = MakeSource();
        auto top = source->OpenFolder(dir.path(), dir.path(), 0);
        auto namesOnly = source->OpenFolder(dir / "names-only", "names-only", 1);
        bool seen = false;
        while (namesOnly->Next()) {
            if (namesOnly->Name() != "file")
                continue;
            seen = true;
            // The scan must admit that it knows nothing beyond the name, so that a caller does not
            // take default values for real ones.
            if (namesOnly->DetailsKnown())
                return 2;
        }
        if (!seen)
            return 1;
        // The sibling opened next is searchable. Its details have to be known and right, 5 bytes
        // for "12345", which shows that the failure in the first folder is not carried over.
        auto open = source->OpenFolder(dir / "open", "open", 1);
        while (open->Next()) {
            if (open->Name() == "file" && (!open->DetailsKnown() || open->Size() != 5))
                return 3;
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST_P(PosixFolderSource, NamesAreKeptByteForByte) {
    TempDir dir;
    // 255 bytes is the longest name that common Linux file systems accept.
    const std::string longName(255, 'n');
    // Linux allows every byte in a name except the slash and zero. These names break code that
    // expects valid UTF-8, prints or splits on control characters, trims blanks or uses a short
    // buffer.
    const std::string names[] = {
        "\xff\xfe-invalid-utf8",
        std::string("ctl\x01\x1f\x7f") + "\n" + "\t",
        "caf\xc3\xa9",
        longName,
        " leading and trailing blanks ",
    };
    for (const std::string& name : names)
        WriteFile(dir / name, "x");
    const std::string longFolder(255, 'f');
    MakeFolder(dir / longFolder);
    WriteFile(dir / longFolder + "/" + longName, "inside");

    auto source = MakeSource();
    auto scan = source->OpenFolder(dir.path(), dir.path(), 0);
    std::set<std::string> expected{".", "..", longFolder};
    expected.insert(std::begin(names), std::end(names));
    std::set<std::string> got;
    while (scan->Next()) {
        got.insert(std::string(scan->Name()));
        // Each of these files holds one byte. A name changed on its way through the source would
        // not be found on disk, and the size would not be 1.
        if (scan->Name() != longFolder && scan->Name() != "." && scan->Name() != "..") {
            EXPECT_EQ(scan->Size(), 1) << "stat by the name as read";
        }
    }
    EXPECT_EQ(got, expected);

    auto sub = source->OpenFolder(dir / longFolder, longFolder, 1);
    bool found = false;
    while (sub->Next()) {
        if (sub->Name() == longName) {
            found = true;
            EXPECT_EQ(sub->Size(), 6);
        }
    }
    EXPECT_TRUE(found);
}

// Counts the descriptors this process has open.
int OpenDescriptors() {
    // The descriptor that opendir itself uses is counted too. It is there in every call, so it
    // cancels out when two results are subtracted or compared. If /proc cannot be opened, the
    // result is 0.
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.')
                ++count;
        }
        ::closedir(dir);
    }
    return count;
}

TEST_P(PosixFolderSource, DeepChainBeyondPathLimits) {
    // Each level adds a slash, 19 letters and the digits of its number, about 70,900 bytes over
    // 3000 levels. The system accepts 4096 in one path.
    constexpr int kDepth = 3000;
    const std::string link = "level-of-the-chain-";  // every path component is over 20 bytes
    TempDir dir;
    // Made by descriptors: the paths are far too long for the path-based calls.
    int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::vector<std::string> names;
    for (int level = 1; level <= kDepth; ++level) {
        std::string name = link + std::to_string(level);
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0) << level;
        // At this point fd is still the folder of level 9, because the descent into level 10 comes
        // below. "side" therefore becomes a sibling of level 10, at depth 10 itself.
        if (level == 10) {
            ASSERT_EQ(::mkdirat(fd, "side", 0755), 0);
        }
        int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(next, 0) << level;
        ::close(fd);
        // The parent is closed before the child takes its place, so making the chain needs two
        // descriptors at a time however deep it goes.
        fd = next;
        names.push_back(name);
    }
    int leaf = ::openat(fd, "leaf.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(leaf, 0);
    ASSERT_EQ(::write(leaf, "bottom!", 7), 7);
    ::close(leaf);
    ::close(fd);

    // Every level gets its own write time (level number + a base), set by descriptors again.
    const std::int64_t base = 1000000000;
    fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A second pass is needed because making level n + 1 changes the write time of level n. Here
    // no level gets a new direct entry after its time is set, so the times hold until they are
    // read.
    for (int level = 1; level <= kDepth; ++level) {
        SetTimes(fd, names[level - 1].c_str(), base, base + level, 0);
        // In this round fd is the folder of level 8, so the name at index 8 opens level 9, the
        // folder that holds "side". The file goes into "side" and changes the time of "side", not
        // that of level 9.
        if (level == 9) {
            int sideParent = ::openat(fd, names[level - 1].c_str(), O_RDONLY | O_DIRECTORY);
            ASSERT_GE(sideParent, 0);
            int side = ::openat(sideParent, "side", O_RDONLY | O_DIRECTORY);
            ::close(sideParent);
            ASSERT_GE(side, 0);
            int file = ::openat(side, "side-file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ::close(file);
            ::close(side);
        }
        int next = ::openat(fd, names[level - 1].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(next, 0);
        ::close(fd);
        fd = next;
    }
    ::close(fd);

    // Taken when the descriptors used for setting up are closed and the source does not exist yet,
    // so what is counted above this number belongs to the source and its scans.
    const int baseline = OpenDescriptors();
    auto source = MakeSource();
    std::string path = dir.path();
    std::vector<std::unique_ptr<FolderScan>> scans;
    scans.push_back(source->OpenFolder(path, path, 0));
    int maxOpen = 0;
    for (int level = 1; level <= kDepth; ++level) {
        // The parent's scan must show the next level as a folder.
        bool found = false;
        while (scans.back()->Next()) {
            if (scans.back()->Name() == names[level - 1])
                found = scans.back()->IsFolder();
        }
        ASSERT_TRUE(found) << "level " << level;
        path += "/" + names[level - 1];
        // All the scans stay alive in the vector. With one descriptor per open scan the count
        // would reach 3000, so a source that holds the cap has to close those of shallow folders
        // while their scans still exist.
        scans.push_back(source->OpenFolder(path, names[level - 1], level));
        maxOpen = std::max(maxOpen, OpenDescriptors() - baseline);
    }
    EXPECT_GT(path.size(), 4096u * 10);
    EXPECT_LE(maxOpen, 300) << "descriptors along the descent path must be capped";

    std::int64_t leafSize = -1;
    // The deepest folder cannot be reached by its full path in one call, so the size of 7 for
    // "bottom!" also shows that the source finds its way down by folder descriptors or by shorter
    // steps.
    while (scans.back()->Next()) {
        if (scans.back()->Name() == "leaf.txt")
            leafSize = scans.back()->Size();
    }
    EXPECT_EQ(leafSize, 7);

    // Back up: every level's own time comes from that very folder, reopened where needed.
    for (int level = kDepth; level >= 1; --level) {
        FileTime time;
        // The path is not shortened on the way up and still names the deepest folder. The depth
        // alone selects the folder on the descent path: at level 5 the answer must be base + 5,
        // not base + 3000.
        ASSERT_TRUE(source->FolderTime(path, level, TimeKind::LastWrite, time)) << level;
        ASSERT_EQ(time.seconds, base + level) << level;
    }

    // A sibling folder at a shallow level, opened after the deep descent closed its parent.
    std::string sidePath = dir.path();
    for (int level = 1; level <= 9; ++level)
        sidePath += "/" + names[level - 1];
    // Opened at depth 10, this takes the place of level 10 and everything below it. Its parent at
    // depth 9 was opened thousands of levels ago and may have lost its descriptor to the cap
    // since.
    auto side = source->OpenFolder(sidePath + "/side", "side", 10);
    EXPECT_EQ(Names(*side), (std::set<std::string>{".", "..", "side-file"}));
    scans.clear();
    side.reset();
    source.reset();
    EXPECT_EQ(OpenDescriptors(), baseline) << "every descriptor is closed with the source";
}

TEST_P(PosixFolderSource, ScanStaysReadableWhileDeepFoldersOpenBelowIt) {
    // A walker may open subfolders before a scan has ended; when the scan's descriptor has to
    // be closed for the descriptor cap, the rest of its entries must still come.
    constexpr int kDepth = 300;
    TempDir dir;
    int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int level = 1; level <= kDepth; ++level) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        for (int i = 0; i < 3; ++i) {
            std::string file = "file" + std::to_string(i);
            int f = ::openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(f, 0);
            // The three files get 1, 2 and 3 bytes, which makes the 6 that each level is checked
            // for at the end.
            ASSERT_EQ(::write(f, "xxxx", i + 1), i + 1);
            ::close(f);
        }
        int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    ::close(fd);

    auto source = MakeSource();
    std::string path = dir.path();
    std::vector<std::unique_ptr<FolderScan>> scans;
    // Levels run from 0 to kDepth, hence one more than kDepth. The deepest folder is empty, which
    // is why the last loop stops short of it.
    std::vector<std::set<std::string>> seen(kDepth + 1);
    std::vector<std::int64_t> sizes(kDepth + 1, 0);
    scans.push_back(source->OpenFolder(path, path, 0));
    // Descend at the first sight of "d", before the scan has read its other entries.
    for (int level = 0; level < kDepth; ++level) {
        while (scans[level]->Next()) {
            std::string name(scans[level]->Name());
            seen[level].insert(name);
            // Folder order is not fixed, so "d" may come first, last or between the files. Each
            // scan is left where "d" was met, with none, some or all of the files already read.
            if (name == "d")
                break;
            if (name.rfind("file", 0) == 0)
                sizes[level] += scans[level]->Size();
        }
        path += "/d";
        scans.push_back(source->OpenFolder(path, "d", level + 1));
    }
    // Now finish every scan from the deepest up; the shallow ones lost their descriptors.
    for (int level = kDepth; level >= 0; --level) {
        // Continues the same scan and adds to the same set and sum as the descent did. The set
        // would hide a file given again after a reopening, but the sum would not: a repeated
        // "file2" would make 9 instead of 6.
        while (scans[level]->Next()) {
            std::string name(scans[level]->Name());
            seen[level].insert(name);
            if (name.rfind("file", 0) == 0)
                sizes[level] += scans[level]->Size();
        }
    }
    const std::set<std::string> full{".", "..", "d", "file0", "file1", "file2"};
    for (int level = 0; level < kDepth; ++level) {
        ASSERT_EQ(seen[level], full) << "level " << level;
        ASSERT_EQ(sizes[level], 6) << "level " << level;
    }
}

TEST_P(PosixFolderSource, FolderOfTwoHundredThousandEntries) {
    constexpr int kEntries = 200000;
    TempDir dir;
    MakeFolder(dir / "big");
    int fd = ::open((dir / "big").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // mknodat makes an empty regular file in one call, the quickest way to many entries.
    for (int i = 0; i < kEntries; ++i) {
        std::string name = "entry-" + std::to_string(i);
        ASSERT_EQ(::mknodat(fd, name.c_str(), S_IFREG | 0644, 0), 0) << std::strerror(errno);
    }
    ::close(fd);
    // Gives one entry a size other than 0. With all files empty, a size never filled in would look
    // right.
    WriteFile(dir / "big/entry-0", "abc");

    auto source = MakeSource();
    auto top = source->OpenFolder(dir.path(), dir.path(), 0);
    auto big = source->OpenFolder(dir / "big", "big", 1);
    std::vector<bool> seen(kEntries, false);
    int count = 0;
    int others = 0;
    while (big->Next()) {
        std::string_view name = big->Name();
        if (name.substr(0, 6) != "entry-") {
            ++others;
            continue;
        }
        int index = std::stoi(std::string(name.substr(6)));
        // Large folders are read in several pieces, and an entry given twice at a seam would be
        // caught here. Together with the count below, distinct numbers that all fit the range
        // prove that no entry is missing.
        ASSERT_FALSE(seen[index]) << "entry given twice: " << name;
        seen[index] = true;
        ++count;
        // Only every 10007th number is checked in detail, 20 entries from 0 to 190133, so that the
        // case spends its time on listing and not on facts for each file.
        if (index % 10007 == 0) {
            EXPECT_FALSE(big->IsFolder());
            EXPECT_EQ(big->Size(), index == 0 ? 3 : 0);
        }
    }
    EXPECT_EQ(count, kEntries);
    EXPECT_EQ(others, 2);  // "." and ".."
}

// A stopped walk drops the reading ahead; folders it still opens are read in full by the walk.
TEST_P(PosixFolderSource, FoldersOpenedAfterStopReadingAreReadWhole) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::map<std::string, std::map<std::string, std::int64_t>> expected;
    for (int f = 0; f < 12; ++f) {
        const std::string folder = "sub" + std::to_string(f);
        MakeFolder(dir / folder);
        for (int i = 0; i < 40; ++i) {
            const std::string name = "file" + std::to_string(i);
            // A file's length is the sum of its folder's and its own number: file4 in sub3 has 7
            // bytes, in sub4 it has 8. Entries served from the wrong folder would thus differ in
            // size, though the names are the same in all of them.
            WriteFile(dir / folder + "/" + name, std::string(static_cast<std::size_t>(f + i), 'x'));
            expected[folder][name] = f + i;
        }
    }
    FolderSourceOptions options;
    options.threads = GetParam();
    options.entryFacts = true;
    auto source = MakePosixFolderSource(options);
    auto top = source->OpenFolder(dir.path(), dir.path(), 0);
    std::vector<std::string> folders;
    bool stopped = false;
    while (top->Next()) {
        if (!stopped) {
            // Stopping must not cut short the scan in progress either: the loop goes on with the
            // top folder, and all 12 subfolders are expected from it.
            source->StopReading();  // after the first entry, the readers at work
            stopped = true;
        }
        const std::string name(top->Name());
        if (top->IsFolder() && name != "." && name != "..")
            folders.push_back(name);
    }
    ASSERT_EQ(folders.size(), expected.size());
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        auto scan = source->OpenFolder(dir / folder, folder, 1);
        std::map<std::string, std::int64_t> sizes;
        while (scan->Next()) {
            if (!scan->IsFolder())
                sizes[std::string(scan->Name())] = scan->Size();
        }
        EXPECT_EQ(sizes, expected[folder]);
    }
}

// The walk tells the source which subfolders it will enter; a walk that then enters others,
// fewer, or in another order (a place told before and passed, reached again) still gets every
// folder whole and its own.
TEST_P(PosixFolderSource, FoldersEnteredOtherwiseThanToldAreReadWhole) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // top/{a,b,c}/{x,y,z}, each with files whose sizes tell the folder apart.
    std::map<std::string, std::map<std::string, std::int64_t>> expected;
    const char* const firsts[] = {"a", "b", "c"};
    const char* const seconds[] = {"x", "y", "z"};
    std::int64_t size = 1;
    for (const char* first : firsts) {
        MakeFolder(dir / first);
        for (const char* second : seconds) {
            const std::string rel = std::string(first) + "/" + second;
            MakeFolder(dir / rel);
            // The -1 marks a folder inside its parent's expected content. Entries read later are
            // mapped the same way, so one comparison covers kinds and sizes.
            expected[first][second] = -1;
            for (int i = 0; i < 3; ++i) {
                const std::string name = "f" + std::to_string(i);
                WriteFile(dir / rel + "/" + name, std::string(static_cast<std::size_t>(size), 'x'));
                // The sizes run from 1 to 27 without a repeat: a/x gets 1, 2 and 3, a/y gets 4, 5
                // and 6, and c/z ends at 27. One wrong file is enough to show which folder it was
                // taken from.
                expected[rel][name] = size++;
            }
        }
    }
    // A step tells (names) or enters (one name) at a depth below the folder entered last there.
    struct Step {
        // For a telling step this is the depth of the folder whose children are named; for an
        // entering step it is the depth of the folder entered. So "a" is told at 0 and entered at
        // 1.
        int depth;
        std::vector<std::string> told;
        std::string enter;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // The later cases go against what was told: folders skipped, taken in reverse, or told again
    // under another parent with the same names. In the last one "y" is announced under "c", but
    // "x" is entered.
    const std::vector<Case> cases = {
        {"as told",
         {{0, {"a", "b", "c"}, ""},
          {1, {}, "a"},
          {1, {"x", "y", "z"}, ""},
          {2, {}, "x"},
          {2, {}, "y"},
          {2, {}, "z"},
          {1, {}, "b"},
          {1, {"z", "y", "x"}, ""},
          {2, {}, "z"},
          {2, {}, "y"},
          {2, {}, "x"},
          {1, {}, "c"}}},
        {"out of order and fewer",
         {{0, {"a", "b", "c"}, ""},
          {1, {}, "c"},
          {1, {"x", "y", "z"}, ""},
          {2, {}, "z"},
          {1, {}, "a"},
          {1, {"x", "y", "z"}, ""},
          {2, {}, "y"},
          {2, {}, "x"}}},
        {"places told again after they were passed",
         {{0, {"a", "b", "c"}, ""},
          {1, {}, "a"},
          {1, {"x", "y", "z"}, ""},
          {2, {}, "y"},
          {1, {}, "b"},
          {1, {"x", "y", "z"}, ""},
          {2, {}, "x"},
          {2, {}, "y"},
          {2, {}, "z"},
          {1, {}, "c"},
          {1, {"z", "x"}, ""},
          {2, {}, "z"},
          {2, {}, "x"}}},
        {"never told", {{1, {}, "b"}, {2, {}, "y"}, {1, {}, "c"}, {1, {"y"}, ""}, {2, {}, "x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = MakeSource();
        std::vector<std::unique_ptr<FolderScan>> open;
        // Holds the relative path of the open folder at each depth, with the empty text standing
        // for the top folder at index 0.
        std::vector<std::string> path{""};
        open.push_back(source->OpenFolder(dir.path(), dir.path(), 0));
        ReadAll(*open.back());
        for (const Step& step : c.steps) {
            if (step.enter.empty()) {
                // The views point into the strings of the step, which belong to the table of cases
                // and outlive the call.
                std::vector<std::string_view> names(step.told.begin(), step.told.end());
                source->WillEnter(step.depth, names);
                continue;
            }
            // Drops this depth and everything deeper, leaving the parent last. After a/x the list
            // is "", "a", "a/x"; entering "b" at depth 1 cuts it to "" and appends "b".
            path.resize(static_cast<std::size_t>(step.depth));
            const std::string rel = step.depth == 1 ? step.enter : path.back() + "/" + step.enter;
            path.push_back(rel);
            // The scans of the folders being left are destroyed before the next one is opened, as
            // in a walk that finishes one subfolder before it enters its sibling.
            open.resize(static_cast<std::size_t>(step.depth));
            open.push_back(source->OpenFolder(dir / rel, step.enter, step.depth));
            std::map<std::string, std::int64_t> got;
            for (const auto& [name, facts] : ReadAll(*open.back()))
                got[name] = facts.folder ? -1 : facts.size;
            // Every scan gives these two, and the expected content does not list them.
            got.erase(".");
            got.erase("..");
            EXPECT_EQ(got, expected[rel]) << rel;
        }
    }
}

// The inode facts a disk usage snapshot records, against ::stat of the same paths (links
// followed), for the one-thread reading, the read-ahead, and the read-ahead told beforehand that
// every entry's facts are wanted (they then come from its stored copies).
struct InodeReading {
    // The value 1 reads on the walk's own thread; the other value used below, 0, is run and named
    // as reading ahead.
    int threads;
    bool entryFacts;
};

class InodeFactsOfSource : public ::testing::TestWithParam<InodeReading> {};

// Compares with a stat made at the time of the check. Since stat follows links, a link has to
// report the inode of its target. The fields are also checked for being marked as present, because
// an equal value alone could be a default that was never filled in.
void ExpectStatFacts(const InodeFacts& got, const std::string& path) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(got.dev, static_cast<std::uint64_t>(st.st_dev));
    EXPECT_EQ(got.ino, static_cast<std::uint64_t>(st.st_ino));
    EXPECT_EQ(got.nlink, static_cast<std::uint64_t>(st.st_nlink));
    EXPECT_EQ(got.uid, st.st_uid);
    EXPECT_EQ(got.gid, st.st_gid);
    EXPECT_EQ(got.mode, st.st_mode);
    // st_blocks counts units of 512 bytes whatever the block size of the file system is, so 8 of
    // them are 4096 bytes on disk.
    EXPECT_EQ(got.diskBytes, static_cast<std::int64_t>(st.st_blocks) * 512);
    EXPECT_EQ(got.bytes, static_cast<std::int64_t>(st.st_size));
    for (InodeFacts::Field field :
         {InodeFacts::Dev, InodeFacts::Ino, InodeFacts::Nlink, InodeFacts::Uid, InodeFacts::Gid,
          InodeFacts::Mode, InodeFacts::DiskBytes, InodeFacts::Bytes})
        EXPECT_TRUE(got.Has(field)) << field;
}

TEST_P(InodeFactsOfSource, EqualStatOfTheSamePaths) {
    TempDir dir;
    WriteFile(dir / "file", std::string(10000, 'x'));
    // Two names for one inode: both entries must show the same inode number and a link count of 2.
    ASSERT_EQ(::link((dir / "file").c_str(), (dir / "hardlink").c_str()), 0);
    {
        // Sparse: 10 MB long, one 4 KB block written at its middle.
        int fd = ::open((dir / "sparse").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
        ASSERT_GE(fd, 0);
        // The length becomes 10485760 bytes and the block goes in at offset 5242880. Where the
        // file system keeps holes, the space used is far below the length, so mixing up the two
        // fields would show.
        ASSERT_EQ(::ftruncate(fd, 10 << 20), 0);
        const std::string block(4096, 'y');
        ASSERT_EQ(::pwrite(fd, block.data(), block.size(), 5 << 20), 4096);
        ::close(fd);
    }
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    MakeFolder(dir / "sub");
    WriteFile(dir / "sub/inner", "z");
    MakeLink("file", dir / "link");
    MakeLink("sub", dir / "sublink");

    FolderSourceOptions options;
    options.threads = GetParam().threads;
    options.entryFacts = GetParam().entryFacts;
    auto source = MakePosixFolderSource(options);
    auto top = source->OpenFolder(dir.path(), dir.path(), 0);
    std::set<std::string> seen;
    while (top->Next()) {
        const std::string name(top->Name());
        if (name == "." || name == "..")
            continue;
        SCOPED_TRACE(name);
        InodeFacts facts;
        // Asked for every kind of entry, the fifo and both links included, and in each way of
        // reading it must succeed.
        ASSERT_TRUE(top->Inode(facts));
        ExpectStatFacts(facts, dir / name);
        seen.insert(name);
    }
    // Guards against entries that never came up, for which no comparison would have run.
    EXPECT_EQ(seen, (std::set<std::string>{"file", "hardlink", "sparse", "fifo", "sub", "link",
                                           "sublink"}));

    InodeFacts own;
    // Asked for the top folder after its scan has ended, while it is still the folder open at
    // depth 0.
    ASSERT_TRUE(source->FolderInode(dir.path(), 0, own));
    ExpectStatFacts(own, dir.path());
    // A subfolder the read-ahead was told of, so its own facts come from what it read.
    source->WillEnter(0, {"sub"});
    auto sub = source->OpenFolder(dir / "sub", "sub", 1);
    EXPECT_EQ(Names(*sub), (std::set<std::string>{".", "..", "inner"}));
    ASSERT_TRUE(source->FolderInode(dir / "sub", 1, own));
    ExpectStatFacts(own, dir / "sub");
    InodeFacts none;
    // Nothing was opened at depth 5 and the path does not exist, so the source has to answer false
    // and not hand out facts of another folder.
    EXPECT_FALSE(source->FolderInode(dir / "missing", 5, none));
}

// The three ways of reading must agree on the facts, since what differs between them is where the
// facts are fetched and kept, not what they are.
INSTANTIATE_TEST_SUITE_P(Reading, InodeFactsOfSource,
                         ::testing::Values(InodeReading{1, false}, InodeReading{0, false},
                                           InodeReading{0, true}),
                         [](const ::testing::TestParamInfo<InodeReading>& info) {
                             // The thread count is looked at first, because entryFacts tells apart
                             // only the two reading-ahead variants. The test library requires each
                             // name to be unique and without blanks or punctuation.
                             return info.param.threads == 1 ? std::string("OneThread")
                                    : info.param.entryFacts ? std::string("ReadAheadAllFacts")
                                                            : std::string("ReadAhead");
                         });

// Runs each case of the suite twice. The names come out as OneThread and ReadAhead4, so a failure
// shows at once whether the readers were involved.
INSTANTIATE_TEST_SUITE_P(Reading, PosixFolderSource, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("OneThread")
                                                    : "ReadAhead" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace vellicor::platform
