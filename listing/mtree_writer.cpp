// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing/mtree_writer.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "listing/entry_stream.h"

namespace vellicor {
namespace format_text {

// Writes the listing as mtree lines. The public calls of MtreeWriter go to a HeldEntries, which is
// handed the same object as its EntryStream; BeginFolder, File and EndFolder turn entries into
// text. They share line_, which is filled piece by piece and sent to the sink by Flush, and
// depth_, which gives a closing ".." its indent. Begin has to come first, since it creates held_
// and writes the header.
void AppendMtreeName(std::string& out, std::string_view name) {
    for (const char ch : name) {
        // Where char is signed, a byte from 0x80 up would be negative, and the range test and the
        // shifts below would go wrong.
        const auto c = static_cast<unsigned char>(ch);
        const bool plain =
            c > 0x20 && c < 0x7F && c != '#' && c != '\\' && c != '*' && c != '?' && c != '[';
        if (plain) {
            out += ch;
            continue;
        }
        // Three octal digits, with leading zeros kept: a blank (32) becomes "\040", the byte 0xC3
        // (195) becomes "\303".
        out += '\\';
        out += static_cast<char>('0' + (c >> 6));
        out += static_cast<char>('0' + ((c >> 3) & 7));
        out += static_cast<char>('0' + (c & 7));
    }
}

}  // namespace format_text

namespace {

const char* TypeWord(std::uint32_t mode) {
    switch (mode & S_IFMT) {
        case S_IFDIR:
            return "dir";
        case S_IFLNK:
            return "link";
        case S_IFIFO:
            return "fifo";
        case S_IFSOCK:
            return "socket";
        case S_IFCHR:
            return "char";
        case S_IFBLK:
            return "block";
        default:
            break;
    }
    // Regular files and type bits not named above both end here.
    return "file";
}

// The entries as nested mtree lines: a folder's line makes it the current folder, ".." climbs
// back. Folders keep no size or time: both change whenever an entry is added or removed, which
// the entries' own lines already tell.
class MtreeWriter final : public ListingWriter, private EntryStream {
  public:
    explicit MtreeWriter(LineSink& sink) : sink_(sink) { line_.reserve(256); }

    // Mode, size and write time come from an entry's record; the methods below still allow for an
    // entry without one.
    bool WantsRecords() const override { return true; }

    void Begin(const RunOptions& options, RunState&, bool, std::int64_t madeSeconds) override {
        held_.emplace(static_cast<EntryStream&>(*this), options);
        // mtree's keywords for the digests it knows; an XXH128 digest has none (the run's
        // checks refuse the pair), so it is left out rather than misnamed.
        const char* hash = options.HashWord();
        digestKey_ = hash == nullptr                      ? nullptr
                     : std::string_view(hash) == "sha256" ? " sha256digest="
                     : std::string_view(hash) == "md5"    ? " md5digest="
                                                          : nullptr;
        Put("#mtree v2.0");
        // The folder as an absolute path, so a later check finds it from any working folder.
        std::error_code error;
        // The error_code form reports a failure instead of throwing; the folder is then written as
        // it was given.
        std::filesystem::path tree = std::filesystem::absolute(options.Folder(), error);
        if (error)
            tree = options.Folder();
        std::string treeText = tree.lexically_normal().string();
        // Normalizing "/a/b/." leaves "/a/b/", so one closing slash is cut, but the root "/" stays
        // whole.
        if (treeText.size() > 1 && treeText.back() == '/')
            treeText.pop_back();
        line_ = "#\t   tree: ";
        // Escaping matters even in a comment line: a line break in a folder's name would otherwise
        // end the comment and start a line of its own.
        format_text::AppendMtreeName(line_, treeText);
        Flush();
        line_ = "#\t   date: ";
        times_.AppendIso(line_, madeSeconds);
        Flush();
        Put("#\t  maker: Vellicor " VELLICOR_VERSION_TEXT);
        Put("");
        // Sets the default type, so File names a type only for entries that are not regular files,
        // and each folder line has to say type=dir.
        Put("/set type=file");
    }
    void Walking(FolderTimes& times) override { held_->Walking(times); }
    void OpenFolder(const ListedEntry& folder, const FolderPlace& place) override {
        held_->OpenFolder(folder, place);
    }
    void FolderWanted(int depth) override { held_->FolderWanted(depth); }
    void ListFile(const ListedEntry& file) override { held_->ListFile(file); }
    void CloseFolder(const FolderInfo* info, bool kept) override { held_->CloseFolder(info, kept); }

