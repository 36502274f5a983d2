// ExprTree: node expressions compiled from the shapes graph into nodes that refer to each other
// by index, so that an evaluation reads no triple of the shapes graph and parses no path or
// query. One node per expression node of the shapes graph; shared sub-expressions and cycles
// stay shared and cyclic.
//
//   ExprTreeBuilder builder(shapes_graph, store, vocabulary);
//   ExprRef root = builder.add(expression);
//   ExprTree tree = std::move(builder).finish();
//   context.tree = &tree;   // eval_node_expr(expression, ...) now evaluates `root`
//
// Compiling never fails: what is wrong with an expression is kept in its node and returned
// when (and only when) an evaluation reaches the step that finds it, as the evaluation of the
// expression read from the graph would. Nodes deeper than an evaluation may go below their
// root are left as references to their expression node, compiled when reached.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/util/hash_containers.h"
#include "src/nodeexpr/vocabulary.h"
#include "src/path/path.h"
#include "src/error/error.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"

namespace shacl {

struct SparqlQuery;
struct ShapeSet;

// The index of a node of an ExprTree.
using ExprRef = uint32_t;
inline constexpr ExprRef NO_EXPR = UINT32_MAX;

// The query of an sh:select or sh:sparqlExpr node and the variable whose values it gives.
struct FormQuery {
  std::shared_ptr<const SparqlQuery> query;
  std::string variable;
};

enum class ExprForm : uint8_t {
  This,         // sh:this
  Constant,     // an IRI, literal or triple term: itself
  Select,       // sh:select: `query`
  SparqlExpr,   // sh:sparqlExpr: `query`
  Empty,        // a blank node without triples: []
  Unsupported,  // a blank node with triples that match no form: `error`
  Deferred,     // below the depth compiled: `term`, compiled when reached
  // A blank node: the first form whose key it has, in this order.
  PathValues,       // `path` from `input` (shnex:focusNode) or the focus node
  Count,            // `arg`
  Distinct,         // `arg`
  Exists,           // `arg`
  If,               // `arg` (condition), `then_branch`, `else_branch`
  Concat,           // `members`, or `error` for a malformed list
  Sum,              // `arg`
  Min,              // `arg`
  Max,              // `arg`
  Limit,            // `number` of `input` (shnex:nodes) or the focus node
  Offset,           // `number` of `input` or the focus node
  Intersection,     // `members`, or `error`
  Remove,           // `arg` from `input` or the focus node
  InstancesOf,      // `arg`
  OrderBy,          // `input` or the focus node, keyed by `arg`, `flag` for descending
  Var,              // `name` (`has_name` false when the value has no text)
  FlatMap,          // `arg` for each of `input` or the focus node
  ConformsToShape,  // `members` (two), or `error`
  FilterShape,      // `input` or the focus node that conform to `value`
  FindFirst,        // the first of `input` or the focus node that conforms to `value`
  MatchAll,         // whether all of `input` or the focus node conform to `value`
  NodesMatching,    // the data graph's nodes that conform to `value`
  SparqlCall,       // `name` applied to `members`, or `error` for a malformed list
  List,             // an RDF list: `members` concatenated
  Path,             // sh:path: `path` from `input` (sh:nodes) or the focus node
  ShFilterShape,    // sh:filterShape: `input` (required, else `error`) conforming to `value`
  Union,            // sh:union: `members`
  ShIntersection,   // sh:intersection: `members`
};

struct ExprNode {
  ExprForm form = ExprForm::Empty;
  TermId term = NO_TERM;   // the expression node
  TermId value = NO_TERM;  // a shape node
  ExprRef arg = NO_EXPR;
  ExprRef input = NO_EXPR;  // NO_EXPR: the focus node
  ExprRef then_branch = NO_EXPR;
  ExprRef else_branch = NO_EXPR;
  std::vector<ExprRef> members;
  std::optional<Error> error;
  std::optional<int64_t> number;
  bool flag = false;
  bool has_name = false;
  std::string name;
  // PathValues, Path: the parsed path or its error.
  std::shared_ptr<const std::expected<Path, Error>> path;
  // Select, SparqlExpr: the parsed query or its error.
  std::shared_ptr<const std::expected<FormQuery, Error>> query;
  // SparqlCall: the call's query with its arguments as variables; null when the call writes
  // its arguments into the text.
  std::shared_ptr<const SparqlQuery> call_query;
};

struct ExprTree {
  std::vector<ExprNode> nodes;
  rdf::HashMap<TermId, ExprRef> index;  // expression node -> its compiled node
  // The ids of the node-expression namespace the tree was compiled with; a node compiled when
  // reached (Deferred) is compiled with them too.
  NodeExprVocabulary vocabulary;

  const ExprNode& operator[](ExprRef ref) const { return nodes[ref]; }
  // The compiled node of an expression node, if it was compiled.
  std::optional<ExprRef> find(TermId expression) const {
    auto it = index.find(expression);
    if (it == index.end()) return std::nullopt;
    return it->second;
  }
};

// Compiles expression nodes of one shapes graph into one tree. Reads the store and never
// changes it.
class ExprTreeBuilder {
 public:
  ExprTreeBuilder(const Graph& shapes_graph, const TermStore& store, const Vocabulary& vocabulary);
  // With the node-expression vocabulary already at hand (interned or found in `store`), and
  // without the queries of sparql: calls when `prepare_calls` is false (a tree for one call,
  // whose calls write their arguments in).
  ExprTreeBuilder(const Graph& shapes_graph, const TermStore& store, const Vocabulary& vocabulary,
                  const NodeExprVocabulary& node_expr_vocabulary, bool prepare_calls);

  // The node of `expression` (any term), compiled with what it reaches.
  ExprRef add(TermId expression);

  ExprTree finish() && { return std::move(tree_); }

 private:
  ExprRef add_at(TermId expression, uint32_t level);
  void compile(ExprRef ref, uint32_t level);
  void compile_blank(ExprRef ref, uint32_t level);
  bool compile_function(ExprRef ref, uint32_t level);
  std::optional<TermId> value(TermId subject, TermId predicate) const;

  const Graph& graph_;
  const TermStore& store_;
  const Vocabulary& vocabulary_;
  NodeExprVocabulary nx_;
  bool prepare_calls_ = true;
  ExprTree tree_;
};

// How many ExprTreeBuilders this process has made: every tree compiled, those of single
// evaluations included. Tests read it to see when compiling happens.
uint64_t expr_trees_compiled();

// The node expressions of a shape set compiled into one tree: values expressions, the
// expressions of sh:expression and sh:nodeByExpression, and the subjects, predicates and
// objects of triple rules; eval_node_expr finds them by their expression nodes.
ExprTree compile_node_expressions(const ShapeSet& shape_set, const Graph& shapes_graph,
                                  const TermStore& store, const Vocabulary& vocabulary);

}  // namespace shacl
