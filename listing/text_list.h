// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A list of texts kept in one block of memory, sortable case-insensitively by the locale collation
// (platform::CollationKey), texts that collate equal by their bytes. A folder's file entries live
// here while the folder is open, without an allocation per entry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellicor {

class TextList {
  public:
    void Add(std::string_view first, std::string_view second = {});
    std::size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    std::string_view operator[](std::size_t i) const {
        return std::string_view(arena_).substr(spans_[i].offset, spans_[i].length);
    }
    // Case-insensitive by the locale's collation; texts that collate equal by their bytes.
    void Sort();
    // The order Sort() would give, as indexes into the list.
    std::vector<std::uint32_t> SortedOrder() const;
    // Puts the texts in the given order (a permutation of the indexes).
    void Reorder(const std::vector<std::uint32_t>& order);
    std::vector<std::string_view> Views() const;

  private:
    struct Span {
        std::size_t offset;
        std::size_t length;
    };
    std::string arena_;
    std::vector<Span> spans_;
};

}  // namespace vellicor
