// Turtle and TriG parser: recursive descent, one function per grammar production.
//
// Emission order. A triple is handed to the sink as soon as its object term
// exists, before the triples nested inside that object:
//   :s :p [ :q :o ]        gives  (:s :p _:b)  then  (_:b :q :o)
//   :s :p ( :a :b )        gives  (:s :p _:l1) (_:l1 first :a) (_:l1 rest _:l2) (_:l2 first :b)
//                                 (_:l2 rest nil)
//   :s :p << :a :b :c >>   gives  (:s :p _:r)  then  (_:r reifies <<( :a :b :c )>>)
//   :s :p :o {| :q :z |}   gives  (:s :p :o) (_:r reifies <<( :s :p :o )>>) (_:r :q :z)
// so that terms are met, and numbered by the store, in the order they first
// appear in the text. A nested construct in subject position comes first in the
// text, and so do its triples.
#include <memory>
#include <string>
#include <vector>

#include "lib/io/turtle/input.h"
#include "lib/io/turtle/lexer.h"
#include "lib/io/turtle/parsers.h"
#include "lib/io/turtle/term_reader.h"
#include "lib/io/turtle/term_slot.h"
#include "lib/term/vocab.h"
#include "lib/util/str_cat.h"

namespace rdf::io {
namespace {

// The scratch terms of one nesting level.
struct Level {
  // Each nesting depth has its own subject and object slots, so a construct read one level down
  // never overwrites a term its enclosing level still points to.
  TermSlot subject;
  // Kept as a whole term so that verb() can either store rdf:type in it or write a new IRI's text
  // into it.
  RdfTerm predicate{Iri{}};
  TermSlot object;
};

class TurtleParser {
 public:
  // Always reads Turtle forms, not N3; the vocabulary IRIs are built once per parser and reused
  // for every triple that needs them.
  TurtleParser(Input& input, std::string_view base, bool trig)
      : r_(input, base, false),
        in_(r_.in),
        lex_(r_.lex),
        trig_(trig),
        rdf_type_(make_iri(std::string(RDF_TYPE))),
        rdf_first_(make_iri(std::string(RDF_FIRST))),
        rdf_rest_(make_iri(std::string(RDF_REST))),
        rdf_nil_(make_iri(std::string(RDF_NIL))),
        rdf_reifies_(make_iri(std::string(RDF_REIFIES))) {}

  ParseResult parse(StatementSink sink) {
    // sink_ points at this call's argument, so emit() may be used only while parse() runs.
    sink_ = &sink;
    return r_.statements([this] { return statement(); });
  }

 private:
  // ---- helpers ----

  Level& level(int depth) {
    // Levels are created on demand, one per depth reached; holding them by unique_ptr keeps a
    // Level& valid when a deeper call grows the vector.
    while (levels_.size() <= static_cast<size_t>(depth))
      levels_.push_back(std::make_unique<Level>());
    return *levels_[depth];
  }

  // A fresh blank node. Generated labels start with '-', which no written label can.
  void fresh_blank(std::string& label) {
    label.clear();
    // The counter is incremented first, so the first label is "-1", then "-2", and so on across
    // the whole document.
    str_append(label, "-", ++blank_counter_);
  }

  // graph_ is null outside a named graph block.
  void emit(const RdfTerm& s, const RdfTerm& p, const RdfTerm& o) { (*sink_)(s, p, o, graph_); }

  // Emits in the order the triples were appended, then empties the vector.
  void flush(std::vector<RdfTriple>& pending) {
    for (const RdfTriple& t : pending) emit(t.subject, t.predicate, t.object);
    pending.clear();
  }

  // ---- single terms, read into `slot` ----

  const RdfTerm* iri(TermSlot& slot) { return r_.iri(slot.iri_text()) ? &slot.iri : nullptr; }

  const RdfTerm* BLANK_NODE_LABEL(TermSlot& slot) {
    return lex_.BLANK_NODE_LABEL(slot.blank_label()) ? &slot.blank : nullptr;
  }

  // ANON ::= '[' WS* ']', a fresh blank node; `what` is the ']' expected.
  const RdfTerm* ANON(TermSlot& slot, std::string_view what) {
    // Callers have already seen '['.
    ++in_.pos;  // '['
    r_.skip_ws();
    if (r_.peek() != ']') {
      r_.expected(what);
      return nullptr;
    }
    ++in_.pos;
    fresh_blank(slot.blank_label());
    return &slot.blank;
  }

