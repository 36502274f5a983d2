// Loading an RDF document into a TermStore: from a text held in memory, or while
// a reader is read. Every statement's subject, predicate and object are interned
// in that order and appended as one Triple; graph names are dropped, so named
// graphs merge into the one graph.
//
//   std::vector<Triple> triples;
//   if (auto ok = parse_text(text, RdfFormat::Turtle, base, DATA_BLANK_SCOPE, store, triples);
//       !ok) return std::unexpected(ok.error());
//   Graph graph = build_graph(std::move(triples));
//
// Failures: Parse "invalid base IRI {base}: {why}" before anything is read when
// the base is not an absolute IRI; Parse "{base}: {parser message}" for a syntax
// error; Io "{base}: {reader message}" when the reader fails. The statements
// before a failure stay in the list (callers drop list and store on failure).
#pragma once

#include <expected>
#include <string_view>
#include <vector>

#include "lib/io/reader.h"
#include "lib/io/statement.h"
#include "src/load/syntax_names.h"
#include "src/load/term_batch.h"
#include "src/error/error.h"
#include "src/store/interner.h"
#include "src/store/term.h"

namespace shacl {

std::expected<void, Error> parse_text(std::string_view text, RdfFormat format,
                                      std::string_view base_iri, uint32_t blank_scope,
                                      TermStore& store, std::vector<Triple>& triples);

// The streaming form: the same over a reader (plain file or gzip), consumed whole.
std::expected<void, Error> parse_reader(rdf::io::Reader reader, RdfFormat format,
                                        std::string_view base_iri, uint32_t blank_scope,
                                        TermStore& store, std::vector<Triple>& triples);

// Parse "invalid base IRI {base}: {why}" when `base_iri` is not an absolute IRI.
std::expected<void, Error> check_base_iri(std::string_view base_iri);

// A parser's failure as the system's error: Io when the reader failed, else
// Parse, both "{base}: {message}".
Error wrap_parse_error(std::string_view base_iri, const rdf::Error& error);

// Interns statements: subject, predicate (as an IRI), object, in that order, and
// appends each Triple. Statements are recorded and interned in batches (so that the
// table slots of coming terms can be fetched ahead); `flush` interns what is left and
// must be called when the parse ends, whether it succeeded or not.
class StatementInterner {
 public:
  StatementInterner(TermStore& store, std::vector<Triple>& triples, uint32_t blank_scope)
      : store_(store),
        triples_(triples),
        recorder_(batch_, string_seed(store)),
        merger_(store, triples),
        scope_(blank_scope) {}

  void add(const rdf::RdfTerm& subject, const rdf::RdfTerm& predicate, const rdf::RdfTerm& object);
  void flush();

 private:
  TermStore& store_;
  std::vector<Triple>& triples_;
  TermBatch batch_;
  TermRecorder recorder_;
  TermMerger merger_;
  uint32_t scope_;
};

}  // namespace shacl
