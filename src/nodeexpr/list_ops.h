// Steps on node lists that the node-expression forms share: set forms, membership filters,
// number readings of lists, class instances and the stable sort of shnex:orderBy.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "src/nodeexpr/eval.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/term.h"
#include "src/store/vocabulary.h"

namespace shacl {

// Sorts ascending by TermId and drops repeats.
void sort_unique(NodeList& nodes);

// Keeps the first occurrence of each node, in order.
void distinct_in_order(NodeList& nodes);

// Keeps the nodes of `nodes` that occur in `present`, in their order, repeats included.
void retain_present(NodeList& nodes, std::span<const TermId> present);

// Drops the nodes of `nodes` that occur in `absent`, in their order, repeats included.
void remove_present(NodeList& nodes, std::span<const TermId> absent);

// True when every node is a literal of datatype `datatype` (true for no nodes).
bool all_of_datatype(std::span<const TermId> nodes, TermId datatype, const TermStore& store);

// The sum, from negative zero, of the numbers the nodes' texts read as (read_number); texts
// that read as no number, and triple terms, are skipped.
double sum_as_double(std::span<const TermId> nodes, const TermStore& store);

// shnex:min and shnex:max: the node that ends as candidate, starting from the first; none for
// no nodes. A later node is weighed only when both texts read as numbers. Min: it replaces
// the candidate unless its number is greater (so equal numbers and NaNs move the candidate).
// Max: it replaces the candidate only when its number is greater.
enum class Extreme { Min, Max };
std::optional<TermId> numeric_extreme(std::span<const TermId> nodes, Extreme rule,
                                      const TermStore& store);

// The node's text is exactly "true".
bool is_lexically_true(TermId node, const TermStore& store);

// Every node that is the subject or object of a triple of the graph, ascending, each once.
NodeList graph_nodes(const Graph& graph);

// The first variable named `name`, if any.
const ExprVariable* find_variable(std::span<const ExprVariable> variables, std::string_view name);

// One entry of a shnex:orderBy sort.
struct KeyedNode {
  bool has_key = false;
  TermId key = NO_TERM;  // meaningful only with has_key
  TermId node = NO_TERM;
};

// The stable sort of shnex:orderBy: keyless entries first when ascending and last when
// descending; keys ordered by compare_literals, equal and incomparable keys keeping their
// places.
void sort_keyed_nodes(std::vector<KeyedNode>& entries, bool descending, const TermStore& store,
                      const Vocabulary& vocabulary);

}  // namespace shacl