  // ---- statements ----

  // statement ::= directive | triples '.'   (TriG: directive | block)
  bool statement() {
    int c = r_.peek();
    // This is computed for the watch: a directive at or after watch_->from, or data before it, is
    // recorded before the statement is parsed.
    bool directive = c == '@' || lex_.looking_at_keyword("prefix") ||
                     lex_.looking_at_keyword("base") || lex_.looking_at_keyword("version");
    if (watch_ != nullptr) {
      if (directive && in_.pos >= watch_->from) watch_->directive_seen = true;
      if (!directive && in_.pos < watch_->from) watch_->data_before_from = true;
    }
    if (c == '@') return at_directive();
    if (lex_.looking_at_keyword("prefix")) {
      // Skips the keyword's six letters; the SPARQL forms take no closing '.'.
      in_.pos += 6;
      return sparqlPrefix();
    }
    if (lex_.looking_at_keyword("base")) {
      in_.pos += 4;
      return sparqlBase();
    }
    if (lex_.looking_at_keyword("version")) {
      in_.pos += 7;
      return VersionSpecifier();
    }
    if (trig_) return block();
    if (!triples(0)) return false;
    return r_.expect_char('.', "'.' at the end of the statement");
  }

  // '@prefix', '@base' or '@version', each ended by '.'.
  bool at_directive() {
    size_t at = in_.pos;
    // Reads the letters after '@': in "@prefix ex: <x> ." word is "prefix" and the position moves
    // to the space; an unknown word fails at the '@'.
    size_t end = r_.letters_end(at + 1);
    std::string_view word = in_.view(at + 1, end);
    in_.pos = end;
    bool ok;
    if (word == "prefix") {
      ok = sparqlPrefix();
    } else if (word == "base") {
      ok = sparqlBase();
    } else if (word == "version") {
      ok = VersionSpecifier();
    } else {
      return lex_.fail(at, "expected @prefix, @base or @version");
    }
    // Only the '@' forms need the closing '.'; a failed directive skips this check so its own
    // error stands.
    return ok && r_.expect_char('.', "'.' after the directive");
  }

  // PNAME_NS IRIREF and IRIREF, after the keyword.
  bool sparqlPrefix() { return r_.prefix_directive(); }
  bool sparqlBase() { return r_.base_directive(); }

  // VersionSpecifier ::= STRING_LITERAL_QUOTE | STRING_LITERAL_SINGLE_QUOTE
  bool VersionSpecifier() {
    r_.skip_ws();
    int c = r_.peek();
    if (c != '"' && c != '\'') return r_.expected("a version string");
    // Three equal quotes would open a long string, which a version may not be.
    if (r_.peek_at(1) == c && r_.peek_at(2) == c) {
      return lex_.fail_here("a version string cannot be a long string");
    }
    // The version string is read to check and consume it, then dropped.
    std::string version;
    return lex_.String(version, true);
  }

  // TriG: block ::= triplesOrGraph | wrappedGraph | triples2 | "GRAPH" labelOrSubject wrappedGraph
  bool block() {
    int c = r_.peek();
    if (c == '{') return wrappedGraph(nullptr);
    if (lex_.looking_at_keyword("graph")) {
      in_.pos += 5;
      r_.skip_ws();
      // The graph name goes into level 0's subject slot.
      const RdfTerm* label = labelOrSubject(level(0).subject);
      if (!label) return false;
      r_.skip_ws();
      if (r_.peek() != '{') return r_.expected("'{' after the graph name");
      return wrappedGraph(label);
    }
    // Only a term that can name a graph may be followed by '{': an IRI that is not '<<', a blank
    // label, a prefixed name, or "[]"; '(' and '<<' lead straight to triples.
    bool graph_possible =
        c == '<' ? !lex_.looking_at("<<") : (r_.at_blank_label() || r_.at_name_start());
    if (c == '[') {
      // "[]" may name a graph; "[ ... ]" starts triples.
      size_t save = in_.pos;
      ++in_.pos;
      r_.skip_ws();
      bool anon = r_.peek() == ']';
      in_.pos = save;
      graph_possible = anon;
    }
    if (graph_possible) {
      Level& top = level(0);
      // The term is read once and then serves as either graph name or subject: "ex:g { ... }"
      // opens a graph, while "ex:s ex:p ex:o ." is a triple.
      const RdfTerm* label = labelOrSubject(top.subject);
      if (!label) return false;
      r_.skip_ws();
      if (r_.peek() == '{') return wrappedGraph(label);
      if (!predicateObjectList(*label, 0)) return false;
      return r_.expect_char('.', "'.' at the end of the statement");
    }
    if (!triples(0)) return false;
    return r_.expect_char('.', "'.' at the end of the statement");
  }

