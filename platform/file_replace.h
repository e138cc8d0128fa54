// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing a file the user named without ever destroying what the name points at.
//
//  - The path is opened as the shell's ">" opens it, so the kernel follows its symlinks with its
//    own checks: a link, FIFO or file another user planted in a shared sticky folder is refused
//    where the system refuses it, and so is a file this user may not write (a read-only file, a
//    read-only file system), before any content is made. The file the links lead to is what
//    gets written, in that file's folder.
//  - Something that is not a regular file (a device, a FIFO, a socket) is opened and written
//    directly; it is never replaced. A FIFO without a reader is an error after a short wait
//    rather than a process blocked for ever.
//  - A regular file with more than one hard link is overwritten in place once the whole new
//    content is ready, so its links stay one file. The same happens when the folder does not
//    allow a new file but the file itself is writable.
//  - Otherwise the content goes to a new file in the same folder that is synced and renamed
//    over the old one; it keeps the old file's mode, its extended attributes (its ACL among
//    them), and its owner and group where the system permits. A new file gets 0666 less the
//    umask.
//  - The stop signals (SIGHUP, SIGINT, SIGQUIT, SIGTERM) are held back in the calling thread
//    while the content is copied in place and cut to its length, and from the moment the new
//    content has a name in the folder until it is renamed, so an interrupt never leaves a
//    half-written file or a stray temporary one; it is delivered right after.
//  - The new content is kept in an unnamed file while it is written, so no temporary file is
//    seen in the folder and a crash leaves nothing behind. It gets a short name, whatever the
//    target's name, only for the moment before the rename. (Where the file system has no
//    unnamed files, the content waits in one elsewhere and is copied beside the target when
//    complete.)
//  - A failure leaves the old file as it was and carries the system's own reason.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace vellicor::platform {

// What failed, as FileReplacement::What() says it.
inline constexpr const char* kCannotCreateFile =
    VELLICOR_TRANSLATE_NOOP("FileReplacement", "Cannot create file");
inline constexpr const char* kCannotWriteFile =
    VELLICOR_TRANSLATE_NOOP("FileReplacement", "Cannot write file");
inline constexpr const char* kNoFifoReader =
    VELLICOR_TRANSLATE_NOOP("FileReplacement", "No program reads from the FIFO");

// For tests: the moments at which a stop would leave a half-made file behind, and the one at
// which a link planted in a shared folder would meet only the program's own check.
enum class ReplaceMoment {
    NothingFound,    // the path led to nothing; its links are about to be followed by name
    InPlaceWritten,  // in place: the new content written over the old, not yet cut to its length
    TemporaryNamed,  // the new content named beside the target, not yet renamed over it
};
// Calls `hook` (nullptr: nothing) at each of those moments, in the thread that saves.
void SetReplaceMomentHook(void (*hook)(ReplaceMoment));

class FileReplacement {
  public:
    // Nothing is touched until Open. A new file gets `newFileMode` less the umask.
    explicit FileReplacement(std::string path, unsigned newFileMode = 0666);
    // Without a successful Commit the old file is left as it was and the new content goes.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Decides how the file is written and opens what the content goes to.
    bool Open();
    // Appends to the new content.
    bool Write(std::string_view data);
    // Puts the new content in place.
    bool Commit();

    // "Cannot create file "PATH": REASON" or "Cannot write file "PATH": REASON".
    const std::string& Error() const { return error_; }
    // Its parts: kCannotCreateFile, kCannotWriteFile or kNoFifoReader, the path as given, and
    // the system's reason.
    const std::string& What() const { return what_; }
    const std::string& Path() const { return path_; }
    const std::string& Reason() const { return reason_; }
    // A temporary file that can be seen in the folder until Commit; empty when there is none.
    const std::string& VisibleTemporary() const { return visibleTemporary_; }

  private:
    enum class Mode { None, Replace, InPlace, Direct };

    bool Fail(const char* what, int code);
    bool OpenDirect(const std::string& path, bool fifo);
    bool OpenFound(int fd, bool& again);
    bool CopyAttributes(int to);
    bool OpenStagingBeside(int& code);
    bool OpenStagingElsewhere(int& code);
    bool CommitReplace();
    bool CommitInPlace();
    void CloseAll();

    std::string path_;
    std::string target_;  // the path with its symlinks followed
    std::string folder_;  // the target's folder, ending in "/" (or empty for the current one)
    Mode mode_ = Mode::None;
    bool existed_ = false;
    unsigned newFileMode_;
    unsigned modeBits_ = 0;
    unsigned owner_ = 0;
    unsigned group_ = 0;
    bool pipe_ = false;          // writes may meet a closed reader (FIFO, socket)
    int fd_ = -1;                // where the content goes
    int targetFd_ = -1;          // the existing target, opened while checking it can be written
    bool unnamed_ = false;       // fd_ is an unnamed file in the target's folder
    bool copyAtCommit_ = false;  // fd_ is elsewhere; the content is copied beside the target
    std::uint64_t written_ = 0;  // bytes written to fd_
    std::uint64_t writebackFrom_ = 0;  // where the next early write-back starts
    std::string visibleTemporary_;
    bool committed_ = false;
    std::string error_;
    std::string what_;
    std::string reason_;
};

// Writes `content` to `path` through a FileReplacement. On failure `error` holds the message.
bool ReplaceFileContents(const std::string& path, std::string_view content, std::string& error,
                         unsigned newFileMode = 0666);

}  // namespace vellicor::platform
