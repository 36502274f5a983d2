// Reader: a byte source for the streaming parsers. An 8 KiB buffered reader
// over an open file (or a text held in memory), optionally decoding gzip.
//
//   auto reader = rdf::io::Reader::open_file("data.nt.gz", /*gzip=*/true);
//   if (!reader) fail(reader.error().message());  // "No such file or directory (os error 2)"
//   char buf[65536];
//   while (true) {
//     auto n = reader->read(buf, sizeof buf);   // 0 at the end of the content
//     if (!n) fail(n.error().message());        // an I/O error or a corrupt gzip stream
//     if (*n == 0) break;
//   }
//
// gzip: every member of a multi-member file is decoded, one after the other, as
// `gzip -d` does. A stream that ends inside a member, a corrupt member, or bytes
// after a member that do not start another member are errors. The reader owns
// its file; destroying it closes the file.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/util/error.h"

namespace rdf::io {

// The platform's text of an operating-system error: "{description} (os error {n})".
std::string os_error_text(int error_number);

class Reader {
 public:
  static constexpr size_t BUFFER_SIZE = 8192;

  // Opens `path` for reading. On failure, an I/O error with the OS error's text.
  static std::expected<Reader, Error> open_file(const std::string& path, bool gzip);
  // A reader over bytes held in memory (the bytes are gzip data when `gzip`).
  static Reader from_bytes(std::string bytes, bool gzip);
  // A reader that gives `bytes` and then fails with `error` (a failed read replayed).
  static Reader failing_after(std::string bytes, std::string error);

  Reader(Reader&&) noexcept;
  Reader& operator=(Reader&&) noexcept;
  ~Reader();

  // Reads up to `size` bytes of content into `out`; 0 means the end of the content.
  std::expected<size_t, Error> read(char* out, size_t size);

  // Appends everything left to `out`.
  std::expected<void, Error> read_all(std::string& out);

  // Bytes of content that read() gives back first, before reading on (bytes taken from
  // the reader and given back).
  void unread(std::string bytes);

  // For a regular file read without gzip: its size now. None for gzip, bytes in memory,
  // and files that are not regular (pipes, devices).
  std::optional<size_t> plain_file_size() const;
  // For such a file: reads up to `size` bytes at `offset` (0 at the end of the file),
  // whatever read() has consumed; several threads may call it at once.
  std::expected<size_t, Error> read_at(size_t offset, char* out, size_t size) const;

 private:
  struct State;
  explicit Reader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace rdf::io
