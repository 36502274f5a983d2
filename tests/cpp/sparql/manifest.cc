// Reading the W3C SPARQL test manifests.
#include "manifest.h"

#include <set>

#include "lib/util/str_cat.h"
#include "tests/cpp/support/manifest_graph.h"

namespace rdf::sparql::testing {
namespace {

// Returns an IRI's text or a literal's lexical form. Blank nodes and triple terms give an empty
// string.
std::string text_of(const RdfTerm& t) {
  if (t.is_iri()) return t.iri().text;
  if (t.is_literal()) return t.literal().lexical;
  return {};
}

void collect(const std::string& path, std::vector<TestEntry>& out, std::set<std::string>& seen,
             std::string* error) {
  // `seen` makes each file read at most once, so repeated or cyclic mf:include links add no
  // duplicate entries and cannot recurse forever.
  if (!seen.insert(path).second) return;
  std::optional<std::string> text = try_read_file(path);
  // A failure sets `error` and abandons only this file; collection of sibling files goes on, and a
  // later failure overwrites the message.
  if (!text) {
    *error = "cannot read " + path;
    return;
  }
  std::expected<shacl::testing::ManifestGraph, std::string> g =
      shacl::testing::parse_manifest_graph(*text, file_iri(path));
  if (!g) {
    *error = path + ": " + g.error();
    return;
  }
  for (const RdfTerm& manifest : g->subjects_typed(str_cat(MF, "Manifest"))) {
    // Included manifests are collected before this manifest's own entries, so their entries come
    // first in `out`.
    for (const RdfTerm& inc : g->objects(manifest, str_cat(MF, "include"))) {
      for (const RdfTerm& m : g->list(inc))
        collect(file_path(m.iri().text).string(), out, seen, error);
    }
    for (const RdfTerm& entries : g->objects(manifest, str_cat(MF, "entries"))) {
      for (const RdfTerm& e : g->list(entries)) {
        TestEntry entry;
        entry.manifest = path;
        entry.id = text_of(e);
        for (const RdfTerm& type : g->objects(e, str_cat(shacl::testing::RDF_NS, "type"))) {
          std::string t = text_of(type);
          // Only mf: types are kept, without the namespace. If an entry has several, the last one
          // visited wins.
          if (t.starts_with(MF)) entry.type = t.substr(MF.size());
        }
        if (auto n = g->object(e, str_cat(MF, "name"))) entry.name = text_of(*n);
        if (auto action = g->object(e, str_cat(MF, "action"))) {
          // An IRI action is the query file itself. Otherwise the action node holds qt:query,
          // qt:data and qt:graphData.
          if (action->is_iri()) {
            entry.query = file_path(action->iri().text).string();
          } else {
            if (auto q = g->object(*action, str_cat(QT, "query")))
              entry.query = file_path(text_of(*q)).string();
            for (const RdfTerm& d : g->objects(*action, str_cat(QT, "data"))) {
              entry.data.push_back(file_path(text_of(d)).string());
            }
            for (const RdfTerm& d : g->objects(*action, str_cat(QT, "graphData"))) {
              entry.graph_data.push_back(file_path(text_of(d)).string());
              // Pushed together with the path, so the two lists stay index-aligned.
              entry.graph_data_iris.push_back(text_of(d));
            }
          }
        }
        if (auto r = g->object(e, str_cat(MF, "result")))
          entry.result = file_path(text_of(*r)).string();
        if (auto c = g->object(e, str_cat(MF, "resultCardinality"))) {
          // Any other mf:resultCardinality value leaves the default of exact cardinality.
          entry.lax_cardinality = text_of(*c) == str_cat(MF, "LaxCardinality");
        }
        out.push_back(std::move(entry));
      }
    }
  }
}

}  // namespace

// Returns the entries collected so far even when `error` was set, so callers must check `error`.
std::vector<TestEntry> read_manifest(const std::string& path, std::string* error) {
  std::vector<TestEntry> out;
  std::set<std::string> seen;
  collect(path, out, seen, error);
  return out;
}

}  // namespace rdf::sparql::testing
