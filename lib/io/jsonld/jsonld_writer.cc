// JSON-LD writer: expanded form, one node object per run of a subject's triples.
#include "lib/io/jsonld/jsonld_writer.h"

#include <string>
#include <vector>

#include "lib/io/jsonld/json_value.h"
#include "lib/util/hash_containers.h"

namespace rdf::io {

namespace {

using jsonld::append_json_string;

void write_node_id(std::string& out, const RdfTerm& term) {
  if (term.is_iri()) {
    append_json_string(out, term.iri().text);
  } else {
    append_json_string(out, "_:" + term.blank().label);
  }
}

void write_object(std::string& out, const RdfTerm& o) {
  if (o.is_iri() || o.is_blank()) {
    out += "{\"@id\": ";
    write_node_id(out, o);
    out += '}';
    return;
  }
  const Literal& lit = o.literal();
  out += "{\"@value\": ";
  append_json_string(out, lit.lexical);
  if (!lit.language.empty()) {
    out += ", \"@language\": ";
    append_json_string(out, lit.language);
    if (lit.direction)
      out += *lit.direction == Direction::Rtl ? ", \"@direction\": \"rtl\""
                                              : ", \"@direction\": \"ltr\"";
  } else if (!lit.datatype.empty()) {
    out += ", \"@type\": ";
    append_json_string(out, lit.datatype);
  }
  out += '}';
}

// Node objects, one per run of a subject's triples; each value is a piece of `sink`, since one
// subject (a report's node) may have very many.
void write_nodes(TripleList triples, TextOut& sink) {
  std::string& out = sink.text;
  out += "[";
  size_t i = 0;
  bool first_node = true;
  while (i < triples.size()) {
    // Copied: a triple list may hand out each triple only until the next is read.
    const RdfTerm subject = triples[i].subject;
    out += first_node ? "\n  {\n    \"@id\": " : ",\n  {\n    \"@id\": ";
    first_node = false;
    write_node_id(out, subject);
    // The run of this subject, predicate by predicate in order of appearance. When each
    // predicate's triples are consecutive (as in a sorted graph) they are written as they
    // come; else their positions are gathered by predicate first.
    size_t end = i;
    bool consecutive = true;
    rdf::HashSet<std::string> seen;
    std::string predicate;  // of the triple before
    for (; end < triples.size(); ++end) {
      const RdfTriple& t = triples[end];
      if (!(t.subject == subject)) break;
      if (end == i || t.predicate.iri().text != predicate) {
        predicate = t.predicate.iri().text;
        consecutive = consecutive && seen.insert(predicate).second;
      }
    }
    auto open_group = [&](const std::string& iri) {
      out += ",\n    ";
      append_json_string(out, iri);
      out += ": [";
    };
    auto value = [&](const RdfTerm& object, bool first_value) {
      out += first_value ? "\n      " : ",\n      ";
      write_object(out, object);
      sink.piece_done();
    };
    if (consecutive) {
      for (size_t j = i; j < end; ++j) {
        const RdfTriple& t = triples[j];
        const bool first_value = j == i || t.predicate.iri().text != predicate;
        if (first_value) {
          if (j != i) out += "\n    ]";
          predicate = t.predicate.iri().text;
          open_group(predicate);
        }
        value(t.object, first_value);
      }
      out += "\n    ]";
    } else {
      std::vector<std::vector<size_t>> groups;  // triples per predicate, in order of appearance
      rdf::HashMap<std::string, size_t> group_of;
      for (size_t j = i; j < end; ++j) {
        auto [it, fresh] = group_of.try_emplace(triples[j].predicate.iri().text, groups.size());
        if (fresh) groups.emplace_back();
        groups[it->second].push_back(j);
      }
      for (const std::vector<size_t>& group : groups) {
        open_group(triples[group[0]].predicate.iri().text);
        for (size_t k : group) value(triples[k].object, k == group[0]);
        out += "\n    ]";
      }
    }
    out += "\n  }";
    sink.piece_done();
    i = end;
  }
  out += triples.empty() ? "]\n" : "\n]\n";
  sink.piece_done();
}

}  // namespace

WriteResult write_jsonld(TripleList triples, std::span<const Prefix>) {
  for (const RdfTriple& t : triples) {
    if (t.subject.is_triple() || t.object.is_triple()) {
      return std::unexpected(Error{.detail = "JSON-LD does not support RDF 1.2 yet"});
    }
    if (!t.predicate.is_iri() || t.subject.is_literal()) {
      return std::unexpected(
          Error{.detail = "a triple whose subject or predicate RDF does not allow"});
    }
  }
  return write_measured([&](TextOut& sink) -> std::expected<void, Error> {
    write_nodes(triples, sink);
    return {};
  });
}

}  // namespace rdf::io
