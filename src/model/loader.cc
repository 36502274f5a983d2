// Loading a document from text or a reader: parser dispatch, base check, interning order.
#include "src/model/loader.h"

#include "lib/io/jsonld/jsonld_parser.h"
#include "lib/io/rdfxml/rdfxml_parser.h"
#include "lib/io/turtle/n3_parser.h"
#include "lib/io/turtle/parsers.h"
#include "lib/iri/iri.h"
#include "lib/util/str_cat.h"

namespace shacl {
namespace {

using rdf::io::ParseResult;
using rdf::io::Reader;
using rdf::io::StatementSink;
using TextParser = ParseResult (*)(std::string_view, std::string_view, StatementSink);
using ReaderParser = ParseResult (*)(Reader&, std::string_view, StatementSink);

// The parser of a syntax, or none with the syntax's name while it is not supported.
struct Parser {
  // Set together by parser_for; a null pointer here makes parse_text or parse_reader fail with an
  // unsupported-syntax error that names `name`.
  TextParser text = nullptr;
  ReaderParser reader = nullptr;
  std::string_view name;
};

// Every listed format maps both entry points to one overloaded parser function, and the pointer
// type of each field picks the overload.
Parser parser_for(RdfFormat format) {
  switch (format) {
    case RdfFormat::NTriples:
      return {&rdf::io::parse_ntriples, &rdf::io::parse_ntriples, "N-Triples"};
    case RdfFormat::NQuads:
      return {&rdf::io::parse_nquads, &rdf::io::parse_nquads, "N-Quads"};
    case RdfFormat::Turtle:
      return {&rdf::io::parse_turtle, &rdf::io::parse_turtle, "Turtle"};
    case RdfFormat::TriG:
      return {&rdf::io::parse_trig, &rdf::io::parse_trig, "TriG"};
    case RdfFormat::N3:
      return {&rdf::io::parse_n3, &rdf::io::parse_n3, "N3"};
    case RdfFormat::RdfXml:
      return {&rdf::io::parse_rdfxml, &rdf::io::parse_rdfxml, "RDF/XML"};
    case RdfFormat::JsonLd:
      return {&rdf::io::parse_jsonld, &rdf::io::parse_jsonld, "JSON-LD"};
  }
  // A value outside the listed formats gets null parsers and an empty name.
  return {};
}

// The message starts with the base IRI, as wrapped parse errors do, so the caller sees which
// document it concerns.
Error unsupported(std::string_view base_iri, const Parser& parser) {
  return Error::parse(rdf::str_cat(base_iri, ": reading ", parser.name, " is not supported yet"));
}

}  // namespace

// Both parse entry points call this first, so a relative or malformed base IRI fails before any
// parsing or interning.
std::expected<void, Error> check_base_iri(std::string_view base_iri) {
  auto ok = rdf::iri::check_absolute_iri(base_iri);
  if (ok) return {};
  return std::unexpected(
      Error::parse(rdf::str_cat("invalid base IRI ", base_iri, ": ", ok.error())));
}

Error wrap_parse_error(std::string_view base_iri, const rdf::io::SyntaxError& error) {
  std::string message = rdf::str_cat(base_iri, ": ", error.message);
  // The parser's io flag picks the error kind, which keeps read failures apart from syntax errors
  // while both get the base IRI prefix.
  return error.io ? Error::io(std::move(message)) : Error::parse(std::move(message));
}

void StatementInterner::add(const rdf::RdfTerm& subject, const rdf::RdfTerm& predicate,
                            const rdf::RdfTerm& object) {
  // Repeating a look-up of a term already interned changes nothing in the store,
  // so the cached ids give exactly the ids and order of interning every time.
  TermId s;
  // Consecutive statements with an equal subject term reuse the cached id and skip the store
  // look-up.
  if (last_subject_ && *last_subject_ == subject) {
    s = last_subject_id_;
  } else {
    s = intern_term(store_, subject, scope_);
    last_subject_ = subject;
    last_subject_id_ = s;
  }
  // Predicates are interned from their IRI text alone, so any other kind of term from a parser is
  // treated as an internal failure.
  if (!predicate.is_iri()) internal_failure("a parser gave a predicate that is not an IRI");
  const std::string& p_text = predicate.iri().text;
  TermId p;
  // The id test keeps the cached text from matching before any predicate has been interned.
  if (last_predicate_id_ != NO_TERM && last_predicate_ == p_text) {
    p = last_predicate_id_;
  } else {
    p = term_for_string(store_, intern_str(store_, p_text), false);
    last_predicate_ = p_text;
    last_predicate_id_ = p;
  }
  // Objects have no cache and are interned on every statement.
  TermId o = intern_term(store_, object, scope_);
  triples_.push_back(Triple{s, p, o});
}

std::expected<void, Error> parse_text(std::string_view text, RdfFormat format,
                                      std::string_view base_iri, uint32_t blank_scope,
                                      TermStore& store, std::vector<Triple>& triples) {
  if (auto ok = check_base_iri(base_iri); !ok) return ok;
  Parser parser = parser_for(format);
  if (!parser.text) return std::unexpected(unsupported(base_iri, parser));
  StatementInterner interner(store, triples, blank_scope);
  // The sink ignores its fourth argument, so only subject, predicate and object reach the
  // interner, in the order the parser emits them.
  auto result = parser.text(text, base_iri,
                            [&](const rdf::RdfTerm& s, const rdf::RdfTerm& p, const rdf::RdfTerm& o,
                                const rdf::RdfTerm*) { interner.add(s, p, o); });
  if (!result) return std::unexpected(wrap_parse_error(base_iri, result.error()));
  return {};
}

// Same steps as parse_text, but the parser pulls its input from `reader`.
std::expected<void, Error> parse_reader(Reader reader, RdfFormat format, std::string_view base_iri,
                                        uint32_t blank_scope, TermStore& store,
                                        std::vector<Triple>& triples) {
  if (auto ok = check_base_iri(base_iri); !ok) return ok;
  Parser parser = parser_for(format);
  if (!parser.reader) return std::unexpected(unsupported(base_iri, parser));
  StatementInterner interner(store, triples, blank_scope);
  auto result =
      parser.reader(reader, base_iri,
                    [&](const rdf::RdfTerm& s, const rdf::RdfTerm& p, const rdf::RdfTerm& o,
                        const rdf::RdfTerm*) { interner.add(s, p, o); });
  if (!result) return std::unexpected(wrap_parse_error(base_iri, result.error()));
  return {};
}

}  // namespace shacl
