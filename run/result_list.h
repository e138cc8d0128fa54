// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run's ordered list of output lines. Listing lines keep their tree drawing (prefix) apart
// from the rest, so the repairs of the drawing can never touch a name. The texts live in one
// block of memory. With a sink attached, lines that nothing can change any more are written out
// and freed as the walk goes, which keeps memory small on huge trees.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace vellicor {

// Receives finished lines in order.
class LineSink {
  public:
    virtual ~LineSink() = default;
    virtual void WriteLine(std::string_view line) = 0;
};

class ResultList {
  public:
    void Clear();
    // Appends a line that has no tree drawing (header, footer).
    void Add(std::string_view line) { AddListing({}, line); }
    // Appends a listing line: its tree drawing and the rest.
    void AddListing(std::string_view prefix, std::string_view body);
    // Appends an empty slot whose text comes later (a folder's own line, known only after its
    // subtree has been walked); gives its index.
    std::size_t AddSlot();
    void FillSlot(std::size_t index, std::string_view prefix, std::string_view body);
    bool IsSlot(std::size_t index) const { return At(index).slot; }
    // Removes the lines [begin, end); none of them may have been written to the sink.
    void Erase(std::size_t begin, std::size_t end);

    // Every line added so far, those already written to the sink included.
    std::size_t Count() const { return flushed_ + lines_.size(); }
    std::string Line(std::size_t index) const { return std::string(LineView(index)); }
    // Valid until the list changes.
    std::string_view LineView(std::size_t index) const;
    // The tree drawing of a line, writable in place (repairs keep its length); valid until the
    // list changes.
    std::string_view Prefix(std::size_t index) const;
    char* MutablePrefix(std::size_t index);

    // The whole list; only while nothing has been written to a sink.
    std::vector<std::string> Lines() const;

    // Streaming. Lines before `index` will not change any more; with a sink they are written
    // out and freed. Without a sink this does nothing.
    void SetSink(LineSink* sink) { sink_ = sink; }
    void MarkStable(std::size_t index);
    // Writes every remaining line to the sink.
    void FlushAll();
    std::size_t FlushedCount() const { return flushed_; }

  private:
    struct Entry {
        std::size_t offset = 0;  // into arena_
        std::uint32_t length = 0;
        std::uint32_t prefixLength = 0;
        bool slot = false;
    };
    const Entry& At(std::size_t index) const { return lines_[index - flushed_]; }
    Entry& At(std::size_t index) { return lines_[index - flushed_]; }
    std::size_t Store(std::string_view prefix, std::string_view body);
    void Drop(const Entry& entry) { liveBytes_ -= entry.length; }
    void CompactIfWasteful();

    std::deque<Entry> lines_;
    std::string arena_;
    std::size_t liveBytes_ = 0;
    std::size_t flushed_ = 0;
    LineSink* sink_ = nullptr;
};

}  // namespace vellicor
