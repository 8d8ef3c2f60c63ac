#include "builder/held_entry.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zd::builder {

using concordance::CompareReferences;
using concordance::kReferenceSize;
using platform::BlockReader;

namespace {

// The place of the first of the ordered references `held_refs` that is not below `ref`: the end
// when the last is below it (the usual case, books come in order), the last when it is `ref` (a
// word twice in a verse).
std::size_t FirstNotBelow(std::string_view held_refs, const std::uint8_t* ref) {
    const auto* refs = reinterpret_cast<const std::uint8_t*>(held_refs.data());
    const std::size_t size = held_refs.size();
    std::size_t n = size / kReferenceSize;
    if (n == 0) return size;
    std::size_t high = n - 1;  // the place is one of low..high
    if (int order = CompareReferences(refs + high * kReferenceSize, ref); order <= 0) {
        return order < 0 ? size : size - kReferenceSize;
    }
    std::size_t low = 0;
    while (low < high) {
        std::size_t mid = low + (high - low) / 2;
        if (CompareReferences(refs + mid * kReferenceSize, ref) < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low * kReferenceSize;
}

}  // namespace

std::string_view GatheredReferences::Sorted() {
    const std::size_t n = keys_.size();
    // A few at a time as a rule (the references of one word in one run).
    if (n <= 16) {
        for (std::size_t k = 1; k < n; ++k) {
            std::uint32_t key = keys_[k];
            std::size_t j = k;
            for (; j > 0 && keys_[j - 1] > key; --j) keys_[j] = keys_[j - 1];
            keys_[j] = key;
        }
    } else {
        std::sort(keys_.begin(), keys_.end());
    }
    const std::size_t kept = std::unique(keys_.begin(), keys_.end()) - keys_.begin();
    bytes_.resize(kept * kReferenceSize);
    auto* bytes = reinterpret_cast<std::uint8_t*>(bytes_.data());
    for (std::size_t k = 0; k < kept; ++k) {
        std::uint8_t* r = bytes + k * kReferenceSize;
        r[0] = static_cast<std::uint8_t>(keys_[k] >> 16);
        r[1] = static_cast<std::uint8_t>(keys_[k] >> 8);
        r[2] = static_cast<std::uint8_t>(keys_[k]);
    }
    return bytes_;
}

bool HeldEntry::TakeUpAside() {
    added_valid_ = false;
    if (!aside_present_) {
        holding_ = false;
        in_block_ = false;
        return false;
    }
    std::swap(held_, aside_);
    in_block_ = false;
    holding_ = true;
    with_marker_ = aside_with_marker_;
    aside_present_ = false;
    return true;
}

bool HeldEntry::HoldInBlock(BlockReader& master) {
    while (master.Peek() == concordance::kEntryMarker) master.Get();
    std::string_view block = master.Buffered();
    if (block.empty() || static_cast<std::uint8_t>(block[0]) == concordance::kDataEnd) return false;
    std::size_t word_end = block.find(static_cast<char>(concordance::kWordEnd));
    if (word_end == std::string_view::npos) return false;
    std::size_t stop = block.find(static_cast<char>(concordance::kEntryMarker), word_end + 1);
    if (stop == std::string_view::npos) return false;
    const void* zero =
        std::memchr(block.data() + word_end + 1, concordance::kDataEnd, stop - word_end - 1);
    if (zero != nullptr)
        stop = static_cast<std::size_t>(static_cast<const char*>(zero) - block.data());
    if (stop > static_cast<std::size_t>(concordance::kEntryBufferSize)) return false;
    block_word_ = block.substr(0, word_end);
    block_entry_ = block.substr(0, stop);
    master.Consume(stop);
    in_block_ = true;
    return true;
}

void HeldEntry::TakeOut() {
    if (!in_block_) return;
    held_.word.assign(block_word_);
    held_.references.assign(References());
    in_block_ = false;
}

void HeldEntry::Begin(std::string_view word, const std::uint8_t* ref) {
    added_valid_ = false;
    if (holding_) {
        SettleTail();
        PutPending();
        TakeOut();
        std::swap(held_, aside_);
        aside_present_ = true;
        aside_with_marker_ = with_marker_;
    }
    // 255, the word, 254 and one reference: far below the buffer, so no guard trips.
    held_.word.assign(word);
    held_.references.assign(reinterpret_cast<const char*>(ref), kReferenceSize);
    holding_ = true;
    with_marker_ = true;
}

HeldEntry::Taken HeldEntry::Add(const std::uint8_t* ref) {
    if (by_step_) {
        TakeOut();
        return AddByStep(ref);
    }
    // The held entry's references stand in order, whole: a master found at the start of the
    // build is checked entry by entry (LayoutCheck refuses references out of order or cut),
    // one this run wrote holds only such entries with run references put in at their place,
    // and an entry begun from a run record starts with one reference.
    std::string_view refs = References();
    // A run's references of one word come in no order, but a book is merged once: in the
    // held entry they all fall between the same two of its references.
    // Put in one by one they end up there ascending, once each, whatever their order; so
    // they are gathered and put in at the end, while no limit can trip even if none were
    // there twice. One the entry lists is not between two of its references.
    if (pending_at_.empty() &&
        Length() + kReferenceSize <= static_cast<std::size_t>(concordance::kMaxEntryInsert)) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(refs.data());
        if (tail_.empty()) {
            std::size_t at = FirstNotBelow(refs, ref);
            if (at == refs.size() || CompareReferences(bytes + at, ref) != 0) {
                tail_.Start(at, ref);
                return Taken::kTaken;
            }
        } else if ((tail_.at() == 0 ||
                    CompareReferences(bytes + tail_.at() - kReferenceSize, ref) < 0) &&
                   (tail_.at() == refs.size() || CompareReferences(ref, bytes + tail_.at()) < 0)) {
            tail_.Add(ref);
            return Taken::kTaken;
        }
    }
    SettleTail();
    // The run references of one entry come ascending: each is searched for from where the
    // one before went (those before it are below both), and they are put in together when
    // the entry is written or set aside, instead of moving its tail once for each. Whether
    // one is there already, or passes the limits, is decided as at once.
    std::size_t from = 0;
    bool consecutive = false;
    if (added_valid_) {
        int order = CompareReferences(ref, added_ref_);
        // A word twice in a verse: the search from the start, after the references taken
        // are put in, finds the one before (every reference ahead of it is below it).
        if (order == 0) return Taken::kTaken;
        if (order > 0) {
            from = added_at_;
            consecutive = true;
        }
    }
    if (!consecutive) {
        PutPending();
        refs = References();
        // Those before the first one not below the run reference are below it: the walk from
        // the start would pass them.
        from = FirstNotBelow(refs, ref);
    }
    added_valid_ = true;
    std::memcpy(added_ref_, ref, kReferenceSize);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(refs.data());
    std::size_t pos = from;
    for (; pos + kReferenceSize <= refs.size(); pos += kReferenceSize) {
        int order = CompareReferences(ref, bytes + pos);
        if (order == 0) {
            added_at_ = pos;
            return Taken::kTaken;
        }
        if (order < 0) break;
    }
    added_at_ = pos;
    bool appended = pos == refs.size();
    // An entry held in the block is written with the references appended to it behind its
    // own; one that takes a reference inside is copied out to be changed.
    if (!appended) TakeOut();
    if (!appended && Length() + kReferenceSize > concordance::kMaxEntryInsert)
        return Taken::kTooManyTimes;
    // Appended at the end: the entry may reach the buffer's 32,761 bytes, not pass it.
    if (appended && Length() + kReferenceSize > concordance::kEntryBufferSize)
        return Taken::kOverflow;
    pending_at_.push_back(pos);
    pending_refs_.append(reinterpret_cast<const char*>(ref), kReferenceSize);
    return Taken::kTaken;
}

// The merge step as the reference has it: the run reference searched for from the start of the
// held entry's references and put in at once.
HeldEntry::Taken HeldEntry::AddByStep(const std::uint8_t* ref) {
    std::string& refs = held_.references;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(refs.data());
    for (std::size_t pos = 0; pos + kReferenceSize <= refs.size(); pos += kReferenceSize) {
        int order = CompareReferences(ref, bytes + pos);
        if (order == 0) return Taken::kTaken;
        if (order < 0) {
            if (Length() + kReferenceSize > concordance::kMaxEntryInsert)
                return Taken::kTooManyTimes;
            refs.insert(pos, reinterpret_cast<const char*>(ref), kReferenceSize);
            return Taken::kTaken;
        }
    }
    // Appended at the end: the entry may reach the buffer's 32,761 bytes, not pass it.
    if (Length() + kReferenceSize > concordance::kEntryBufferSize) return Taken::kOverflow;
    refs.append(reinterpret_cast<const char*>(ref), kReferenceSize);
    return Taken::kTaken;
}

void HeldEntry::SettleTail() {
    if (tail_.empty()) return;
    // Held in the block, an entry only takes references behind its own.
    if (tail_.at() != References().size()) TakeOut();
    std::string_view sorted = tail_.Sorted();
    pending_at_.insert(pending_at_.end(), sorted.size() / kReferenceSize, tail_.at());
    pending_refs_.append(sorted);
    tail_.Clear();
    added_valid_ = false;
}

void HeldEntry::PutPending() {
    if (pending_at_.empty()) return;
    TakeOut();
    std::string& refs = held_.references;
    std::size_t from_end = refs.size();
    refs.resize(refs.size() + pending_refs_.size());
    char* d = refs.data();
    std::size_t to_end = refs.size();
    for (std::size_t k = pending_at_.size(); k-- > 0;) {
        std::size_t at = pending_at_[k];
        std::size_t tail = from_end - at;
        std::memmove(d + to_end - tail, d + at, tail);
        to_end -= tail + kReferenceSize;
        std::memcpy(d + to_end, pending_refs_.data() + k * kReferenceSize, kReferenceSize);
        from_end = at;
    }
    pending_at_.clear();
    pending_refs_.clear();
}

HeldEntry::Pieces HeldEntry::ToWrite() {
    // The references gathered go in as the entry is written, at their place; those taken
    // one by one are put in first, or (held in the block) all go behind its own.
    std::string_view added;
    std::size_t split = References().size();
    if (!tail_.empty()) {
        added = tail_.Sorted();
        split = tail_.at();
    } else if (in_block_) {
        added = pending_refs_;
    } else {
        PutPending();
    }
    const std::string_view refs = References();
    return {Word(), refs.substr(0, split), added, refs.substr(split), in_block_};
}

}  // namespace zd::builder
