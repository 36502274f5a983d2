// Turtle and TriG writers: prefix declarations, then triples grouped by subject and predicate.
#include <optional>
#include <vector>

#include "lib/io/turtle/lexer.h"
#include "lib/io/turtle/writable.h"
#include "lib/io/turtle/writers.h"
#include "lib/iri/iri.h"
#include "lib/term/ntriples_text.h"
#include "lib/term/vocab.h"
#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"

namespace rdf::io {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A prefix name: empty or PN_PREFIX.
bool is_prefix_name(std::string_view name) {
  // An empty name is the default prefix, written as ":".
  if (name.empty()) return true;
  // PN_PREFIX may contain '.' but may not end in one.
  if (name.back() == '.') return false;
  size_t i = 0;
  bool first = true;
  while (i < name.size()) {
    size_t length;
    int32_t cp = utf8::decode(name, i, length);
    bool ok = first ? is_pn_chars_base(cp) : (cp == '.' || is_pn_chars(cp));
    // A negative code point from decode (malformed UTF-8) also fails the check.
    if (cp < 0 || !ok) return false;
    first = false;
    i += length;
  }
  return true;
}

// A local part that PN_LOCAL takes without escapes (a conservative ASCII subset).
bool is_plain_local(std::string_view local) {
  if (local.empty()) return true;
  // A '.' at either end, or a leading '-', would need escaping in PN_LOCAL, so such local parts
  // stay in angle brackets.
  if (local.back() == '.' || local.front() == '.' || local.front() == '-') return false;
  for (char c : local) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' ||
              c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Turtle's own forms of numbers: INTEGER, DECIMAL, DOUBLE.
bool is_integer_form(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return true;
}

bool is_decimal_form(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  size_t dot = s.find('.');
  // At least one digit must follow the dot, but none need precede it: ".5" passes and "5." fails.
  if (dot == std::string_view::npos || dot + 1 == s.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i != dot && !is_digit(s[i])) return false;
  }
  return true;
}

bool is_double_form(std::string_view s) {
  // The exponent takes an optional sign. A mantissa such as "1.5" is a decimal, "15" an integer,
  // and "1." is taken by the trailing-dot case below.
  size_t e = s.find_first_of("eE");
  if (e == std::string_view::npos) return false;
  std::string_view mantissa = s.substr(0, e), exponent = s.substr(e + 1);
  if (!is_integer_form(exponent)) return false;
  if (is_integer_form(mantissa) || is_decimal_form(mantissa)) return true;
  // "1." before the exponent
  return mantissa.size() >= 2 && mantissa.back() == '.' &&
         is_integer_form(mantissa.substr(0, mantissa.size() - 1));
}

class TurtleWriter {
 public:
  // `out_` starts at the sink's text; form() redirects it for a while.
  TurtleWriter(std::span<const Prefix> prefixes, TextOut& sink, TermTexts* forms = nullptr)
      : prefixes_(prefixes), sink_(sink), out_(&sink.text), forms_(forms) {}

