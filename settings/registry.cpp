// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/registry.h"

#include "platform/file_read.h"
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

namespace vellicor {

namespace {

// Turns registry text into entries that hold both their raw lines and a decoded value, and stores
// changes by replaying them on a fresh copy of the file. OpenKey loads the document and must
// succeed before a write. Write changes that document, so later reads see the value, and queues
// the same value; Flush hands the queue to StoreLocked, which parses the file again under a lock,
// applies the queue and returns the document that then replaces the one in memory. The parsing
// helpers report bad input by an empty optional or a false `known`, and the Registry methods turn
// that into a RegistryError through Fail.
constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

// Does not depend on the locale, as std::tolower would. Bytes outside A to Z pass unchanged, so
// names that differ in the case of a non-ASCII letter stay different names.
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

// Also takes off line breaks, unlike TrimLeft, so a raw line kept with its "\r\n" can be tested
// for being blank.
std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

std::string_view Trim(std::string_view s) {
    return TrimRight(TrimLeft(s));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// 1 to `maxDigits` hex digits, nothing else.
std::optional<std::uint32_t> ParseHexNumber(std::string_view s, std::size_t maxDigits) {
    if (s.empty() || s.size() > maxDigits)
        return std::nullopt;
    std::uint32_t n = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        // Callers allow at most 8 digits, so no bit is shifted out of the 32. "1f" gives 1, then 1
        // * 16 + 15 = 31.
        n = (n << 4) | static_cast<std::uint32_t>(d);
    }
    return n;
}

// Reads a quoted text starting at s[pos] == '"'; `\\` and `\"` are escapes, any other backslash
// stands for itself. On success `pos` is just past the closing quote.
std::optional<std::string> ParseQuoted(std::string_view s, std::size_t& pos) {
    std::string out;
    std::size_t i = pos + 1;
    while (i < s.size()) {
        char c = s[i];
        // The look ahead stays inside the text: a backslash as the last character is added as
        // itself, and the loop then ends without a closing quote.
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out += s[i + 1];
            i += 2;
            continue;
        }
        if (c == '"') {
            pos = i + 1;
            return out;
        }
        out += c;
        ++i;
    }
    // No closing quote was found; `pos` is left as the caller set it.
    return std::nullopt;
}

// The inverse of ParseQuoted: each backslash and quote gets a backslash in front, so C:\a is
// written as "C:\\a" and reads back the same.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// An empty list is valid and gives no bytes, which differs from the empty optional for a bad list.
// A trailing comma leaves an empty last item, so "01,02," is refused as a whole.
std::optional<std::string> ParseHexBytes(std::string_view list) {
    std::string out;
    list = Trim(list);
    if (list.empty())
        return out;
    while (true) {
        std::size_t comma = list.find(',');
        std::string_view item = Trim(list.substr(0, comma));
        auto byte = ParseHexNumber(item, 2);
        if (!byte)
            return std::nullopt;
        out += static_cast<char>(*byte);
        if (out.size() > kMaxValueData)
            return std::nullopt;
        if (comma == std::string_view::npos)
            return out;
        list.remove_prefix(comma + 1);
    }
}

// The data part of a value line (after "="), continuation lines already joined.
RegistryValue ParseData(std::string_view data) {
    // Starts with `known` false, so each early return below reports data that could not be parsed.
    // The entry still keeps its raw lines.
    RegistryValue v;
    data = TrimRight(data);
    if (!data.empty() && data.front() == '"') {
        std::size_t pos = 0;
        auto text = ParseQuoted(data, pos);
        // Anything after the closing quote makes the value unknown. The 1 counts the NUL added
        // below, so the limit applies to the stored bytes.
        if (!text || pos != data.size() || text->size() + 1 > kMaxValueData)
            return v;
        v.known = true;
        v.type = kRegSz;
        v.data = *text + '\0';
        return v;
    }
    if (StartsWithNoCase(data, "dword:")) {
        auto n = ParseHexNumber(data.substr(6), 8);
        if (!n)
            return v;
        v.known = true;
        v.type = kRegDword;
        // Low byte first: dword:00000102 becomes the bytes 02 01 00 00. ReadInteger and
        // FormatRegistryValue rely on this order.
        for (int i = 0; i < 4; ++i)
            v.data += static_cast<char>((*n >> (8 * i)) & 0xFF);
        return v;
    }
    if (StartsWithNoCase(data, "hex")) {
        std::string_view rest = data.substr(3);
        std::uint32_t type = kRegBinary;
        // Plain "hex:" is binary; a number in parentheses names the type and is itself
        // hexadecimal, so hex(a): is type 10.
        if (!rest.empty() && rest.front() == '(') {
            std::size_t close = rest.find(')');
            if (close == std::string_view::npos)
                return v;
            auto n = ParseHexNumber(rest.substr(1, close - 1), 8);
            if (!n)
                return v;
            type = *n;
            rest.remove_prefix(close + 1);
        }
        if (rest.empty() || rest.front() != ':')
            return v;
        auto bytes = ParseHexBytes(rest.substr(1));
        if (!bytes)
            return v;
        v.known = true;
        v.type = type;
        v.data = std::move(*bytes);
        return v;
    }
    return v;
}

// The unsigned parameter matters: a negative char shifted right would index outside the digits.
std::string HexByte(unsigned char b) {
    static const char* digits = "0123456789abcdef";
    return {digits[b >> 4], digits[b & 0xF]};
}

// Keys are compared as whole texts, so stray backslashes at either end would name another section.
// "\Software\X\" gives "HKEY_CURRENT_USER\Software\X", and an empty path gives the root itself.
std::string FullKey(std::string_view relative) {
    while (!relative.empty() && relative.front() == '\\')
        relative.remove_prefix(1);
    while (!relative.empty() && relative.back() == '\\')
        relative.remove_suffix(1);
    std::string key(kRoot);
    if (!relative.empty())
        key += '\\' + std::string(relative);
    return key;
}

// The formats Fail is given, for the translation tools.
[[maybe_unused]] constexpr const char* kFailFormats[] = {
    QT_TRANSLATE_NOOP("Registry", "Invalid data type for '%s'"),
    QT_TRANSLATE_NOOP("Registry", "Failed to get data for '%s'"),
    QT_TRANSLATE_NOOP("Registry", "Failed to set data for '%s'"),
};

// The name is put in by a plain replacement after translation, so a percent sign in it has no
// effect. The format has to be one listed in kFailFormats for the translation tools to pick it up.
[[noreturn]] void Fail(const char* format, std::string_view name, std::string reason = {}) {
    std::string text = QCoreApplication::translate("Registry", format).toStdString();
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    throw RegistryError(text, std::move(reason));
}

std::string ErrnoText(int error) {
    return std::strerror(error);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct RegistryDocument::Impl {
    // One value with its continuation lines, or one other line. Serialize writes `lines` and never
    // looks at `value`, so the two must be changed together, as Set does by replacing the entry.
    struct Entry {
        std::vector<std::string> lines;  // as read or as formatted when written
        bool isValue = false;
        std::string name;  // empty for the default value "@"
        RegistryValue value;
    };
    struct Section {
        std::string header;  // the "[...]" line; empty for the lines before the first section
        std::string key;     // the text between the brackets
        std::vector<Entry> entries;
    };
    std::string eol = "\r\n";
    std::vector<Section> sections;  // sections[0] holds the lines before the first section

    // `sections` is never empty, which Parse and AddKey need for their calls of back() and
    // front().
    Impl() { sections.emplace_back(); }

    // True for blank lines and ';' comments. A line that was not understood is no filler, so Set
    // does not move a new value ahead of it.
    static bool IsFiller(const Entry& e) {
        if (e.isValue)
            return false;
        for (const auto& line : e.lines) {
            std::string_view t = Trim(line);
            if (!t.empty() && t.front() != ';')
                return false;
        }
        return true;
    }
};

RegistryDocument::RegistryDocument() : impl_(std::make_unique<Impl>()) {}
RegistryDocument::~RegistryDocument() = default;
// A deep copy, so a change to one document does not show in the other. With the copy operations
// declared, the class has no move operations: std::move on a document copies it, and impl_ is not
// left null.
RegistryDocument::RegistryDocument(const RegistryDocument& other)
    : impl_(std::make_unique<Impl>(*other.impl_)) {}
RegistryDocument& RegistryDocument::operator=(const RegistryDocument& other) {
    if (this != &other)
        *impl_ = *other.impl_;
    return *this;
}

RegistryDocument RegistryDocument::Parse(std::string_view bytes) {
    RegistryDocument doc;
    Impl& d = *doc.impl_;
    // Views into `bytes`: each line is copied once, into the entry that keeps it.
    std::vector<std::string_view> lines;
    std::size_t firstBreak = bytes.find('\n');
    if (firstBreak != std::string_view::npos) {
        // The first line break sets the one used for added lines; a text without a break keeps the
        // default "\r\n".
        d.eol = (firstBreak > 0 && bytes[firstBreak - 1] == '\r') ? "\r\n" : "\n";
    }
    // Lines keep their own line breaks, so a file with mixed breaks is written back as it was.
    while (!bytes.empty()) {
        std::size_t nl = bytes.find('\n');
        // The last line may lack a break: "a\r\nb" is cut into "a\r\n" and "b".
        std::size_t end = nl == std::string_view::npos ? bytes.size() : nl + 1;
        lines.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(end);
    }
    // The line without its break, for parsing only; entries store lines[i] itself. The '\n' has to
    // go first, since the '\r' stands before it.
    auto content = [&](std::size_t i) {
        std::string_view line = lines[i];
        if (!line.empty() && line.back() == '\n')
            line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    };

    for (std::size_t i = 0; i < lines.size();) {
        std::string_view t = TrimLeft(content(i));
        std::string_view tr = TrimRight(t);
        // Only the outer brackets count, so "[a]b]" has the key "a]b". A lone "[" fails the last
        // test, which keeps size() - 2 from wrapping below zero.
        if (!tr.empty() && tr.front() == '[' && tr.back() == ']') {
            Impl::Section s;
            s.header = std::string(lines[i]);
            s.key = std::string(tr.substr(1, tr.size() - 2));
            d.sections.push_back(std::move(s));
            ++i;
            continue;
        }
        Impl::Entry e;
        e.lines.emplace_back(lines[i]);
        std::size_t pos = 0;
        // An empty optional means the line has no name; an empty text is the name of the default
        // value "@".
        std::optional<std::string> name;
        if (!t.empty() && t.front() == '@') {
            name = std::string();
            pos = 1;
        } else if (!t.empty() && t.front() == '"') {
            name = ParseQuoted(t, pos);
        }
        if (name) {
            std::string_view rest = TrimLeft(t.substr(pos));
            // A quoted text without "=" is not a value; the line is then kept as an entry with
            // isValue false.
            if (!rest.empty() && rest.front() == '=') {
                e.isValue = true;
                e.name = std::move(*name);
                std::string data(TrimLeft(rest.substr(1)));
                if (StartsWithNoCase(data, "hex")) {
                    // Hex data continues on the next line after a trailing backslash.
                    while (true) {
                        std::string_view cur = TrimRight(data);
                        if (cur.empty() || cur.back() != '\\' || i + 1 >= lines.size())
                            break;
                        std::string_view next = TrimLeft(content(i + 1));
                        // The next line is taken only if it starts with a hex digit, so a stray
                        // backslash does not swallow a following header, value, comment or blank
                        // line.
                        if (next.empty() || HexDigit(next.front()) < 0)
                            break;
                        // Drops the backslash and what follows it: "hex:01,\" and "  02" join to
                        // "hex:01,02", while `lines` keeps both raw lines. `cur` looks into `data`
                        // and must not be used after this.
                        data.resize(cur.size() - 1);
                        data += next;
                        e.lines.emplace_back(lines[++i]);
                        // Bounds the joined text. The lines not taken become entries of their own,
                        // so they are still written back.
                        if (data.size() > 4 * kMaxValueData)
                            break;
                    }
                }
                // A value that cannot be parsed stays a value entry: Find returns it with `known`
                // false, and Set can replace it.
                e.value = ParseData(data);
            }
        }
        d.sections.back().entries.push_back(std::move(e));
        ++i;
    }
    return doc;
}

std::string RegistryDocument::Serialize() const {
    std::string out;
    // Lines as read carry their own break, formatted ones have none and get `eol`. A last line
    // read without a break gains one too, or an added section would run on in the same line.
    auto put = [&](const std::string& line) {
        out += line;
        if (line.empty() || line.back() != '\n')
            out += impl_->eol;
    };
    for (const auto& s : impl_->sections) {
        if (!s.header.empty())
            put(s.header);
        for (const auto& e : s.entries) {
            for (const auto& line : e.lines)
                put(line);
        }
    }
    return out;
}

bool RegistryDocument::HasKey(std::string_view key) const {
    for (const auto& s : impl_->sections) {
        // The header test leaves out sections[0], whose key is empty and would otherwise match an
        // empty `key`.
        if (!s.header.empty() && EqualNoCase(s.key, key))
            return true;
    }
    return false;
}

void RegistryDocument::AddKey(std::string_view key) {
    if (HasKey(key))
        return;
    Impl& d = *impl_;
    bool empty = true;
    for (const auto& s : d.sections) {
        if (!s.header.empty() || !s.entries.empty())
            empty = false;
    }
    // Only a document without any line gets the REGEDIT4 heading; text already there is left as it
    // is.
    if (empty) {
        d.sections.front().entries.push_back({{"REGEDIT4"}, false, {}, {}});
        d.sections.front().entries.push_back({{""}, false, {}, {}});
    } else {
        // Keep a blank line between the last section and the new one.
        auto& last = d.sections.back();
        bool blankEnd = !last.entries.empty() && !last.entries.back().isValue &&
                        Trim(last.entries.back().lines.back()).empty();
        if (!blankEnd)
            last.entries.push_back({{""}, false, {}, {}});
    }
    Impl::Section s;
    s.key = std::string(key);
    s.header = "[" + s.key + "]";
    // The new section ends in a blank line of its own. Set puts values ahead of it, and the next
    // AddKey finds it and adds no second one.
    s.entries.push_back({{""}, false, {}, {}});
    d.sections.push_back(std::move(s));
}

// The scan goes on after a match, also into further sections with the same key, so a later
// definition replaces an earlier one. The pointer leads into the document: Set, AddKey or an
// assignment to the document can make it invalid.
const RegistryValue* RegistryDocument::Find(std::string_view key, std::string_view name) const {
    const RegistryValue* found = nullptr;
    for (const auto& s : impl_->sections) {
        if (s.header.empty() || !EqualNoCase(s.key, key))
            continue;
        for (const auto& e : s.entries) {
            if (e.isValue && EqualNoCase(e.name, name))
                found = &e.value;
        }
    }
    return found;
}

void RegistryDocument::Set(std::string_view key, std::string_view name,
                           const RegistryValue& value) {
    Impl::Entry* found = nullptr;
    for (auto& s : impl_->sections) {
        if (s.header.empty() || !EqualNoCase(s.key, key))
            continue;
        for (auto& e : s.entries) {
            if (e.isValue && EqualNoCase(e.name, name))
                found = &e;
        }
    }
    // Takes the caller's spelling of the name: setting "width" over "Width" writes "width".
    // Earlier duplicates stay in the file and still lose to this entry.
    Impl::Entry entry{FormatRegistryValue(name, value), true, std::string(name), value};
    if (found) {
        *found = std::move(entry);
        return;
    }
    // Does nothing when the key is there, and otherwise makes it, so the search below finds a
    // section. It may also move the sections in memory, so a pointer to one must be taken after
    // this call.
    AddKey(key);
    Impl::Section* section = nullptr;
    for (auto& s : impl_->sections) {
        if (!s.header.empty() && EqualNoCase(s.key, key))
            section = &s;
    }
    // New values go after the section's last value, before its trailing blanks and comments.
    auto& entries = section->entries;
    // Walks back over filler: with the entries "A", "B" and a blank line, the new value lands
    // between "B" and the blank.
    auto at = entries.end();
    while (at != entries.begin() && Impl::IsFiller(*(at - 1)))
        --at;
    entries.insert(at, std::move(entry));
}

std::vector<std::string> FormatRegistryValue(std::string_view name, const RegistryValue& value) {
    std::string head = name.empty() ? std::string("@") : Quote(name);
    head += '=';
    const std::string& data = value.data;
    // The quoted form is used only if the first line break or NUL is the closing NUL. The bytes of
    // "a", NUL, "b", NUL have one at index 1, not 3, and go out as hex(1). The set of characters
    // needs its length of 3, since it holds a NUL itself.
    if (value.type == kRegSz && !data.empty() && data.back() == '\0' &&
        data.find_first_of(std::string_view("\r\n\0", 3)) == data.size() - 1) {
        return {head + Quote(std::string_view(data).substr(0, data.size() - 1))};
    }
    // A REG_DWORD that is not four bytes long falls through to hex(4):, which can hold any length.
    if (value.type == kRegDword && data.size() == 4) {
        std::uint32_t n = 0;
        for (int i = 3; i >= 0; --i)
            n = (n << 8) | static_cast<unsigned char>(data[i]);
        std::string digits;
        for (int shift = 28; shift >= 0; shift -= 4)
            digits += "0123456789abcdef"[(n >> shift) & 0xF];
        return {head + "dword:" + digits};
    }
    if (value.type == kRegBinary) {
        head += "hex:";
    } else {
        std::string n;
        std::uint32_t t = value.type;
        // Runs at least once, so type 0 is written as hex(0): and not with empty parentheses.
        do {
            n.insert(n.begin(), "0123456789abcdef"[t & 0xF]);
            t >>= 4;
        } while (t != 0);
        head += "hex(" + n + "):";
    }
    // Wrapped like the standard export: lines of at most 80 columns, continued with a backslash
    // and indented by two blanks.
    std::vector<std::string> lines;
    std::string line = head;
    bool lineHasByte = false;
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::string piece = HexByte(static_cast<unsigned char>(data[i]));
        if (i + 1 < data.size())
            piece += ',';
        // 79 leaves the last column for the backslash. A continued line takes 25 bytes, 2 + 25 * 3
        // = 77 columns, as one more with its comma would make 80. The first byte stays beside the
        // head, however long the name is.
        if (lineHasByte && line.size() + piece.size() > 79) {
            lines.push_back(line + "\\");
            line = "  ";
        }
        line += piece;
        lineHasByte = true;
    }
    // Also reached with no data: the head alone, such as "X"=hex:, reads back as an empty value.
    lines.push_back(line);
    return lines;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Owns one descriptor and closes it on every way out of the scope. Copying is ruled out because
// two owners would close the same number twice.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole registry file. A file that is not a regular file or is too long fails, with
// the reason (the system's where it gave one); a file that is not there is no failure.
ReadResult ReadRegistryFile(const std::string& path, std::string& out, std::string& reason) {
    if (platform::ReadRegularFile(path, kMaxRegistryFile, out, reason) ==
        platform::ReadOutcome::Read)
        return ReadResult::Ok;
    // Asked after the read, so a file that went away in between counts as missing too.
    struct stat st;
    // stat follows links, so a link whose target does not exist counts as missing too. The reason
    // is cleared because a missing file is not reported as an error.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        reason.clear();
        return ReadResult::Missing;
    }
    return ReadResult::Failed;
}

// "a/b" gives "a", "b" gives "." and "/b" gives "/", where cutting at the slash would leave an
// empty name.
std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// One locked read-modify-write of the registry file. `change` is applied to the file as it is
// now; the result is written to a temporary file beside it, synced and renamed over it. Returns
// the stored document, or nothing when the file could not be read or written (it is then as it
// was).
std::optional<RegistryDocument> StoreLocked(const std::string& path,
                                            const std::function<void(RegistryDocument&)>& change,
                                            std::string& reason) {
    const std::string folder = FolderOf(path);
    std::error_code ec;
    // Comes before the lock, whose file lies in this folder. A folder that already exists is no
    // error.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        reason = ErrnoText(ec.value());
        return std::nullopt;
    }

