// Every shapes graph of the SHACL 1.0 test suite compiles (tests whose expected result is a
// failure may fail here or later, when they are validated).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "lib/util/str_cat.h"
#include "src/load/file_loader.h"
#include "src/shapes/compiler.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/term_export.h"
#include "src/store/vocabulary.h"
#include "tests/cpp/support/suite_files.h"

namespace shacl {
namespace {

namespace fs = std::filesystem;

// One suite entry whose action names a shapes graph. expects_failure is set when the entry's
// mf:result is sht:Failure.
struct Entry {
  std::string name;
  std::string shapes_path;
  bool expects_failure = false;
};

// The same layout as the fixture's Loaded, but filled from a file instead of Turtle text.
struct Loaded {
  TermStore store;
  Vocabulary vocabulary;
  Graph graph;
};

std::expected<Loaded, Error> load(const std::string& path) {
  // The vocabulary is interned into the fresh store before the file is read, so its ids exist
  // before any parsed term. A load_file error is returned unchanged.
  Loaded l{new_term_store(), {}, {}};
  l.vocabulary = intern_vocabulary(l.store);
  std::vector<Triple> triples;
  std::expected<void, Error> ok = load_file(path, SHAPES_BLANK_SCOPE, l.store, triples);
  if (!ok) return std::unexpected(ok.error());
  l.graph = build_graph(std::move(triples));
  return l;
}

// The local path of a file IRI of the suite (no percent-encoded characters in its names).
std::string path_of(const TermStore& store, TermId iri) {
  std::string text = iri_text(store, iri);
  return text.starts_with("file://") ? text.substr(7) : text;
}

// The sht:Validate entries reachable from the manifest at `path`.
void collect(const std::string& path, std::vector<Entry>& entries) {
  std::expected<Loaded, Error> m = load(path);
  // ASSERT inside a void helper returns only from this call of collect. The caller keeps running
  // with the entries gathered so far.
  ASSERT_TRUE(m.has_value()) << error_display(m.error());
  const Vocabulary& v = m->vocabulary;
  const Graph& g = m->graph;
  // If the manifest never mentions sht:Failure, the IRI is not interned. failure then stays empty
  // and no entry from that manifest expects failure.
  std::optional<TermId> failure = find_iri(m->store, "http://www.w3.org/ns/shacl-test#Failure");
  // Included manifests are collected depth-first, before the manifest's own entries.
  for (const Triple& manifest : subjects_of(g, v.rdf_type, v.mf_Manifest)) {
    for (const Triple& include : objects_of(g, manifest.subject, v.mf_include)) {
      collect(path_of(m->store, include.object), entries);
    }
    for (const Triple& list : objects_of(g, manifest.subject, v.mf_entries)) {
      // A list that read_list cannot read yields an empty vector, so that manifest's entries are
      // skipped rather than reported.
      for (TermId entry : read_list(g, list.object, v).value_or(std::vector<TermId>{})) {
        std::optional<TermId> action = first_object(g, entry, v.mf_action);
        if (!action) continue;
        std::optional<TermId> shapes = first_object(g, *action, v.sht_shapesGraph);
        if (!shapes) continue;
        std::optional<TermId> result = first_object(g, entry, v.mf_result);
        // failure && result == failure compares two optionals. An entry with no mf:result never
        // counts as expecting failure.
        entries.push_back(Entry{iri_text(m->store, entry), path_of(m->store, *shapes),
                                failure && result == failure});
      }
    }
  }
}

TEST(Shacl10Suite, ShapesGraphsCompile) {
  fs::path manifest = shacl::testing::testsuites_dir() / "shacl10/tests/manifest.ttl";
  // A missing suite skips the test instead of failing it.
  if (!fs::exists(manifest)) GTEST_SKIP() << shacl::testing::suite_absent(manifest);
  std::vector<Entry> entries;
  collect(fs::canonical(manifest).string(), entries);
  // The entry count is a non-fatal check, so a suite of another size still compiles every graph it
  // has.
  EXPECT_EQ(entries.size(), 120u);
  int compiled = 0, failed_as_expected = 0;
  for (const Entry& e : entries) {
    std::expected<Loaded, Error> l = load(e.shapes_path);
    ASSERT_TRUE(l.has_value()) << e.name << ": " << error_display(l.error());
    std::expected<ShapeSet, Error> set = compile_shapes(l->graph, l->store, l->vocabulary);
    // A graph that fails although its test expects success is a failure of this test. A graph that
    // compiles although failure is expected is simply counted as compiled.
    if (set) {
      ++compiled;
    } else if (e.expects_failure) {
      ++failed_as_expected;
    } else {
      ADD_FAILURE() << e.name << ": " << error_display(set.error());
    }
  }
  std::cout << "shacl10: " << compiled << " shapes graphs compiled, " << failed_as_expected
            << " failed as their tests expect\n";
}

}  // namespace
}  // namespace shacl
