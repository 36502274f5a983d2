// Reader: buffered file or memory input, with multi-member gzip decoding through zlib.
#include "lib/io/reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "lib/util/str_cat.h"

namespace rdf::io {

// The text is built from strerror, with the number appended.
std::string os_error_text(int error_number) {
  return str_cat(std::strerror(error_number), " (os error ", error_number, ")");
}

// The state sits behind a unique_ptr, so a Reader move only moves the pointer and the 8 KiB buffer
// is not copied.
struct Reader::State {
  int fd = -1;            // the file, or -1 for bytes in memory
  std::string memory;     // the bytes of a memory reader
  size_t memory_pos = 0;  // read position in `memory`
  // The raw input buffer and its unread window [in_pos, in_end).
  char buffer[BUFFER_SIZE];
  size_t in_pos = 0;
  size_t in_end = 0;
  bool raw_eof = false;
  // gzip state.
  bool gzip = false;
  bool inflating = false;  // inside a member
  bool any_member = false;
  z_stream zs{};
  // This is set only after inflateInit2 succeeds, so the destructor calls inflateEnd only for an
  // initialized stream.
  bool zs_ready = false;
  // Content given back by unread(), returned before anything else.
  std::string head;
  size_t head_pos = 0;
  // The failure of a replayed read, once the head is given.
  std::optional<std::string> fail_after_head;

  ~State() {
    if (zs_ready) inflateEnd(&zs);
    if (fd >= 0) ::close(fd);
  }

  // Refills `buffer` from the source when it is empty. False at the end.
  std::expected<bool, Error> fill() {
    // The source is read only when the window is empty. After raw_eof, the source is never read
    // again.
    if (in_pos < in_end) return true;
    if (raw_eof) return false;
    in_pos = in_end = 0;
    if (fd < 0) {
      // The memory source copies at most one buffer from `memory_pos`. Once it is exhausted, n is
      // 0 and raw_eof is set.
      size_t n = std::min(BUFFER_SIZE, memory.size() - memory_pos);
      std::memcpy(buffer, memory.data() + memory_pos, n);
      memory_pos += n;
      in_end = n;
    } else {
      while (true) {
        ssize_t n = ::read(fd, buffer, BUFFER_SIZE);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(io_error(os_error_text(errno)));
        in_end = static_cast<size_t>(n);
        break;
      }
    }
    if (in_end == 0) raw_eof = true;
    return in_end > 0;
  }

  // Plain reading: large requests bypass the buffer.
  std::expected<size_t, Error> read_plain(char* out, size_t size) {
    // The buffer is bypassed only when it holds nothing; otherwise buffered bytes would come out
    // after newer ones. It also needs a request of at least one buffer and a file source. A zero
    // read sets raw_eof.
    if (in_pos == in_end && size >= BUFFER_SIZE && fd >= 0 && !raw_eof) {
      while (true) {
        ssize_t n = ::read(fd, out, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(io_error(os_error_text(errno)));
        if (n == 0) raw_eof = true;
        return static_cast<size_t>(n);
      }
    }
    auto more = fill();
    if (!more) return std::unexpected(more.error());
    if (!*more) return 0;
    size_t n = std::min(size, in_end - in_pos);
    std::memcpy(out, buffer + in_pos, n);
    in_pos += n;
    return n;
  }

  std::expected<size_t, Error> read_gzip(char* out, size_t size) {
    if (!zs_ready) {
      // 16 + MAX_WBITS makes zlib expect a gzip header and trailer instead of the zlib format.
      if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK)
        return std::unexpected(io_error("cannot start gzip decoder"));
      zs_ready = true;
    }
    while (true) {
      if (!inflating) {
        // Between members: the end of the input ends the content, anything else is a member.
        auto more = fill();
        if (!more) return std::unexpected(more.error());
        if (!*more) {
          // Input that is empty from the start is an error, not empty content.
          if (!any_member) return std::unexpected(io_error("unexpected end of gzip stream"));
          return 0;
        }
        // The first member uses the fresh stream. Each later one needs a reset so zlib parses a
        // new gzip header.
        if (any_member) inflateReset(&zs);
        inflating = true;
        any_member = true;
      }
      auto more = fill();
      if (!more) return std::unexpected(more.error());
      // The input ended inside a member.
      if (!*more) return std::unexpected(io_error("unexpected end of gzip stream"));
      zs.next_in = reinterpret_cast<Bytef*>(buffer + in_pos);
      zs.avail_in = static_cast<uInt>(in_end - in_pos);
      zs.next_out = reinterpret_cast<Bytef*>(out);
      // avail_out is a uInt; capping it at 2^30 keeps a large request within range, and a smaller
      // read is allowed.
      zs.avail_out = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
      int rc = inflate(&zs, Z_NO_FLUSH);
      // Only consumed input is dropped. Bytes after a member's end stay in the buffer and start
      // the next member.
      in_pos = in_end - zs.avail_in;
      size_t produced = static_cast<size_t>(reinterpret_cast<char*>(zs.next_out) - out);
      if (rc == Z_STREAM_END) {
        inflating = false;
      } else if (rc == Z_DATA_ERROR) {
        return std::unexpected(
            io_error(str_cat("corrupt gzip stream: ", zs.msg ? zs.msg : "invalid data")));
      } else if (rc == Z_MEM_ERROR) {
        return std::unexpected(io_error("gzip decoder out of memory"));
      } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
        return std::unexpected(io_error("corrupt gzip stream"));
      }
      // A pass that produces nothing, such as one that consumes only a header or ends a member,
      // loops again, so 0 is returned only at the real end.
      if (produced > 0) return produced;
    }
  }
};

