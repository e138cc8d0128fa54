// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/result_list.h"

#include <algorithm>
#include <stdexcept>

namespace vellicor {

namespace {
// Room for a few thousand lines; a longer line gets a block of its own size.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
}  // namespace

void ResultList::Clear() {
    lines_.clear();
    blocks_.clear();
    firstBlock_ = 0;
    heldBytes_ = 0;
    liveBytes_ = 0;
    flushed_ = 0;
}

void ResultList::Store(Entry& entry, std::string_view prefix, std::string_view body) {
    CompactIfWasteful();
    const std::size_t size = prefix.size() + body.size();
    // (The last block is never freed while it is last, so it always has its memory.)
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < size) {
        Block block;
        block.capacity = std::max(kBlockBytes, size);
        block.data = std::make_unique_for_overwrite<char[]>(block.capacity);
        heldBytes_ += block.capacity;
        blocks_.push_back(std::move(block));
    }
    Block& block = blocks_.back();
    char* at = block.data.get() + block.used;
    std::copy(prefix.begin(), prefix.end(), at);
    std::copy(body.begin(), body.end(), at + prefix.size());
    entry.block = static_cast<std::uint32_t>(firstBlock_ + blocks_.size() - 1);
    entry.offset = static_cast<std::uint32_t>(block.used);
    entry.length = static_cast<std::uint32_t>(size);
    entry.prefixLength = static_cast<std::uint32_t>(prefix.size());
    block.used += size;
    block.live += size;
    liveBytes_ += size;
}

void ResultList::Drop(const Entry& entry) {
    if (entry.length == 0)
        return;
    Block& block = BlockOf(entry);
    block.live -= entry.length;
    liveBytes_ -= entry.length;
    // A block nothing uses any more goes, unless new lines still go into it.
    if (block.live == 0 && &block != &blocks_.back()) {
        heldBytes_ -= block.capacity;
        block.data.reset();
    }
    while (blocks_.size() > 1 && !blocks_.front().data) {
        blocks_.pop_front();
        ++firstBlock_;
    }
}

// Space of lines written out or replaced in blocks still in use is reclaimed once it outweighs
// the live text; the copy costs no more than the text stored since the last one.
void ResultList::CompactIfWasteful() {
    const std::size_t waste = heldBytes_ - liveBytes_;
    if (waste < 4 * kBlockBytes || waste < liveBytes_)
        return;
    std::deque<Block> old = std::move(blocks_);
    const std::uint32_t oldFirst = firstBlock_;
    blocks_.clear();
    firstBlock_ = oldFirst + static_cast<std::uint32_t>(old.size());
    heldBytes_ = 0;
    liveBytes_ = 0;
    for (Entry& entry : lines_) {
        if (entry.length == 0)
            continue;
        const Block& from = old[entry.block - oldFirst];
        const std::string_view text(from.data.get() + entry.offset, entry.length);
        const std::uint32_t prefixLength = entry.prefixLength;
        Store(entry, text.substr(0, prefixLength), text.substr(prefixLength));
    }
}

void ResultList::AddListing(std::string_view prefix, std::string_view body) {
    Entry entry;
    Store(entry, prefix, body);
    lines_.push_back(entry);
}

std::size_t ResultList::AddSlot() {
    Entry entry;
    entry.slot = true;
    lines_.push_back(entry);
    return Count() - 1;
}

void ResultList::FillSlot(std::size_t index, std::string_view prefix, std::string_view body) {
    Drop(At(index));
    At(index).length = 0;  // a compaction in Store must not copy the old text
    Entry& entry = At(index);
    Store(entry, prefix, body);
    entry.slot = false;
}

void ResultList::Erase(std::size_t begin, std::size_t end) {
    if (begin < flushed_)
        throw std::logic_error("ResultList: lines already written");
    if (end > Count())
        end = Count();
    if (begin >= end)
        return;
    auto first = lines_.begin() + static_cast<std::ptrdiff_t>(begin - flushed_);
    auto last = lines_.begin() + static_cast<std::ptrdiff_t>(end - flushed_);
    for (auto it = first; it != last; ++it)
        Drop(*it);
    lines_.erase(first, last);
}

std::string_view ResultList::LineView(std::size_t index) const {
    const Entry& entry = At(index);
    // An empty line (or an open slot) has no block; its view still points at something, since
    // writers hand the pointer to the C library.
    if (entry.length == 0)
        return std::string_view("", 0);
    return std::string_view(BlockOf(entry).data.get() + entry.offset, entry.length);
}

std::string_view ResultList::Prefix(std::size_t index) const {
    return LineView(index).substr(0, At(index).prefixLength);
}

char* ResultList::MutablePrefix(std::size_t index) {
    const Entry& entry = At(index);
    static char none[1];
    if (entry.length == 0)
        return none;
    return BlockOf(entry).data.get() + entry.offset;
}

std::vector<std::string> ResultList::Lines() const {
    if (flushed_ != 0)
        throw std::logic_error("ResultList: lines already written");
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i)
        out.emplace_back(LineView(i));
    return out;
}

void ResultList::MarkStable(std::size_t index) {
    if (!sink_)
        return;
    while (flushed_ < index && !lines_.empty() && !lines_.front().slot) {
        sink_->WriteLine(LineView(flushed_));
        Drop(lines_.front());
        lines_.pop_front();
        ++flushed_;
    }
}

void ResultList::FlushAll() {
    if (!sink_)
        return;
    while (!lines_.empty()) {
        // An unfilled slot at the end of a run is a line that was never written.
        if (!lines_.front().slot)
            sink_->WriteLine(LineView(flushed_));
        Drop(lines_.front());
        lines_.pop_front();
        ++flushed_;
    }
}

}  // namespace vellicor
