// The recursive-descent SPARQL parser: one method per grammar production.
// Internal to lib/sparql/syntax; callers use parse_query (parser.h).
//
// Errors do not unwind: the first one is recorded, and from then on the token
// stream reads as the end of input, so every production returns at once with a
// placeholder value that is thrown away.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/sparql/algebra/algebra.h"
#include "lib/sparql/syntax/ast.h"
#include "lib/sparql/syntax/lexer.h"
#include "lib/sparql/syntax/parser.h"
#include "lib/sparql/syntax/translate.h"
#include "lib/term/vocab.h"
#include "lib/util/hash_containers.h"

namespace rdf::sparql::syntax {

// Deepest nesting of groups, expressions, paths and terms the parser accepts.
inline constexpr int MAX_NESTING = 256;

// A predicate position: a term (variable or IRI), or a path that is more than
// one IRI.
struct Verb {
  TermPattern term;
  std::optional<PathExpr> path;
};

class Parser {
 public:
  explicit Parser(std::string_view text);

  // A failure has its offset and detail; parse_query adds the line and column.
  std::expected<Query, Error> parse();

 private:
  // ---- tokens (parser.cc)
  void advance();
  bool at(TokenKind k) const { return tok_.kind == k; }
  bool at_word(std::string_view upper) const;
  bool accept(TokenKind k);
  bool accept_word(std::string_view upper);
  void expect(TokenKind k, std::string_view what);
  void expect_word(std::string_view upper);
  void fail(std::string message);
  void fail_at(size_t offset, std::string message);
  std::string describe_token() const;
  // Enters one level of nesting for its lifetime; not ok (and failed) past
  // MAX_NESTING.
  bool enter();
  void leave() { --depth_; }
  class Nest {
   public:
    explicit Nest(Parser& p) : p_(p), ok_(p.enter()) {}
    ~Nest() { p_.leave(); }
    bool ok() const { return ok_; }

   private:
    Parser& p_;
    bool ok_;
  };

  // ---- prologue, terms and query forms (parser.cc)
  void prologue();
  std::string iri();
  std::string resolve(const std::string& reference, size_t offset);
  bool at_iri() const { return at(TokenKind::IriRef) || at(TokenKind::PrefixedName); }
  // The keyword 'a' (lower case only) for rdf:type.
  bool at_a() const { return tok_.kind == TokenKind::Word && tok_.text == "a"; }
  RdfTerm rdf_literal();
  RdfTerm numeric_literal();
  bool at_literal() const;
  RdfTerm literal();  // RDFLiteral | NumericLiteral | BooleanLiteral
  Variable var();
  RdfTerm fresh_blank();
  void select_query(SubSelect& s, bool sub);
  void select_clause(SelectClause& c);
  void dataset_clauses(QueryAst& q);
  void where_clause(GroupPattern& g);
  void solution_modifiers(SolutionModifiers& m);
  uint64_t integer();
  std::optional<Values> values_clause();
  Values data_block();
  std::optional<RdfTerm> data_block_value();
  void construct_query(QueryAst& q);
  void describe_query(QueryAst& q);
  void ask_query(QueryAst& q);

  // ---- graph patterns (parser_patterns.cc)
  GroupPattern group_graph_pattern();
  void group_graph_pattern_sub(GroupPattern& g);
  bool at_triples_start() const;
  bool at_verb_start(bool paths) const;
  void triples_same_subject(std::vector<PathTriple>& out, bool paths);
  void property_list_not_empty(const TermPattern& subject, std::vector<PathTriple>& out,
                               bool paths);
  Verb verb(bool paths);
  void object_list(const TermPattern& subject, const Verb& v, std::vector<PathTriple>& out,
                   bool paths);
  void annotations(const TermPattern& subject, const Verb& v, const TermPattern& object,
                   std::vector<PathTriple>& out, bool paths);
  // A variable, IRI, blank node, triple term or literal; nothing, with no token consumed, at
  // a token that starts none of them.
  std::optional<TermPattern> var_or_term();
  TermPattern graph_node(std::vector<PathTriple>& out, bool paths);
  TermPattern blank_node_property_list(std::vector<PathTriple>& out, bool paths);
  TermPattern collection(std::vector<PathTriple>& out, bool paths);
  // The verb of a reified triple or a triple term: a variable, 'a' or an IRI.
  TermPattern quoted_verb();
  TermPattern reified_triple(std::vector<PathTriple>& out);
  TermPattern reified_part(std::vector<PathTriple>& out);
  TermPattern triple_term();
  TermPattern triple_term_part(bool subject);
  void emit(std::vector<PathTriple>& out, TermPattern s, TermPattern p, TermPattern o);
  PathExpr path_alternative();
  PathExpr path_sequence();
  PathExpr path_elt_or_inverse();
  PathExpr path_primary();
  PathExpr path_negated_set();
  void triples_template(std::vector<TriplePattern>& out);

  // ---- expressions (parser_expr.cc)
  Expr expression();
  Expr or_expression();
  Expr and_expression();
  Expr relational_expression();
  Expr additive_expression();
  Expr multiplicative_expression();
  Expr unary_expression();
  Expr primary_expression();
  Expr bracketted_expression();
  Expr builtin_call();
  Expr aggregate(AggregateKind kind);
  Expr function_call(std::string iri);
  std::vector<Expr> expression_list();
  Expr expr_triple_term();
  Expr constraint();  // BrackettedExpression | BuiltInCall | FunctionCall
  bool at_builtin() const;

  Lexer lex_;
  Token tok_;
  size_t tok_end_ = 0;
  int depth_ = 0;
  bool failed_ = false;
  Error error_;
  std::optional<std::string> base_;
  rdf::HashMap<std::string, std::string> prefixes_;
  uint32_t next_blank_ = 0;
  bool aggregates_allowed_ = false;
  TranslateContext context_;
};

}  // namespace rdf::sparql::syntax
