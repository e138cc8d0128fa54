// SPDX-License-Identifier: GPL-3.0-or-later
#include "snapshot/snapshot.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

// RapidJSON's reader calls the handler per event and keeps only the current string, so the
// file is never held whole; without kParseValidateEncodingFlag it copies a string's bytes as
// they are, so a name that is not UTF-8 (ncdu writes such names raw) keeps every byte.
// A folder read again from the file is parsed from memory, where RapidJSON skips blanks and
// copies a string's plain bytes 16 at a time with the vector unit every x86-64 or ARMv8 processor
// has. This file is its only user, so no other code sees the reader built otherwise.
#if defined(__SSE2__)
#define RAPIDJSON_SSE2
#elif defined(__ARM_NEON)
#define RAPIDJSON_NEON
#endif
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "platform/file_read.h"
#include "platform/paths.h"
#include "run/option_table.h"
#include "snapshot/mtree_reader.h"

namespace vellicor::snapshot {
namespace {

// Vellicor's own fields in ncdu's export start with this.
constexpr std::string_view kDigestPrefix = "vellicor_";

using platform::TimeKind;

// Asks the kernel to back the untouched pages of a large reserved block with huge pages: the
// tree is filled front to back once, so each 2 MiB costs one fault instead of 512, and the walk
// over it misses the TLB less. Only whole huge pages inside the block are advised; a kernel that
// declines leaves ordinary pages.
void AdviseHugePages(const void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHuge - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

std::string Offset(std::uint64_t offset, bool compressed) {
    return " at byte " + std::to_string(offset) + (compressed ? " of the unpacked content" : "");
}

// The file's bytes as RapidJSON's reader takes them: one character at a time from a buffer
// refilled from the descriptor, unpacked on the way when the file is gzip-compressed. It counts
// what it hands out against the limits and, past one, reports the end ('\0'), so the parser
// stops there and the fault set here is the one shown.
class InputStream {
  public:
    using Ch = char;

    InputStream(int fd, const SnapshotLimits& limits, const std::atomic<bool>* stop)
        : fd_(fd), limits_(limits), stop_(stop), pos_(out_.data()), end_(out_.data()) {}
    ~InputStream() {
        if (compressed_)
            inflateEnd(&zs_);
    }
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    Ch Peek() {
        if (pos_ == end_ && !Fill())
            return '\0';
        return *pos_;
    }
    Ch Take() {
        if (pos_ == end_ && !Fill())
            return '\0';
        const Ch c = *pos_++;
        if (c == '"' || c == '\\' || escape_) [[unlikely]]
            Mark(c);
        return c;
    }
    std::size_t Tell() const { return static_cast<std::size_t>(consumed_ + (pos_ - out_.data())); }

    // The writing half of the stream interface, which the reader never calls.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    std::size_t PutEnd(Ch*) { return 0; }

    const std::string& fault() const { return fault_; }
    bool compressed() const { return compressed_; }
    // Whether anything at all was in the file.
    bool empty() const { return consumed_ == 0 && pos_ == end_ && eof_; }

  private:
    void Fail(std::string message) {
        if (fault_.empty())
            fault_ = std::move(message) + Offset(Tell(), compressed_);
        pos_ = end_;
        eof_ = true;
    }

    void FailAt(std::string message, std::uint64_t offset) {
        if (fault_.empty())
            fault_ = std::move(message) + Offset(offset, compressed_);
        pos_ = end_;
        eof_ = true;
    }

    // Strings are followed here as well (only their quotes and escapes pass through Mark), so a
    // name of any length is refused once it passes the limit instead of being gathered whole
    // first: its length is checked when it closes and whenever the buffer is refilled, and the
    // fault names the byte that passed the limit.
    void Mark(Ch c) {
        if (escape_) {
            escape_ = false;
        } else if (c == '\\') {
            escape_ = inString_;
        } else if (!inString_) {
            inString_ = true;
            stringStart_ = Tell();
        } else {
            inString_ = false;
            CheckString(Tell() - 1);
        }
    }
    // `at` is the offset just past the string's content read so far.
    void CheckString(std::uint64_t at) {
        if (at - stringStart_ > limits_.text)
            FailAt("A string is longer than " + std::to_string(limits_.text) + " bytes",
                   stringStart_ + limits_.text + 1);
    }

    // Reads raw bytes into `into` (in_ unless given); false at the end of the file or on a
    // fault.
    bool ReadRaw(std::vector<char>* into = nullptr) {
        std::vector<char>& buffer = into ? *into : in_;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n > 0) {
                inLength_ = static_cast<std::size_t>(n);
                return true;
            }
            if (n == 0)
                return false;
            if (errno == EINTR)
                continue;
            Fail(std::strerror(errno));
            return false;
        }
    }

    bool Fill() {
        if (eof_)
            return false;
        if (inString_) {
            CheckString(Tell());
            if (eof_)
                return false;
        }
        consumed_ += static_cast<std::uint64_t>(pos_ - out_.data());
        pos_ = end_ = out_.data();
        // Asked once a buffer, so a stop ends a long read at once and costs the parse nothing.
        if (stop_ && stop_->load(std::memory_order_relaxed)) {
            fault_ = "The reading was stopped" + Offset(consumed_, compressed_);
            eof_ = true;
            return false;
        }
        if (consumed_ > limits_.input) {
            fault_ = "The content is longer than " + std::to_string(limits_.input) + " bytes" +
                     Offset(limits_.input, compressed_);
            eof_ = true;
            return false;
        }
        std::size_t got = 0;
        if (!started_) {
            started_ = true;
            if (!ReadRaw()) {
                eof_ = true;
                return false;
            }
            // gzip's magic bytes; JSON cannot begin with them.
            if (inLength_ >= 2 && static_cast<unsigned char>(in_[0]) == 0x1f &&
                static_cast<unsigned char>(in_[1]) == 0x8b) {
                compressed_ = true;
                std::memset(&zs_, 0, sizeof zs_);
                if (inflateInit2(&zs_, 16 + MAX_WBITS) != Z_OK) {
                    Fail("The compressed content cannot be unpacked");
                    return false;
                }
                zs_.next_in = reinterpret_cast<Bytef*>(in_.data());
                zs_.avail_in = static_cast<uInt>(inLength_);
            } else {
                std::memcpy(out_.data(), in_.data(), inLength_);
                got = inLength_;
            }
        } else if (!compressed_) {
            // Plain content needs no unpacking: straight into the buffer handed out.
            if (!ReadRaw(&out_)) {
                eof_ = true;
                return false;
            }
            got = inLength_;
        }
        if (compressed_)
            got = Inflate();
        if (got == 0) {
            eof_ = true;
            return false;
        }
        std::size_t allowed = got;
        if (consumed_ + got > limits_.input)
            allowed = static_cast<std::size_t>(limits_.input - consumed_) + 1;
        end_ = out_.data() + std::min(got, allowed);
        return true;
    }

    // Unpacks into out_; 0 at the end of the content or on a fault. Members of a multi-member
    // gzip file follow one another, as gunzip reads them.
    std::size_t Inflate() {
        zs_.next_out = reinterpret_cast<Bytef*>(out_.data());
        zs_.avail_out = static_cast<uInt>(out_.size());
        while (zs_.avail_out == out_.size()) {
            if (zs_.avail_in == 0) {
                if (!ReadRaw()) {
                    if (!streamEnded_ && fault_.empty())
                        Fail("The compressed content ends early");
                    return 0;
                }
                zs_.next_in = reinterpret_cast<Bytef*>(in_.data());
                zs_.avail_in = static_cast<uInt>(inLength_);
                if (streamEnded_) {
                    inflateReset(&zs_);
                    streamEnded_ = false;
                }
            }
            const int status = inflate(&zs_, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                streamEnded_ = true;
                if (zs_.avail_in > 0) {
                    inflateReset(&zs_);
                    streamEnded_ = false;
                }
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                Fail(std::string("The compressed content is damaged (") +
                     (zs_.msg ? zs_.msg : "zlib") + ")");
                return 0;
            } else if (status == Z_BUF_ERROR && zs_.avail_in > 0) {
                Fail("The compressed content is damaged");
                return 0;
            }
        }
        return out_.size() - zs_.avail_out;
    }