  std::expected<void, Error> write(TripleList triples) {
    for (const Prefix& p : prefixes_) {
      // Each prefix must have a PN_PREFIX name and an absolute IRI of IRIREF characters, or the
      // write fails with a message naming it.
      if (!is_prefix_name(p.name)) {
        return std::unexpected(
            Error{.detail = str_cat("bad prefix ", p.name, ": invalid prefix name")});
      }
      auto ok = iri::check_absolute_iri(p.iri);
      if (!ok)
        return std::unexpected(
            Error{.detail = str_cat("bad prefix ", p.name, ": ", ok.error().message())});
      if (!is_iriref_text(p.iri)) {
        return std::unexpected(Error{.detail = str_cat("bad prefix ", p.name, ": invalid IRI")});
      }
      str_append(*out_, "@prefix ", p.name, ": <", p.iri, "> .\n");
    }
    // A blank line separates the prefixes from the triples only when both are present.
    if (!prefixes_.empty() && !triples.empty()) *out_ += '\n';
    if (forms_) return write_forms(*triples.text_graph());
    // The subject and predicate of the triple before, copied: a triple list may hand out each
    // triple only until the next is read.
    bool first = true;
    RdfTerm subject, predicate_before;
    for (const RdfTriple& t : triples) {
      for (const RdfTerm* term : {&t.subject, &t.predicate, &t.object}) {
        // All three terms are checked before any part of the triple is written. `true` marks
        // Turtle as a syntax that resolves IRIs.
        if (auto why = unwritable(*term, "Turtle", true))
          return std::unexpected(Error{.detail = *why});
      }
      // The same subject and predicate continue with ','; the same subject alone continues with
      // ';'; anything else closes the statement with " ." and starts a new one.
      if (!first && subject == t.subject) {
        if (predicate_before == t.predicate) {
          *out_ += ",\n        ";
        } else {
          *out_ += " ;\n    ";
          predicate(t.predicate);
          *out_ += ' ';
          predicate_before = t.predicate;
        }
      } else {
        if (!first) *out_ += " .\n";
        term(t.subject);
        *out_ += ' ';
        predicate(t.predicate);
        *out_ += ' ';
        subject = t.subject;
        predicate_before = t.predicate;
      }
      term(t.object);
      first = false;
      sink_.piece_done();
    }
    // The last open statement is closed; an empty list writes only the prefixes.
    if (!first) *out_ += " .\n";
    sink_.piece_done();
    return {};
  }

 private:
  void predicate(const RdfTerm& p) {
    // 'a' is used only in predicate position; as subject or object rdf:type stays an IRI.
    if (p.is_iri() && p.iri().text == RDF_TYPE) {
      *out_ += 'a';
    } else {
      term(p);
    }
  }

  // An IRI as a prefixed name when a namespace covers it, else in angle brackets.
  void iri(std::string_view text) {
    const Prefix* best = nullptr;
    for (const Prefix& p : prefixes_) {
      if (text.starts_with(p.iri) && is_plain_local(text.substr(p.iri.size())) &&
          (!best || p.iri.size() > best->iri.size())) {
        best = &p;
      }
    }
    if (best) {
      str_append(*out_, best->name, ":", text.substr(best->iri.size()));
    } else {
      str_append(*out_, "<", text, ">");
    }
  }

  void literal(const Literal& l) {
    // A bare number is used only when the XSD type and the lexical form agree. "1.0"^^xsd:double
    // has no exponent, so it stays quoted, since a bare 1.0 would read back as a decimal.
    if (!l.has_language() && l.datatype.starts_with(XSD_NS)) {
      std::string_view type = std::string_view(l.datatype).substr(XSD_NS.size());
      bool short_form = (type == "integer" && is_integer_form(l.lexical)) ||
                        (type == "decimal" && is_decimal_form(l.lexical)) ||
                        (type == "double" && is_double_form(l.lexical)) ||
                        (type == "boolean" && (l.lexical == "true" || l.lexical == "false"));
      if (short_form) {
        *out_ += l.lexical;
        return;
      }
    }
    *out_ += '"';
    append_escaped_lexical(*out_, l.lexical);
    *out_ += '"';
    if (l.has_language()) {
      str_append(*out_, "@", l.language);
      // The direction follows the language tag.
      if (l.direction) *out_ += *l.direction == Direction::Ltr ? "--ltr" : "--rtl";
    } else if (!l.datatype.empty()) {
      *out_ += "^^";
      iri(l.datatype);
    }
  }

  void term(const RdfTerm& t) {
    if (t.is_iri()) {
      iri(t.iri().text);
    } else if (t.is_blank()) {
      str_append(*out_, "_:", t.blank().label);
    } else if (t.is_literal()) {
      literal(t.literal());
    } else {
      // Triple terms in N-Triples form: full IRIs inside, written without recursion.
      append_ntriples_text(*out_, t);
    }
  }

