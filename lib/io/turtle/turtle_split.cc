// Statement ends, chunks and pieces of a Turtle text parsed in parts.
#include "lib/io/turtle/turtle_split.h"

#include <algorithm>

#include "lib/io/turtle/statement_scan.h"

namespace rdf::io {

// Statement ends are recorded in scan order, so `ends` comes out ascending. A directive after
// data, or an unclear step, drops all ends found so far, and the whole text stays on one thread.
std::optional<StatementSplit> split_turtle_statements(std::string_view text) {
  StatementSplit split;
  StatementScanner scan(text);
  for (ScanStep step; (step = scan.next()) != ScanStep::Done;) {
    if (step == ScanStep::DirectiveAfterData || step == ScanStep::Unclear) return std::nullopt;
    split.ends.push_back(scan.end());
  }
  split.saw_data = scan.saw_data();
  split.prologue_end = scan.prologue_end();
  return split;
}

std::vector<TurtleChunk> plan_turtle_chunks(size_t length, size_t prologue_end,
                                            std::span<const size_t> ends, unsigned threads) {
  std::vector<TurtleChunk> chunks;
  // `body` is the text after the prologue. Because it is uint64_t, `i * body` is also computed in
  // 64 bits. With length 1000, prologue_end 100 and 3 threads, body is 900 and the targets are 400
  // and 700.
  uint64_t body = length - prologue_end;
  size_t previous = prologue_end;
  for (unsigned i = 1; i < threads; ++i) {
    uint64_t target = prologue_end + i * body / threads;
    // Each cut falls at the first statement end at or after its target. A target past the last
    // end, or one landing on the previous cut, is skipped, so there can be fewer chunks than
    // threads.
    auto cut = std::lower_bound(ends.begin(), ends.end(), target);
    if (cut == ends.end() || *cut <= previous) continue;
    chunks.push_back({previous, *cut});
    previous = *cut;
  }
  // An empty result, rather than one chunk spanning the text, tells the caller that no cut was
  // made.
  if (chunks.empty()) return chunks;
  chunks.push_back({previous, length});
  return chunks;
}

std::vector<TurtlePiece> plan_turtle_pieces(std::span<const TurtleChunk> chunks,
                                            std::span<const size_t> ends, size_t piece_bytes) {
  std::vector<TurtlePiece> pieces;
  for (size_t k = 0; k < chunks.size(); ++k) {
    size_t start = chunks[k].start;
    // Cuts are made while more than `piece_bytes` remain. For chunk [0, 1000), piece_bytes 300 and
    // ends 250, 320, 700, 990, the pieces are [0, 320), [320, 700) and [700, 1000).
    while (chunks[k].end - start > piece_bytes) {
      auto cut = std::lower_bound(ends.begin(), ends.end(), start + piece_bytes);
      // An end at or past the chunk's end leaves the rest as one piece, so no piece crosses a
      // chunk boundary.
      if (cut == ends.end() || *cut >= chunks[k].end) break;
      pieces.push_back({k, start, *cut});
      start = *cut;
    }
    pieces.push_back({k, start, chunks[k].end});
  }
  return pieces;
}

PiecePlanner::PiecePlanner(size_t length, unsigned threads, size_t piece_bytes)
    : length_(length), threads_(threads), piece_bytes_(piece_bytes) {}

// This uses the same target formula as plan_turtle_chunks, so both cut at the same places.
uint64_t PiecePlanner::target(unsigned i) const {
  uint64_t body = length_ - prologue_end_;
  return prologue_end_ + i * body / threads_;
}

std::optional<TurtlePiece> PiecePlanner::statement_end(size_t end, size_t prologue_end) {
  if (!started_) {
    started_ = true;
    prologue_end_ = chunk_start_ = piece_start_ = prologue_end;
    // Targets at the prologue end find the end of the directive before it: no cut there.
    while (prologue_end > 0 && next_target_ < threads_ && target(next_target_) <= prologue_end) {
      ++next_target_;
    }
  }
  bool cut = false;
  // Every target at or before this end is passed at once, so several targets reaching one end make
  // a single cut.
  while (next_target_ < threads_ && target(next_target_) <= end) {
    cut = true;
    ++next_target_;
  }
  // The check `end > chunk_start_` skips an empty chunk, as `*cut <= previous` does in
  // plan_turtle_chunks.
  if (cut && end > chunk_start_) {
    chunks_.push_back({chunk_start_, end});
    TurtlePiece piece{chunks_.size() - 1, piece_start_, end};
    chunk_start_ = piece_start_ = end;
    return piece;
  }
  // A piece cut for size belongs to the chunk not yet pushed, whose index is chunks_.size(). An
  // end equal to `length_` is left for finish().
  if (end < length_ && end - piece_start_ >= piece_bytes_) {
    TurtlePiece piece{chunks_.size(), piece_start_, end};
    piece_start_ = end;
    return piece;
  }
  return std::nullopt;
}

std::optional<TurtlePiece> PiecePlanner::finish() {
  // With no chunk cut there are no pieces, matching the empty result of plan_turtle_chunks.
  if (chunks_.empty()) return std::nullopt;
  chunks_.push_back({chunk_start_, length_});
  return TurtlePiece{chunks_.size() - 1, piece_start_, length_};
}

}  // namespace rdf::io