    // The lock is on a file of its own because a rename puts a new file at `path`: a lock on the
    // old one would not hold back a program that opens the new one.
    Fd lock(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0) {
        reason = ErrnoText(errno);
        return std::nullopt;
    }
    // Waits until the other holder is done; a signal can interrupt the wait, which is then started
    // again.
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            reason = ErrnoText(errno);
            return std::nullopt;
        }
    }
    // The lock is released when `lock` is closed.

    std::string bytes;
    // Read only after the lock is held, so a save another program has just finished is included. A
    // missing file goes on, and the first save creates it.
    if (ReadRegistryFile(path, bytes, reason) == ReadResult::Failed)
        return std::nullopt;
    RegistryDocument doc = RegistryDocument::Parse(bytes);
    // Frees the text before Serialize builds another of about the same size; clear() could keep
    // the memory. The document holds copies of its lines, so nothing points into `bytes` any more.
    bytes = std::string();
    change(doc);
    // A symlinked settings file keeps its link; a new one is private to the user.
    if (!platform::ReplaceFileContents(path, doc.Serialize(), reason, 0600))
        return std::nullopt;
    return doc;
}

}  // namespace

Registry::Registry(std::string path) : path_(std::move(path)) {}

Registry::~Registry() {
    // An exception leaving a destructor would end the program. After CloseKey the queue is empty
    // and Flush returns at once.
    try {
        Flush();
    } catch (...) {
        // A destructor cannot report; CloseKey is the place to see the failure.
    }
}

