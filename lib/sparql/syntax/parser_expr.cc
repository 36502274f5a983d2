// The SPARQL parser: expressions, built-in calls and aggregates.
#include <memory>
#include <string>
#include <utility>

#include "lib/sparql/syntax/parser_impl.h"
#include "lib/util/hash_containers.h"
#include "lib/util/str_cat.h"

namespace rdf::sparql::syntax {
namespace {

// Says how each built-in's arguments are parsed.
enum class Form : uint8_t {
  Args,       // '(' Expression, ... ')' with min..max arguments
  Nil,        // NIL only: RAND(), NOW(), UUID(), STRUUID()
  List,       // ExpressionList: CONCAT, COALESCE
  Bnode,      // '(' Expression ')' | NIL
  Bound,      // '(' Var ')'
  Exists,     // EXISTS { ... }
  NotExists,  // NOT EXISTS { ... }
  Aggregate,
};

// min and max are checked only for the Args form, and aggregate is read only for the Aggregate
// form.
struct Builtin {
  Form form;
  Function function;
  uint8_t min;
  uint8_t max;
  AggregateKind aggregate = AggregateKind::Count;
};

struct BuiltinName {
  const char* name;
  Builtin builtin;
};

// The table is built on first use, keyed by upper-case name, and never deleted, so references into
// it stay valid for the rest of the run. IRI/URI and ISIRI/ISURI map to the same function. NOT is
// listed so that it can start NOT EXISTS.
const HashMap<std::string, Builtin>& builtins() {
  static constexpr BuiltinName NAMES[] = {
      {"STR", {Form::Args, Function::Str, 1, 1}},
      {"LANG", {Form::Args, Function::Lang, 1, 1}},
      {"LANGMATCHES", {Form::Args, Function::LangMatches, 2, 2}},
      {"LANGDIR", {Form::Args, Function::LangDir, 1, 1}},
      {"DATATYPE", {Form::Args, Function::Datatype, 1, 1}},
      {"BOUND", {Form::Bound, Function::Custom, 1, 1}},
      {"IRI", {Form::Args, Function::Iri, 1, 1}},
      {"URI", {Form::Args, Function::Iri, 1, 1}},
      {"BNODE", {Form::Bnode, Function::Bnode, 0, 1}},
      {"RAND", {Form::Nil, Function::Rand, 0, 0}},
      {"ABS", {Form::Args, Function::Abs, 1, 1}},
      {"CEIL", {Form::Args, Function::Ceil, 1, 1}},
      {"FLOOR", {Form::Args, Function::Floor, 1, 1}},
      {"ROUND", {Form::Args, Function::Round, 1, 1}},
      {"CONCAT", {Form::List, Function::Concat, 0, 255}},
      {"SUBSTR", {Form::Args, Function::Substr, 2, 3}},
      {"STRLEN", {Form::Args, Function::Strlen, 1, 1}},
      {"REPLACE", {Form::Args, Function::Replace, 3, 4}},
      {"UCASE", {Form::Args, Function::Ucase, 1, 1}},
      {"LCASE", {Form::Args, Function::Lcase, 1, 1}},
      {"ENCODE_FOR_URI", {Form::Args, Function::EncodeForUri, 1, 1}},
      {"CONTAINS", {Form::Args, Function::Contains, 2, 2}},
      {"STRSTARTS", {Form::Args, Function::StrStarts, 2, 2}},
      {"STRENDS", {Form::Args, Function::StrEnds, 2, 2}},
      {"STRBEFORE", {Form::Args, Function::StrBefore, 2, 2}},
      {"STRAFTER", {Form::Args, Function::StrAfter, 2, 2}},
      {"YEAR", {Form::Args, Function::Year, 1, 1}},
      {"MONTH", {Form::Args, Function::Month, 1, 1}},
      {"DAY", {Form::Args, Function::Day, 1, 1}},
      {"HOURS", {Form::Args, Function::Hours, 1, 1}},
      {"MINUTES", {Form::Args, Function::Minutes, 1, 1}},
      {"SECONDS", {Form::Args, Function::Seconds, 1, 1}},
      {"TIMEZONE", {Form::Args, Function::Timezone, 1, 1}},
      {"TZ", {Form::Args, Function::Tz, 1, 1}},
      {"NOW", {Form::Nil, Function::Now, 0, 0}},
      {"UUID", {Form::Nil, Function::Uuid, 0, 0}},
      {"STRUUID", {Form::Nil, Function::StrUuid, 0, 0}},
      {"MD5", {Form::Args, Function::Md5, 1, 1}},
      {"SHA1", {Form::Args, Function::Sha1, 1, 1}},
      {"SHA256", {Form::Args, Function::Sha256, 1, 1}},
      {"SHA384", {Form::Args, Function::Sha384, 1, 1}},
      {"SHA512", {Form::Args, Function::Sha512, 1, 1}},
      {"COALESCE", {Form::List, Function::Coalesce, 0, 255}},
      {"IF", {Form::Args, Function::If, 3, 3}},
      {"STRLANG", {Form::Args, Function::StrLang, 2, 2}},
      {"STRLANGDIR", {Form::Args, Function::StrLangDir, 3, 3}},
      {"STRDT", {Form::Args, Function::StrDt, 2, 2}},
      {"SAMETERM", {Form::Args, Function::SameTerm, 2, 2}},
      {"ISIRI", {Form::Args, Function::IsIri, 1, 1}},
      {"ISURI", {Form::Args, Function::IsIri, 1, 1}},
      {"ISBLANK", {Form::Args, Function::IsBlank, 1, 1}},
      {"ISLITERAL", {Form::Args, Function::IsLiteral, 1, 1}},
      {"ISNUMERIC", {Form::Args, Function::IsNumeric, 1, 1}},
      {"HASLANG", {Form::Args, Function::HasLang, 1, 1}},
      {"HASLANGDIR", {Form::Args, Function::HasLangDir, 1, 1}},
      {"REGEX", {Form::Args, Function::Regex, 2, 3}},
      {"ISTRIPLE", {Form::Args, Function::IsTriple, 1, 1}},
      {"TRIPLE", {Form::Args, Function::Triple, 3, 3}},
      {"SUBJECT", {Form::Args, Function::Subject, 1, 1}},
      {"PREDICATE", {Form::Args, Function::Predicate, 1, 1}},
      {"OBJECT", {Form::Args, Function::Object, 1, 1}},
      {"EXISTS", {Form::Exists, Function::Custom, 0, 0}},
      {"NOT", {Form::NotExists, Function::Custom, 0, 0}},
      {"COUNT", {Form::Aggregate, Function::Custom, 1, 1, AggregateKind::Count}},
      {"SUM", {Form::Aggregate, Function::Custom, 1, 1, AggregateKind::Sum}},
      {"MIN", {Form::Aggregate, Function::Custom, 1, 1, AggregateKind::Min}},
      {"MAX", {Form::Aggregate, Function::Custom, 1, 1, AggregateKind::Max}},
      {"AVG", {Form::Aggregate, Function::Custom, 1, 1, AggregateKind::Avg}},
      {"SAMPLE", {Form::Aggregate, Function::Custom, 1, 1, AggregateKind::Sample}},
      {"GROUP_CONCAT", {Form::Aggregate, Function::Custom, 1, 1, AggregateKind::GroupConcat}},
  };
  static const auto* table = [] {
    auto made = std::make_unique<HashMap<std::string, Builtin>>();
    for (const BuiltinName& n : NAMES) made->try_emplace(n.name, n.builtin);
    return made.release();
  }();
  return *table;
}

// Upper-cases ASCII letters into a fixed buffer; words longer than 16 bytes cannot be names in the
// table. For example, "strStarts" is looked up as "STRSTARTS".
const Builtin* find_builtin(std::string_view word) {
  if (word.size() > 16) return nullptr;
  char upper[16];
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  auto it = builtins().find(std::string(upper, word.size()));
  return it == builtins().end() ? nullptr : &it->second;
}

// Builds a call to a built-in function with no IRI and without DISTINCT.
Expr call(Function f, std::vector<Expr> args) { return Expr{Call{f, std::move(args), {}, false}}; }

}  // namespace

// EXISTS and NOT count as built-ins, so a constraint or primary expression can start with them.
bool Parser::at_builtin() const {
  return tok_.kind == TokenKind::Word && find_builtin(tok_.text) != nullptr;
}

// The levels below run from lowest precedence to highest: ||, &&, relational, additive,
// multiplicative, unary and primary.
Expr Parser::expression() {
  Nest nest(*this);
  if (!nest.ok()) return {};
  return or_expression();
}

// The chain is left-associative: "a || b || c" gives Or(Or(a, b), c). Each extra operand deepens
// the tree by one, so it counts against the nesting limit until the loop ends.
Expr Parser::or_expression() {
  Expr left = and_expression();
  int chain = 0;
  while (!failed_ && accept(TokenKind::OrOr)) {
    if (!enter()) break;
    ++chain;
    Expr right = and_expression();
    left = call(Function::Or, {std::move(left), std::move(right)});
  }
  depth_ -= chain;
  return left;
}

Expr Parser::and_expression() {
  Expr left = relational_expression();
  int chain = 0;
  while (!failed_ && accept(TokenKind::AndAnd)) {
    if (!enter()) break;
    ++chain;
    Expr right = relational_expression();
    left = call(Function::And, {std::move(left), std::move(right)});
  }
  depth_ -= chain;
  return left;
}

// At most one comparison is read, so in "a < b < c" the second '<' is left for the caller, where
// it fails. IN and NOT IN put the left side first in the argument list; for example, "?x IN (1,
// 2)" gives In(?x, 1, 2).
Expr Parser::relational_expression() {
  Expr left = additive_expression();
  Function f;
  switch (tok_.kind) {
    case TokenKind::Equal:
      f = Function::Equal;
      break;
    case TokenKind::NotEqual:
      f = Function::NotEqual;
      break;
    case TokenKind::Less:
      f = Function::Less;
      break;
    case TokenKind::Greater:
      f = Function::Greater;
      break;
    case TokenKind::LessEqual:
      f = Function::LessEqual;
      break;
    case TokenKind::GreaterEqual:
      f = Function::GreaterEqual;
      break;
    default:
      if (accept_word("IN")) {
        f = Function::In;
      } else if (accept_word("NOT")) {
        expect_word("IN");
        f = Function::NotIn;
      } else {
        return left;
      }
      std::vector<Expr> args = expression_list();
      args.insert(args.begin(), std::move(left));
      return call(f, std::move(args));
  }
  advance();
  Expr right = additive_expression();
  return call(f, {std::move(left), std::move(right)});
}

// The lexer folds a sign into a following number, so "?x -1" arrives as a variable then Integer
// "-1". The branch below turns the sign into Add or Subtract and binds any following * or / to the
// number, so "?x -2*3" gives Subtract(?x, Multiply(2, 3)).
Expr Parser::additive_expression() {
  Expr left = multiplicative_expression();
  int chain = 0;
  while (!failed_) {
    Function f;
    Expr right;
    if (at(TokenKind::Plus) || at(TokenKind::Minus)) {
      f = at(TokenKind::Plus) ? Function::Add : Function::Subtract;
      advance();
      right = multiplicative_expression();
    } else if ((at(TokenKind::Integer) || at(TokenKind::Decimal) || at(TokenKind::Double)) &&
               (tok_.text[0] == '+' || tok_.text[0] == '-')) {
      // "?x -1": a signed number after an operand subtracts or adds it.
      f = tok_.text[0] == '+' ? Function::Add : Function::Subtract;
      // The sign is removed from the token in place before numeric_literal consumes it, so the
      // literal's lexical form is unsigned.
      tok_.text.erase(0, 1);
      right = Expr{numeric_literal()};
      int inner = 0;
      while (!failed_ && (at(TokenKind::Star) || at(TokenKind::Slash))) {
        if (!enter()) break;
        ++inner;
        Function g = at(TokenKind::Star) ? Function::Multiply : Function::Divide;
        advance();
        right = call(g, {std::move(right), unary_expression()});
      }
      depth_ -= inner;
    } else {
      break;
    }
    if (!enter()) break;
    ++chain;
    left = call(f, {std::move(left), std::move(right)});
  }
  depth_ -= chain;
  return left;
}

Expr Parser::multiplicative_expression() {
  Expr left = unary_expression();
  int chain = 0;
  while (!failed_ && (at(TokenKind::Star) || at(TokenKind::Slash))) {
    Function f = at(TokenKind::Star) ? Function::Multiply : Function::Divide;
    advance();
    if (!enter()) break;
    ++chain;
    Expr right = unary_expression();
    left = call(f, {std::move(left), std::move(right)});
  }
  depth_ -= chain;
  return left;
}

// '!' recurses, so "!!?x" is read as two nots, while '+' and '-' take only a primary expression
// and do not stack.
Expr Parser::unary_expression() {
  if (accept(TokenKind::Bang)) {
    Nest nest(*this);
    if (!nest.ok()) return {};
    return call(Function::Not, {unary_expression()});
  }
  if (accept(TokenKind::Plus)) return call(Function::UnaryPlus, {primary_expression()});
  if (accept(TokenKind::Minus)) return call(Function::UnaryMinus, {primary_expression()});
  return primary_expression();
}

// An IRI followed by '(' or "()" is a function call; otherwise it is an IRI term. Of all words,
// only built-in names and true/false are accepted here.
Expr Parser::primary_expression() {
  switch (tok_.kind) {
    case TokenKind::LParen:
      return bracketted_expression();
    case TokenKind::Var:
      return Expr{var()};
    case TokenKind::IriRef:
    case TokenKind::PrefixedName: {
      std::string name = iri();
      if (at(TokenKind::LParen) || at(TokenKind::Nil)) return function_call(std::move(name));
      return Expr{make_iri(std::move(name))};
    }
    case TokenKind::TripleTermOpen:
      return expr_triple_term();
    case TokenKind::Word:
      if (at_builtin()) return builtin_call();
      if (at_word("TRUE") || at_word("FALSE")) return Expr{literal()};
      fail(str_cat("unknown function or keyword ", describe_token()));
      return {};
    default:
      if (at_literal()) return Expr{literal()};
      fail(str_cat("expected an expression but found ", describe_token()));
      return {};
  }
}

Expr Parser::bracketted_expression() {
  expect(TokenKind::LParen, "'('");
  Expr e = expression();
  expect(TokenKind::RParen, "')'");
  return e;
}

// Used for FILTER-style constraints: a bracketed expression, a built-in call or a function call. A
// bare variable or literal is rejected.
Expr Parser::constraint() {
  if (at(TokenKind::LParen)) return bracketted_expression();
  if (at_builtin()) return builtin_call();
  if (at_iri()) {
    std::string name = iri();
    if (!at(TokenKind::LParen) && !at(TokenKind::Nil)) {
      fail(str_cat("expected '(' after a function IRI but found ", describe_token()));
      return {};
    }
    return function_call(std::move(name));
  }
  fail(str_cat("expected '(', a built-in call or a function call but found ", describe_token()));
  return {};
}

// "()" gives an empty list; otherwise at least one comma-separated expression is read.
std::vector<Expr> Parser::expression_list() {
  std::vector<Expr> args;
  if (accept(TokenKind::Nil)) return args;
  expect(TokenKind::LParen, "'('");
  do {
    args.push_back(expression());
  } while (!failed_ && accept(TokenKind::Comma));
  expect(TokenKind::RParen, "')'");
  return args;
}

// "()" means no arguments. Otherwise DISTINCT may lead the argument list, which is kept on the
// call.
Expr Parser::function_call(std::string iri) {
  Call c;
  c.function = Function::Custom;
  c.iri = std::move(iri);
  if (!accept(TokenKind::Nil)) {
    expect(TokenKind::LParen, "'('");
    c.distinct = accept_word("DISTINCT");
    do {
      c.args.push_back(expression());
    } while (!failed_ && accept(TokenKind::Comma));
    expect(TokenKind::RParen, "')'");
  }
  return Expr{std::move(c)};
}

// Precondition: at_builtin() is true, since the lookup result is dereferenced. The name and offset
// are saved before advancing so that errors point at the function name. An EXISTS pattern is
// translated here, and a translation error is recorded at its own offset.
Expr Parser::builtin_call() {
  const Builtin& b = *find_builtin(tok_.text);
  std::string name = tok_.text;
  size_t offset = tok_.offset;
  advance();
  switch (b.form) {
    case Form::Aggregate:
      if (!aggregates_allowed_) {
        fail_at(offset,
                str_cat("aggregate ", name, " is only allowed in SELECT, HAVING and ORDER BY"));
        return {};
      }
      return aggregate(b.aggregate);
    case Form::Exists:
    case Form::NotExists: {
      if (b.form == Form::NotExists) expect_word("EXISTS");
      GroupPattern g = group_graph_pattern();
      if (failed_) return {};
      std::expected<Pattern, Error> p = translate_group(g, context_);
      if (!p) {
        fail_at(p.error().offset, p.error().detail);
        return {};
      }
      return Expr{Exists{Box<Pattern>(std::move(*p)), b.form == Form::NotExists}};
    }
    case Form::Bound: {
      expect(TokenKind::LParen, "'('");
      Variable v = var();
      expect(TokenKind::RParen, "')'");
      return Expr{Bound{std::move(v)}};
    }
    case Form::Nil:
      expect(TokenKind::Nil, "'()'");
      return call(b.function, {});
    case Form::List:
      return call(b.function, expression_list());
    case Form::Bnode:
      if (accept(TokenKind::Nil)) return call(b.function, {});
      return call(b.function, {bracketted_expression()});
    case Form::Args:
      break;
  }
  expect(TokenKind::LParen, "'('");
  std::vector<Expr> args;
  do {
    args.push_back(expression());
  } while (!failed_ && accept(TokenKind::Comma));
  expect(TokenKind::RParen, "')'");
  // For example, "SUBSTR(?s)" fails with "SUBSTR takes 2 to 3 arguments, not 1", and "STR(?a, ?b)"
  // fails with "STR takes 1 argument, not 2".
  if (!failed_ && (args.size() < b.min || args.size() > b.max)) {
    fail_at(offset, b.min == b.max
                        ? str_cat(name, " takes ", static_cast<int>(b.min), " argument",
                                  b.min == 1 ? "" : "s", ", not ", args.size())
                        : str_cat(name, " takes ", static_cast<int>(b.min), " to ",
                                  static_cast<int>(b.max), " arguments, not ", args.size()));
    return {};
  }
  return call(b.function, std::move(args));
}

// DISTINCT is optional, and COUNT(*) has no argument. Only GROUP_CONCAT takes "; SEPARATOR =
// string", which accepts a string in any quoting; a ';' inside another aggregate fails at the
// closing ')'.
Expr Parser::aggregate(AggregateKind kind) {
  Aggregate a;
  a.kind = kind;
  expect(TokenKind::LParen, "'('");
  a.distinct = accept_word("DISTINCT");
  if (kind == AggregateKind::Count && accept(TokenKind::Star)) {
    // COUNT(*): no argument.
  } else {
    a.args.push_back(expression());
  }
  if (kind == AggregateKind::GroupConcat && accept(TokenKind::Semicolon)) {
    expect_word("SEPARATOR");
    expect(TokenKind::Equal, "'='");
    if (!at(TokenKind::String)) {
      fail(str_cat("expected a string but found ", describe_token()));
      return {};
    }
    a.separator = std::move(tok_.text);
    advance();
  }
  expect(TokenKind::RParen, "')'");
  return Expr{std::move(a)};
}

// The subject is a variable or an IRI; the predicate a variable, 'a' or an IRI; the object a
// variable, a nested triple term, an IRI or a literal. When all three are constants the result is
// a constant triple term; otherwise it is a Triple call, so "<<( ?s :p 1 )>>" gives Triple(?s, :p,
// 1).
Expr Parser::expr_triple_term() {
  Nest nest(*this);
  if (!nest.ok()) return {};
  advance();  // '<<('
  Expr s;
  if (at(TokenKind::Var)) {
    s = Expr{var()};
  } else {
    s = Expr{make_iri(iri())};
  }
  Expr p;
  if (at(TokenKind::Var)) {
    p = Expr{var()};
  } else if (at_a()) {
    advance();
    p = Expr{make_iri(std::string(RDF_TYPE))};
  } else {
    p = Expr{make_iri(iri())};
  }
  Expr o;
  if (at(TokenKind::Var)) {
    o = Expr{var()};
  } else if (at(TokenKind::TripleTermOpen)) {
    o = expr_triple_term();
  } else if (at_iri()) {
    o = Expr{make_iri(iri())};
  } else {
    o = Expr{literal()};
  }
  expect(TokenKind::TripleTermClose, "')>>'");
  const RdfTerm* ts = std::get_if<RdfTerm>(&s.value);
  const RdfTerm* tp = std::get_if<RdfTerm>(&p.value);
  const RdfTerm* to = std::get_if<RdfTerm>(&o.value);
  if (ts && tp && to) return Expr{make_triple(*ts, *tp, *to)};
  return call(Function::Triple, {std::move(s), std::move(p), std::move(o)});
}

}  // namespace rdf::sparql::syntax
