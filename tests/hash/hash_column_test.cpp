// SPDX-License-Identifier: GPL-3.0-or-later
// The listing's digest column through vellicor-cli: every digest against the system's own hash
// programs, the files that are never read, reading the digests back from a snapshot, and the
// comparison telling changed content.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace vellicor {
namespace {

using test::RandomBytes;
using test::TempDir;

// Every run ends within this, or the test fails: nothing may wait on a FIFO.
constexpr const char* kTimeLimit = "120";

test::Outcome Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"timeout", "-k", "5", kTimeLimit, VELLICOR_CLI_PATH});
    return test::RunProgram(args);
}

bool Have(const char* program) {
    return test::RunProgram({"sh", "-c", std::string("command -v ") + program}).status == 0;
}

// What the peer prints for the file's content, read from standard input so that no name,
// however odd, reaches its output.
std::string PeerDigest(const std::string& program, const std::string& path) {
    const test::Outcome out = test::RunProgram({"sh", "-c", program + " < \"$1\"", "sh", path});
    EXPECT_EQ(out.status, 0) << program << ": " << out.err;
    return out.out.substr(0, out.out.find(' '));
}

// path -> the digest column of a CSV listing with --hash (files only; "" when it has none).
std::map<std::string, std::string> CsvDigests(const std::string& csv, const std::string& word) {
    const std::vector<std::vector<std::string>> rows = test::CsvRows(csv);
    std::map<std::string, std::string> digests;
    if (rows.empty())
        return digests;
    std::size_t column = 0;
    while (column < rows[0].size() && rows[0][column] != word)
        ++column;
    EXPECT_LT(column, rows[0].size()) << "no column " << word << " in " << csv.substr(0, 200);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].size() > column && rows[i][1] == "file")
            digests[rows[i][0]] = rows[i][column];
    }
    return digests;
}

struct Kind {
    const char* word;
    const char* peer;
    std::size_t hexLength;
};
const Kind kKinds[] = {
    {"sha256", "sha256sum", 64},
    {"md5", "md5sum", 32},
    {"xxh128", "xxhsum -H2", 32},
};

// A tree with hostile names, empty, sparse and large files, files deep down and a link; the
// paths of its regular files from the top (links followed, as the listing follows them).
std::vector<std::string> MakeTree(const std::string& top) {
    std::vector<std::string> files;
    auto write = [&](const std::string& path, const std::string& bytes) {
        test::WriteFile(top + "/" + path, bytes);
        files.push_back(path);
    };
    const std::vector<std::string> folders = {"a", "a/b", "a/b/c", "-dash", "sp ace", "\xe4\xf6"};
    for (const std::string& folder : folders)
        EXPECT_EQ(::mkdir((top + "/" + folder).c_str(), 0755), 0) << folder;
    write("empty", "");
    write("one", "1");
    write("new\nline \"quoted\", back\\slash", RandomBytes(1000, 1));
    write("\xff\xfe not utf-8", RandomBytes(4097, 2));
    write("=formula", RandomBytes(10, 3));
    write(std::string(255, 'n'), RandomBytes(300, 4));
    write("-dash/-rf", RandomBytes(65536, 5));
    write("sp ace/ lead and trail ", RandomBytes(65537, 6));
    write("\xe4\xf6/\xe4", RandomBytes(7, 7));
    // Tens of megabytes, over many reads.
    write("a/b/large", RandomBytes(24 << 20, 8));
    for (int i = 0; i < 40; ++i)
        write("a/b/c/f" + std::to_string(i), RandomBytes(static_cast<std::size_t>(i) * 997, 9 + i));
    // Sparse: 12 MB of which one block was written.
    {
        const std::string path = top + "/a/sparse";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        const std::string block = RandomBytes(4096, 99);
        EXPECT_EQ(::pwrite(fd, block.data(), block.size(), 6 << 20), 4096);
        EXPECT_EQ(::ftruncate(fd, 12 << 20), 0);
        ::close(fd);
        files.push_back("a/sparse");
    }
    EXPECT_EQ(::symlink("../one", (top + "/a/link").c_str()), 0);
    files.push_back("a/link");
    return files;
}

