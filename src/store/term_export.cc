// Export of store terms to RdfTerm values and their text forms.
#include "src/store/term_export.h"

#include <algorithm>

#include "absl/container/inlined_vector.h"

namespace shacl {

namespace {

// Any term but a triple term.
rdf::RdfTerm export_flat(const TermStore& store, const Term& term) {
  // Triple terms never reach this switch because export_term handles them itself, so the default
  // branch treats every remaining kind as a literal.
  switch (term.kind) {
    case TermKind::Iri:
      return rdf::RdfTerm(rdf::Iri{std::string(string_text(store, term.text()))});
    case TermKind::BlankNode: {
      std::string label(string_text(store, term.label()));
      // A stored label holds its scope and a ':' (as "1:b3"). Replacing every ':' gives "1_b3",
      // the exported form that find_term turns back.
      std::replace(label.begin(), label.end(), ':', '_');
      return rdf::RdfTerm(rdf::BlankNode{std::move(label)});
    }
    default: {
      rdf::Literal literal;
      literal.lexical = std::string(string_text(store, term.lexical()));
      // A language-tagged literal keeps its tag and direction and leaves the datatype unset. Any
      // other literal has its datatype IRI read through that IRI's own term record.
      if (term.has_language()) {
        literal.language = std::string(string_text(store, term.language));
        literal.direction = term.direction;
      } else {
        std::string_view datatype = string_text(store, term_record(store, term.datatype).text());
        // An xsd:string datatype is left absent, so a plain literal and an explicit xsd:string
        // literal export the same way.
        if (datatype != rdf::XSD_STRING) literal.datatype = std::string(datatype);
      }
      return rdf::RdfTerm(std::move(literal));
    }
  }
}

}  // namespace

rdf::RdfTerm export_term(const TermStore& store, TermId id) {
  const Term& top = term_record(store, id);
  // A term that is not a triple returns here, before any Frame is built.
  if (!top.is_triple()) return export_flat(store, top);
  // Triple terms nest; walk them with a stack, children before parents.
  struct Frame {
    explicit Frame(const Triple* t) : triple(t) {}
    const Triple* triple;
    // next counts the parts already filled: 0 means subject next, 1 predicate, 2 object, and 3
    // means the triple can be built.
    int next = 0;
    rdf::RdfTerm parts[3];
  };
  absl::InlinedVector<Frame, 4> stack;
  stack.emplace_back(&triple_of(store, top));
  while (true) {
    // The reference is taken afresh on each pass because emplace_back may reallocate the stack and
    // move its frames.
    Frame& frame = stack.back();
    if (frame.next < 3) {
      const Triple& t = *frame.triple;
      TermId child = frame.next == 0 ? t.subject : frame.next == 1 ? t.predicate : t.object;
      const Term& record = term_record(store, child);
      // A nested triple pushes its own frame without advancing next. When that frame finishes, its
      // result fills parts[next] of this frame. Example: for << <a> <p> << <b> <q> <c> >> >>,
      // parts 0 and 1 are exported directly, the inner triple is built in its own frame and
      // becomes part 2.
      if (record.is_triple()) {
        stack.emplace_back(&triple_of(store, record));
      } else {
        rdf::RdfTerm value = export_flat(store, record);
        frame.parts[frame.next++] = std::move(value);
      }
      continue;
    }
    rdf::RdfTerm done = rdf::make_triple(std::move(frame.parts[0]), std::move(frame.parts[1]),
                                         std::move(frame.parts[2]));
    stack.pop_back();
    // The outermost frame was pushed first, so an empty stack means the whole term is built.
    if (stack.empty()) return done;
    Frame& parent = stack.back();
    parent.parts[parent.next++] = std::move(done);
  }
}

std::optional<std::string_view> term_text(const TermStore& store, TermId id) {
  const Term& term = term_record(store, id);
  if (term.is_triple()) return std::nullopt;
  // Iri, blank and literal records all keep their StringId in ref, so one read serves every kind.
  // A literal yields only its lexical form, without datatype or tag.
  return string_text(store, term.ref);
}

std::string iri_text(const TermStore& store, TermId id) {
  const Term& term = term_record(store, id);
  if (!term.is_iri()) return {};
  return std::string(string_text(store, term.text()));
}

std::string term_plain_text(const TermStore& store, TermId id) {
  const Term& term = term_record(store, id);
  if (term.is_iri()) return std::string(string_text(store, term.text()));
  // Blank nodes go through export_term, so their text shows '_' where the stored label has ':'.
  return ntriples_text(export_term(store, id));
}

std::string term_local_name(const TermStore& store, TermId id) {
  const Term& term = term_record(store, id);
  if (term.is_iri()) {
    std::string_view text = string_text(store, term.text());
    // Example: "a/b#c" is cut after '#' and gives "c"; "a/b/" gives the empty text.
    size_t cut = text.find_last_of("#/");
    // An IRI with neither character falls through to its N-Triples form, angle brackets included.
    if (cut != std::string_view::npos) return std::string(text.substr(cut + 1));
  }
  return ntriples_text(export_term(store, id));
}

}  // namespace shacl