    int fd_;
    const SnapshotLimits& limits_;
    const std::atomic<bool>* stop_;
    std::vector<char> in_ = std::vector<char>(1 << 16);
    std::vector<char> out_ = std::vector<char>(1 << 18);
    std::size_t inLength_ = 0;
    char* pos_;
    char* end_;
    std::uint64_t consumed_ = 0;  // bytes handed out before the buffer's start
    bool started_ = false;
    bool eof_ = false;
    bool compressed_ = false;
    bool streamEnded_ = false;
    z_stream zs_{};
    bool inString_ = false;
    bool escape_ = false;
    std::uint64_t stringStart_ = 0;  // offset of a string's first content byte
    std::string fault_;
};

// "2026-01-02T03:04:05+01:00" or "...Z" (a year of any length, maybe negative) in seconds since
// the epoch.
std::optional<std::int64_t> ParseIsoTime(std::string_view text) {
    std::size_t i = 0;
    auto number = [&](std::size_t minDigits, std::size_t maxDigits) -> std::optional<std::int64_t> {
        std::int64_t value = 0;
        std::size_t digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < maxDigits) {
            value = value * 10 + (text[i++] - '0');
            ++digits;
        }
        if (digits < minDigits)
            return std::nullopt;
        return value;
    };
    auto expect = [&](char c) { return i < text.size() && text[i++] == c; };
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    auto year = number(4, 9);
    if (!year || !expect('-'))
        return std::nullopt;
    auto month = number(2, 2);
    if (!month || !expect('-'))
        return std::nullopt;
    auto day = number(2, 2);
    if (!day || !expect('T'))
        return std::nullopt;
    auto hour = number(2, 2);
    if (!hour || !expect(':'))
        return std::nullopt;
    auto minute = number(2, 2);
    if (!minute || !expect(':'))
        return std::nullopt;
    auto second = number(2, 2);
    if (!second || i >= text.size())
        return std::nullopt;
    std::int64_t offset = 0;
    if (text[i] == 'Z') {
        ++i;
    } else if (text[i] == '+' || text[i] == '-') {
        const int sign = text[i++] == '-' ? -1 : 1;
        auto oh = number(2, 2);
        if (!oh || !expect(':'))
            return std::nullopt;
        auto om = number(2, 2);
        if (!om)
            return std::nullopt;
        offset = sign * (*oh * 3600 + *om * 60);
    } else {
        return std::nullopt;
    }
    if (i != text.size() || *month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 ||
        *minute > 59 || *second > 60)
        return std::nullopt;
    // Days from the civil date (proleptic Gregorian).
    std::int64_t y = negative ? -*year : *year;
    const std::int64_t m = *month;
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + *day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + *hour * 3600 + *minute * 60 + *second - offset;
}

