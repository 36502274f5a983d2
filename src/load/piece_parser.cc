// PieceParser and BatchPool: a piece's statements recorded on a worker.
#include "src/load/piece_parser.h"

namespace shacl {

// Under the mutex, hands back a batch that put returned, or a new empty one when none is kept, so
// buffers grown by earlier pieces are reused.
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

PieceParser::PieceParser(std::string_view prologue, std::string_view base_iri,
                         uint64_t string_seed, BatchPool& pool)
    : prologue_(prologue), base_iri_(base_iri), pool_(pool), recorder_(batch_, string_seed) {}

// The prologue is prepended so its prefixes and base apply to the body. The watch is told where
// the body starts. The first `skip` statements are counted in `seen` but not recorded, and
// `statements` reports that full count. Records are cut into batches of BATCH_RECORDS.
rdf::io::ParseResult PieceParser::parse(std::string_view body, PieceResult& out, size_t skip) {
  text_.assign(prologue_);
  text_.append(body);
  rdf::io::TurtleWatch watch{prologue_.size()};
  size_t seen = 0;
  auto parsed = rdf::io::parse_turtle(
      text_, base_iri_,
      [&](const rdf::RdfTerm& s, const rdf::RdfTerm& p, const rdf::RdfTerm& o,
          const rdf::RdfTerm*) {
        if (seen++ < skip) return;
        recorder_.add(s, p, o);
        if (batch_.terms.size() >= BATCH_RECORDS) out.batches.push_back(recorder_.take(pool_.get()));
      },
      watch);
  if (!batch_.terms.empty()) out.batches.push_back(recorder_.take(pool_.get()));
  out.failed = !parsed;
  out.directive = watch.directive_seen;
  out.blanks = watch.blanks;
  out.statements = seen;
  return parsed;
}

}  // namespace shacl
