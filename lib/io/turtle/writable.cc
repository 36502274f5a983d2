// Writability checks shared by the N-Triples and Turtle writers.
#include "lib/io/turtle/writable.h"

#include <vector>

#include "lib/io/turtle/lexer.h"
#include "lib/iri/iri.h"
#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"

namespace rdf::io {

bool is_blank_label(std::string_view label) {
  // An empty label, or one ending in '.', is refused.
  if (label.empty() || label.back() == '.') return false;
  size_t i = 0;
  bool first = true;
  while (i < label.size()) {
    size_t length;
    int32_t cp = utf8::decode(label, i, length);
    bool ok =
        first ? (is_pn_chars_u(cp) || (cp >= '0' && cp <= '9')) : (cp == '.' || is_pn_chars(cp));
    if (cp < 0 || !ok) return false;
    first = false;
    i += length;
  }
  return true;
}

bool is_iriref_text(std::string_view iri) {
  for (char ch : iri) {
    auto c = static_cast<unsigned char>(ch);
    // Space, control bytes and the characters IRIREF excludes are refused. Bytes of 0x80 and above
    // pass here and are checked as UTF-8 below.
    if (c <= 0x20 || c == '<' || c == '>' || c == '"' || c == '{' || c == '}' || c == '|' ||
        c == '^' || c == '`' || c == '\\') {
      return false;
    }
  }
  return utf8::is_valid(iri);
}

namespace {

std::optional<std::string> unwritable_iri(std::string_view iri, std::string_view syntax,
                                          bool resolves) {
  if (auto ok = iri::check_absolute_iri(iri); !ok) {
    return str_cat("the IRI <", iri, "> cannot be written in ", syntax, ": ", ok.error().message());
  }
  if (resolves && iri::resolve(iri, iri) != iri) {
    return str_cat("the IRI <", iri, "> cannot be written in ", syntax,
                   ": reading it back would remove its dot segments");
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> unwritable(const RdfTerm& term, std::string_view syntax, bool resolves) {
  // An explicit stack walks nested triple terms. Pushing object, predicate, then subject pops the
  // subject first, so parts are checked in reading order.
  std::vector<const RdfTerm*> stack{&term};
  while (!stack.empty()) {
    const RdfTerm* t = stack.back();
    stack.pop_back();
    if (t->is_iri()) {
      if (auto why = unwritable_iri(t->iri().text, syntax, resolves)) return why;
    } else if (t->is_blank()) {
      if (!is_blank_label(t->blank().label)) {
        return str_cat("the blank node label '", t->blank().label, "' cannot be written in ",
                       syntax);
      }
    } else if (t->is_literal()) {
      const Literal& l = t->literal();
      // Only the lexical form's UTF-8 is checked here; a datatype IRI goes through the same IRI
      // checks as other IRIs.
      if (!utf8::is_valid(l.lexical)) return str_cat("a literal holds malformed UTF-8");
      if (!l.datatype.empty()) {
        if (auto why = unwritable_iri(l.datatype, syntax, resolves)) return why;
      }
    } else if (t->triple().parts) {
      const TripleParts& parts = *t->triple().parts;
      stack.push_back(&parts.object);
      stack.push_back(&parts.predicate);
      stack.push_back(&parts.subject);
    }
  }
  return std::nullopt;
}

}  // namespace rdf::io
