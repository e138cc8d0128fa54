// SPDX-License-Identifier: GPL-3.0-or-later
// File hashes against the system's own hash programs, and the files that must never be read.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hash/file_hash.h"
#include "platform/file_read.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace vellicor {
namespace {

using hash::FileHasher;
using hash::HashKind;
using test::RandomBytes;
using test::TempDir;

// What the peer program prints for the file's content, read from standard input so that no
// name, however odd, reaches its output.
std::string PeerDigest(const char* program, const std::string& path, std::uint64_t limit = 0) {
    const std::string pipe = limit ? "head -c " + std::to_string(limit) + " < \"$1\" | " : "";
    const std::string command = pipe + program + (limit ? std::string() : std::string(" < \"$1\""));
    const test::Outcome out = test::RunProgram({"sh", "-c", command, "sh", path});
    EXPECT_EQ(out.status, 0) << command << ": " << out.err;
    return out.out.substr(0, out.out.find(' '));
}

bool Have(const char* program) {
    return test::RunProgram({"sh", "-c", std::string("command -v ") + program}).status == 0;
}

struct Peer {
    HashKind kind;
    const char* program;
};
const Peer kPeers[] = {
    {HashKind::Sha256, "sha256sum"},
    {HashKind::Md5, "md5sum"},
    {HashKind::Xxh128, "xxhsum -H2"},
};

TEST(FileHash, EqualsTheSystemsHashPrograms) {
    if (!Have("xxhsum"))
        GTEST_SKIP() << "xxhsum is missing (scripts/install-deps.sh installs the xxhash package)";
    TempDir dir;
    constexpr std::size_t kBlock = 4096;  // small, so files span many reads
    struct File {
        std::string name;
        std::string content;
    };
    const std::vector<File> files = {
        {"empty", ""},
        {"one byte", "x"},
        {"a block less one", RandomBytes(kBlock - 1, 1)},
        {"a block", RandomBytes(kBlock, 2)},
        {"a block and one", RandomBytes(kBlock + 1, 3)},
        {"three megabytes", RandomBytes(3 << 20, 4)},
        {"new\nline \"quoted\" back\\slash \xff", RandomBytes(777, 5)},
        {std::string(255, 'n'), "255-byte name"},
    };
    for (const File& f : files)
        test::WriteFile(dir / f.name, f.content);
    // Sparse: 10 MB of which only 4 KB were written, in the middle.
    const std::string sparse = dir / "sparse";
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block = RandomBytes(4096, 6);
        ASSERT_EQ(::pwrite(fd, block.data(), block.size(), 5 << 20), 4096);
        ASSERT_EQ(::ftruncate(fd, 10 << 20), 0);
        ::close(fd);
    }
    std::vector<std::string> paths;
    for (const File& f : files)
        paths.push_back(dir / f.name);
    paths.push_back(sparse);
    // A symbolic link is followed, as the listing follows it.
    ASSERT_EQ(::symlink((dir / "a block").c_str(), (dir / "link").c_str()), 0);
    paths.push_back(dir / "link");

    for (const Peer& peer : kPeers) {
        FileHasher hasher(peer.kind, kBlock);
        for (const std::string& path : paths) {
            SCOPED_TRACE(std::string(peer.program) + " " + path);
            const hash::FileHash got = hasher.Hash(path);
            ASSERT_TRUE(got.ok) << got.error;
            EXPECT_EQ(got.hex, PeerDigest(peer.program, path));
            EXPECT_EQ(got.hex.size(), hash::InfoOf(peer.kind).digestLength * 2);
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(got.bytes, static_cast<std::uint64_t>(st.st_size));
        }
        // The first bytes only, as a duplicate search hashes a file's head first.
        for (const std::uint64_t limit : {std::uint64_t{1}, std::uint64_t{kBlock},
                                          std::uint64_t{kBlock + 1}, std::uint64_t{65536}}) {
            SCOPED_TRACE(std::string(peer.program) + " head " + std::to_string(limit));
            const hash::FileHash got = hasher.Hash(dir / "three megabytes", limit);
            ASSERT_TRUE(got.ok) << got.error;
            EXPECT_EQ(got.bytes, limit);
            EXPECT_EQ(got.hex, PeerDigest(peer.program, dir / "three megabytes", limit));
        }
    }
}

// Nothing but a regular file is opened for reading: a FIFO without a writer would wait for ever,
// a device may never end, a socket cannot be read.
TEST(FileHash, RefusesWhatIsNotARegularFileWithoutWaiting) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string socketPath = dir / "socket";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {fifo, platform::kNotRegularFile},
        {socketPath, std::strerror(ENXIO)},  // a socket cannot be opened at all
        {"/dev/zero", platform::kNotRegularFile},
        {"/dev/null", platform::kNotRegularFile},
        {dir / "dangling", std::strerror(ENOENT)},
        {dir / "folder", std::strerror(EISDIR)},
    };
    FileHasher hasher(HashKind::Sha256);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const hash::FileHash got = hasher.Hash(c.path);
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.error, c.reason);
        EXPECT_TRUE(got.hex.empty());
    }
    ::close(sock);

    // An unreadable file gives the system's reason (root reads it anyway).
    const std::string locked = dir / "locked";
    test::WriteFile(locked, "secret");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const hash::FileHash got = hasher.Hash(locked);
    if (::geteuid() == 0) {
        EXPECT_TRUE(got.ok);
    } else {
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.error, std::strerror(EACCES));
    }
}

TEST(FileHash, WordsNameEveryKind) {
    for (const hash::HashKindInfo& info : hash::kHashKinds) {
        SCOPED_TRACE(info.word);
        ASSERT_TRUE(hash::HashKindFromWord(info.word).has_value());
        EXPECT_EQ(*hash::HashKindFromWord(info.word), info.kind);
        EXPECT_STREQ(hash::InfoOf(info.kind).word, info.word);
    }
    EXPECT_FALSE(hash::HashKindFromWord("SHA256").has_value());
    EXPECT_FALSE(hash::HashKindFromWord("").has_value());
}

}  // namespace
}  // namespace vellicor
