// Shared by the differential tests of prepared queries: a query run through a QuerySession
// (prepared once, slots filled per call) and through query_rows (rewritten per call), both
// written out as one text that must be equal: the error, or the rows in order, each with its
// bound variables by name. Blank nodes the engine made (no store term) read as _:fresh, since
// their labels differ from one evaluation to the next.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "lib/term/ntriples_text.h"
#include "lib/util/str_cat.h"
#include "src/sparql/query_rows.h"
#include "src/sparql/query_session.h"
#include "src/store/term_export.h"

namespace shacl::differential {

inline std::string term_text(const TermStore& store, const rdf::RdfTerm& term) {
  if (term.is_blank() && !find_term(store, term)) return "_:fresh";
  return rdf::ntriples_text(term);
}

inline std::string row_text(std::vector<std::string> entries) {
  std::sort(entries.begin(), entries.end());
  std::string out = "{";
  for (const std::string& e : entries) rdf::str_append(out, " ", e);
  return out + " }\n";
}

inline std::string old_rows(const TermStore& store,
                            const std::expected<std::vector<SolutionRow>, Error>& rows) {
  if (!rows) return "error: " + error_display(rows.error());
  std::string out;
  for (const SolutionRow& row : *rows) {
    std::vector<std::string> entries;
    for (const auto& [name, term] : row) entries.push_back(name + "=" + term_text(store, term));
    out += row_text(std::move(entries));
  }
  return out;
}

inline std::string new_rows(const TermStore& store, QuerySession& session,
                            const std::expected<const QueryRows*, Error>& rows) {
  if (!rows) return "error: " + error_display(rows.error());
  const QueryRows& found = **rows;
  std::string out;
  for (size_t r = 0; r < found.count; ++r) {
    std::vector<std::string> entries;
    std::vector<std::string_view> names;
    for (size_t i = 0; i < found.width; ++i) {
      std::string_view name = (*found.variables)[i];
      if (std::find(names.begin(), names.end(), name) != names.end()) continue;
      names.push_back(name);
      TermId v = found.find(r, name);
      if (v == NO_TERM) continue;
      entries.push_back(rdf::str_cat(name, "=", term_text(store, session.term(v))));
    }
    out += row_text(std::move(entries));
  }
  return out;
}

// Runs `query` both ways with the values `ids` (store ids) under `names`, plus, when `session`
// exposes the shapes graph, "shapesGraph"; expects the same text. Returns the text.
inline std::string compare(const std::shared_ptr<const SparqlQuery>& query,
                           std::span<const std::string_view> names, std::span<const TermId> ids,
                           bool with_shapes_graph,
                           QuerySession& session, const Graph& data, const TermStore& store,
                           const Graph* shapes_graph, const std::string& what) {
  std::vector<PreBinding> by_value;
  std::vector<BoundId> by_id;
  for (size_t i = 0; i < names.size(); ++i) {
    by_value.push_back({names[i], export_term(store, ids[i])});
    by_id.push_back({names[i], ids[i]});
  }
  if (with_shapes_graph) {
    by_value.push_back({"shapesGraph", rdf::make_iri(std::string(SHAPES_GRAPH_IRI))});
    by_id.push_back({"shapesGraph", session.shapes_graph_id(), true});
  }
  std::string expected = old_rows(store, query_rows(*query, by_value, data, store, shapes_graph));
  std::string got = new_rows(store, session, session.run(query, by_id));
  EXPECT_EQ(got, expected) << what;
  return got;
}

}  // namespace shacl::differential
