// Shared by the W3C SHACL suite runners: manifests read as Turtle documents, their test
// entries, the expected-failure lists and the loop that runs a suite's cases against them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/io/turtle/parsers.h"
#include "lib/term/isomorphism.h"
#include "lib/term/ntriples_text.h"
#include "lib/util/str_cat.h"
#include "src/load/file_loader.h"
#include "src/error/error.h"
#include "src/store/graph.h"
#include "src/validator.h"
#include "tests/cpp/support/manifest_graph.h"
#include "tests/cpp/support/suite_files.h"

namespace shacl::conformance {

namespace fs = std::filesystem;
using rdf::RdfTerm;
using rdf::RdfTriple;

constexpr std::string_view MF = testing::MF_NS;
constexpr std::string_view SHT = "http://www.w3.org/ns/shacl-test#";
constexpr std::string_view RDF = testing::RDF_NS;
constexpr std::string_view SH = "http://www.w3.org/ns/shacl#";

inline std::string iri(std::string_view ns, std::string_view local) {
  return rdf::str_cat(ns, local);
}

using testing::read_file;

inline std::string base_of(const fs::path& path) {
  return file_base_iri(fs::canonical(path).string());
}

// A Turtle document as triples with look-ups by subject and predicate.
using Document = testing::ManifestGraph;

// The Turtle file at `path`; throws when it does not parse.
inline Document read_document(const fs::path& path) {
  auto document = testing::parse_manifest_graph(read_file(path), base_of(path));
  if (!document) throw std::runtime_error(path.string() + ": " + document.error());
  return std::move(*document);
}

inline fs::path path_of(const RdfTerm& term) { return testing::file_path(term.iri().text); }

struct TestCase {
  std::string id;  // path of the test below the suite folder, e.g. core/node/class-001
  fs::path file;   // the manifest that declares it
  RdfTerm node;
};

// The entries of type `type` of a manifest and of the manifests it includes; ids relative to
// `root`.
inline void collect(const fs::path& manifest_path, const fs::path& root, std::string_view type,
                    std::vector<TestCase>& out) {
  Document manifest = read_document(manifest_path);
  for (const RdfTerm& m : manifest.subjects_typed(iri(MF, "Manifest"))) {
    for (const RdfTerm& include : manifest.objects(m, iri(MF, "include"))) {
      // The SHACL 1.2 draft suite lacks some of the manifests it includes.
      if (!fs::exists(path_of(include))) continue;
      collect(path_of(include), root, type, out);
    }
    for (const RdfTerm& list : manifest.objects(m, iri(MF, "entries"))) {
      for (const RdfTerm& entry : manifest.list(list)) {
        auto kind = manifest.object(entry, iri(RDF, "type"));
        if (!kind || !kind->is_iri() || kind->iri().text != type) continue;
        std::string id = fs::relative(path_of(entry), fs::canonical(root)).string();
        out.push_back(TestCase{id, manifest_path, entry});
      }
    }
  }
}

// A test's action: its shapes graph compiled, and its data graph loaded into a copy of the
// shapes' store.
struct LoadedAction {
  Shapes shapes;
  LoadedData data;
};

// Loads the sht:shapesGraph and sht:dataGraph of `action`; the error says what failed.
inline std::expected<LoadedAction, std::string> load_action(const Document& manifest,
                                                            const RdfTerm& action) {
  auto data_term = manifest.object(action, iri(SHT, "dataGraph"));
  auto shapes_term = manifest.object(action, iri(SHT, "shapesGraph"));
  if (!data_term || !shapes_term) return std::unexpected("malformed action");
  auto shapes = compile_shapes_file(path_of(*shapes_term).string());
  if (!shapes) return std::unexpected("shapes: " + error_display(shapes.error()));
  auto data = load_data_file(*shapes, path_of(*data_term).string());
  if (!data) return std::unexpected("data: " + error_display(data.error()));
  return LoadedAction{std::move(*shapes), std::move(*data)};
}

// Triples as N-Triples lines, for failure messages.
inline std::string triples_text(const std::vector<RdfTriple>& triples) {
  std::string out;
  for (const RdfTriple& t : triples) {
    rdf::str_append(out, "  ", rdf::ntriples_text(t.subject), " ", rdf::ntriples_text(t.predicate),
                    " ", rdf::ntriples_text(t.object), "\n");
  }
  return out;
}

// Runs every case with `run` ("" for a pass, else what went wrong) and checks the outcomes
// against the expected failures of `suite`.
inline void run_cases(const std::string& suite, const std::vector<TestCase>& tests,
                      const std::function<std::string(const TestCase&)>& run) {
  std::map<std::string, std::string> known = testing::read_expected_failures(suite);
  size_t passed = 0;
  for (const TestCase& test : tests) {
    std::string failure;
    try {
      failure = run(test);
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (const InternalFailure& e) {
      failure = "internal failure: " + e.message;
    }
    passed += testing::check_outcome(known, test.id, failure);
  }
  EXPECT_FALSE(tests.empty());
  std::cout << suite << ": " << passed << " of " << tests.size() << " tests pass, " << known.size()
            << " listed as expected failures\n";
}

}  // namespace shacl::conformance
