// SPDX-License-Identifier: GPL-3.0-or-later
#include "snapshot/mtree_reader.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

namespace vellicor::snapshot {

// Turns an mtree manifest read from a file descriptor into a snapshot's tree of entries. ReadMtree
// cuts the bytes into lines, joins continued ones and hands each logical line to MtreeParser,
// which keeps the /set defaults and a stack of open folders. An entry starts from a copy of those
// defaults, is appended to the snapshot and is linked to its parent by index. Finish has to follow
// the last line, since it turns running counts into facts about the whole snapshot. Failures
// return false with a text and can leave the snapshot partly filled. The format probe skips
// leading blanks and newlines, and refuses a start holding nothing else.
bool LooksLikeMtree(std::string_view start) {
    std::size_t i = 0;
    while (i < start.size() && (start[i] == ' ' || start[i] == '\t' || start[i] == '\n'))
        ++i;
    if (i == start.size())
        return false;
    return start[i] == '#' || start.substr(i).starts_with("/set");
}

// Decodes from left to right into out, which is cleared first and so must not be the storage
// behind text. On false it holds what was decoded before the broken escape.
bool UnvisName(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == text.size())
            return false;
        const char e = text[i];
        if (e >= '0' && e <= '7') {
            unsigned value = 0;
            std::size_t digits = 0;
            // Takes one to three octal digits: "\040" is 4 * 8 + 0 = 32, a blank, and "\1019" is
            // "A" followed by a plain "9". Three digits can reach 511, hence the mask to one byte
            // below.
            while (digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') {
                value = value * 8 + static_cast<unsigned>(text[i] - '0');
                ++i;
                ++digits;
            }
            // The digit loop stops one past the last digit, and the for loop will step forward
            // again.
            --i;
            out += static_cast<char>(value & 0xFF);
            continue;
        }
        // "\M-c" is c with its top bit set, "\M^c" and "\^c" a control byte.
        bool meta = false;
        std::size_t at = i;
        if (e == 'M' && at + 2 < text.size() && (text[at + 1] == '-' || text[at + 1] == '^')) {
            meta = true;
            if (text[at + 1] == '-') {
                // "\M-a" gives 0x61 | 0x80 = 0xE1.
                out += static_cast<char>(static_cast<unsigned char>(text[at + 2]) | 0x80);
                i = at + 2;
                continue;
            }
            at += 1;  // at the '^'
        }
        // Serves both "\^c" and "\M^c", since at stands on the '^' in either case. "\^A" gives
        // 0x41 & 0x1F = 0x01, "\M^A" gives 0x81, and "\^?" is DEL, which the mask alone could not
        // produce.
        if (text[at] == '^' && at + 1 < text.size()) {
            const char k = text[at + 1];
            unsigned char byte = k == '?' ? 0x7F : static_cast<unsigned char>(k & 0x1F);
            if (meta)
                byte |= 0x80;
            out += static_cast<char>(byte);
            i = at + 1;
            continue;
        }
        switch (e) {
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'v':
                out += '\v';
                break;
            case 's':
                out += ' ';
                break;
            case 'E':
                out += '\033';
                break;
            case '\n':
                break;  // a hidden newline
            default:
                out += e;  // "\\", "\#", "\*", ...
                break;
        }
    }
    return true;
}

