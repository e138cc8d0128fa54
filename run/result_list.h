// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run's ordered list of output lines. Listing lines keep their tree drawing (prefix) apart
// from the rest, so the repairs of the drawing can never touch a name. The texts live in large
// blocks of memory. With a sink attached, lines that nothing can change any more are written out
// and freed as the walk goes, which keeps memory small on huge trees.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellicor {

class ResultList;

// Receives finished lines in order.
class LineSink {
  public:
    virtual ~LineSink() = default;
    virtual void WriteLine(std::string_view line) = 0;
    // The list that keeps every line, for a sink that only adds its lines to one; a list's lines
    // need not pass through a sink into itself.
    virtual const ResultList* KeptIn() const { return nullptr; }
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
        std::uint32_t block = 0;   // id of the block holding the text
        std::uint32_t offset = 0;  // into that block
        std::uint32_t length = 0;
        std::uint32_t prefixLength = 0;
        bool slot = false;
    };
    // Texts are stored in blocks that never move, so a growing list never copies what it holds
    // (one growing buffer stalled the walk for tens of milliseconds at each doubling).
    struct Block {
        std::unique_ptr<char[]> data;  // null once nothing in it is used any more
        std::size_t capacity = 0;
        std::size_t used = 0;
        std::size_t live = 0;  // bytes of lines still in the list
    };
    const Entry& At(std::size_t index) const { return lines_[index - flushed_]; }
    Entry& At(std::size_t index) { return lines_[index - flushed_]; }
    Block& BlockOf(const Entry& entry) { return blocks_[entry.block - firstBlock_]; }
    const Block& BlockOf(const Entry& entry) const { return blocks_[entry.block - firstBlock_]; }
    // Stores the text of a line and points `entry` at it.
    void Store(Entry& entry, std::string_view prefix, std::string_view body);
    void Drop(const Entry& entry);
    void CompactIfWasteful();

    std::deque<Entry> lines_;
    std::deque<Block> blocks_;  // blocks_[0] has the id firstBlock_
    std::uint32_t firstBlock_ = 0;
    std::size_t heldBytes_ = 0;  // capacity of the blocks still allocated
    std::size_t liveBytes_ = 0;
    std::size_t flushed_ = 0;
    LineSink* sink_ = nullptr;
};

}  // namespace vellicor
