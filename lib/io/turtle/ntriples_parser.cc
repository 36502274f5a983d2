// N-Triples and N-Quads parser: one statement per line, absolute IRIs only.
#include <string>

#include "lib/io/turtle/input.h"
#include "lib/io/turtle/lexer.h"
#include "lib/io/turtle/parsers.h"
#include "lib/io/turtle/term_slot.h"
#include "lib/util/str_cat.h"

namespace rdf::io {
namespace {

// The terms of each statement are parsed into member slots reused from line to line. The sink gets
// pointers into those slots, which are meant to be used during the call.
class NTriplesParser {
 public:
  NTriplesParser(Input& input, bool quads) : in_(input), lex_(input), quads_(quads) {}

  ParseResult parse(StatementSink sink) {
    // A byte-order mark is allowed only at the very start.
    lex_.skip_bom();
    while (true) {
      lex_.skip_ws_inline();
      if (lex_.failed()) return std::unexpected(lex_.error());
      int c = in_.peek();
      if (c < 0) break;
      // Blank lines are skipped, and each still ends a statement for the Input.
      if (c == '\n' || c == '\r') {
        ++in_.pos;
        // statement_done marks a statement boundary for the Input, after empty lines and
        // statements alike.
        in_.statement_done();
        continue;
      }
      if (!statement(sink)) return std::unexpected(lex_.error());
      in_.statement_done();
    }
    // The end of input may come from a read failure, and that is reported instead of success.
    if (in_.failed()) return std::unexpected(in_.io_error());
    return {};
  }

 private:
  // statement ::= directive | triple (or quad), then the end of the line.
  bool statement(StatementSink sink) {
    if (lex_.looking_at("VERSION")) {
      in_.pos += 7;
      if (!VERSION()) return false;
    } else {
      const RdfTerm* s = subject(subject_);
      if (!s) return false;
      lex_.skip_ws_inline();
      const RdfTerm* p = predicate();
      if (!p) return false;
      lex_.skip_ws_inline();
      const RdfTerm* o = object(object_, 0);
      if (!o) return false;
      lex_.skip_ws_inline();
      const RdfTerm* g = nullptr;
      // In N-Quads the graph is optional: a '.' right after the object means the default graph,
      // and g stays null.
      if (quads_ && in_.peek() != '.') {
        g = graphLabel();
        if (!g) return false;
        lex_.skip_ws_inline();
      }
      if (in_.peek() != '.') return expected("'.'");
      ++in_.pos;
      // The statement reaches the sink only after its '.' is read.
      sink(*s, *p, *o, g);
    }
    lex_.skip_ws_inline();
    if (lex_.failed()) return false;
    int c = in_.peek();
    // Anything left on the line is refused, so two statements on one line are an error.
    if (c >= 0 && c != '\n' && c != '\r') return expected("the end of the line");
    return true;
  }

  bool VERSION() {
    // At least one space or tab must follow VERSION directly, so VERSION"1.2" fails.
    if (!lex_.looking_at(" ") && !lex_.looking_at("\t")) return expected("a space after VERSION");
    lex_.skip_ws_inline();
    if (in_.peek() != '"') return expected("a version string");
    // The version string is read into scratch_ and is not kept.
    return lex_.String(scratch_, false);
  }

  bool expected(std::string_view what) {
    // At the end of input the message comes from fail_eof instead of naming a found token.
    if (in_.peek() < 0) return lex_.fail_eof(what);
    return lex_.fail_here(str_cat("expected ", what, ", found ", lex_.describe(in_.pos)));
  }

  // IRIREF as an absolute IRI.
  bool iri(std::string& out) {
    size_t at = in_.pos;
    if (!lex_.IRIREF(out)) return false;
    // Only absolute IRIs are accepted, so "<foo>" fails here, with the error placed at the '<'.
    return lex_.check_absolute_iri(at, out);
  }

  const RdfTerm* subject(TermSlot& slot) {
    int c = in_.peek();
    if (c == '<') {
      // "<<(" is refused as a subject. A "<<" without "(" falls through to the IRI reader.
      if (lex_.looking_at("<<(")) {
        lex_.fail_here("a triple term cannot be a subject");
        return nullptr;
      }
      return iri(slot.iri_text()) ? &slot.iri : nullptr;
    }
    if (c == '_' && in_.at(in_.pos + 1) == ':') {
      return lex_.BLANK_NODE_LABEL(slot.blank_label()) ? &slot.blank : nullptr;
    }
    expected("an IRI or a blank node as subject");
    return nullptr;
  }

  const RdfTerm* predicate() {
    if (in_.peek() != '<' || lex_.looking_at("<<(")) {
      expected("an IRI as predicate");
      return nullptr;
    }
    // predicate_ always holds an Iri from its initializer, so std::get cannot throw here, and the
    // text is rewritten in place.
    return iri(std::get<Iri>(predicate_.value).text) ? &predicate_ : nullptr;
  }

