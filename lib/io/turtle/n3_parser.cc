// N3 parser: recursive descent over the Turtle lexer, one function per grammar
// production. Terms are passed by value; statements are emitted as soon as
// their three terms are known (a path's triples before the statement that uses
// the path).
#include "lib/io/turtle/n3_parser.h"

#include <optional>
#include <string>

#include "lib/io/turtle/input.h"
#include "lib/io/turtle/lexer.h"
#include "lib/iri/iri.h"
#include "lib/util/str_cat.h"
#include "lib/util/string_hash.h"

namespace rdf::io {
namespace {

constexpr std::string_view RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view XSD_BOOLEAN = "http://www.w3.org/2001/XMLSchema#boolean";
constexpr std::string_view OWL_SAME_AS = "http://www.w3.org/2002/07/owl#sameAs";
constexpr std::string_view LOG_IMPLIES = "http://www.w3.org/2000/10/swap/log#implies";
constexpr std::string_view LOG_IMPLIED_BY = "http://www.w3.org/2000/10/swap/log#impliedBy";

constexpr int MAX_N3_NESTING = 1000;

// A verb: its predicate and whether subject and object swap places.
struct Verb {
  RdfTerm predicate;
  bool inverse = false;
};

class N3Parser {
 public:
  N3Parser(Input& input, std::string_view base) : in_(input), lex_(input), base_(base) {}

  std::expected<void, SyntaxError> parse(StatementSink sink) {
    sink_ = &sink;
    lex_.skip_bom();
    while (true) {
      skip_ws();
      if (lex_.failed() || peek() < 0) break;
      if (!statement()) break;
      in_.statement_done();
    }
    if (lex_.failed()) return std::unexpected(lex_.error());
    if (in_.failed()) return std::unexpected(in_.io_error());
    return {};
  }

 private:
  // ---- helpers ----

  void skip_ws() { lex_.skip_ws(); }
  int peek() { return in_.peek(); }
  int peek_at(size_t k) { return in_.at(in_.pos + k); }

  bool expected(std::string_view what) {
    if (lex_.failed()) return false;
    if (peek() < 0) return lex_.fail_eof(what);
    return lex_.fail_here(str_cat("expected ", what, ", found ", lex_.describe(in_.pos)));
  }

  bool expect_char(char c, std::string_view what) {
    skip_ws();
    if (peek() != c) return expected(what);
    ++in_.pos;
    return true;
  }

  bool enter(int depth) {
    if (depth <= MAX_N3_NESTING) return true;
    return lex_.fail_here(str_cat("nesting deeper than ", MAX_N3_NESTING, " levels"));
  }

  // True when the byte at `at` may continue a name (so a keyword ends before it).
  bool continues_name(size_t at) {
    size_t length;
    int32_t cp = lex_.code_point(at, length);
    return cp == ':' || (cp == '.' && continues_after_dot(at + 1)) ||
           (cp >= 0 && cp != '.' && is_pn_chars(cp));
  }
  bool continues_after_dot(size_t at) {
    size_t length;
    int32_t cp = lex_.code_point(at, length);
    return cp == ':' || cp == '.' || (cp >= 0 && is_pn_chars(cp));
  }

  // The keyword `word` (case-sensitive), optionally after '@', not followed by a
  // name character; consumed when found.
  bool keyword(std::string_view word) {
    size_t at = in_.pos + (peek() == '@' ? 1 : 0);
    for (size_t i = 0; i < word.size(); ++i) {
      if (in_.at(at + i) != static_cast<unsigned char>(word[i])) return false;
    }
    if (continues_name(at + word.size())) return false;
    in_.pos = at + word.size();
    return true;
  }

  RdfTerm fresh_blank() { return make_blank(str_cat("-", ++blank_counter_)); }

  bool emit(const RdfTerm& s, const RdfTerm& p, const RdfTerm& o, size_t at) {
    if (s.is_literal()) return lex_.fail(at, "a literal cannot be the subject of an RDF triple");
    if (!p.is_iri()) return lex_.fail(at, "the predicate of an RDF triple must be an IRI");
    (*sink_)(s, p, o, nullptr);
    return true;
  }

  bool at_blank_label() { return peek() == '_' && peek_at(1) == ':'; }

  bool at_name_start() {
    int c = peek();
    if (c == ':') return true;
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    size_t length;
    int32_t cp = lex_.code_point(in_.pos, length);
    return cp >= 0 && is_pn_chars_base(cp);
  }

  // ---- statements ----

