// Triples of a TextGraph read back for the writers one at a time.
#include "lib/io/writer.h"

namespace rdf::io {

const RdfTriple& TripleList::read(size_t i) const {
  if (i == read_index_) return read_;
  const TextTriple& ids = graph_->triples[i];
  const bool fresh = read_index_ == SIZE_MAX;
  read_index_ = SIZE_MAX;  // nothing valid until the triple is whole
  if (fresh || ids.subject != read_ids_.subject) read_.subject = graph_->term(ids.subject);
  if (fresh || ids.predicate != read_ids_.predicate) read_.predicate = graph_->term(ids.predicate);
  read_.object = graph_->term(ids.object);
  read_ids_ = ids;
  read_index_ = i;
  return read_;
}

}  // namespace rdf::io
