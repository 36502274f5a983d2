// The twelve texts of a result record.
#include "src/validate/records.h"

#include "lib/util/hash_containers.h"
#include "lib/util/threads.h"
#include "oneapi/tbb/blocked_range.h"
#include "oneapi/tbb/parallel_for.h"
#include "oneapi/tbb/task_arena.h"
#include "src/path/path.h"
#include "src/store/term_export.h"

namespace shacl {

std::string term_ntriples(const TermStore& store, TermId id) {
  return ntriples_text(export_term(store, id));
}

const std::string& RecordWriter::cached(rdf::HashMap<TermId, std::string>& cache, TermId id,
                                        std::string (*make)(const TermStore&, TermId)) {
  auto it = cache.find(id);
  if (it == cache.end()) it = cache.emplace(id, make(store_, id)).first;
  return it->second;
}

std::string RecordWriter::path_text(TermId path_node) {
  auto it = paths_.find(path_node);
  if (it != paths_.end()) return it->second;
  std::expected<Path, Error> path = parse_path(path_node, shapes_graph_, store_, vocab_, 0);
  std::string text = path ? path_to_sparql(*path, store_) : term_ntriples(store_, path_node);
  paths_.emplace(path_node, text);
  return text;
}

std::optional<std::string> RecordWriter::root_shape(TermId shape) {
  auto it = roots_.find(shape);
  if (it != roots_.end()) return it->second;
  std::optional<std::string> root;
  TermId current = shape;
  for (int hop = 0; hop < ROOT_SHAPE_MAX_HOPS; ++hop) {
    if (term_record(store_, current).is_iri()) {
      root = term_ntriples(store_, current);
      break;
    }
    std::span<const Triple> parents = subjects_of(shapes_graph_, vocab_.sh_property, current);
    if (parents.empty()) break;
    current = parents.front().subject;
  }
  roots_.emplace(shape, root);
  return root;
}

Result RecordWriter::record(const ValidationResult& r) {
  Result out;
  out.focus_node = term_ntriples(store_, r.focus_node);
  if (r.value) {
    out.value = term_ntriples(store_, *r.value);
    if (std::optional<std::string_view> plain = term_text(store_, *r.value)) {
      out.value_plain = std::string(*plain);
    }
  }
  if (r.path) out.path = path_text(*r.path);
  if (r.source_shape) {
    out.source_shape = term_ntriples(store_, *r.source_shape);
    out.root_shape = root_shape(*r.source_shape);
  }
  out.component = cached(local_names_, r.component, term_local_name);
  out.component_iri = cached(plain_texts_, r.component, term_plain_text);
  out.severity = cached(local_names_, r.severity, term_local_name);
  out.severity_iri = cached(plain_texts_, r.severity, term_plain_text);
  for (TermId m : r.messages) {
    if (std::optional<std::string_view> text = term_text(store_, m))
      out.messages.emplace_back(*text);
  }
  if (!out.messages.empty()) out.message = out.messages.front();
  return out;
}

std::vector<Result> make_records(std::span<const ValidationResult> results, const TermStore& store,
                                 const Graph& shapes_graph, const Vocabulary& vocab,
                                 uint32_t threads) {
  std::vector<Result> records(results.size());
  auto fill = [&](size_t first, size_t last) {
    rdf::prepare_to_throw();
    RecordWriter writer(store, shapes_graph, vocab);
    for (size_t i = first; i < last; ++i) records[i] = writer.record(results[i]);
  };
  if (threads < 2 || results.size() < PARALLEL_MIN_RECORDS) {
    fill(0, results.size());
    return records;
  }
  tbb::task_arena arena(static_cast<int>(threads));
  arena.execute([&] {
    tbb::parallel_for(tbb::blocked_range<size_t>(0, results.size(), 256),
                      [&](const tbb::blocked_range<size_t>& r) { fill(r.begin(), r.end()); });
  });
  return records;
}

}  // namespace shacl
