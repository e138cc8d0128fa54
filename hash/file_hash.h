// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File content hashes: SHA-256 and MD5 through OpenSSL's libcrypto (loaded when first asked),
// XXH128 through libxxhash.
// Only regular files are ever read: a FIFO, a device or a socket is refused before anything
// could wait on it or read without end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_digest.h"

namespace vellicor::hash {

enum class HashKind { Sha256, Md5, Xxh128 };

struct HashKindInfo {
    HashKind kind;
    const char* word;          // vellicor-cli's --hash value
    std::size_t digestLength;  // bytes
};

inline constexpr HashKindInfo kHashKinds[] = {
    {HashKind::Sha256, "sha256", 32},
    {HashKind::Md5, "md5", 16},
    {HashKind::Xxh128, "xxh128", 16},
};

const HashKindInfo& InfoOf(HashKind kind);
std::optional<HashKind> HashKindFromWord(std::string_view word);

// One running digest; Reset starts it again.
class Hasher {
  public:
    virtual ~Hasher() = default;
    virtual void Reset() = 0;
    virtual void Update(const void* data, std::size_t size) = 0;
    // The digest in lower-case hex, as sha256sum, md5sum and `xxhsum -H2` print it. Reset
    // before the next use.
    virtual std::string HexDigest() = 0;
};

// Why hashes of `kind` cannot be made here (libcrypto, loaded at run time, is missing), or
// empty when they can.
std::string Unavailable(HashKind kind);
// Throws std::runtime_error with that reason when they cannot.
std::unique_ptr<Hasher> MakeHasher(HashKind kind);

// Digesters of `kind` for the listing's digest column (the platform reads the files, on its
// reading threads); each call makes one, throwing as MakeHasher does.
platform::DigesterFactory ListingDigests(HashKind kind);

// The outcome of hashing one file.
struct FileHash {
    bool ok = false;
    std::string hex;          // the digest, when ok
    std::uint64_t bytes = 0;  // bytes read
    std::string error;        // the system's reason, or platform::kNotRegularFile
};

// Hashes files one after another with one buffer and one hasher per kind: one per thread.
class FileHasher {
  public:
    explicit FileHasher(HashKind kind, std::size_t blockSize = std::size_t{1} << 20);
    // The whole content of the regular file at `path` (symbolic links followed), or its first
    // `limit` bytes. The open never waits and anything but a regular file is refused.
    FileHash Hash(const std::string& path, std::uint64_t limit = UINT64_MAX);

  private:
    std::unique_ptr<Hasher> hasher_;
    std::vector<unsigned char> buffer_;
};

}  // namespace vellicor::hash
