// TextArena: append-only storage of texts addressed by 32-bit offsets; views stay valid.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace shacl {

// (start, length) of one text in a TextArena.
struct Span {
  uint32_t start = 0;
  uint32_t length = 0;
};

// Frees an arena block of `bytes` bytes.
struct ArenaBlockRelease {
  uint64_t bytes = 0;
  void operator()(char* p) const;
};

// Texts are appended back to back into blocks that never move, so a view returned by
// `view` stays valid for the arena's whole life, whatever is appended later. Offsets
// form one 32-bit address space of 1 MiB slots; a block starts at a slot boundary and
// may span several slots (blocks double up to MAX_BLOCK, and a text larger than that
// gets a block of its own), and a text never straddles two blocks. At most 4 GiB of
// offsets are available; appending past them is an internal failure. Copying copies
// every text (the copy owns its own blocks).
class TextArena {
 public:
  static constexpr uint32_t SLOT_BITS = 20;
  static constexpr uint64_t SLOT_SIZE = uint64_t{1} << SLOT_BITS;
  static constexpr uint64_t LIMIT = uint64_t{1} << 32;
  static constexpr uint64_t MAX_BLOCK = 16 * SLOT_SIZE;

  TextArena() = default;
  TextArena(const TextArena& other);
  TextArena& operator=(const TextArena& other);
  TextArena(TextArena&&) noexcept = default;
  TextArena& operator=(TextArena&&) noexcept = default;

  // Appends `text` and returns its span.
  Span append(std::string_view text);

  // Room for `bytes` bytes of texts, contiguous: the caller writes them (from any
  // threads) at `data` and gives each text the span (start + its offset in the room,
  // its length).
  struct Room {
    char* data = nullptr;
    uint32_t start = 0;
  };
  Room claim(uint64_t bytes);

  std::string_view view(Span span) const {
    return {slots_[span.start >> SLOT_BITS] + (span.start & (SLOT_SIZE - 1)), span.length};
  }

  // Bytes of text held (excluding unused block tails).
  uint64_t text_bytes() const { return text_bytes_; }

 private:
  struct Block {
    std::unique_ptr<char[], ArenaBlockRelease> data;
    uint64_t start = 0;     // offset of the first byte
    uint64_t capacity = 0;  // bytes
    uint64_t used = 0;      // bytes
  };

  void add_block(uint64_t min_capacity);

  std::vector<Block> blocks_;
  std::vector<char*> slots_;  // per slot, the address of its offset 0
  uint64_t text_bytes_ = 0;
};

}  // namespace shacl
