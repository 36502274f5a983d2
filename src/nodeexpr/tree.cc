// Compiling node expressions: the form of each expression node, decided as the evaluator of
// the graph decides it, with its parameters read, its lists, paths and queries parsed.
#include "src/nodeexpr/tree.h"

#include <array>
#include <atomic>

#include "src/nodeexpr/forms.h"
#include "src/nodeexpr/list_ops.h"
#include "src/nodeexpr/literals.h"
#include "src/nodeexpr/sparql_call.h"
#include "src/shapes/shape_set.h"
#include "src/store/term_export.h"

namespace shacl {

namespace {

Error invalid(std::string message) { return Error::invalid_shapes(std::move(message)); }

// The vocabulary IRIs the store holds; the others are NO_TERM (no triple can use them).
NodeExprVocabulary find_node_expr_vocabulary(const TermStore& store) {
  NodeExprVocabulary v;
// An IRI the store has never interned becomes NO_TERM; value() answers none for a NO_TERM
// predicate, so the form keyed by it is never chosen for this store.
#define SHACL_NODE_EXPR_FIND(field, local) \
  v.field = find_iri(store, SHACL_NODE_EXPR_NS #local).value_or(NO_TERM);
  SHACL_NODE_EXPR_VOCABULARY(SHACL_NODE_EXPR_FIND)
#undef SHACL_NODE_EXPR_FIND
  return v;
}

// Counts builders rather than nodes: each builder adds one, including through the delegating
// constructor, which reaches the counting one exactly once.
std::atomic<uint64_t> trees_compiled{0};

struct KeyedForm {
  // A pointer to a member keeps the table constexpr while the term ids themselves are looked up
  // per store in the vocabulary held by the builder.
  TermId NodeExprVocabulary::* key;
  ExprForm form;
};

// The functions of the node-expression namespace in the order in which they are tried.
constexpr std::array<KeyedForm, 22> FUNCTION_FORMS = {{
    {&NodeExprVocabulary::pathValues, ExprForm::PathValues},
    {&NodeExprVocabulary::count, ExprForm::Count},
    {&NodeExprVocabulary::distinct, ExprForm::Distinct},
    {&NodeExprVocabulary::exists, ExprForm::Exists},
    {&NodeExprVocabulary::if_, ExprForm::If},
    {&NodeExprVocabulary::concat, ExprForm::Concat},
    {&NodeExprVocabulary::sum, ExprForm::Sum},
    {&NodeExprVocabulary::min, ExprForm::Min},
    {&NodeExprVocabulary::max, ExprForm::Max},
    {&NodeExprVocabulary::limit, ExprForm::Limit},
    {&NodeExprVocabulary::offset, ExprForm::Offset},
    {&NodeExprVocabulary::intersection, ExprForm::Intersection},
    {&NodeExprVocabulary::remove, ExprForm::Remove},
    {&NodeExprVocabulary::instancesOf, ExprForm::InstancesOf},
    {&NodeExprVocabulary::orderBy, ExprForm::OrderBy},
    {&NodeExprVocabulary::var, ExprForm::Var},
    {&NodeExprVocabulary::flatMap, ExprForm::FlatMap},
    {&NodeExprVocabulary::conformsToShape, ExprForm::ConformsToShape},
    {&NodeExprVocabulary::filterShape, ExprForm::FilterShape},
    {&NodeExprVocabulary::findFirst, ExprForm::FindFirst},
    {&NodeExprVocabulary::matchAll, ExprForm::MatchAll},
    {&NodeExprVocabulary::nodesMatching, ExprForm::NodesMatching},
}};

}  // namespace

ExprTreeBuilder::ExprTreeBuilder(const Graph& shapes_graph, const TermStore& store,
                                 const Vocabulary& vocabulary)
    : ExprTreeBuilder(shapes_graph, store, vocabulary, find_node_expr_vocabulary(store), true) {}

ExprTreeBuilder::ExprTreeBuilder(const Graph& shapes_graph, const TermStore& store,
                                 const Vocabulary& vocabulary,
                                 const NodeExprVocabulary& node_expr_vocabulary, bool prepare_calls)
    : graph_(shapes_graph),
      store_(store),
      vocabulary_(vocabulary),
      nx_(node_expr_vocabulary),
      prepare_calls_(prepare_calls) {
  // The tree keeps the ids it was compiled with, because a node's form was chosen from exactly
  // these ids.
  tree_.vocabulary = nx_;
  trees_compiled.fetch_add(1, std::memory_order_relaxed);
}

uint64_t expr_trees_compiled() { return trees_compiled.load(std::memory_order_relaxed); }

std::optional<TermId> ExprTreeBuilder::value(TermId subject, TermId predicate) const {
  if (predicate == NO_TERM) return std::nullopt;
  return first_object(graph_, subject, predicate);
}

ExprRef ExprTreeBuilder::add(TermId expression) { return add_at(expression, 0); }

ExprRef ExprTreeBuilder::add_at(TermId expression, uint32_t level) {
  // A term already compiled from any root returns its existing node, so a subexpression shared by
  // several shapes is compiled once.
  if (std::optional<ExprRef> known = tree_.find(expression)) return *known;
  ExprRef ref = static_cast<ExprRef>(tree_.nodes.size());
  ExprNode& node = tree_.nodes.emplace_back();
  node.term = expression;
  // A node above the limit is never entered in the index, so every deep reference to the same term
  // appends another Deferred node rather than reusing one.
  if (level > NODE_EXPR_MAX_DEPTH) {
    // Never evaluated from this root above the depth limit; another root may reach it
    // higher, and then it is compiled there and then.
    node.form = ExprForm::Deferred;
    return ref;
  }
  // The node is indexed before its parts compile, so an expression that reaches itself resolves to
  // this ref instead of recursing without end.
  tree_.index.emplace(expression, ref);
  compile(ref, level);
  return ref;
}

void ExprTreeBuilder::compile(ExprRef ref, uint32_t level) {
  const TermId expression = tree_.nodes[ref].term;
  const Vocabulary& v = vocabulary_;
  // The order of tests decides the form: sh:this, then sh:select, then sh:sparqlExpr, and only
  // then a non-blank constant, so an IRI carrying sh:select is a query rather than a constant.
  if (expression == v.sh_this) {
    tree_.nodes[ref].form = ExprForm::This;
    return;
  }
  if (std::optional<TermId> query = value(expression, v.sh_select)) {
    // A query that fails to compile is stored as an error in the node rather than failing
    // compilation, so the error appears only if the node is evaluated.
    auto compiled = std::make_shared<const std::expected<FormQuery, Error>>(
        compile_select(expression, *query, graph_, store_, v));
    tree_.nodes[ref].form = ExprForm::Select;
    tree_.nodes[ref].query = std::move(compiled);
    return;
  }
  if (std::optional<TermId> text = value(expression, v.sh_sparqlExpr)) {
    auto compiled = std::make_shared<const std::expected<FormQuery, Error>>(
        compile_sparql_expr(expression, *text, graph_, store_, v));
    tree_.nodes[ref].form = ExprForm::SparqlExpr;
    tree_.nodes[ref].query = std::move(compiled);
    return;
  }
  // Every other IRI or literal is a constant, whatever triples it has in the shapes graph.
  if (!term_record(store_, expression).is_blank()) {
    tree_.nodes[ref].form = ExprForm::Constant;
    return;
  }
  compile_blank(ref, level);
}

void ExprTreeBuilder::compile_blank(ExprRef ref, uint32_t level) {
  const TermId expression = tree_.nodes[ref].term;
  const Vocabulary& v = vocabulary_;
  auto set = [&](ExprForm form) { tree_.nodes[ref].form = form; };
  auto sub = [&](TermId term) { return add_at(term, level + 1); };
  auto subs = [&](const std::vector<TermId>& terms) {
    std::vector<ExprRef> refs;
    refs.reserve(terms.size());
    for (TermId t : terms) refs.push_back(sub(t));
    tree_.nodes[ref].members = std::move(refs);
  };
  // Blank nodes try, in order: node-expression functions, a sparql: call, an RDF list, sh:path,
  // sh:filterShape, sh:union or sh:intersection, and finally Unsupported or Empty.
  if (compile_function(ref, level)) return;
  if (std::optional<SparqlCall> call = find_sparql_call(expression, graph_, store_)) {
    set(ExprForm::SparqlCall);
    std::optional<std::vector<TermId>> members = read_list(graph_, call->arguments, v);
    // A malformed argument list leaves the node a SparqlCall with no members and the error, so the
    // name is still recorded below.
    if (!members) {
      tree_.nodes[ref].error = sparql_call_needs_list_error();
    } else {
      subs(*members);
      // The builder made from the vocabulary alone prepares calls; a builder given prepare_calls
      // false leaves call_query unset.
      if (prepare_calls_) {
        tree_.nodes[ref].call_query = compile_call_query(call->function, members->size());
      }
    }
    tree_.nodes[ref].name = std::move(call->function);
    return;
  }
  if (value(expression, v.rdf_first)) {
    // A node with rdf:first whose list is malformed is not a List and falls through to the later
    // tests.
    if (std::optional<std::vector<TermId>> members = read_list(graph_, expression, v)) {
      set(ExprForm::List);
      subs(*members);
      return;
    }
  }
  if (std::optional<TermId> path = value(expression, v.sh_path)) {
    set(ExprForm::Path);
    // sh:nodes is optional here; without it no input is set.
    if (std::optional<TermId> nodes = value(expression, v.sh_nodes)) {
      ExprRef input = sub(*nodes);
      tree_.nodes[ref].input = input;
    }
    tree_.nodes[ref].path =
        std::make_shared<const std::expected<Path, Error>>(parse_path(*path, graph_, store_, v, 0));
    return;
  }
  if (std::optional<TermId> shape = value(expression, v.sh_filterShape)) {
    set(ExprForm::ShFilterShape);
    tree_.nodes[ref].value = *shape;
    if (std::optional<TermId> nodes = value(expression, v.sh_nodes)) {
      ExprRef input = sub(*nodes);
      tree_.nodes[ref].input = input;
    } else {
      // The node stays ShFilterShape with the error, so evaluation reports it.
      tree_.nodes[ref].error = invalid("sh:filterShape node expression needs sh:nodes");
    }
    return;
  }
  // sh:union is tried before sh:intersection, and a malformed list under one moves on to the other
  // rather than failing.
  for (auto [predicate, form] : {std::pair{v.sh_union, ExprForm::Union},
                                 std::pair{v.sh_intersection, ExprForm::ShIntersection}}) {
    if (std::optional<TermId> head = value(expression, predicate)) {
      if (std::optional<std::vector<TermId>> members = read_list(graph_, *head, v)) {
        set(form);
        subs(*members);
        return;
      }
    }
  }
  // A blank node with other triples is Unsupported; one with no outgoing triples at all is Empty.
  if (has_outgoing(expression, graph_)) {
    set(ExprForm::Unsupported);
    tree_.nodes[ref].error = invalid("unsupported node expression");
    return;
  }
  set(ExprForm::Empty);
}

bool ExprTreeBuilder::compile_function(ExprRef ref, uint32_t level) {
  const TermId expression = tree_.nodes[ref].term;
  const Vocabulary& v = vocabulary_;
  std::optional<TermId> key_value;
  ExprForm form = ExprForm::Empty;
  for (const KeyedForm& f : FUNCTION_FORMS) {
    // The first key the node has, in table order, wins: a node with both shnex:count and shnex:sum
    // is a Count, and only the first object of that key is used.
    if ((key_value = value(expression, nx_.*f.key))) {
      form = f.form;
      break;
    }
  }
  if (!key_value) return false;
  const TermId arg = *key_value;
  tree_.nodes[ref].form = form;
  auto sub = [&](TermId term) { return add_at(term, level + 1); };
  auto set_input = [&](TermId parameter) {
    if (std::optional<TermId> nodes = value(expression, parameter)) {
      ExprRef input = sub(*nodes);
      tree_.nodes[ref].input = input;
    }
  };
  auto set_arg = [&] {
    ExprRef compiled = sub(arg);
    tree_.nodes[ref].arg = compiled;
  };
  // The members of the list at `arg`, or the error `message` when it is malformed.
  auto set_members = [&](const char* message) -> bool {
    std::optional<std::vector<TermId>> members = read_list(graph_, arg, v);
    if (!members) {
      tree_.nodes[ref].error = invalid(message);
      return false;
    }
    std::vector<ExprRef> refs;
    for (TermId t : *members) refs.push_back(sub(t));
    tree_.nodes[ref].members = std::move(refs);
    return true;
  };
  auto number = [&]() -> std::optional<int64_t> {
    // A literal "10" gives 10; "1.5", "ten" or a triple term give none.
    std::optional<std::string_view> text = term_text(store_, arg);
    if (!text) return std::nullopt;
    return parse_i64_lexical(*text);
  };
  switch (form) {
    case ExprForm::PathValues:
      // shnex:pathValues reads its input from shnex:focusNode, not shnex:nodes.
      set_input(nx_.focusNode);
      tree_.nodes[ref].path =
          std::make_shared<const std::expected<Path, Error>>(parse_path(arg, graph_, store_, v, 0));
      break;
    case ExprForm::If: {
      set_arg();
      if (std::optional<TermId> then = value(expression, nx_.then)) {
        ExprRef branch = sub(*then);
        tree_.nodes[ref].then_branch = branch;
      }
      if (std::optional<TermId> otherwise = value(expression, nx_.else_)) {
        ExprRef branch = sub(*otherwise);
        tree_.nodes[ref].else_branch = branch;
      }
      break;
    }
    case ExprForm::Concat:
      set_members("shnex:concat needs a list");
      break;
    case ExprForm::Intersection:
      set_members("shnex:intersection needs a list");
      break;
    case ExprForm::ConformsToShape:
      if (set_members("shnex:conformsToShape needs a list") &&
          tree_.nodes[ref].members.size() != 2) {
        tree_.nodes[ref].error = invalid("shnex:conformsToShape takes a node and a shape");
      }
      break;
    case ExprForm::Limit:
    case ExprForm::Offset:
      // The count is stored even when its text is no integer, leaving none for the evaluator to
      // handle; shnex:nodes is optional.
      tree_.nodes[ref].number = number();
      set_input(nx_.nodes);
      break;
    case ExprForm::Remove:
    case ExprForm::FlatMap:
      set_input(nx_.nodes);
      set_arg();
      break;
    case ExprForm::OrderBy: {
      std::optional<TermId> desc = value(expression, nx_.desc);
      // Descending only when the shnex:desc value's text is exactly "true"; "1" or "TRUE" gives
      // ascending.
      tree_.nodes[ref].flag = desc && is_lexically_true(*desc, store_);
      set_input(nx_.nodes);
      set_arg();
      break;
    }
    case ExprForm::Var: {
      std::optional<std::string_view> name = term_text(store_, arg);
      // A triple term has no text, leaving has_name false and no name.
      tree_.nodes[ref].has_name = name.has_value();
      if (name) tree_.nodes[ref].name = std::string(*name);
      break;
    }
    case ExprForm::FilterShape:
    case ExprForm::FindFirst:
    case ExprForm::MatchAll:
      // The shape is kept as a term and is not compiled as an expression.
      tree_.nodes[ref].value = arg;
      set_input(nx_.nodes);
      break;
    case ExprForm::NodesMatching:
      // This form has no input; it takes only the shape.
      tree_.nodes[ref].value = arg;
      break;
    default:  // Count, Distinct, Exists, Sum, Min, Max, InstancesOf
      // These forms compile their single argument as a subexpression and read no shnex:nodes.
      set_arg();
      break;
  }
  return true;
}

ExprTree compile_node_expressions(const ShapeSet& shape_set, const Graph& shapes_graph,
                                  const TermStore& store, const Vocabulary& vocabulary) {
  // One builder serves every shape, so expressions shared across shapes compile once.
  ExprTreeBuilder builder(shapes_graph, store, vocabulary);
  for (const Shape& shape : shape_set.shapes) {
    if (shape.values_expression) builder.add(*shape.values_expression);
    for (const Constraint& c : shape.constraints) {
      if (const auto* e = std::get_if<constraint::Expression>(&c.body)) builder.add(e->expression);
      if (const auto* e = std::get_if<constraint::NodeByExpression>(&c.body)) {
        builder.add(e->expression);
      }
    }
    for (const Rule& rule : shape.rules) {
      if (const auto* t = std::get_if<rule::Triple>(&rule.kind)) {
        for (TermId expression : {t->subject, t->predicate, t->object}) {
          // Positions of a triple rule without an expression hold NO_TERM and are skipped.
          if (expression != NO_TERM) builder.add(expression);
        }
      }
    }
  }
  return std::move(builder).finish();
}

}  // namespace shacl
