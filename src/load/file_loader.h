// Loading an RDF document from a file: the syntax from the file name (a final
// ".gz" means gzip), the base IRI from the file's canonical path, streaming for
// every syntax but Turtle, which is read whole and may be parsed in parallel.
// N-Triples and N-Quads are streamed in windows that the worker pool parses and
// interns (parallel_lines.h) when more than one thread is available.
//
//   std::vector<Triple> triples;
//   if (auto ok = load_file("data/shapes.ttl.gz", SHAPES_BLANK_SCOPE, store, triples); !ok)
//     return std::unexpected(ok.error());
//
// Failures naming the path as given: Parse "unknown RDF syntax for {path}"; Io
// "{path}: {why}" when the file cannot be found, opened or read whole (including
// "stream did not contain valid UTF-8" for a Turtle file). Failures while a
// streamed document is parsed name the base IRI instead (see loader.h).
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "lib/io/reader.h"
#include "src/load/syntax_names.h"
#include "src/error/error.h"
#include "src/store/interner.h"
#include "src/store/term.h"

namespace shacl {

// The syntax decision for a file name.
struct FileSyntax {
  RdfFormat format;
  bool gzip;        // the file is gzip-compressed
  bool read_whole;  // the text is read into memory whole (Turtle)
  friend bool operator==(const FileSyntax&, const FileSyntax&) = default;
};

std::expected<void, Error> load_file(const std::string& path, uint32_t blank_scope,
                                     TermStore& store, std::vector<Triple>& triples);

// The same with n, the hardware threads that reading and parsing a file may use, given
// (tests and benchmarks force it).
std::expected<void, Error> load_file(const std::string& path, uint32_t blank_scope,
                                     TermStore& store, std::vector<Triple>& triples,
                                     unsigned threads);

// The syntax from the file name alone; reads nothing from the file system.
std::expected<FileSyntax, Error> format_for_path(std::string_view path);

// The base IRI of a file: "file://" and its canonical path, percent-encoding
// space " # % < > ? [ ] ^ ` { | }, the controls and every byte that is not part of a
// UTF-8 character.
std::string file_base_iri(std::string_view canonical_path);

// Files this large are read, and checked as UTF-8, in blocks on the worker pool.
inline constexpr size_t PARALLEL_READ_BLOCK = size_t{4} << 20;

// Everything `reader` yields, checked as UTF-8; failures name `path`. A regular file of
// at least two blocks of `block_bytes` is read and checked in blocks on the pool when
// `threads` (the hardware threads the load may use) is 2 or more.
std::expected<std::string, Error> read_whole(rdf::io::Reader reader, const std::string& path,
                                             unsigned threads,
                                             size_t block_bytes = PARALLEL_READ_BLOCK);

// Io "{path}: {why}".
Error io_error_for_path(std::string_view path, std::string_view why);

}  // namespace shacl
