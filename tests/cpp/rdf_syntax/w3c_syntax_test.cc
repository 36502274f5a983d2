// The W3C RDF 1.1 and 1.2 test suites for N-Triples, N-Quads, Turtle and TriG:
// positive and negative syntax, evaluation by isomorphism, canonical N-Triples
// and N-Quads as text. Known failures are listed, with their reasons, in
// rdf-syntax.txt; a failure not listed, or a listed test that passes,
// fails the suite. Skipped when the suites are not present.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/io/turtle/parsers.h"
#include "lib/io/turtle/writers.h"
#include "lib/term/isomorphism.h"
#include "lib/term/ntriples_text.h"
#include "tests/cpp/support/manifest_graph.h"
#include "tests/cpp/support/suite_files.h"

namespace rdf {
namespace {

namespace fs = std::filesystem;

// Test types are stored with this prefix stripped, for example "TestTurtleNegativeSyntax".
constexpr std::string_view RDFT = "http://www.w3.org/ns/rdftest#";
using shacl::testing::file_iri;
using shacl::testing::file_path;
using shacl::testing::MF_NS;
using shacl::testing::RDF_NS;
using shacl::testing::read_file;

fs::path suite_dir() { return shacl::testing::testsuites_dir() / "rdf-syntax"; }

enum class Syntax { NTriples, NQuads, Turtle, TriG };

// The sink appends each parsed statement to out, copying the graph term when one is given and
// leaving the graph empty for the default graph.
io::ParseResult parse(Syntax syntax, std::string_view text, std::string_view base,
                      std::vector<RdfQuad>& out) {
  auto sink = [&](const RdfTerm& s, const RdfTerm& p, const RdfTerm& o, const RdfTerm* g) {
    out.push_back(RdfQuad{s, p, o, g ? std::optional<RdfTerm>(*g) : std::nullopt});
  };
  switch (syntax) {
    case Syntax::NTriples:
      return io::parse_ntriples(text, base, sink);
    case Syntax::NQuads:
      return io::parse_nquads(text, base, sink);
    case Syntax::Turtle:
      return io::parse_turtle(text, base, sink);
    case Syntax::TriG:
      return io::parse_trig(text, base, sink);
  }
  // This line is reached only if syntax holds a value outside the four enumerators.
  return {};
}

// A manifest file read whole; its node is the subject typed mf:Manifest.
shacl::testing::ManifestGraph read_manifest(const fs::path& path) {
  // A manifest that does not parse throws, so the calling test fails as a whole instead of
  // recording one failed entry.
  auto g = shacl::testing::parse_manifest_graph(read_file(path), file_iri(path));
  if (!g) throw std::runtime_error(path.string() + ": " + g.error());
  return std::move(*g);
}

struct TestCase {
  // The id is also the key looked up in the expected-failures list.
  std::string id;    // e.g. rdf12/rdf-turtle/syntax#turtle12-bad-1
  std::string type;  // local name in rdft:
  fs::path action;
  fs::path result;
  // Relative IRIs in the action file resolve against this base, so Eval results are parsed with
  // the same base.
  std::string base;  // the published base IRI of the action file
};

// The tests of a manifest and of the manifests it includes.
void collect(const fs::path& path, std::vector<TestCase>& tests, std::set<fs::path>& seen) {
  // The set is keyed by canonical path, so a manifest included twice or in a cycle is read only
  // once.
  fs::path canonical = fs::weakly_canonical(path);
  if (!seen.insert(canonical).second) return;
  shacl::testing::ManifestGraph m = read_manifest(canonical);
  std::vector<RdfTerm> nodes = m.subjects_typed(std::string(MF_NS) + "Manifest");
  if (nodes.empty()) return;
  // Only the first subject typed mf:Manifest is used.
  const RdfTerm& node = nodes.front();
  std::string assumed_base;
  if (auto b = m.object(node, std::string(MF_NS) + "assumedTestBase")) assumed_base = b->iri().text;
  fs::path dir = canonical.parent_path();
  if (auto include = m.object(node, std::string(MF_NS) + "include")) {
    // Included manifests are collected before this manifest's own entries, so their tests come
    // first.
    for (const RdfTerm& child : m.list(*include)) collect(file_path(child.iri().text), tests, seen);
  }
  auto entries = m.object(node, std::string(MF_NS) + "entries");
  if (!entries) return;
  for (const RdfTerm& entry : m.list(*entries)) {
    TestCase t;
    std::string iri = entry.iri().text;
    // The id starts at the "rdf11/" or "rdf12/" segment. For example, an IRI containing
    // "/rdf12/rdf-turtle/manifest#t1" gives "rdf12/rdf-turtle/manifest#t1". With neither segment,
    // the whole IRI is kept.
    size_t at = iri.find("/rdf11/");
    if (at == std::string::npos) at = iri.find("/rdf12/");
    t.id = at == std::string::npos ? iri : iri.substr(at + 1);
    auto type = m.object(entry, std::string(RDF_NS) + "type");
    if (type && type->iri().text.starts_with(RDFT)) t.type = type->iri().text.substr(RDFT.size());
    auto action = m.object(entry, std::string(MF_NS) + "action");
    // Entries without mf:action are skipped, not reported.
    if (!action) continue;
    t.action = file_path(action->iri().text);
    if (auto result = m.object(entry, std::string(MF_NS) + "result"))
      t.result = file_path(result->iri().text);
    std::string relative = fs::relative(t.action, dir).generic_string();
    // With an assumed base, the action's path relative to the manifest directory is appended. For
    // example, dir/sub/a.ttl under base B gives B + "sub/a.ttl". Without one, the local file IRI
    // is used.
    t.base = assumed_base.empty() ? file_iri(t.action) : assumed_base + relative;
    tests.push_back(std::move(t));
  }
}

// Any other extension, .ttl included, is parsed as Turtle.
Syntax syntax_of(const fs::path& file) {
  std::string ext = file.extension().string();
  if (ext == ".nt") return Syntax::NTriples;
  if (ext == ".nq") return Syntax::NQuads;
  if (ext == ".trig") return Syntax::TriG;
  return Syntax::Turtle;
}

// Canonical N-Triples / N-Quads text of parsed statements.
std::string canonical_text(const std::vector<RdfQuad>& quads) {
  std::string out;
  for (const RdfQuad& q : quads) {
    out +=
        ntriples_text(q.subject) + " " + ntriples_text(q.predicate) + " " + ntriples_text(q.object);
    if (q.graph) out += " " + ntriples_text(*q.graph);
    out += " .\n";
  }
  return out;
}

// Runs one test; the empty string on success, else what went wrong.
std::string run(const TestCase& t) {
  std::vector<RdfQuad> got;
  auto parsed = parse(syntax_of(t.action), read_file(t.action), t.base, got);
  // A type counts as negative when its name contains "Negative". Such a test passes only when
  // parsing fails.
  bool negative = t.type.find("Negative") != std::string::npos;
  if (negative) return parsed ? "parsed, but must be rejected" : "";
  if (!parsed) return "rejected: " + parsed.error().message();
  // Eval tests compare by isomorphism, so blank node labels need not match the expected file.
  if (t.type.ends_with("Eval")) {
    std::vector<RdfQuad> expected;
    auto ok = parse(syntax_of(t.result), read_file(t.result), t.base, expected);
    if (!ok) return "expected result does not parse: " + ok.error().message();
    if (!isomorphic(got, expected)) {
      return "not isomorphic to the expected result\n got:\n" + canonical_text(got) +
             " expected:\n" + canonical_text(expected);
    }
  }
  // C14N tests compare text byte for byte with the result file. N-Triples input goes through the
  // writer with default options, and other syntaxes use canonical_text.
  if (t.type.ends_with("C14N")) {
    std::string text;
    if (syntax_of(t.action) == Syntax::NTriples) {
      std::vector<RdfTriple> triples;
      // The graph term is dropped because N-Triples has none.
      for (const RdfQuad& q : got) triples.push_back({q.subject, q.predicate, q.object});
      auto written = io::write_ntriples(triples, {});
      if (!written) return "writer failed: " + written.error().message();
      text = *written;
    } else {
      text = canonical_text(got);
    }
    std::string expected = read_file(t.result);
    if (text != expected)
      return "canonical text differs\n got:\n" + text + " expected:\n" + expected;
  }
  return "";
}

void run_suite(const std::string& syntax_folder) {
  fs::path top = suite_dir() / "rdf12" / syntax_folder / "manifest.ttl";
  if (!fs::exists(top)) GTEST_SKIP() << shacl::testing::suite_absent(top);
  std::vector<TestCase> tests;
  std::set<fs::path> seen;
  collect(top, tests, seen);
  ASSERT_GT(tests.size(), 0u);
  auto expected = shacl::testing::read_expected_failures("rdf-syntax");
  // Counts are keyed by the id's first five characters, normally "rdf11" or "rdf12". An id that
  // kept its full IRI is keyed by its own first five characters.
  std::map<std::string, std::pair<int, int>> counts;  // per rdf11 / rdf12: passed, total
  for (const TestCase& t : tests) {
    std::string why = run(t);
    std::string version = t.id.substr(0, 5);
    ++counts[version].second;
    // The type and action path are passed along as context for check_outcome.
    if (shacl::testing::check_outcome(expected, t.id, why, t.type + ", " + t.action.string())) {
      ++counts[version].first;
    }
  }
  for (const auto& [version, c] : counts) {
    std::cout << syntax_folder << " " << version << ": " << c.first << " of " << c.second
              << " passed\n";
  }
}

TEST(W3cRdfSyntax, NTriples) { run_suite("rdf-n-triples"); }
TEST(W3cRdfSyntax, NQuads) { run_suite("rdf-n-quads"); }
TEST(W3cRdfSyntax, Turtle) { run_suite("rdf-turtle"); }
TEST(W3cRdfSyntax, TriG) { run_suite("rdf-trig"); }

}  // namespace
}  // namespace rdf
