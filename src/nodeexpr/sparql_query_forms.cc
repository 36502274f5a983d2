// The node-expression forms that run SPARQL queries: sh:select and sh:sparqlExpr over the
// context's graphs, and the sparql: functions that the engine evaluates through a generated
// one-line SELECT over an empty graph. With the context's query cache, each query is parsed
// and planned once and run with the focus node or the arguments as pre-bound ids; without it,
// per evaluation with the values written in.
#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "absl/container/inlined_vector.h"
#include "lib/util/str_cat.h"
#include "src/nodeexpr/forms.h"
#include "src/nodeexpr/literals.h"
#include "src/nodeexpr/query_cache.h"
#include "src/nodeexpr/sparql_call.h"
#include "src/shapes/sparql_query.h"
#include "src/sparql/bindings.h"
#include "src/sparql/query_rows.h"
#include "src/sparql/query_session.h"
#include "src/store/term_export.h"

namespace shacl {

namespace {

Error invalid(std::string message) { return Error::invalid_shapes(std::move(message)); }

// The first projected variable of a SELECT query, reached from the top through ORDER BY,
// DISTINCT, REDUCED and LIMIT/OFFSET; none for another form, another node or no projection.
const rdf::sparql::Variable* first_projected(const rdf::sparql::Query& query) {
  using namespace rdf::sparql;
  if (query.form != QueryForm::Select) return nullptr;
  const Pattern* p = &query.pattern;
  while (true) {
    if (const auto* slice = std::get_if<Slice>(&p->node)) {
      p = &slice->inner.get();
    } else if (const auto* distinct = std::get_if<Distinct>(&p->node)) {
      p = &distinct->inner.get();
    } else if (const auto* reduced = std::get_if<Reduced>(&p->node)) {
      p = &reduced->inner.get();
    } else if (const auto* order = std::get_if<OrderBy>(&p->node)) {
      p = &order->inner.get();
    } else if (const auto* project = std::get_if<Project>(&p->node)) {
      return project->vars.empty() ? nullptr : &project->vars.front();
    } else {
      return nullptr;
    }
  }
}

// Runs `query` with $this pre-bound to the focus node over the context's data graph, the shapes
// graph visible as a named graph, and appends the value of `variable` of every row that binds
// it.
EvalResult run_with_this(const ExprStep& step, const SparqlQuery& query,
                         std::string_view variable) {
  const PreBinding bindings[] = {{"this", export_term(step.store, step.focus)}};
  NODE_EXPR_TRY(rows, query_rows(query, bindings, step.context.data_graph, step.store,
                                 &step.context.shapes_graph));
  NodeList out;
  for (const SolutionRow& row : rows) {
    if (const rdf::RdfTerm* term = row_binding(row, variable)) {
      out.push_back(intern_query_term(*term, step.store));
    }
  }
  return out;
}

// The text of a sh:select or sh:sparqlExpr value; a triple term has none.
std::expected<std::string_view, Error> query_text(const TermStore& store, TermId value,
                                                  const char* message) {
  std::optional<std::string_view> text = term_text(store, value);
  if (!text) return std::unexpected(invalid(message));
  return *text;
}

struct Operator {
  std::string_view function;
  std::string_view symbol;
};

constexpr std::array<Operator, 12> BINARY_OPERATORS = {{
    {"plus", "+"},
    {"subtract", "-"},
    {"multiply", "*"},
    {"divide", "/"},
    {"equals", "="},
    {"not-equals", "!="},
    {"less-than", "<"},
    {"greater-than", ">"},
    {"less-than-or-equal", "<="},
    {"greater-than-or-equal", ">="},
    {"logical-and", "&&"},
    {"logical-or", "||"},
}};

constexpr std::array<Operator, 3> UNARY_OPERATORS = {{
    {"unary-plus", "+"},
    {"unary-minus", "-"},
    {"logical-not", "!"},
}};

// Functions whose SPARQL name differs from their name in the namespace.
constexpr std::array<Operator, 5> RENAMED_FUNCTIONS = {{
    {"isNumeric", "isNUMERIC"},
    {"isTriple", "isTRIPLE"},
    {"sameValue", "sameTerm"},
    {"encode", "ENCODE_FOR_URI"},
    {"uri", "IRI"},
}};

// Functions whose whole-number xsd:decimal results get a ".0".
constexpr std::array<std::string_view, 10> DECIMAL_RESULT_FUNCTIONS = {
    "abs",      "ceil",     "floor",  "round",      "plus",
    "subtract", "multiply", "divide", "unary-plus", "unary-minus"};

template <size_t N>
const Operator* find_operator(const std::array<Operator, N>& table, std::string_view function) {
  for (const Operator& op : table) {
    if (op.function == function) return &op;
  }
  return nullptr;
}

// The SPARQL expression of a call with the arguments' N-Triples texts.
std::expected<std::string, Error> call_expression(std::string_view function,
                                                  const std::vector<std::string>& args) {
  auto arity_error = [&] {
    return std::unexpected(
        invalid(rdf::str_cat("sparql:", function, " was given ", args.size(), " arguments")));
  };
  if (const Operator* op = find_operator(BINARY_OPERATORS, function)) {
    if (args.size() != 2) return arity_error();
    return rdf::str_cat("(", args[0], " ", op->symbol, " ", args[1], ")");
  }
  if (const Operator* op = find_operator(UNARY_OPERATORS, function)) {
    if (args.size() != 1) return arity_error();
    return rdf::str_cat("(", op->symbol, args[0], ")");
  }
  const Operator* renamed = find_operator(RENAMED_FUNCTIONS, function);
  std::string text(renamed ? renamed->symbol : function);
  text += '(';
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ", ";
    text += args[i];
  }
  text += ')';
  return text;
}

// A function name that can only stand as the name of a call in the generated text.
bool plain_function_name(std::string_view function) {
  if (function.empty()) return false;
  for (char c : function) {
    bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '-';
    if (!word) return false;
  }
  return true;
}

// The names of the pre-bound arguments of a call with `count` arguments: the first `count` of
// the session's names, made as needed.
std::span<const std::string> argument_names(std::vector<std::string>& names, size_t count) {
  while (names.size() < count) names.push_back(rdf::str_cat("arg", names.size()));
  return std::span<const std::string>(names).first(count);
}

// The store's id of a value that a session gave, as the per-evaluation road makes it from
// the row's term with `intern`: an IRI or literal of the store is itself, any other term is
// interned from its value.
template <typename Intern>
TermId stored_term(QuerySession& session, TermId value, TermStore& store, Intern intern) {
  if (!session.is_local(value)) {
    const Term& t = term_record(store, value);
    if (t.is_iri() || t.is_literal()) return value;
  }
  return intern(session.term(value), store);
}

// run_with_this through the session over the context's graphs.
EvalResult run_prepared_with_this(const ExprStep& step, const FormQuery& form) {
  QuerySession& session = step.context.queries->over_graphs();
  const BoundId bindings[] = {{"this", step.focus}};
  std::expected<const QueryRows*, Error> rows = session.run(form.query, bindings);
  if (!rows) return std::unexpected(std::move(rows.error()));
  const QueryRows& found = **rows;
  NodeList out;
  for (size_t r = 0; r < found.count; ++r) {
    TermId value = found.find(r, form.variable);
    if (value != NO_TERM) out.push_back(stored_term(session, value, step.store, intern_query_term));
  }
  return out;
}

// The call's result term, with a whole-number decimal of the arithmetic functions made ".0".
NodeList call_result(std::string_view function, TermId term, TermStore& store,
                     TermId decimal_datatype) {
  for (std::string_view decimal_function : DECIMAL_RESULT_FUNCTIONS) {
    if (function == decimal_function)
      return NodeList{normalize_decimal(term, store, decimal_datatype)};
  }
  return NodeList{term};
}

// The call with its prepared query and the arguments pre-bound; none when an argument is a
// blank node or a triple term, which are written into the text instead.
std::optional<EvalResult> prepared_call(std::string_view function,
                                        std::span<const CallArgument> arguments, TermStore& store,
                                        TermId decimal_datatype,
                                        const std::shared_ptr<const SparqlQuery>& query,
                                        NodeExprQueries& queries) {
  for (const CallArgument& argument : arguments) {
    const Term& t = term_record(store, argument.value);
    if (!t.is_iri() && !t.is_literal()) return std::nullopt;
  }
  std::span<const std::string> names = argument_names(queries.argument_names, arguments.size());
  absl::InlinedVector<BoundId, 4> bindings;
  for (size_t i = 0; i < arguments.size(); ++i) bindings.push_back({names[i], arguments[i].value});
  QuerySession& session = queries.over_nothing();
  std::expected<const QueryRows*, Error> rows = session.run(query, bindings);
  if (!rows) return std::unexpected(std::move(rows.error()));
  const QueryRows& found = **rows;
  if (found.count == 0) return NodeList{};
  TermId value = found.find(0, "r");
  if (value == NO_TERM) return NodeList{};
  TermId term = stored_term(session, value, store, [](const rdf::RdfTerm& t, TermStore& s) {
    return intern_term(s, t, QUERY_BLANK_SCOPE);
  });
  return call_result(function, term, store, decimal_datatype);
}

}  // namespace

