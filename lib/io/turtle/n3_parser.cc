// N3 parser: recursive descent over the Turtle lexer, one function per grammar
// production. Terms are passed by value; statements are emitted as soon as
// their three terms are known (a path's triples before the statement that uses
// the path).
#include "lib/io/turtle/n3_parser.h"

#include <optional>
#include <string>

#include "lib/io/turtle/input.h"
#include "lib/io/turtle/lexer.h"
#include "lib/io/turtle/term_reader.h"
#include "lib/term/vocab.h"
#include "lib/util/str_cat.h"

namespace rdf::io {
namespace {

constexpr std::string_view LOG_IMPLIES = "http://www.w3.org/2000/10/swap/log#implies";
constexpr std::string_view LOG_IMPLIED_BY = "http://www.w3.org/2000/10/swap/log#impliedBy";

// A verb: its predicate and whether subject and object swap places.
struct Verb {
  RdfTerm predicate;
  bool inverse = false;
};

class N3Parser {
 public:
  // The references in_ and lex_ point into r_, which is declared first among the fields, so r_ is
  // fully built before in_ and lex_ are bound.
  N3Parser(Input& input, std::string_view base) : r_(input, base, true), in_(r_.in), lex_(r_.lex) {}

  // The sink is kept by address for emit(), so no statement may be emitted after parse returns.
  // statement() is handed to r_.statements as the step for each statement.
  std::expected<void, Error> parse(StatementSink sink) {
    sink_ = &sink;
    return r_.statements([this] { return statement(); });
  }

 private:
  // ---- helpers ----

  // The keyword `word` (case-sensitive), optionally after '@', not followed by a
  // name character; consumed when found.
  bool keyword(std::string_view word) {
    // A leading '@' is skipped only for the match, and nothing is consumed on failure. For "@is p
    // of" with word "is", at is pos+1, the letters 'i' and 's' are compared, and then pos+3 must
    // not continue a name.
    size_t at = in_.pos + (r_.peek() == '@' ? 1 : 0);
    for (size_t i = 0; i < word.size(); ++i) {
      if (in_.at(at + i) != static_cast<unsigned char>(word[i])) return false;
    }
    // This rejects words that only begin with `word`, so "has" does not match "hash".
    if (r_.name_goes_on(at + word.size())) return false;
    in_.pos = at + word.size();
    return true;
  }

  // Pre-increment makes the first label "-1". The counter runs over the whole document, so every
  // anonymous node of one parse gets its own label.
  RdfTerm fresh_blank() { return make_blank(str_cat("-", ++blank_counter_)); }

  // N3's grammar lets literals and non-IRIs into these positions, so RDF's rules are checked here
  // and reported at `at`. The null graph puts every statement in the default graph.
  bool emit(const RdfTerm& s, const RdfTerm& p, const RdfTerm& o, size_t at) {
    if (s.is_literal()) return lex_.fail(at, "a literal cannot be the subject of an RDF triple");
    if (!p.is_iri()) return lex_.fail(at, "the predicate of an RDF triple must be an IRI");
    (*sink_)(s, p, o, nullptr);
    return true;
  }

  // ---- statements ----

  // n3Doc ::= ((n3Statement '.') | sparqlDirective)*
  bool statement() {
    // The letters after '@' are read as one whole word, so "@prefixes" is not taken for "@prefix".
    if (r_.peek() == '@') {
      size_t at = in_.pos;
      size_t end = r_.letters_end(at + 1);
      std::string word(in_.view(at + 1, end));
      if (word == "prefix" || word == "base") {
        in_.pos = end;
        // The '@' forms need a closing '.'; the SPARQL forms below take none.
        if (!(word == "prefix" ? prefix_directive() : base_directive())) return false;
        return r_.expect_char('.', "'.' after the directive");
      }
      if (word == "forAll" || word == "forSome") {
        return lex_.fail(at,
                         str_cat("@", word, " declares N3 variables, which RDF cannot express"));
      }
      if (word == "keywords") return lex_.fail(at, "@keywords is not supported");
      // Otherwise a keyword such as @is or @has starting a statement is an error
      // below, as in any other subject position.
    }
    // This is the SPARQL-style PREFIX or BASE: pos skips the 6 or 4 letters already matched, and
    // the directive ends without a '.'.
    if (lex_.looking_at_keyword("prefix")) {
      in_.pos += 6;
      return prefix_directive();
    }
    if (lex_.looking_at_keyword("base")) {
      in_.pos += 4;
      return base_directive();
    }
    if (!triples()) return false;
    return r_.expect_char('.', "'.' at the end of the statement");
  }

  bool prefix_directive() { return r_.prefix_directive(); }
  bool base_directive() { return r_.base_directive(); }

  // triples ::= subject predicateObjectList?
  bool triples() {
    // The top level runs at depth 0. Brackets and collections pass depth+1, so r_.enter can bound
    // the nesting.
    auto subject = expression(0);
    if (!subject) return false;
    r_.skip_ws();
    // A subject alone before '.' is accepted and emits no triple of its own. A path or bracket
    // inside the subject has already emitted its triples.
    if (r_.peek() == '.') return true;
    return predicateObjectList(*subject, 0);
  }

