// SPDX-License-Identifier: GPL-3.0-or-later
// Builds a deterministic, realistic folder tree for the listing benchmark.
//
//   make_tree ORIGIN ENTRIES TARGET
//
// TARGET must not exist yet (its parent must) or be an empty folder. Exactly ENTRIES entries are
// made below it (folders and files, TARGET itself not counted): about 3,300 folders per million
// entries, folder depth up to 12, skewed folder sizes (most folders small, a few with thousands of
// files, some empty), mixed-case names with common extensions, about 5% hidden names, sparse files
// of up to a few MB (only their length is set, no data is written) and times spread over twenty
// years. The same ORIGIN and ENTRIES always give the same names, sizes and times.
//
// Everything is created relative to the parent folder's descriptor, so no path is resolved twice.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// splitmix64: small, fast and the same on every platform (the standard distributions are not).
class Rng {
  public:
    explicit Rng(uint64_t origin) : state_(origin) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A number in [0, n); the bias for the small n used here is far below anything measurable.
    uint64_t below(uint64_t n) { return next() % n; }
    // A number in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }
    template <typename T, size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[below(N)];
    }

  private:
    uint64_t state_;
};

uint64_t mix(uint64_t a, uint64_t b) {
    Rng r(a ^ (b * 0xD1B54A32D192ED03ULL));
    r.next();
    return r.next();
}

constexpr int kMaxFolderDepth = 12;
constexpr double kHiddenShare = 0.05;

// Extensions of the four type lists and a spread of others, with weights (per mille).
struct ExtGroup {
    int weight;
    std::vector<std::string_view> exts;
    bool large;  // media, pictures and archives tend to be big
};

const std::vector<ExtGroup>& extGroups() {
    static const std::vector<ExtGroup> groups = {
        {130, {"mp3", "wma", "wav", "avi", "mpg", "mpeg", "asf", "wmv", "rm", "rmvb"}, true},
        {200, {"bmp", "jpg", "jpg", "jpg", "jpeg", "gif", "tif", "tiff", "psd"}, true},
        {150, {"txt", "doc", "pdf", "xls", "ppt", "pps", "htm", "html", "mht"}, false},
        {50, {"exe", "rar", "zip", "iso", "chm"}, true},
        {420,
         {"png", "c",   "h",   "cpp", "hpp",  "py",   "js",  "css", "json", "xml",
          "log", "ini", "cfg", "dat", "db",   "bak",  "tmp", "md",  "csv",  "svg",
          "o",   "so",  "gz",  "tar", "docx", "xlsx", "odt", "mkv", "mp4",  "flac"},
         false},
        {50, {""}, false},  // no extension at all
    };
    return groups;
}

const std::array<std::string_view, 40> kFileWords = {
    "img",     "dsc",     "photo",   "report",   "invoice", "budget", "notes",  "setup",
    "track",   "video",   "scan",    "draft",    "backup",  "readme", "letter", "summary",
    "holiday", "project", "data",    "config",   "meeting", "final",  "copy",   "new",
    "old",     "test",    "sample",  "export",   "image",   "song",   "clip",   "document",
    "minutes", "plan",    "release", "contract", "manual",  "index",  "main",   "module"};

const std::array<std::string_view, 36> kFolderWords = {
    "photos",   "music",   "projects",  "src",    "backup",  "old",       "docs",  "invoices",
    "travel",   "scans",   "downloads", "build",  "assets",  "archive",   "misc",  "work",
    "private",  "shared",  "images",    "videos", "reports", "templates", "tools", "lib",
    "include",  "data",    "cache",     "drafts", "clients", "letters",   "media", "games",
    "settings", "exports", "year",      "holiday"};

// A few words with non-ASCII letters: names are kept byte for byte, so these must work too.
const std::array<std::string_view, 6> kAccented = {"café",  "résumé", "Ölbild",
                                                   "Größe", "niño",   "Ångström"};

void applyCase(std::string& word, Rng& rng) {
    uint64_t c = rng.below(10);
    if (c < 5)
        return;   // as is (lower case)
    if (c < 9) {  // Capitalised
        if (!word.empty() && word[0] >= 'a' && word[0] <= 'z')
            word[0] = char(word[0] - 32);
        return;
    }
    for (char& ch : word)  // UPPER
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 32);
}