  // labelOrSubject ::= iri | BlankNode
  const RdfTerm* labelOrSubject(TermSlot& slot) {
    int c = r_.peek();
    if (c == '[') return ANON(slot, "']'");
    if (r_.at_blank_label()) return BLANK_NODE_LABEL(slot);
    if (c == '<' || r_.at_name_start()) return iri(slot);
    r_.expected("an IRI or a blank node");
    return nullptr;
  }

  // wrappedGraph ::= '{' triplesBlock? '}'   triplesBlock ::= triples ('.' triplesBlock?)?
  bool wrappedGraph(const RdfTerm* label) {
    if (label) {
      // The label points into level 0's subject slot, which the graph's own triples overwrite, so
      // it is copied into graph_term_ first.
      graph_term_ = *label;
      graph_ = &graph_term_;
    } else {
      graph_ = nullptr;
    }
    ++in_.pos;  // '{'
    // Triples are separated by '.', and the last '.' is optional, so "{ :a :b :c . :d :e :f }" and
    // "{ :a :b :c . }" are both read.
    while (true) {
      r_.skip_ws();
      if (r_.peek() == '}') break;
      if (!triples(0)) return false;
      r_.skip_ws();
      if (r_.peek() == '.') {
        ++in_.pos;
        continue;
      }
      if (r_.peek() != '}') return r_.expected("'.' or '}'");
    }
    ++in_.pos;
    // Statements after the block go to the default graph again.
    graph_ = nullptr;
    return true;
  }

  // triples ::= subject predicateObjectList | blankNodePropertyList predicateObjectList?
  //           | reifiedTriple predicateObjectList?
  bool triples(int depth) {
    Level& lv = level(depth);
    int c = r_.peek();
    const RdfTerm* subject = nullptr;
    bool list_optional = false;
    // "[]" is a blank subject that needs a predicate list, while "[ :p :o ]" may stand alone as a
    // statement.
    if (c == '[') {
      size_t at = in_.pos;
      ++in_.pos;
      r_.skip_ws();
      if (r_.peek() == ']') {
        ++in_.pos;
        fresh_blank(lv.subject.blank_label());
        subject = &lv.subject.blank;
      } else {
        in_.pos = at;
        subject = blankNodePropertyList(lv.subject, nullptr, nullptr, depth);
        list_optional = true;
      }
    } else if (c == '<' && lex_.looking_at("<<") && !lex_.looking_at("<<(")) {
      std::vector<RdfTriple> pending;
      subject = reifiedTriple(lv.subject, pending, depth);
      if (!subject) return false;
      flush(pending);
      list_optional = true;
    } else {
      subject = this->subject(lv.subject, depth);
    }
    if (!subject) return false;
    r_.skip_ws();
    // A property list or reified triple alone is a whole statement when '.', '}' or the end of
    // input follows.
    if (list_optional && (r_.peek() == '.' || r_.peek() == '}' || r_.peek() < 0)) return true;
    return predicateObjectList(*subject, depth);
  }

  // subject ::= iri | BlankNode | collection
  const RdfTerm* subject(TermSlot& slot, int depth) {
    int c = r_.peek();
    if (c == '(') return collection(slot, nullptr, nullptr, depth);
    if (c == '<') {
      // Checked before iri() so the error names the misplaced triple term rather than a bad IRI.
      if (lex_.looking_at("<<(")) {
        lex_.fail_here("a triple term cannot be a subject");
        return nullptr;
      }
      return iri(slot);
    }
    if (r_.at_blank_label()) return BLANK_NODE_LABEL(slot);
    if (r_.at_name_start()) return iri(slot);
    r_.expected("a subject");
    return nullptr;
  }

