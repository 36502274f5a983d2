// Compiling, validating and closing, with the interpreter lock released around the work.
#include "src/python/roads.h"

#include <utility>
#include <vector>

#include "lib/term/rdf_graph.h"
#include "src/inference/rdfs_closure.h"
#include "src/load/file_loader.h"
#include "src/load/loader.h"
#include "src/load/serializer.h"
#include "src/shapes/compiler.h"
#include "src/store/graph.h"
#include "src/store/term_export.h"
#include "src/validate/run.h"

namespace shacl::python {

// Only parses the name. make_value_error turns the parse message into a ValueError, so an unknown
// name fails before any lock is released or any data is read.
std::expected<InferenceMode, PendingException> check_inference(std::string_view name) {
  auto mode = parse_inference_mode(name);
  if (!mode) return std::unexpected(make_value_error(std::move(mode.error())));
  return *mode;
}

namespace {

// A fresh store holding the vocabulary, and the triples of the documents loaded into it.
struct Loading {
  // Declaration order matters: the vocabulary is interned into `store`, so the store must be
  // initialised first.
  TermStore store = new_term_store();
  Vocabulary vocabulary = intern_vocabulary(store);
  // Filled by a loader, then moved into a Graph by compile_loaded or by the closure.
  std::vector<Triple> triples;
};

// The shapes graph of what was loaded, compiled.
std::expected<ShapesValue, PendingException> compile_loaded(Loading& loading) {
  // Moves the triples out, which leaves the Loading spent; it cannot be compiled a second time.
  Graph graph = build_graph(std::move(loading.triples));
  auto shape_set = compile_shapes(graph, loading.store, loading.vocabulary);
  if (!shape_set) return std::unexpected(error_to_exception(shape_set.error()));
  // The store moves into the ShapesValue together with the graph and vocabulary whose ids refer to
  // it. The vocabulary is copied, and the shapes graph is kept for inference during validation.
  return ShapesValue{std::move(loading.store), std::move(graph), std::move(*shape_set),
                     loading.vocabulary};
}

}  // namespace

// Loading and compiling both run inside without_lock. A load failure becomes a pending exception
// and compiling is skipped.
std::expected<ShapesValue, PendingException> compile_shapes_file(const std::string& path) {
  return without_lock([&]() -> std::expected<ShapesValue, PendingException> {
    Loading loading;
    // Shapes documents load with SHAPES_BLANK_SCOPE, while data documents in validate_loaded and
    // the closure use DATA_BLANK_SCOPE.
    if (auto loaded = load_file(path, SHAPES_BLANK_SCOPE, loading.store, loading.triples);
        !loaded) {
      return std::unexpected(error_to_exception(loaded.error()));
    }
    return compile_loaded(loading);
  });
}

// Like the file form, but parsed from memory with the given syntax and base.
std::expected<ShapesValue, PendingException> compile_shapes_text(const std::string& text,
                                                                 RdfFormat format,
                                                                 const std::string& base) {
  return without_lock([&]() -> std::expected<ShapesValue, PendingException> {
    Loading loading;
    if (auto loaded =
            parse_text(text, format, base, SHAPES_BLANK_SCOPE, loading.store, loading.triples);
        !loaded) {
      return std::unexpected(error_to_exception(loaded.error()));
    }
    return compile_loaded(loading);
  });
}

namespace {

// One validation on a clone of the shapes' store: the data loaded by `load` (store, triple list)
// with the data blank-node scope, the inference, the run. The clone and the data graph are
// dropped before the lock is retaken.
template <class Load>
std::expected<ReportValue, PendingException> validate_loaded(const ShapesValue& shapes,
                                                             const ValidationRequest& request,
                                                             Load&& load) {
  return without_lock([&]() -> std::expected<ReportValue, PendingException> {
    // A clone rather than the shared store: shapes.store is only read, and the ids held by the
    // compiled shapes stay valid in the copy.
    TermStore store = clone_store(shapes.store);
    std::vector<Triple> triples;
    // `load` runs synchronously inside the unlocked region, so the references it captures stay
    // valid.
    if (auto loaded = load(store, triples); !loaded) {
      return std::unexpected(error_to_exception(loaded.error()));
    }
    // Inference receives the data graph, the compiled shapes, the shapes graph and the cloned
    // store. Each stage stops at its first error, in the order load, inference, run.
    auto data = apply_inference(request.inference, build_graph(std::move(triples)),
                                shapes.shape_set, shapes.shapes_graph, store, shapes.vocabulary);
    if (!data) return std::unexpected(error_to_exception(data.error()));
    // max_results and allow_warnings are passed to the run unchanged.
    auto report = run_validation(shapes, store, *data, request.max_results, request.allow_warnings);
    if (!report) return std::unexpected(error_to_exception(report.error()));
    return std::move(*report);
  });
}

}  // namespace

std::expected<ReportValue, PendingException> validate_data_text(const ShapesValue& shapes,
                                                                const std::string& text,
                                                                RdfFormat format,
                                                                const std::string& base,
                                                                const ValidationRequest& request) {
  // The request arrives already parsed, whereas validate_data_file takes the inference as a name.
  return validate_loaded(shapes, request, [&](TermStore& store, std::vector<Triple>& triples) {
    return parse_text(text, format, base, DATA_BLANK_SCOPE, store, triples);
  });
}

std::expected<ReportValue, PendingException> validate_data_file(const ShapesValue& shapes,
                                                                const std::string& path,
                                                                std::string_view inference,
                                                                std::optional<uint64_t> max_results,
                                                                bool allow_warnings) {
  auto mode = check_inference(inference);
  if (!mode) return std::unexpected(std::move(mode.error()));
  // Brace-initialised in ValidationRequest's field order: inference, max_results, allow_warnings.
  return validate_loaded(shapes, {*mode, max_results, allow_warnings},
                         [&](TermStore& store, std::vector<Triple>& triples) {
                           return load_file(path, DATA_BLANK_SCOPE, store, triples);
                         });
}

std::expected<std::string, PendingException> rdfs_closure_text(const std::string& text,
                                                               const std::string& base) {
  // Input and output are always Turtle, and the document is loaded with the data blank-node scope.
  return without_lock([&]() -> std::expected<std::string, PendingException> {
    Loading loading;
    TermStore& store = loading.store;
    if (auto loaded =
            parse_text(text, RdfFormat::Turtle, base, DATA_BLANK_SCOPE, store, loading.triples);
        !loaded) {
      return std::unexpected(error_to_exception(loaded.error()));
    }
    const Graph graph = build_graph(std::move(loading.triples));
    // The closure is computed over the SPO index of the input graph.
    auto closed = compute_rdfs_closure(graph.spo, loading.vocabulary);
    if (!closed) return std::unexpected(error_to_exception(closed.error()));
    // A range over a literal value gives a literal subject, and a subproperty that is no IRI a
    // predicate that is none: RDF cannot write either, so they are left out.
    rdf::RdfGraph out;
    for (const Triple& t : closed->spo) {
      const Term& subject = term_record(store, t.subject);
      // Example: a triple whose subject is a literal is skipped, as is one whose predicate is a
      // blank node; objects are never filtered. Store ids are exported back to terms only for the
      // triples kept.
      if (!(subject.is_iri() || subject.is_blank()) || !term_record(store, t.predicate).is_iri()) {
        continue;
      }
      out.insert({export_term(store, t.subject), export_term(store, t.predicate),
                  export_term(store, t.object)});
    }
    auto written = serialize_graph(out, RdfFormat::Turtle);
    if (!written) return std::unexpected(error_to_exception(written.error()));
    return std::move(*written);
  });
}

}  // namespace shacl::python