bool DecodeBase64(std::string_view text, std::string& out) {
    out.clear();
    std::uint32_t bits = 0;
    int count = 0;
    std::size_t padding = 0;
    for (char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        else if (c == '=') {
            ++padding;
            continue;
        } else
            return false;
        if (padding > 0)
            return false;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return padding <= 2 && (text.size() % 4) == 0;
}

// Where one folder of an ncdu export lies in the file, by byte offsets: its array's '[', the
// end of its info object, its array's ']'; `after` is the first folder (in file order) past its
// subtree, so a folder's subfolders are found without reading the file.
struct FolderSpan {
    std::uint64_t open = 0;
    std::uint64_t infoEnd = 0;
    std::uint64_t close = 0;
    std::uint32_t after = 0;
};

// An ncdu export read by Snapshot::Open: the open file, where its folders lie, in file order
// (the top first), and the limits it was read with.
struct FolderSpanFile {
    int fd = -1;
    std::vector<FolderSpan> spans;
    SnapshotLimits limits;

    FolderSpanFile() = default;
    FolderSpanFile(const FolderSpanFile&) = delete;
    FolderSpanFile& operator=(const FolderSpanFile&) = delete;
    ~FolderSpanFile() {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

struct Snapshot::StreamedFile : FolderSpanFile {};

// The reader's handler: a small state machine over the events of either format that grows the
// tree as the entries come. With `spans` (an ncdu export read by Snapshot::Open) it checks the
// whole file as well but keeps no tree: each open entry takes the slot of its depth, the top's
// the first, and each folder's place in the file goes into `spans`.
class SnapshotBuilder {
  public:
    using Ch = char;

    // `in` gives the offsets that faults and spans name; without it a fault names none.
    SnapshotBuilder(Snapshot& snapshot, const InputStream* in, const SnapshotLimits& limits,
                    std::vector<FolderSpan>* spans = nullptr)
        : s_(snapshot), in_(in), limits_(limits), spans_(spans) {}

    bool Null() { return Scalar(Value::Null); }
    bool Bool(bool b) {
        flag_ = b;
        return Scalar(Value::Bool);
    }
    bool Int(int i) { return Signed(i); }
    bool Uint(unsigned u) { return Unsigned(u); }
    bool Int64(std::int64_t i) { return Signed(i); }
    bool Uint64(std::uint64_t u) { return Unsigned(u); }
    bool Double(double) { return Scalar(Value::Fraction); }
    bool RawNumber(const Ch*, rapidjson::SizeType, bool) { return Scalar(Value::Fraction); }
    bool String(const Ch* text, rapidjson::SizeType length, bool) {
        text_ = std::string_view(text, length);
        return Scalar(Value::Text);
    }
    bool Key(const Ch* text, rapidjson::SizeType length, bool) {
        if (stack_.empty())
            return true;
        Context& top = stack_.back();
        if (top.skip > 0)
            return true;
        top.key = FieldOf(std::string_view(text, length));
        return true;
    }
    bool StartObject() { return Open(true); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(false); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

    const std::string& fault() const { return fault_; }

    // Empties `snapshot` to be filled again, keeping its room, with room for `entries` more.
    // `hash` is the digest kind the whole file keeps, so a folder keeps the same kind.
    static void Reuse(Snapshot& snapshot, std::size_t entries, std::string_view hash) {
        snapshot.entries_.clear();
        snapshot.arena_.clear();
        snapshot.digests_.clear();
        snapshot.digestAt_.clear();
        snapshot.facts_ = {};
        snapshot.facts_.hash = hash;
        snapshot.kind_ = SnapshotKind::Ncdu;
        snapshot.entries_.reserve(entries);
    }

    // After a whole document: what the format needs at the top.
    bool Finish() {
        if (s_.entries_.empty())
            return Fail(s_.kind_ == SnapshotKind::Ncdu ? "The export holds no top folder"
                                                       : "The listing holds no tree");
        if (!s_.entries_[0].Is(SnapshotEntry::Folder))
            return Fail("The top entry is not a folder");
        if (s_.kind_ == SnapshotKind::Vellicor && !formatSeen_)
            return Fail("The JSON object is not a Vellicor listing (no \"format\")");
        Snapshot::Facts& f = s_.facts_;
        if (s_.kind_ == SnapshotKind::Ncdu) {
            f.sizes = true;
            if (files_ == filesWithTime_)
                f.fileTime = TimeKind::LastWrite;
            // gdu gives a folder the newest time found below it, not its own.
            const bool gdu = f.writer == "gdu";
            if (folders_ == foldersWithTime_ && !gdu)
                f.folderTime = TimeKind::LastWrite;
            f.modes = withMode_ == files_ + folders_;
            // gdu records neither "notreg" nor the mode: a device or FIFO looks like a file.
            f.systemMarked = !gdu;
            f.allTimes = withAllTimes_ == files_ + folders_;
        } else {
            f.sizes = files_ == filesWithSize_;
            if (files_ == filesWithTime_ && dateKind_)
                f.fileTime = *dateKind_;
            else if (files_ == 0)
                f.fileTime = dateKind_;
            if (folders_ == foldersWithTime_)
                f.folderTime = TimeKind::Creation;
            // Only what was left out can be told apart: with every system entry kept they are
            // plain files here.
            f.systemMarked = !f.systemPresent;
        }
        return true;
    }

  private:
    enum class Value { Null, Bool, Signed, Unsigned, Fraction, Text };
    enum class Place {
        NcduTop,       // [major, minor, {metadata}, root]
        NcduMetadata,  // {metadata}
        NcduFolder,    // [info, entries...]
        NcduInfo,      // an entry's info object
        VTop,          // the listing's object
        VOptions,      // its options
        VEntry,        // an entry object
        VChildren,     // a folder's children
        Skip,          // a value nobody needs
    };
    enum class FieldKey {
        Other,
        Name,
        NameBytes,
        Asize,
        Dsize,
        Dev,
        Ino,
        Nlink,
        Uid,
        Gid,
        Btime,
        Atime,
        Mtime,
        Mode,
        ReadError,
        Notreg,
        Excluded,
        Progname,
        Format,
        Version,
        Options,
        Tree,
        Stopped,
        Type,
        Size,
        Time,
        Children,
        Digest,  // a file's content digest: "sha256" ..., or "vellicor_sha256" ... in ncdu's
    };
    struct Context {
        Place place = Place::Skip;
        std::uint32_t entry = SnapshotEntry::kNone;  // the entry described or the folder filled
        std::uint32_t lastChild = SnapshotEntry::kNone;
        std::size_t index = 0;  // elements of an array so far
        FieldKey key = FieldKey::Other;
        std::string optionKey;
        int skip = 0;                               // nesting inside a skipped value
        std::uint32_t span = SnapshotEntry::kNone;  // an ncdu folder's, when spans are kept
    };

    static Context At(Place place, std::uint32_t entry = SnapshotEntry::kNone) {
        Context context;
        context.place = place;
        context.entry = entry;
        return context;
    }

    FieldKey FieldOf(std::string_view k) {
        if (!stack_.empty() && stack_.back().place == Place::VOptions) {
            stack_.back().optionKey.assign(k);
            return FieldKey::Other;
        }
        // Looked up for every field of every entry: a key is matched among the few of its
        // length, each comparison of a fixed length (a load or two, no call).
        const auto is = [k](const auto& word) {
            return std::memcmp(k.data(), word, sizeof word - 1) == 0;
        };
        switch (k.size()) {
            case 3:
                return is("dev")   ? FieldKey::Dev
                       : is("ino") ? FieldKey::Ino
                       : is("uid") ? FieldKey::Uid
                       : is("gid") ? FieldKey::Gid
                                   : DigestKeyOr(k);
            case 4:
                return is("name")   ? FieldKey::Name
                       : is("mode") ? FieldKey::Mode
                       : is("size") ? FieldKey::Size
                       : is("time") ? FieldKey::Time
                       : is("type") ? FieldKey::Type
                       : is("tree") ? FieldKey::Tree
                                    : DigestKeyOr(k);
            case 5:
                return is("asize")   ? FieldKey::Asize
                       : is("mtime") ? FieldKey::Mtime
                       : is("dsize") ? FieldKey::Dsize
                       : is("nlink") ? FieldKey::Nlink
                                     : DigestKeyOr(k);
            case 6:
                return is("notreg")   ? FieldKey::Notreg
                       : is("format") ? FieldKey::Format
                                      : DigestKeyOr(k);
            case 7:
                return is("version")   ? FieldKey::Version
                       : is("options") ? FieldKey::Options
                       : is("stopped") ? FieldKey::Stopped
                                       : DigestKeyOr(k);
            case 8:
                return is("excluded")   ? FieldKey::Excluded
                       : is("progname") ? FieldKey::Progname
                       : is("children") ? FieldKey::Children
                                        : DigestKeyOr(k);
            case 10:
                return is("name_bytes")   ? FieldKey::NameBytes
                       : is("read_error") ? FieldKey::ReadError
                                          : DigestKeyOr(k);
            case 14:
                return is("vellicor_btime")   ? FieldKey::Btime
                       : is("vellicor_atime") ? FieldKey::Atime
                                              : DigestKeyOr(k);
            default:
                return DigestKeyOr(k);
        }
    }

    // The digest fields are named after their kind, with ncdu's export's prefix there.
    FieldKey DigestKeyOr(std::string_view k) {
        const bool ncduPlace = !stack_.empty() && stack_.back().place == Place::NcduInfo;
        std::string_view kind = k;
        if (ncduPlace && kind.substr(0, kDigestPrefix.size()) == kDigestPrefix)
            kind.remove_prefix(kDigestPrefix.size());
        if (ncduPlace == (kind.size() != k.size())) {
            for (std::size_t i = 1; i < std::size(option_rows::kHashWords); ++i) {
                if (kind == option_rows::kHashWords[i]) {
                    digestKind_ = static_cast<int>(i);
                    return FieldKey::Digest;
                }
            }
        }
        return FieldKey::Other;
    }

    bool Fail(std::string message) {
        if (fault_.empty())
            fault_ = std::move(message) + (in_ ? Offset(in_->Tell(), in_->compressed()) : "");
        return false;
    }

    bool Signed(std::int64_t i) {
        signed_ = i;
        return Scalar(i < 0 ? Value::Signed : Value::Unsigned);
    }
    bool Unsigned(std::uint64_t u) {
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return Scalar(Value::Fraction);  // out of every field's range
        signed_ = static_cast<std::int64_t>(u);
        return Scalar(Value::Unsigned);
    }

    SnapshotEntry& Entry(std::uint32_t index) { return s_.entries_[index]; }

    // A new entry in `parent` (kNone for the top), linked after its last child.
    std::uint32_t NewEntry(Context* parent) {
        if (spans_)
            return NewSlot(parent);
        if (s_.entries_.size() >= SnapshotEntry::kNone - 1) {
            Fail("The snapshot has too many entries");
            return SnapshotEntry::kNone;
        }
        const auto index = static_cast<std::uint32_t>(s_.entries_.size());
        s_.entries_.emplace_back();
        if (parent) {
            if (parent->lastChild == SnapshotEntry::kNone)
                Entry(parent->entry).firstChild = index;
            else
                Entry(parent->lastChild).nextSibling = index;
            parent->lastChild = index;
        } else if (index != 0) {
            Fail("More than one top entry");
            return SnapshotEntry::kNone;
        }
        return index;
    }

    // NewEntry without a tree: the entry takes the slot of the depth it is described at (never
    // one still open above it), the top the first.
    std::uint32_t NewSlot(const Context* parent) {
        if (count_ >= SnapshotEntry::kNone - 1) {
            Fail("The snapshot has too many entries");
            return SnapshotEntry::kNone;
        }
        if (!parent && count_ != 0) {
            Fail("More than one top entry");
            return SnapshotEntry::kNone;
        }
        ++count_;
        const std::size_t slot = parent ? stack_.size() + 1 : 0;
        if (s_.entries_.size() <= slot)
            s_.entries_.resize(slot + 1);
        s_.entries_[slot] = SnapshotEntry{};
        return static_cast<std::uint32_t>(slot);
    }

    bool SetName(std::uint32_t entry, std::string_view name) {
        const bool top = entry == 0;
        if (name.empty())
            return Fail("An empty name");
        if (name.size() > limits_.name)
            return Fail("A name is longer than " + std::to_string(limits_.name) + " bytes");
        if (name.find('\0') != std::string_view::npos)
            return Fail("A name holds a NUL character");
        if (!top && name.find('/') != std::string_view::npos)
            return Fail("A name holds '/'");
        SnapshotEntry& e = Entry(entry);
        e.nameLength = static_cast<std::uint32_t>(name.size());
        if (spans_ && !top)
            return true;  // checked, not kept
        e.name = s_.arena_.size();
        s_.arena_.append(name);
        return true;
    }

    bool Open(bool object) {
        if (++depth_ > limits_.depth)
            return Fail("The nesting is deeper than " + std::to_string(limits_.depth) + " levels");
        if (!stack_.empty() && stack_.back().skip > 0) {
            ++stack_.back().skip;
            return true;
        }
        if (stack_.empty()) {
            if (started_)
                return Fail("More than one JSON value");
            started_ = true;
            s_.kind_ = object ? SnapshotKind::Vellicor : SnapshotKind::Ncdu;
            stack_.push_back(At(object ? Place::VTop : Place::NcduTop));
            return true;
        }
        Context& top = stack_.back();
        const std::size_t index = top.index++;
        switch (top.place) {
            case Place::NcduTop:
                if (index == 2 && object) {
                    stack_.push_back(At(Place::NcduMetadata));
                    return true;
                }
                if (index == 3) {
                    if (!object)
                        return Folder(nullptr);
                    return Fail("The top entry of the export is not a folder");
                }
                return Fail(index < 2    ? "The export does not begin with its version numbers"
                            : index == 2 ? "The export has no metadata object"
                                         : "Something follows the top folder");
            case Place::NcduFolder:
                if (index == 0) {
                    if (!object)
                        return Fail("A folder's array does not begin with its info object");
                    stack_.push_back(At(Place::NcduInfo, top.entry));
                    return true;
                }
                if (object) {
                    const std::uint32_t entry = NewEntry(&top);
                    if (entry == SnapshotEntry::kNone)
                        return false;
                    stack_.push_back(At(Place::NcduInfo, entry));
                    return true;
                }
                return Folder(&top);
            case Place::VTop:
                if (object && top.key == FieldKey::Options) {
                    stack_.push_back(At(Place::VOptions));
                    return true;
                }
                if (object && top.key == FieldKey::Tree) {
                    const std::uint32_t entry = NewEntry(nullptr);
                    if (entry == SnapshotEntry::kNone)
                        return false;
                    stack_.push_back(At(Place::VEntry, entry));
                    return true;
                }
                break;
            case Place::VEntry:
                if (!object && top.key == FieldKey::Children) {
                    Entry(top.entry).flags |= SnapshotEntry::Folder;
                    stack_.push_back(At(Place::VChildren, top.entry));
                    return true;
                }
                break;
            case Place::VChildren: {
                if (!object)
                    return Fail("A folder's children hold an array");
                const std::uint32_t entry = NewEntry(&top);
                if (entry == SnapshotEntry::kNone)
                    return false;
                stack_.push_back(At(Place::VEntry, entry));
                return true;
            }
            default:
                break;
        }
        // Unknown fields may hold anything.
        Context skip = At(Place::Skip);
        skip.skip = 1;
        stack_.push_back(skip);
        return true;
    }

    // An ncdu folder array: its entry is made now, its info object fills it.
    bool Folder(Context* parent) {
        const std::uint32_t entry = NewEntry(parent);
        if (entry == SnapshotEntry::kNone)
            return false;
        Entry(entry).flags |= SnapshotEntry::Folder;
        stack_.push_back(At(Place::NcduFolder, entry));
        if (spans_) {
            if (spans_->size() >= SnapshotEntry::kNone - 1)
                return Fail("The snapshot has too many folders");
            FolderSpan span;
            span.open = in_->Tell();  // the reader takes the '[' after this call
            stack_.back().span = static_cast<std::uint32_t>(spans_->size());
            spans_->push_back(span);
        }
        return true;
    }

    bool Close() {
        --depth_;
        if (stack_.empty())
            return true;
        Context& top = stack_.back();
        if (top.skip > 1) {
            --top.skip;
            return true;
        }
        const Place place = top.place;
        const std::uint32_t entry = top.entry;
        const std::size_t elements = top.index;
        const std::uint32_t span = top.span;
        stack_.pop_back();
        switch (place) {
            case Place::NcduTop:
                if (elements < 4)
                    return Fail("The export ends before its top folder");
                break;
            case Place::NcduFolder:
                if (elements == 0)
                    return Fail("A folder's array is empty");
                // The reader calls this before it takes the ']'.
                if (span != SnapshotEntry::kNone) {
                    (*spans_)[span].close = in_->Tell();
                    (*spans_)[span].after = static_cast<std::uint32_t>(spans_->size());
                }
                break;
            case Place::NcduInfo:
                // A folder's own info object, the first element of its array: it ends at the '}'
                // the reader has yet to take.
                if (spans_ && !stack_.empty() && stack_.back().place == Place::NcduFolder &&
                    stack_.back().entry == entry && stack_.back().span != SnapshotEntry::kNone)
                    (*spans_)[stack_.back().span].infoEnd = in_->Tell() + 1;
                return EntryDone(entry);
            case Place::VEntry:
                return EntryDone(entry);
            default:
                break;
        }
        return true;
    }

    bool EntryDone(std::uint32_t index) {
        const SnapshotEntry& e = Entry(index);
        if (e.nameLength == 0)
            return Fail("An entry without a name");
        if (e.Is(SnapshotEntry::Excluded))
            return true;
        if (e.Is(SnapshotEntry::Folder)) {
            ++folders_;
            foldersWithTime_ += e.Is(SnapshotEntry::HasTime);
            withAllTimes_ += e.Is(SnapshotEntry::HasTime) && e.moreTimes == 3;
        } else {
            withAllTimes_ += e.Is(SnapshotEntry::HasTime) && e.moreTimes == 3;
            ++files_;
            filesWithTime_ += e.Is(SnapshotEntry::HasTime);
            filesWithSize_ += e.Is(SnapshotEntry::HasSize);
        }
        withMode_ += e.Is(SnapshotEntry::HasMode);
        return true;
    }

    bool Scalar(Value value) {
        if (stack_.empty())
            return Fail(started_ ? "More than one JSON value"
                                 : "The file is neither an ncdu export nor a Vellicor listing");
        Context& top = stack_.back();
        if (top.skip > 0)
            return true;
        switch (top.place) {
            case Place::NcduTop: {
                const std::size_t index = top.index++;
                if (index == 0 && (value != Value::Unsigned || signed_ != 1))
                    return Fail("The export's major version is not 1");
                if (index == 1 && value != Value::Unsigned)
                    return Fail("The export's minor version is not a number");
                if (index >= 2)
                    return Fail(index == 2 ? "The export has no metadata object"
                                           : "The top entry of the export is not a folder");
                return true;
            }
            case Place::NcduMetadata:
                if (top.key == FieldKey::Progname && value == Value::Text)
                    s_.facts_.writer.assign(text_);
                return true;
            case Place::NcduFolder:
                return Fail("A folder holds a value that is not an entry");
            case Place::NcduInfo:
                return NcduField(top, value);
            case Place::VTop:
                return VellicorTop(top, value);
            case Place::VOptions:
                return VellicorOption(top, value);
            case Place::VEntry:
                return VellicorField(top, value);
            case Place::VChildren:
                return Fail("A folder's children hold a value that is not an entry");
            case Place::Skip:
                return true;
        }
        return true;
    }

    bool Whole(Value value, const char* field) {
        if (value == Value::Unsigned)
            return true;
        return Fail(std::string("The field \"") + field +
                    "\" is not a whole number from 0 to 2^63-1");
    }

    // A whole number of 32 bits into `field`.
    bool Small(Value value, const char* name, std::uint32_t& field,
               platform::InodeFacts::Field known, SnapshotEntry& e) {
        if (!Whole(value, name))
            return false;
        if (signed_ > 0xFFFFFFFF)
            return Fail(std::string("The field \"") + name + "\" is out of range");
        field = static_cast<std::uint32_t>(signed_);
        e.inodeKnown |= known;
        return true;
    }

    bool NcduField(Context& top, Value value) {
        SnapshotEntry& e = Entry(top.entry);
        switch (top.key) {
            case FieldKey::Name:
                if (value != Value::Text)
                    return Fail("A name is not a string");
                return SetName(top.entry, text_);
            case FieldKey::Asize:
                if (!Whole(value, "asize"))
                    return false;
                e.size = signed_;
                e.flags |= SnapshotEntry::HasSize;
                return true;
            case FieldKey::Dsize:
                if (!Whole(value, "dsize"))
                    return false;
                e.diskBytes = signed_;
                e.inodeKnown |= platform::InodeFacts::DiskBytes;
                return true;
            case FieldKey::Dev:
                if (!Whole(value, "dev"))
                    return false;
                e.dev = static_cast<std::uint64_t>(signed_);
                e.inodeKnown |= platform::InodeFacts::Dev;
                return true;
            case FieldKey::Ino:
                if (!Whole(value, "ino"))
                    return false;
                e.ino = static_cast<std::uint64_t>(signed_);
                e.inodeKnown |= platform::InodeFacts::Ino;
                return true;
            case FieldKey::Nlink:
                return Small(value, "nlink", e.nlink, platform::InodeFacts::Nlink, e);
            case FieldKey::Uid:
                return Small(value, "uid", e.uid, platform::InodeFacts::Uid, e);
            case FieldKey::Gid:
                return Small(value, "gid", e.gid, platform::InodeFacts::Gid, e);
            case FieldKey::Btime:
            case FieldKey::Atime: {
                const bool creation = top.key == FieldKey::Btime;
                if (value != Value::Unsigned && value != Value::Signed)
                    return Fail(creation ? "The field \"vellicor_btime\" is not a whole number"
                                         : "The field \"vellicor_atime\" is not a whole number");
                (creation ? e.creation : e.access) = signed_;
                e.moreTimes |= creation ? 1 : 2;
                return true;
            }
            case FieldKey::Mtime:
                if (value != Value::Unsigned && value != Value::Signed)
                    return Fail("The field \"mtime\" is not a whole number");
                e.time = signed_;
                e.flags |= SnapshotEntry::HasTime;
                return true;
            case FieldKey::Mode:
                if (!Whole(value, "mode") || signed_ > 0xFFFFFFFF)
                    return Fail("The field \"mode\" is out of range");
                e.mode = static_cast<std::uint32_t>(signed_);
                e.flags |= SnapshotEntry::HasMode;
                return true;
            case FieldKey::ReadError:
                if (value != Value::Bool || flag_)
                    e.flags |= SnapshotEntry::ReadError;
                return true;
            case FieldKey::Notreg:
                if (value != Value::Bool || flag_)
                    e.flags |= SnapshotEntry::System;
                return true;
            case FieldKey::Digest:
                return SetDigest(top.entry, value);
            case FieldKey::Excluded:
                if (value != Value::Bool || flag_) {
                    if (top.entry == 0)
                        return Fail("The top folder is marked excluded");
                    e.flags |= SnapshotEntry::Excluded;
                }
                return true;
            default:
                return true;
        }
    }

    // A file's digest (of the kind its field named, digestKind_): lower-case hex of the kind's
    // length. The snapshot keeps one kind, the first it meets; digests of another are passed over.
    bool SetDigest(std::uint32_t entry, Value value) {
        const char* word = option_rows::kHashWords[digestKind_];
        const std::size_t length = digestKind_ == 1 ? 64 : 32;
        const bool hex = value == Value::Text && text_.size() == length &&
                         text_.find_first_not_of("0123456789abcdef") == std::string::npos;
        if (!hex)
            return Fail(std::string("The field \"") + word + "\" is not a " + word + " digest");
        std::string& kept = s_.facts_.hash;
        if (kept.empty())
            kept = word;
        if (kept != word || spans_)
            return true;  // another kind, or checked only (each folder is read again when listed)
        if (s_.digestAt_.size() <= entry)
            s_.digestAt_.resize(std::max<std::size_t>(entry + 1, s_.entries_.size()), 0);
        s_.digestAt_[entry] = static_cast<std::uint32_t>(s_.digests_.size() / length) + 1;
        s_.digests_ += text_;
        return true;
    }

    bool VellicorTop(Context& top, Value value) {
        switch (top.key) {
            case FieldKey::Format:
                if (value != Value::Text || text_ != "vellicor-listing")
                    return Fail("The JSON object is not a Vellicor listing");
                formatSeen_ = true;
                return true;
            case FieldKey::Version:
                if (value != Value::Unsigned || signed_ != 1)
                    return Fail("The listing's version is not 1, the one this program reads");
                return true;
            case FieldKey::Stopped:
                s_.facts_.stopped = value == Value::Bool && flag_;
                if (s_.facts_.stopped)
                    return Fail("The listing was stopped before its end, so it lacks entries");
                return true;
            case FieldKey::Tree:
                return Fail("The listing holds no tree");
            default:
                return true;
        }
    }

    bool VellicorOption(Context& top, Value value) {
        const std::string& key = top.optionKey;
        Snapshot::Facts& f = s_.facts_;
        const bool on = (value == Value::Bool && flag_) ||
                        (value == Value::Text && !text_.empty()) ||
                        (value == Value::Unsigned && signed_ > 0);
        if (key == "include-hidden") {
            f.hiddenPresent = on;
        } else if (key == "include-system") {
            f.systemPresent = on;
        } else if (key == "exclude-readonly") {
            f.readOnlyPresent = !on;
        } else if (key == "date") {
            if (value == Value::Text) {
                if (text_ == "creation")
                    dateKind_ = TimeKind::Creation;
                else if (text_ == "access")
                    dateKind_ = TimeKind::LastAccess;
                else
                    dateKind_ = TimeKind::LastWrite;
            }
        } else if (on && (key == "media" || key == "image" || key == "document" ||
                          key == "program" || key == "other-types" || key == "name" ||
                          key == "exclude-empty" || key == "top-level" || key == "folders-only" ||
                          key == "depth" || key == "exclude" || key == "gitignore")) {
            f.leftOutBy.push_back(key);
        }
        return true;
    }

    bool VellicorField(Context& top, Value value) {
        SnapshotEntry& e = Entry(top.entry);
        switch (top.key) {
            case FieldKey::Name:
                if (value != Value::Text)
                    return Fail("A name is not a string");
                return SetName(top.entry, text_);
            case FieldKey::NameBytes: {
                std::string bytes;
                if (value != Value::Text || !DecodeBase64(text_, bytes))
                    return Fail("The field \"name_bytes\" is not base64");
                return SetName(top.entry, bytes);
            }
            case FieldKey::Type:
                if (value != Value::Text || (text_ != "file" && text_ != "folder"))
                    return Fail("The field \"type\" is neither \"file\" nor \"folder\"");
                if (text_ == "folder")
                    e.flags |= SnapshotEntry::Folder;
                return true;
            case FieldKey::Size:
                if (!Whole(value, "size"))
                    return false;
                e.size = signed_;
                e.flags |= SnapshotEntry::HasSize;
                return true;
            case FieldKey::Time: {
                std::optional<std::int64_t> seconds;
                if (value == Value::Text)
                    seconds = ParseIsoTime(text_);
                if (!seconds)
                    return Fail("The field \"time\" is not an ISO 8601 time");
                e.time = *seconds;
                e.flags |= SnapshotEntry::HasTime;
                return true;
            }
            case FieldKey::Digest:
                return SetDigest(top.entry, value);
            default:
                return true;
        }
    }

    Snapshot& s_;
    const InputStream* in_;
    const SnapshotLimits& limits_;
    std::vector<FolderSpan>* spans_;
    std::uint64_t count_ = 0;  // entries made without a tree
    std::vector<Context> stack_;
    int depth_ = 0;
    bool started_ = false;
    bool formatSeen_ = false;
    bool flag_ = false;
    std::int64_t signed_ = 0;
    std::string_view text_;
    std::optional<TimeKind> dateKind_;
    int digestKind_ = 1;  // the kHashWords item the digest field met last names
    std::uint64_t files_ = 0, folders_ = 0, filesWithTime_ = 0, foldersWithTime_ = 0,
                  filesWithSize_ = 0, withMode_ = 0, withAllTimes_ = 0;
    std::string fault_;
};

namespace {

// Runs the reader over the whole of `in`; the fault that ended it, or empty.
std::string ParseWhole(InputStream& in, SnapshotBuilder& builder) {
    rapidjson::Reader reader;
    const rapidjson::ParseResult result =
        reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag>(in,
                                                                                         builder);
    if (!in.fault().empty())
        return in.fault();
    if (!builder.fault().empty())
        return builder.fault();
    if (result.IsError())
        return in.empty() ? std::string("The file is empty")
                          : std::string(rapidjson::GetParseError_En(result.Code())) +
                                Offset(result.Offset(), in.compressed());
    // Only blanks may follow the document.
    while (in.Peek() == ' ' || in.Peek() == '\n' || in.Peek() == '\r' || in.Peek() == '\t')
        in.Take();
    if (!in.fault().empty())
        return in.fault();
    if (in.Peek() != '\0')
        return "Something follows the JSON document" + Offset(in.Tell(), in.compressed());
    if (!builder.Finish())
        return builder.fault();
    return {};
}

}  // namespace

std::unique_ptr<Snapshot> Snapshot::Read(const std::string& path, std::string& error,
                                         const SnapshotLimits& limits,
                                         const std::atomic<bool>* stop) {
    std::string reason;
    const int fd = platform::OpenRegularFile(path, reason);
    if (fd < 0) {
        error = path + ": " + reason;
        return nullptr;
    }
    auto snapshot = std::make_unique<Snapshot>();
    {
        char start[64];
        const ssize_t got = ::pread(fd, start, sizeof start, 0);
        if (got > 0 && LooksLikeMtree(std::string_view(start, static_cast<std::size_t>(got)))) {
            snapshot->kind_ = SnapshotKind::Mtree;
            std::string fault;
            const bool ok = ReadMtree(fd, *snapshot, limits, stop, fault);
            ::close(fd);
            if (!ok) {
                error = path + ": " + fault;
                return nullptr;
            }
            return snapshot;
        }
    }
    {
        // Room for what the file's size suggests (an ncdu export takes some 90 bytes per entry,
        // gzip'ed some 15), so the tree is not copied as it grows; pages never touched cost no
        // memory.
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size > 0) {
            const std::uint64_t bytes =
                std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size) * 8, limits.input);
            snapshot->entries_.reserve(static_cast<std::size_t>(bytes / 48));
            snapshot->arena_.reserve(static_cast<std::size_t>(bytes / 4));
            AdviseHugePages(snapshot->entries_.data(),
                            snapshot->entries_.capacity() * sizeof(SnapshotEntry));
            AdviseHugePages(snapshot->arena_.data(), snapshot->arena_.capacity());
        }
        InputStream in(fd, limits, stop);
        SnapshotBuilder builder(*snapshot, &in, limits);
        const std::string fault = ParseWhole(in, builder);
        ::close(fd);
        if (!fault.empty()) {
            error = path + ": " + fault;
            return nullptr;
        }
    }
    return snapshot;
}

std::unique_ptr<Snapshot> Snapshot::Open(const std::string& path, std::string& error,
                                         const SnapshotLimits& limits,
                                         const std::atomic<bool>* stop) {
    std::string reason;
    auto file = std::make_shared<StreamedFile>();
    file->fd = platform::OpenRegularFile(path, reason);
    if (file->fd < 0) {
        error = path + ": " + reason;
        return nullptr;
    }
    // Only an ncdu export can be read again folder by folder: gzip'ed content cannot be read
    // from a place without unpacking all before it, and a Vellicor listing is not streamed.
    char start[512];
    ssize_t got;
    do {
        got = ::pread(file->fd, start, sizeof start, 0);
    } while (got < 0 && errno == EINTR);
    const std::string_view head(start, got > 0 ? static_cast<std::size_t>(got) : 0);
    const std::size_t first = head.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || head[first] != '[')
        return Read(path, error, limits, stop);

    auto snapshot = std::make_unique<Snapshot>();
    InputStream in(file->fd, limits, stop);
    SnapshotBuilder builder(*snapshot, &in, limits, &file->spans);
    const std::string fault = ParseWhole(in, builder);
    if (!fault.empty()) {
        error = path + ": " + fault;
        return nullptr;
    }
    // The slots of the depths go; the top's entry and name stay.
    snapshot->entries_.resize(1);
    snapshot->entries_.shrink_to_fit();
    snapshot->entries_[0].firstChild = SnapshotEntry::kNone;
    file->spans.shrink_to_fit();
    file->limits = limits;
    snapshot->streamed_ = std::move(file);
    return snapshot;
}