std::expected<FormQuery, Error> compile_select(TermId expression, TermId value,
                                               const Graph& shapes_graph, const TermStore& store,
                                               const Vocabulary& vocabulary) {
  NODE_EXPR_TRY(text, query_text(store, value, "sh:select must be a string"));
  NODE_EXPR_TRY(query, parse_shapes_query(shapes_query_text(expression, text, std::nullopt),
                                          shapes_graph, store, vocabulary));
  const rdf::sparql::Variable* variable = first_projected(query->algebra);
  if (variable == nullptr) {
    return std::unexpected(invalid("an sh:select node expression must project a variable"));
  }
  return FormQuery{std::move(query), variable->name};
}

std::expected<FormQuery, Error> compile_sparql_expr(TermId expression, TermId value,
                                                    const Graph& shapes_graph,
                                                    const TermStore& store,
                                                    const Vocabulary& vocabulary) {
  NODE_EXPR_TRY(text, query_text(store, value, "sh:sparqlExpr must be a string"));
  std::string prologue = sparql_prologue(expression, shapes_graph, store, vocabulary);
  std::string select = rdf::str_cat("SELECT ((", text, ") AS ?value) WHERE {}");
  NODE_EXPR_TRY(query, parse_sparql_query(prologue, select));
  return FormQuery{std::move(query), "value"};
}

