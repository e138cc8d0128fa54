// SPDX-License-Identifier: GPL-3.0-or-later
// The least work a listing of a folder tree can do, as a yardstick for the listing benchmark.
//
//   read_floor [--stat] FOLDER
//
// Reads every folder's entries below FOLDER with large getdents64 calls, each folder opened
// relative to its parent's descriptor, and counts folders and files. With --stat it also asks
// statx for the type, mode, size and times of every entry (symlinks followed), which is what a
// listing showing sizes or dates needs. Symlinked folders are not entered. The entry type comes
// from the directory entry; only a file system that does not report it costs an extra statx.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Counts {
    uint64_t folders = 0;
    uint64_t files = 0;
    uint64_t unreadable = 0;
    uint64_t bytes = 0;
    uint64_t statCalls = 0;
};

constexpr size_t kBufferSize = 256 * 1024;
constexpr unsigned kStatMask =
    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;

class Walker {
  public:
    explicit Walker(bool withStat) : withStat_(withStat), buffer_(kBufferSize) {}

    // Reads the folder open as fd (and closes it), then walks its subfolders.
    void walk(int fd) {
        std::vector<std::string> subfolders;
        for (;;) {
            ssize_t n = getdents64(fd, buffer_.data(), buffer_.size());
            if (n < 0) {
                ++counts_.unreadable;
                break;
            }
            if (n == 0)
                break;
            for (ssize_t off = 0; off < n;) {
                auto* e = reinterpret_cast<dirent64*>(buffer_.data() + off);
                off += e->d_reclen;
                const char* name = e->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                unsigned char type = e->d_type;
                struct statx sx;
                if (type == DT_UNKNOWN) {
                    ++counts_.statCalls;
                    if (statx(fd, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) == 0)
                        type = IFTODT(sx.stx_mode);
                }
                if (withStat_) {
                    // Symlinks followed: a listing describes what a link points to.
                    ++counts_.statCalls;
                    if (statx(fd, name, 0, kStatMask, &sx) == 0 && !S_ISDIR(sx.stx_mode))
                        counts_.bytes += sx.stx_size;
                }
                if (type == DT_DIR) {
                    ++counts_.folders;
                    subfolders.emplace_back(name);
                } else {
                    ++counts_.files;
                }
            }
        }
        for (const std::string& name : subfolders) {
            int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                ++counts_.unreadable;
                continue;
            }
            walk(sub);
        }
        close(fd);
    }

    const Counts& counts() const { return counts_; }

  private:
    bool withStat_;
    std::vector<char> buffer_;
    Counts counts_;
};

}  // namespace

int main(int argc, char** argv) {
    bool withStat = false;
    const char* folder = nullptr;
    bool badArgument = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stat") == 0)
            withStat = true;
        else if (!folder && argv[i][0] != '-')
            folder = argv[i];
        else
            badArgument = true;
    }
    if (!folder || badArgument) {
        std::fprintf(stderr, "usage: read_floor [--stat] FOLDER\n");
        return 2;
    }
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "read_floor: cannot open %s: %s\n", folder, std::strerror(errno));
        return 1;
    }
    Walker walker(withStat);
    walker.walk(fd);
    const Counts& c = walker.counts();
    std::printf("entries %llu folders %llu files %llu unreadable %llu",
                (unsigned long long)(c.folders + c.files), (unsigned long long)c.folders,
                (unsigned long long)c.files, (unsigned long long)c.unreadable);
    if (withStat)
        std::printf(" bytes %llu statx %llu", (unsigned long long)c.bytes,
                    (unsigned long long)c.statCalls);
    std::printf("\n");
    return c.unreadable == 0 ? 0 : 1;
}
