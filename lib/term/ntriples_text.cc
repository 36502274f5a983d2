// N-Triples text of terms, with literal escapes; triple terms are walked with a stack.
#include "lib/term/ntriples_text.h"

#include <vector>

namespace rdf {

namespace {

void append_u_escape(std::string& out, unsigned code) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += HEX[(code >> shift) & 0xF];
}

void append_flat(std::string& out, const RdfTerm& term) {
  if (term.is_iri()) {
    out += '<';
    out += term.iri().text;
    out += '>';
  } else if (term.is_blank()) {
    out += "_:";
    out += term.blank().label;
  } else {
    const Literal& literal = term.literal();
    out += '"';
    append_escaped_lexical(out, literal.lexical);
    out += '"';
    if (literal.has_language()) {
      out += '@';
      out += literal.language;
      if (literal.direction) out += *literal.direction == Direction::Ltr ? "--ltr" : "--rtl";
    } else if (literal.datatype_iri() != XSD_STRING) {
      out += "^^<";
      out += literal.datatype;
      out += '>';
    }
  }
}

}  // namespace

void append_escaped_lexical(std::string& out, std::string_view text) {
  size_t run = 0;  // start of the pending run of bytes written unchanged
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    const char* escape = nullptr;
    unsigned code = 0;
    size_t width = 1;
    if (c < 0x20 || c == 0x7F) {
      switch (c) {
        case 0x08:
          escape = "\\b";
          break;
        case '\t':
          escape = "\\t";
          break;
        case '\n':
          escape = "\\n";
          break;
        case 0x0C:
          escape = "\\f";
          break;
        case '\r':
          escape = "\\r";
          break;
        default:
          code = c;
          break;
      }
    } else if (c == '"') {
      escape = "\\\"";
    } else if (c == '\\') {
      escape = "\\\\";
    } else if (c == 0xEF && i + 2 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0xBF &&
               (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
      code = 0xFFFE | (static_cast<unsigned char>(text[i + 2]) & 1);  // U+FFFE, U+FFFF
      width = 3;
    } else {
      // An ordinary byte stays in the pending run and is copied later in bulk.
      continue;
    }
    out.append(text.data() + run, i - run);
    if (escape) {
      out += escape;
    } else {
      append_u_escape(out, code);
    }
    // Skips the rest of a multi-byte match; for the three bytes at i=4, i becomes 6 and run
    // becomes 7.
    i += width - 1;
    run = i + 1;
  }
  // Flushes the bytes after the last escape.
  out.append(text.data() + run, text.size() - run);
}

void append_ntriples_text(std::string& out, const RdfTerm& term) {
  if (!term.is_triple()) return append_flat(out, term);
  // Pending work, last first: a term to write or a fixed piece of text.
  struct Item {
    const RdfTerm* term;
    const char* text;
  };
  // A triple term with a null parts pointer is written from a default-constructed TripleParts.
  static const TripleParts empty;
  std::vector<Item> stack{{&term, nullptr}};
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    if (item.text) {
      out += item.text;
    } else if (!item.term->is_triple()) {
      append_flat(out, *item.term);
    } else {
      const TripleTerm& triple = item.term->triple();
      const TripleParts& parts = triple.parts ? *triple.parts : empty;
      out += "<<( ";
      // Pushed in reverse, so the pops come out as subject, " ", predicate, " ", object, " )>>".
      stack.push_back({nullptr, " )>>"});
      stack.push_back({&parts.object, nullptr});
      stack.push_back({nullptr, " "});
      stack.push_back({&parts.predicate, nullptr});
      stack.push_back({nullptr, " "});
      stack.push_back({&parts.subject, nullptr});
    }
  }
}

std::string ntriples_text(const RdfTerm& term) {
  std::string out;
  append_ntriples_text(out, term);
  return out;
}

}  // namespace rdf