  // predicateObjectList ::= verb objectList (';' (verb objectList)?)*
  bool predicateObjectList(const RdfTerm& subject, int depth) {
    Level& lv = level(depth);
    if (!verb(lv.predicate)) return false;
    if (!objectList(subject, lv.predicate, depth)) return false;
    while (true) {
      r_.skip_ws();
      if (r_.peek() != ';') return !lex_.failed();
      // Runs of ';' count as one, and a terminator after them ends the list: ":s :p :o ; ." is
      // accepted, and '|' lets "{| :q :z ; |}" close.
      while (r_.peek() == ';') {
        ++in_.pos;
        r_.skip_ws();
      }
      int c = r_.peek();
      if (c == '.' || c == ']' || c == '}' || c == '|' || c < 0) return !lex_.failed();
      if (!verb(lv.predicate)) return false;
      if (!objectList(subject, lv.predicate, depth)) return false;
    }
  }

  // verb ::= predicate | 'a'
  bool verb(RdfTerm& out) {
    r_.skip_ws();
    // 'a' counts as the keyword only when neither ':', '.' nor a name character follows it, so
    // "a:b" and "abc" take the IRI path.
    if (r_.peek() == 'a') {
      int next = r_.peek_at(1);
      size_t length;
      int32_t cp = lex_.code_point(in_.pos + 1, length);
      bool name_goes_on = next == ':' || next == '.' || (cp >= 0 && is_pn_chars(cp));
      if (!name_goes_on) {
        ++in_.pos;
        out = rdf_type_;
        return true;
      }
    }
    if (r_.peek() == '<' && lex_.looking_at("<<")) return r_.expected("a predicate IRI");
    if (r_.peek() != '<' && !r_.at_name_start()) return r_.expected("a predicate");
    // The slot may hold another kind of term, so it is made an Iri if needed before its text is
    // overwritten.
    if (!out.is_iri()) out = RdfTerm(Iri{});
    return r_.iri(std::get<Iri>(out.value).text);
  }

  // objectList ::= object annotation (',' object annotation)*
  bool objectList(const RdfTerm& subject, const RdfTerm& predicate, int depth) {
    while (true) {
      r_.skip_ws();
      // Every object of the list reuses this depth's object slot; the triple is emitted inside
      // object() before any annotation is read.
      const RdfTerm* o = object(subject, predicate, level(depth).object, depth);
      if (!o) return false;
      if (!annotation(subject, predicate, *o, depth)) return false;
      r_.skip_ws();
      if (r_.peek() != ',') return !lex_.failed();
      ++in_.pos;
    }
  }

  // object: reads the term into `slot`, emits (subject predicate object), then
  // the triples nested inside it.
  const RdfTerm* object(const RdfTerm& s, const RdfTerm& p, TermSlot& slot, int depth) {
    int c = r_.peek();
    const RdfTerm* o = nullptr;
    switch (c) {
      case '[':
        // Property lists and collections emit (s p o) themselves, before their inner triples.
        return blankNodePropertyList(slot, &s, &p, depth);
      case '(':
        return collection(slot, &s, &p, depth);
      case '<':
        if (lex_.looking_at("<<(")) {
          o = tripleTerm(slot, depth);
        } else if (lex_.looking_at("<<")) {
          std::vector<RdfTriple> pending;
          o = reifiedTriple(slot, pending, depth);
          if (!o) return nullptr;
          // The triple naming the reifier comes first, then the reifying triples gathered in
          // pending.
          emit(s, p, *o);
          flush(pending);
          return o;
        } else {
          o = iri(slot);
        }
        break;
      default:
        o = plainObject(slot);
    }
    if (o) emit(s, p, *o);
    return o;
  }

  // The object forms that are a single term: BlankNode label, literal, prefixed name.
  const RdfTerm* plainObject(TermSlot& slot) {
    int c = r_.peek();
    if (r_.at_blank_label()) return BLANK_NODE_LABEL(slot);
    if (c == '"' || c == '\'') return r_.RDFLiteral(slot.lit()) ? &slot.literal : nullptr;
    if (r_.at_number()) return r_.NumericLiteral(slot.lit()) ? &slot.literal : nullptr;
    if (r_.at_name_start()) {
      // BooleanLiteral or a prefixed name.
      for (std::string_view word : {std::string_view("true"), std::string_view("false")}) {
        if (lex_.looking_at(word) && !r_.name_goes_on(in_.pos + word.size())) {
          in_.pos += word.size();
          Literal& lit = slot.lit();
          lit.lexical.assign(word);
          lit.datatype.assign(XSD_BOOLEAN);
          lit.language.clear();
          lit.direction.reset();
          return &slot.literal;
        }
      }
      return iri(slot);
    }
    r_.expected("an object");
    return nullptr;
  }

