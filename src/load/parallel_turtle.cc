// Parallel Turtle: statement scan, chunk plan, and the choice between the two roads.
#include "src/load/parallel_turtle.h"

#include <algorithm>
#include <string>

#include "lib/util/threads.h"
#include "src/load/loader.h"
#include "src/load/statement_scan.h"
#include "src/load/turtle_pieces.h"

namespace shacl {

// A directive after any data makes the whole split nullopt. Otherwise the end offset of each
// statement is pushed in scan order, and plan_turtle_chunks searches these offsets with
// lower_bound, so they must ascend.
std::optional<StatementSplit> split_turtle_statements(std::string_view text) {
  StatementSplit split;
  StatementScanner scan(text);
  for (ScanStep step; (step = scan.next()) != ScanStep::Done;) {
    if (step == ScanStep::DirectiveAfterData) return std::nullopt;
    split.ends.push_back(scan.end());
  }
  split.saw_data = scan.saw_data();
  split.prologue_end = scan.prologue_end();
  return split;
}

// Cuts are aimed at even shares of the body after the prologue. Each cut lands on the first
// statement end at or past its target. Example: length 1000, prologue_end 100, threads 4 give body
// 900 and targets 325, 550 and 775.
std::vector<TurtleChunk> plan_turtle_chunks(size_t length, size_t prologue_end,
                                            std::span<const size_t> ends, unsigned threads) {
  std::vector<TurtleChunk> chunks;
  uint64_t body = length - prologue_end;
  size_t previous = prologue_end;
  for (unsigned i = 1; i < threads; ++i) {
    uint64_t target = prologue_end + i * body / threads;
    auto cut = std::lower_bound(ends.begin(), ends.end(), target);
    // A target with no statement end after it, or whose end does not pass the last cut, adds no
    // chunk. So fewer than `threads` chunks can come back.
    if (cut == ends.end() || *cut <= previous) continue;
    chunks.push_back({previous, *cut});
    previous = *cut;
  }
  // No cut inside the body gives an empty plan rather than one chunk spanning it.
  if (chunks.empty()) return chunks;
  chunks.push_back({previous, length});
  return chunks;
}

std::expected<void, Error> load_turtle_text(std::string_view text, std::string_view base_iri,
                                            uint32_t blank_scope, TermStore& store,
                                            std::vector<Triple>& triples) {
  return load_turtle_text(text, base_iri, blank_scope, store, triples,
                          rdf::available_threads());
}

std::expected<void, Error> load_turtle_text(std::string_view text, std::string_view base_iri,
                                            uint32_t blank_scope, TermStore& store,
                                            std::vector<Triple>& triples, unsigned threads,
                                            size_t piece_bytes) {
  auto one_thread = [&] {
    return parse_text(text, RdfFormat::Turtle, base_iri, blank_scope, store, triples);
  };
  // Fewer than two threads, or text under PARALLEL_PARSE_MIN_BYTES, goes straight to the
  // single-threaded parse_text.
  if (threads < 2 || text.size() < PARALLEL_PARSE_MIN_BYTES) return one_thread();
  auto loaded =
      load_turtle_pieces(text, base_iri, blank_scope, store, triples, threads, piece_bytes);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  // When the pieces road reports OneThread, the whole text is loaded by parse_text instead.
  if (*loaded == PiecesOutcome::OneThread) return one_thread();
  return {};
}

}  // namespace shacl
