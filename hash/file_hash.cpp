// SPDX-License-Identifier: GPL-3.0-or-later
#include "hash/file_hash.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/file_read.h"

namespace vellicor::hash {
namespace {

// Turns file contents into lower-case hex digests. MakeHasher picks one of two Hasher classes, one
// running on OpenSSL functions looked up at run time and one on libxxhash. FileHasher feeds that
// hasher block by block from a file it opens itself, while ListingDigests wraps the same hashers
// for a caller that brings its own bytes. The OpenSSL function table is the only state shared
// between hashers. Each hasher has its own context and must be reset between digests.
std::string Hex(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}

// libcrypto's digest functions, from the library loaded on first use (dlopen): it is large, and
// a program start that hashes nothing should not pay for loading it.
struct LibCrypto {
    // The pointer types come from OpenSSL's own declarations, so calls through them are checked
    // like direct calls, though the functions are found by name at run time.
    decltype(&EVP_MD_fetch) md_fetch = nullptr;
    decltype(&EVP_MD_free) md_free = nullptr;
    decltype(&EVP_MD_CTX_new) ctx_new = nullptr;
    decltype(&EVP_MD_CTX_free) ctx_free = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;
    bool ok = false;
    std::string failure;  // the loader's reason when it is not ok

    LibCrypto() {
        // RTLD_NOW resolves every symbol during the load, so an unusable library fails here with a
        // reason and not later in the middle of a digest.
        void* handle = ::dlopen(VELLICOR_LIBCRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = ::dlerror();
            failure = reason ? reason : "the library could not be loaded";
            return;
        }
        // The chain stops at the first function not found, leaving the later pointers null;
        // nothing may be called through this table unless `ok` is true.
        ok = Bind(handle, md_fetch, "EVP_MD_fetch") && Bind(handle, md_free, "EVP_MD_free") &&
             Bind(handle, ctx_new, "EVP_MD_CTX_new") && Bind(handle, ctx_free, "EVP_MD_CTX_free") &&
             Bind(handle, init, "EVP_DigestInit_ex") && Bind(handle, update, "EVP_DigestUpdate") &&
             Bind(handle, final, "EVP_DigestFinal_ex");
        if (!ok)
            failure = "a function is missing from " VELLICOR_LIBCRYPTO_SONAME;
    }
    template <class F>
    static bool Bind(void* handle, F& function, const char* name) {
        function = reinterpret_cast<F>(::dlsym(handle, name));
        return function != nullptr;
    }
};

// Loaded once per process (thread-safe), never unloaded.
const LibCrypto& Crypto() {
    // A failed load is kept as well: later calls see the same `failure` and do not try again.
    static const LibCrypto library;
    return library;
}

// SHA-256 and MD5: OpenSSL picks the processor's fastest code (SHA extensions, AVX2).
class EvpHasher final : public Hasher {
  public:
    explicit EvpHasher(const char* name) : c_(Crypto()) {
        if (!c_.ok)
            throw std::runtime_error(c_.failure);
        md_ = c_.md_fetch(nullptr, name, nullptr);
        ctx_ = c_.ctx_new();
        // A constructor that throws gets no destructor call, so both objects are freed by hand.
        // Either may be null here, which OpenSSL's free functions accept.
        if (!md_ || !ctx_) {
            c_.ctx_free(ctx_);
            c_.md_free(md_);
            throw std::runtime_error(std::string("The ") + name + " digest is not available");
        }
        Reset();
    }
    ~EvpHasher() override {
        c_.ctx_free(ctx_);
        c_.md_free(md_);
    }
    EvpHasher(const EvpHasher&) = delete;
    EvpHasher& operator=(const EvpHasher&) = delete;

    void Reset() override { c_.init(ctx_, md_, nullptr); }
    void Update(const void* data, std::size_t size) override { c_.update(ctx_, data, size); }
    std::string HexDigest() override {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // Finalizing ends the context's run, hence the Reset before the next use. `length` is the
        // digest's real size: 32 bytes for SHA-256, which Hex turns into 64 characters.
        c_.final(ctx_, digest, &length);
        return Hex(digest, length);
    }

  private:
    const LibCrypto& c_;
    EVP_MD* md_ = nullptr;
    EVP_MD_CTX* ctx_ = nullptr;
};

class Xxh128Hasher final : public Hasher {
  public:
    Xxh128Hasher() : state_(XXH3_createState()) {
        if (!state_)
            throw std::bad_alloc();
        Reset();
    }
    ~Xxh128Hasher() override { XXH3_freeState(state_); }
    Xxh128Hasher(const Xxh128Hasher&) = delete;
    Xxh128Hasher& operator=(const Xxh128Hasher&) = delete;

