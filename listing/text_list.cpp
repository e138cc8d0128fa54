// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing/text_list.h"

#include <algorithm>

#include "platform/text.h"

namespace vellicor {

// Keeps texts back to back in arena_ and records each as an offset and length in spans_, so
// sorting moves spans and never the text. SortedOrder builds a key for each text in a separate
// buffer and sorts indexes by it; Reorder applies them, and Sort joins the two. An Add may
// reallocate arena_, so views obtained earlier must not be used after it.
void TextList::Add(std::string_view first, std::string_view second) {
    std::size_t offset = arena_.size();
    arena_.append(first);
    arena_.append(second);
    spans_.push_back({offset, first.size() + second.size()});
}

std::vector<std::string_view> TextList::Views() const {
    std::vector<std::string_view> views;
    views.reserve(spans_.size());
    for (std::size_t i = 0; i < spans_.size(); ++i)
        views.push_back((*this)[i]);
    return views;
}

void TextList::Sort() {
    if (spans_.size() < 2)
        return;
    Reorder(SortedOrder());
}

void TextList::Reorder(const std::vector<std::uint32_t>& order) {
    std::vector<Span> sorted;
    sorted.reserve(spans_.size());
    for (std::uint32_t index : order)
        sorted.push_back(spans_[index]);
    // Offsets still point into the unchanged arena_, so views taken before the reorder keep their
    // text; only the indexes change meaning.
    spans_ = std::move(sorted);
}

std::vector<std::uint32_t> TextList::SortedOrder() const {
    // Gives an empty order for no texts and {0} for one.
    if (spans_.size() < 2)
        return std::vector<std::uint32_t>(spans_.size(), 0);
    // The keys: where the collation is the byte order of the lower-cased texts, the lower-cased
    // texts themselves; otherwise the locale's transformed keys.
    std::string keys;
    std::vector<Span> keySpans;
    keySpans.reserve(spans_.size());
    const bool byteOrder = platform::CollationIsByteOrder();
    if (byteOrder)
        keys.reserve(arena_.size());
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        std::string_view text = (*this)[i];
        std::size_t offset = keys.size();
        // Decided per text: a single byte of 0x80 or above sends that text to CollationKey, while
        // its ASCII neighbours keep the cheap lower-casing.
        bool ascii = byteOrder;
        if (ascii) {
            for (char c : text) {
                if (static_cast<unsigned char>(c) >= 0x80) {
                    ascii = false;
                    break;
                }
            }
        }
        if (ascii) {
            keys.resize(offset + text.size());
            char* out = keys.data() + offset;
            for (char c : text) {
                auto b = static_cast<unsigned char>(c);
                *out++ = (b >= 'A' && b <= 'Z') ? static_cast<char>(b + 32) : c;
            }
        } else {
            keys += platform::CollationKey(text);
        }
        // An offset, not a pointer, because keys can move as it grows.
        keySpans.push_back({offset, keys.size() - offset});
    }
    // The first eight key bytes, big-endian in an integer, decide most comparisons.
    struct Item {
        std::uint64_t head;
        std::uint32_t index;
    };
    const std::string_view keyView(keys);
    std::vector<Item> order(spans_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        std::uint64_t head = 0;
        std::string_view key = keyView.substr(keySpans[i].offset, keySpans[i].length);
        // Keys shorter than eight bytes are padded with zeros: "ab" becomes 0x6162000000000000,
        // below "b" at 0x6200000000000000, as in a byte comparison.
        for (std::size_t b = 0; b < 8; ++b) {
            head <<= 8;
            if (b < key.size())
                head |= static_cast<unsigned char>(key[b]);
        }
        order[i] = {head, i};
    }
    std::sort(order.begin(), order.end(), [&](const Item& a, const Item& b) {
        if (a.head != b.head)
            return a.head < b.head;
        // Equal heads prove only that the first eight bytes agree after padding, so the full keys
        // are compared.
        std::string_view ka = keyView.substr(keySpans[a.index].offset, keySpans[a.index].length);
        std::string_view kb = keyView.substr(keySpans[b.index].offset, keySpans[b.index].length);
        int c = ka.compare(kb);
        if (c != 0)
            return c < 0;
        // "A.txt" and "a.txt" share the key "a.txt" in byte order; their own bytes then put
        // "A.txt" first.
        return (*this)[a.index] < (*this)[b.index];
    });
    std::vector<std::uint32_t> indexes;
    indexes.reserve(order.size());
    for (const Item& item : order)
        indexes.push_back(item.index);
    return indexes;
}

}  // namespace vellicor