namespace {

const char* TimeWord(TimeKind kind) {
    switch (kind) {
        case TimeKind::Creation:
            return "creation";
        case TimeKind::LastAccess:
            return "access";
        case TimeKind::LastWrite:
            break;
    }
    return "write";
}

}  // namespace

std::string_view Snapshot::Digest(const SnapshotEntry& entry) const {
    const auto index = static_cast<std::size_t>(&entry - entries_.data());
    if (index >= digestAt_.size() || digestAt_[index] == 0)
        return {};
    const std::size_t length = facts_.hash == "sha256" ? 64 : 32;
    return std::string_view(digests_).substr((digestAt_[index] - 1) * length, length);
}

std::string Snapshot::MissingFor(const RunOptionValues& options) const {
    const Facts& f = facts_;
    const bool ncdu = kind_ == SnapshotKind::Ncdu;
    const std::string what =
        ncdu ? "this " + (f.writer.empty() ? std::string("ncdu") : f.writer) + " export"
        : kind_ == SnapshotKind::Mtree ? std::string("this mtree manifest")
                                       : std::string("this Vellicor listing");
    if (!ncdu && !f.leftOutBy.empty()) {
        std::string names;
        for (const std::string& name : f.leftOutBy)
            names += (names.empty() ? "--" : ", --") + name;
        return what + " was made with " + names +
               ", so it lacks the entries left out by it; make it again without";
    }
    if (options.Hash > 0 &&
        static_cast<std::size_t>(options.Hash) < std::size(option_rows::kHashWords) &&
        f.hash != option_rows::kHashWords[options.Hash]) {
        const std::string word = option_rows::kHashWords[options.Hash];
        return "--hash=" + word + ": " + what + " has no " + word + " digests of its files" +
               (f.hash.empty() ? std::string(" (make it again with --hash=" + word + ")")
                               : " (it holds " + f.hash + " digests)");
    }
    if (options.Gitignore)
        return "--gitignore: the .gitignore files are not kept in a snapshot; list the folder "
               "itself";
    if (options.Filedate) {
        const TimeKind kind = options.Filedatetype == 0   ? TimeKind::Creation
                              : options.Filedatetype == 1 ? TimeKind::LastAccess
                                                          : TimeKind::LastWrite;
        const std::string option = std::string("--date=") + TimeWord(kind);
        if (f.fileTime != kind && !f.allTimes)
            return option + ": " + what + " has no " + TimeWord(kind) + " time of its files" +
                   (ncdu ? " (an ncdu export keeps the write time, and only when made with -e)"
                         : "");
        if (f.folderTime != TimeKind::Creation && !f.allTimes)
            return option + ": a folder line shows the folder's creation time, which " + what +
                   " does not keep";
    }
    if (static_cast<SortOrder>(options.Sortorder) == SortOrder::Time) {
        const TimeKind kind = !options.Filedate           ? TimeKind::LastWrite
                              : options.Filedatetype == 0 ? TimeKind::Creation
                              : options.Filedatetype == 1 ? TimeKind::LastAccess
                                                          : TimeKind::LastWrite;
        if ((f.fileTime != kind || f.folderTime != kind) && !f.allTimes)
            return std::string("--sort=time: it sorts files and folders by their ") +
                   TimeWord(kind) + " time, which " + what + " does not keep for every entry";
    }
    if (!f.sizes) {
        if (options.Filesize)
            return "--size: " + what + " has no file sizes";
        if (options.Folderinfo)
            return "--folder-info: it adds up file sizes, which " + what + " does not have";
        if (static_cast<SortOrder>(options.Sortorder) == SortOrder::Size)
            return "--sort=size: " + what + " has no file sizes";
    }
    // An ncdu export keeps each entry's blocks (dsize, left out when none); a Vellicor listing
    // keeps none.
    if (options.Diskusage && !ncdu)
        return "--disk-usage: " + what + " does not keep the disk usage (an ncdu export does)";
    if (!options.Hiddenfile && !f.hiddenPresent)
        return "--include-hidden: " + what + " was made without hidden entries";
    if (!options.Systemfile && !f.systemPresent)
        return "--include-system: " + what + " was made without system entries";
    if (options.Systemfile && !f.systemMarked)
        return what +
               " does not tell system entries (devices, FIFOs, sockets) from files, so "
               "they cannot be left out as usual: give --include-system";
    if (options.Readonlyfile && !f.modes && f.readOnlyPresent)
        return "--exclude-readonly: " + what + " does not keep which entries are read-only" +
               (ncdu ? " (an ncdu export keeps the mode only when made with -e)" : "");
    if (!options.Readonlyfile && !f.readOnlyPresent)
        return what +
               " was made with --exclude-readonly, so it lacks the read-only entries: "
               "give --exclude-readonly";
    return {};
}