std::string wordFrom(std::string_view w, Rng& rng) {
    std::string s(w);
    applyCase(s, rng);
    return s;
}

std::string makeFolderName(Rng& rng) {
    std::string name;
    if (rng.chance(kHiddenShare))
        name += '.';
    name += wordFrom(rng.pick(kFolderWords), rng);
    switch (rng.below(6)) {
        case 0:
            name += ' ';
            name += std::to_string(1998 + rng.below(27));
            break;
        case 1:
            name += '_';
            name += wordFrom(rng.pick(kFolderWords), rng);
            break;
        case 2:
            name += ' ';
            name += wordFrom(rng.pick(kFileWords), rng);
            break;
        case 3:
            name += std::to_string(rng.below(100));
            break;
        default:
            break;
    }
    if (rng.chance(0.01))
        name += std::string(" ") + std::string(rng.pick(kAccented));
    return name;
}

struct FileChoice {
    std::string name;
    bool large = false;
};

FileChoice makeFileName(Rng& rng) {
    FileChoice f;
    if (rng.chance(kHiddenShare))
        f.name += '.';
    switch (rng.below(5)) {
        case 0: {  // camera style: IMG_4711
            std::string w = wordFrom(rng.pick(kFileWords), rng);
            f.name += w;
            f.name += '_';
            char digits[16];
            std::snprintf(digits, sizeof digits, "%04u", unsigned(rng.below(10000)));
            f.name += digits;
            break;
        }
        case 1:  // two words and a year
            f.name += wordFrom(rng.pick(kFileWords), rng);
            f.name += ' ';
            f.name += wordFrom(rng.pick(kFileWords), rng);
            f.name += ' ';
            f.name += std::to_string(1998 + rng.below(27));
            break;
        case 2:  // word-word-number
            f.name += wordFrom(rng.pick(kFileWords), rng);
            f.name += '-';
            f.name += wordFrom(rng.pick(kFileWords), rng);
            f.name += '-';
            f.name += std::to_string(rng.below(1000));
            break;
        default:  // word plus number
            f.name += wordFrom(rng.pick(kFileWords), rng);
            f.name += std::to_string(rng.below(500));
            break;
    }
    if (rng.chance(0.02))
        f.name += std::string(" ") + std::string(rng.pick(kAccented));

    int roll = int(rng.below(1000));
    const ExtGroup* group = &extGroups().back();
    for (const ExtGroup& g : extGroups()) {
        if (roll < g.weight) {
            group = &g;
            break;
        }
        roll -= g.weight;
    }
    std::string ext(group->exts[rng.below(group->exts.size())]);
    f.large = group->large;
    if (!ext.empty()) {
        uint64_t c = rng.below(20);
        if (c >= 17) {
            for (char& ch : ext)
                if (ch >= 'a' && ch <= 'z')
                    ch = char(ch - 32);
        } else if (c == 16 && ext[0] >= 'a' && ext[0] <= 'z') {
            ext[0] = char(ext[0] - 32);
        }
        f.name += '.';
        f.name += ext;
    }
    return f;
}