std::shared_ptr<const SparqlQuery> compile_call_query(std::string_view function, size_t count) {
  if (!plain_function_name(function)) return nullptr;
  std::vector<std::string> variables;
  for (size_t i = 0; i < count; ++i) variables.push_back(rdf::str_cat("?arg", i));
  std::expected<std::string, Error> expression = call_expression(function, variables);
  if (!expression) return nullptr;
  auto parsed = parse_sparql_query("", rdf::str_cat("SELECT (", *expression, " AS ?r) WHERE {}"));
  if (!parsed) return nullptr;
  return std::move(*parsed);
}

EvalResult eval_query_form(const ExprStep& step) {
  const std::expected<FormQuery, Error>& form = *step.node.query;
  if (!form) return std::unexpected(form.error());
  if (step.context.queries != nullptr) return run_prepared_with_this(step, *form);
  return run_with_this(step, *form->query, form->variable);
}

std::expected<NodeList, Error> eval_sparql_function(
    std::string_view function, std::span<const CallArgument> arguments, TermStore& store,
    TermId decimal_datatype, const std::shared_ptr<const SparqlQuery>& prepared,
    NodeExprQueries* queries) {
  for (const CallArgument& argument : arguments) {
    if (!argument.bound) return NodeList{};
  }
  if (prepared && queries != nullptr) {
    if (std::optional<EvalResult> result =
            prepared_call(function, arguments, store, decimal_datatype, prepared, *queries)) {
      return std::move(*result);
    }
  }
  std::vector<std::string> texts;
  texts.reserve(arguments.size());
  for (const CallArgument& argument : arguments) {
    texts.push_back(ntriples_text(export_term(store, argument.value)));
  }
  NODE_EXPR_TRY(expression, call_expression(function, texts));
  std::string text = rdf::str_cat("SELECT (", expression, " AS ?r) WHERE {}");
  auto query = parse_sparql_query("", text);
  if (!query) {
    return std::unexpected(
        Error::sparql(rdf::str_cat(error_display(query.error()), " in generated query: ", text)));
  }
  const Graph empty = build_graph({});
  NODE_EXPR_TRY(rows, query_rows(**query, {}, empty, store, nullptr));
  if (rows.empty()) return NodeList{};
  const rdf::RdfTerm* value = row_binding(rows.front(), "r");
  if (value == nullptr) return NodeList{};
  return call_result(function, intern_term(store, *value, QUERY_BLANK_SCOPE), store,
                     decimal_datatype);
}

}  // namespace shacl