Reader::Reader(std::unique_ptr<State> state) : state_(std::move(state)) {}
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;
Reader::~Reader() = default;

std::expected<Reader, Error> Reader::open_file(const std::string& path, bool gzip) {
  // open() would see only the part before the NUL.
  if (path.find('\0') != std::string::npos) {
    return std::unexpected(io_error("file name contained an unexpected NUL byte"));
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(io_error(os_error_text(errno)));
  auto state = std::make_unique<State>();
  state->fd = fd;
  state->gzip = gzip;
  return Reader(std::move(state));
}

Reader Reader::from_bytes(std::string bytes, bool gzip) {
  auto state = std::make_unique<State>();
  state->memory = std::move(bytes);
  state->gzip = gzip;
  return Reader(std::move(state));
}

Reader Reader::failing_after(std::string bytes, std::string error) {
  // The source is empty and the bytes go into the head. Once the head is drained, every read
  // fails, because `fail_after_head` stays set.
  Reader reader = from_bytes(std::string(), false);
  reader.state_->head = std::move(bytes);
  reader.state_->fail_after_head = std::move(error);
  return reader;
}

void Reader::unread(std::string bytes) {
  // The given bytes go in front of the unread rest of the head. For example, a head "xcd" at
  // position 1 followed by unread("ab") gives "abcd".
  bytes.append(state_->head, state_->head_pos);
  state_->head = std::move(bytes);
  state_->head_pos = 0;
}

std::expected<size_t, Error> Reader::read(char* out, size_t size) {
  // A zero-size request returns 0 without touching the head or the source.
  if (size == 0) return 0;
  if (state_->head_pos < state_->head.size()) {
    size_t n = std::min(size, state_->head.size() - state_->head_pos);
    std::memcpy(out, state_->head.data() + state_->head_pos, n);
    state_->head_pos += n;
    // A drained head is freed and its position reset.
    if (state_->head_pos == state_->head.size()) {
      state_->head.clear();
      state_->head_pos = 0;
    }
    return n;
  }
  if (state_->fail_after_head) return std::unexpected(io_error(*state_->fail_after_head));
  return state_->gzip ? state_->read_gzip(out, size) : state_->read_plain(out, size);
}

std::optional<size_t> Reader::plain_file_size() const {
  struct stat info {};
  // For gzip, the file size would be the compressed size.
  if (state_->gzip || state_->fd < 0 || ::fstat(state_->fd, &info) != 0) return std::nullopt;
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<size_t>(info.st_size);
}

std::expected<size_t, Error> Reader::read_at(size_t offset, char* out, size_t size) const {
  if (state_->gzip || state_->fd < 0) return std::unexpected(io_error("not a plain file"));
  while (true) {
    // pread takes its own offset and leaves the file position alone, so it neither disturbs read()
    // nor sees its buffer.
    ssize_t n = ::pread(state_->fd, out, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(io_error(os_error_text(errno)));
    return static_cast<size_t>(n);
  }
}

std::expected<void, Error> Reader::read_all(std::string& out) {
  // A plain file's size tells how much room the text needs.
  struct stat info {};
  if (!state_->gzip && state_->fd >= 0 && ::fstat(state_->fd, &info) == 0 && info.st_size > 0) {
    // The extra byte leaves room for the final read that returns 0. For a 100-byte file, capacity
    // 101 takes all 100 bytes, then a 1-byte read gives 0 without growing.
    out.reserve(out.size() + static_cast<size_t>(info.st_size) + 1);
  }
  while (true) {
    size_t old = out.size();
    size_t room = out.capacity() - old;
    // With no room left, the string grows by the larger of 64 KiB and half its size. It is then
    // cut back to the bytes actually read, and on an error to its size before that read.
    size_t chunk = room > 0 ? room : std::max<size_t>(65536, old / 2);
    out.resize(old + chunk);
    auto n = read(out.data() + old, chunk);
    if (!n) {
      out.resize(old);
      return std::unexpected(n.error());
    }
    out.resize(old + *n);
    if (*n == 0) return {};
  }
}

}  // namespace rdf::io