namespace {

// The inode facts an entry holds; `dev` is the one it inherits when it gives none.
bool InodeOfEntry(const SnapshotEntry& e, std::optional<std::uint64_t> dev,
                  platform::InodeFacts& out) {
    out = {};
    out.known = e.inodeKnown;
    out.diskBytes = e.diskBytes;
    out.dev = e.dev;
    out.ino = e.ino;
    out.nlink = e.nlink;
    out.uid = e.uid;
    out.gid = e.gid;
    if (!(e.inodeKnown & platform::InodeFacts::Dev) && dev) {
        out.dev = *dev;
        out.known |= platform::InodeFacts::Dev;
    }
    if (e.Is(SnapshotEntry::HasMode)) {
        out.mode = e.mode;
        out.known |= platform::InodeFacts::Mode;
    }
    if (e.Is(SnapshotEntry::HasSize)) {
        out.bytes = e.size;
        out.known |= platform::InodeFacts::Bytes;
    }
    return out.known != 0;
}

// An entry's time of `kind`: its one time, unless it keeps every kind.
platform::FileTime TimeOf(const SnapshotEntry& e, platform::TimeKind kind) {
    if (e.moreTimes == 3) {
        if (kind == platform::TimeKind::Creation)
            return {e.creation};
        if (kind == platform::TimeKind::LastAccess)
            return {e.access};
    }
    return {e.time};
}

// A digest the file recorded, copied: the scan, and the folder's snapshot read for it, may be
// gone when the walk takes it.
class RecordedDigest final : public platform::PendingDigest {
  public:
    explicit RecordedDigest(std::string_view hex) : hex_(hex) {}
    platform::FileDigest Take() override { return {true, hex_, {}}; }

