// Reading W3C test manifests in Turtle with our Turtle parser.
#include "tests/cpp/rdfxml_jsonld/manifest.h"

#include <map>
#include <optional>
#include <set>

#include "lib/io/turtle/parsers.h"
#include "lib/term/ntriples_text.h"
#include "tests/cpp/rdfxml_jsonld/dataset.h"
#include "tests/cpp/support/manifest_graph.h"

namespace rdf::testing {

namespace {

namespace fs = std::filesystem;
using shacl::testing::file_path;
using shacl::testing::MF_NS;
using shacl::testing::RDF_NS;

// This namespace is stripped from entry types, and it also names the approval property and its
// Rejected value.
constexpr std::string_view RDFT = "http://www.w3.org/ns/rdftest#";

std::string iri(std::string_view ns, std::string_view local) {
  return std::string(ns) + std::string(local);
}

// Reads one manifest and then, recursively, the ones it includes, appending entries to `out`.
// `seen` holds canonical paths, so a manifest reached twice, or through an include cycle, is read
// only once and adds nothing the second time.
std::expected<void, std::string> read(const fs::path& path, const fs::path& root,
                                      const std::string& default_base,
                                      std::vector<ManifestEntry>& out, std::set<fs::path>& seen) {
  fs::path canonical = fs::weakly_canonical(path);
  if (!seen.insert(canonical).second) return {};
  auto text = try_read_file(canonical);
  if (!text) return std::unexpected("cannot read " + canonical.string());
  auto g = shacl::testing::parse_manifest_graph(*text, "file://" + canonical.string());
  if (!g) return std::unexpected(canonical.string() + ": " + g.error());
  fs::path dir = canonical.parent_path();
  for (const RdfTerm& node : g->subjects_typed(iri(MF_NS, "Manifest"))) {
    // The test base comes from mf:assumedTestBase when that is present. Otherwise it is the
    // default base plus the manifest's folder relative to the root, so a default B and a manifest
    // in root/N3Tests give "B" + "N3Tests/". With neither, it stays empty.
    std::string assumed = default_base;
    if (auto b = g->object(node, iri(MF_NS, "assumedTestBase"))) {
      assumed = b->iri().text;
    } else if (!default_base.empty()) {
      assumed = default_base + fs::relative(dir, root).generic_string() + "/";
    }
    // Includes are read before this manifest's entries, so included entries come first in `out`.
    // An error in any included manifest stops the whole read.
    if (auto include = g->object(node, iri(MF_NS, "include"))) {
      for (const RdfTerm& child : g->list(*include)) {
        // The default base, not this manifest's assumed base, is passed down, so each included
        // manifest works out its own.
        if (auto r = read(file_path(child.iri().text), root, default_base, out, seen); !r) return r;
      }
    }
    auto entries = g->object(node, iri(MF_NS, "entries"));
    if (!entries) continue;
    for (const RdfTerm& entry : g->list(*entries)) {
      ManifestEntry e;
      // A blank-node entry uses its N-Triples text as its id.
      std::string id = entry.is_iri() ? entry.iri().text : ntriples_text(entry);
      e.id = id.starts_with("file://")
                 ? fs::relative(file_path(id.substr(0, id.find('#'))), root).generic_string() +
                       id.substr(id.find('#'))
                 : id;
      if (auto type = g->object(entry, iri(RDF_NS, "type"))) {
        std::string t = type->iri().text;
        e.type = t.starts_with(RDFT) ? t.substr(RDFT.size()) : t;
      }
      auto action = g->object(entry, iri(MF_NS, "action"));
      // An entry without an IRI action is dropped entirely.
      if (!action || !action->is_iri()) continue;
      e.action = file_path(action->iri().text);
      if (auto result = g->object(entry, iri(MF_NS, "result")); result && result->is_iri()) {
        e.result = file_path(result->iri().text);
      }
      if (auto approval = g->object(entry, iri(RDFT, "approval"))) {
        // Only an approval equal to rdft:Rejected marks the entry. Any other approval leaves it
        // false.
        e.rejected = approval->is_iri() && approval->iri().text == iri(RDFT, "Rejected");
      }
      // With an assumed base, the action's path relative to the manifest folder is appended, so B
      // + "N3Tests/" and "a.n3" give B + "N3Tests/a.n3". Without one, the action's file URL is
      // used.
      e.base = assumed.empty() ? "file://" + e.action.string()
                               : assumed + fs::relative(e.action, dir).generic_string();
      out.push_back(std::move(e));
    }
  }
  return {};
}

}  // namespace

std::expected<std::vector<ManifestEntry>, std::string> read_manifest(
    const fs::path& path, const fs::path& suite_root, const std::string& default_base) {
  std::vector<ManifestEntry> out;
  std::set<fs::path> seen;
  // The root is made canonical once, so that `fs::relative` compares it against the canonical
  // paths that `read` uses.
  if (auto r = read(path, fs::weakly_canonical(suite_root), default_base, out, seen); !r) {
    return std::unexpected(r.error());
  }
  return out;
}

}  // namespace rdf::testing

#include <gtest/gtest.h>

#include <iostream>

namespace rdf::testing {

namespace {

// Empty when the entry behaves as its type says, otherwise what went wrong.
std::string check(const ManifestEntry& e, const TextParser& parse) {
  // Returns an empty string for a pass and otherwise the reason, which is what `check_outcome`
  // takes.
  auto text = try_read_file(e.action);
  if (!text) return "cannot read " + e.action.string();
  auto got = collect(parse, *text, e.base);
  // For negative entries, refusal is the pass and the parser's message is discarded.
  if (e.type.find("Negative") != std::string::npos) {
    return got ? "parsed, but must be refused" : "";
  }
  if (!got) return "refused: " + got.error();
  // Entries whose type does not end in "Eval" are syntax tests, so success here is enough.
  if (!e.type.ends_with("Eval")) return "";
  auto result = try_read_file(e.result);
  if (!result) return "cannot read " + e.result.string();
  // N-Triples and N-Quads results by their extension; others in the action's syntax.
  TextParser expected_parser = [&](std::string_view t, std::string_view b, io::StatementSink s) {
    if (e.result.extension() == ".nq") return io::parse_nquads(t, b, s);
    if (e.result.extension() == ".nt") return io::parse_ntriples(t, b, s);
    // Result files other than .nq and .nt are read with the action's own parser.
    return parse(t, b, s);
  };
  // The result is parsed with the action's base, so relative IRIs in both files resolve alike.
  auto expected = collect(expected_parser, *result, e.base);
  if (!expected) return "the expected result does not parse: " + expected.error();
  if (!isomorphic(*got, *expected)) {
    return "not isomorphic to the expected result\n got:\n" + dataset_text(*got) + " expected:\n" +
           dataset_text(*expected);
  }
  return "";
}

}  // namespace

std::pair<int, int> run_entries(const std::string& suite, const std::vector<ManifestEntry>& entries,
                                const TextParser& parse,
                                const std::map<std::string, std::string>& expected) {
  int passed = 0, run = 0;
  for (const ManifestEntry& e : entries) {
    // Rejected entries are skipped and are not counted in `run`.
    if (e.rejected) continue;
    ++run;
    std::string why = check(e, parse);
    passed += shacl::testing::check_outcome(expected, e.id, why, e.type + ", " + e.action.string());
  }
  std::cout << suite << ": " << passed << " of " << run << " passed\n";
  return {passed, run};
}

}  // namespace rdf::testing
