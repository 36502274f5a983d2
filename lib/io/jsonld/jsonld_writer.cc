// JSON-LD writer: expanded form, one node object per run of a subject's triples.
#include "lib/io/jsonld/jsonld_writer.h"

#include <string>
#include <vector>

#include "lib/io/jsonld/json_value.h"
#include "lib/util/hash_containers.h"

namespace rdf::io {

namespace {

using jsonld::append_json_string;
using namespace std::string_view_literals;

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

// Node objects, one per run of a subject's triples, of the `size` triples that `terms` writes:
//   terms.same_subject(a, b)   whether triples a and b have the same subject
//   terms.key(j)               triple j's predicate as a text (a view valid throughout)
//   terms.subject(out, j), terms.predicate(out, j), terms.object(out, j)
//                              the JSON of triple j's subject (a string), predicate (a string)
//                              and object (a value object or node reference)
// Each value is a piece of `sink`, since one subject (a report's node) may have very many.
// Writes the triples [begin, end), where each starts a subject's run, the head with the first
// and the tail with the last.
template <typename Terms>
void write_node_objects(size_t size, const Terms& terms, TextOut& sink, size_t begin,
                        size_t end_of_chunk) {
  std::string& out = sink.text;
  if (begin == 0) out += "["sv;
  size_t i = begin;
  while (i < end_of_chunk) {
    out += i == 0 ? "\n  {\n    \"@id\": "sv : ",\n  {\n    \"@id\": "sv;
    terms.subject(out, i);
    // The run of this subject, predicate by predicate in order of appearance. When each
    // predicate's triples are consecutive (as in a sorted graph, where they ascend) they are
    // written as they come; else their positions are gathered by predicate first.
    size_t end = i;
    bool ascending = true;
    for (; end < end_of_chunk && terms.same_subject(i, end); ++end) {
      if (end != i && ascending) ascending = terms.key(end - 1) <= terms.key(end);
    }
    bool consecutive = true;
    if (!ascending) {
      rdf::HashSet<std::string_view> seen;
      for (size_t j = i; j < end && consecutive; ++j) {
        if (j == i || terms.key(j) != terms.key(j - 1)) {
          consecutive = seen.insert(terms.key(j)).second;
        }
      }
    }
    auto open_group = [&](size_t j) {
      out += ",\n    "sv;
      terms.predicate(out, j);
      out += ": ["sv;
    };
    auto value = [&](size_t j, bool first_value) {
      out += first_value ? "\n      "sv : ",\n      "sv;
      terms.object(out, j);
      sink.piece_done();
    };
    if (consecutive) {
      for (size_t j = i; j < end; ++j) {
        const bool first_value = j == i || terms.key(j) != terms.key(j - 1);
        if (first_value) {
          if (j != i) out += "\n    ]"sv;
          open_group(j);
        }
        value(j, first_value);
      }
      out += "\n    ]"sv;
    } else {
      std::vector<std::vector<size_t>> groups;  // triples per predicate, in order of appearance
      rdf::HashMap<std::string_view, size_t> group_of;
      for (size_t j = i; j < end; ++j) {
        auto [it, fresh] = group_of.try_emplace(terms.key(j), groups.size());
        if (fresh) groups.emplace_back();
        groups[it->second].push_back(j);
      }
      for (const std::vector<size_t>& group : groups) {
        open_group(group[0]);
        for (size_t k : group) value(k, k == group[0]);
        out += "\n    ]"sv;
      }
    }
    out += "\n  }"sv;
    sink.piece_done();
    i = end;
  }
  if (end_of_chunk == size) out += size == 0 ? "]\n"sv : "\n]\n"sv;
  sink.piece_done();
}

// The terms of triples held whole (not read back from a TextGraph, so that each stays valid).
struct WholeTerms {
  const TripleList& triples;
  bool same_subject(size_t a, size_t b) const { return triples[a].subject == triples[b].subject; }
  std::string_view key(size_t j) const { return triples[j].predicate.iri().text; }
  void subject(std::string& out, size_t j) const { write_node_id(out, triples[j].subject); }
  void predicate(std::string& out, size_t j) const { append_json_string(out, key(j)); }
  void object(std::string& out, size_t j) const { write_object(out, triples[j].object); }
};

bool is_triple_term(const TextGraph& graph, uint32_t id) {
  return !graph.triple_terms.empty() && graph.triple_terms.contains(id);
}

// The terms of a TextGraph's triples, each term's form made once in `forms`: for an IRI or blank
// node the inside of its JSON string, for a literal its whole value object.
struct GraphTerms {
  const TextGraph& graph;
  TermTexts& forms;

  bool same_subject(size_t a, size_t b) const {
    const uint32_t x = graph.triples[a].subject, y = graph.triples[b].subject;
    return x == y || graph.texts[x] == graph.texts[y];
  }
  std::string_view key(size_t j) const { return graph.texts[graph.triples[j].predicate]; }
  void subject(std::string& out, size_t j) const { quoted(out, graph.triples[j].subject); }
  void predicate(std::string& out, size_t j) const { quoted(out, graph.triples[j].predicate); }
  void object(std::string& out, size_t j) const {
    const uint32_t id = graph.triples[j].object;
    if (graph.texts[id].starts_with('"')) {
      out += form(id);
    } else {
      out += "{\"@id\": "sv;
      quoted(out, id);
      out += '}';
    }
  }

 private:
  std::string_view form(uint32_t id) const {
    if (forms.made(id)) return forms[id];
    const std::string_view text = graph.texts[id];
    std::string& arena = forms.arena();
    const size_t start = arena.size();
    if (text.starts_with('"')) {
      write_object(arena, graph.term(id));
      forms.keep(id, start);
    } else {
      // The JSON string of the IRI, or of "_:" and the blank node's label, without its quotes.
      const bool blank = text.starts_with("_:");
      append_json_string(arena, blank ? text : text.substr(1, text.size() - 2));
      arena.pop_back();
      arena.erase(start, 1);
      forms.keep_or_slice(id, start, blank ? 0 : 1, blank ? 0 : 1);
    }
    return forms[id];
  }
  void quoted(std::string& out, uint32_t id) const {
    out += '"';
    out += form(id);
    out += '"';
  }
};

}  // namespace

WriteResult write_jsonld(TripleList triples, std::span<const Prefix>) {
  if (const TextGraph* graph = triples.text_graph()) {
    for (const TextTriple& t : graph->triples) {
      if (is_triple_term(*graph, t.subject) || is_triple_term(*graph, t.object)) {
        return std::unexpected(Error{.detail = "JSON-LD does not support RDF 1.2 yet"});
      }
      if (!graph->texts[t.predicate].starts_with('<') || is_triple_term(*graph, t.predicate) ||
          graph->texts[t.subject].starts_with('"')) {
        return std::unexpected(
            Error{.detail = "a triple whose subject or predicate RDF does not allow"});
      }
    }
    TermTexts forms(*graph);
    const GraphTerms terms{*graph, forms};
    // A chunk starts a subject's node object.
    return write_in_chunks(
        graph->size(), [&](size_t i) { return !terms.same_subject(i - 1, i); },
        [&](TextOut& sink, size_t begin, size_t end) -> std::expected<void, Error> {
          write_node_objects(graph->size(), terms, sink, begin, end);
          return {};
        });
  }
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
    write_node_objects(triples.size(), WholeTerms{triples}, sink, 0, triples.size());
    return {};
  });
}

}  // namespace rdf::io
