// Shared by the node-expression tests: one Turtle document holding expressions, shapes and
// data (as the W3C tests do), evaluation by the name of an expression, and short term texts.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/util/str_cat.h"
#include "src/load/loader.h"
#include "src/nodeexpr/eval.h"
#include "src/shapes/compiler.h"
#include "src/error/error.h"
#include "src/store/graph.h"
#include "src/store/term_export.h"
#include "src/store/vocabulary.h"
#include "src/validate/node_conforms.h"

namespace shacl::testing {

inline constexpr std::string_view PREFIXES =
    "@prefix sh: <http://www.w3.org/ns/shacl#> .\n"
    "@prefix shnex: <http://www.w3.org/ns/shacl-node-expr#> .\n"
    "@prefix sparql: <http://www.w3.org/ns/sparql#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
    "@prefix ex: <http://ex/> .\n";

// A short text of a term: ex:a for <http://ex/a>, "3"^^xsd:integer, "a" for a simple literal,
// _:b for every blank node; other terms in N-Triples form.
inline std::string show(const TermStore& store, TermId id) {
  std::string text = ntriples_text(export_term(store, id));
  if (text.starts_with("_:")) return "_:b";
  auto shorten = [&](std::string_view iri_start, std::string_view prefix) {
    size_t at = text.find(iri_start);
    if (at == std::string::npos) return;
    size_t end = text.find('>', at);
    text = rdf::str_cat(text.substr(0, at), prefix,
                        text.substr(at + iri_start.size(), end - at - iri_start.size()),
                        text.substr(end + 1));
  };
  shorten("<http://www.w3.org/2001/XMLSchema#", "xsd:");
  shorten("<http://ex/", "ex:");
  return text;
}

inline std::vector<std::string> show_all(const TermStore& store, const std::vector<TermId>& ids) {
  std::vector<std::string> out;
  for (TermId id : ids) out.push_back(show(store, id));
  return out;
}

// A document with shapes, expressions and data in one graph; expressions are named by the
// triples (ex:name ex:expr E).
struct ExprDoc {
  TermStore store = new_term_store();
  Vocabulary vocabulary = intern_vocabulary(store);
  Graph graph;
  ShapeSet shape_set;
  NodeExprVocabulary nx;

  // `compile` false leaves the shape set empty (for documents whose expressions do not
  // compile as shapes, such as a sh:path node with a bad path).
  explicit ExprDoc(std::string_view turtle, bool compile = true) {
    std::vector<Triple> triples;
    std::string text = rdf::str_cat(PREFIXES, turtle);
    auto parsed =
        parse_text(text, RdfFormat::Turtle, "http://ex/doc", SHAPES_BLANK_SCOPE, store, triples);
    EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error().message);
    graph = build_graph(std::move(triples));
    if (compile) {
      auto set = compile_shapes(graph, store, vocabulary);
      EXPECT_TRUE(set) << (set ? "" : set.error().message);
      if (set) shape_set = std::move(*set);
    }
    nx = intern_node_expr_vocabulary(store);
  }

  // ex:{local}, interned when new.
  TermId ex(std::string_view local) { return intern_iri(store, rdf::str_cat("http://ex/", local)); }

  // The expression node named ex:{name}.
  TermId expression(std::string_view name) {
    std::optional<TermId> e = first_object(graph, ex(name), ex("expr"));
    EXPECT_TRUE(e) << "no expression named " << name;
    return e.value_or(vocabulary.sh_this);
  }

  // The shape test of validation unless another is given.
  NodeExprContext context(ShapeTest shape_test = node_expr_shape_test,
                          std::span<const ExprVariable> variables = {}) {
    return NodeExprContext{graph, graph, vocabulary, nx, variables, &shape_set, shape_test};
  }

  // The short texts of the result of expression ex:{name} for focus ex:{focus}, or
  // "error: {display}".
  std::vector<std::string> eval(std::string_view name, std::string_view focus = "focus",
                                ShapeTest shape_test = node_expr_shape_test) {
    return eval_with(context(shape_test), expression(name), ex(focus));
  }

  std::vector<std::string> eval_with(const NodeExprContext& context, TermId expr, TermId focus) {
    std::expected<NodeList, Error> result = eval_node_expr(expr, focus, context, store, 0);
    if (!result) return {rdf::str_cat("error: ", error_display(result.error()))};
    return show_all(store, *result);
  }
};

using Texts = std::vector<std::string>;

// One row of a table of evaluations: the expression ex:{name} of a document, evaluated for
// ex:focus, and the texts it must give.
struct EvalCase {
  const char* name;
  Texts expected;
};

// Parameterised over EvalCase, for the document `doc`.
template <const std::string_view* doc>
class EvalCasesTest : public ::testing::TestWithParam<EvalCase> {
 protected:
  void check() {
    ExprDoc d(*doc);
    EXPECT_EQ(d.eval(GetParam().name), GetParam().expected);
  }
};

inline std::string eval_case_name(const ::testing::TestParamInfo<EvalCase>& info) {
  return info.param.name;
}

}  // namespace shacl::testing
