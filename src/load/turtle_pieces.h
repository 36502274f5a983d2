// How the parallel Turtle load shares out its work. The chunks (see parallel_turtle.h)
// are cut again, between statements, into pieces of about PIECE_BYTES, and the pieces are
// taken in windows of a few per thread. The calling thread scans the first window for
// statement ends; then, window after window, the worker pool parses the window's pieces
// (each after the prologue) and interns them (parallel_intern.h) while one task scans the
// next window.
//
// The result is that of parsing each chunk whole after the prologue and interning the
// chunks in order: a piece ends where a statement ends, so the pieces of a chunk give the
// chunk's statements in order, and the blank labels a piece generates ("-1", "-2", ...)
// are shifted by those its chunk's earlier pieces generated. A piece that fails to parse
// makes its whole chunk parse again on the calling thread, so that the error counts lines
// and columns within the prologue plus the chunk.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "src/store/error.h"
#include "src/store/interner.h"
#include "src/store/term.h"

namespace shacl {

struct TurtleChunk;

// Small enough that several pieces keep both threads of a two-core machine busy to
// the end, large enough that the prologue parsed again for each costs nothing.
inline constexpr size_t PIECE_BYTES = 256 * 1024;

// Pieces per window on `threads` threads: enough that every thread has two to take, few
// enough that the parsed statements of one window hold little memory.
inline size_t pieces_per_window(unsigned threads) {
  return std::max<size_t>(8, size_t{2} * threads);
}

// A byte range [start, end) of the text, inside chunk `chunk`.
struct TurtlePiece {
  size_t chunk;
  size_t start;
  size_t end;
  friend bool operator==(const TurtlePiece&, const TurtlePiece&) = default;
};

// Cuts each chunk at the first statement end at or after every `piece_bytes`.
std::vector<TurtlePiece> plan_turtle_pieces(std::span<const TurtleChunk> chunks,
                                            std::span<const size_t> ends,
                                            size_t piece_bytes = PIECE_BYTES);

// The chunks of plan_turtle_chunks and the pieces of plan_turtle_pieces, made while the
// statement ends come in, from the first data statement's end on.
class PiecePlanner {
 public:
  PiecePlanner(size_t length, unsigned threads, size_t piece_bytes);

  // The next statement end; the first call also gives the prologue end. The piece that
  // ends there, if one does.
  std::optional<TurtlePiece> statement_end(size_t end, size_t prologue_end);
  // After the last statement end: the last piece, or none when no chunk was cut.
  std::optional<TurtlePiece> finish();

  const std::vector<TurtleChunk>& chunks() const { return chunks_; }

 private:
  uint64_t target(unsigned i) const;

  size_t length_;
  unsigned threads_;
  size_t piece_bytes_;
  bool started_ = false;
  size_t prologue_end_ = 0;
  unsigned next_target_ = 1;
  size_t chunk_start_ = 0;
  size_t piece_start_ = 0;
  std::vector<TurtleChunk> chunks_;
};

enum class PiecesOutcome { Loaded, OneThread };

// Scans, cuts and parses `text` on `threads` threads (the calling one included) and
// interns the pieces in order, the anonymous blank nodes of chunk k under the scope
// (k + 1) * CHUNK_BLANK_SCOPE_STRIDE + blank_scope, labelled ones under blank_scope. The
// first failing chunk's parse error ends it. OneThread, with store and triples as they
// were, when the text must be parsed on one thread instead: the scan
// finds a directive after data, no data, fewer than MIN_STATEMENTS_PER_THREAD statements
// per thread or no cut, or a piece holds a directive that the scan did not see.
std::expected<PiecesOutcome, Error> load_turtle_pieces(std::string_view text,
                                                       std::string_view base_iri,
                                                       uint32_t blank_scope, TermStore& store,
                                                       std::vector<Triple>& triples,
                                                       unsigned threads,
                                                       size_t piece_bytes = PIECE_BYTES);

}  // namespace shacl