namespace {

// The keywords kept, in the defaults of /set and on an entry's line.
struct Keywords {
    // The bits in has tell which fields below count. A field whose bit is clear may still hold an
    // old value, because /unset clears only the bit, so test the bit before reading the field.
    enum Bit : std::uint32_t { Type = 1, Size = 2, Time = 4, Mode = 8, Sha256 = 16, Md5 = 32 };
    std::uint32_t has = 0;
    std::string type;
    std::int64_t size = 0;
    std::int64_t time = 0;
    std::uint32_t mode = 0;
    std::string sha256, md5;
};

// The number must fill the whole text: "", "12x", "+5" and values beyond 64 bits all fail. A minus
// sign is accepted, so callers that need a non-negative number check for it themselves.
bool ParseDecimal(std::string_view text, std::int64_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool IsHex(std::string_view text, std::size_t length) {
    if (text.size() != length)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

}  // namespace

// Holds references to the snapshot and the limits, so both must outlive it. Feed it logical lines
// in file order, stop at the first false, and call Finish once after the last line.
class MtreeParser {
  public:
    MtreeParser(Snapshot& snapshot, const SnapshotLimits& limits) : s_(snapshot), limits_(limits) {}

    // One logical line (continuations joined), without its end.
    bool Line(std::string_view line, std::uint64_t number) {
        number_ = number;
        std::size_t i = 0;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        line.remove_prefix(i);
        if (line.empty())
            return true;
        // Tested before ended_, so comments may still follow the closing ".." of the top folder;
        // blank lines may too.
        if (line[0] == '#')
            return Comment(line);
        // From here on the line is a directive, a ".." or an entry, and each of these is refused
        // once the top folder is closed, /set and /unset included.
        if (ended_)
            return Fail("an entry follows the end of the top folder");
        // The words are views into line and last only for this call. There is at least one, since
        // the line starts with a non-blank character, so words[0] exists.
        std::vector<std::string_view> words;
        Split(line, words);
        if (words[0] == "/set")
            return Set(words, defaults_);
        if (words[0] == "/unset")
            return Unset(words);
        if (words[0] == "..") {
            if (open_.empty())
                return Fail("\"..\" before the top folder");
            open_.pop_back();
            if (open_.empty())
                ended_ = true;
            return true;
        }
        return Entry(words);
    }

    // Settles what holds for the snapshot as a whole. Folders still open at the end of the input
    // are accepted; a manifest without any entry is not.
    bool Finish() {
        if (s_.entries_.empty())
            return Fail0("The manifest holds no top folder");
        Snapshot::Facts& f = s_.facts_;
        // The flag holds only if no file lacks a size: 10 files with 9 sizes make it false. Modes
        // are stricter, because folders must have one as well.
        f.sizes = files_ == filesWithSize_;
        if (files_ == filesWithTime_)
            f.fileTime = platform::TimeKind::LastWrite;
        f.modes = withMode_ == files_ + folders_;
        f.systemMarked = true;
        // The top entry was stored as ".". Its name is now pointed at the tree path from the
        // header, appended to the arena; names are an offset and a length, so nothing else has to
        // move.
        if (!tree_.empty()) {
            const std::uint64_t at = s_.arena_.size();
            s_.arena_ += tree_;
            s_.entries_[0].name = at;
            s_.entries_[0].nameLength = static_cast<std::uint32_t>(tree_.size());
        }
        if (digestKind_ != 0)
            s_.facts_.hash = digestKind_ == Keywords::Sha256 ? "sha256" : "md5";
        return true;
    }

    const std::string& fault() const { return fault_; }

  private:
    static void Split(std::string_view line, std::vector<std::string_view>& words) {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                ++i;
            if (i > start)
                words.push_back(line.substr(start, i - start));
        }
    }

    bool Comment(std::string_view line) {
        // The header names the tree the manifest was made from ("#\t   tree: /a/b").
        const std::size_t tree = line.find("tree: ");
        // Only a comment ahead of the first entry counts, and only when nothing but '#', blanks
        // and tabs stand before "tree: ". In "#\t   tree: /a/b" both searches give 5, whereas "#
        // old tree: /a" does not match.
        if (s_.entries_.empty() && tree != std::string_view::npos &&
            line.find_first_not_of("# \t") == tree) {
            std::string_view text = line.substr(tree + 6);
            while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
                text.remove_suffix(1);
            // A path that cannot be decoded or is too long is dropped without failing the read,
            // and the top folder then keeps the name ".".
            if (!UnvisName(text, tree_) || tree_.size() > limits_.text)
                tree_.clear();
        }
        if (line.starts_with("# stopped"))
            s_.facts_.stopped = true;
        return true;
    }

    // The keyword=value words after the first.
    bool Set(const std::vector<std::string_view>& words, Keywords& into) {
        // Word 0 is the entry's name or "/set" itself. When a keyword is repeated, the later value
        // replaces the earlier one.
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string_view word = words[i];
            const std::size_t eq = word.find('=');
            if (eq == std::string_view::npos)
                return Fail("\"" + std::string(word) + "\" is no keyword=value");
            const std::string_view key = word.substr(0, eq);
            const std::string_view value = word.substr(eq + 1);
            if (key == "type") {
                if (value != "file" && value != "dir" && value != "link" && value != "fifo" &&
                    value != "socket" && value != "char" && value != "block")
                    return Fail("unknown type \"" + std::string(value) + "\"");
                into.type.assign(value);
                into.has |= Keywords::Type;
            } else if (key == "size") {
                if (!ParseDecimal(value, into.size) || into.size < 0)
                    return Fail("size=" + std::string(value) + " is no size");
                into.has |= Keywords::Size;
            } else if (key == "time") {
                // seconds[.nanoseconds]; only the seconds are kept
                const std::size_t dot = value.find('.');
                std::int64_t nanos = 0;
                // "1700000000.25" keeps 1700000000. The part after the dot is parsed just to check
                // it, so "12." fails on its empty fraction.
                if (!ParseDecimal(value.substr(0, dot), into.time) ||
                    (dot != std::string_view::npos && !ParseDecimal(value.substr(dot + 1), nanos)))
                    return Fail("time=" + std::string(value) + " is no time");
                into.has |= Keywords::Time;
            } else if (key == "mode") {
                unsigned mode = 0;
                const auto [end, ec] =
                    std::from_chars(value.data(), value.data() + value.size(), mode, 8);
                // Permission bits only: "0755" passes, while "0100644", which carries file type
                // bits, is refused. Entry adds the type bits from the type keyword.
                if (ec != std::errc() || end != value.data() + value.size() || mode > 07777)
                    return Fail("mode=" + std::string(value) + " is no octal mode");
                into.mode = mode;
                into.has |= Keywords::Mode;
            } else if (key == "sha256digest" || key == "sha256") {
                if (!IsHex(value, 64))
                    return Fail(std::string(key) + "= holds no SHA-256 digest");
                into.sha256.assign(value);
                into.has |= Keywords::Sha256;
            } else if (key == "md5digest" || key == "md5") {
                if (!IsHex(value, 32))
                    return Fail(std::string(key) + "= holds no MD5 digest");
                into.md5.assign(value);
                into.has |= Keywords::Md5;
            }
            // Other keywords (uid, nlink, flags, link, ...) are passed over.
        }
        return true;
    }