  private:
    std::string hex_;
};

// One folder's entries, excluded ones left out. `held` keeps the snapshot alive when it is one
// folder's, read for the scan.
class SnapshotScan final : public platform::FolderScan {
  public:
    SnapshotScan(const Snapshot& snapshot, std::uint32_t folder, std::optional<std::uint64_t> dev,
                 std::shared_ptr<const Snapshot> held = nullptr, int error = 0)
        : s_(snapshot),
          held_(std::move(held)),
          error_(error),
          folder_(folder),
          dev_(dev),
          next_(folder == SnapshotEntry::kNone ? SnapshotEntry::kNone
                                               : snapshot.Entries()[folder].firstChild) {}

    bool Next() override {
        const auto& entries = s_.Entries();
        while (next_ != SnapshotEntry::kNone) {
            current_ = &entries[next_];
            next_ = current_->nextSibling;
            if (!current_->Is(SnapshotEntry::Excluded))
                return true;
        }
        current_ = nullptr;
        return false;
    }
    std::string_view Name() const override { return s_.Name(*current_); }
    bool IsFolder() override { return current_->Is(SnapshotEntry::Folder); }
    bool IsHidden() override { return current_->nameLength > 0 && Name()[0] == '.'; }
    bool IsReadOnly() override {
        return current_->Is(SnapshotEntry::HasMode) && (current_->mode & 0222) == 0;
    }
    bool IsSystem() override { return current_->Is(SnapshotEntry::System); }
    bool DetailsKnown() override {
        return current_->Is(SnapshotEntry::Folder) || !current_->Is(SnapshotEntry::ReadError);
    }
    std::int64_t Size() override { return current_->size; }
    platform::FileTime Time(platform::TimeKind kind) override { return TimeOf(*current_, kind); }
    bool Inode(platform::InodeFacts& out) override { return InodeOfEntry(*current_, dev_, out); }
    // The recorded digest (a snapshot holds one kind, which MissingFor has held the run to).
    std::unique_ptr<platform::PendingDigest> AskDigest() override {
        const std::string_view hex = s_.Digest(*current_);
        if (hex.empty())
            return nullptr;
        return std::make_unique<RecordedDigest>(hex);
    }
    // The snapshot does not keep why a folder could not be read.
    int ReadError() const override {
        if (error_ != 0)
            return error_;
        return folder_ != SnapshotEntry::kNone && s_.Entries()[folder_].Is(SnapshotEntry::ReadError)
                   ? ENODATA
                   : 0;
    }

