// PieceParser and BatchPool: a piece's statements recorded on a worker.
#include "src/load/parallel/piece_parser.h"

#include "lib/io/turtle/piece_parse.h"

namespace shacl {

// The mutex is needed because parsers on pool threads take batches while the merge hands them
// back. An emptied batch is reused with its buffers, and a fresh one is made only when none is
// free.
TermBatch BatchPool::get() {
  std::lock_guard lock(mutex_);
  if (free_.empty()) return TermBatch();
  TermBatch batch = std::move(free_.back());
  free_.pop_back();
  return batch;
}

void BatchPool::put(TermBatch&& batch) {
  std::lock_guard lock(mutex_);
  free_.push_back(std::move(batch));
}

PieceParser::PieceParser(std::string_view prologue, std::string_view base_iri, uint64_t string_seed,
                         BatchPool& pool)
    : prologue_(prologue), base_iri_(base_iri), pool_(pool), recorder_(batch_, string_seed) {}

rdf::io::ParseResult PieceParser::parse(std::string_view body, PieceResult& out,
                                        std::string_view document) {
  rdf::io::PieceParse seen;
  // Statements go into batch_. Once it holds BATCH_RECORDS terms, they are moved into out.batches,
  // so no batch grows without bound. The fourth term is not used.
  auto parsed = rdf::io::parse_turtle_piece(
      prologue_, body, base_iri_, text_,
      [&](const rdf::RdfTerm& s, const rdf::RdfTerm& p, const rdf::RdfTerm& o,
          const rdf::RdfTerm*) {
        recorder_.add(s, p, o);
        if (batch_.terms.size() >= BATCH_RECORDS)
          out.batches.push_back(recorder_.take(pool_.get()));
      },
      seen, document);
  // Keeps what was recorded after the last full batch. Nothing is pushed when that is empty.
  if (!batch_.terms.empty()) out.batches.push_back(recorder_.take(pool_.get()));
  // A failed parse still leaves the batches of the statements recorded before the failure in
  // `out`.
  out.failed = !parsed;
  out.misread = seen.misread;
  out.blanks = seen.blanks;
  return parsed;
}

}  // namespace shacl
