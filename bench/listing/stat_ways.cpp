// SPDX-License-Identifier: GPL-3.0-or-later
// Two ways to ask statx for many entries at once, measured side by side: a pool of threads, and
// io_uring (IORING_OP_STATX) from one thread. What the folder source's read-ahead uses was chosen
// with it.
//
//   stat_ways [--drop-caches] FOLDER
//
// Reads every folder's entries below FOLDER first (one thread, folders kept open), then, for each
// way in turn, asks statx for every entry and prints the wall and CPU time of that part alone.
// With --drop-caches (root) the kernel's caches are dropped before each way, so the entries'
// inodes come from the device; the folder descriptors stay open.
#include <dirent.h>
#include <fcntl.h>
#include <liburing.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Collect fills one flat list of entries and keeps every folder it opens in a second list, and
// each way then runs over those same entries. WithThreads and WithUring ask once for each entry
// and return how many calls succeeded, so the printed counts can be compared between ways. Names
// are relative to their folder's descriptor, so main closes the descriptors only after the last
// way. The clocks start after the listing and the optional cache drop, which keeps both out of the
// figures.
constexpr unsigned kMask =
    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;

// dirfd is borrowed: all entries of a folder share it, and the fds list decides when it is closed.
struct Entry {
    int dirfd;
    std::string name;
};

// Takes over fd, which stays open after the return for the caller to close. Subfolders wait until
// the folder is fully read, so its entries lie side by side in the list.
void Collect(int fd, std::vector<Entry>& entries, std::vector<int>& fds) {
    fds.push_back(fd);
    std::vector<char> buffer(256 * 1024);
    std::vector<std::string> subfolders;
    for (;;) {
        ssize_t n = getdents64(fd, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        // n counts bytes, not records, and records vary in length, so d_reclen gives the step to
        // the next one.
        for (ssize_t off = 0; off < n;) {
            auto* e = reinterpret_cast<dirent64*>(buffer.data() + off);
            off += e->d_reclen;
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            entries.push_back({fd, name});
            if (e->d_type == DT_DIR)
                subfolders.emplace_back(name);
        }
    }
    for (const std::string& name : subfolders) {
        // O_DIRECTORY and O_NOFOLLOW make the open fail if the name has become a file or a symlink
        // since it was read. A folder that cannot be opened keeps its own entry but adds nothing
        // below it.
        int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0)
            Collect(sub, entries, fds);
    }
}

// Covers all threads of the process, joined ones included, so a pool's CPU time can exceed its
// wall time.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool DropCaches() {
    // Dirty pages cannot be dropped, so they are written out first.
    sync();
    int fd = open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = write(fd, "3", 1) == 1;
    close(fd);
    return ok;
}

// Returns how many statx calls succeeded.
std::size_t WithThreads(const std::vector<Entry>& entries, int threads) {
    std::atomic<std::size_t> next{0}, ok{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            struct statx st;
            std::size_t mine = 0;
            for (;;) {
                // Claims 64 entries in one atomic step, so no two threads get the same one. With
                // 150 entries the claims begin at 0, 64 and 128, the last cut to 22; a claim from
                // 192 on ends its thread.
                std::size_t begin = next.fetch_add(64);
                if (begin >= entries.size())
                    break;
                std::size_t end = std::min(entries.size(), begin + 64);
                for (std::size_t i = begin; i < end; ++i) {
                    if (statx(entries[i].dirfd, entries[i].name.c_str(), 0, kMask, &st) == 0)
                        ++mine;
                }
            }
            ok += mine;
        });
    }
    for (std::thread& t : pool)
        t.join();
    return ok;
}

std::size_t WithUring(const std::vector<Entry>& entries, unsigned depth) {
    io_uring ring;
    if (io_uring_queue_init(depth, &ring, 0) != 0)
        return 0;
    // The kernel writes into a request's buffer until it completes, so each request in flight
    // needs its own. The slot number travels with the request and frees the buffer on completion.
    std::vector<struct statx> results(depth);
    std::vector<unsigned> freeSlots;
    for (unsigned i = 0; i < depth; ++i)
        freeSlots.push_back(i);
    std::size_t next = 0, done = 0, ok = 0;
    while (done < entries.size()) {
        unsigned queued = 0;
        // The free slots cap the requests in flight at depth: with depth 8 the first pass queues
        // 8, and if 3 complete, the next queues 3 more.
        while (next < entries.size() && !freeSlots.empty()) {
            unsigned slot = freeSlots.back();
            freeSlots.pop_back();
            io_uring_sqe* sqe = io_uring_get_sqe(&ring);
            io_uring_prep_statx(sqe, entries[next].dirfd, entries[next].name.c_str(), 0, kMask,
                                &results[slot]);
            io_uring_sqe_set_data64(sqe, slot);
            ++next;
            ++queued;
        }
        io_uring_submit_and_wait(&ring, 1);
        io_uring_cqe* cqe;
        unsigned head, seen = 0;
        io_uring_for_each_cqe(&ring, head, cqe) {
            if (cqe->res == 0)
                ++ok;
            freeSlots.push_back(static_cast<unsigned>(io_uring_cqe_get_data64(cqe)));
            ++seen;
        }
        // The loop above only looks at completions; this hands their places back to the ring.
        io_uring_cq_advance(&ring, seen);
        done += seen;
        (void)queued;
    }
    io_uring_queue_exit(&ring);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bool drop = false;
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--drop-caches") == 0)
            drop = true;
        else
            folder = argv[i];
    }
    if (!folder) {
        std::fprintf(stderr, "usage: stat_ways [--drop-caches] FOLDER\n");
        return 2;
    }
    int top = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        std::perror(folder);
        return 1;
    }
    std::vector<Entry> entries;
    std::vector<int> fds;
    Collect(top, entries, fds);
    std::printf("%zu entries in %zu folders%s\n", entries.size(), fds.size(),
                drop ? ", caches dropped before each way" : ", warm cache");

    struct Way {
        const char* kind;
        int n;
    };
    const Way ways[] = {{"threads", 1},         {"threads", 2},         {"threads", 4},
                        {"threads", 8},         {"threads", 16},        {"io_uring depth", 8},
                        {"io_uring depth", 32}, {"io_uring depth", 128}};
    for (const Way& way : ways) {
        if (drop && !DropCaches()) {
            std::fprintf(stderr, "stat_ways: cannot drop the caches (not root?)\n");
            return 1;
        }
        auto t0 = std::chrono::steady_clock::now();
        double c0 = CpuSeconds();
        // The first letter of kind picks the way, and n is then the thread count or the ring
        // depth.
        std::size_t ok = way.kind[0] == 't' ? WithThreads(entries, way.n)
                                            : WithUring(entries, static_cast<unsigned>(way.n));
        double cpu = CpuSeconds() - c0;
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-15s %3d: %.3f s wall, %.3f s CPU, %zu statx\n", way.kind, way.n, wall, cpu,
                    ok);
        std::fflush(stdout);
    }
    for (int fd : fds)
        close(fd);
    return 0;
}
