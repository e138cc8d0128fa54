// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing/entry_stream.h"

#include "run/run_options.h"

namespace vellicor {

// Turns the walk's events into an entry stream in which no folder appears that later proves to
// hold nothing wanted. A stack with one level per open folder follows the walk, and a counter
// tells how many of those are still undecided. While it is zero, events go straight to the stream;
// otherwise they are queued, with their text in one shared buffer. The queue is sent in order when
// the last undecided folder is settled, and an undecided folder that closes takes its own part of
// the queue with it.
void HeldEntries::OpenFolder(const ListedEntry& folder, const FolderPlace& place) {
    Level level;
    level.shown = place.shown;
    if (!level.shown) {
        // Hidden folders get a level too, so that a folder's depth stays its index in `levels_`
        // and each close pops the right one.
        levels_.push_back(level);
        return;
    }
    ListedEntry entry;
    entry.name = folder.name;
    entry.depth = folder.depth;
    entry.readError = folder.readError;
    entry.record = folder.record;
    if (options_.Filedate() && times_) {
        platform::FileTime time;
        if (times_->CreationTime(folder.depth, time)) {
            entry.hasTime = true;
            entry.time = time;
        }
    }
    if (place.undecided) {
        level.pending = true;
        // The mark is taken and the counter raised before Pass, so the folder's own Begin is held
        // as well and is the first event dropped with it.
        level.mark = held_.size();
        ++pending_;
    }
    levels_.push_back(level);
    Pass(HeldEvent::Kind::Begin, &entry, nullptr);
}

void HeldEntries::FolderWanted(int depth) {
    Level& level = levels_[static_cast<std::size_t>(depth)];
    if (!level.pending)
        return;
    level.pending = false;
    // With folders at depths 1 and 2 undecided, the count goes from 2 to 1 at the outer one and to
    // 0 at the inner one; only then are both Begins sent, the outer first.
    if (--pending_ == 0)
        Release();
}

void HeldEntries::ListFile(const ListedEntry& file) {
    if (levels_.back().shown)
        Pass(HeldEvent::Kind::File, &file, nullptr);
}

void HeldEntries::LeftOut(const LeftOutEntry& entry) {
    if (levels_.back().shown)
        Pass(HeldEvent::Kind::LeftOut, nullptr, nullptr, &entry);
}

void HeldEntries::CloseFolder(const FolderInfo* info, bool) {
    // A copy, because the pop destroys the level.
    const Level level = levels_.back();
    levels_.pop_back();
    if (!level.shown)
        return;
    if (level.pending) {
        // No wanted file below it: the folder and all it held go.
        if (level.mark < held_.size())
            heldNames_.resize(held_[level.mark].nameOffset);
        held_.resize(level.mark);
        if (--pending_ == 0)
            Release();
        return;
    }
    Pass(HeldEvent::Kind::End, nullptr, info);
}

// Passes an event on, or holds it while a folder above it is undecided.
void HeldEntries::Pass(HeldEvent::Kind kind, const ListedEntry* entry, const FolderInfo* info,
                       const LeftOutEntry* leftOut) {
    if (pending_ == 0) {
        switch (kind) {
            case HeldEvent::Kind::Begin:
                stream_.BeginFolder(*entry);
                break;
            case HeldEvent::Kind::File:
                stream_.File(*entry);
                break;
            case HeldEvent::Kind::LeftOut:
                stream_.LeftOut(*leftOut);
                break;
            case HeldEvent::Kind::End:
                stream_.EndFolder(info);
                break;
        }
        return;
    }
    HeldEvent event{};
    event.kind = kind;
    // Text is kept by offset, not by view, because the buffer may move as it grows. A 5-character
    // name at offset 10 puts its digest at 15.
    event.nameOffset = heldNames_.size();
    if (entry) {
        heldNames_.append(entry->name);
        event.nameLength = entry->name.size();
        heldNames_.append(entry->digest);
        event.digestLength = entry->digest.size();
        event.depth = entry->depth;
        event.hasSize = entry->hasSize;
        event.size = entry->size;
        event.hasTime = entry->hasTime;
        event.time = entry->time.seconds;
        event.readError = entry->readError;
        if (entry->record) {
            event.hasRecord = true;
            event.record = *entry->record;
        }
    }
    if (leftOut) {
        heldNames_.append(leftOut->name);
        event.nameLength = leftOut->name.size();
        event.depth = leftOut->depth;
        event.folder = leftOut->folder;
        event.rule = leftOut->rule;
    }
    if (info) {
        event.hasInfo = true;
        event.info = *info;
    }
    held_.push_back(event);
}

// Called only once no open folder is undecided. The names, digests and records handed to the
// stream point into the held storage, so they are valid only until the clears at the end.
void HeldEntries::Release() {
    for (const HeldEvent& event : held_) {
        if (event.kind == HeldEvent::Kind::End) {
            stream_.EndFolder(event.hasInfo ? &event.info : nullptr);
            continue;
        }
        const std::string_view name =
            std::string_view(heldNames_).substr(event.nameOffset, event.nameLength);
        if (event.kind == HeldEvent::Kind::LeftOut) {
            stream_.LeftOut({name, event.depth, event.folder, event.rule});
            continue;
        }
        ListedEntry entry;
        entry.name = name;
        entry.digest = std::string_view(heldNames_)
                           .substr(event.nameOffset + event.nameLength, event.digestLength);
        entry.depth = event.depth;
        entry.readError = event.readError;
        entry.record = event.hasRecord ? &event.record : nullptr;
        entry.hasSize = event.hasSize;
        entry.size = event.size;
        entry.hasTime = event.hasTime;
        entry.time.seconds = event.time;
        if (event.kind == HeldEvent::Kind::Begin) {
            stream_.BeginFolder(entry);
        } else {
            stream_.File(entry);
        }
    }
    // Emptying both together keeps offsets and marks right: the next held folder starts again from
    // 0 in each.
    held_.clear();
    heldNames_.clear();
}

}  // namespace vellicor
