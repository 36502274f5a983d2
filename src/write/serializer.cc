// serialize_graph: writer choice and prefixes.
#include "src/write/serializer.h"

#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"
#include "src/load/formats.h"
#include "src/store/vocabulary.h"

namespace shacl {
namespace {

using rdf::io::Prefix;
using rdf::io::WriteResult;

// The writer of a syntax (from the format table), and its name for the message that writing
// it is not supported while it has none.
struct WriterChoice {
  // A null writer means the syntax has none, which serialize_graph reports as unsupported.
  GraphWriter writer = nullptr;
  // This flag says whether the writer is given output_prefixes or an empty list.
  bool prefixes = false;
  std::string_view name;
};

WriterChoice writer_for(RdfFormat format) {
  const FormatEntry* entry = format_entry(format);
  // A format missing from the table gives a null writer and an empty name.
  if (!entry) return {};
  return {entry->write, entry->write_prefixes, entry->title};
}

}  // namespace

const std::vector<Prefix>& output_prefixes() {
  // The list is built once, on the first call, and the same vector is returned from then on.
  static const std::vector<Prefix> prefixes = {
      {"sh", std::string(SHACL_VOCAB_NS_sh)},
      {"rdf", std::string(SHACL_VOCAB_NS_rdf)},
      {"rdfs", std::string(SHACL_VOCAB_NS_rdfs)},
      {"xsd", std::string(SHACL_VOCAB_NS_xsd)},
  };
  return prefixes;
}

std::expected<std::string, Error> serialize_graph(const rdf::TextGraph& graph, RdfFormat format) {
  WriterChoice choice = writer_for(format);
  if (!choice.writer) {
    return std::unexpected(
        Error::io(rdf::str_cat("writing ", choice.name, " is not supported yet")));
  }
  // An empty span leaves writers that take no prefixes declaring none.
  std::span<const Prefix> prefixes;
  if (choice.prefixes) prefixes = output_prefixes();
  WriteResult text = choice.writer(rdf::io::TripleList(graph), prefixes);
  if (!text) return std::unexpected(Error::io(text.error().message()));
  // Text that is not valid UTF-8 is not returned. It is reported as an Io error, like a writer
  // failure.
  if (!rdf::utf8::is_valid(*text)) {
    return std::unexpected(Error::io("stream did not contain valid UTF-8"));
  }
  return std::move(*text);
}

std::expected<std::string, Error> serialize_graph(const rdf::RdfGraph& graph, RdfFormat format) {
  // The RdfGraph is first made a TextGraph, and the text is then written from that form.
  return serialize_graph(rdf::text_graph(graph), format);
}

}  // namespace shacl
