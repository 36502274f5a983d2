// Input: window filling, compaction and line/column computation.
#include "lib/io/turtle/input.h"

#include <algorithm>
#include <cstring>

#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"

namespace rdf::io {

Input::Input(std::string_view text) : data_(text.data()), end_(text.size()) {}

Input::Input(Reader& reader) : data_(nullptr), end_(0), reader_(&reader) { data_ = buffer_.data(); }

Input::Input(Reader& reader, uint64_t first_line) : Input(reader) {
  dropped_lines_ = first_line > 0 ? first_line - 1 : 0;
}

// Grows the buffer by one block, then trims it to the bytes actually read. A read failure or a
// zero-byte read sets eof_. data_ and end_ are re-read because resize may move the buffer.
bool Input::fill() {
  size_t old = buffer_.size();
  buffer_.resize(old + BLOCK);
  auto n = reader_->read(buffer_.data() + old, BLOCK);
  if (!n) {
    buffer_.resize(old);
    read_error_ = std::move(n.error().detail);
    eof_ = true;
  } else {
    buffer_.resize(old + *n);
    if (*n == 0) eof_ = true;
  }
  data_ = buffer_.data();
  end_ = buffer_.size();
  return !eof_;
}

// Before erasing, the line feeds and trailing characters in the dropped bytes are recorded, so
// error_at still reports document positions.
void Input::compact() {
  std::string_view gone(data_, pos);
  size_t lines = static_cast<size_t>(std::count(gone.begin(), gone.end(), '\n'));
  if (lines > 0) {
    size_t last = gone.rfind('\n');
    dropped_lines_ += lines;
    // A dropped line feed restarts the column, so the count is replaced rather than added.
    dropped_chars_ = utf8::count_chars(gone.substr(last + 1));
  } else {
    dropped_chars_ += utf8::count_chars(gone);
  }
  buffer_.erase(0, pos);
  data_ = buffer_.data();
  end_ = buffer_.size();
  pos = 0;
}

void Input::place_in(size_t from, std::string_view document, size_t document_at) {
  placed_from_ = from;
  document_ = document;
  document_at_ = document_at;
}

Error Input::error_at(size_t at, std::string_view message) const {
  at = std::min(at, end_);
  std::string_view before(data_, at);
  uint64_t dropped_lines = dropped_lines_, dropped_chars = dropped_chars_;
  // Offsets at or past placed_from_ are counted from the start of `document`, so the dropped
  // counts no longer apply. For example, with from 10 and document_at 40, offset 12 counts the
  // document's first 42 bytes.
  if (document_.data() != nullptr && at >= placed_from_) {
    before = document_.substr(0, document_at_ + (at - placed_from_));
    dropped_lines = dropped_chars = 0;
  }
  size_t lines = static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  uint64_t line = dropped_lines + lines + 1;
  uint64_t column;
  if (lines > 0) {
    column = utf8::count_chars(before.substr(before.rfind('\n') + 1)) + 1;
  } else {
    column = dropped_chars + utf8::count_chars(before) + 1;
  }
  return rdf::error_at(line, column, std::string(message));
}

Error Input::io_error() const { return rdf::io_error(read_error_); }

}  // namespace rdf::io