  // n3Doc ::= ((n3Statement '.') | sparqlDirective)*
  bool statement() {
    if (peek() == '@') {
      size_t at = in_.pos;
      size_t end = at + 1;
      while (true) {
        int c = in_.at(end);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) break;
        ++end;
      }
      std::string word(in_.view(at + 1, end));
      if (word == "prefix" || word == "base") {
        in_.pos = end;
        if (!(word == "prefix" ? prefix_directive() : base_directive())) return false;
        return expect_char('.', "'.' after the directive");
      }
      if (word == "forAll" || word == "forSome") {
        return lex_.fail(at,
                         str_cat("@", word, " declares N3 variables, which RDF cannot express"));
      }
      if (word == "keywords") return lex_.fail(at, "@keywords is not supported");
      // Otherwise a keyword such as @is or @has starting a statement is an error
      // below, as in any other subject position.
    }
    if (lex_.looking_at_keyword("prefix")) {
      in_.pos += 6;
      return prefix_directive();
    }
    if (lex_.looking_at_keyword("base")) {
      in_.pos += 4;
      return base_directive();
    }
    if (!triples()) return false;
    return expect_char('.', "'.' at the end of the statement");
  }

  bool prefix_directive() {
    skip_ws();
    std::string name;
    if (!lex_.PN_PREFIX(name)) return false;
    if (peek() != ':') return expected("a prefix name ending in ':'");
    ++in_.pos;
    skip_ws();
    if (peek() != '<') return expected("an IRI in angle brackets");
    std::string namespace_iri;
    if (!IRIREF(namespace_iri)) return false;
    prefixes_[name] = std::move(namespace_iri);
    return true;
  }

  bool base_directive() {
    skip_ws();
    if (peek() != '<') return expected("an IRI in angle brackets");
    std::string new_base;
    if (!IRIREF(new_base)) return false;
    base_ = std::move(new_base);
    return true;
  }

  // triples ::= subject predicateObjectList?
  bool triples() {
    auto subject = expression(0);
    if (!subject) return false;
    skip_ws();
    if (peek() == '.') return true;
    return predicateObjectList(*subject, 0);
  }

  // predicateObjectList ::= verb objectList (';' (verb objectList)?)*
  bool predicateObjectList(const RdfTerm& subject, int depth) {
    if (!verb_and_objects(subject, depth)) return false;
    while (true) {
      skip_ws();
      if (peek() != ';') return !lex_.failed();
      while (peek() == ';') {
        ++in_.pos;
        skip_ws();
      }
      int c = peek();
      if (c == '.' || c == ']' || c == '}' || c < 0) return !lex_.failed();
      if (!verb_and_objects(subject, depth)) return false;
    }
  }

  bool verb_and_objects(const RdfTerm& subject, int depth) {
    skip_ws();
    size_t at = in_.pos;
    auto v = verb(depth);
    if (!v) return false;
    if (!v->predicate.is_iri()) {
      return lex_.fail(at, "the predicate of an RDF triple must be an IRI");
    }
    // objectList ::= object (',' object)*
    while (true) {
      skip_ws();
      size_t object_at = in_.pos;
      auto o = expression(depth);
      if (!o) return false;
      bool ok = v->inverse ? emit(*o, v->predicate, subject, object_at)
                           : emit(subject, v->predicate, *o, object_at);
      if (!ok) return false;
      skip_ws();
      if (peek() != ',') return !lex_.failed();
      ++in_.pos;
    }
  }

  // verb ::= predicate | 'a' | 'has' expression | 'is' expression 'of' | '=' | '<=' | '=>'
  // predicate ::= expression | '<-' expression
  std::optional<Verb> verb(int depth) {
    int c = peek();
    if (c == '=' && peek_at(1) == '>') {
      in_.pos += 2;
      return Verb{make_iri(std::string(LOG_IMPLIES))};
    }
    if (c == '=') {
      ++in_.pos;
      return Verb{make_iri(std::string(OWL_SAME_AS))};
    }
    if (c == '<' && peek_at(1) == '=') {
      in_.pos += 2;
      return Verb{make_iri(std::string(LOG_IMPLIED_BY))};
    }
    if (c == '<' && peek_at(1) == '-') {
      in_.pos += 2;
      skip_ws();
      auto p = expression(depth);
      if (!p) return std::nullopt;
      return Verb{std::move(*p), true};
    }
    if (keyword("a")) return Verb{make_iri(str_cat(RDF, "type"))};
    if (keyword("has")) {
      skip_ws();
      auto p = expression(depth);
      if (!p) return std::nullopt;
      return Verb{std::move(*p)};
    }
    if (keyword("is")) {
      skip_ws();
      auto p = expression(depth);
      if (!p) return std::nullopt;
      skip_ws();
      if (!keyword("of")) {
        expected("'of' after 'is' and a predicate");
        return std::nullopt;
      }
      return Verb{std::move(*p), true};
    }
    auto p = expression(depth);
    if (!p) return std::nullopt;
    return Verb{std::move(*p)};
  }