bool Registry::OpenKey(std::string_view key, bool create) {
    // Cleared first, so a failed open leaves no key open. Queued writes are dropped here, not
    // stored, so CloseKey has to come before another key is opened.
    key_.clear();
    pending_.clear();
    reason_.clear();
    const std::string full = FullKey(key);
    std::string bytes;
    ReadResult read = ReadRegistryFile(path_, bytes, reason_);
    doc_ = RegistryDocument::Parse(read == ReadResult::Ok ? std::string_view(bytes) : "");
    bytes = std::string();
    if (read == ReadResult::Ok && doc_.HasKey(full)) {
        key_ = full;
        return true;
    }
    // A file that could not be read fails even with `create`; otherwise one that is unreadable or
    // too long could be replaced by a nearly empty one.
    if (!create || read == ReadResult::Failed)
        return false;
    // The key is added to the file as it is under the lock; if another program has made it since
    // the read above, AddKey changes nothing.
    auto stored = StoreLocked(
        path_, [&](RegistryDocument& doc) { doc.AddKey(full); }, reason_);
    if (!stored)
        return false;
    doc_ = std::move(*stored);
    key_ = full;
    return true;
}

// A value whose data could not be parsed also counts as existing, though reading it throws.
bool Registry::ValueExists(std::string_view name) const {
    return !key_.empty() && doc_.Find(key_, name) != nullptr;
}

