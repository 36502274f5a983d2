// Fuzz target: the whole pipeline. The input is a Turtle shapes graph, optionally followed by a
// line "#data" and a Turtle data graph (else the shapes graph is the data too); its length picks
// the inference mode. Two runs must agree, and the report graph must be written in every output
// syntax (RDF/XML and JSON-LD may refuse) and read back to as many triples.
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/shacl_steps.h"
#include "lib/util/str_cat.h"
#include "src/load/loader.h"
#include "src/write/serializer.h"

namespace {

constexpr std::string_view DATA_MARK = "\n#data\n";

constexpr shacl::RdfFormat OUTPUTS[] = {shacl::RdfFormat::Turtle, shacl::RdfFormat::NTriples,
                                        shacl::RdfFormat::RdfXml, shacl::RdfFormat::JsonLd,
                                        shacl::RdfFormat::N3};

const char* name_of(shacl::RdfFormat format) {
  switch (format) {
    case shacl::RdfFormat::Turtle:
      return "Turtle";
    case shacl::RdfFormat::NTriples:
      return "N-Triples";
    case shacl::RdfFormat::RdfXml:
      return "RDF/XML";
    case shacl::RdfFormat::JsonLd:
      return "JSON-LD";
    default:
      return "N3";
  }
}

bool has_triple_term(const rdf::TextGraph& graph) { return !graph.triple_terms.empty(); }

void check_report_reads_back(const rdf::TextGraph& graph) {
  for (shacl::RdfFormat format : OUTPUTS) {
    auto text = shacl::serialize_graph(graph, format);
    // RDF/XML and JSON-LD cannot say everything (some predicates, triple terms).
    bool may_refuse = format == shacl::RdfFormat::RdfXml || format == shacl::RdfFormat::JsonLd;
    if (!text && may_refuse) continue;
    fuzz::check(text.has_value(), rdf::str_cat("report not written in syntax ", name_of(format),
                                               ": ", text ? "" : text.error().message));
    // "N3" is written as Turtle, which N3 reads but for triple terms.
    shacl::RdfFormat reader = format == shacl::RdfFormat::N3 && has_triple_term(graph)
                                  ? shacl::RdfFormat::Turtle
                                  : format;
    shacl::TermStore store = shacl::new_term_store();
    std::vector<shacl::Triple> triples;
    auto ok = shacl::parse_text(*text, reader, fuzz::BASE, shacl::DATA_BLANK_SCOPE, store, triples);
    fuzz::check(ok.has_value(),
                rdf::str_cat("report in syntax ", name_of(format),
                             " does not read back: ", ok ? "" : ok.error().message, "\n", *text));
    fuzz::check(shacl::build_graph(std::move(triples)).spo.size() == graph.size(),
                rdf::str_cat("report in syntax ", name_of(format),
                             " reads back to another number of triples\n", *text));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz::text_of(data, size);
  std::string_view shapes_text = text, data_text = text;
  if (size_t mark = text.find(DATA_MARK); mark != std::string_view::npos) {
    shapes_text = text.substr(0, mark);
    data_text = text.substr(mark + DATA_MARK.size());
  }
  auto mode = static_cast<shacl::InferenceMode>(size % 4);
  auto shapes = fuzz::compile_turtle(shapes_text);
  if (!shapes) return 0;
  auto first = fuzz::validate_turtle(*shapes, data_text, mode);
  auto second = fuzz::validate_turtle(*shapes, data_text, mode);
  fuzz::check(first.has_value() == second.has_value(), "one run failed, the other did not");
  if (!first) {
    fuzz::check(first.error() == second.error(), "two runs fail differently");
    return 0;
  }
  fuzz::check(first->results() == second->results() && first->conforms == second->conforms,
              "two runs give different results");
  fuzz::check(first->report_graph().size() == second->report_graph().size(),
              "two runs give report graphs of different sizes");
  check_report_reads_back(first->report_graph());
  return 0;
}
