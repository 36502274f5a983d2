// The parallel Turtle load's work: each chunk is cut again, between statements, into
// pieces of about PIECE_BYTES; the worker pool parses the pieces (each after the
// prologue) while the calling thread interns the finished ones in order, and parses
// pieces itself whenever the next one in order is not ready yet.
//
// The result is that of parsing each chunk whole after the prologue and interning
// the chunks in order: a piece ends where a statement ends, so the pieces of a chunk
// give the chunk's statements in order, and the blank labels a piece generates ("-1",
// "-2", ...) are shifted by those its chunk's earlier pieces generated. A piece that
// fails to parse makes its whole chunk parse again on the calling thread, so that the
// error counts lines and columns within the prologue plus the chunk.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <expected>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/io/turtle/parsers.h"
#include "src/model/error.h"
#include "src/model/interner.h"
#include "src/model/term.h"
#include "src/model/term_batch.h"

namespace shacl {

struct TurtleChunk;

// Small enough that several pieces keep both threads of a two-core machine busy to
// the end, large enough that the prologue parsed again for each costs nothing.
inline constexpr size_t PIECE_BYTES = 256 * 1024;

// A byte range [start, end) of the text, inside chunk `chunk`.
struct TurtlePiece {
  size_t chunk;
  size_t start;
  size_t end;
  friend bool operator==(const TurtlePiece&, const TurtlePiece&) = default;
};

// Cuts each chunk at the first statement end at or after every PIECE_BYTES (`piece_bytes`).
std::vector<TurtlePiece> plan_turtle_pieces(std::span<const TurtleChunk> chunks,
                                            std::span<const size_t> ends,
                                            size_t piece_bytes = PIECE_BYTES);

// A piece's parse: its statements recorded in batches, or the fact that it failed.
struct PieceResult {
  std::atomic<bool> ready{false};  // set by the parsing thread once the rest is written
  bool failed = false;
  bool directive = false;  // a directive after the prologue (one the statement scan missed)
  uint64_t blanks = 0;     // blank nodes generated
  size_t statements = 0;   // statements parsed
  std::vector<TermBatch> batches;
  std::exception_ptr thrown;  // what the parse threw (it is thrown again by the merge)
};

// Emptied batches, handed back by the merge for the parsers to fill again.
class BatchPool {
 public:
  TermBatch get();
  void put(TermBatch&& batch);

 private:
  std::mutex mutex_;
  std::vector<TermBatch> free_;
};

// Parses texts after the prologue on one thread, keeping its buffers from one to the next.
class PieceParser {
 public:
  PieceParser(std::string_view prologue, std::string_view base_iri, uint64_t string_seed,
              BatchPool& pool);

  // Parses the prologue followed by `body`, recording the statements after the first
  // `skip` ones into `out`.
  rdf::io::ParseResult parse(std::string_view body, PieceResult& out, size_t skip = 0);

 private:
  std::string_view prologue_;
  std::string_view base_iri_;
  BatchPool& pool_;
  std::string text_;
  TermBatch batch_;
  TermRecorder recorder_;
};

enum class PiecesOutcome { Loaded, OneThread };

// Parses the pieces on `threads` threads (the calling one included) and interns them in
// order, chunk k under the scope (k + 1) * CHUNK_BLANK_SCOPE_STRIDE + blank_scope. The
// first failing chunk's parse error ends it. OneThread, with store and triples as they
// were, when a piece holds a directive: the text must then be parsed on one thread.
std::expected<PiecesOutcome, Error> load_turtle_pieces(
    std::string_view text, std::string_view prologue, std::span<const TurtleChunk> chunks,
    std::span<const TurtlePiece> pieces, std::string_view base_iri, uint32_t blank_scope,
    TermStore& store, std::vector<Triple>& triples, unsigned threads);

}  // namespace shacl