std::string Registry::ReadString(std::string_view name) const {
    const RegistryValue* v = key_.empty() ? nullptr : doc_.Find(key_, name);
    if (!v)
        return {};
    // Has to come before the test for empty data: an unknown value has no data either and would
    // pass as empty text.
    if (!v->known)
        Fail("Invalid data type for '%s'", name);
    if (v->data.empty())
        return {};
    if (v->type != kRegSz && v->type != kRegExpandSz)
        Fail("Invalid data type for '%s'", name);
    return v->data.substr(0, v->data.find('\0'));
}

std::int32_t Registry::ReadInteger(std::string_view name) const {
    const RegistryValue* v = key_.empty() ? nullptr : doc_.Find(key_, name);
    if (!v)
        Fail("Failed to get data for '%s'", name);
    if (!v->known)
        Fail("Invalid data type for '%s'", name);
    // Length is tested before type, so the message for a text depends on its size: "ab" is 3 bytes
    // with its NUL and gives "Invalid data type", "abcd" is 5 and gives "Failed to get data".
    if (v->data.size() > 4)
        Fail("Failed to get data for '%s'", name);
    // A number needs all four bytes; shorter data is no number.
    if (v->type != kRegDword || v->data.size() != 4)
        Fail("Invalid data type for '%s'", name);
    std::uint32_t n = 0;
    for (int i = 3; i >= 0; --i)
        n = (n << 8) | static_cast<unsigned char>(v->data[i]);
    // Brings back negative numbers: the bytes FF FF FF FF make 0xFFFFFFFF, which reads as -1.
    return static_cast<std::int32_t>(n);
}

