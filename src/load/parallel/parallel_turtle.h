// Parallel loading of a Turtle text read whole: the text is cut between
// statements into chunks, each chunk is parsed on the worker pool after the
// document's prologue (its leading directives), and the results are interned in
// chunk order, on the pool as well (turtle_pieces.h tells how the work is shared
// out; lib/io/turtle/statement_scan.h how statement ends are found;
// parallel_intern.h how the ids come out as on one thread). Texts that are small,
// have a directive after data, or have too few statements are parsed on the
// calling thread by parse_text instead.
//
// The parallel road gives the triples of the one-thread road in the same order
// with the same ids. Blank nodes written with a label are document-wide and keep
// the load's scope; anonymous blank nodes of chunk k are interned under the scope
// (k + 1) * CHUNK_BLANK_SCOPE_STRIDE + the load's scope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/term/rdf_term.h"
#include "src/load/parallel/turtle_pieces.h"
#include "src/error/error.h"
#include "src/store/interner.h"
#include "src/store/term.h"

namespace shacl {

inline constexpr size_t PARALLEL_PARSE_MIN_BYTES = 1048576;
inline constexpr size_t MIN_STATEMENTS_PER_THREAD = 2;

// The Turtle step of a file load, with n = the hardware threads available to the process.
std::expected<void, Error> load_turtle_text(std::string_view text, std::string_view base_iri,
                                            uint32_t blank_scope, TermStore& store,
                                            std::vector<Triple>& triples);

// The same with n given, and the size of the pieces the work is shared out in (tests
// force them).
std::expected<void, Error> load_turtle_text(std::string_view text, std::string_view base_iri,
                                            uint32_t blank_scope, TermStore& store,
                                            std::vector<Triple>& triples, unsigned threads,
                                            size_t piece_bytes = PIECE_BYTES);

// The same for a text read for this load alone (a file read whole), taken over and freed
// before returning: on the parallel road its pages go back to the system from the pool as soon
// as every piece has parsed, instead of on the calling thread after the load.
std::expected<void, Error> load_read_turtle_text(std::string&& text, std::string_view base_iri,
                                                 uint32_t blank_scope, TermStore& store,
                                                 std::vector<Triple>& triples, unsigned threads);

}  // namespace shacl