    // Unknown names are ignored, as Set ignores unknown keywords. Entries already read keep the
    // values they were given.
    bool Unset(const std::vector<std::string_view>& words) {
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string_view key = words[i];
            if (key == "all")
                defaults_ = {};
            else if (key == "type")
                defaults_.has &= ~Keywords::Type;
            else if (key == "size")
                defaults_.has &= ~Keywords::Size;
            else if (key == "time")
                defaults_.has &= ~Keywords::Time;
            else if (key == "mode")
                defaults_.has &= ~Keywords::Mode;
            else if (key == "sha256digest" || key == "sha256")
                defaults_.has &= ~Keywords::Sha256;
            else if (key == "md5digest" || key == "md5")
                defaults_.has &= ~Keywords::Md5;
        }
        return true;
    }

    bool Entry(const std::vector<std::string_view>& words) {
        // Working on a copy lets the line's own keywords override the defaults for this entry
        // alone.
        Keywords k = defaults_;
        if (!Set(words, k))
            return false;
        if (!UnvisName(words[0], name_))
            return Fail("the name ends in the middle of an escape");
        // Tested on the decoded name, so a slash written as "\057" is refused as well.
        if (name_.find('/') != std::string::npos)
            return Fail("\"" + std::string(words[0]) +
                        "\": names with a path (mtree -C's form) are not read; write the "
                        "nested form");
        if (name_.empty() || name_.size() > limits_.name)
            return Fail("the name is empty or longer than " + std::to_string(limits_.name) +
                        " bytes");
        if (!(k.has & Keywords::Type))
            return Fail("the entry has no type");
        const bool folder = k.type == "dir";
        if (s_.entries_.empty()) {
            if (name_ != "." || !folder)
                return Fail("the first entry is not the top folder \". type=dir\"");
        } else if (open_.empty()) {
            return Fail("an entry follows the end of the top folder");
        }
        // Links between entries are 32-bit indices with kNone meaning no entry, so a real index
        // must stay below it.
        if (s_.entries_.size() >= SnapshotEntry::kNone - 1)
            return Fail("too many entries");

        SnapshotEntry e;
        // The offset must be taken before the name is appended. It stays good when the arena grows
        // and its memory moves.
        e.name = s_.arena_.size();
        e.nameLength = static_cast<std::uint32_t>(name_.size());
        s_.arena_ += name_;
        if (folder)
            e.flags |= SnapshotEntry::Folder;
        else if (k.type != "file")
            e.flags |= SnapshotEntry::System;
        if (k.has & Keywords::Mode) {
            // Adds the directory or regular file type bits of a Unix mode: mode=755 on a folder
            // becomes 040755. Other types get the permission bits alone.
            e.mode = k.mode | (folder ? 0040000u : k.type == "file" ? 0100000u : 0u);
            e.flags |= SnapshotEntry::HasMode;
            ++withMode_;
        }
        // Size and time are kept for non-folders only; on a folder's line, or inherited from /set,
        // they are ignored.
        if (!folder) {
            ++files_;
            if (k.has & Keywords::Size) {
                e.size = k.size;
                e.flags |= SnapshotEntry::HasSize;
                ++filesWithSize_;
            } else if (k.type != "file") {
                // Counted as sized, so that one device or link does not make the snapshot's sizes
                // count as incomplete.
                e.flags |= SnapshotEntry::HasSize;  // a special file has no content
                ++filesWithSize_;
            }
            if (k.has & Keywords::Time) {
                e.time = k.time;
                e.flags |= SnapshotEntry::HasTime;
                ++filesWithTime_;
            }
        } else {
            ++folders_;
        }
        const auto index = static_cast<std::uint32_t>(s_.entries_.size());
        s_.entries_.push_back(e);
        // Children form a list in manifest order: the first hangs on the parent's firstChild, each
        // later one on the nextSibling of the one before. Remembering lastChild spares a walk
        // along the list for every new entry. The top folder finds open_ empty and is linked to
        // nothing.
        if (!open_.empty()) {
            Open& parent = open_.back();
            if (parent.lastChild == SnapshotEntry::kNone)
                s_.entries_[parent.index].firstChild = index;
            else
                s_.entries_[parent.lastChild].nextSibling = index;
            parent.lastChild = index;
        }
        if (!folder && (k.has & (Keywords::Sha256 | Keywords::Md5))) {
            // One kind of digest for the whole manifest: the first one met, SHA-256 before MD5.
            if (digestKind_ == 0)
                digestKind_ = (k.has & Keywords::Sha256) ? Keywords::Sha256 : Keywords::Md5;
            const std::string& hex = digestKind_ == Keywords::Sha256 ? k.sha256 : k.md5;
            // If the first digest met was MD5, a later file with only SHA-256 gets none, since the
            // snapshot names a single hash kind.
            if ((k.has & digestKind_) != 0) {
                // Entries since the last digest are filled with 0, which means no digest. The
                // table can end up shorter than entries_ when the last entries have none.
                s_.digestAt_.resize(s_.entries_.size(), 0);
                // Counts digests from 1, leaving 0 free. All have the same length, so with two
                // SHA-256 digests stored the next gets 128 / 64 + 1 = 3. This must be worked out
                // before the new text is appended.
                s_.digestAt_[index] =
                    static_cast<std::uint32_t>(s_.digests_.size() / hex.size()) + 1;
                // Both letter cases are accepted on input, but digests are stored in lower case.
                for (const char c : hex)
                    s_.digests_ += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
            }
        }
        if (folder) {
            // The top folder counts too: with a depth of 2, a folder inside "." is allowed and one
            // inside that is refused.
            if (open_.size() >= static_cast<std::size_t>(limits_.depth))
                return Fail("folders nested deeper than " + std::to_string(limits_.depth));
            open_.push_back({index, SnapshotEntry::kNone});
        }
        return true;
    }

    // The number is that of the first physical line when several were joined. Finish uses Fail0
    // directly, as its fault belongs to no line.
    bool Fail(const std::string& what) {
        return Fail0("Line " + std::to_string(number_) + ": " + what);
    }
    bool Fail0(const std::string& what) {
        fault_ = what;
        return false;
    }

    // A folder whose ".." has not come yet; lastChild is kNone until it gets its first child.
    struct Open {
        std::uint32_t index;
        std::uint32_t lastChild;
    };

    Snapshot& s_;
    const SnapshotLimits& limits_;
    Keywords defaults_;
    std::vector<Open> open_;
    bool ended_ = false;
    // 0 until the first digest is met, then the Sha256 or Md5 bit for the rest of the manifest.
    std::uint32_t digestKind_ = 0;
    std::string name_, tree_, fault_;
    std::uint64_t number_ = 0;
    // files_ counts every entry that is not a folder, special files included.
    std::uint64_t files_ = 0, folders_ = 0, filesWithSize_ = 0, filesWithTime_ = 0, withMode_ = 0;
};