  private:
    const Snapshot& s_;
    std::shared_ptr<const Snapshot> held_;
    int error_;
    std::uint32_t folder_;
    std::optional<std::uint64_t> dev_;
    std::uint32_t next_;
    const SnapshotEntry* current_ = nullptr;
};

// The walker opens a subfolder by name in the folder last opened one level up, so each level
// of the descent keeps its folder's subfolders sorted by name for a binary search.
class SnapshotFolderSource final : public platform::FolderSource {
  public:
    explicit SnapshotFolderSource(const Snapshot& snapshot) : s_(snapshot) {}

    std::unique_ptr<platform::FolderScan> OpenFolder(const std::string&, std::string_view name,
                                                     int depth) override {
        const auto level = static_cast<std::size_t>(depth);
        std::uint32_t folder = SnapshotEntry::kNone;
        if (depth == 0) {
            folder = 0;
        } else if (level <= levels_.size()) {
            const std::vector<std::uint32_t>& subfolders = levels_[level - 1].subfolders;
            auto found = std::lower_bound(
                subfolders.begin(), subfolders.end(), name,
                [this](std::uint32_t entry, std::string_view n) { return NameOf(entry) < n; });
            if (found != subfolders.end() && NameOf(*found) == name)
                folder = *found;
        }
        levels_.resize(level + 1);
        Level& here = levels_[level];
        here.folder = folder;
        here.subfolders.clear();
        here.dev.reset();
        if (folder != SnapshotEntry::kNone) {
            const auto& entries = s_.Entries();
            if (entries[folder].inodeKnown & platform::InodeFacts::Dev)
                here.dev = entries[folder].dev;
            else if (level > 0)
                here.dev = levels_[level - 1].dev;
            for (std::uint32_t child = entries[folder].firstChild; child != SnapshotEntry::kNone;
                 child = entries[child].nextSibling) {
                const SnapshotEntry& e = entries[child];
                if (e.Is(SnapshotEntry::Folder) && !e.Is(SnapshotEntry::Excluded))
                    here.subfolders.push_back(child);
            }
            std::stable_sort(
                here.subfolders.begin(), here.subfolders.end(),
                [this](std::uint32_t a, std::uint32_t b) { return NameOf(a) < NameOf(b); });
        }
        return std::make_unique<SnapshotScan>(s_, folder, here.dev);
    }

    bool FolderTime(const std::string&, int depth, platform::TimeKind kind,
                    platform::FileTime& out) override {
        const auto level = static_cast<std::size_t>(depth);
        if (level >= levels_.size() || levels_[level].folder == SnapshotEntry::kNone ||
            (s_.facts().folderTime != kind && !s_.facts().allTimes))
            return false;
        const SnapshotEntry& e = s_.Entries()[levels_[level].folder];
        if (!e.Is(SnapshotEntry::HasTime))
            return false;
        out = TimeOf(e, kind);
        return true;
    }

    bool FolderInode(const std::string&, int depth, platform::InodeFacts& out) override {
        const auto level = static_cast<std::size_t>(depth);
        if (level >= levels_.size() || levels_[level].folder == SnapshotEntry::kNone)
            return false;
        const Level& here = levels_[level];
        return InodeOfEntry(s_.Entries()[here.folder], here.dev, out);
    }

  private:
    struct Level {
        std::uint32_t folder = SnapshotEntry::kNone;
        std::vector<std::uint32_t> subfolders;
        std::optional<std::uint64_t> dev;  // the folder's own or inherited device
    };
    std::string_view NameOf(std::uint32_t entry) const { return s_.Name(s_.Entries()[entry]); }

