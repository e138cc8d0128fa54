// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The current user's registry, kept as one REGEDIT4 text file.
//
// The whole file is parsed into sections ("[HKEY_CURRENT_USER\...]") and values; every line is kept
// as read, so sections, values, comments and lines this code does not understand are written back
// unchanged. Writes are collected and applied in one locked read-modify-write: the lock file beside
// the registry file is locked, the file is read again, only the values written here are replaced
// or added, the result goes to a temporary file in the same folder which is synced and renamed
// over the old one. Two programs saving at once therefore keep each other's values, and a crash
// leaves the old or the new file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_store.h"

namespace vellicor {

// Value types as the registry numbers them.
enum RegistryType : std::uint32_t {
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
};

// The largest data of one value that is read or written (1 MiB); a longer value counts as one of
// an unknown kind.
inline constexpr std::size_t kMaxValueData = 1u << 20;
// The largest registry file that is read; a longer one is not touched. Parsed, a file takes
// several times its size in memory, so the bound stays well below what a desktop can spare.
inline constexpr std::size_t kMaxRegistryFile = 4u << 20;

// One value as parsed from the file.
struct RegistryValue {
    bool known = false;      // false: the data could not be parsed (or is too long)
    std::uint32_t type = 0;  // RegistryType or any other number from hex(N):
    std::string data;        // the raw data bytes (a text includes its closing NUL)
};

// The parsed file. Exposed for tests and tools; the store uses Registry below.
class RegistryDocument {
  public:
    RegistryDocument();
    ~RegistryDocument();
    RegistryDocument(const RegistryDocument&);
    RegistryDocument& operator=(const RegistryDocument&);

    // Parses any bytes; never fails. Lines that are not understood are kept as they are.
    static RegistryDocument Parse(std::string_view bytes);
    // The file's text: every line as read, changed values in the standard notation.
    std::string Serialize() const;

    // Key paths are full ("HKEY_CURRENT_USER\Software\..."); names and keys compare without
    // regard to ASCII case. The last definition of a value wins, as when importing the file.
    bool HasKey(std::string_view key) const;
    void AddKey(std::string_view key);
    const RegistryValue* Find(std::string_view key, std::string_view name) const;
    // Replaces the value's last definition in place or adds it at the end of the key's section
    // (the section is made when missing).
    void Set(std::string_view key, std::string_view name, const RegistryValue& value);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The standard notation of one known value, one line (hex data may continue on more lines, each
// but the last ending in a backslash), without line breaks: e.g. "Name"=dword:00000001. Texts
// holding a line break or a NUL are written as hex(1): so that the value stays one entry.
std::vector<std::string> FormatRegistryValue(std::string_view name, const RegistryValue& value);

// A registry object over the file at `path`, rooted at HKEY_CURRENT_USER. Reads come from the file
// as read when the key is opened plus this object's own writes; writes are stored when the key is
// closed (CloseKey or the destructor).
class Registry {
  public:
    explicit Registry(std::string path);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Opens a key relative to the root ("Software\Brackmoor\Vellicor"). With `create` a missing
    // folder, file or section is made at once. Reports success; nothing is thrown.
    bool OpenKey(std::string_view key, bool create);
    bool ValueExists(std::string_view name) const;

    // A missing or empty value reads as empty text; a non-empty value of another type than
    // REG_SZ or REG_EXPAND_SZ is "Invalid data type for '%s'". The text ends at its first NUL.
    std::string ReadString(std::string_view name) const;
    // REG_DWORD of four bytes only: a missing value or longer data is "Failed to get data for
    // '%s'", any other type "Invalid data type for '%s'".
    std::int32_t ReadInteger(std::string_view name) const;
    bool ReadBool(std::string_view name) const { return ReadInteger(name) != 0; }

    // "Failed to set data for '%s'" when no key is open or the text is too long; a write that
    // cannot be stored raises it at CloseKey with the name of the first value not stored.
    void WriteString(std::string_view name, std::string_view text);
    void WriteInteger(std::string_view name, std::int32_t number);
    void WriteBool(std::string_view name, bool flag) { WriteInteger(name, flag ? 1 : 0); }

    // Stores the pending writes and closes the key. Throws RegistryError when they cannot be
    // stored; they are dropped then.
    void CloseKey();

  private:
    void Write(std::string_view name, RegistryValue value);
    void Flush();

    std::string path_;
    std::string key_;  // full path of the open key, empty when none is open
    // Why the file could not be written the last time (the system's reason), for the error.
    std::string reason_;
    RegistryDocument doc_;
    struct Pending {
        std::string name;
        RegistryValue value;
    };
    std::vector<Pending> pending_;
};

}  // namespace vellicor