// Reads from the descriptor's current position and does not close it. The snapshot must come in
// without entries, because the parser recognises the top folder by entries_ being empty.
bool ReadMtree(int fd, Snapshot& snapshot, const SnapshotLimits& limits,
               const std::atomic<bool>* stop, std::string& fault) {
    MtreeParser parser(snapshot, limits);
    std::vector<char> buffer(std::size_t{1} << 16);
    std::string pending;  // a line not yet ended, continuations joined
    std::uint64_t lineNumber = 1, firstOfLogical = 1, total = 0;
    bool continued = false;
    // Takes the next piece of a line, which may be cut anywhere by the end of the buffer; ended
    // tells that its newline was reached. Nothing is parsed until then.
    auto take = [&](std::string_view piece, bool ended) -> bool {
        if (!continued)
            firstOfLogical = lineNumber;
        pending.append(piece);
        // Checked on each piece, so input without newlines cannot make pending grow up to the much
        // wider input limit's reach before it is refused.
        if (pending.size() > limits.text + limits.name) {
            fault = "Line " + std::to_string(firstOfLogical) + ": the line is too long";
            return false;
        }
        if (!ended)
            return true;
        // Removed before the backslashes are counted, so a continued line with a CR LF ending is
        // recognised as well.
        if (!pending.empty() && pending.back() == '\r')
            pending.pop_back();
        // A backslash at the end continues the line on the next, but not in a comment.
        std::size_t first = pending.find_first_not_of(" \t");
        const bool comment = first != std::string::npos && pending[first] == '#';
        std::size_t backslashes = 0;
        // An even run is made of escaped backslashes and ends the line; an odd run leaves one
        // over, which continues it. Two at the end therefore finish the line, three join it to the
        // next.
        while (backslashes < pending.size() && pending[pending.size() - 1 - backslashes] == '\\')
            ++backslashes;
        ++lineNumber;
        if (!comment && backslashes % 2 == 1) {
            pending.pop_back();
            // The blank keeps the last word of this line apart from the first of the next. It also
            // ends the run of backslashes, so they are not counted again when the next piece
            // arrives.
            pending += ' ';
            continued = true;
            return true;
        }
        continued = false;
        const bool ok = parser.Line(pending, firstOfLogical);
        pending.clear();
        if (!ok)
            fault = parser.fault();
        return ok;
    };
    for (;;) {
        // Looked at once per read, so a stop takes effect between chunks of up to 64 KiB.
        if (stop && stop->load(std::memory_order_relaxed)) {
            fault = "The reading was stopped";
            return false;
        }
        ssize_t got;
        do {
            got = ::read(fd, buffer.data(), buffer.size());
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            fault = std::strerror(errno);
            return false;
        }
        if (got == 0)
            break;
        total += static_cast<std::uint64_t>(got);
        // Checked before the chunk is parsed, so no line from the chunk that crosses the limit
        // reaches the parser.
        if (total > limits.input) {
            fault = "The manifest is larger than " + std::to_string(limits.input) + " bytes";
            return false;
        }
        std::string_view data(buffer.data(), static_cast<std::size_t>(got));
        for (;;) {
            const std::size_t end = data.find('\n');
            if (end == std::string_view::npos) {
                // The rest of the chunk has no newline; it waits in pending for the next read to
                // complete it.
                if (!take(data, false))
                    return false;
                break;
            }
            if (!take(data.substr(0, end), true))
                return false;
            data.remove_prefix(end + 1);
        }
    }
    // A last line without a newline is still in pending, as is the joined text when the input
    // stops right after a continued line. An empty piece marked as ended sends it to the parser.
    if ((!pending.empty() || continued) && !take({}, true))
        return false;
    if (!parser.Finish()) {
        fault = parser.fault();
        return false;
    }
    return true;
}

}  // namespace vellicor::snapshot