void Registry::Write(std::string_view name, RegistryValue value) {
    // Passes on the reason the last OpenKey left, so the error can tell why no key is open.
    if (key_.empty())
        Fail("Failed to set data for '%s'", name, reason_);
    if (value.data.size() > kMaxValueData) {
        // The writes before this one are stored as they would have been one by one.
        Flush();
        Fail("Failed to set data for '%s'", name);
    }
    // The document serves later reads, the queue the next store. Set must come first, since the
    // line after it moves the value away.
    doc_.Set(key_, name, value);
    pending_.push_back({std::string(name), std::move(value)});
}

void Registry::WriteString(std::string_view name, std::string_view text) {
    RegistryValue v;
    v.known = true;
    v.type = kRegSz;
    // The NUL counts towards kMaxValueData, so the longest text that can be written has 1048575
    // bytes.
    v.data = std::string(text) + '\0';
    Write(name, std::move(v));
}

void Registry::WriteInteger(std::string_view name, std::int32_t number) {
    RegistryValue v;
    v.known = true;
    v.type = kRegDword;
    // Unsigned, so that the shifts work on the plain bit pattern: 258 gives 02 01 00 00 and -1
    // gives four bytes FF.
    auto n = static_cast<std::uint32_t>(number);
    for (int i = 0; i < 4; ++i)
        v.data += static_cast<char>((n >> (8 * i)) & 0xFF);
    Write(name, std::move(v));
}

void Registry::Flush() {
    if (pending_.empty())
        return;
    // The queue is emptied before the store is tried, so after a failure the destructor does not
    // try the same writes again.
    std::vector<Pending> pending = std::move(pending_);
    pending_.clear();
    const std::string key = key_;
    auto stored = StoreLocked(
        path_,
        [&](RegistryDocument& doc) {
            // Replayed in the order of writing, so the last write to a name wins.
            for (const auto& p : pending)
                doc.Set(key, p.name, p.value);
        },
        reason_);
    // The queue is stored as a whole or not at all, so the first name in it stands for all of
    // them.
    if (!stored)
        Fail("Failed to set data for '%s'", pending.front().name, reason_);
    doc_ = std::move(*stored);
}

void Registry::CloseKey() {
    // Clears the key when Flush throws as well. It must not happen earlier, because Flush still
    // needs key_ to know where the values go.
    struct ClearKey {
        std::string& key;
        ~ClearKey() { key.clear(); }
    } clear{key_};
    Flush();
}

}  // namespace vellicor