// Byte sizes: log-uniform, up to 8 MB for the big kinds and 256 KB for the rest; some are empty.
off_t makeSize(bool large, Rng& rng) {
    if (rng.chance(0.06))
        return 0;
    double lo = large ? std::log(10'000.0) : 0.0;
    double hi = large ? std::log(8'000'000.0) : std::log(256'000.0);
    return static_cast<off_t>(std::exp(lo + rng.unit() * (hi - lo)));
}

// Times between 2005-01-01 and 2024-12-31, whole seconds plus some nanoseconds.
std::array<timespec, 2> makeTimes(Rng& rng) {
    constexpr int64_t from = 1104537600;  // 2005-01-01 00:00:00 UTC
    constexpr int64_t span = 20LL * 365 * 24 * 3600;
    int64_t mtime = from + int64_t(rng.below(span));
    int64_t atime = mtime + int64_t(rng.below(400LL * 24 * 3600));
    std::array<timespec, 2> t{};
    t[0].tv_sec = atime;
    t[0].tv_nsec = long(rng.below(1'000'000'000));
    t[1].tv_sec = mtime;
    t[1].tv_nsec = long(rng.below(1'000'000'000));
    return t;
}

struct Folder {
    int parent = -1;
    int depth = 0;
    std::string name;
    std::vector<int> children;
    uint64_t files = 0;
};

struct Stats {
    uint64_t folders = 0;
    uint64_t files = 0;
    uint64_t hidden = 0;
    uint64_t emptyFiles = 0;
    uint64_t bytes = 0;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "make_tree: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// Lays out the folders (index 0 is TARGET) and how many files each one holds.
std::vector<Folder> planFolders(uint64_t origin, uint64_t entries) {
    const uint64_t folderCount = entries == 0 ? 0 : std::max<uint64_t>(1, entries / 300);
    const uint64_t fileCount = entries - folderCount;

    Rng rng(mix(origin, 1));
    std::vector<Folder> folders(folderCount + 1);
    std::vector<std::unordered_set<std::string>> childNames(folderCount + 1);
    for (uint64_t i = 1; i <= folderCount; ++i) {
        // A random earlier folder, often moved a few levels up: gives broad upper levels and a
        // few deep chains, much like real disks.
        int p = int(rng.below(i));
        while (p != 0 && rng.chance(0.3))
            p = folders[p].parent;
        while (folders[p].depth >= kMaxFolderDepth)
            p = folders[p].parent;
        Folder& f = folders[i];
        f.parent = p;
        f.depth = folders[p].depth + 1;
        std::string name = makeFolderName(rng);
        for (int n = 2; !childNames[p].insert(name).second; ++n)
            name = makeFolderName(rng) + " (" + std::to_string(n) + ")";
        f.name = std::move(name);
        folders[p].children.push_back(int(i));
    }

    // Skewed sizes: a capped Pareto weight per folder; about 6% of the folders stay empty.
    std::vector<double> weight(folders.size());
    double total = 0;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (i != 0 && rng.chance(0.06))
            continue;
        weight[i] = std::min(1.0 / std::pow(1.0 - rng.unit(), 1.0 / 1.1), 300.0);
        total += weight[i];
    }
    uint64_t given = 0;
    for (size_t i = 0; i < folders.size(); ++i) {
        folders[i].files = static_cast<uint64_t>(double(fileCount) * weight[i] / total);
        given += folders[i].files;
    }
    // What the rounding left over goes to random folders that are not meant to be empty.
    while (given < fileCount) {
        size_t i = rng.below(folders.size());
        if (weight[i] > 0) {
            ++folders[i].files;
            ++given;
        }
    }
    return folders;
}

void makeFiles(int dirfd, uint64_t origin, size_t index, const Folder& folder,
               std::unordered_set<std::string>& taken, Stats& stats) {
    Rng rng(mix(origin, 1000 + index));
    for (uint64_t k = 0; k < folder.files; ++k) {
        FileChoice file = makeFileName(rng);
        for (int n = 2; taken.count(file.name); ++n) {
            FileChoice again = makeFileName(rng);
            auto dot = again.name.rfind('.');
            std::string suffix = " (" + std::to_string(n) + ")";
            file.name = (dot == std::string::npos || dot == 0)
                            ? again.name + suffix
                            : again.name.substr(0, dot) + suffix + again.name.substr(dot);
            file.large = again.large;
        }
        taken.insert(file.name);
        off_t size = makeSize(file.large, rng);
        mode_t mode = rng.chance(0.02) ? 0444 : 0644;
        std::array<timespec, 2> times = makeTimes(rng);

        int fd = openat(dirfd, file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0)
            fail("cannot create " + file.name);
        if (size > 0 && ftruncate(fd, size) != 0)
            fail("cannot size " + file.name);
        if (futimens(fd, times.data()) != 0)
            fail("cannot set times of " + file.name);
        close(fd);

        ++stats.files;
        stats.bytes += uint64_t(size);
        if (size == 0)
            ++stats.emptyFiles;
        if (file.name[0] == '.')
            ++stats.hidden;
    }
}

// Creates folder `index` (already made and opened as dirfd): its files, then its subfolders, each
// subfolder's times set once its content is complete (making entries changes a folder's times).
void build(int dirfd, uint64_t origin, const std::vector<Folder>& folders, size_t index,
           Stats& stats) {
    const Folder& folder = folders[index];
    std::unordered_set<std::string> taken;
    taken.reserve(folder.children.size() + folder.files);
    for (int c : folder.children)
        taken.insert(folders[c].name);
    makeFiles(dirfd, origin, index, folder, taken, stats);

    for (int c : folder.children) {
        const std::string& name = folders[c].name;
        if (mkdirat(dirfd, name.c_str(), 0755) != 0)
            fail("cannot make folder " + name);
        int fd = openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            fail("cannot open folder " + name);
        build(fd, origin, folders, size_t(c), stats);
        close(fd);
        Rng rng(mix(origin, 0xF0000000ULL + uint64_t(c)));
        std::array<timespec, 2> times = makeTimes(rng);
        if (utimensat(dirfd, name.c_str(), times.data(), AT_SYMLINK_NOFOLLOW) != 0)
            fail("cannot set times of " + name);
        ++stats.folders;
        if (name[0] == '.')
            ++stats.hidden;
    }
}

bool parseCount(const char* text, uint64_t& out) {
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-')
        return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t origin = 0;
    uint64_t entries = 0;
    if (argc != 4 || !parseCount(argv[1], origin) || !parseCount(argv[2], entries) ||
        entries > 100'000'000) {
        std::fprintf(stderr, "usage: make_tree ORIGIN ENTRIES TARGET\n");
        return 2;
    }
    const char* target = argv[3];
    const auto started = std::chrono::steady_clock::now();

    if (mkdir(target, 0755) != 0 && errno != EEXIST)
        fail(std::string("cannot make ") + target);
    int root = open(target, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        fail(std::string("cannot open ") + target);
    {
        // Refuse to mix a new tree into an old one: the counts would no longer be exact.
        int probe = dup(root);
        DIR* dir = probe >= 0 ? fdopendir(probe) : nullptr;
        if (!dir)
            fail(std::string("cannot read ") + target);
        while (dirent* e = readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                std::fprintf(stderr, "make_tree: %s is not empty\n", target);
                return 1;
            }
        }
        closedir(dir);
    }

    std::vector<Folder> folders = planFolders(origin, entries);
    Stats stats;
    build(root, origin, folders, 0, stats);
    Rng rootRng(mix(origin, 0xF0000000ULL));
    std::array<timespec, 2> rootTimes = makeTimes(rootRng);
    if (futimens(root, rootTimes.data()) != 0)
        fail(std::string("cannot set times of ") + target);
    close(root);

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (stats.folders + stats.files != entries) {
        std::fprintf(stderr, "make_tree: made %llu entries instead of %llu\n",
                     (unsigned long long)(stats.folders + stats.files),
                     (unsigned long long)entries);
        return 1;
    }

    std::vector<uint64_t> sizes;
    int maxDepth = 0;
    uint64_t emptyFolders = 0;
    for (const Folder& f : folders) {
        sizes.push_back(f.files + f.children.size());
        maxDepth = std::max(maxDepth, f.depth);
        if (f.files == 0 && f.children.empty())
            ++emptyFolders;
    }
    std::sort(sizes.begin(), sizes.end());
    auto at = [&](double q) { return sizes[size_t(q * double(sizes.size() - 1))]; };
    uint64_t over1000 =
        uint64_t(std::count_if(sizes.begin(), sizes.end(), [](uint64_t s) { return s >= 1000; }));

    std::printf("made %s: origin %llu, %llu entries = %llu folders + %llu files\n", target,
                (unsigned long long)origin, (unsigned long long)entries,
                (unsigned long long)stats.folders, (unsigned long long)stats.files);
    std::printf("  hidden %llu (%.1f%%), empty files %llu, apparent size %.1f GB (sparse)\n",
                (unsigned long long)stats.hidden,
                entries ? 100.0 * double(stats.hidden) / double(entries) : 0.0,
                (unsigned long long)stats.emptyFiles, double(stats.bytes) / 1e9);
    std::printf(
        "  entries per folder: median %llu, 90%% %llu, 99%% %llu, max %llu; %llu folders with "
        "1000 or more, %llu empty; folder depth up to %d\n",
        (unsigned long long)at(0.5), (unsigned long long)at(0.9), (unsigned long long)at(0.99),
        (unsigned long long)sizes.back(), (unsigned long long)over1000,
        (unsigned long long)emptyFolders, maxDepth);
    std::printf("  took %.1f s\n", seconds);
    return 0;
}