  // blankNodePropertyList ::= '[' predicateObjectList ']'; with an enclosing
  // (s, p) the triple (s p b) is emitted before the list's own triples.
  const RdfTerm* blankNodePropertyList(TermSlot& slot, const RdfTerm* s, const RdfTerm* p,
                                       int depth) {
    if (!r_.enter(depth + 1)) return nullptr;
    ++in_.pos;  // '['
    // b lives in this depth's slot, while the inner list works on level depth + 1, so b stays
    // intact while the inner triples are read.
    fresh_blank(slot.blank_label());
    const RdfTerm& b = slot.blank;
    r_.skip_ws();
    if (r_.peek() == ']') {
      ++in_.pos;  // ANON
      if (s) emit(*s, *p, b);
      return &b;
    }
    if (s) emit(*s, *p, b);
    if (!predicateObjectList(b, depth + 1)) return nullptr;
    if (!r_.expect_char(']', "']'")) return nullptr;
    return &b;
  }

  // collection ::= '(' object* ')'
  const RdfTerm* collection(TermSlot& slot, const RdfTerm* s, const RdfTerm* p, int depth) {
    if (!r_.enter(depth + 1)) return nullptr;
    ++in_.pos;  // '('
    r_.skip_ws();
    // "()" is rdf:nil itself and yields no list triples.
    if (r_.peek() == ')') {
      ++in_.pos;
      if (s) emit(*s, *p, rdf_nil_);
      return &rdf_nil_;
    }
    fresh_blank(slot.blank_label());
    const RdfTerm& head = slot.blank;
    if (s) emit(*s, *p, head);
    // The current node is a local copy, so new rest nodes can be made while head stays in the slot
    // returned to the caller.
    RdfTerm node = head;
    TermSlot& element = level(depth + 1).object;
    while (true) {
      const RdfTerm* o = object(node, rdf_first_, element, depth + 1);
      if (!o) return nullptr;
      r_.skip_ws();
      if (r_.peek() == ')') {
        ++in_.pos;
        emit(node, rdf_rest_, rdf_nil_);
        return &head;
      }
      // Only the end of input fails here; any other byte is read as the next element.
      if (r_.peek() < 0) {
        r_.expected("')'");
        return nullptr;
      }
      // Each new node is linked by rdf:rest before its element is read, keeping the order shown at
      // the top of the file.
      RdfTerm next{BlankNode{}};
      fresh_blank(std::get<BlankNode>(next.value).label);
      emit(node, rdf_rest_, next);
      node = std::move(next);
    }
  }

  // reifiedTriple ::= '<<' rtSubject verb rtObject reifier? '>>'
  // The reifier goes into `slot`; the reifying triple, then those of nested
  // reified triples, are appended to `pending` for the caller to emit.
  const RdfTerm* reifiedTriple(TermSlot& slot, std::vector<RdfTriple>& pending, int depth) {
    if (!r_.enter(depth + 1)) return nullptr;
    in_.pos += 2;  // '<<'
    Level& lv = level(depth + 1);
    // The reifying triples of nested reified triples collect here, to follow this one's.
    std::vector<RdfTriple> inner;
    r_.skip_ws();
    // rtSubject ::= iri | BlankNode | reifiedTriple
    const RdfTerm* s = nullptr;
    if (r_.peek() == '<' && lex_.looking_at("<<(")) {
      lex_.fail_here("a triple term cannot be a subject");
      return nullptr;
    } else if (r_.peek() == '<' && lex_.looking_at("<<")) {
      s = reifiedTriple(lv.subject, inner, depth + 1);
    } else {
      s = BlankNode_or_iri(lv.subject);
    }
    if (!s) return nullptr;
    // Copied because it is moved into the triple term built below.
    RdfTerm subject_copy = *s;
    if (!verb(lv.predicate)) return nullptr;
    r_.skip_ws();
    // rtObject ::= iri | BlankNode | literal | tripleTerm | reifiedTriple
    const RdfTerm* o = nullptr;
    int c = r_.peek();
    if (c == '<' && lex_.looking_at("<<(")) {
      o = tripleTerm(lv.object, depth + 1);
    } else if (c == '<' && lex_.looking_at("<<")) {
      o = reifiedTriple(lv.object, inner, depth + 1);
    } else if (c == '[' || c == '<' || r_.at_blank_label()) {
      o = BlankNode_or_iri(lv.object);
    } else if (c == '(') {
      lex_.fail_here("a collection cannot be in a reified triple");
      return nullptr;
    } else {
      o = plainObject(lv.object);
    }
    if (!o) return nullptr;
    RdfTerm tt = make_triple(std::move(subject_copy), lv.predicate, *o);
    r_.skip_ws();
    const RdfTerm* r = nullptr;
    if (r_.peek() == '~') {
      r = reifier(slot);
      if (!r) return nullptr;
      r_.skip_ws();
    } else {
      // Without '~' the reifier is a fresh blank node, numbered after any reifier nested inside
      // it.
      fresh_blank(slot.blank_label());
      r = &slot.blank;
    }
    if (!lex_.looking_at(">>")) {
      r_.expected("'>>'");
      return nullptr;
    }
    in_.pos += 2;
    // For example, "<< << :a :b :c >> :p :o >>" numbers the inner reifier -1 and the outer -2, and
    // appends (_:-2 reifies <<( _:-1 :p :o )>>) before (_:-1 reifies <<( :a :b :c )>>).
    pending.push_back(RdfTriple{*r, rdf_reifies_, std::move(tt)});
    for (RdfTriple& t : inner) pending.push_back(std::move(t));
    return r;
  }

