// The SPARQL parser: tokens, prologue, terms, query forms and solution modifiers.
#include "lib/sparql/syntax/parser.h"

#include <charconv>
#include <utility>

#include "lib/iri/iri.h"
#include "lib/sparql/syntax/parser_impl.h"
#include "lib/util/str_cat.h"

namespace rdf::sparql {

// The parser reports only a byte offset and a message; error_in_text is given the whole query text
// so that it can turn that offset into a position in the text.
std::expected<Query, Error> parse_query(std::string_view text) {
  syntax::Parser parser(text);
  std::expected<Query, Error> q = parser.parse();
  if (!q)
    return std::unexpected(error_in_text(text, q.error().offset, std::move(q.error().detail)));
  return q;
}

namespace syntax {

Parser::Parser(std::string_view text) : lex_(text) {}

// ---- tokens ----------------------------------------------------------------------------

void Parser::advance() {
  // After the first failure the lexer is never read again and the token stays End, so every loop
  // that stops at End or on failed_ ends, and later reads cannot replace the first error.
  if (failed_) {
    tok_.kind = TokenKind::End;
    return;
  }
  lex_.next(tok_);
  // tok_end_ is the end offset of the current token; describe_token uses it to cut the token's raw
  // text out of the input.
  tok_end_ = lex_.offset();
  // A lexical error becomes a parser failure at the token's offset, with the lexer's message taken
  // from the token text.
  if (tok_.kind == TokenKind::Error) {
    std::string message = std::move(tok_.text);
    fail_at(tok_.offset, std::move(message));
  }
}

bool Parser::at_word(std::string_view upper) const {
  return tok_.kind == TokenKind::Word && keyword_is(tok_.text, upper);
}

bool Parser::accept(TokenKind k) {
  if (tok_.kind != k) return false;
  advance();
  return true;
}

bool Parser::accept_word(std::string_view upper) {
  if (!at_word(upper)) return false;
  advance();
  return true;
}

// On a mismatch the message names what was found; fail then sets the token to End, so the caller's
// later accepts all fall through.
void Parser::expect(TokenKind k, std::string_view what) {
  if (!accept(k)) fail(str_cat("expected ", what, " but found ", describe_token()));
}

void Parser::expect_word(std::string_view upper) {
  if (!accept_word(upper)) fail(str_cat("expected ", upper, " but found ", describe_token()));
}

void Parser::fail(std::string message) { fail_at(tok_.offset, std::move(message)); }

// Only the first failure is stored, because later ones are usually its consequences. The token is
// forced to End even on a repeated failure so that the calling loops end.
void Parser::fail_at(size_t offset, std::string message) {
  if (!failed_) {
    failed_ = true;
    error_ = Error{.detail = std::move(message), .offset = offset};
  }
  tok_.kind = TokenKind::End;
}

// Shows the raw source text of the token, not its decoded text, and cuts it to 40 bytes plus
// "...". For example, a 60-byte string literal shows its first 40 bytes including the opening
// quote.
std::string Parser::describe_token() const {
  if (tok_.kind == TokenKind::End) return "the end of the query";
  std::string_view raw = lex_.input().substr(tok_.offset, tok_end_ - tok_.offset);
  if (raw.size() > 40) return str_cat("'", raw.substr(0, 40), "...'");
  return str_cat("'", raw, "'");
}

// depth_ is incremented even when the limit is exceeded. The chained-operator loops count each
// successful enter in a local `chain` and subtract that count on exit, so depth_ reflects only the
// current nesting.
bool Parser::enter() {
  if (++depth_ <= MAX_NESTING) return true;
  fail(str_cat("the query is nested more than ", MAX_NESTING, " levels deep"));
  return false;
}

// ---- prologue and terms ----------------------------------------------------------------

void Parser::prologue() {
  // BASE, PREFIX and VERSION may come in any order and any number, and the loop stops at the first
  // other token. A BASE is resolved against the previous base_, so the first BASE must be absolute
  // and a later relative one builds on it.
  while (!failed_) {
    if (accept_word("BASE")) {
      if (!at(TokenKind::IriRef)) return fail("expected an IRI after BASE");
      base_ = resolve(tok_.text, tok_.offset);
      advance();
    } else if (accept_word("PREFIX")) {
      // The prefix must be a PrefixedName with an empty local part, such as "ex:"; "ex:a" is
      // rejected here.
      if (!at(TokenKind::PrefixedName) || !tok_.local.empty()) {
        return fail(str_cat("expected a prefix name ending in ':' but found ", describe_token()));
      }
      std::string prefix = tok_.text;
      advance();
      if (!at(TokenKind::IriRef)) return fail("expected an IRI after the prefix name");
      std::string ns = resolve(tok_.text, tok_.offset);
      advance();
      // insert_or_assign lets a later declaration of the same prefix replace its namespace.
      prefixes_.insert_or_assign(std::move(prefix), std::move(ns));
    } else if (accept_word("VERSION")) {
      // Only a short string (single or double quoted) is accepted as the VERSION label, and its
      // value is discarded.
      if (!at(TokenKind::String) || tok_.long_string) {
        return fail(str_cat("expected a quoted version label but found ", describe_token()));
      }
      advance();
    } else {
      return;
    }
  }
}

std::string Parser::resolve(const std::string& reference, size_t offset) {
  if (failed_) return {};
  if (iri::has_scheme(reference)) {
    if (auto ok = iri::check_iri_reference(reference); !ok) {
      fail_at(offset, str_cat("invalid IRI <", reference, ">: ", ok.error().message()));
      return {};
    }
    // Like the system's RDF readers, dot segments are removed from absolute
    // IRIs too (RFC 3986 section 5.2.2), so that a query names the same IRI as
    // data written with the same text.
    if (reference.find("/.") != std::string::npos) return iri::resolve(reference, reference);
    return reference;
  }
  if (!base_) {
    fail_at(offset, str_cat("relative IRI <", reference, "> without a BASE"));
    return {};
  }
  if (auto ok = iri::check_iri_reference(reference); !ok) {
    fail_at(offset, str_cat("invalid IRI <", reference, ">: ", ok.error().message()));
    return {};
  }
  return iri::resolve(*base_, reference);
}

std::string Parser::iri() {
  if (at(TokenKind::IriRef)) {
    std::string r = resolve(tok_.text, tok_.offset);
    advance();
    return r;
  }
  if (at(TokenKind::PrefixedName)) {
    auto it = prefixes_.find(tok_.text);
    if (it == prefixes_.end()) {
      fail(str_cat("undeclared prefix '", tok_.text, ":'"));
      return {};
    }
    std::string r = str_cat(it->second, tok_.local);
    if (auto ok = iri::check_iri_reference(r); !ok) {
      fail(str_cat("invalid IRI <", r, ">: ", ok.error().message()));
      return {};
    }
    // advance comes only after the checks, so a failure above points at the prefixed name rather
    // than the token after it.
    advance();
    return r;
  }
  fail(str_cat("expected an IRI but found ", describe_token()));
  return {};
}

// Precondition: the current token is a String. "@en--ltr" arrives as tag "en" with local "ltr",
// and any direction other than ltr or rtl fails. Without a tag, "^^" gives a typed literal whose
// datatype is read by iri(); otherwise the result is a simple literal.
RdfTerm Parser::rdf_literal() {
  std::string lexical = std::move(tok_.text);
  advance();
  if (at(TokenKind::LangDir)) {
    std::string tag = std::move(tok_.text);
    std::string dir = std::move(tok_.local);
    advance();
    if (dir.empty()) return make_lang_literal(std::move(lexical), std::move(tag));
    if (dir == "ltr") return make_dir_literal(std::move(lexical), std::move(tag), Direction::Ltr);
    if (dir == "rtl") return make_dir_literal(std::move(lexical), std::move(tag), Direction::Rtl);
    fail(str_cat("invalid base direction '", dir, "' (expected ltr or rtl)"));
    return {};
  }
  if (accept(TokenKind::CaretCaret)) return make_typed_literal(std::move(lexical), iri());
  return make_simple_literal(std::move(lexical));
}

// The token text, including any sign, becomes the lexical form, and the datatype comes from the
// token kind; for example, Decimal "-1.5" gives XSD_NS + "decimal". Any token that is not Integer
// or Decimal is treated as a double, so the caller must be at a numeric token.
RdfTerm Parser::numeric_literal() {
  const char* type = at(TokenKind::Integer)   ? "integer"
                     : at(TokenKind::Decimal) ? "decimal"
                                              : "double";
  RdfTerm t = make_typed_literal(std::move(tok_.text), str_cat(XSD_NS, type));
  advance();
  return t;
}

bool Parser::at_literal() const {
  return at(TokenKind::String) || at(TokenKind::Integer) || at(TokenKind::Decimal) ||
         at(TokenKind::Double) || at_word("TRUE") || at_word("FALSE");
}

RdfTerm Parser::literal() {
  if (at(TokenKind::String)) return rdf_literal();
  if (at(TokenKind::Integer) || at(TokenKind::Decimal) || at(TokenKind::Double)) {
    return numeric_literal();
  }
  // TRUE and FALSE match in any case, but the lexical form is written as lower-case "true" or
  // "false".
  bool value = at_word("TRUE");
  if (!value && !at_word("FALSE")) {
    fail(str_cat("expected a literal but found ", describe_token()));
    return {};
  }
  advance();
  return make_typed_literal(value ? "true" : "false", std::string(XSD_BOOLEAN));
}

Variable Parser::var() {
  if (!at(TokenKind::Var)) {
    fail(str_cat("expected a variable but found ", describe_token()));
    return {};
  }
  Variable v{std::move(tok_.text)};
  advance();
  return v;
}

// Labels are ".b" followed by a counter that counts up on each call: ".b0", ".b1", and so on.
RdfTerm Parser::fresh_blank() { return make_blank(str_cat(".b", next_blank_++)); }

// ---- query forms -----------------------------------------------------------------------

std::expected<Query, Error> Parser::parse() {
  // The first advance loads the first token before the prologue. SELECT is parsed inline because
  // only the top-level query takes dataset clauses between its SELECT and WHERE clauses, which
  // select_query does not. A VALUES block may follow any form, and any remaining token is an
  // error. No translation is attempted after a failure; base_ holds the last BASE declared.
  QueryAst ast;
  advance();
  prologue();
  if (at_word("SELECT")) {
    ast.form = QueryForm::Select;
    ast.body.offset = tok_.offset;
    select_clause(ast.body.select);
    dataset_clauses(ast);
    where_clause(ast.body.where);
    solution_modifiers(ast.body.modifiers);
  } else if (at_word("CONSTRUCT")) {
    construct_query(ast);
  } else if (at_word("DESCRIBE")) {
    describe_query(ast);
  } else if (at_word("ASK")) {
    ask_query(ast);
  } else {
    fail(str_cat("expected SELECT, CONSTRUCT, DESCRIBE or ASK but found ", describe_token()));
  }
  ast.body.values = values_clause();
  if (!at(TokenKind::End)) fail(str_cat("unexpected ", describe_token(), " after the query"));
  if (failed_) return std::unexpected(error_);
  ast.base = base_;
  return translate_query(std::move(ast), context_);
}

// Used for sub-selects: there are no dataset clauses, and a trailing VALUES block is read here
// only when `sub` is set.
void Parser::select_query(SubSelect& s, bool sub) {
  s.offset = tok_.offset;
  select_clause(s.select);
  where_clause(s.where);
  solution_modifiers(s.modifiers);
  if (sub) s.values = values_clause();
}

// DISTINCT and REDUCED exclude each other, and '*' ends the clause at once. Aggregates are allowed
// inside projection expressions, and the previous setting is restored afterwards so that an
// enclosing context keeps its own rule. The loop ends at the first token that is neither a
// variable nor '('.
void Parser::select_clause(SelectClause& c) {
  expect_word("SELECT");
  if (accept_word("DISTINCT")) {
    c.distinct = true;
  } else if (accept_word("REDUCED")) {
    c.reduced = true;
  }
  if (accept(TokenKind::Star)) {
    c.star = true;
    return;
  }
  bool saved = aggregates_allowed_;
  aggregates_allowed_ = true;
  while (!failed_) {
    SelectItem item;
    item.offset = tok_.offset;
    if (at(TokenKind::Var)) {
      item.var = var();
    } else if (accept(TokenKind::LParen)) {
      item.expr = expression();
      expect_word("AS");
      // For "(expr AS ?v)" the item's offset is moved to the variable, so errors about the
      // projected name point at it.
      item.offset = tok_.offset;
      item.var = var();
      expect(TokenKind::RParen, "')'");
    } else {
      break;
    }
    c.items.push_back(std::move(item));
  }
  aggregates_allowed_ = saved;
  if (c.items.empty())
    fail(str_cat("expected a variable, '(' or '*' but found ", describe_token()));
}

// Any number of FROM and FROM NAMED clauses are read, each taking one IRI.
void Parser::dataset_clauses(QueryAst& q) {
  while (accept_word("FROM")) {
    if (accept_word("NAMED")) {
      q.named_graphs.push_back(iri());
    } else {
      q.default_graphs.push_back(iri());
    }
  }
}

// The WHERE keyword is optional; the group pattern is required.
void Parser::where_clause(GroupPattern& g) {
  accept_word("WHERE");
  g = group_graph_pattern();
}

// The lexer keeps a sign in Integer text, so signed values are rejected here. from_chars reports
// out-of-range values, for example "18446744073709551616", which exceeds uint64_t.
uint64_t Parser::integer() {
  if (!at(TokenKind::Integer) || tok_.text[0] == '+' || tok_.text[0] == '-') {
    fail(str_cat("expected an unsigned integer but found ", describe_token()));
    return 0;
  }
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(tok_.text.data(), tok_.text.data() + tok_.text.size(), value);
  if (ec != std::errc()) {
    fail(str_cat("integer ", tok_.text, " is too large"));
    return 0;
  }
  advance();
  return value;
}

// GROUP BY keys are read while the next token could start one, and each key's offset is kept in a
// parallel vector. GROUP BY runs under the caller's aggregate setting, while HAVING and ORDER BY
// allow aggregates.
void Parser::solution_modifiers(SolutionModifiers& m) {
  if (accept_word("GROUP")) {
    expect_word("BY");
    do {
      size_t offset = tok_.offset;
      GroupKey key;
      if (at(TokenKind::Var)) {
        key.expr = Expr{var()};
      } else if (accept(TokenKind::LParen)) {
        key.expr = expression();
        if (accept_word("AS")) key.var = var();
        expect(TokenKind::RParen, "')'");
      } else if (at_builtin()) {
        key.expr = builtin_call();
      } else if (at_iri()) {
        std::string name = iri();
        if (!at(TokenKind::LParen) && !at(TokenKind::Nil)) {
          fail(str_cat("expected '(' after a function IRI in GROUP BY but found ",
                       describe_token()));
        }
        key.expr = function_call(std::move(name));
      } else {
        fail(str_cat("expected a grouping condition but found ", describe_token()));
      }
      m.group_by.push_back(std::move(key));
      m.group_by_offsets.push_back(offset);
    } while (!failed_ && (at(TokenKind::Var) || at(TokenKind::LParen) || at_builtin() || at_iri()));
  }
  bool saved = aggregates_allowed_;
  aggregates_allowed_ = true;
  if (accept_word("HAVING")) {
    do {
      m.having.push_back(constraint());
    } while (!failed_ && (at(TokenKind::LParen) || at_builtin() || at_iri()));
  }
  if (accept_word("ORDER")) {
    expect_word("BY");
    do {
      OrderKey key;
      if (accept_word("ASC")) {
        key.expr = bracketted_expression();
      } else if (accept_word("DESC")) {
        key.descending = true;
        key.expr = bracketted_expression();
      } else if (at(TokenKind::Var)) {
        key.expr = Expr{var()};
      } else {
        key.expr = constraint();
      }
      m.order_by.push_back(std::move(key));
    } while (!failed_ && (at(TokenKind::Var) || at(TokenKind::LParen) || at_builtin() || at_iri() ||
                          at_word("ASC") || at_word("DESC")));
  }
  aggregates_allowed_ = saved;
  // Two passes let LIMIT and OFFSET come in either order, each at most once. For "OFFSET 5 LIMIT
  // 10", the first pass takes OFFSET and the second takes LIMIT; a repeated keyword is left unread
  // and later fails as a trailing token.
  for (int i = 0; i < 2 && !failed_; ++i) {
    if (!m.limit && accept_word("LIMIT")) {
      m.limit = integer();
    } else if (!m.offset && accept_word("OFFSET")) {
      m.offset = integer();
    }
  }
}

std::optional<Values> Parser::values_clause() {
  if (!accept_word("VALUES")) return std::nullopt;
  return data_block();
}

// UNDEF gives nullopt, and so does a failure, which is recorded in failed_. In a triple term the
// subject must be an IRI, the predicate an IRI or 'a', and the object an IRI, a literal or a
// nested triple term read by recursion.
std::optional<RdfTerm> Parser::data_block_value() {
  if (accept_word("UNDEF")) return std::nullopt;
  if (at_iri()) return make_iri(iri());
  if (at_literal()) return literal();
  if (at(TokenKind::TripleTermOpen)) {
    Nest nest(*this);
    if (!nest.ok()) return std::nullopt;
    advance();
    if (!at_iri()) {
      fail(str_cat("expected an IRI as the subject of a triple term but found ", describe_token()));
      return std::nullopt;
    }
    RdfTerm s = make_iri(iri());
    RdfTerm p;
    if (at_a()) {
      advance();
      p = make_iri(std::string(RDF_TYPE));
    } else {
      p = make_iri(iri());
    }
    RdfTerm o;
    if (at(TokenKind::TripleTermOpen)) {
      std::optional<RdfTerm> inner = data_block_value();
      if (inner) o = std::move(*inner);
    } else if (at_iri()) {
      o = make_iri(iri());
    } else {
      o = literal();
    }
    expect(TokenKind::TripleTermClose, "')>>'");
    return make_triple(std::move(s), std::move(p), std::move(o));
  }
  fail(str_cat("expected a data value but found ", describe_token()));
  return std::nullopt;
}

// Two forms are accepted. "?x { 1 2 }" makes each value a one-value row. "(?x ?y) { (1 2) (3
// UNDEF) }" reads full rows, and "()" stands for no variables or an empty row. A repeated variable
// fails at its second occurrence. A row of the wrong length fails at the row's start; for example,
// "(?a ?b) { (1) }" reports 1 value for 2 variables.
Values Parser::data_block() {
  Values values;
  auto add_var = [&](Variable v, size_t offset) {
    for (const Variable& w : values.vars) {
      if (w == v) return fail_at(offset, str_cat("?", v.name, " appears twice in VALUES"));
    }
    values.vars.push_back(std::move(v));
  };
  if (at(TokenKind::Var)) {
    size_t offset = tok_.offset;
    add_var(var(), offset);
    expect(TokenKind::LBrace, "'{'");
    while (!failed_ && !at(TokenKind::RBrace)) values.rows.push_back({data_block_value()});
    expect(TokenKind::RBrace, "'}'");
    return values;
  }
  if (!accept(TokenKind::Nil)) {
    expect(TokenKind::LParen, "a variable or '('");
    while (!failed_ && at(TokenKind::Var)) {
      size_t offset = tok_.offset;
      add_var(var(), offset);
    }
    expect(TokenKind::RParen, "')'");
  }
  expect(TokenKind::LBrace, "'{'");
  while (!failed_ && !at(TokenKind::RBrace)) {
    size_t offset = tok_.offset;
    std::vector<std::optional<RdfTerm>> row;
    if (!accept(TokenKind::Nil)) {
      expect(TokenKind::LParen, "'('");
      while (!failed_ && !at(TokenKind::RParen)) row.push_back(data_block_value());
      expect(TokenKind::RParen, "')'");
    }
    if (!failed_ && row.size() != values.vars.size()) {
      fail_at(offset, str_cat("a row of VALUES has ", row.size(), " values for ",
                              values.vars.size(), " variables"));
    }
    values.rows.push_back(std::move(row));
  }
  expect(TokenKind::RBrace, "'}'");
  return values;
}

// With a template, the WHERE clause follows as usual. In the short form "CONSTRUCT WHERE { ... }",
// the template also serves as the pattern: each template triple is copied into one triples element
// with its third field empty, and an empty template adds no element.
void Parser::construct_query(QueryAst& q) {
  q.form = QueryForm::Construct;
  q.body.offset = tok_.offset;
  expect_word("CONSTRUCT");
  if (at(TokenKind::LBrace)) {
    advance();
    triples_template(q.construct_template);
    expect(TokenKind::RBrace, "'}'");
    dataset_clauses(q);
    where_clause(q.body.where);
  } else {
    dataset_clauses(q);
    expect_word("WHERE");
    q.body.where.offset = tok_.offset;
    expect(TokenKind::LBrace, "'{'");
    TriplesElement element;
    element.offset = tok_.offset;
    triples_template(q.construct_template);
    expect(TokenKind::RBrace, "'}'");
    for (const TriplePattern& t : q.construct_template) {
      element.triples.push_back(PathTriple{t.subject, t.predicate, std::nullopt, t.object});
    }
    if (!element.triples.empty()) q.body.where.elements.push_back(std::move(element));
  }
  solution_modifiers(q.body.modifiers);
}

// DESCRIBE takes '*' or one or more variables and IRIs. The WHERE clause is optional and is read
// only when WHERE or '{' follows.
void Parser::describe_query(QueryAst& q) {
  q.form = QueryForm::Describe;
  q.body.offset = tok_.offset;
  expect_word("DESCRIBE");
  if (accept(TokenKind::Star)) {
    q.describe_star = true;
  } else {
    while (!failed_ && (at(TokenKind::Var) || at_iri())) {
      if (at(TokenKind::Var)) {
        q.describe_targets.push_back(TermPattern{var()});
      } else {
        q.describe_targets.push_back(TermPattern{make_iri(iri())});
      }
    }
    if (q.describe_targets.empty()) {
      fail(str_cat("expected a variable, an IRI or '*' but found ", describe_token()));
    }
  }
  dataset_clauses(q);
  if (at_word("WHERE") || at(TokenKind::LBrace)) where_clause(q.body.where);
  solution_modifiers(q.body.modifiers);
}

void Parser::ask_query(QueryAst& q) {
  q.form = QueryForm::Ask;
  q.body.offset = tok_.offset;
  expect_word("ASK");
  dataset_clauses(q);
  where_clause(q.body.where);
  solution_modifiers(q.body.modifiers);
}

}  // namespace syntax
}  // namespace rdf::sparql
