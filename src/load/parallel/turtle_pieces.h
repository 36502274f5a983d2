// How the parallel Turtle load shares out its work. The text is cut between statements
// into chunks, one per thread, and the chunks into pieces of about PIECE_BYTES
// (lib/io/turtle/turtle_split.h); the pieces are interned in windows of one per thread. A
// task scans the text for statement ends a few windows ahead of the interning and starts a
// parse of each piece as it finds its end (each after the prologue,
// lib/io/turtle/piece_parse.h); the calling thread interns the windows in order on the pool
// (parallel_intern.h), parsing itself any piece of its window that no task has taken yet.
//
// The result is that of parsing each chunk whole after the prologue and interning the
// chunks in order: a piece ends where a statement ends, so the pieces of a chunk give the
// chunk's statements in order, and the blank labels a piece generates ("-1", "-2", ...)
// are shifted by those its chunk's earlier pieces generated. A piece that fails to parse
// makes the rest of the text, from that piece's start, parse on the calling thread, so that
// the error is the one-thread road's, lines and columns counted in the whole text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "src/error/error.h"
#include "src/store/interner.h"
#include "src/store/term.h"

namespace shacl {

// Small enough that several pieces keep both threads of a two-core machine busy to
// the end, large enough that the prologue parsed again for each costs nothing.
inline constexpr size_t PIECE_BYTES = 256 * 1024;

// Pieces per window on `threads` threads: enough that every thread has two to take, few
// enough that the parsed statements of one window hold little memory.
inline size_t pieces_per_window(unsigned threads) {
  return std::max<size_t>(8, size_t{2} * threads);
}

enum class PiecesOutcome { Loaded, OneThread };

// What becomes of the text once every piece has parsed cleanly (nothing reads it after that):
// kept, or its pages given back to the system from the pool while the last windows are
// interned, for a text read for this load alone that its owner only frees afterwards (its
// bytes then read as zeros).
enum class TextAfterParse { Kept, Released };

// Scans, cuts and parses `text` on `threads` threads (the calling one included) and
// interns the pieces in order, the anonymous blank nodes of chunk k under the scope
// (k + 1) * CHUNK_BLANK_SCOPE_STRIDE + blank_scope, labelled ones under blank_scope. From
// the first piece that fails to parse on, the rest of the text is parsed after the prologue
// on the calling thread, so the load fails (or loads) as parse_text would, its error naming
// the line and column in `text`. OneThread, with store and triples as they were, when the
// text must be parsed on one thread instead: the scan finds a directive after data, an '@'
// directive whose end it cannot tell, no data, fewer than MIN_STATEMENTS_PER_THREAD
// statements per thread or no cut, or a parse finds that the scan misread the text (a
// directive after the prologue, a data statement inside it).
std::expected<PiecesOutcome, Error> load_turtle_pieces(
    std::string_view text, std::string_view base_iri, uint32_t blank_scope, TermStore& store,
    std::vector<Triple>& triples, unsigned threads, size_t piece_bytes = PIECE_BYTES,
    TextAfterParse after = TextAfterParse::Kept);

}  // namespace shacl
