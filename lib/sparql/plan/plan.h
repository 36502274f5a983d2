// The executable plan of a query: compiled expressions, paths and the operator
// tree (a vector of operators that refer to their children by index), each
// operator holding its own iteration state.
//
// Solutions are rows of term ids, one slot per variable (or blank node of a
// pattern); NO_TERM_ID marks an unbound slot. Every operator is opened with an
// input row and then yields rows that extend it: the bindings of the input act
// as constants inside the operator (so an index lookup can use them). The
// compiler only hands an operator input bindings under which this gives the
// same solutions as evaluating it alone and joining; elsewhere it inserts a
// Cache operator that evaluates its child alone, once, and joins by
// compatibility.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/sparql/algebra/algebra.h"
#include "lib/sparql/dataset.h"
#include "lib/util/hash_containers.h"
#include "lib/xsd/value.h"

namespace rdf::regex {
struct Regex;
}

namespace rdf::sparql {

using Row = std::vector<TermId>;

// ---- expressions -------------------------------------------------------------------

struct CExpr {
  enum class Kind : uint8_t { Slot, Constant, Call, Bound, Exists };
  Kind kind = Kind::Constant;
  uint32_t slot = 0;  // Slot, Bound
  RdfTerm constant;   // Constant
  Function function = Function::Custom;
  std::optional<xsd::Datatype> cast;  // Custom: an XML Schema cast; none: unknown function
  std::vector<CExpr> args;
  uint32_t exists_op = 0;  // Exists: the root operator of its pattern
  bool negated = false;    // Exists: NOT EXISTS
  // REGEX and REPLACE with a constant pattern and flags: compiled once.
  std::shared_ptr<const regex::Regex> regex;
  // REGEX and REPLACE whose pattern and flags are constants or parameters: compiled as
  // constants are, once per value (Execution::fixed_regex).
  bool fixed_regex = false;
};

// ---- property paths ----------------------------------------------------------------

struct CPath {
  enum class Kind : uint8_t {
    Link,
    Inverse,
    Sequence,
    Alternative,
    ZeroOrMore,
    OneOrMore,
    ZeroOrOne,
    Negated
  };
  Kind kind = Kind::Link;
  TermId iri = NO_TERM_ID;   // Link
  std::vector<TermId> iris;  // Negated
  uint32_t a = 0, b = 0;     // children (index into Plan::paths)
};

// ---- pattern positions -------------------------------------------------------------

// A position of a triple pattern: a constant, a slot, or a triple-term pattern
// (index into Plan::triples).
struct TermRef {
  enum class Kind : uint8_t { Constant, Slot, Triple };
  Kind kind = Kind::Constant;
  TermId id = NO_TERM_ID;  // Constant
  uint32_t index = 0;      // Slot, Triple
};

struct TripleRef {
  TermRef subject, predicate, object;
};

// The graph that a pattern reads.
struct GraphRef {
  enum class Kind : uint8_t { Default, Named, Slot };
  Kind kind = Kind::Default;
  TermId id = NO_TERM_ID;  // Named
  uint32_t slot = 0;       // Slot: GRAPH ?g
};

// ---- operators ---------------------------------------------------------------------

// One empty extension of the input: the empty group.
struct UnitOp {
  Row input;
  bool done = true;
};

// A basic graph pattern: its triple patterns in the order chosen, each looked
// up with the bindings of those before it (a nested loop over index lookups,
// iterative, so that long patterns use no stack), with each filter tested as
// soon as the patterns before it bind its variables.
struct BgpOp {
  struct Step {
    TripleRef pattern;
    std::vector<CExpr> filters;
    Row row;  // the row this step extends
    std::vector<Quad> quads;
    size_t pos = 0;
  };
  GraphRef graph;
  std::vector<Step> steps;
  int level = -1;
};

// Evaluates `right` once per row of `left`, with that row as input.
struct JoinOp {
  uint32_t left = 0, right = 0;
  Row left_row;
  bool right_open = false;
};

// Evaluates `child` alone (only the fixed bindings as input), once, keeps its
// rows and yields those compatible with each input, merged into it.
struct CacheOp {
  uint32_t child = 0;
  std::vector<uint32_t> key_slots;  // slots bound in every cached row, for the index
  bool built = false;
  std::vector<TermId> built_for;  // the active graphs the rows were made in
  bool keyed = false;
  std::vector<Row> rows;
  rdf::HashMap<std::vector<TermId>, std::vector<uint32_t>> index;
  Row input;
  const std::vector<uint32_t>* candidates = nullptr;  // from the index, or all rows
  std::vector<uint32_t> all;
  size_t pos = 0;
};

// What the input of a pattern must satisfy for any solution of the pattern to pass a filter
// over it, as far as that shows without evaluating the pattern: the filter's conjuncts that read
// no variable the pattern can bind (tested on the input), and the variables that the pattern
// cannot bind but some conjunct is an error without (bound in the input, or no solution passes).
struct Guard {
  std::vector<uint32_t> required;
  std::optional<CExpr> test;
};

struct LeftJoinOp {
  uint32_t left = 0, right = 0;
  std::optional<CExpr> expr;
  // For the condition: checked on each row of `left` before `right` is opened for it.
  std::optional<Guard> guard;
  Row left_row;
  bool right_open = false;
  bool matched = false;
};

struct FilterOp {
  uint32_t child = 0;
  CExpr expr;
};

// Opens `child` only when its input satisfies the guard of the filters over it.
struct GuardOp {
  uint32_t child = 0;
  Guard guard;
  bool pass = false;
};

struct UnionOp {
  uint32_t left = 0, right = 0;
  Row input;
  bool on_right = false;
};

// GRAPH: evaluates the child with each named graph as its active graph (the
// child's patterns read the graph from the hidden slot) and binds the variable.
// Without enumeration the child's first triple pattern binds the hidden slot.
struct GraphOp {
  uint32_t child = 0;
  uint32_t hidden = 0;
  std::optional<uint32_t> var;   // GRAPH ?g
  TermId constant = NO_TERM_ID;  // GRAPH <iri>
  bool enumerate = true;
  Row input;
  std::vector<TermId> names;
  size_t pos = 0;
  bool child_open = false;
};

struct ExtendOp {
  uint32_t child = 0;
  uint32_t slot = 0;
  CExpr expr;
};

// Yields the rows of `left` that no row of `right` (evaluated alone, once)
// is compatible with on at least one shared variable.
struct MinusOp {
  uint32_t left = 0, right = 0;
  std::vector<uint32_t> shared;  // slots of the right side's variables
  bool built = false;
  std::vector<TermId> built_for;
  std::vector<Row> rows;
};

struct ValuesOp {
  std::vector<uint32_t> slots;
  std::vector<std::vector<TermId>> rows;  // NO_TERM_ID for UNDEF
  Row input;
  size_t pos = 0;
};

struct OrderKeyRef {
  CExpr expr;
  bool descending = false;
};

struct OrderOp {
  uint32_t child = 0;
  std::vector<OrderKeyRef> keys;
  std::vector<Row> rows;
  size_t pos = 0;
};

// A sub-select's projection: the child sees only the projected input bindings;
// the output is the input extended by the projected slots.
struct ProjectOp {
  uint32_t child = 0;
  std::vector<uint32_t> slots;
  std::vector<uint32_t> pass;  // input slots handed to the child
  Row input;
  Row child_row;
};

struct DistinctOp {
  uint32_t child = 0;
  rdf::HashSet<std::vector<TermId>> seen;
};

struct SliceOp {
  uint32_t child = 0;
  uint64_t offset = 0;
  std::optional<uint64_t> limit;
  uint64_t skipped = 0, emitted = 0;
};

struct GroupKeyRef {
  CExpr expr;
  std::optional<uint32_t> slot;
};

struct AggregateRef {
  AggregateKind kind = AggregateKind::Count;
  bool distinct = false;
  bool star = false;
  CExpr arg;
  std::string separator;
  uint32_t slot = 0;
};

struct GroupOp {
  uint32_t child = 0;
  std::vector<GroupKeyRef> keys;
  std::vector<AggregateRef> aggregates;
  std::vector<Row> output;
  size_t pos = 0;
};

struct ServiceOp {
  bool silent = false;
  bool done = false;
  Row input;
};

struct PathOp {
  TermRef subject, object;
  uint32_t path = 0;
  GraphRef graph;
  Row input;
  std::vector<std::pair<TermId, TermId>> pairs;
  size_t pos = 0;
};

using Op = std::variant<UnitOp, BgpOp, JoinOp, CacheOp, LeftJoinOp, FilterOp, UnionOp, GraphOp,
                        ExtendOp, MinusOp, ValuesOp, OrderOp, ProjectOp, DistinctOp, SliceOp,
                        GroupOp, ServiceOp, PathOp, GuardOp>;

// The compiled query: operators, the slot of each variable, the fixed row of
// initial bindings and the dataset clause.
struct Plan {
  std::vector<Op> ops;
  std::vector<TripleRef> triples;  // triple-term patterns
  std::vector<CPath> paths;
  uint32_t root = 0;
  uint32_t width = 0;                             // number of slots
  rdf::HashMap<std::string, uint32_t> variables;  // name -> slot
  Row fixed;                                      // initial bindings; NO_TERM_ID elsewhere
  std::vector<uint32_t> graph_slots;              // the hidden slots of GRAPH operators
  std::vector<uint32_t> computed_slots;           // the slots BIND and SELECT expressions assign
  std::optional<std::vector<TermId>> from;        // FROM: the default graph's parts
  std::optional<std::vector<TermId>> from_named;  // FROM NAMED (or FROM alone: none)
  std::optional<std::string> base;
};

}  // namespace rdf::sparql
