// TextArena: block allocation, appending and deep copies.
#include "src/store/text_arena.h"

#include <algorithm>
#include <cstring>

#include "src/error/error.h"
#include "src/store/huge_pages.h"

namespace shacl {

namespace {
// The first block's capacity. Each later block doubles the one before, up to MAX_BLOCK: 4096,
// 8192, and so on.
constexpr uint64_t FIRST_BLOCK = 4096;

// Blocks are written front to back, once, so they take small pages (see Pages).
std::unique_ptr<char[], ArenaBlockRelease> new_block(uint64_t capacity) {
  return std::unique_ptr<char[], ArenaBlockRelease>(
      static_cast<char*>(allocate_big(capacity, Pages::Small)), ArenaBlockRelease{capacity});
}
}  // namespace

void ArenaBlockRelease::operator()(char* p) const { free_big(p, bytes); }

// Delegates to copy assignment, which starts here from empty blocks and slots.
TextArena::TextArena(const TextArena& other) { *this = other; }

TextArena& TextArena::operator=(const TextArena& other) {
  if (this == &other) return *this;
  // The old blocks are freed first. slots_ is rebuilt at the other arena's size, all null, so
  // slots between blocks stay unmapped just as in the source.
  blocks_.clear();
  slots_.assign(other.slots_.size(), nullptr);
  blocks_.reserve(other.blocks_.size());
  for (const Block& b : other.blocks_) {
    Block copy;
    copy.data = new_block(b.capacity);
    copy.start = b.start;
    copy.capacity = b.capacity;
    copy.used = b.used;
    if (b.used) std::memcpy(copy.data.get(), b.data.get(), b.used);
    // Each copied block keeps its start offset, so every Span issued by the source reads the same
    // text in the copy.
    uint64_t first = b.start >> SLOT_BITS;
    // Example: a 3 MiB block starting at 2 MiB maps slots 2, 3 and 4. The max with 1 still gives a
    // block of capacity 0 its own slot.
    uint64_t count = std::max<uint64_t>(1, (b.capacity + SLOT_SIZE - 1) >> SLOT_BITS);
    for (uint64_t i = 0; i < count; ++i) slots_[first + i] = copy.data.get() + i * SLOT_SIZE;
    blocks_.push_back(std::move(copy));
  }
  text_bytes_ = other.text_bytes_;
  return *this;
}

void TextArena::add_block(uint64_t min_capacity) {
  // The new block begins at the next slot boundary.
  uint64_t start = 0;
  uint64_t capacity = FIRST_BLOCK;
  if (!blocks_.empty()) {
    const Block& last = blocks_.back();
    // Rounding up to a slot boundary means a first block ending at 4096 is followed by one
    // starting at 1 MiB. Every slot then belongs to one block, which view needs.
    start = ((last.start + last.capacity + SLOT_SIZE - 1) >> SLOT_BITS) << SLOT_BITS;
    capacity = std::min(last.capacity * 2, MAX_BLOCK);
  }
  capacity = std::max(capacity, min_capacity);
  // Lengths are 32-bit too, so one text holds less than 4 GiB.
  if (min_capacity >= LIMIT || start + min_capacity > LIMIT) {
    internal_failure("the term store holds at most 4 GiB of text");
  }
  // After the check above, this clipping can shrink the doubled size but never below min_capacity.
  capacity = std::min(capacity, LIMIT - start);
  Block block;
  block.data = new_block(capacity);
  block.start = start;
  block.capacity = capacity;
  uint64_t first = start >> SLOT_BITS;
  uint64_t count = std::max<uint64_t>(1, (capacity + SLOT_SIZE - 1) >> SLOT_BITS);
  slots_.resize(first + count, nullptr);
  for (uint64_t i = 0; i < count; ++i) slots_[first + i] = block.data.get() + i * SLOT_SIZE;
  blocks_.push_back(std::move(block));
}

TextArena::Room TextArena::claim(uint64_t bytes) {
  // A zero-byte claim gets a null room and adds no block.
  if (bytes == 0) return Room{};
  // If the request does not fit the last block's tail, that tail stays unused and a new block is
  // opened, so a room is always contiguous within one block.
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < bytes) add_block(bytes);
  Block& block = blocks_.back();
  // start + used is below LIMIT here: at least `bytes` bytes remain before the block's end, and
  // add_block never lets a block end past LIMIT.
  Room room{block.data.get() + block.used, static_cast<uint32_t>(block.start + block.used)};
  block.used += bytes;
  text_bytes_ += bytes;
  return room;
}

Span TextArena::append(std::string_view text) {
  uint64_t length = text.size();
  if (length == 0) {
    // Any mapped offset serves an empty text; offset 0 always is once a block exists.
    if (blocks_.empty()) add_block(0);
    // Offset 0 lies in the first block's slot, so viewing Span{0, 0} reads from mapped memory.
    return Span{0, 0};
  }
  // As in claim, a text that does not fit the current tail never straddles blocks; the tail is
  // abandoned.
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < length) {
    add_block(length);
  }
  Block& block = blocks_.back();
  uint64_t start = block.start + block.used;
  std::memcpy(block.data.get() + block.used, text.data(), length);
  block.used += length;
  text_bytes_ += length;
  return Span{static_cast<uint32_t>(start), static_cast<uint32_t>(length)};
}

}  // namespace shacl
