// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Content digests of listed files. The platform reads the files (regular files only, the open
// never waits, large sequential reads); the digest itself comes from the layer that makes it
// (hash/), handed in as a factory, so this layer links no digest library.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vellicor::platform {

// One running digest; one per thread.
class Digester {
  public:
    virtual ~Digester() = default;
    virtual void Reset() = 0;
    virtual void Update(const void* data, std::size_t size) = 0;
    // The digest in lower-case hex; Reset before the next use.
    virtual std::string HexDigest() = 0;
};

// Makes a digester for each thread that hashes; may throw std::runtime_error when the digest
// cannot be made (a library missing), which callers check before a run.
using DigesterFactory = std::function<std::unique_ptr<Digester>()>;

// The outcome for one file: its digest, or the reason it has none.
struct FileDigest {
    bool ok = false;
    std::string hex;
    std::string error;  // the system's reason, or kNotRegularFile
};

// What one thread needs to hash files one after another.
struct DigestWorker {
    std::unique_ptr<Digester> digester;
    std::vector<unsigned char> buffer;

    explicit DigestWorker(const DigesterFactory& make);
    // Regular file `name` of the folder open as `folderFd` (AT_FDCWD: a path), links followed,
    // read once from start to end.
    FileDigest Digest(int folderFd, const char* name);
};

// A digest asked for as the walk meets a file and taken when the file is listed: made meanwhile
// on a reading thread, or by the taker when no thread has begun it.
class PendingDigest {
  public:
    virtual ~PendingDigest() = default;
    virtual FileDigest Take() = 0;
};

}  // namespace vellicor::platform
