// Loading from files: syntax by extension, canonical path and file IRI, plain and gzip readers.
#include "src/load/file_loader.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "lib/io/reader.h"
#include "lib/util/ascii.h"
#include "lib/util/str_cat.h"
#include "lib/util/threads.h"
#include "lib/util/utf8.h"
#include "src/load/formats.h"
#include "src/load/loader.h"
#include "src/load/parallel/parallel_lines.h"
#include "src/load/parallel/parallel_turtle.h"
#include "src/store/huge_pages.h"

namespace shacl {
namespace {

using rdf::str_cat;

constexpr std::string_view NUL_IN_PATH = "file name contained an unexpected NUL byte";

// The last component of a path: components are separated by '/', empty ones and
// '.' ones after the first are ignored; "..", "." alone, a root or an empty path
// give none.
std::optional<std::string_view> file_name(std::string_view path) {
  std::optional<std::string_view> last;
  bool first = true;
  size_t i = 0;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(i, slash - i);
    if (!part.empty() && !(part == "." && !first)) last = part;
    if (!part.empty() || slash == 0) first = false;
    i = slash + 1;
  }
  if (!last || *last == "." || *last == "..") return std::nullopt;
  return last;
}

// The text after the last '.', none for a name without '.', a name whose only '.'
// leads (".ttl") and "..".
std::optional<std::string_view> extension(std::string_view name) {
  if (name == "..") return std::nullopt;
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

// Realpath of `path`: absolute, every link, '.' and '..' resolved; fails for a missing file.
std::expected<std::string, std::string> canonical_path(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  if (!resolved) return std::unexpected(rdf::io::os_error_text(errno));
  return std::string(resolved.get());
}

bool file_iri_escaped(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == ' ' || c == '"' || c == '#' || c == '%' || c == '<' ||
         c == '>' || c == '?' || c == '[' || c == ']' || c == '^' || c == '`' || c == '{' ||
         c == '|' || c == '}';
}

bool continues_sequence(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where a block of UTF-8 checking starts: at `at`, or past the (at most three) bytes there
// that continue a sequence begun before it, not past the text's end.
size_t check_start(std::string_view text, size_t at) {
  const size_t limit = std::min(text.size(), at + 3);
  while (at < limit && continues_sequence(text[at])) ++at;
  return at;
}

// A block's UTF-8 check, made as soon as the block is read: its bytes from its check start
// are valid up to `tail`, and a sequence that starts in its last three bytes may go on in
// the next block, so [tail, next block's check start) is checked once both are read.
struct BlockCheck {
  bool valid = true;
  size_t tail = 0;
};

BlockCheck check_block(std::string_view text, size_t start, size_t end) {
  const std::string_view bytes = text.substr(start, end - start);
  const size_t bad = rdf::utf8::first_invalid(bytes);
  if (bad == std::string_view::npos) return {true, end};
  return {bad + 4 > bytes.size(), start + bad};
}

// The pages of a block are mapped this many bytes at a time.
constexpr size_t POPULATE_SPAN = size_t{256} << 10;

// Maps the whole pages of [p, p + bytes) for writing in one call, cheaper than a fault per
// page as the read writes them (advice only: an older system just lets the read fault).
void populate(char* p, size_t bytes) {
  const PageRange pages = whole_pages(p, bytes);
  if (pages.end > pages.first) {
    madvise(reinterpret_cast<void*>(pages.first), pages.end - pages.first, MADV_POPULATE_WRITE);
  }
}

// A regular file of `size` bytes read into `text` in blocks on the pool, each block checked
// as UTF-8 while it is fresh in the cache: whether the text is valid UTF-8. None when the file
// changed size meanwhile (it is then read again the plain way).
std::optional<std::expected<bool, rdf::Error>> read_in_blocks(const rdf::io::Reader& reader,
                                                              size_t size, size_t block,
                                                              std::string& text) {
  const size_t blocks = (size + block - 1) / block;
  std::vector<std::expected<size_t, rdf::Error>> read(blocks);
  std::vector<BlockCheck> checks(blocks);
  text.resize_and_overwrite(size, [&](char* out, size_t) {
    tbb::parallel_for(size_t{0}, blocks, [&](size_t b) {
      const size_t start = b * block, want = std::min(block, size - start);
      size_t done = 0, populated = 0;
      while (done < want) {
        // A span at a time: a whole block at once holds the memory map's lock for longer and
        // measured slower.
        if (done == populated) {
          populated = std::min(want, done + POPULATE_SPAN);
          populate(out + start + done, populated - done);
        }
        auto n = reader.read_at(start + done, out + start + done, populated - done);
        if (!n || *n == 0) {
          read[b] = n ? std::expected<size_t, rdf::Error>(done) : n;
          return;
        }
        done += *n;
      }
      read[b] = done;
      const std::string_view bytes(out, size);
      checks[b] = check_block(bytes, b == 0 ? 0 : check_start(bytes, start), start + want);
    });
    return size;
  });
  for (size_t b = 0; b < blocks; ++b) {
    if (!read[b]) return std::unexpected(read[b].error());
    if (*read[b] != std::min(block, size - b * block)) {
      return std::nullopt;  // the file shrank
    }
  }
  char probe;
  auto more = reader.read_at(size, &probe, 1);
  if (!more) return std::unexpected(more.error());
  if (*more != 0) return std::nullopt;  // the file grew
  bool valid = true;
  for (size_t b = 0; b < blocks && valid; ++b) {
    const size_t next = b + 1 < blocks ? check_start(text, (b + 1) * block) : size;
    valid = checks[b].valid &&
            rdf::utf8::is_valid(std::string_view(text).substr(checks[b].tail,
                                                              next - checks[b].tail));
  }
  return valid;
}

}  // namespace

std::expected<std::string, Error> read_whole(rdf::io::Reader reader, const std::string& path,
                                             unsigned threads, size_t block_bytes) {
  std::string text;
  // At least four bytes, so that a block's check starts within it.
  const size_t block = std::max<size_t>(block_bytes, 4);
  const auto size = threads >= 2 ? reader.plain_file_size() : std::nullopt;
  std::optional<std::expected<bool, rdf::Error>> valid;  // the text read, and whether it is UTF-8
  if (size && *size >= 2 * block) valid = read_in_blocks(reader, *size, block, text);
  if (!valid) {
    text.clear();
    auto read = reader.read_all(text);
    valid = read ? std::expected<bool, rdf::Error>(rdf::utf8::is_valid(text))
                 : std::unexpected(read.error());
  }
  if (!*valid) return std::unexpected(io_error_for_path(path, valid->error().message()));
  if (!**valid) {
    return std::unexpected(io_error_for_path(path, "stream did not contain valid UTF-8"));
  }
  return text;
}

Error io_error_for_path(std::string_view path, std::string_view why) {
  return Error::io(str_cat(path, ": ", why));
}

std::expected<FileSyntax, Error> format_for_path(std::string_view path) {
  auto unknown = [&] {
    return std::unexpected(Error::parse(str_cat("unknown RDF syntax for ", path)));
  };
  auto name = file_name(path);
  if (!name) return unknown();
  auto ext = extension(*name);
  if (!ext) return unknown();
  bool gzip = false;
  if (ext->size() == 2 && ((*ext)[0] == 'g' || (*ext)[0] == 'G') &&
      ((*ext)[1] == 'z' || (*ext)[1] == 'Z')) {
    gzip = true;
    std::string_view stem = name->substr(0, name->size() - 3);
    ext = extension(stem);
    if (!ext) return unknown();
  }
  std::string lower = rdf::ascii_lower(*ext);
  for (const FormatEntry& entry : format_table()) {
    for (std::string_view known : entry.extensions) {
      if (known == lower) {
        return FileSyntax{entry.format, gzip, entry.format == RdfFormat::Turtle};
      }
    }
  }
  return unknown();
}

std::string file_base_iri(std::string_view canonical_path) {
  std::string_view rest = canonical_path;
  if (rest.starts_with("\\\\?\\")) rest.remove_prefix(4);
  std::string encoded;
  auto escape = [&encoded](unsigned char c) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    encoded += '%';
    encoded += HEX[c >> 4];
    encoded += HEX[c & 15];
  };
  for (size_t i = 0; i < rest.size();) {
    auto c = static_cast<unsigned char>(rest[i]);
    if (c >= 0x80) {
      // A character stays as it is; a byte that is not part of one is escaped.
      size_t length;
      if (rdf::utf8::decode(rest, i, length) >= 0) {
        encoded.append(rest.substr(i, length));
      } else {
        escape(c);
      }
      i += length;
      continue;
    }
    if (c == '\\') c = '/';
    if (file_iri_escaped(c)) {
      escape(c);
    } else {
      encoded += static_cast<char>(c);
    }
    ++i;
  }
  return str_cat(!encoded.empty() && encoded[0] == '/' ? "file://" : "file:///", encoded);
}

std::expected<void, Error> load_file(const std::string& path, uint32_t blank_scope,
                                     TermStore& store, std::vector<Triple>& triples) {
  return load_file(path, blank_scope, store, triples, rdf::available_threads());
}

std::expected<void, Error> load_file(const std::string& path, uint32_t blank_scope,
                                     TermStore& store, std::vector<Triple>& triples,
                                     unsigned threads) {
  auto syntax = format_for_path(path);
  if (!syntax) return std::unexpected(syntax.error());
  if (path.find('\0') != std::string::npos)
    return std::unexpected(io_error_for_path(path, NUL_IN_PATH));
  auto canonical = canonical_path(path);
  if (!canonical) return std::unexpected(io_error_for_path(path, canonical.error()));
  std::string base = file_base_iri(*canonical);
  auto reader = rdf::io::Reader::open_file(path, syntax->gzip);
  if (!reader) return std::unexpected(io_error_for_path(path, reader.error().message()));
  if (!syntax->read_whole) {
    const bool lines =
        syntax->format == RdfFormat::NTriples || syntax->format == RdfFormat::NQuads;
    if (lines && threads >= 2) {
      return load_lines(std::move(*reader), syntax->format, base, blank_scope, store, triples,
                        threads);
    }
    return parse_reader(std::move(*reader), syntax->format, base, blank_scope, store, triples);
  }
  auto text = read_whole(std::move(*reader), path, threads);
  if (!text) return std::unexpected(text.error());
  return load_read_turtle_text(std::move(*text), base, blank_scope, store, triples, threads);
}

}  // namespace shacl