    void Reset() override { XXH3_128bits_reset(state_); }
    void Update(const void* data, std::size_t size) override {
        XXH3_128bits_update(state_, data, size);
    }
    std::string HexDigest() override {
        // The canonical form is big-endian, as xxhsum prints it.
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_));
        return Hex(canonical.digest, sizeof canonical.digest);
    }

  private:
    XXH3_state_t* state_;
};

}  // namespace

const HashKindInfo& InfoOf(HashKind kind) {
    for (const HashKindInfo& info : kHashKinds)
        if (info.kind == kind)
            return info;
    // Reached only for a value with no row in the table; the first row stands in, so the returned
    // reference is always valid.
    return kHashKinds[0];
}

// The match is exact and case-sensitive: "md5" gives Md5, "MD5" gives nothing.
std::optional<HashKind> HashKindFromWord(std::string_view word) {
    for (const HashKindInfo& info : kHashKinds)
        if (word == info.word)
            return info.kind;
    return std::nullopt;
}

// Asking about SHA-256 or MD5 loads libcrypto if nothing has yet; XXH128 returns before touching
// it.
std::string Unavailable(HashKind kind) {
    if (kind == HashKind::Xxh128)
        return {};
    const LibCrypto& c = Crypto();
    return c.ok ? std::string() : "Cannot load " VELLICOR_LIBCRYPTO_SONAME ": " + c.failure;
}

std::unique_ptr<Hasher> MakeHasher(HashKind kind) {
    switch (kind) {
        case HashKind::Sha256:
            return std::make_unique<EvpHasher>("SHA256");
        case HashKind::Md5:
            return std::make_unique<EvpHasher>("MD5");
        case HashKind::Xxh128:
            return std::make_unique<Xxh128Hasher>();
    }
    return nullptr;
}

namespace {

// Adapts a Hasher, which it owns, to the platform's Digester interface by forwarding each call.
class ListingDigester final : public platform::Digester {
  public:
    explicit ListingDigester(std::unique_ptr<Hasher> hasher) : hasher_(std::move(hasher)) {}
    void Reset() override { hasher_->Reset(); }
    void Update(const void* data, std::size_t size) override { hasher_->Update(data, size); }
    std::string HexDigest() override { return hasher_->HexDigest(); }

  private:
    std::unique_ptr<Hasher> hasher_;
};

}  // namespace

platform::DigesterFactory ListingDigests(HashKind kind) {
    // The hasher is made when the factory is called, so a missing library throws there and not in
    // ListingDigests.
    return [kind] { return std::make_unique<ListingDigester>(MakeHasher(kind)); };
}

// The buffer is allocated once and reused for every file. `blockSize` must not be 0, since a read
// of zero bytes looks like the end of the file.
FileHasher::FileHasher(HashKind kind, std::size_t blockSize)
    : hasher_(MakeHasher(kind)), buffer_(blockSize) {}

FileHash FileHasher::Hash(const std::string& path, std::uint64_t limit) {
    FileHash result;
    const int fd = platform::OpenRegularFile(path, result.error);
    if (fd < 0)
        return result;
    // The file is read once, front to back: the kernel may read ahead further and drop the
    // pages behind.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Resetting before each file, not after, also clears what a previous file left behind when its
    // read failed halfway.
    hasher_->Reset();
    for (;;) {
        // Cannot wrap below zero, as no read asks for more than `left`. With a limit of 4096 and a
        // read that returns 1000 bytes, the next one asks for 3096.
        const std::uint64_t left = limit - result.bytes;
        if (left == 0)
            break;
        const std::size_t want =
            left < buffer_.size() ? static_cast<std::size_t>(left) : buffer_.size();
        const ssize_t n = ::read(fd, buffer_.data(), want);
        // A signal interrupted the read before any data came; the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // The reason is taken before close, which may change errno. `ok` stays false and `hex`
            // empty, while `bytes` keeps the count read so far.
            result.error = std::strerror(errno);
            ::close(fd);
            return result;
        }
        // End of file before the limit is no error: the digest covers what was there, and an empty
        // file gets the digest of no bytes.
        if (n == 0)
            break;
        hasher_->Update(buffer_.data(), static_cast<std::size_t>(n));
        result.bytes += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    result.hex = hasher_->HexDigest();
    result.ok = true;
    return result;
}

}  // namespace vellicor::hash