TEST(HashColumn, EveryDigestEqualsThePeersWithOneThreadAndSeveral) {
    if (!Have("xxhsum"))
        GTEST_SKIP() << "xxhsum is missing (scripts/install-deps.sh installs the xxhash package)";
    TempDir dir;
    const std::string top = dir / "tree";
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    const std::vector<std::string> files = MakeTree(top);
    for (const Kind& kind : kKinds) {
        std::map<std::string, std::string> want;
        for (const std::string& path : files)
            want[path] = PeerDigest(kind.peer, top + "/" + path);
        for (const char* threads : {"1", "2", "8"}) {
            SCOPED_TRACE(std::string(kind.word) + " threads " + threads);
            const test::Outcome out =
                Cli({"--format=csv", "--csv-raw", std::string("--hash=") + kind.word,
                     std::string("--threads=") + threads, top});
            ASSERT_EQ(out.status, 0) << out.err;
            EXPECT_EQ(out.err, "");
            const std::map<std::string, std::string> got = CsvDigests(out.out, kind.word);
            EXPECT_EQ(got, want);
            for (const auto& [path, hex] : got)
                EXPECT_EQ(hex.size(), kind.hexLength) << path;
        }
    }
}

// The same digests in every format, the classic line ending with it after the size and time.
TEST(HashColumn, EveryFormatShowsTheDigestOfFilesOnly) {
    TempDir dir;
    const std::string top = dir / "tree";
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((top + "/sub").c_str(), 0755), 0);
    test::WriteFile(top + "/sub/abc", "abc");
    const std::string sha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string md5 = "900150983cd24fb0d6963f7d28e17f72";
    struct Case {
        std::vector<std::string> args;
        std::string shows;  // the file's digest as the format writes it
    };
    const std::vector<Case> cases = {
        {{"--hash=sha256"}, "abc  " + sha},
        {{"--hash=md5", "--size"}, "abc  3Bytes  " + md5},
        {{"--hash=sha256", "--format=json"}, "\"type\": \"file\", \"sha256\": \"" + sha + "\"}"},
        {{"--hash=md5", "--format=csv"}, "sub/abc,file," + md5},
        {{"--hash=sha256", "--format=html"}, "<span class=\"hash\">" + sha + "</span>"},
        {{"--hash=sha256", "--format=markdown"}, "`abc` `" + sha + "`"},
        {{"--hash=md5", "--format=ncdu"}, "\"vellicor_md5\":\"" + md5 + "\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(top);
        SCOPED_TRACE(c.args.back());
        const test::Outcome out = Cli(args);
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_NE(out.out.find(c.shows), std::string::npos) << out.out;
        // One digest in all: the folders have none.
        const std::string& hex = c.args[0] == "--hash=md5" ? md5 : sha;
        EXPECT_EQ(out.out.find(hex), out.out.rfind(hex)) << out.out;
    }
    // Without --hash, no digest and no column.
    const test::Outcome plain = Cli({"--format=csv", top});
    EXPECT_EQ(plain.out.find(md5), std::string::npos);
    EXPECT_EQ(plain.out.rfind("path,kind\r\n", 0), 0u) << plain.out;
}

// A FIFO is never opened, a socket or device never read, an unreadable file listed without a
// digest: the run ends and names each on standard error.
TEST(HashColumn, FifosSocketsDevicesAndUnreadableFilesAreNamedNotRead) {
    if (::geteuid() == 0 && !Have("setpriv"))
        GTEST_SKIP() << "running as root without setpriv: root reads every file";
    TempDir dir;
    const std::string top = dir / "tree";
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((top + "/fifo").c_str(), 0644), 0);
    const std::string socketPath = top + "/socket";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::symlink("/dev/zero", (top + "/zero").c_str()), 0);
    test::WriteFile(top + "/locked", "secret");
    ASSERT_EQ(::chmod((top + "/locked").c_str(), 0), 0);
    test::WriteFile(top + "/plain", "abc");

    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        std::vector<std::string> args = {"timeout", "-k", "5", kTimeLimit};
        if (::geteuid() == 0) {
            for (const char* word : {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"})
                args.push_back(word);
        }
        for (const std::string& word :
             {std::string(VELLICOR_CLI_PATH), std::string("--include-system"),
              std::string("--hash=sha256"), std::string("--format=csv"),
              std::string("--threads=") + threads, top})
            args.push_back(word);
        const test::Outcome out = test::RunProgram(args);
        ASSERT_EQ(out.status, 0) << out.err;  // 124: it waited
        const std::map<std::string, std::string> got = CsvDigests(out.out, "sha256");
        const std::map<std::string, std::string> want = {
            {"fifo", ""},
            {"locked", ""},
            {"plain", PeerDigest("sha256sum", top + "/plain")},
            {"socket", ""},
            {"zero", ""}};
        EXPECT_EQ(got, want);
        const std::string notRegular = "\": It is not a regular file.";
        for (const char* name : {"fifo", "socket", "zero"})
            EXPECT_NE(out.err.find(top + "/" + name + notRegular), std::string::npos) << out.err;
        EXPECT_NE(out.err.find("Cannot hash file \"" + top + "/locked\": " + std::strerror(EACCES)),
                  std::string::npos)
            << out.err;
        EXPECT_EQ(out.err.find("plain"), std::string::npos) << out.err;
    }
    ::close(sock);
}