  // predicateObjectList ::= verb objectList (';' (verb objectList)?)*
  bool predicateObjectList(const RdfTerm& subject, int depth) {
    if (!verb_and_objects(subject, depth)) return false;
    while (true) {
      r_.skip_ws();
      // Success also needs no recorded lexer error, in case skipping white space recorded one.
      if (r_.peek() != ';') return !lex_.failed();
      // Runs of ';' count as one separator, so ":s :p :o ;; :q :r" gives two pairs.
      while (r_.peek() == ';') {
        ++in_.pos;
        r_.skip_ws();
      }
      int c = r_.peek();
      // A trailing ';' before '.', ']', '}' or the end of input (c < 0) ends the list without
      // another verb.
      if (c == '.' || c == ']' || c == '}' || c < 0) return !lex_.failed();
      if (!verb_and_objects(subject, depth)) return false;
    }
  }

  bool verb_and_objects(const RdfTerm& subject, int depth) {
    r_.skip_ws();
    size_t at = in_.pos;
    auto v = verb(depth);
    if (!v) return false;
    // A blank node or literal used as the verb (for example "has \"x\"") is refused before any
    // object is read.
    if (!v->predicate.is_iri()) {
      return lex_.fail(at, "the predicate of an RDF triple must be an IRI");
    }
    // objectList ::= object (',' object)*
    while (true) {
      r_.skip_ws();
      size_t object_at = in_.pos;
      auto o = expression(depth);
      if (!o) return false;
      // Inverse verbs swap the ends, so ":a is :p of :b" emits ":b :p :a". Each object is emitted
      // as soon as it is read.
      bool ok = v->inverse ? emit(*o, v->predicate, subject, object_at)
                           : emit(subject, v->predicate, *o, object_at);
      if (!ok) return false;
      r_.skip_ws();
      if (r_.peek() != ',') return !lex_.failed();
      ++in_.pos;
    }
  }

