// SPDX-License-Identifier: GPL-3.0-or-later
// The safe file replacement on real files, links, special files and full disks.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "as_unprivileged.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace vellicor::platform {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;

// Exercises replacing a file's contents on a real file system and checks what is left: content,
// mode, owner, links, attributes and the list of names in the folder, where a stray temporary file
// would show. Most tests go through Replace; those that look between the steps use FileReplacement
// directly, in the order Open, Write, Commit. Parts that need another user, a private mount or a
// fatal signal run in a forked child, whose exit status or signal carries the verdict back, since
// a failed expectation in a child would not reach the parent's test result.
class FileReplaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        dir_ = temp_.path();
        // Searchable by everyone, for the parts that run as an ordinary user.
        ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // Lists the fixture's folder when no other is given. Comparing whole sets makes an unexpected
    // extra name fail a test just as a missing one does.
    std::set<std::string> Names(const std::string& folder = {}) const {
        const std::vector<std::string> names = test::FolderNames(folder.empty() ? dir_ : folder);
        return {names.begin(), names.end()};
    }

    test::TempDir temp_;
    std::string dir_;
};

// An ASSERT here leaves only this helper, not the test that called it; the test then goes on with
// the failure recorded.
void WriteBytes(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    // The umask takes bits away from the mode given to open: 0666 under 022 would end as 0644.
    // chmod is not subject to it and sets the mode exactly.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Does not follow a link in the last part of the path, so a test can tell a link from its target.
// On failure it records the error and returns a zeroed struct, because ASSERT cannot be used in a
// function that returns a value.
struct stat Lstat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

bool Replace(const std::string& path, const std::string& content, std::string* error = nullptr) {
    std::string text;
    const bool ok = ReplaceFileContents(path, content, text);
    if (error)
        *error = text;
    return ok;
}

TEST_F(FileReplaceTest, NewFileGetsTheUsualModeAndAnOldFileKeepsItsOwn) {
    struct Case {
        const char* name;
        mode_t umask;
        mode_t before;  // 0: no file before
        mode_t after;
    };
    // A new file gets 0666 less the umask: 0644 under 022 and 0600 under 077. An existing file
    // keeps its bits whatever the umask, so 0664 stays 0664 although 022 would take the group's
    // write bit from a new file.
    const Case cases[] = {
        {"new, umask 022", 022, 0, 0644},       {"new, umask 077", 077, 0, 0600},
        {"private listing", 022, 0600, 0600},   {"group-writable", 022, 0664, 0664},
        {"read-only for all", 022, 0444, 0444},
    };
    for (const Case& c : cases) {
        // Each case uses the same name, so the file of the case before is removed first; otherwise
        // the cases for a new file would find an old one.
        const std::string path = Path("out.txt");
        ::unlink(path.c_str());
        if (c.before != 0)
            WriteBytes(path, "old content", c.before);
        // The umask belongs to the whole process. The result is stored and asserted only after the
        // old value is back, so a failure cannot leave the changed umask to later tests.
        const mode_t saved = ::umask(c.umask);
        std::string error;
        const bool ok = Replace(path, "new", &error);
        ::umask(saved);
        ASSERT_TRUE(ok) << c.name << ": " << error;
        EXPECT_EQ(ReadFile(path), "new") << c.name;
        // The mask drops the file type bits and keeps the permissions together with the setuid,
        // setgid and sticky bits.
        EXPECT_EQ(Lstat(path).st_mode & 07777, c.after) << c.name;
        EXPECT_EQ(Names(), (std::set<std::string>{"out.txt"})) << c.name;
    }
}

TEST_F(FileReplaceTest, OwnerAndGroupAreKeptWherePermitted) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    const std::string path = Path("theirs.txt");
    WriteBytes(path, "old", 0640);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    // Root writes the replacement, so without handing it over the file would end up owned by root,
    // and the user it belonged to could lose access under mode 0640.
    ASSERT_TRUE(Replace(path, "new"));
    const struct stat st = Lstat(path);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FileReplaceTest, SymlinksAreFollowedAndTheirTargetReplaced) {
    ASSERT_EQ(::mkdir(Path("real").c_str(), 0755), 0);
    struct Case {
        const char* name;
        const char* link;      // the path written to
        const char* target;    // the file that must get the content
        const char* linkText;  // what the link holds
    };
    // A relative link text is resolved from the folder that holds the link, not from the working
    // directory. The absolute text is known only at run time, so that case holds nullptr and the
    // loop fills in the target's full path.
    const Case cases[] = {
        {"relative link into another folder", "rel", "real/file-a", "real/file-a"},
        {"absolute link", "abs", "real/file-b", nullptr},
        {"dangling link makes its target", "dangling", "real/new-c", "real/new-c"},
    };
    for (const Case& c : cases) {
        const std::string target = Path(c.target);
        // The case name decides the setup: a name with "dangling" in it gets no target file
        // beforehand, so rewording a name can change what is tested.
        if (std::string(c.name).find("dangling") == std::string::npos)
            WriteBytes(target, "old", 0600);
        const std::string linkText = c.linkText ? c.linkText : target;
        ASSERT_EQ(::symlink(linkText.c_str(), Path(c.link).c_str()), 0) << c.name;
        std::string error;
        ASSERT_TRUE(Replace(Path(c.link), "new", &error)) << c.name << ": " << error;
        EXPECT_TRUE(S_ISLNK(Lstat(Path(c.link)).st_mode)) << c.name << ": the link was replaced";
        EXPECT_EQ(ReadFile(target), "new") << c.name;
    }
    // A chain of links ends at the same file; nothing is left in either folder.
    ASSERT_EQ(::symlink("rel", Path("chain").c_str()), 0);
    // The path goes through two links, chain to rel to real/file-a. The new content must land in
    // the last one's folder, and the name sets below show that both links and both folders are
    // otherwise unchanged.
    ASSERT_TRUE(Replace(Path("chain"), "through the chain"));
    EXPECT_EQ(ReadFile(Path("real/file-a")), "through the chain");
    EXPECT_EQ(Names(Path("real")), (std::set<std::string>{"file-a", "file-b", "new-c"}));
    EXPECT_EQ(Names(), (std::set<std::string>{"abs", "chain", "dangling", "real", "rel"}));
    // A loop of links is refused with the system's reason.
    ASSERT_EQ(::symlink("loop-b", Path("loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", Path("loop-b").c_str()), 0);
    std::string error;
    // Each of the two links points at the other, so resolving either has no end. The refusal has
    // to carry the text for ELOOP.
    EXPECT_FALSE(Replace(Path("loop-a"), "x", &error));
    EXPECT_NE(error.find(std::strerror(ELOOP)), std::string::npos) << error;
}

// A setting of the kernel under /proc/sys/fs; -1 when it cannot be read.
int KernelFsSetting(const std::string& name) {
    std::ifstream in("/proc/sys/fs/" + name);
    int value = -1;
    in >> value;
    // The stream's state decides, not the value: a failed number conversion stores 0, which would
    // look like a setting that is switched off.
    return in ? value : -1;
}

// What another user plants in a shared sticky folder (a link to the victim's file, a FIFO, a
// file of their own) must not take the victim's listing: the save is refused where the shell's
// ">" is refused, before any content is made.
TEST_F(FileReplaceTest, WhatAnotherUserPlantedInASharedFolderIsRefusedAsTheSystemRefusesIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "two users are needed: the test must start as root";
    // Each setting guards one kind of planted file in the table below: links, FIFOs and regular
    // files. If any is below 1 the kernel would let that case through, so the whole test is
    // skipped.
    for (const char* setting : {"protected_symlinks", "protected_fifos", "protected_regular"}) {
        if (KernelFsSetting(setting) < 1)
            GTEST_SKIP() << "fs." << setting << " is off: the system itself follows such files";
    }
    using test_support::AsUser;
    using test_support::kNobody;
    using test_support::kOtherUser;
    // A shared folder like /tmp, and the victim's home with her own file.
    const std::string shared = Path("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    // mkdir's mode is cut by the umask, so the full 01777 is set afterwards. The sticky bit and
    // the write bit for everyone are what make the kernel's rules for shared folders apply.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string home = Path("home");
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(::chown(home.c_str(), kNobody, kNobody), 0);
    const std::string profile = home + "/.profile";
    WriteBytes(profile, "the victim's own", 0644);
    ASSERT_EQ(::chown(profile.c_str(), kNobody, kNobody), 0);
    // The planting runs in a child under the second user's id, so the links and files belong to
    // that user. Its umask is 0, which leaves the planted files writable by everyone: a refusal
    // must then come from the shared-folder rule and not from the permission bits.
    ASSERT_EQ(AsUser(kOtherUser,
                     [&] {
                         ::umask(0);
                         const std::string planted = shared + "/planted.txt";
                         const std::string linked = shared + "/linked.txt";
                         bool ok =
                             ::symlink(profile.c_str(), (shared + "/list.txt").c_str()) == 0 &&
                             ::symlink((home + "/new.txt").c_str(),
                                       (shared + "/dangling.txt").c_str()) == 0 &&
                             ::mkfifo((shared + "/pipe").c_str(), 0666) == 0;
                         for (const std::string& file : {planted, linked}) {
                             const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0666);
                             ok = ok && fd >= 0 && ::write(fd, "theirs", 6) == 6;
                             ::close(fd);
                         }
                         // The second name makes this a hard-linked file, a kind that is written
                         // in place when allowed. It must be refused as well, so that way needs
                         // the same check.
                         ok = ok && ::link(linked.c_str(), (shared + "/linked-2.txt").c_str()) == 0;
                         return ok ? 0 : 1;
                     }),
              0);
    // Made under the victim's own id. The kernel follows a link in a sticky folder when its owner
    // is the user who follows it, so this one has to work.
    ASSERT_EQ(AsUser(kNobody,
                     [&] {
                         return ::symlink(profile.c_str(), (shared + "/mine.txt").c_str()) == 0 ? 0
                                                                                                : 1;
                     }),
              0);

    struct Case {
        const char* name;
        const char* file;  // in the shared folder
        bool refused;
    };
    // The allowed case has to stay last: it writes through the link to the victim's profile, and
    // after each refused case the loop checks that the profile still holds its old text.
    const Case cases[] = {
        {"another user's link to the victim's file", "list.txt", true},
        {"another user's dangling link into the victim's folder", "dangling.txt", true},
        {"another user's FIFO", "pipe", true},
        {"another user's file", "planted.txt", true},
        {"another user's hard-linked file", "linked.txt", true},
        {"the victim's own link", "mine.txt", false},
    };
    for (const Case& c : cases) {
        // 0: as expected, 1: opened though refused, 2: not the system's reason, 3: refused though
        // allowed, 4: not written.
        const int result = AsUser(kNobody, [&] {
            FileReplacement file(shared + "/" + c.file);
            // The refusal must come from Open, before Write is called, so a caller learns of it
            // without having made the content.
            const bool opened = file.Open();
            if (c.refused) {
                if (opened)
                    return 1;
                return file.Reason() == std::strerror(EACCES) ? 0 : 2;
            }
            if (!opened)
                return 3;
            return file.Write("the listing") && file.Commit() ? 0 : 4;
        });
        EXPECT_EQ(result, 0) << c.name;
        if (c.refused) {
            EXPECT_EQ(ReadFile(profile), "the victim's own") << c.name;
        }
    }
    EXPECT_EQ(ReadFile(profile), "the listing") << "the victim's own link is followed";
    // The dangling link pointed here. Following it would have created a new file in the victim's
    // folder.
    EXPECT_FALSE(fs::exists(home + "/new.txt"));
    EXPECT_EQ(ReadFile(shared + "/planted.txt"), "theirs");
    EXPECT_EQ(ReadFile(shared + "/linked.txt"), "theirs");
    EXPECT_TRUE(S_ISFIFO(Lstat(shared + "/pipe").st_mode));
    EXPECT_EQ(Names(shared),
              (std::set<std::string>{"dangling.txt", "linked-2.txt", "linked.txt", "list.txt",
                                     "mine.txt", "pipe", "planted.txt"}));
    // The profile was replaced through the victim's own link, and no temporary file stayed in the
    // folder of the target.
    EXPECT_EQ(Names(home), (std::set<std::string>{".profile"}));
}

// The link a test moves into place just after the kernel found nothing at the path.
std::string g_lateLinkFrom;
// Both paths are globals because the hook below is handed nothing but the moment. They are set
// before the fork, so the child has them too.
std::string g_lateLinkTo;

// Moves the waiting link to the target path at the one moment when the kernel has found nothing
// there. A failed rename goes unreported here; the test notices it because no link is found at the
// path afterwards.
void PlantLinkLate(ReplaceMoment moment) {
    if (moment == ReplaceMoment::NothingFound)
        ::rename(g_lateLinkFrom.c_str(), g_lateLinkTo.c_str());
}

// A link another user plants in a shared folder just after the kernel found nothing there is
// refused all the same: the program follows links by the kernel's rule.
TEST_F(FileReplaceTest, LinkPlantedJustAfterTheKernelLookedIsRefusedToo) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "two users are needed: the test must start as root";
    if (KernelFsSetting("protected_symlinks") < 1)
        GTEST_SKIP() << "fs.protected_symlinks is off: the system itself follows such links";
    using test_support::AsUser;
    using test_support::kNobody;
    using test_support::kOtherUser;
    const std::string shared = Path("shared");
    const std::string staging = Path("staging");  // the other user's link waits here
    const std::string home = Path("home");
    for (const std::string& folder : {shared, staging, home})
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    // No sticky bit on this folder, so the victim's process may move a link that belongs to
    // another user. Renaming keeps the link's owner; a link made by the hook itself would belong
    // to the victim and be allowed.
    ASSERT_EQ(::chmod(staging.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
    ASSERT_EQ(::chown(home.c_str(), kNobody, kNobody), 0);
    g_lateLinkFrom = staging + "/list.txt";
    g_lateLinkTo = shared + "/list.txt";
    ASSERT_EQ(AsUser(kOtherUser,
                     [&] {
                         return ::symlink((home + "/authorized_keys").c_str(),
                                          g_lateLinkFrom.c_str()) == 0
                                    ? 0
                                    : 1;
                     }),
              0);
    // 1: opened, 2: not the system's reason, 3: the link was not planted.
    const int result = AsUser(kNobody, [&] {
        // Set inside the child, so the hook ends with that process and later tests run without it.
        SetReplaceMomentHook(PlantLinkLate);
        FileReplacement file(g_lateLinkTo);
        // The whole save is tried, not just Open, so that a link wrongly accepted would really
        // create the file that the last check looks for in home.
        const bool opened = file.Open() && file.Write("the listing") && file.Commit();
        struct stat st;
        // Checked before the other outcomes: if the path holds no link, either it was not planted
        // or it was replaced, and the remaining codes would mean nothing.
        if (::lstat(g_lateLinkTo.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 3;
        if (opened)
            return 1;
        return file.Reason() == std::strerror(EACCES) ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
    // The link's target did not exist. An empty folder shows that nothing was created through the
    // link and that no temporary file was left in it.
    EXPECT_EQ(Names(home), std::set<std::string>{});
}

// A file its user may not write is refused as the shell and cp refuse it, before any content is
// made, and so is any file on a read-only file system; root may still write a read-only file.
TEST_F(FileReplaceTest, FileThatCannotBeWrittenIsRefusedBeforeAnyContent) {
    const std::string own = Path("own-read-only.txt");
    const std::string theirs = Path("root-owned.txt");
    // The user owns this file but has no write bit on it. Ownership would allow a chmod, and the
    // folder a rename, yet neither may be used to get round the mode.
    WriteBytes(own, "keep me", 0444);
    ASSERT_EQ(::chown(own.c_str(), test_support::kNobody, test_support::kNobody), 0);
    WriteBytes(theirs, "keep me too", 0644);
    // The folder is the user's, so a new file could be renamed over either.
    ASSERT_EQ(::chown(dir_.c_str(), test_support::kNobody, test_support::kNobody), 0);
    for (const std::string& path : {own, theirs}) {
        // 1: opened, 2: not the system's reason.
        const int result = test_support::AsUnprivileged([&] {
            FileReplacement file(path);
            if (file.Open())
                return 1;
            return file.Reason() == std::strerror(EACCES) ? 0 : 2;
        });
        EXPECT_EQ(result, 0) << path;
    }
    EXPECT_EQ(ReadFile(own), "keep me");
    EXPECT_EQ(ReadFile(theirs), "keep me too");
    // A replacement made by root or by another user would show in the owner. With the content and
    // the names, this shows that the file was left alone.
    EXPECT_EQ(Lstat(own).st_uid, test_support::kNobody);
    EXPECT_EQ(Names(), (std::set<std::string>{"own-read-only.txt", "root-owned.txt"}));
}

TEST_F(FileReplaceTest, ReadOnlyFileSystemIsRefusedBeforeAnyContent) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system needs root";
    const std::string mountPoint = Path("ro");
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    // 1: no private mount, 2: Open succeeded, 3: wrong reason.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string plain = mountPoint + "/plain.txt";
        const std::string linked = mountPoint + "/linked.txt";
        // The order matters. The child first gets its own mount namespace, then cuts it off from
        // the parent's so that mounts do not spread back, and only then mounts the small file
        // system. Everything mounted here goes away when the child ends.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
            ::_exit(1);
        }
        {
            // Each stream is a temporary that is closed at the end of its statement. A file still
            // open for writing would make the read-only remount below fail as busy.
            std::ofstream(plain) << "old";
            std::ofstream(linked) << "old";
        }
        // The second name sends linked.txt down the way that writes in place, so the loop covers
        // both that and the replacement by a new file.
        if (::link(linked.c_str(), (mountPoint + "/second").c_str()) != 0 ||
            ::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            ::_exit(1);
        }
        for (const std::string& path : {plain, linked}) {
            FileReplacement file(path);
            if (file.Open())
                ::_exit(2);
            // Even root gets EROFS here, since no permission overrides a read-only mount; any
            // other reason would mean the failure came from somewhere else.
            if (file.Reason() != std::strerror(EROFS))
                ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FileReplaceTest, HardLinkedFileIsWrittenInPlaceAndStaysOneFile) {
    const std::string first = Path("first.txt");
    const std::string second = Path("second.txt");
    WriteBytes(first, std::string(5000, 'o'), 0600);
    ASSERT_EQ(::link(first.c_str(), second.c_str()), 0);
    const ino_t inode = Lstat(first).st_ino;
    // First 7 bytes over 5000, then 20000 over 7. The shorter content would show old bytes left at
    // the end if the file were not cut, and the longer one checks that it grows as needed.
    for (const std::string& content : {std::string("shorter"), std::string(20000, 'n')}) {
        ASSERT_TRUE(Replace(second, content));
        EXPECT_EQ(ReadFile(first), content);
        // The same inode under both names and a link count of 2 show that the file was written in
        // place. A rename over second.txt would have left first.txt with the old content.
        EXPECT_EQ(Lstat(first).st_ino, inode);
        EXPECT_EQ(Lstat(second).st_ino, inode);
        EXPECT_EQ(Lstat(first).st_nlink, 2u);
    }
    EXPECT_EQ(Names(), (std::set<std::string>{"first.txt", "second.txt"}));
}

// The signal a test raises, and the moment of the save it raises it at.
ReplaceMoment g_raiseAt = ReplaceMoment::InPlaceWritten;
// Signal 0 delivers nothing, so the hook has no effect until a test sets a real signal.
int g_raiseSignal = 0;

// The process signals itself at the chosen moment, which puts the signal in the middle of the save
// on every run instead of leaving it to timing.
void RaiseAtMoment(ReplaceMoment moment) {
    if (moment == g_raiseAt)
        ::raise(g_raiseSignal);
}

// A stop signal that comes in the middle of the save takes effect only once the file is whole:
// never old lines after the new ones, never a temporary file left beside the target.
TEST_F(FileReplaceTest, StopSignalDuringTheSaveWaitsUntilTheFileIsWhole) {
    struct Case {
        const char* name;
        bool hardLinked;  // written in place
        bool hideProc;    // the content waits elsewhere and is copied beside the target
        ReplaceMoment moment;
        int signal;
    };
    // The moments differ by the way taken: InPlaceWritten belongs to a hard-linked target,
    // TemporaryNamed to one replaced by rename. The last case reaches TemporaryNamed with /proc
    // hidden, where the content is copied beside the target first.
    const Case cases[] = {
        {"in place, Ctrl+C", true, false, ReplaceMoment::InPlaceWritten, SIGINT},
        {"in place, kill", true, false, ReplaceMoment::InPlaceWritten, SIGTERM},
        {"renamed, Ctrl+C", false, false, ReplaceMoment::TemporaryNamed, SIGINT},
        {"renamed, hang-up", false, false, ReplaceMoment::TemporaryNamed, SIGHUP},
        {"renamed, quit", false, false, ReplaceMoment::TemporaryNamed, SIGQUIT},
        {"copied beside, kill", false, true, ReplaceMoment::TemporaryNamed, SIGTERM},
    };
    const std::string fresh = "the new listing\r\n";
    for (const Case& c : cases) {
        if (c.hideProc && ::geteuid() != 0)
            continue;  // hiding /proc needs root
        const std::string path = Path("out.txt");
        const std::string second = Path("second.txt");
        ::unlink(path.c_str());
        ::unlink(second.c_str());
        // The old content, 5000 bytes, is much longer than the new 17, so an interrupted write in
        // place would leave old bytes that the comparison below would find.
        WriteBytes(path, std::string(5000, 'o'), 0640);
        if (c.hardLinked) {
            ASSERT_EQ(::link(path.c_str(), second.c_str()), 0);
        }
        // The signal is meant to kill the process that saves, so each case runs in a child and the
        // parent reads from the wait status how it ended.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // No core file for the quit signal.
            ::prctl(PR_SET_DUMPABLE, 0);
            // An empty tmpfs over /proc takes /proc/self/fd away, in this child's namespace only.
            // A failure here exits with 1, which the parent reports as a signal that was not
            // raised.
            if (c.hideProc && (::unshare(CLONE_NEWNS) != 0 ||
                               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                               ::mount("tmpfs", "/proc", "tmpfs", 0, "size=16k") != 0)) {
                ::_exit(1);
            }
            g_raiseAt = c.moment;
            g_raiseSignal = c.signal;
            SetReplaceMomentHook(RaiseAtMoment);
            std::string error;
            ::_exit(ReplaceFileContents(path, fresh, error) ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child) << c.name;
        // The exit after the save is reached only if the signal did not end the child. Being
        // killed by it shows that the signal was held back and then delivered, not lost.
        ASSERT_TRUE(WIFSIGNALED(status)) << c.name << ": the signal was not raised in the save";
        EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
        EXPECT_EQ(ReadFile(path), fresh) << c.name;
        EXPECT_EQ(Lstat(path).st_mode & 07777, 0640u) << c.name;
        // The temporary file had its name at the moment of the signal in the renamed cases, so a
        // process that died at once would leave an extra name here.
        EXPECT_EQ(Names(), c.hardLinked ? (std::set<std::string>{"out.txt", "second.txt"})
                                        : (std::set<std::string>{"out.txt"}))
            << c.name;
    }
}

// getfacl's view of a file's ACL, without the line that names it.
std::string Acl(const std::string& path) {
    // Numeric ids and no header make the output depend on the entries alone, so the listings from
    // before and after can be compared as text.
    const test::Outcome got = test::RunProgram({"getfacl", "--omit-header", "-n", path});
    EXPECT_EQ(got.status, 0) << got.err;
    return got.out;
}

std::string UserAttribute(const std::string& path) {
    char value[64];
    const ssize_t n = ::getxattr(path.c_str(), "user.vellicor-test", value, sizeof value);
    // A missing attribute is returned as text with its reason. Comparing before and after then
    // also catches an attribute that appears where there was none. The value carries no
    // terminating NUL, so its length comes from the call.
    return n < 0 ? std::string("(none: ") + std::strerror(errno) + ")"
                 : std::string(value, static_cast<std::size_t>(n));
}

// The replacement keeps the old file's ACL and extended attributes, and gets no ACL the old one
// did not have.
TEST_F(FileReplaceTest, ReplacementKeepsTheAclAndExtendedAttributes) {
    if (test::RunProgram({"setfacl", "--version"}).status != 0)
        GTEST_SKIP() << "setfacl is missing (Debian package acl)";
    struct Case {
        const char* name;
        const char* fileAcl;    // given to the old file (nullptr: none)
        const char* folderAcl;  // the folder's default ACL, given when the file is there
        const char* attribute;  // a user attribute of the old file (nullptr: none)
    };
    // In the first case the group bits of the mode show the ACL mask and not the owning group: the
    // file starts as 0640 and reads as 0660 once the mask is rw-, though the group itself has no
    // access. Copying the mode alone would open the file to that group.
    const Case cases[] = {
        {"a named user and a closed group", "u:65532:rw-,g::---,m::rw-", nullptr, nullptr},
        {"a named group beside the owner only", "g:65532:r--,g::---,o::---", nullptr, nullptr},
        {"a user attribute", nullptr, nullptr, "kept"},
        {"both", "u:65534:r--,g::---", nullptr, "also kept"},
        {"no ACL in a folder that gives one", nullptr, "u:65532:rwx", nullptr},
    };
    for (const Case& c : cases) {
        const std::string folder = Path(std::string("f-") + std::to_string(&c - cases));
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const std::string path = folder + "/out.txt";
        WriteBytes(path, "old", 0640);
        if (c.fileAcl) {
            ASSERT_EQ(test::RunProgram({"setfacl", "-m", c.fileAcl, path}).status, 0) << c.name;
        }
        // The default ACL is set after the file exists, so the old file does not inherit it. A new
        // file made in the folder does, and the replacement has to lose it again.
        if (c.folderAcl) {
            ASSERT_EQ(test::RunProgram({"setfacl", "-d", "-m", c.folderAcl, folder}).status, 0)
                << c.name;
        }
        if (c.attribute) {
            ASSERT_EQ(::setxattr(path.c_str(), "user.vellicor-test", c.attribute,
                                 std::strlen(c.attribute), 0),
                      0)
                << c.name << ": " << std::strerror(errno);
        }
        const std::string aclBefore = Acl(path);
        const std::string attributeBefore = UserAttribute(path);
        const mode_t modeBefore = Lstat(path).st_mode & 07777;
        const ino_t inode = Lstat(path).st_ino;
        std::string error;
        ASSERT_TRUE(Replace(path, "new", &error)) << c.name << ": " << error;
        // A new inode shows that the file went through the replacement. Written in place, it would
        // have kept its ACL and attributes by itself and the checks below would prove nothing.
        EXPECT_NE(Lstat(path).st_ino, inode) << c.name << ": the file was to be replaced";
        EXPECT_EQ(ReadFile(path), "new") << c.name;
        EXPECT_EQ(Acl(path), aclBefore) << c.name;
        EXPECT_EQ(UserAttribute(path), attributeBefore) << c.name;
        EXPECT_EQ(Lstat(path).st_mode & 07777, modeBefore) << c.name;
    }
}

TEST_F(FileReplaceTest, SpecialFilesAreWrittenNeverReplaced) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    // A device node of its own, so a fault cannot harm the system's /dev/null.
    const std::string null = Path("null");
    // Character device 1, 3 is the null device on Linux. Renaming a regular file over it would
    // also look like success, so the type is checked after the write.
    ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    std::string error;
    EXPECT_TRUE(Replace(null, "into the void", &error)) << error;
    EXPECT_TRUE(S_ISCHR(Lstat(null).st_mode));

    const std::string full = Path("full");
    // Device 1, 7 is the full device, where each write fails for lack of space. The error from the
    // write has to reach the caller, and the node has to stay a device.
    ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
    EXPECT_FALSE(Replace(full, "x", &error));
    EXPECT_TRUE(S_ISCHR(Lstat(full).st_mode));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(Names(), (std::set<std::string>{"full", "null"}));
}

TEST_F(FileReplaceTest, FifoGetsTheContentWhenReadAndAClearErrorWhenNot) {
    const std::string fifo = Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for reading blocks until a writer comes, so the reader needs a thread of its
    // own, started before the write. The string it fills is looked at only after join.
    std::thread reader([&] { received = ReadFile(fifo); });
    std::string error;
    EXPECT_TRUE(Replace(fifo, "through the pipe", &error)) << error;
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(S_ISFIFO(Lstat(fifo).st_mode));

    // No reader: an error after a short wait instead of a process blocked for ever.
    EXPECT_FALSE(Replace(fifo, "nobody listens", &error));
    EXPECT_NE(error.find("FIFO"), std::string::npos) << error;
    // ENXIO is what the system gives for opening a FIFO to write without waiting when no one reads
    // it. The reader above has ended by now, so none is left.
    EXPECT_NE(error.find(std::strerror(ENXIO)), std::string::npos) << error;
    EXPECT_TRUE(S_ISFIFO(Lstat(fifo).st_mode));
    EXPECT_EQ(Names(), (std::set<std::string>{"pipe"}));
}

TEST_F(FileReplaceTest, NamesUpToTheSystemLimitWork) {
    // 255 bytes is the usual limit for one name on Linux. A temporary name formed by adding to the
    // target's name would fail at 255, and from 250 on with any addition longer than five bytes.
    for (std::size_t length : {200u, 242u, 250u, 255u}) {
        const std::string path = Path(std::string(length, 'n'));
        WriteBytes(path, "old");
        std::string error;
        EXPECT_TRUE(Replace(path, "new", &error)) << length << ": " << error;
        EXPECT_EQ(ReadFile(path), "new") << length;
        ::unlink(path.c_str());
    }
}

TEST_F(FileReplaceTest, NoTemporaryFileIsSeenWhileTheContentIsWritten) {
    const std::string path = Path("out.txt");
    WriteBytes(path, "old");
    FileReplacement file(path);
    ASSERT_TRUE(file.Open()) << file.Error();
    ASSERT_TRUE(file.Write("new content"));
    // The listing is taken between Write and Commit, when the new content exists but has no name
    // in the folder. Readers of the path still get the old text until Commit.
    EXPECT_EQ(Names(), (std::set<std::string>{"out.txt"}));
    EXPECT_EQ(ReadFile(path), "old");
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(ReadFile(path), "new content");

    // Without Commit the old file stays and nothing is left behind.
    {
        // The inner block ends the object's life without Commit, and the destructor must then drop
        // the content that was written.
        FileReplacement dropped(path);
        ASSERT_TRUE(dropped.Open());
        ASSERT_TRUE(dropped.Write("never"));
    }
    EXPECT_EQ(ReadFile(path), "new content");
    EXPECT_EQ(Names(), (std::set<std::string>{"out.txt"}));
}

TEST_F(FileReplaceTest, FailuresKeepTheOldFileAndGiveTheSystemsReason) {
    struct Case {
        const char* name;
        std::string path;
        int code;
    };
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0755), 0);
    WriteBytes(Path("plain"), "x");
    // The expected codes are compared by their strerror text within the message, so the wording
    // around it may change, but the system's reason has to be there.
    const Case cases[] = {
        {"missing folder", Path("no/such/out.txt"), ENOENT},
        {"parent is a file", Path("plain/out.txt"), ENOTDIR},
        {"a folder", Path("folder"), EISDIR},
        {"empty path", "", ENOENT},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Replace(c.path, "x", &error)) << c.name;
        EXPECT_NE(error.find(std::strerror(c.code)), std::string::npos) << c.name << ": " << error;
    }
    // A failed save must not create the missing folders of its path, nor leave a temporary file in
    // the folder it could reach.
    EXPECT_EQ(Names(), (std::set<std::string>{"folder", "plain"}));
}

TEST_F(FileReplaceTest, FolderWithoutRoomForANewFileStillTakesAWritableFile) {
    // A root-owned folder nobody else may add to, with a file anyone may write.
    ASSERT_EQ(::mkdir(Path("shared").c_str(), 0755), 0);
    const std::string open = Path("shared/open.txt");
    const std::string closed = Path("shared/closed.txt");
    // Mode 0666 lets the ordinary user write this file although the folder, at 0755, lets that
    // user neither add nor rename a name. Writing in place is the only way left.
    WriteBytes(open, std::string(3000, 'o'), 0666);
    WriteBytes(closed, "keep me", 0644);
    const ino_t inode = Lstat(open).st_ino;
    // 1: the writable file was refused, 2: the read-only one was written, 3: no reason given.
    const int result = test_support::AsUnprivileged([&] {
        std::string error;
        if (!ReplaceFileContents(open, "written in place", error))
            return 1;
        // With 0644 neither way is open: the folder takes no new file and the file itself is not
        // writable. The reason given must be the text for EACCES.
        if (ReplaceFileContents(closed, "must not land", error))
            return 2;
        return error.find(std::strerror(EACCES)) == std::string::npos ? 3 : 0;
    });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadFile(open), "written in place");
    // The inode and the mode are those of the old file, and the content is exactly the new 16
    // bytes, so the remaining 2984 old ones were cut off.
    EXPECT_EQ(Lstat(open).st_ino, inode);
    EXPECT_EQ(Lstat(open).st_mode & 07777, 0666u);
    EXPECT_EQ(ReadFile(closed), "keep me");
    EXPECT_EQ(Names(Path("shared")), (std::set<std::string>{"closed.txt", "open.txt"}));
}

