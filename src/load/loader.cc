// Loading a document from text or a reader: parser dispatch, base check, interning order.
#include "src/load/loader.h"

#include "lib/iri/iri.h"
#include "lib/util/str_cat.h"
#include "src/load/formats.h"
#include "src/load/load_estimate.h"

namespace shacl {
namespace {

using rdf::io::Reader;

// The parsers of a syntax (from the format table), and its name for the message that
// reading it is not supported while it has none.
struct Parser {
  // A null parser means the syntax has no reader of that kind; `name` fills the "not supported"
  // message.
  TextParser text = nullptr;
  ReaderParser reader = nullptr;
  std::string_view name;
};

// A format missing from the table yields an all-empty Parser, so callers report it as unsupported
// with an empty name.
Parser parser_for(RdfFormat format) {
  const FormatEntry* entry = format_entry(format);
  if (!entry) return {};
  return {entry->parse_text, entry->parse_reader, entry->title};
}

// Always a Parse error, prefixed with the base IRI like every other failure of a load.
Error unsupported(std::string_view base_iri, const Parser& parser) {
  return Error::parse(rdf::str_cat(base_iri, ": reading ", parser.name, " is not supported yet"));
}

}  // namespace

std::expected<void, Error> check_base_iri(std::string_view base_iri) {
  auto ok = rdf::iri::check_absolute_iri(base_iri);
  if (ok) return {};
  return std::unexpected(
      Error::parse(rdf::str_cat("invalid base IRI ", base_iri, ": ", ok.error().message())));
}

// The parser's `io` flag picks the kind of error, so a failing reader surfaces as Io and a syntax
// error as Parse, with the same message shape.
Error wrap_parse_error(std::string_view base_iri, const rdf::Error& error) {
  std::string message = rdf::str_cat(base_iri, ": ", error.message());
  return error.io ? Error::io(std::move(message)) : Error::parse(std::move(message));
}

void StatementInterner::add(const rdf::RdfTerm& subject, const rdf::RdfTerm& predicate,
                            const rdf::RdfTerm& object) {
  // Parsers only hand out IRI predicates, so anything else is a broken invariant, not bad input.
  if (!predicate.is_iri()) internal_failure("a parser gave a predicate that is not an IRI");
  recorder_.add(subject, predicate, object);
  // Interning happens in batches of BATCH_RECORDS records, which bounds the batch's memory and
  // lets the merger fetch table slots ahead.
  if (batch_.terms.size() >= BATCH_RECORDS) flush();
}

void StatementInterner::flush() {
  // With no load estimate, the batch is merged without projecting. Otherwise the store's counts
  // before and after the merge are passed on, so the estimate follows what this batch added.
  if (store_.load_estimate.triples == 0) {
    merger_.merge(batch_, scope_);
  } else {
    const StoreCounts before = store_counts(store_, triples_.size());
    merger_.merge(batch_, scope_);
    project_after_merge(store_, before, store_counts(store_, triples_.size()));
  }
  // The recorded batch is cleared once merged, so the next `add` starts a new batch.
  recorder_.clear();
}

std::expected<void, Error> parse_text(std::string_view text, RdfFormat format,
                                      std::string_view base_iri, uint32_t blank_scope,
                                      TermStore& store, std::vector<Triple>& triples) {
  // The base is checked first, so a bad base fails before the format is even looked up or any text
  // is read.
  if (auto ok = check_base_iri(base_iri); !ok) return ok;
  Parser parser = parser_for(format);
  if (!parser.text) return std::unexpected(unsupported(base_iri, parser));
  StatementInterner interner(store, triples, blank_scope);
  // The fourth callback argument, the graph name, is ignored, which is how named graphs merge into
  // the one graph.
  auto result = parser.text(text, base_iri,
                            [&](const rdf::RdfTerm& s, const rdf::RdfTerm& p, const rdf::RdfTerm& o,
                                const rdf::RdfTerm*) { interner.add(s, p, o); });
  // Flushing comes before the result is checked, so statements parsed before a failure are still
  // interned, as the header promises.
  interner.flush();
  if (!result) return std::unexpected(wrap_parse_error(base_iri, result.error()));
  return {};
}

std::expected<void, Error> parse_reader(Reader reader, RdfFormat format, std::string_view base_iri,
                                        uint32_t blank_scope, TermStore& store,
                                        std::vector<Triple>& triples) {
  if (auto ok = check_base_iri(base_iri); !ok) return ok;
  Parser parser = parser_for(format);
  // Streaming needs the reader parser specifically; a syntax with only a text parser is reported
  // as unsupported here.
  if (!parser.reader) return std::unexpected(unsupported(base_iri, parser));
  StatementInterner interner(store, triples, blank_scope);
  auto result =
      parser.reader(reader, base_iri,
                    [&](const rdf::RdfTerm& s, const rdf::RdfTerm& p, const rdf::RdfTerm& o,
                        const rdf::RdfTerm*) { interner.add(s, p, o); });
  interner.flush();
  if (!result) return std::unexpected(wrap_parse_error(base_iri, result.error()));
  return {};
}

}  // namespace shacl