// A snapshot keeps the digests: listed from it they are the live ones, in either snapshot
// format; one without them, or with another kind, refuses --hash.
TEST(HashColumn, SnapshotsGiveTheirDigestsBack) {
    TempDir dir;
    const std::string top = dir / "tree";
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    MakeTree(top);
    const std::vector<std::string> shown = {"--format=csv", "--csv-raw", "--size"};
    for (const Kind& kind : kKinds) {
        const std::string hashWord = std::string("--hash=") + kind.word;
        std::vector<std::string> live = shown;
        live.push_back(hashWord);
        live.push_back(top);
        const test::Outcome direct = Cli(live);
        ASSERT_EQ(direct.status, 0) << direct.err;
        for (const char* format : {"json", "ncdu"}) {
            SCOPED_TRACE(std::string(kind.word) + " " + format);
            const std::string snapshot = dir / (std::string(kind.word) + "." + format);
            ASSERT_EQ(
                Cli({std::string("--format=") + format, "--size", hashWord, "-o", snapshot, top})
                    .status,
                0);
            std::vector<std::string> from = shown;
            from.insert(from.end(), {hashWord, "--from", snapshot});
            const test::Outcome back = Cli(from);
            ASSERT_EQ(back.status, 0) << back.err;
            EXPECT_EQ(CsvDigests(back.out, kind.word), CsvDigests(direct.out, kind.word));
            EXPECT_EQ(back.out, direct.out);
            // Another kind is not in the file.
            const char* other = kind.word == std::string("md5") ? "sha256" : "md5";
            const test::Outcome refused = Cli({std::string("--hash=") + other, "--from", snapshot});
            EXPECT_EQ(refused.status, 1);
            EXPECT_NE(refused.err.find(std::string("--hash=") + other + ": "), std::string::npos)
                << refused.err;
            EXPECT_NE(refused.err.find(std::string("it holds ") + kind.word + " digests"),
                      std::string::npos)
                << refused.err;
        }
    }
    const std::string bare = dir / "bare.json";
    ASSERT_EQ(Cli({"--format=json", "-o", bare, top}).status, 0);
    const test::Outcome refused = Cli({"--hash=xxh128", "--from", bare});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("has no xxh128 digests of its files (make it again with "
                               "--hash=xxh128)"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "");
    // A digest that is not one is a fault of the file, with its place.
    test::WriteFile(dir / "bad.json",
                    test::ReadFile(dir / "md5.json")
                        .replace(test::ReadFile(dir / "md5.json").find("\"md5\": \"") + 8, 1, "X"));
    const test::Outcome bad = Cli({"--hash=md5", "--from", dir / "bad.json"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("The field \"md5\" is not a md5 digest"), std::string::npos) << bad.err;
}

// With --hash, a file whose size and time stayed but whose content did not is changed; without,
// it is not seen.
TEST(HashColumn, ComparisonTellsChangedContent) {
    TempDir dir;
    const std::string top = dir / "tree";
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    test::WriteFile(top + "/same", "unchanged");
    test::WriteFile(top + "/bitrot", "0123456789");
    const std::string snapshot = dir / "old.json";
    ASSERT_EQ(
        Cli({"--format=json", "--size", "--date", "--hash=sha256", "-o", snapshot, top}).status, 0);
    struct stat before {};
    ASSERT_EQ(::stat((top + "/bitrot").c_str(), &before), 0);
    test::WriteFile(top + "/bitrot", "0123456780");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (top + "/bitrot").c_str(), times, 0), 0);

    const test::Outcome plain = Cli({"--size", "--date", "--compare", snapshot, top});
    EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
    const test::Outcome hashed =
        Cli({"--size", "--date", "--hash=sha256", "--compare", snapshot, top});
    EXPECT_EQ(hashed.status, 4) << hashed.out << hashed.err;
    EXPECT_NE(hashed.out.find("bitrot  content"), std::string::npos) << hashed.out;
    EXPECT_EQ(hashed.out.find("same"), std::string::npos) << hashed.out;
    const test::Outcome json =
        Cli({"--size", "--date", "--hash=sha256", "--format=json", "--compare", snapshot, top});
    EXPECT_NE(json.out.find("\"changed\": [\"content\"]"), std::string::npos) << json.out;
}

}  // namespace
}  // namespace vellicor