  const RdfTerm* graphLabel() {
    int c = in_.peek();
    if (c == '<' && !lex_.looking_at("<<")) {
      return iri(graph_.iri_text()) ? &graph_.iri : nullptr;
    }
    if (c == '_' && in_.at(in_.pos + 1) == ':') {
      return lex_.BLANK_NODE_LABEL(graph_.blank_label()) ? &graph_.blank : nullptr;
    }
    expected("an IRI or a blank node as graph name, or '.'");
    return nullptr;
  }

  const RdfTerm* object(TermSlot& slot, int depth) {
    int c = in_.peek();
    if (c == '<') {
      if (lex_.looking_at("<<(")) return tripleTerm(slot, depth);
      return iri(slot.iri_text()) ? &slot.iri : nullptr;
    }
    if (c == '_' && in_.at(in_.pos + 1) == ':') {
      return lex_.BLANK_NODE_LABEL(slot.blank_label()) ? &slot.blank : nullptr;
    }
    if (c == '"') return literal(slot.lit()) ? &slot.literal : nullptr;
    expected("an IRI, a blank node, a literal or a triple term as object");
    return nullptr;
  }

  // literal ::= STRING_LITERAL_QUOTE ('^^' IRIREF | LANG_DIR)?
  bool literal(Literal& lit) {
    // The slot's Literal is reused from the previous statement, so the tag, datatype and direction
    // are cleared before being set.
    if (!lex_.String(lit.lexical, false)) return false;
    lit.datatype.clear();
    lit.language.clear();
    lit.direction.reset();
    // The white space after the string is skipped here for good (the caller would skip
    // it next), so that no offset into the window is held across it.
    lex_.skip_ws_inline();
    int c = in_.peek();
    if (c == '@') {
      // This is the tag's start after '@', so language errors point at the tag.
      size_t at = in_.pos + 1;
      if (!lex_.LANG_DIR(lit.language, lit.direction)) return false;
      return lex_.check_language(at, lit.language);
    }
    if (c == '^') {
      if (in_.at(in_.pos + 1) != '^') return lex_.fail_here("expected '^^'");
      in_.pos += 2;
      lex_.skip_ws_inline();
      if (in_.peek() != '<') return expected("a datatype IRI");
      size_t at = in_.pos;
      if (!iri(lit.datatype)) return false;
      return lex_.check_datatype(at, lit.datatype);
    }
    return true;
  }

  // tripleTerm ::= '<<(' subject predicate object ')>>'
  const RdfTerm* tripleTerm(TermSlot& slot, int depth) {
    // Nesting grows only through the object position, by one level per "<<(", because subjects
    // refuse triple terms.
    if (depth >= MAX_NESTING) {
      lex_.fail_here(str_cat("triple terms nested deeper than ", MAX_NESTING, " levels"));
      return nullptr;
    }
    in_.pos += 3;
    lex_.skip_ws_inline();
    // Fresh slots are used because the caller's slot receives the finished triple, and nested
    // parts must not overwrite the storage they are read from.
    TermSlot s, o;
    const RdfTerm* sub = subject(s);
    if (!sub) return nullptr;
    lex_.skip_ws_inline();
    if (in_.peek() != '<' || lex_.looking_at("<<(")) {
      expected("an IRI as predicate");
      return nullptr;
    }
    RdfTerm pred{Iri{}};
    if (!iri(std::get<Iri>(pred.value).text)) return nullptr;
    lex_.skip_ws_inline();
    const RdfTerm* obj = object(o, depth + 1);
    if (!obj) return nullptr;
    lex_.skip_ws_inline();
    if (!lex_.looking_at(")>>")) {
      expected("')>>'");
      return nullptr;
    }
    in_.pos += 3;
    // The finished triple goes into the caller's slot, and the returned pointer points into it.
    slot.triple = make_triple(*sub, std::move(pred), *obj);
    return &slot.triple;
  }

  Input& in_;
  Lexer lex_;
  bool quads_;
  TermSlot subject_, object_, graph_;
  RdfTerm predicate_{Iri{}};
  std::string scratch_;
};

ParseResult run(Input& input, bool quads, StatementSink sink) {
  NTriplesParser parser(input, quads);
  return parser.parse(sink);
}

}  // namespace

// The base IRI is ignored, since only absolute IRIs are accepted.
ParseResult parse_ntriples(std::string_view text, std::string_view, StatementSink sink) {
  Input input(text);
  return run(input, false, sink);
}
ParseResult parse_ntriples(Reader& reader, std::string_view, StatementSink sink) {
  Input input(reader);
  return run(input, false, sink);
}
ParseResult parse_nquads(std::string_view text, std::string_view, StatementSink sink) {
  Input input(text);
  return run(input, true, sink);
}
ParseResult parse_nquads(Reader& reader, std::string_view, StatementSink sink) {
  Input input(reader);
  return run(input, true, sink);
}
// A byte-order mark is skipped only when first_line is 1.
ParseResult parse_ntriples(Reader& reader, std::string_view, StatementSink sink,
                           uint64_t first_line) {
  Input input(reader, first_line);
  return run(input, false, sink);
}
ParseResult parse_nquads(Reader& reader, std::string_view, StatementSink sink,
                         uint64_t first_line) {
  Input input(reader, first_line);
  return run(input, true, sink);
}

}  // namespace rdf::io
