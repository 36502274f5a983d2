// Reading the W3C SPARQL test manifests.
#include "manifest.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "lib/io/turtle/parsers.h"
#include "lib/iri/iri.h"
#include "lib/util/str_cat.h"

namespace rdf::sparql::testing {
namespace {

constexpr std::string_view RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

class ManifestGraph {
 public:
  explicit ManifestGraph(std::vector<RdfTriple> triples) : triples_(std::move(triples)) {}

  std::vector<RdfTerm> objects(const RdfTerm& s, std::string_view p) const {
    std::vector<RdfTerm> out;
    for (const RdfTriple& t : triples_) {
      if (t.subject == s && t.predicate.is_iri() && t.predicate.iri().text == p) {
        out.push_back(t.object);
      }
    }
    return out;
  }
  std::optional<RdfTerm> object(const RdfTerm& s, std::string_view p) const {
    for (const RdfTriple& t : triples_) {
      if (t.subject == s && t.predicate.is_iri() && t.predicate.iri().text == p) return t.object;
    }
    return std::nullopt;
  }
  std::vector<RdfTerm> list(RdfTerm head) const {
    std::vector<RdfTerm> out;
    std::string nil = str_cat(RDF, "nil");
    for (int guard = 0; guard < 100000; ++guard) {
      if (head.is_iri() && head.iri().text == nil) break;
      std::optional<RdfTerm> first = object(head, str_cat(RDF, "first"));
      std::optional<RdfTerm> rest = object(head, str_cat(RDF, "rest"));
      if (!first || !rest) break;
      out.push_back(*first);
      head = *rest;
    }
    return out;
  }
  const std::vector<RdfTriple>& triples() const { return triples_; }

 private:
  std::vector<RdfTriple> triples_;
};

std::string text_of(const RdfTerm& t) {
  if (t.is_iri()) return t.iri().text;
  if (t.is_literal()) return t.literal().lexical;
  return {};
}

void collect(const std::string& path, std::vector<TestEntry>& out, std::set<std::string>& seen,
             std::string* error) {
  if (!seen.insert(path).second) return;
  std::optional<std::string> text = read_file(path);
  if (!text) {
    *error = "cannot read " + path;
    return;
  }
  std::string base = file_iri(path);
  std::vector<RdfTriple> triples = read_turtle(*text, base, error);
  if (!error->empty()) {
    *error = path + ": " + *error;
    return;
  }
  ManifestGraph g(std::move(triples));
  std::vector<RdfTerm> manifests;
  for (const RdfTriple& t : g.triples()) {
    if (t.predicate.is_iri() && t.predicate.iri().text == str_cat(RDF, "type") &&
        t.object.is_iri() && t.object.iri().text == str_cat(MF, "Manifest")) {
      manifests.push_back(t.subject);
    }
  }
  for (const RdfTerm& manifest : manifests) {
    for (const RdfTerm& inc : g.objects(manifest, str_cat(MF, "include"))) {
      for (const RdfTerm& m : g.list(inc)) collect(iri_path(m.iri().text), out, seen, error);
    }
    for (const RdfTerm& entries : g.objects(manifest, str_cat(MF, "entries"))) {
      for (const RdfTerm& e : g.list(entries)) {
        TestEntry entry;
        entry.manifest = path;
        entry.id = text_of(e);
        for (const RdfTerm& type : g.objects(e, str_cat(RDF, "type"))) {
          std::string t = text_of(type);
          if (t.starts_with(MF)) entry.type = t.substr(MF.size());
        }
        if (auto n = g.object(e, str_cat(MF, "name"))) entry.name = text_of(*n);
        if (auto action = g.object(e, str_cat(MF, "action"))) {
          if (action->is_iri()) {
            entry.query = iri_path(action->iri().text);
          } else {
            if (auto q = g.object(*action, str_cat(QT, "query")))
              entry.query = iri_path(text_of(*q));
            for (const RdfTerm& d : g.objects(*action, str_cat(QT, "data"))) {
              entry.data.push_back(iri_path(text_of(d)));
            }
            for (const RdfTerm& d : g.objects(*action, str_cat(QT, "graphData"))) {
              entry.graph_data.push_back(iri_path(text_of(d)));
              entry.graph_data_iris.push_back(text_of(d));
            }
          }
        }
        if (auto r = g.object(e, str_cat(MF, "result"))) entry.result = iri_path(text_of(*r));
        if (auto c = g.object(e, str_cat(MF, "resultCardinality"))) {
          entry.lax_cardinality = text_of(*c) == str_cat(MF, "LaxCardinality");
        }
        out.push_back(std::move(entry));
      }
    }
  }
}

}  // namespace

std::vector<RdfTriple> read_turtle(std::string_view text, const std::string& base,
                                   std::string* error) {
  std::vector<RdfTriple> out;
  auto ok = io::parse_turtle(
      text, base, [&](const RdfTerm& s, const RdfTerm& p, const RdfTerm& o, const RdfTerm*) {
        out.push_back(RdfTriple{s, p, o});
      });
  if (!ok) {
    *error = ok.error().message;
    return {};
  }
  return out;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string suite_root() {
  const char* env = std::getenv("SHACL_TESTSUITES_DIR");
  return std::string(env && *env ? env : SHACL_TESTSUITES_DIR) + "/sparql-query";
}

std::string file_iri(const std::string& path) { return "file://" + path; }

std::string iri_path(const std::string& iri) {
  if (iri.starts_with("file://")) return iri.substr(7);
  return iri;
}

std::vector<TestEntry> read_manifest(const std::string& path, std::string* error) {
  std::vector<TestEntry> out;
  std::set<std::string> seen;
  collect(path, out, seen, error);
  return out;
}

}  // namespace rdf::sparql::testing
