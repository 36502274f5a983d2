// Triples of a TextGraph read back for the writers one at a time.
#include "lib/io/writer.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "lib/util/threads.h"
#include "oneapi/tbb/parallel_for.h"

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

WriteResult write_in_chunks(size_t size, const std::function<bool(size_t)>& cut,
                            const WriteRange& write) {
  constexpr size_t CHUNK_TRIPLES = 8192;
  if (size <= CHUNK_TRIPLES || available_threads() < 2) {
    return write_measured([&](TextOut& sink) { return write(sink, 0, size); });
  }
  // The chunks' first triples and where their texts start.
  std::vector<size_t> starts = {0}, offsets = {0};
  TextOut measure(true);
  size_t begin = 0;
  do {
    size_t end = std::min(size, begin + CHUNK_TRIPLES);
    while (end < size && !cut(end)) ++end;
    if (auto done = write(measure, begin, end); !done) return std::unexpected(done.error());
    measure.piece_done();
    starts.push_back(end);
    offsets.push_back(measure.measured());
    begin = end;
  } while (begin < size);
  std::string text;
  std::exception_ptr failure;
  // A refusal here would be a writer that measures what it does not write; kept, not lost.
  std::vector<std::optional<Error>> refusals(starts.size() - 1);
  text.resize_and_overwrite(offsets.back(), [&](char* data, size_t length) noexcept {
    try {
      tbb::parallel_for(size_t{0}, starts.size() - 1, [&](size_t k) {
        prepare_to_throw();
        TextOut out(data + offsets[k]);
        if (auto done = write(out, starts[k], starts[k + 1]); !done) refusals[k] = done.error();
        out.piece_done();
      });
    } catch (...) {
      failure = std::current_exception();
      return size_t{0};
    }
    return length;
  });
  if (failure) std::rethrow_exception(failure);
  for (std::optional<Error>& refusal : refusals) {
    if (refusal) return std::unexpected(std::move(*refusal));
  }
  return text;
}

}  // namespace rdf::io
