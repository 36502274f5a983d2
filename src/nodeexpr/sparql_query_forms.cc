// The node-expression forms that run SPARQL queries: sh:select and sh:sparqlExpr over the
// context's graphs, and the sparql: functions that the engine evaluates through a generated
// one-line SELECT over an empty graph.
#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/util/str_cat.h"
#include "src/nodeexpr/forms.h"
#include "src/nodeexpr/literals.h"
#include "src/nodeexpr/sparql_call.h"
#include "src/shapes/sparql_query.h"
#include "src/sparql/bindings.h"
#include "src/sparql/query_rows.h"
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
std::expected<std::string_view, Error> query_text(const ExprStep& step, TermId value,
                                                  const char* message) {
  std::optional<std::string_view> text = text_of(step, value);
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

}  // namespace

EvalResult eval_select(const ExprStep& step, TermId value) {
  NODE_EXPR_TRY(text, query_text(step, value, "sh:select must be a string"));
  NODE_EXPR_TRY(query, parse_shapes_query(shapes_query_text(step.expression, text, std::nullopt),
                                          step.shapes(), step.store, step.vocab()));
  const rdf::sparql::Variable* variable = first_projected(query->algebra);
  if (variable == nullptr) {
    return std::unexpected(invalid("an sh:select node expression must project a variable"));
  }
  return run_with_this(step, *query, variable->name);
}

EvalResult eval_sparql_expr(const ExprStep& step, TermId value) {
  NODE_EXPR_TRY(text, query_text(step, value, "sh:sparqlExpr must be a string"));
  std::string prologue = sparql_prologue(step.expression, step.shapes(), step.store, step.vocab());
  std::string select = rdf::str_cat("SELECT ((", text, ") AS ?value) WHERE {}");
  NODE_EXPR_TRY(query, parse_sparql_query(prologue, select));
  return run_with_this(step, *query, "value");
}

std::expected<NodeList, Error> eval_sparql_function(std::string_view function,
                                                    std::span<const CallArgument> arguments,
                                                    TermStore& store, TermId decimal_datatype) {
  std::vector<std::string> texts;
  texts.reserve(arguments.size());
  for (const CallArgument& argument : arguments) {
    if (!argument.bound) return NodeList{};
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
  TermId term = intern_term(store, *value, QUERY_BLANK_SCOPE);
  for (std::string_view decimal_function : DECIMAL_RESULT_FUNCTIONS) {
    if (function == decimal_function)
      return NodeList{normalize_decimal(term, store, decimal_datatype)};
  }
  return NodeList{term};
}

}  // namespace shacl
