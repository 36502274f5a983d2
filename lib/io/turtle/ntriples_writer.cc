// N-Triples and N-Quads writers: one line per triple in N-Triples term syntax.
#include "lib/io/turtle/writable.h"
#include "lib/io/turtle/writers.h"
#include "lib/term/ntriples_text.h"

namespace rdf::io {
namespace {

// The lines of a TextGraph's triples, each term's text made and checked once.
WriteResult write_graph_lines(const TextGraph& graph, std::string_view syntax) {
  // forms holds the texts built for terms whose stored graph text is not written as is, with each
  // term built only once.
  TermTexts forms(graph);
  // A blank node's text in the graph ("_:" and its label) is its form, and is not kept.
  auto form = [&](uint32_t id) -> std::expected<void, Error> {
    if (forms.made(id)) return {};
    const std::string_view text = graph.texts[id];
    // A blank node stored as "_:" plus a valid label is written from the graph text, with no copy
    // made.
    if (text.starts_with("_:") && is_blank_label(text.substr(2))) return {};
    const RdfTerm t = graph.term(id);
    // A term that the syntax cannot hold stops the whole write with its reason.
    if (auto why = unwritable(t, syntax, false)) return std::unexpected(Error{.detail = *why});
    // The form is appended to the arena, and its start offset is kept for the id.
    const size_t start = forms.arena().size();
    append_ntriples_text(forms.arena(), t);
    forms.keep(id, start);
    return {};
  };
  // After form(id) has run, only blank nodes that passed the check above are taken from the graph
  // text.
  auto written = [&](uint32_t id) { return forms.made(id) ? forms[id] : graph.texts[id]; };
  return write_measured([&](TextOut& sink) -> std::expected<void, Error> {
    std::string& out = sink.text;
    for (const TextTriple& t : graph.triples) {
      for (uint32_t id : {t.subject, t.predicate, t.object}) {
        if (auto made = form(id); !made) return made;
      }
      out += written(t.subject);
      out += ' ';
      out += written(t.predicate);
      out += ' ';
      out += written(t.object);
      out += " .\n";
      // Each line is marked as a finished piece.
      sink.piece_done();
    }
    return {};
  });
}

WriteResult write_lines(TripleList triples, std::string_view syntax) {
  // A TextGraph is written from its stored term texts instead of building each term again.
  if (const TextGraph* graph = triples.text_graph()) return write_graph_lines(*graph, syntax);
  return write_measured([&](TextOut& sink) -> std::expected<void, Error> {
    std::string& out = sink.text;
    for (const RdfTriple& t : triples) {
      for (const RdfTerm* term : {&t.subject, &t.predicate, &t.object}) {
        if (auto why = unwritable(*term, syntax, false))
          return std::unexpected(Error{.detail = *why});
      }
      append_ntriples_text(out, t.subject);
      out += ' ';
      append_ntriples_text(out, t.predicate);
      out += ' ';
      append_ntriples_text(out, t.object);
      out += " .\n";
      sink.piece_done();
    }
    return {};
  });
}

}  // namespace

// N-Triples and N-Quads have no prefixes, so the list is ignored.
WriteResult write_ntriples(TripleList triples, std::span<const Prefix>) {
  return write_lines(triples, "N-Triples");
}

WriteResult write_nquads(TripleList triples, std::span<const Prefix>) {
  return write_lines(triples, "N-Quads");
}

}  // namespace rdf::io