  // verb ::= predicate | 'a' | 'has' expression | 'is' expression 'of' | '=' | '<=' | '=>'
  // predicate ::= expression | '<-' expression
  std::optional<Verb> verb(int depth) {
    int c = r_.peek();
    // The two-character tokens are tested before '=' alone and before an IRI starting with '<', so
    // "=>" is not read as '=' followed by '>'.
    if (c == '=' && r_.peek_at(1) == '>') {
      in_.pos += 2;
      return Verb{make_iri(std::string(LOG_IMPLIES))};
    }
    if (c == '=') {
      ++in_.pos;
      return Verb{make_iri(std::string(OWL_SAME_AS))};
    }
    if (c == '<' && r_.peek_at(1) == '=') {
      in_.pos += 2;
      return Verb{make_iri(std::string(LOG_IMPLIED_BY))};
    }
    // '<-' makes the following expression an inverse predicate, like "is ... of".
    if (c == '<' && r_.peek_at(1) == '-') {
      in_.pos += 2;
      r_.skip_ws();
      auto p = expression(depth);
      if (!p) return std::nullopt;
      return Verb{std::move(*p), true};
    }
    // Because keyword() is used, an 'a' followed by a name character is not taken for rdf:type.
    if (keyword("a")) return Verb{make_iri(std::string(RDF_TYPE))};
    if (keyword("has")) {
      r_.skip_ws();
      auto p = expression(depth);
      if (!p) return std::nullopt;
      return Verb{std::move(*p)};
    }
    if (keyword("is")) {
      r_.skip_ws();
      auto p = expression(depth);
      if (!p) return std::nullopt;
      r_.skip_ws();
      // Without "of" the verb is an error, and no statement is emitted for it.
      if (!keyword("of")) {
        r_.expected("'of' after 'is' and a predicate");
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
    // Only bracket and collection raise the depth; a path step stays at the same depth.
    if (!r_.enter(depth)) return std::nullopt;
    auto current = pathItem(depth);
    if (!current) return std::nullopt;
    while (true) {
      int c = r_.peek();
      bool forward = c == '!';
      // '!' is a forward step and '^' a reverse one. A '^' followed by a second '^' does not start
      // a step, and the path ends there.
      if (!forward && !(c == '^' && r_.peek_at(1) != '^')) return current;
      ++in_.pos;
      size_t at = in_.pos;
      auto predicate = pathItem(depth);
      if (!predicate) return std::nullopt;
      // Each step yields a new blank node. ":x!:p!:q" emits ":x :p _:-1" and then "_:-1 :q _:-2",
      // and the expression's value is _:-2. Both triples come before the statement that uses the
      // path.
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
    int c = r_.peek();
    switch (c) {
      // A formula is refused on its opening brace, before any of its content is read.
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
        if (!r_.IRIREF(text)) return std::nullopt;
        return make_iri(std::move(text));
      }
      case '"':
      case '\'':
        return rdfLiteral();
      default:
        break;
    }
    // After the single-character cases come blank labels, numbers, and then names and keywords.
    if (r_.at_blank_label()) {
      std::string label;
      if (!lex_.BLANK_NODE_LABEL(label)) return std::nullopt;
      return make_blank(std::move(label));
    }
    if (r_.at_number()) {
      Literal lit;
      if (!r_.NumericLiteral(lit)) return std::nullopt;
      return RdfTerm(std::move(lit));
    }
    if (c == '@' || r_.at_name_start()) {
      // true and false are tried as keywords, with or without '@', before a prefixed name is read.
      for (std::string_view word : {std::string_view("true"), std::string_view("false")}) {
        if (keyword(word)) {
          return make_typed_literal(std::string(word), std::string(XSD_BOOLEAN));
        }
      }
      // An '@' before anything but true or false is not a term.
      if (c == '@') {
        r_.expected("a term");
        return std::nullopt;
      }
      std::string text;
      // The text that PrefixedName fills in is used as the IRI.
      if (!r_.PrefixedName(text)) return std::nullopt;
      return make_iri(std::move(text));
    }
    r_.expected("a term");
    return std::nullopt;
  }

  // '[' followed by ']' (ANON), 'id' iri predicateObjectList? (iriPropertyList), or a
  // predicateObjectList (blankNodePropertyList).
  std::optional<RdfTerm> bracket(int depth) {
    if (!r_.enter(depth + 1)) return std::nullopt;
    ++in_.pos;  // '['
    r_.skip_ws();
    // "[]" (ANON) is just a fresh blank node with no triples.
    if (r_.peek() == ']') {
      ++in_.pos;
      return fresh_blank();
    }
    RdfTerm node;
    // "[ id <x> ]" names the node with an IRI instead of a blank node. With nothing after the IRI
    // it emits no triple.
    if (keyword("id")) {
      r_.skip_ws();
      // The IRI start is checked here so that the error message mentions 'id'.
      if (r_.peek() != '<' && !r_.at_name_start()) {
        r_.expected("an IRI after 'id'");
        return std::nullopt;
      }
      std::string text;
      if (!r_.iri(text)) return std::nullopt;
      node = make_iri(std::move(text));
      r_.skip_ws();
      if (r_.peek() == ']') {
        ++in_.pos;
        return node;
      }
    } else {
      // The node is labelled before its contents. In "[ :p [] ]" the outer node gets -1 and the
      // inner one gets -2.
      node = fresh_blank();
    }
    if (!predicateObjectList(node, depth + 1)) return std::nullopt;
    if (!r_.expect_char(']', "']'")) return std::nullopt;
    return node;
  }

  // collection ::= '(' object* ')'
  std::optional<RdfTerm> collection(int depth) {
    if (!r_.enter(depth + 1)) return std::nullopt;
    ++in_.pos;  // '('
    RdfTerm first = make_iri(std::string(RDF_FIRST));
    RdfTerm rest = make_iri(std::string(RDF_REST));
    RdfTerm nil = make_iri(std::string(RDF_NIL));
    std::optional<RdfTerm> head, cell;
    while (true) {
      r_.skip_ws();
      if (r_.peek() == ')') {
        ++in_.pos;
        if (cell && !emit(*cell, rest, nil, in_.pos)) return std::nullopt;
        // An empty "()" emits nothing and stands for rdf:nil itself.
        return head ? *head : nil;
      }
      // A negative peek means the end of input came before ')'.
      if (r_.peek() < 0) {
        r_.expected("')'");
        return std::nullopt;
      }
      // For "( :a :b )" the cells are -1 and -2, and the output is "-1 first :a", "-1 rest -2",
      // "-2 first :b", "-2 rest nil". The value is -1. An item's own path or bracket triples come
      // before its rdf:first.
      RdfTerm next = fresh_blank();
      if (cell && !emit(*cell, rest, next, in_.pos)) return std::nullopt;
      if (!head) head = next;
      cell = next;
      // The item's start position is kept for errors from its rdf:first triple.
      size_t at = in_.pos;
      auto item = expression(depth + 1);
      if (!item) return std::nullopt;
      if (!emit(*cell, first, *item, at)) return std::nullopt;
    }
  }

  // rdfLiteral ::= STRING (LANGTAG | '^^' iri)?
  std::optional<RdfTerm> rdfLiteral() {
    Literal lit;
    if (!r_.RDFLiteral(lit)) return std::nullopt;
    return RdfTerm(std::move(lit));
  }

  TermReader r_;
  Input& in_;
  Lexer& lex_;
  StatementSink* sink_ = nullptr;
  // This counter feeds fresh_blank() and is never reset during one parse.
  uint64_t blank_counter_ = 0;
};

}  // namespace

std::expected<void, Error> parse_n3(std::string_view text, std::string_view base_iri,
                                    StatementSink sink) {
  // This form parses a text held whole in memory, and the next one parses streaming input from the
  // reader. Both run the same parser.
  Input input(text);
  N3Parser parser(input, base_iri);
  return parser.parse(sink);
}

std::expected<void, Error> parse_n3(Reader& reader, std::string_view base_iri, StatementSink sink) {
  Input input(reader);
  N3Parser parser(input, base_iri);
  return parser.parse(sink);
}

}  // namespace rdf::io
