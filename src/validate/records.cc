// The twelve texts of a result record.
#include "src/validate/records.h"

#include <optional>
#include <stdexcept>
#include <tuple>

#include "lib/util/hash_containers.h"
#include "lib/util/shrink.h"
#include "src/path/path.h"
#include "src/store/term_export.h"

namespace shacl {

// Exports the term from the store and renders it afresh on every call; unlike NTriplesTexts,
// nothing is cached or interned.
std::string term_ntriples(const TermStore& store, TermId id) {
  return ntriples_text(export_term(store, id));
}

// The text id is cached by store id, so each term is exported and rendered once per NTriplesTexts.
// Triple terms are also kept whole in the report's graph plan, keyed by their text id, so the
// report graph can rebuild them from the text.
uint32_t NTriplesTexts::operator()(TermId id) {
  auto it = ids_.find(id);
  if (it != ids_.end()) return it->second;
  rdf::RdfTerm term = export_term(store_, id);
  const uint32_t text = report_.texts.intern(ntriples_text(term));
  rdf::HashMap<uint32_t, rdf::RdfTerm>& triple_terms = report_.graph_plan.triple_terms;
  // Interning can give two store ids the same text id; the first term stored under that text is
  // kept.
  if (term.is_triple() && !triple_terms.contains(text)) triple_terms.emplace(text, std::move(term));
  ids_.emplace(id, text);
  return text;
}

uint32_t RecordWriter::keep(const std::optional<std::string>& text) {
  return text ? ntriples_.texts().intern(*text) : NO_TEXT;
}

uint32_t RecordWriter::bare_text(TermId id) {
  std::optional<std::string_view> text = term_text(store_, id);
  return text ? ntriples_.texts().intern(*text) : NO_TEXT;
}

// Both texts of a value are made on its first sight. A literal value gets its N-Triples text and
// its lexical form.
RecordWriter::TextPair RecordWriter::value_texts(TermId id) {
  auto it = values_.find(id);
  if (it == values_.end()) it = values_.emplace(id, TextPair{ntriples_(id), bare_text(id)}).first;
  return it->second;
}

// The root-shape walk runs only once per source shape id, however many results name that shape.
RecordWriter::TextPair RecordWriter::shape_texts(TermId id) {
  auto it = shapes_.find(id);
  if (it == shapes_.end()) {
    it = shapes_.emplace(id, TextPair{ntriples_(id), keep(root_shape(id))}).first;
  }
  return it->second;
}

// Component and severity ids repeat across nearly every result, so their local name and plain text
// are interned once each.
RecordWriter::TextPair RecordWriter::named_texts(TermId id) {
  auto it = named_.find(id);
  if (it == named_.end()) {
    it = named_
             .emplace(id, TextPair{keep(term_local_name(store_, id)),
                                   keep(term_plain_text(store_, id))})
             .first;
  }
  return it->second;
}

// When the node does not parse as a path, the parse error is dropped and the node's N-Triples text
// stands in.
std::string RecordWriter::path_text(TermId path_node) {
  std::expected<Path, Error> path = parse_path(path_node, shapes_graph_, store_, vocab_, 0);
  return path ? path_to_sparql(*path, store_) : term_ntriples(store_, path_node);
}

std::optional<std::string> RecordWriter::root_shape(TermId shape) {
  TermId current = shape;
  // Example: S sh:property _:b. Starting at _:b, hop 0 finds a blank node and moves to its parent
  // S. Hop 1 finds S is an IRI and returns <S>. Only the first parent is followed when several
  // shapes share the node.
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
  ResultRecord out;
  // Consecutive results usually share a focus node, so a repeat skips even the hash lookup.
  if (r.focus_node != last_focus_) {
    last_focus_ = r.focus_node;
    last_focus_text_ = ntriples_(r.focus_node);
  }
  out.focus_node = last_focus_text_;
  if (r.value) std::tie(out.value, out.value_plain) = value_texts(*r.value);
  if (r.path) {
    auto it = paths_.find(*r.path);
    if (it == paths_.end()) it = paths_.emplace(*r.path, keep(path_text(*r.path))).first;
    out.path = it->second;
  }
  if (r.source_shape) std::tie(out.source_shape, out.root_shape) = shape_texts(*r.source_shape);
  std::tie(out.component, out.component_iri) = named_texts(r.component);
  std::tie(out.severity, out.severity_iri) = named_texts(r.severity);
  // first_message and message_count are 32-bit offsets into message_texts, so the list may not
  // pass UINT32_MAX entries.
  if (message_texts.size() + r.messages.size() > UINT32_MAX) {
    throw std::length_error("too many messages");
  }
  out.first_message = static_cast<uint32_t>(message_texts.size());
  for (TermId m : r.messages) {
    auto it = messages_.find(m);
    if (it == messages_.end()) it = messages_.emplace(m, bare_text(m)).first;
    // A message with no bare text is dropped, so message_count can be smaller than
    // r.messages.size().
    if (it->second != NO_TEXT) message_texts.push_back(it->second);
  }
  out.message_count = static_cast<uint32_t>(message_texts.size() - out.first_message);
  return out;
}

void make_records(OrderedResults results, const TermStore& store,
                  const Graph& shapes_graph, const Vocabulary& vocab, NTriplesTexts& ntriples,
                  Report& report) {
  // One record is made per result, so the exact count is reserved up front.
  report.records.reserve(results.size());
  RecordWriter writer(store, shapes_graph, vocab, ntriples);
  // Results in their order sit apart in the list (made constraint by constraint): asked for a
  // few ahead, both lines of each arrive while the ones before are written.
  constexpr size_t AHEAD = 8;
  for (size_t i = 0; i < results.size(); ++i) {
    // The last AHEAD results have nothing further to prefetch.
    if (i + AHEAD < results.size()) {
      const ValidationResult& next = results[i + AHEAD];
      prefetch_line(&next);
      prefetch_line(reinterpret_cast<const char*>(&next) + sizeof(ValidationResult) - 1);
    }
    report.records.push_back(writer.record(results[i], report.message_texts));
  }
  // This is reached only after every record has appended its messages, so message_texts has its
  // final size.
  rdf::shrink_exactly(report.message_texts);
}

}  // namespace shacl
