// The twelve texts of a result record.
#include "src/validate/records.h"

#include <optional>
#include <stdexcept>

#include "lib/util/hash_containers.h"
#include "lib/util/shrink.h"
#include "src/path/path.h"
#include "src/store/term_export.h"

namespace shacl {

std::string term_ntriples(const TermStore& store, TermId id) {
  return ntriples_text(export_term(store, id));
}

uint32_t NTriplesTexts::operator()(TermId id) {
  auto it = ids_.find(id);
  if (it != ids_.end()) return it->second;
  rdf::RdfTerm term = export_term(store_, id);
  const uint32_t text = report_.texts.intern(ntriples_text(term));
  rdf::HashMap<uint32_t, rdf::RdfTerm>& triple_terms = report_.graph_plan.triple_terms;
  if (term.is_triple() && !triple_terms.contains(text)) triple_terms.emplace(text, std::move(term));
  ids_.emplace(id, text);
  return text;
}

template <typename Make>
uint32_t RecordWriter::cached(rdf::HashMap<TermId, uint32_t>& cache, TermId id, Make&& make) {
  auto it = cache.find(id);
  if (it != cache.end()) return it->second;
  const std::optional<std::string> text = make();
  const uint32_t kept = text ? ntriples_.texts().intern(*text) : NO_TEXT;
  cache.emplace(id, kept);
  return kept;
}

std::string RecordWriter::path_text(TermId path_node) {
  std::expected<Path, Error> path = parse_path(path_node, shapes_graph_, store_, vocab_, 0);
  return path ? path_to_sparql(*path, store_) : term_ntriples(store_, path_node);
}

std::optional<std::string> RecordWriter::root_shape(TermId shape) {
  TermId current = shape;
  for (int hop = 0; hop < ROOT_SHAPE_MAX_HOPS; ++hop) {
    if (term_record(store_, current).is_iri()) return term_ntriples(store_, current);
    std::span<const Triple> parents = subjects_of(shapes_graph_, vocab_.sh_property, current);
    if (parents.empty()) break;
    current = parents.front().subject;
  }
  return std::nullopt;
}

ResultRecord RecordWriter::record(const ValidationResult& r,
                                  std::vector<uint32_t>& message_texts) {
  auto bare = [&](TermId id) {
    return cached(bare_texts_, id, [&]() -> std::optional<std::string> {
      if (std::optional<std::string_view> text = term_text(store_, id)) return std::string(*text);
      return std::nullopt;
    });
  };
  auto local_name = [&](TermId id) {
    return cached(local_names_, id, [&] { return std::optional(term_local_name(store_, id)); });
  };
  auto plain_text = [&](TermId id) {
    return cached(plain_texts_, id, [&] { return std::optional(term_plain_text(store_, id)); });
  };
  ResultRecord out;
  out.focus_node = ntriples_(r.focus_node);
  if (r.value) {
    out.value = ntriples_(*r.value);
    out.value_plain = bare(*r.value);
  }
  if (r.path) {
    out.path = cached(paths_, *r.path, [&] { return std::optional(path_text(*r.path)); });
  }
  if (r.source_shape) {
    out.source_shape = ntriples_(*r.source_shape);
    out.root_shape = cached(roots_, *r.source_shape, [&] { return root_shape(*r.source_shape); });
  }
  out.component = local_name(r.component);
  out.component_iri = plain_text(r.component);
  out.severity = local_name(r.severity);
  out.severity_iri = plain_text(r.severity);
  if (message_texts.size() + r.messages.size() > UINT32_MAX) {
    throw std::length_error("too many messages");
  }
  out.first_message = static_cast<uint32_t>(message_texts.size());
  for (TermId m : r.messages) {
    const uint32_t text = bare(m);
    if (text != NO_TEXT) message_texts.push_back(text);
  }
  out.message_count = static_cast<uint32_t>(message_texts.size() - out.first_message);
  return out;
}

void make_records(std::span<const ValidationResult> results, const TermStore& store,
                  const Graph& shapes_graph, const Vocabulary& vocab, NTriplesTexts& ntriples,
                  Report& report) {
  report.records.reserve(results.size());
  RecordWriter writer(store, shapes_graph, vocab, ntriples);
  for (const ValidationResult& r : results) {
    report.records.push_back(writer.record(r, report.message_texts));
  }
  rdf::shrink_exactly(report.message_texts);
}

}  // namespace shacl
