// TermReader: what the Turtle and N3 parsers share on top of the lexer: white space and
// "expected ..." errors, nesting limits, the prefix and base directives, IRIs (IRIREF
// resolved against the base, prefixed names expanded and checked) and the suffix of a
// literal (language tag or datatype).
//
// A prefixed name whose namespace is an absolute IRI ending in '/', '#' or '?' and whose
// local part holds only ASCII letters, digits, '_', '-' and '.' is a valid IRI whatever
// the local part (such characters may follow in any component those ends leave open),
// so it skips the IRI check that every other expanded name goes through.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "lib/io/turtle/input.h"
#include "lib/io/turtle/lexer.h"
#include "lib/term/rdf_term.h"
#include "lib/util/string_hash.h"

namespace rdf::io {

class TermReader {
 public:
  // `n3` selects N3's forms: ':' names <#> against the base until it is declared, and a
  // datatype may start with "<<" (which then fails as an IRI).
  TermReader(Input& input, std::string_view base, bool n3)
      : in(input), lex(input), base(base), n3_(n3) {}

  Input& in;
  Lexer lex;
  std::string base;

  int peek() { return in.peek(); }
  int peek_at(size_t k) { return in.at(in.pos + k); }
  void skip_ws() { lex.skip_ws(); }

  // The statements of a document, each read by `statement()` from its first byte, up to
  // the end of the input or the first error.
  template <typename Statement>
  std::expected<void, Error> statements(Statement statement) {
    lex.skip_bom();
    while (true) {
      skip_ws();
      if (lex.failed() || peek() < 0) break;
      if (!statement()) break;
      in.statement_done();
    }
    if (lex.failed()) return std::unexpected(lex.error());
    if (in.failed()) return std::unexpected(in.io_error());
    return {};
  }

  // Fails with "expected {what}, found {byte}" (or the end-of-input error) unless an
  // error is already recorded; always false.
  bool expected(std::string_view what);
  // Skips white space and takes `c`, or fails as `expected(what)`.
  bool expect_char(char c, std::string_view what);
  // False with "nesting deeper than N levels" when `depth` passes the limit.
  bool enter(int depth);

  bool at_blank_label() { return peek() == '_' && peek_at(1) == ':'; }
  // True when a PN_PREFIX or keyword may start here.
  bool at_name_start();
  // True when a NumericLiteral may start here: a digit, a sign, or '.' and a digit.
  bool at_number() {
    int c = peek();
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') return true;
    return c == '.' && peek_at(1) >= '0' && peek_at(1) <= '9';
  }
  // True when a name goes on at byte offset `at`, so that a keyword just before it is
  // not one: at a name character, ':', or a '.' that more of the name follows.
  bool name_goes_on(size_t at);
  // The end of the ASCII letters from byte offset `from` (the word of an '@' directive).
  size_t letters_end(size_t from);

  // PNAME_NS IRIREF and IRIREF, after the directive's keyword.
  bool prefix_directive();
  bool base_directive();

  // iri ::= IRIREF | PrefixedName, resolved and checked, into `out`.
  bool iri(std::string& out) {
    if (peek() == '<') return IRIREF(out);
    return PrefixedName(out);
  }
  // IRIREF resolved against the base.
  bool IRIREF(std::string& out);
  // PNAME_LN | PNAME_NS expanded.
  bool PrefixedName(std::string& out);

  // RDFLiteral ::= String (LANG_DIR | '^^' iri)?, into `lit`.
  bool RDFLiteral(Literal& lit) { return lex.String(lit.lexical, true) && literal_suffix(lit); }
  // After a literal's string (its lexical form read into `lit`): a language tag, a
  // datatype or nothing. Sets the literal's other fields.
  bool literal_suffix(Literal& lit);
  // NumericLiteral into `lit`, with its datatype and without language.
  bool NumericLiteral(Literal& lit);

 private:
  struct Namespace {
    std::string iri;
    bool plain_locals_valid = false;  // see the top of this file
  };
  const Namespace* find_prefix(std::string_view name);
  // True when the input holds the prefix found last and ':' from the read position.
  bool at_last_prefix();

  bool n3_;
  StringMap<Namespace> prefixes_;
  // The namespace found last and its name (prefixed names repeat their prefixes).
  std::string last_prefix_;
  const Namespace* last_namespace_ = nullptr;
  std::string raw_, prefix_;
};

}  // namespace rdf::io
