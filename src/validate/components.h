// The constraint components: one evaluate_component overload per Constraint alternative, and
// the frame they share (ConstraintCall). evaluate_constraint (evaluate.h) dispatches to them.
//
// Every component reads the value set of the current frame: row i holds the value nodes of
// focus node i, ascending. Results are appended in the order they arise (by focus node, then
// by value node), built by new_result for the shape and the component's IRI.
#pragma once

#include <algorithm>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "src/error/error.h"
#include "src/store/graph.h"
#include "src/validate/context.h"

namespace shacl {

using Outcome = std::expected<void, Error>;

// The arguments of one evaluation, borrowed from validate_shape.
struct ConstraintCall {
  const RunConfig& config;
  const Shape& shape;
  const ValueSet& values;
  ResultList& results;
  ValidationContext& context;
  RunStore store;

  const Vocabulary& vocab() const { return config.vocabulary; }
  const Graph& data() const { return config.data_graph; }
  const TermStore& terms() const { return store.get(); }

  // A result without value on focus node i.
  ValidationResult& focus_result(size_t i, TermId component) const {
    results.push_back(new_result(shape, component, values.focus_nodes[i]));
    return results.back();
  }
  // A result on value `value` of focus node i.
  ValidationResult& value_result(size_t i, TermId component, TermId value) const {
    ValidationResult& r = focus_result(i, component);
    r.value = value;
    return r;
  }
};

// What a test reads of each value node, for the hints that ask for it ahead of the walk: the
// values of a large batch (dates, postal codes, people) sit at places of the store and the
// graph that grow apart as the data grows, and misses asked for together overlap.
enum class Reads : uint8_t {
  Id,          // the id alone
  Record,      // the term's record
  Text,        // the record and the text it names (lexical form, IRI)
  TypeRows,    // the rows of the value as a subject (its rdf:type)
  Neighbours,  // those rows, and the records and texts of their objects (a nested shape's work)
};

// How many values ahead each step of the hints runs: a step reads what the step before it
// asked for, so it comes a few values later, once that can have arrived.
inline constexpr size_t AHEAD_1 = 12, AHEAD_2 = 8, AHEAD_3 = 4, AHEAD_4 = 2, AHEAD_5 = 1;
// The objects of a value's rows that Reads::Neighbours asks for, at most.
inline constexpr size_t AHEAD_OBJECTS = 8;

// The first AHEAD_OBJECTS rows of `node` as a subject.
inline std::span<const Triple> rows_ahead(const Graph& graph, TermId node) {
  std::span<const Triple> rows = rows_of(graph, GraphCopy::Spo, node);
  return rows.first(std::min(rows.size(), AHEAD_OBJECTS));
}

// The hints for the values after position `next` of `values`; none changes anything.
template <Reads reads>
void read_ahead(const ConstraintCall& call, std::span<const TermId> values, size_t next) {
  const size_t n = values.size();
  const TermStore& store = call.terms();
  const Graph& graph = call.data();
  if constexpr (reads == Reads::Record) {
    if (next + AHEAD_2 < n) prefetch_line(&term_record(store, values[next + AHEAD_2]));
  } else if constexpr (reads == Reads::Text) {
    if (next + AHEAD_1 < n) prefetch_line(&term_record(store, values[next + AHEAD_1]));
    if (next + AHEAD_2 < n) {
      const Term& term = term_record(store, values[next + AHEAD_2]);
      if (term.is_literal() || term.is_iri()) prefetch_line(&store.spans[term.ref]);
    }
    if (next + AHEAD_3 < n) {
      const Term& term = term_record(store, values[next + AHEAD_3]);
      if (term.is_literal() || term.is_iri()) prefetch_line(string_text(store, term.ref).data());
    }
  } else if constexpr (reads == Reads::TypeRows || reads == Reads::Neighbours) {
    if (next + AHEAD_1 < n) prefetch_index_slot(graph, GraphCopy::Spo, values[next + AHEAD_1]);
    if (next + AHEAD_2 < n) prefetch_rows(graph, GraphCopy::Spo, values[next + AHEAD_2]);
    if constexpr (reads == Reads::Neighbours) {
      if (next + AHEAD_3 < n) {
        for (const Triple& t : rows_ahead(graph, values[next + AHEAD_3])) {
          prefetch_line(&term_record(store, t.object));
        }
      }
      if (next + AHEAD_4 < n) {
        for (const Triple& t : rows_ahead(graph, values[next + AHEAD_4])) {
          const Term& term = term_record(store, t.object);
          if (term.is_literal() || term.is_iri()) prefetch_line(&store.spans[term.ref]);
        }
      }
      if (next + AHEAD_5 < n) {
        for (const Triple& t : rows_ahead(graph, values[next + AHEAD_5])) {
          const Term& term = term_record(store, t.object);
          if (term.is_literal()) prefetch_line(string_text(store, term.ref).data());
        }
      }
    }
  }
}

// Applies `test` to every value node of every focus node (rows in order, empty rows skipped)
// and appends a value result for each value that fails; `reads` says what `test` reads.
template <Reads reads = Reads::Id, typename Test>
void check_each_value(const ConstraintCall& call, TermId component, Test&& test) {
  const ValueSet& set = call.values;
  const std::span<const TermId> values(set.values);
  size_t next = 0;
  for (size_t i = 0; i < set.size(); ++i) {
    for (TermId v : set.row(i)) {
      read_ahead<reads>(call, values, next++);
      if (!test(v)) call.value_result(i, component, v);
    }
  }
}

// Reads every value node of every focus node as an RDF list (rows in order, empty rows skipped):
// appends a value result for each value that is no well-formed list, and calls
// `each(i, value, members)` for the others. The first error of `each` ends the walk.
template <typename Each>
Outcome for_each_list_value(const ConstraintCall& call, TermId component, Each&& each) {
  const ValueSet& set = call.values;
  for (size_t i = 0; i < set.size(); ++i) {
    for (TermId v : set.row(i)) {
      std::optional<std::vector<TermId>> members = read_list(call.data(), v, call.vocab());
      if (!members) {
        call.value_result(i, component, v);
        continue;
      }
      if (Outcome ok = each(i, v, *members); !ok) return ok;
    }
  }
  return {};
}

// Whether `nodes`, validated together against `shape` with a private result list, give no
// result. The nested call shares the caller's context (guard and depth).
std::expected<bool, Error> conforms_to(const ConstraintCall& call, ShapeId shape,
                                       std::span<const TermId> nodes);

// Value types (sh:class, sh:datatype, sh:nodeKind).
Outcome evaluate_component(const ConstraintCall& call, const constraint::Class& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::Datatype& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::NodeKind& c);
// Cardinality and ranges.
Outcome evaluate_component(const ConstraintCall& call, const constraint::MinCount& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::MaxCount& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::MinExclusive& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::MinInclusive& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::MaxExclusive& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::MaxInclusive& c);
// Strings and languages.
Outcome evaluate_component(const ConstraintCall& call, const constraint::MinLength& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::MaxLength& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::Pattern& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::SingleLine& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::LanguageIn& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::UniqueLang& c);
// Property pairs.
Outcome evaluate_component(const ConstraintCall& call, const constraint::Equals& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::Disjoint& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::SubsetOf& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::LessThan& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::LessThanOrEquals& c);
// Shape-based components.
Outcome evaluate_component(const ConstraintCall& call, const constraint::Not& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::And& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::Or& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::Xone& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::Node& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::Property& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::QualifiedValueShape& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::SomeValue& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::MemberShape& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::ReifierShape& c);
// Closed shapes, values and lists.
Outcome evaluate_component(const ConstraintCall& call, const constraint::Closed& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::HasValue& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::In& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::RootClass& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::MinListLength& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::MaxListLength& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::UniqueMembers& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::UniqueValuesFor& c);
// SPARQL-based constraints and node-expression components (extensions.cc).
Outcome evaluate_component(const ConstraintCall& call, const constraint::Sparql& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::Custom& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::Expression& c);
Outcome evaluate_component(const ConstraintCall& call, const constraint::NodeByExpression& c);

}  // namespace shacl
