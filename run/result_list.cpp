#include "run/result_list.h"

#include <cassert>
#include <stdexcept>

namespace vellicor {

void ResultList::Clear() {
    lines_.clear();
    flushed_ = 0;
}

void ResultList::AddListing(std::string_view prefix, std::string_view body) {
    Entry entry;
    entry.text.reserve(prefix.size() + body.size());
    entry.text.append(prefix);
    entry.text.append(body);
    entry.prefixLength = static_cast<std::uint32_t>(prefix.size());
    lines_.push_back(std::move(entry));
}

std::size_t ResultList::AddSlot() {
    Entry entry;
    entry.slot = true;
    lines_.push_back(std::move(entry));
    return Count() - 1;
}

void ResultList::FillSlot(std::size_t index, std::string_view prefix, std::string_view body) {
    Entry& entry = At(index);
    entry.text.assign(prefix);
    entry.text.append(body);
    entry.prefixLength = static_cast<std::uint32_t>(prefix.size());
    entry.slot = false;
}

void ResultList::TruncateTo(std::size_t count) {
    if (count < flushed_)
        throw std::logic_error("ResultList: lines already written");
    if (count < Count())
        lines_.resize(count - flushed_);
}

void ResultList::Erase(std::size_t begin, std::size_t end) {
    if (begin < flushed_)
        throw std::logic_error("ResultList: lines already written");
    if (end > Count())
        end = Count();
    if (begin >= end)
        return;
    if (end == Count()) {
        lines_.resize(begin - flushed_);
        return;
    }
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(begin - flushed_),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end - flushed_));
}

std::string ResultList::Line(std::size_t index) const {
    return At(index).text;
}

std::string_view ResultList::Prefix(std::size_t index) const {
    const Entry& entry = At(index);
    return std::string_view(entry.text).substr(0, entry.prefixLength);
}

char* ResultList::MutablePrefix(std::size_t index) {
    return At(index).text.data();
}

std::vector<std::string> ResultList::Lines() const {
    if (flushed_ != 0)
        throw std::logic_error("ResultList: lines already written");
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (const Entry& entry : lines_)
        out.push_back(entry.text);
    return out;
}

void ResultList::MarkStable(std::size_t index) {
    if (!sink_)
        return;
    while (flushed_ < index && !lines_.empty() && !lines_.front().slot) {
        sink_->WriteLine(lines_.front().text);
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
            sink_->WriteLine(lines_.front().text);
        lines_.pop_front();
        ++flushed_;
    }
}

}  // namespace vellicor
