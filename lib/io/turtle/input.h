// Input: the contiguous byte window the hand-written scanners read, over a whole
// text or filled from a Reader, with exact line and column for messages.
//
// The window is `data()[0, end())`; scanners index it by offset (never keep
// pointers across `more()`, which may move the buffer). In streaming mode,
// `statement_done()` lets the consumed bytes before the read position go, and
// `more()` appends the next block from the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/io/reader.h"
#include "lib/io/statement.h"

namespace rdf::io {

class Input {
 public:
  explicit Input(std::string_view text);
  explicit Input(Reader& reader);
  // A reader whose first byte begins line `first_line` of the document.
  Input(Reader& reader, uint64_t first_line);
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  const char* data() const { return data_; }
  size_t end() const { return end_; }
  size_t pos = 0;

  // Appends more bytes to the window. False at the end of the input or on a
  // reader failure (then `failed()` holds the reader's message).
  bool more() {
    if (reader_ == nullptr || eof_) return false;
    return fill();
  }
  bool failed() const { return !read_error_.empty(); }

  // The byte at `i`, reading more when needed; -1 at the end of the input.
  int at(size_t i) {
    while (i >= end_) {
      if (!more()) return -1;
    }
    return static_cast<unsigned char>(data_[i]);
  }
  int peek() { return at(pos); }
  // Makes `n` bytes from `pos` available if the input holds them.
  bool has(size_t n) {
    while (pos + n > end_) {
      if (!more()) return false;
    }
    return true;
  }
  std::string_view view(size_t from, size_t to) const { return {data_ + from, to - from}; }

  // Called between statements: bytes before `pos` are no longer needed.
  void statement_done() {
    if (reader_ != nullptr && pos >= COMPACT_AT) compact();
  }
  // The same where no caller holds an offset into the window, inside a statement.
  void release() { statement_done(); }
  // Whether the window begins the document (a byte-order mark may stand there).
  bool at_document_start() const { return dropped_lines_ == 0 && dropped_chars_ == 0; }

  // A syntax error at byte offset `at` of the window: "line L, column C: {message}".
  Error error_at(size_t at, std::string_view message) const;
  // For a whole text: its bytes from offset `from` on are those of `document` from
  // `document_at` on, and those before `from` the document's start; errors from then on count
  // lines and columns in `document`.
  void place_in(size_t from, std::string_view document, size_t document_at);
  // The reader's failure, as an I/O error.
  Error io_error() const;

 private:
  static constexpr size_t BLOCK = 65536;
  static constexpr size_t COMPACT_AT = 1 << 20;

  bool fill();
  void compact();

  const char* data_;
  size_t end_;
  Reader* reader_ = nullptr;
  std::string buffer_;
  bool eof_ = false;
  std::string read_error_;
  // Position bookkeeping for bytes dropped by compact().
  uint64_t dropped_lines_ = 0;  // line feeds in dropped bytes
  uint64_t dropped_chars_ = 0;  // characters after the last dropped line feed
  // Where the text lies in a document (place_in).
  size_t placed_from_ = 0;
  std::string_view document_;
  size_t document_at_ = 0;
};

}  // namespace rdf::io
