// Parsing a piece of a Turtle text after the document's prologue, on any thread
// (lib/io/turtle/piece_parse.h), into recorded statements (see term_batch.h) that are
// interned later.
//
//   BatchPool pool;
//   PieceParser parser(prologue, base_iri, string_seed(store), pool);
//   PieceResult result;
//   auto parsed = parser.parse(text.substr(start, end - start), result);
//   for (TermBatch& batch : result.batches) merger.merge(batch, scope), pool.put(std::move(batch));
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/io/turtle/parsers.h"
#include "src/load/term_batch.h"

namespace shacl {

// A piece's parse: its statements recorded in batches, or the fact that it failed.
struct PieceResult {
  bool failed = false;
  bool misread = false;  // the statement scan misread the text (rdf::io::PieceParse)
  uint64_t blanks = 0;   // blank nodes generated
  std::vector<TermBatch> batches;
  std::exception_ptr thrown;  // what the parse threw (the merge throws it again)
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

  // Parses the prologue followed by `body`, recording the statements into `out`; errors
  // count lines and columns in `document` when it is given (the text that begins with the
  // prologue and holds `body`).
  rdf::io::ParseResult parse(std::string_view body, PieceResult& out,
                             std::string_view document = {});

 private:
  std::string_view prologue_;
  std::string_view base_iri_;
  BatchPool& pool_;
  std::string text_;
  TermBatch batch_;
  TermRecorder recorder_;
};

}  // namespace shacl
