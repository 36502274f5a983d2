// Compiling, validating and closing through the front door, with the interpreter lock released
// around the work.
#include "src/python/unlocked_work.h"

#include <utility>
#include <vector>

#include "lib/term/rdf_graph.h"
#include "src/inference/rdfs_closure.h"
#include "src/load/loader.h"
#include "src/load/serializer.h"
#include "src/store/graph.h"
#include "src/store/term_export.h"
#include "src/store/vocabulary.h"
#include "src/validator.h"

namespace shacl::python {

namespace {

// The value of `result`, or its Error as a pending exception (made without the lock).
template <class T>
std::expected<T, PendingException> or_exception(std::expected<T, Error> result) {
  if (!result) return std::unexpected(error_to_exception(result.error()));
  return std::move(*result);
}

// The options of `arguments`; ValueError for an unknown inference name. Lock held; does no work.
std::expected<ValidationOptions, PendingException> validation_options(
    const ValidationArguments& arguments) {
  auto mode = parse_inference_mode(arguments.inference);
  if (!mode) return std::unexpected(make_value_error(std::move(mode.error())));
  return ValidationOptions{.inference = *mode,
                           .max_results = arguments.max_results,
                           .allow_warnings = arguments.allow_warnings,
                           .run = {}};
}

}  // namespace

std::expected<ShapesValue, PendingException> compile_shapes_file(const std::string& path) {
  return without_lock([&] { return or_exception(shacl::compile_shapes_file(path)); });
}

std::expected<ShapesValue, PendingException> compile_shapes_text(const std::string& text,
                                                                 RdfFormat format,
                                                                 const std::string& base) {
  return without_lock([&] { return or_exception(shacl::compile_shapes_text(text, format, base)); });
}

// The store copy and the data graph live inside the front door's call, so they are dropped before
// the lock is retaken.
std::expected<ReportValue, PendingException> validate_data_text(
    const ShapesValue& shapes, const std::string& text, RdfFormat format, const std::string& base,
    const ValidationArguments& arguments) {
  auto options = validation_options(arguments);
  if (!options) return std::unexpected(std::move(options.error()));
  return without_lock(
      [&] { return or_exception(shacl::validate_text(shapes, text, format, base, *options)); });
}

std::expected<ReportValue, PendingException> validate_data_file(
    const ShapesValue& shapes, const std::string& path, const ValidationArguments& arguments) {
  auto options = validation_options(arguments);
  if (!options) return std::unexpected(std::move(options.error()));
  return without_lock([&] { return or_exception(shacl::validate_file(shapes, path, *options)); });
}

std::expected<std::string, PendingException> rdfs_closure_text(const std::string& text,
                                                               const std::string& base) {
  return without_lock([&]() -> std::expected<std::string, PendingException> {
    TermStore store = new_term_store();
    const Vocabulary vocabulary = intern_vocabulary(store);
    std::vector<Triple> triples;
    if (auto loaded = parse_text(text, RdfFormat::Turtle, base, DATA_BLANK_SCOPE, store, triples);
        !loaded) {
      return std::unexpected(error_to_exception(loaded.error()));
    }
    const Graph graph = build_graph(std::move(triples));
    auto closed = compute_rdfs_closure(graph.spo, vocabulary);
    if (!closed) return std::unexpected(error_to_exception(closed.error()));
    // A range over a literal value gives a literal subject, and a subproperty that is no IRI a
    // predicate that is none: RDF cannot write either, so they are left out.
    rdf::RdfGraph out;
    for (const Triple& t : closed->spo) {
      const Term& subject = term_record(store, t.subject);
      if (!(subject.is_iri() || subject.is_blank()) || !term_record(store, t.predicate).is_iri()) {
        continue;
      }
      out.insert({export_term(store, t.subject), export_term(store, t.predicate),
                  export_term(store, t.object)});
    }
    return or_exception(serialize_graph(out, RdfFormat::Turtle));
  });
}

}  // namespace shacl::python