  // reifier ::= '~' (iri | BlankNode)?
  const RdfTerm* reifier(TermSlot& slot) {
    ++in_.pos;  // '~'
    r_.skip_ws();
    int c = r_.peek();
    if (c == '<' && !lex_.looking_at("<<")) return iri(slot);
    if (c == '[' || r_.at_blank_label() || (c != '<' && r_.at_name_start())) {
      return BlankNode_or_iri(slot);
    }
    // A '~' followed by nothing usable, such as '>>' or '<<', gives a fresh blank reifier.
    fresh_blank(slot.blank_label());
    return &slot.blank;
  }

  // iri | BLANK_NODE_LABEL | ANON
  const RdfTerm* BlankNode_or_iri(TermSlot& slot) {
    int c = r_.peek();
    if (c == '[') return ANON(slot, "']' (only an empty blank node is allowed here)");
    if (r_.at_blank_label()) return BLANK_NODE_LABEL(slot);
    if ((c == '<' && !lex_.looking_at("<<")) || r_.at_name_start()) {
      return iri(slot);
    }
    r_.expected("an IRI or a blank node");
    return nullptr;
  }

  // tripleTerm ::= '<<(' ttSubject verb ttObject ')>>'
  const RdfTerm* tripleTerm(TermSlot& slot, int depth) {
    if (!r_.enter(depth + 1)) return nullptr;
    in_.pos += 3;  // '<<('
    Level& lv = level(depth + 1);
    r_.skip_ws();
    // A triple term's subject cannot start with '<<' of any kind.
    if (r_.peek() == '<' && lex_.looking_at("<<")) {
      lex_.fail_here("a subject of a triple term is an IRI or a blank node");
      return nullptr;
    }
    const RdfTerm* s = BlankNode_or_iri(lv.subject);
    if (!s) return nullptr;
    RdfTerm subject_copy = *s;
    if (!verb(lv.predicate)) return nullptr;
    r_.skip_ws();
    // ttObject ::= iri | BlankNode | literal | tripleTerm
    const RdfTerm* o = nullptr;
    int c = r_.peek();
    if (c == '<' && lex_.looking_at("<<(")) {
      // Triple terms nest only in the object position.
      o = tripleTerm(lv.object, depth + 1);
    } else if (c == '<' && lex_.looking_at("<<")) {
      lex_.fail_here("a reified triple cannot be inside a triple term");
      return nullptr;
    } else if (c == '[' || c == '<' || r_.at_blank_label()) {
      o = BlankNode_or_iri(lv.object);
    } else if (c == '(') {
      lex_.fail_here("a collection cannot be inside a triple term");
      return nullptr;
    } else {
      o = plainObject(lv.object);
    }
    if (!o) return nullptr;
    r_.skip_ws();
    if (!lex_.looking_at(")>>")) {
      r_.expected("')>>'");
      return nullptr;
    }
    in_.pos += 3;
    // The term is built anew each time into the slot's triple field.
    slot.triple = make_triple(std::move(subject_copy), lv.predicate, *o);
    return &slot.triple;
  }