    const Snapshot& s_;
    std::vector<Level> levels_;
};

// Appends the file's bytes [from, to) to `out`; false when they cannot all be read.
bool ReadRange(int fd, std::uint64_t from, std::uint64_t to, std::string& out) {
    std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(to - from));
    while (from < to) {
        const ssize_t n = ::pread(fd, out.data() + at, static_cast<std::size_t>(to - from),
                                  static_cast<off_t>(from));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        from += static_cast<std::uint64_t>(n);
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// The walker's source over an export read by Snapshot::Open. Opening a folder reads its own
// entries from the file: its array with each subfolder's array cut to that folder's info object,
// made into an export of its own and read by the same reader into a small tree. Each level of
// the descent keeps that tree and its subfolders sorted by name, as SnapshotFolderSource does.
class StreamedFolderSource final : public platform::FolderSource {
  public:
    StreamedFolderSource(const Snapshot& snapshot, std::shared_ptr<const FolderSpanFile> file)
        : s_(snapshot), file_(std::move(file)) {}

    std::unique_ptr<platform::FolderScan> OpenFolder(const std::string&, std::string_view name,
                                                     int depth) override {
        const auto level = static_cast<std::size_t>(depth);
        std::uint32_t span = SnapshotEntry::kNone;
        if (depth == 0) {
            span = 0;
        } else if (level <= levels_.size()) {
            const Level& up = levels_[level - 1];
            auto found = std::lower_bound(
                up.subfolders.begin(), up.subfolders.end(), name,
                [&up](const Subfolder& sub, std::string_view n) { return up.NameOf(sub) < n; });
            if (found != up.subfolders.end() && up.NameOf(*found) == name)
                span = found->span;
        }
        std::optional<std::uint64_t> above;
        if (level > 0 && level <= levels_.size())
            above = levels_[level - 1].dev;
        for (std::size_t drop = level; drop < levels_.size(); ++drop)
            Spare(std::move(levels_[drop].tree));
        levels_.resize(level + 1);
        Level& here = levels_[level];
        here = Level{};
        if (span == SnapshotEntry::kNone)
            return std::make_unique<SnapshotScan>(s_, SnapshotEntry::kNone, std::nullopt);
        if (!ReadFolder(span, here)) {
            // The file changed since it was checked.
            here = Level{};
            return std::make_unique<SnapshotScan>(s_, SnapshotEntry::kNone, std::nullopt, nullptr,
                                                  EIO);
        }
        const SnapshotEntry& folder = here.tree->Entries()[0];
        if (folder.inodeKnown & platform::InodeFacts::Dev)
            here.dev = folder.dev;
        else
            here.dev = above;
        return std::make_unique<SnapshotScan>(*here.tree, 0, here.dev, here.tree);
    }

    bool FolderTime(const std::string&, int depth, platform::TimeKind kind,
                    platform::FileTime& out) override {
        const SnapshotEntry* e = FolderAt(depth);
        if (!e || (s_.facts().folderTime != kind && !s_.facts().allTimes) ||
            !e->Is(SnapshotEntry::HasTime))
            return false;
        out = TimeOf(*e, kind);
        return true;
    }

    bool FolderInode(const std::string&, int depth, platform::InodeFacts& out) override {
        const SnapshotEntry* e = FolderAt(depth);
        return e && InodeOfEntry(*e, levels_[static_cast<std::size_t>(depth)].dev, out);
    }

  private:
    struct Subfolder {
        std::uint32_t entry;  // in the level's tree
        std::uint32_t span;
    };
    struct Level {
        std::shared_ptr<Snapshot> tree;  // the folder (entry 0) and its own entries
        std::vector<Subfolder> subfolders;
        std::optional<std::uint64_t> dev;
        std::string_view NameOf(const Subfolder& sub) const {
            return tree->Name(tree->Entries()[sub.entry]);
        }
    };

    const SnapshotEntry* FolderAt(int depth) const {
        const auto level = static_cast<std::size_t>(depth);
        if (level >= levels_.size() || !levels_[level].tree)
            return nullptr;
        return &levels_[level].tree->Entries()[0];
    }

    bool ReadFolder(std::uint32_t index, Level& here) {
        const std::vector<FolderSpan>& spans = file_->spans;
        const FolderSpan& span = spans[index];
        buffer_.assign("[1,0,{},");
        std::vector<std::uint32_t> children;
        std::uint64_t at = span.open;
        for (std::uint32_t child = index + 1; child < span.after; child = spans[child].after) {
            if (!ReadRange(file_->fd, at, spans[child].infoEnd, buffer_))
                return false;
            at = spans[child].close;
            children.push_back(child);
        }
        if (!ReadRange(file_->fd, at, span.close + 1, buffer_))
            return false;
        buffer_ += ']';

        here.tree = Tree(buffer_.size() / kBytesPerEntry);
        SnapshotBuilder builder(*here.tree, nullptr, file_->limits);
        // The parse ends at the first NUL; a NUL inside is refused as by Read. The vector scans
        // read whole aligned 16-byte blocks, so NULs fill the block after the end.
        buffer_.append(16, '\0');
        rapidjson::StringStream in(buffer_.c_str());
        rapidjson::Reader reader;
        const rapidjson::ParseResult result =
            reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag>(
                in, builder);
        if (result.IsError() || !builder.fault().empty() || !builder.Finish())
            return false;
        // The tree's subfolders are the arrays in file order, one to each span found above.
        const auto& entries = here.tree->Entries();
        std::size_t next = 0;
        for (std::uint32_t e = entries[0].firstChild; e != SnapshotEntry::kNone;
             e = entries[e].nextSibling) {
            if (!entries[e].Is(SnapshotEntry::Folder))
                continue;
            if (next == children.size())
                return false;
            const std::uint32_t child = children[next++];
            if (!entries[e].Is(SnapshotEntry::Excluded))
                here.subfolders.push_back({e, child});
        }
        if (next != children.size())
            return false;
        std::stable_sort(here.subfolders.begin(), here.subfolders.end(),
                         [&here](const Subfolder& a, const Subfolder& b) {
                             return here.NameOf(a) < here.NameOf(b);
                         });
        return true;
    }

    // A tree to fill: one no longer held by a scan, so its room is not asked of the system
    // again (each folder would otherwise grow a tree from nothing, faulting in fresh pages).
    std::shared_ptr<Snapshot> Tree(std::size_t entries) {
        std::shared_ptr<Snapshot> tree;
        for (auto& spare : spare_) {
            if (spare && spare.use_count() == 1) {
                tree = std::move(spare);
                break;
            }
        }
        if (!tree)
            tree = std::make_shared<Snapshot>();
        SnapshotBuilder::Reuse(*tree, entries, s_.facts().hash);
        return tree;
    }
    void Spare(std::shared_ptr<Snapshot> tree) {
        if (!tree)
            return;
        for (auto& spare : spare_) {
            if (!spare || spare.use_count() > 1) {
                spare = std::move(tree);
                return;
            }
        }
    }

    // An ncdu export takes some 70 to 100 bytes an entry.
    static constexpr std::size_t kBytesPerEntry = 64;
    const Snapshot& s_;
    std::shared_ptr<const FolderSpanFile> file_;
    // A few trees kept for reuse, bounded so the widest folders' room is not all kept.
    std::array<std::shared_ptr<Snapshot>, 1> spare_;
    std::vector<Level> levels_;
    std::string buffer_;
};

}  // namespace

std::unique_ptr<platform::FolderSource> Snapshot::MakeSource() const {
    if (streamed_)
        return std::make_unique<StreamedFolderSource>(*this, streamed_);
    return std::make_unique<SnapshotFolderSource>(*this);
}

bool NamesSnapshotFile(const std::string& path) {
    if (path.empty() || !platform::FileExists(path))
        return false;
    std::string reason;
    const int fd = platform::OpenRegularFile(path, reason);
    if (fd < 0)
        return true;
    char start[512];
    ssize_t got;
    do {
        got = ::read(fd, start, sizeof start);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got < 0)
        return true;
    const auto size = static_cast<std::size_t>(got);
    if (size >= 2 && static_cast<unsigned char>(start[0]) == 0x1f &&
        static_cast<unsigned char>(start[1]) == 0x8b)
        return true;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = start[i];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return c == '[' || c == '{' || c == '#';
    }
    return size > 0;  // blanks only so far: the reader reads on
}

std::unique_ptr<Snapshot> ReadSnapshotFor(const std::string& path, const RunOptionValues& options,
                                          std::string& error, const std::atomic<bool>* stop) {
    std::unique_ptr<Snapshot> snapshot = Snapshot::Read(path, error, {}, stop);
    if (!snapshot)
        return nullptr;
    const std::string missing = snapshot->MissingFor(options);
    if (!missing.empty()) {
        error = path + ": " + missing;
        return nullptr;
    }
    return snapshot;
}

}  // namespace vellicor::snapshot