    void End(bool stopped) override {
        // When no folder was begun, the manifest still gets a line for its root.
        if (!treeSeen_)
            Put(". type=dir");
        if (stopped)
            Put("# stopped by the user: the entries above are all that was read");
    }

  private:
    void BeginFolder(const ListedEntry& folder) override {
        treeSeen_ = true;
        depth_ = folder.depth;
        if (folder.depth == 0) {
            line_ = ".";
        } else {
            Put("");
            // Indent replaces what line_ holds, so it has to run before the name is appended.
            Indent(folder.depth);
            format_text::AppendMtreeName(line_, folder.name);
        }
        line_ += " type=dir";
        if (folder.record && folder.record->inode.Has(platform::InodeFacts::Mode))
            Mode(folder.record->inode.mode);
        Flush();
    }

    void File(const ListedEntry& file) override {
        Indent(file.depth);
        format_text::AppendMtreeName(line_, file.name);
        const EntryRecord* r = file.record;
        if (r && r->inode.Has(platform::InodeFacts::Mode)) {
            const std::uint32_t mode = r->inode.mode;
            if ((mode & S_IFMT) != S_IFREG) {
                line_ += " type=";
                line_ += TypeWord(mode);
            }
            // Size is written for regular files only. It and the time sit inside the mode test, so
            // a file whose mode is not known gets neither.
            if ((mode & S_IFMT) == S_IFREG && r->inode.Has(platform::InodeFacts::Bytes)) {
                line_ += " size=";
                format_text::AppendDecimal(line_, r->inode.bytes);
            }
            if (r->timesKnown) {
                line_ += " time=";
                format_text::AppendDecimal(line_, r->write.seconds);
                line_ += '.';
                // Filled from the last digit back, so leading zeros stay: 5000000 nanoseconds
                // become "005000000". Without them the fraction would read as a different time.
                char nanos[10];
                std::uint32_t n = r->write.nanos;
                for (int i = 8; i >= 0; --i) {
                    nanos[i] = static_cast<char>('0' + n % 10);
                    n /= 10;
                }
                line_.append(nanos, 9);
            }
            Mode(mode);
        }
        if (digestKey_ && !file.digest.empty()) {
            line_ += digestKey_;
            line_ += file.digest;
        }
        Flush();
    }

    // The ".." takes the indent of the folder being closed; the decrement then leaves the parent's
    // depth for its own "..". A folder at depth 2 closes after 8 blanks and leaves 1.
    void EndFolder(const FolderInfo*) override {
        Indent(depth_--);
        line_ += "..";
        Flush();
    }

    void Mode(std::uint32_t mode) {
        line_ += " mode=";
        // The mask drops the type bits, and four octal digits are written: 0100644 gives "0644".
        const std::uint32_t bits = mode & 07777;
        for (int shift = 9; shift >= 0; shift -= 3)
            line_ += static_cast<char>('0' + ((bits >> shift) & 7));
    }

    void Indent(int depth) { line_.assign(4 * static_cast<std::size_t>(depth), ' '); }

    void Flush() {
        sink_.WriteLine(line_);
        line_.clear();
    }
    // Overwrites line_, so a line being built has to be flushed first.
    void Put(std::string_view line) {
        line_.assign(line);
        Flush();
    }

    // Held by reference, so the sink has to outlive the writer.
    LineSink& sink_;
    std::string line_;
    format_text::LocalTimes times_;
    // Empty until Begin; the forwarding calls use it without a test.
    std::optional<HeldEntries> held_;
    // The keyword with its leading blank and "=", or null when no digest is to be written.
    const char* digestKey_ = nullptr;
    bool treeSeen_ = false;
    int depth_ = 0;  // of the folder begun last and not ended
};

}  // namespace

std::unique_ptr<ListingWriter> MakeMtreeWriter(LineSink& sink) {
    return std::make_unique<MtreeWriter>(sink);
}

}  // namespace vellicor
