// Reading W3C test manifests in Turtle with our Turtle parser.
#include "tests/cpp/rdfxml_jsonld/manifest.h"

#include <map>
#include <optional>
#include <set>

#include "lib/io/turtle/parsers.h"
#include "lib/term/ntriples_text.h"
#include "tests/cpp/rdfxml_jsonld/dataset.h"

namespace rdf::testing {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view MF = "http://www.w3.org/2001/sw/DataAccess/tests/test-manifest#";
constexpr std::string_view RDFT = "http://www.w3.org/ns/rdftest#";
constexpr std::string_view RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

std::string iri(std::string_view ns, std::string_view local) {
  return std::string(ns) + std::string(local);
}

// The manifest's triples indexed by subject and predicate.
class Graph {
 public:
  void add(const RdfTerm& s, const RdfTerm& p, const RdfTerm& o) {
    index_[ntriples_text(s)][p.iri().text].push_back(o);
  }
  std::vector<RdfTerm> objects(const RdfTerm& s, const std::string& p) const {
    auto found = index_.find(ntriples_text(s));
    if (found == index_.end()) return {};
    auto values = found->second.find(p);
    return values == found->second.end() ? std::vector<RdfTerm>{} : values->second;
  }
  std::optional<RdfTerm> object(const RdfTerm& s, const std::string& p) const {
    auto all = objects(s, p);
    if (all.empty()) return std::nullopt;
    return all.front();
  }
  std::vector<RdfTerm> list(RdfTerm head) const {
    std::vector<RdfTerm> items;
    while (!(head.is_iri() && head.iri().text == iri(RDF, "nil"))) {
      auto first = object(head, iri(RDF, "first"));
      auto rest = object(head, iri(RDF, "rest"));
      if (!first || !rest) break;
      items.push_back(*first);
      head = *rest;
    }
    return items;
  }
  std::vector<RdfTerm> subjects_typed(const std::string& type) const {
    std::vector<RdfTerm> out;
    for (const auto& [s, predicates] : index_) {
      auto types = predicates.find(iri(RDF, "type"));
      if (types == predicates.end()) continue;
      for (const RdfTerm& t : types->second) {
        if (t.is_iri() && t.iri().text == type) out.push_back(subject_of(s));
      }
    }
    return out;
  }

 private:
  RdfTerm subject_of(const std::string& text) const {
    // Manifest nodes are IRIs written <...> or blank nodes _:label.
    if (text.starts_with("_:")) return make_blank(text.substr(2));
    return make_iri(text.substr(1, text.size() - 2));
  }
  std::map<std::string, std::map<std::string, std::vector<RdfTerm>>> index_;
};

fs::path path_of(const std::string& file_iri) { return fs::path(file_iri.substr(7)); }

std::expected<void, std::string> read(const fs::path& path, const fs::path& root,
                                      const std::string& default_base,
                                      std::vector<ManifestEntry>& out, std::set<fs::path>& seen) {
  fs::path canonical = fs::weakly_canonical(path);
  if (!seen.insert(canonical).second) return {};
  auto text = read_file(canonical);
  if (!text) return std::unexpected("cannot read " + canonical.string());
  Graph g;
  std::string base = "file://" + canonical.string();
  auto ok = io::parse_turtle(
      *text, base, [&](const RdfTerm& s, const RdfTerm& p, const RdfTerm& o, const RdfTerm*) {
        g.add(s, p, o);
      });
  if (!ok) return std::unexpected(canonical.string() + ": " + ok.error().message);
  fs::path dir = canonical.parent_path();
  for (const RdfTerm& node : g.subjects_typed(iri(MF, "Manifest"))) {
    std::string assumed = default_base;
    if (auto b = g.object(node, iri(MF, "assumedTestBase"))) {
      assumed = b->iri().text;
    } else if (!default_base.empty()) {
      assumed = default_base + fs::relative(dir, root).generic_string() + "/";
    }
    if (auto include = g.object(node, iri(MF, "include"))) {
      for (const RdfTerm& child : g.list(*include)) {
        if (auto r = read(path_of(child.iri().text), root, default_base, out, seen); !r) return r;
      }
    }
    auto entries = g.object(node, iri(MF, "entries"));
    if (!entries) continue;
    for (const RdfTerm& entry : g.list(*entries)) {
      ManifestEntry e;
      std::string id = entry.is_iri() ? entry.iri().text : ntriples_text(entry);
      e.id = id.starts_with("file://")
                 ? fs::relative(path_of(id.substr(0, id.find('#'))), root).generic_string() +
                       id.substr(id.find('#'))
                 : id;
      if (auto type = g.object(entry, iri(RDF, "type"))) {
        std::string t = type->iri().text;
        e.type = t.starts_with(RDFT) ? t.substr(RDFT.size()) : t;
      }
      auto action = g.object(entry, iri(MF, "action"));
      if (!action || !action->is_iri()) continue;
      e.action = path_of(action->iri().text);
      if (auto result = g.object(entry, iri(MF, "result")); result && result->is_iri()) {
        e.result = path_of(result->iri().text);
      }
      if (auto approval = g.object(entry, iri(RDFT, "approval"))) {
        e.rejected = approval->is_iri() && approval->iri().text == iri(RDFT, "Rejected");
      }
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
  auto text = read_file(e.action);
  if (!text) return "cannot read " + e.action.string();
  auto got = collect(parse, *text, e.base);
  if (e.type.find("Negative") != std::string::npos) {
    return got ? "parsed, but must be refused" : "";
  }
  if (!got) return "refused: " + got.error();
  if (!e.type.ends_with("Eval")) return "";
  auto result = read_file(e.result);
  if (!result) return "cannot read " + e.result.string();
  // N-Triples and N-Quads results by their extension; others in the action's syntax.
  TextParser expected_parser = [&](std::string_view t, std::string_view b, io::StatementSink s) {
    if (e.result.extension() == ".nq") return io::parse_nquads(t, b, s);
    if (e.result.extension() == ".nt") return io::parse_ntriples(t, b, s);
    return parse(t, b, s);
  };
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
    if (e.rejected) continue;
    ++run;
    std::string why = check(e, parse);
    bool listed = expected.contains(e.id);
    if (why.empty()) {
      ++passed;
      if (listed) ADD_FAILURE() << e.id << ": listed as an expected failure, but passes";
    } else if (!listed) {
      ADD_FAILURE() << e.id << " (" << e.type << ", " << e.action.string() << "): " << why;
    }
  }
  std::cout << suite << ": " << passed << " of " << run << " passed\n";
  return {passed, run};
}

}  // namespace rdf::testing