  // annotation ::= (reifier | annotationBlock)*   annotationBlock ::= '{|' predicateObjectList '|}'
  bool annotation(const RdfTerm& s, const RdfTerm& p, const RdfTerm& o, int depth) {
    // Most objects have none: leave before building the scratch terms.
    r_.skip_ws();
    int first = r_.peek();
    // Leaves unless the next byte is '~' or the pair "{|".
    if (first != '~' && !(first == '{' && r_.peek_at(1) == '|')) return !lex_.failed();
    RdfTerm tt;
    bool have_tt = false;
    bool have_reifier = false;
    TermSlot reifier_slot;
    const RdfTerm* r = nullptr;
    while (true) {
      r_.skip_ws();
      int c = r_.peek();
      if (c == '~') {
        // The triple term is built once and shared by every reifier and block of this object.
        if (!have_tt) tt = make_triple(s, p, o), have_tt = true;
        r = reifier(reifier_slot);
        if (!r) return false;
        emit(*r, rdf_reifies_, tt);
        have_reifier = true;
      } else if (c == '{' && r_.peek_at(1) == '|') {
        if (!r_.enter(depth + 1)) return false;
        in_.pos += 2;
        if (!have_tt) tt = make_triple(s, p, o), have_tt = true;
        // A block with no reifier just before it gets a fresh blank one: ":s :p :o ~ :r {| :q :z
        // |}" puts (:q :z) on :r, while two blocks in a row make two blank reifiers.
        if (!have_reifier) {
          fresh_blank(reifier_slot.blank_label());
          r = &reifier_slot.blank;
          emit(*r, rdf_reifies_, tt);
        }
        RdfTerm reifier_term = *r;
        if (!predicateObjectList(reifier_term, depth + 1)) return false;
        r_.skip_ws();
        if (!lex_.looking_at("|}")) return r_.expected("'|}'");
        in_.pos += 2;
        // The next block needs its own '~' or gets a new blank reifier.
        have_reifier = false;
      } else {
        return !lex_.failed();
      }
    }
  }

  TermReader r_;
  Input& in_;
  Lexer& lex_;
  bool trig_;
  StatementSink* sink_ = nullptr;
  const RdfTerm* graph_ = nullptr;
  // An owned copy of the current graph name.
  RdfTerm graph_term_;
  // Counts across the whole document, so generated labels do not repeat within it.
  uint64_t blank_counter_ = 0;
  std::vector<std::unique_ptr<Level>> levels_;
  const RdfTerm rdf_type_, rdf_first_, rdf_rest_, rdf_nil_, rdf_reifies_;

 public:
  // Set by run() before parsing; null when no watch was given.
  TurtleWatch* watch_ = nullptr;
  uint64_t blanks_made() const { return blank_counter_; }
};

ParseResult run(Input& input, std::string_view base, bool trig, StatementSink sink,
                TurtleWatch* watch = nullptr) {
  // With a watch that holds a document, the input is placed at watch->from within it before
  // parsing.
  if (watch != nullptr && !watch->document.empty()) {
    input.place_in(watch->from, watch->document, watch->document_at);
  }
  TurtleParser parser(input, base, trig);
  parser.watch_ = watch;
  ParseResult result = parser.parse(sink);
  // Reports how many blank labels were generated, which is also the last label's number.
  if (watch) watch->blanks = parser.blanks_made();
  return result;
}

}  // namespace

// The entry points differ only in how Input is built and whether TriG forms are read; only the
// text form of Turtle takes a watch.
ParseResult parse_turtle(std::string_view text, std::string_view base_iri, StatementSink sink) {
  Input input(text);
  return run(input, base_iri, false, sink);
}
ParseResult parse_turtle(std::string_view text, std::string_view base_iri, StatementSink sink,
                         TurtleWatch& watch) {
  Input input(text);
  return run(input, base_iri, false, sink, &watch);
}
ParseResult parse_turtle(Reader& reader, std::string_view base_iri, StatementSink sink) {
  Input input(reader);
  return run(input, base_iri, false, sink);
}
ParseResult parse_trig(std::string_view text, std::string_view base_iri, StatementSink sink) {
  Input input(text);
  return run(input, base_iri, true, sink);
}
ParseResult parse_trig(Reader& reader, std::string_view base_iri, StatementSink sink) {
  Input input(reader);
  return run(input, base_iri, true, sink);
}

}  // namespace rdf::io
