// The entries of a W3C test manifest in Turtle (mf:entries, following
// mf:include), for the RDF/XML and N3 runners.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace rdf::testing {

struct ManifestEntry {
  std::string id;  // the entry IRI from the suite's own folder on ("rdf11/rdf-xml/manifest.ttl#x")
  std::string type;  // local name of the rdf:type in rdft: (or the IRI when another namespace)
  std::filesystem::path action;
  std::filesystem::path result;  // empty when none
  std::string base;              // the published base IRI of the action file
  bool rejected = false;         // rdft:approval rdft:Rejected
};

// Reads a manifest and those it includes. `suite_root` is the folder that ids are
// made relative to. On a manifest that does not parse, returns the message.
std::expected<std::vector<ManifestEntry>, std::string> read_manifest(
    const std::filesystem::path& path, const std::filesystem::path& suite_root,
    const std::string& default_base = "");

}  // namespace rdf::testing

#include <map>

#include "tests/cpp/rdfxml_jsonld/dataset.h"

namespace rdf::testing {

// Runs syntax and evaluation entries with `parse`: a type containing
// "Negative" must be refused, one ending in "Eval" must give a graph
// isomorphic to the result file (N-Triples or N-Quads by extension, else read
// with `parse`),
// any other must parse. Failures not in `expected`, and listed tests that
// pass, are reported as test failures; rdft:Rejected entries are skipped.
// Prints and returns the passed and run counts.
std::pair<int, int> run_entries(const std::string& suite, const std::vector<ManifestEntry>& entries,
                                const TextParser& parse,
                                const std::map<std::string, std::string>& expected);

}  // namespace rdf::testing