  // expression ::= path    path ::= pathItem (('!' path) | ('^' path))?
  // Resolved left to right: each step makes a new blank node.
  std::optional<RdfTerm> expression(int depth) {
    if (!enter(depth)) return std::nullopt;
    auto current = pathItem(depth);
    if (!current) return std::nullopt;
    while (true) {
      int c = peek();
      bool forward = c == '!';
      if (!forward && !(c == '^' && peek_at(1) != '^')) return current;
      ++in_.pos;
      size_t at = in_.pos;
      auto predicate = pathItem(depth);
      if (!predicate) return std::nullopt;
      RdfTerm node = fresh_blank();
      bool ok =
          forward ? emit(*current, *predicate, node, at) : emit(node, *predicate, *current, at);
      if (!ok) return std::nullopt;
      current = std::move(node);
    }
  }

  // pathItem ::= iri | blankNode | quickVar | collection | blankNodePropertyList
  //            | iriPropertyList | literal | formula
  std::optional<RdfTerm> pathItem(int depth) {
    int c = peek();
    switch (c) {
      case '{':
        lex_.fail_here(
            "N3 formulae are not supported: their statements are quoted, not asserted, and RDF "
            "cannot hold them");
        return std::nullopt;
      case '?':
        lex_.fail_here("N3 variables cannot be expressed in RDF");
        return std::nullopt;
      case '[':
        return bracket(depth);
      case '(':
        return collection(depth);
      case '<': {
        std::string text;
        if (!IRIREF(text)) return std::nullopt;
        return make_iri(std::move(text));
      }
      case '"':
      case '\'':
        return rdfLiteral();
      default:
        break;
    }
    if (at_blank_label()) {
      std::string label;
      if (!lex_.BLANK_NODE_LABEL(label)) return std::nullopt;
      return make_blank(std::move(label));
    }
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' ||
        (c == '.' && peek_at(1) >= '0' && peek_at(1) <= '9')) {
      Literal lit;
      std::string_view datatype;
      if (!lex_.NumericLiteral(lit.lexical, datatype)) return std::nullopt;
      lit.datatype.assign(datatype);
      return RdfTerm(std::move(lit));
    }
    if (c == '@' || at_name_start()) {
      for (std::string_view word : {std::string_view("true"), std::string_view("false")}) {
        if (keyword(word)) {
          return make_typed_literal(std::string(word), std::string(XSD_BOOLEAN));
        }
      }
      if (c == '@') {
        expected("a term");
        return std::nullopt;
      }
      std::string text;
      if (!PrefixedName(text)) return std::nullopt;
      return make_iri(std::move(text));
    }
    expected("a term");
    return std::nullopt;
  }

  // '[' followed by ']' (ANON), 'id' iri predicateObjectList? (iriPropertyList), or a
  // predicateObjectList (blankNodePropertyList).
  std::optional<RdfTerm> bracket(int depth) {
    if (!enter(depth + 1)) return std::nullopt;
    ++in_.pos;  // '['
    skip_ws();
    if (peek() == ']') {
      ++in_.pos;
      return fresh_blank();
    }
    RdfTerm node;
    if (keyword("id")) {
      skip_ws();
      if (peek() != '<' && !at_name_start()) {
        expected("an IRI after 'id'");
        return std::nullopt;
      }
      std::string text;
      if (!iri(text)) return std::nullopt;
      node = make_iri(std::move(text));
      skip_ws();
      if (peek() == ']') {
        ++in_.pos;
        return node;
      }
    } else {
      node = fresh_blank();
    }
    if (!predicateObjectList(node, depth + 1)) return std::nullopt;
    if (!expect_char(']', "']'")) return std::nullopt;
    return node;
  }

