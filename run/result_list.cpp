// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/result_list.h"

#include <stdexcept>

namespace vellicor {

void ResultList::Clear() {
    lines_.clear();
    arena_.clear();
    liveBytes_ = 0;
    flushed_ = 0;
}

std::size_t ResultList::Store(std::string_view prefix, std::string_view body) {
    CompactIfWasteful();
    std::size_t offset = arena_.size();
    arena_.append(prefix);
    arena_.append(body);
    liveBytes_ += prefix.size() + body.size();
    return offset;
}

// Space of lines written out or replaced is reclaimed once it outweighs the live text; the copy
// costs no more than the text appended since the last one.
void ResultList::CompactIfWasteful() {
    const std::size_t waste = arena_.size() - liveBytes_;
    if (waste < (1u << 20) || waste < liveBytes_)
        return;
    std::string compacted;
    compacted.reserve(liveBytes_ * 2 + (1u << 16));
    for (Entry& entry : lines_) {
        std::size_t offset = compacted.size();
        compacted.append(arena_, entry.offset, entry.length);
        entry.offset = offset;
    }
    arena_ = std::move(compacted);
}

void ResultList::AddListing(std::string_view prefix, std::string_view body) {
    Entry entry;
    entry.offset = Store(prefix, body);
    entry.length = static_cast<std::uint32_t>(prefix.size() + body.size());
    entry.prefixLength = static_cast<std::uint32_t>(prefix.size());
    lines_.push_back(entry);
}

std::size_t ResultList::AddSlot() {
    Entry entry;
    entry.offset = arena_.size();
    entry.slot = true;
    lines_.push_back(entry);
    return Count() - 1;
}

void ResultList::FillSlot(std::size_t index, std::string_view prefix, std::string_view body) {
    Drop(At(index));
    At(index).length = 0;  // a compaction in Store must not copy the old text
    std::size_t offset = Store(prefix, body);
    Entry& entry = At(index);
    entry.offset = offset;
    entry.length = static_cast<std::uint32_t>(prefix.size() + body.size());
    entry.prefixLength = static_cast<std::uint32_t>(prefix.size());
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
    return std::string_view(arena_).substr(entry.offset, entry.length);
}

std::string_view ResultList::Prefix(std::size_t index) const {
    const Entry& entry = At(index);
    return std::string_view(arena_).substr(entry.offset, entry.prefixLength);
}

char* ResultList::MutablePrefix(std::size_t index) {
    return arena_.data() + At(index).offset;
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
    if (lines_.empty()) {
        arena_.clear();
        liveBytes_ = 0;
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
    arena_.clear();
    liveBytes_ = 0;
}

}  // namespace vellicor
