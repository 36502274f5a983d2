// Expected results of the W3C SPARQL evaluation tests: SPARQL XML, JSON, TSV
// and CSV result documents, result sets written as RDF graphs, and RDF graphs;
// and the comparison of solutions up to a renaming of blank nodes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/term/rdf_term.h"

namespace rdf::sparql::testing {

using SolutionRow = std::vector<std::optional<RdfTerm>>;

struct ResultSet {
  bool is_boolean = false;
  bool boolean = false;
  std::vector<std::string> variables;
  std::vector<SolutionRow> rows;
  bool ordered = false;  // a graph result set with rs:index
  bool csv = false;      // CSV: every term is a simple literal or a blank node
};

// Reads any of the formats by the file's extension (.srx, .srj, .tsv, .csv,
// or an RDF file holding an rs:ResultSet); none with `error` set.
std::optional<ResultSet> read_result_set(const std::string& path, std::string* error);

// Reads an RDF document (Turtle, N-Triples, TriG, N-Quads, RDF/XML) by its extension.
std::optional<std::vector<RdfTriple>> read_rdf(const std::string& path, std::string* error);
// Loads quads (graph null for the default graph).
bool read_rdf_quads(const std::string& path,
                    std::vector<std::pair<RdfTriple, std::optional<RdfTerm>>>& out,
                    std::string* error);

// The CSV form of a row: IRIs and literals as their text, blank nodes kept.
SolutionRow csv_row(const SolutionRow& row);

// Equal as multisets (or sequences, when `ordered`) under one consistent
// renaming of blank nodes over all rows.
bool same_solutions(const std::vector<SolutionRow>& actual,
                    const std::vector<SolutionRow>& expected, bool ordered);

}  // namespace rdf::sparql::testing