  // The triples of a TextGraph, each term's form made once: the same text as write() makes from
  // the triples read back one by one.
  std::expected<void, Error> write_forms(const TextGraph& graph) {
    bool first = true;
    uint32_t subject = 0, predicate_before = 0;
    // Two ids with equal text count as one term for grouping.
    auto same = [&](uint32_t a, uint32_t b) { return a == b || graph.texts[a] == graph.texts[b]; };
    // A blank node has no kept form and is written as its graph text.
    auto written = [&](uint32_t id) { return forms_->made(id) ? (*forms_)[id] : graph.texts[id]; };
    for (const TextTriple& t : graph.triples) {
      for (uint32_t id : {t.subject, t.predicate, t.object}) {
        if (auto made = form(graph, id); !made) return made;
      }
      if (!first && same(subject, t.subject)) {
        if (same(predicate_before, t.predicate)) {
          *out_ += ",\n        ";
        } else {
          *out_ += " ;\n    ";
          predicate_form(graph, t.predicate);
          *out_ += ' ';
          predicate_before = t.predicate;
        }
      } else {
        if (!first) *out_ += " .\n";
        *out_ += written(t.subject);
        *out_ += ' ';
        predicate_form(graph, t.predicate);
        *out_ += ' ';
        subject = t.subject;
        predicate_before = t.predicate;
      }
      *out_ += written(t.object);
      first = false;
      sink_.piece_done();
    }
    if (!first) *out_ += " .\n";
    sink_.piece_done();
    return {};
  }

  // The form of term `id` made and kept once it is known to be writable; a blank node's form is
  // its text in the graph, "_:" and its label, and is not kept.
  std::expected<void, Error> form(const TextGraph& graph, uint32_t id) {
    if (forms_->made(id)) return {};
    const std::string_view text = graph.texts[id];
    // A blank node with a valid label needs no check and no kept form.
    if (text.starts_with("_:") && is_blank_label(text.substr(2))) return {};
    const RdfTerm t = graph.term(id);
    if (auto why = unwritable(t, "Turtle", true)) return std::unexpected(Error{.detail = *why});
    // term() writes its output into the arena, and keep() records it from `start`. `out_` must be
    // restored afterwards, or later output would go to the arena.
    std::string* out = out_;
    out_ = &forms_->arena();
    const size_t start = out_->size();
    term(t);
    forms_->keep(id, start);
    out_ = out;
    return {};
  }

  // rdf:type as 'a', as predicate() writes it.
  void predicate_form(const TextGraph& graph, uint32_t id) {
    const std::string_view text = graph.texts[id];
    // rdf:type is recognised by its text: '<', RDF_TYPE, '>', which is exactly RDF_TYPE.size() + 2
    // bytes.
    if (text.size() == RDF_TYPE.size() + 2 && text.front() == '<' &&
        text.substr(1, RDF_TYPE.size()) == RDF_TYPE) {
      *out_ += 'a';
    } else {
      *out_ += forms_->made(id) ? (*forms_)[id] : text;
    }
  }

  std::span<const Prefix> prefixes_;
  TextOut& sink_;
  std::string* out_;
  TermTexts* forms_;
};

}  // namespace

WriteResult write_turtle(TripleList triples, std::span<const Prefix> prefixes) {
  std::optional<TermTexts> forms;
  // Kept forms are made only when the list carries a text graph.
  if (triples.text_graph()) forms.emplace(*triples.text_graph());
  return write_measured([&](TextOut& sink) {
    return TurtleWriter(prefixes, sink, forms ? &*forms : nullptr).write(triples);
  });
}

WriteResult write_trig(TripleList triples, std::span<const Prefix> prefixes) {
  // TriG output is the same text as Turtle: the triples of the default graph.
  return write_turtle(triples, prefixes);
}

}  // namespace rdf::io
