// Cutting a Turtle text between statements so that its parts can be parsed apart, each after
// the document's prologue (its leading directives): the statement ends (statement_scan.h),
// chunks (one per thread), and pieces of about a given size within each chunk.
//
//   auto split = split_turtle_statements(text);   // none: one thread must parse it
//   auto chunks = plan_turtle_chunks(text.size(), split->prologue_end, split->ends, 8);
//   auto pieces = plan_turtle_pieces(chunks, split->ends, 256 * 1024);
//
// PiecePlanner makes the same chunks and pieces while the statement ends come in, so that
// the first pieces can be parsed before the scan reaches the end of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace rdf::io {

// A byte range [start, end) of the text.
struct TurtleChunk {
  size_t start;
  size_t end;
  friend bool operator==(const TurtleChunk&, const TurtleChunk&) = default;
};

// A byte range [start, end) of the text, inside chunk `chunk`.
struct TurtlePiece {
  size_t chunk;
  size_t start;
  size_t end;
  friend bool operator==(const TurtlePiece&, const TurtlePiece&) = default;
};

struct StatementSplit {
  std::vector<size_t> ends;  // just after each statement's end, ascending
  size_t prologue_end = 0;   // where the first data statement begins
  bool saw_data = false;
};

// The statement ends of `text`, or none when it must be parsed on one thread (a
// directive after a data statement, or an '@' directive whose end the scan cannot tell).
std::optional<StatementSplit> split_turtle_statements(std::string_view text);

// The chunks for n threads, or none when no cut can be made.
std::vector<TurtleChunk> plan_turtle_chunks(size_t length, size_t prologue_end,
                                            std::span<const size_t> ends, unsigned threads);

// Cuts each chunk at the first statement end at or after every `piece_bytes`.
std::vector<TurtlePiece> plan_turtle_pieces(std::span<const TurtleChunk> chunks,
                                            std::span<const size_t> ends, size_t piece_bytes);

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

}  // namespace rdf::io
