// Parallel Turtle: the choice between the two roads.
#include "src/load/parallel/parallel_turtle.h"

#include <algorithm>
#include <string>

#include "absl/cleanup/cleanup.h"
#include "lib/util/threads.h"
#include "src/load/load_estimate.h"
#include "src/load/loader.h"
#include "src/load/parallel/parallel_intern.h"
#include "src/load/parallel/turtle_pieces.h"

namespace shacl {

// Forwards to the overload below with the threads available to the process and pieces of
// PIECE_BYTES.
std::expected<void, Error> load_turtle_text(std::string_view text, std::string_view base_iri,
                                            uint32_t blank_scope, TermStore& store,
                                            std::vector<Triple>& triples) {
  return load_turtle_text(text, base_iri, blank_scope, store, triples, rdf::available_threads());
}

namespace {

// Shared by both entry points: it picks the road, and `after` tells the pieces road whether it may
// give the text's pages back once every piece has parsed.
std::expected<void, Error> load_text(std::string_view text, std::string_view base_iri,
                                     uint32_t blank_scope, TermStore& store,
                                     std::vector<Triple>& triples, unsigned threads,
                                     size_t piece_bytes, TextAfterParse after) {
  // The one-thread road. It sizes the store and triples from the text's length, then parses the
  // whole text on the calling thread.
  auto one_thread = [&] {
    reserve_for_load(store, triples, turtle_triples_for(text.size()),
                     turtle_terms_for(text.size()));
    // Whatever way the load ends, the estimate must not outlive it.
    absl::Cleanup forget_estimate = [&store] { store.load_estimate = {}; };
    return parse_text(text, RdfFormat::Turtle, base_iri, blank_scope, store, triples);
  };
  // Fewer than two threads, or a text under PARALLEL_PARSE_MIN_BYTES (1048576 bytes), takes the
  // one-thread road directly. A 512 KiB text on eight threads is one such case.
  if (threads < 2 || text.size() < PARALLEL_PARSE_MIN_BYTES) return one_thread();
  auto loaded = load_turtle_pieces(text, base_iri, blank_scope, store, triples, threads,
                                   piece_bytes, after);
  // An error on the pieces road is returned as it is, with the statements before it already
  // interned. It is not parsed again on one thread.
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  // OneThread comes back with store and triples as they were, so parsing from the start here adds
  // no statement twice.
  if (*loaded == PiecesOutcome::OneThread) return one_thread();
  return {};
}

}  // namespace

std::expected<void, Error> load_turtle_text(std::string_view text, std::string_view base_iri,
                                            uint32_t blank_scope, TermStore& store,
                                            std::vector<Triple>& triples, unsigned threads,
                                            size_t piece_bytes) {
  return load_text(text, base_iri, blank_scope, store, triples, threads, piece_bytes,
                   TextAfterParse::Kept);
}

std::expected<void, Error> load_read_turtle_text(std::string&& text, std::string_view base_iri,
                                                 uint32_t blank_scope, TermStore& store,
                                                 std::vector<Triple>& triples, unsigned threads) {
  // Moving the text into a local means it is freed when this function returns, whichever road ran.
  std::string taken = std::move(text);
  return load_text(taken, base_iri, blank_scope, store, triples, threads, PIECE_BYTES,
                   TextAfterParse::Released);
}

}  // namespace shacl