TEST_F(FileReplaceTest, FullDiskKeepsTheOldFileAndSaysSo) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    // In a child with a mount namespace of its own: a file system of 64 KiB.
    const std::string mountPoint = Path("small");
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    // 1: no private mount, 2: the write succeeded, 3: wrong reason, 4: old file changed,
    // 5: something left behind, 6: the hard-linked file changed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
            ::_exit(1);
        }
        const std::string path = mountPoint + "/out.txt";
        const std::string linked = mountPoint + "/linked.txt";
        {
            std::ofstream(path) << "old";
            std::ofstream(linked) << "old";
        }
        if (::link(linked.c_str(), (mountPoint + "/second").c_str()) != 0)
            ::_exit(1);
        // Four times the size of the whole file system, so the content cannot fit whichever way is
        // taken.
        const std::string big(256 * 1024, 'x');
        std::string error;
        // The first target is replaced by a new file, the second is written in place because it
        // has two names. For the second, keeping the old text means that the lack of room must
        // come to light before the old bytes are touched.
        for (const std::string& target : {path, linked}) {
            if (ReplaceFileContents(target, big, error))
                ::_exit(2);
            if (error.find("No space left on device") == std::string::npos)
                ::_exit(3);
        }
        if (ReadFile(path) != "old")
            ::_exit(4);
        if (ReadFile(linked) != "old")
            ::_exit(6);
        // Three entries belong there: out.txt, linked.txt and second. Anything more is a temporary
        // file that was not removed.
        int count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(mountPoint))
            ++count;
        ::_exit(count == 3 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Where an unnamed file cannot be named at the end (no /proc), the content waits elsewhere and
// is copied beside the target under a short name when complete: the folder shows nothing while
// it is written, the result is the same, and nothing is left behind.
TEST_F(FileReplaceTest, WithoutProcAShortVisibleNameServes) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "hiding /proc needs root";
    // A name of 255 bytes leaves no room for a suffix, so the visible temporary name has to be
    // formed independently of the target's.
    const std::string longName = Path(std::string(255, 'n'));
    WriteBytes(longName, "old", 0600);
    // 1: /proc still there, 2: replace failed, 3: wrong content, 4: mode lost, 5: left over.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The last condition checks that the mount worked: if /proc/self/fd could still be
        // reached, the usual way of naming the file would be taken and the test would not cover
        // the copy.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/proc", "tmpfs", 0, "size=16k") != 0 ||
            ::access("/proc/self/fd", X_OK) == 0) {
            ::_exit(1);
        }
        FileReplacement file(longName);
        if (!file.Open() || !file.Write("new"))
            ::_exit(2);
        // Counted before Commit, when the content is complete but must not show yet: the old file
        // is the single entry allowed in the folder.
        int during = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_))
            ++during;
        if (during != 1)
            ::_exit(5);
        if (!file.Commit())
            ::_exit(2);
        if (ReadFile(longName) != "new")
            ::_exit(3);
        // The copy is a new file, so the old mode 0600 must be put on it as well; the default for
        // a new file would let others read it.
        struct stat st {};
        if (::stat(longName.c_str(), &st) != 0 || (st.st_mode & 07777) != 0600)
            ::_exit(4);
        int count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_))
            ++count;
        ::_exit(count == 1 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FileReplaceTest, ReadingTakesRegularFilesOnlyAndNeverWaits) {
    const std::string fifo = Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = Path("file.txt");
    WriteBytes(file, "0123456789");
    struct Case {
        const char* name;
        std::string path;
        std::size_t limit;
        ReadOutcome outcome;
        std::string reason;
    };
    // The file holds 10 bytes, so a limit of 10 still reads it and 9 does not: the limit is the
    // largest size allowed. The FIFO has no writer, and a reader that opened it in the ordinary
    // way would hang the test.
    const Case cases[] = {
        {"regular file", file, 100, ReadOutcome::Read, ""},
        {"exactly at the limit", file, 10, ReadOutcome::Read, ""},
        {"over the limit", file, 9, ReadOutcome::Failed, "longer than"},
        {"FIFO without writer", fifo, 100, ReadOutcome::Failed, kNotRegularFile},
        {"endless device", "/dev/zero", 100, ReadOutcome::Failed, kNotRegularFile},
        {"missing", Path("absent"), 100, ReadOutcome::Failed, std::strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        std::string bytes;
        std::string reason;
        EXPECT_EQ(ReadRegularFile(c.path, c.limit, bytes, reason), c.outcome) << c.name;
        if (c.outcome == ReadOutcome::Read) {
            EXPECT_EQ(bytes, "0123456789") << c.name;
        } else {
            // On failure the output stays empty, even when the file was only too long, so a caller
            // cannot take the beginning of a file for the whole.
            EXPECT_TRUE(bytes.empty()) << c.name;
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        }
    }
    std::string bytes;
    std::string reason;
    // A stop request has an outcome of its own, so a caller can tell it from an error. The
    // callback says stop from the first time it is asked, and even a file of 10 bytes must not
    // come back as read.
    EXPECT_EQ(ReadRegularFile(file, 100, bytes, reason, [] { return true; }), ReadOutcome::Stopped);
}

}  // namespace
}  // namespace vellicor::platform