  // collection ::= '(' object* ')'
  std::optional<RdfTerm> collection(int depth) {
    if (!enter(depth + 1)) return std::nullopt;
    ++in_.pos;  // '('
    RdfTerm first = make_iri(str_cat(RDF, "first"));
    RdfTerm rest = make_iri(str_cat(RDF, "rest"));
    RdfTerm nil = make_iri(str_cat(RDF, "nil"));
    std::optional<RdfTerm> head, cell;
    while (true) {
      skip_ws();
      if (peek() == ')') {
        ++in_.pos;
        if (cell && !emit(*cell, rest, nil, in_.pos)) return std::nullopt;
        return head ? *head : nil;
      }
      if (peek() < 0) {
        expected("')'");
        return std::nullopt;
      }
      RdfTerm next = fresh_blank();
      if (cell && !emit(*cell, rest, next, in_.pos)) return std::nullopt;
      if (!head) head = next;
      cell = next;
      size_t at = in_.pos;
      auto item = expression(depth + 1);
      if (!item) return std::nullopt;
      if (!emit(*cell, first, *item, at)) return std::nullopt;
    }
  }

  // rdfLiteral ::= STRING (LANGTAG | '^^' iri)?
  std::optional<RdfTerm> rdfLiteral() {
    Literal lit;
    if (!lex_.String(lit.lexical, true)) return std::nullopt;
    size_t after = in_.pos;
    skip_ws();
    int c = peek();
    if (c == '@') {
      size_t at = in_.pos + 1;
      if (!lex_.LANG_DIR(lit.language, lit.direction)) return std::nullopt;
      if (!lex_.check_language(at, lit.language)) return std::nullopt;
      return RdfTerm(std::move(lit));
    }
    if (c == '^' && peek_at(1) == '^') {
      in_.pos += 2;
      skip_ws();
      if (peek() != '<' && !at_name_start()) {
        expected("a datatype IRI");
        return std::nullopt;
      }
      size_t at = in_.pos;
      if (!iri(lit.datatype)) return std::nullopt;
      if (!lex_.check_datatype(at, lit.datatype)) return std::nullopt;
      return RdfTerm(std::move(lit));
    }
    in_.pos = after;
    return RdfTerm(std::move(lit));
  }

  // iri ::= IRIREF | prefixedName
  bool iri(std::string& out) {
    if (peek() == '<') return IRIREF(out);
    return PrefixedName(out);
  }

  // IRIREF resolved against the base.
  bool IRIREF(std::string& out) {
    size_t at = in_.pos;
    if (!lex_.IRIREF(raw_)) return false;
    if (!iri::has_scheme(raw_)) {
      if (base_.empty()) {
        return lex_.fail(at, str_cat("relative IRI <", raw_, "> without a base IRI"));
      }
      auto ok = iri::check_iri_reference(raw_);
      if (!ok) return lex_.fail(at, str_cat("invalid IRI <", raw_, ">: ", ok.error()));
    } else if (!lex_.check_absolute_iri(at, raw_)) {
      return false;
    }
    out.clear();
    iri::resolve_into(base_, raw_, out);
    return true;
  }

  // prefixedName ::= PNAME_LN | PNAME_NS
  bool PrefixedName(std::string& out) {
    size_t at = in_.pos;
    std::string prefix;
    if (!lex_.PN_PREFIX(prefix)) return false;
    if (peek() != ':') {
      if (prefix.empty()) return expected("a prefixed name");
      return lex_.fail(at, str_cat("expected ':' after the prefix '", prefix, "'"));
    }
    ++in_.pos;
    auto found = prefixes_.find(std::string_view(prefix));
    if (found != prefixes_.end()) {
      out.assign(found->second);
    } else if (prefix.empty() && !base_.empty()) {
      iri::resolve_into(base_, "#", out);  // N3's default ':' is <#>
    } else {
      return lex_.fail(at, str_cat("undefined prefix '", prefix, ":'"));
    }
    size_t ns_length = out.size();
    if (!lex_.PN_LOCAL(out)) return false;
    if (out.size() != ns_length && !lex_.check_absolute_iri(at, out)) return false;
    return true;
  }

  Input& in_;
  Lexer lex_;
  std::string base_;
  StringMap<std::string> prefixes_;
  StatementSink* sink_ = nullptr;
  uint64_t blank_counter_ = 0;
  std::string raw_;
};

}  // namespace

std::expected<void, SyntaxError> parse_n3(std::string_view text, std::string_view base_iri,
                                          StatementSink sink) {
  Input input(text);
  N3Parser parser(input, base_iri);
  return parser.parse(sink);
}

std::expected<void, SyntaxError> parse_n3(Reader& reader, std::string_view base_iri,
                                          StatementSink sink) {
  Input input(reader);
  N3Parser parser(input, base_iri);
  return parser.parse(sink);
}

}  // namespace rdf::io
