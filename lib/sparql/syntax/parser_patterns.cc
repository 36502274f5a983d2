// The SPARQL parser: group graph patterns, triples (with their abbreviations,
// reified triples and annotations) and property paths.
#include <utility>

#include "lib/sparql/syntax/parser_impl.h"
#include "lib/util/str_cat.h"

namespace rdf::sparql::syntax {
namespace {

// Builds an IRI in the RDF namespace by appending the local name to RDF_NS, so "type" gives
// rdf:type and "reifies" gives rdf:reifies.
RdfTerm rdf_term(std::string_view local) { return make_iri(str_cat(RDF_NS, local)); }

// Ground means a concrete term other than a blank node; variables, triple-term patterns and blank
// nodes all fail this test.
bool is_ground(const TermPattern& t) { return t.is_term() && !t.term().is_blank(); }

// <<( s p o )>>: a ground triple term when no part is a variable or blank node.
TermPattern triple_term_of(TermPattern s, TermPattern p, TermPattern o) {
  // A concrete triple term is built only when all three parts are ground. Otherwise the parts stay
  // as a TripleTermPattern, so matching can still bind their variables and blank nodes. The
  // std::get calls cannot miss here, because is_ground has already checked is_term on each part.
  if (is_ground(s) && is_ground(p) && is_ground(o)) {
    return TermPattern{make_triple(std::get<RdfTerm>(std::move(s.value)),
                                   std::get<RdfTerm>(std::move(p.value)),
                                   std::get<RdfTerm>(std::move(o.value)))};
  }
  return TermPattern{TripleTermPattern{Box<TermPattern>(std::move(s)),
                                       Box<TermPattern>(std::move(p)),
                                       Box<TermPattern>(std::move(o))}};
}

}  // namespace

// Records a plain triple: the path slot is left empty, so translation puts it straight into a
// basic graph pattern.
void Parser::emit(std::vector<PathTriple>& out, TermPattern s, TermPattern p, TermPattern o) {
  out.push_back(PathTriple{std::move(s), std::move(p), std::nullopt, std::move(o)});
}

// ---- groups ----------------------------------------------------------------------------

GroupPattern Parser::group_graph_pattern() {
  // The offset is taken before the Nest and before '{' is consumed, so errors about this group
  // point at its opening brace.
  GroupPattern g;
  g.offset = tok_.offset;
  Nest nest(*this);
  // Past MAX_NESTING the failure is already recorded, and the empty group is a placeholder.
  if (!nest.ok()) return g;
  expect(TokenKind::LBrace, "'{'");
  // Aggregates are switched off for the group body and restored after the closing brace, so the
  // enclosing clause keeps its own setting.
  bool saved = aggregates_allowed_;
  aggregates_allowed_ = false;
  // A group that begins with SELECT is a subquery and nothing else; its '}' must follow directly.
  if (at_word("SELECT")) {
    SubSelectElement sub{Box<SubSelect>(SubSelect{})};
    select_query(*sub.query, true);
    g.elements.push_back(std::move(sub));
  } else {
    group_graph_pattern_sub(g);
  }
  aggregates_allowed_ = saved;
  expect(TokenKind::RBrace, "'}'");
  return g;
}

// Lists the tokens that can begin a subject. TRUE and FALSE arrive as words and count as boolean
// literals; the keyword 'a' is not a subject.
bool Parser::at_triples_start() const {
  switch (tok_.kind) {
    case TokenKind::Var:
    case TokenKind::IriRef:
    case TokenKind::PrefixedName:
    case TokenKind::String:
    case TokenKind::Integer:
    case TokenKind::Decimal:
    case TokenKind::Double:
    case TokenKind::BlankLabel:
    case TokenKind::Anon:
    case TokenKind::Nil:
    case TokenKind::LBracket:
    case TokenKind::LParen:
    case TokenKind::ReifiedOpen:
    case TokenKind::TripleTermOpen:
      return true;
    case TokenKind::Word:
      return at_word("TRUE") || at_word("FALSE");
    default:
      return false;
  }
}

// Each element enters one nesting level and keeps it until the end, when all are released
// together. A long flat group therefore hits MAX_NESTING, just like a deep one, because
// translation joins its elements into a left-nested chain. For example, 300 FILTERs in one group
// fail.
void Parser::group_graph_pattern_sub(GroupPattern& g) {
  // Each element deepens the chain of joins the translation builds.
  int chain = 0;
  // A triples block that ended without '.' may not be followed directly by more triples. Other
  // elements such as FILTER or OPTIONAL may still follow.
  bool need_separator = false;  // triples not closed by '.'
  while (!failed_ && !at(TokenKind::RBrace)) {
    if (!enter()) break;
    ++chain;
    if (at_triples_start()) {
      if (need_separator) {
        fail(str_cat("expected '.' or '}' but found ", describe_token()));
        break;
      }
      TriplesElement element;
      element.offset = tok_.offset;
      // Subjects separated by '.' go into one TriplesElement. A '.' followed by something other
      // than triples ends the block and clears need_separator.
      while (!failed_) {
        triples_same_subject(element.triples, true);
        if (!accept(TokenKind::Dot)) {
          need_separator = true;
          break;
        }
        if (!at_triples_start()) {
          need_separator = false;
          break;
        }
      }
      // Each path pattern deepens the chain of joins around it.
      for (const PathTriple& t : element.triples) {
        if (t.path) {
          ++chain;
          if (!enter()) break;
        }
      }
      g.elements.push_back(std::move(element));
      continue;
    }
    // A lone group is stored as a UnionElement with one member. Each UNION adds a level, because
    // the alternatives become a left-nested chain of Unions.
    if (at(TokenKind::LBrace)) {
      UnionElement u;
      u.groups.push_back(group_graph_pattern());
      while (!failed_ && accept_word("UNION")) {
        if (!enter()) break;
        ++chain;
        u.groups.push_back(group_graph_pattern());
      }
      g.elements.push_back(std::move(u));
    } else if (accept_word("OPTIONAL")) {
      g.elements.push_back(OptionalElement{Box<GroupPattern>(group_graph_pattern())});
    } else if (accept_word("MINUS")) {
      g.elements.push_back(MinusElement{Box<GroupPattern>(group_graph_pattern())});
    } else if (accept_word("GRAPH")) {
      // A GRAPH name is a variable; anything else is read as an IRI.
      TermPattern name = at(TokenKind::Var) ? TermPattern{var()} : TermPattern{make_iri(iri())};
      g.elements.push_back(GraphElement{std::move(name), Box<GroupPattern>(group_graph_pattern())});
    } else if (accept_word("SERVICE")) {
      bool silent = accept_word("SILENT");
      TermPattern name = at(TokenKind::Var) ? TermPattern{var()} : TermPattern{make_iri(iri())};
      g.elements.push_back(
          ServiceElement{std::move(name), silent, Box<GroupPattern>(group_graph_pattern())});
    } else if (accept_word("FILTER")) {
      // FILTER takes a constraint: a bracketed expression, a built-in call or a function call.
      g.elements.push_back(FilterElement{constraint()});
    } else if (accept_word("BIND")) {
      expect(TokenKind::LParen, "'('");
      BindElement bind;
      bind.expr = expression();
      expect_word("AS");
      // The offset is that of the bound variable, so an "already in scope" error from translation
      // points at it.
      bind.offset = tok_.offset;
      bind.var = var();
      expect(TokenKind::RParen, "')'");
      g.elements.push_back(std::move(bind));
    } else if (accept_word("VALUES")) {
      g.elements.push_back(ValuesElement{data_block()});
    } else {
      fail(
          str_cat("expected a triple pattern, a group, OPTIONAL, MINUS, GRAPH, SERVICE, FILTER, "
                  "BIND, VALUES or '}' but found ",
                  describe_token()));
      break;
    }
    // After any element other than triples, one optional '.' is consumed, and triples may follow
    // again.
    need_separator = false;
    accept(TokenKind::Dot);
  }
  // Releases every level entered for this group's elements and path triples.
  depth_ -= chain;
}

// ---- triples ---------------------------------------------------------------------------

bool Parser::at_verb_start(bool paths) const {
  // Without paths (templates), only a variable, an IRI or 'a' can start a verb. With paths, '^',
  // '^^', '!' and '(' can also open one.
  if (at(TokenKind::Var) || at_iri() || at_a()) return true;
  return paths && (at(TokenKind::Caret) || at(TokenKind::CaretCaret) || at(TokenKind::Bang) ||
                   at(TokenKind::LParen));
}

void Parser::triples_same_subject(std::vector<PathTriple>& out, bool paths) {
  // A subject written as [ ... ], ( ... ) or << ... >> can stand alone. For example, "( 1 2 ) ."
  // yields only the list triples, so its property list is optional. Other subjects must have one.
  bool node_form = at(TokenKind::LBracket) || at(TokenKind::LParen) || at(TokenKind::ReifiedOpen);
  TermPattern subject = graph_node(out, paths);
  if (!node_form || at_verb_start(paths)) property_list_not_empty(subject, out, paths);
}

void Parser::property_list_not_empty(const TermPattern& subject, std::vector<PathTriple>& out,
                                     bool paths) {
  Verb v = verb(paths);
  object_list(subject, v, out, paths);
  while (!failed_ && accept(TokenKind::Semicolon)) {
    // Repeated or trailing ';' is allowed: "?s :p ?o ; ; ." skips the empty slots.
    if (!at_verb_start(paths)) continue;
    v = verb(paths);
    object_list(subject, v, out, paths);
  }
}

Verb Parser::verb(bool paths) {
  if (at(TokenKind::Var)) return Verb{TermPattern{var()}, std::nullopt};
  // Without paths, 'a' becomes rdf:type and anything else must be an IRI.
  if (!paths) {
    if (at_a()) {
      advance();
      return Verb{TermPattern{rdf_term("type")}, std::nullopt};
    }
    return Verb{TermPattern{make_iri(iri())}, std::nullopt};
  }
  // The whole path is parsed. A path that is just one link, including 'a', which path_primary
  // turns into an rdf:type link, becomes an ordinary IRI predicate, so the triple can join a basic
  // graph pattern.
  PathExpr path = path_alternative();
  if (PathLink* link = std::get_if<PathLink>(&path.value)) {
    return Verb{TermPattern{make_iri(std::move(link->iri))}, std::nullopt};
  }
  // For a real path the term is left empty; object_list reads the path instead.
  return Verb{TermPattern{}, std::move(path)};
}

void Parser::object_list(const TermPattern& subject, const Verb& v, std::vector<PathTriple>& out,
                         bool paths) {
  do {
    TermPattern object = graph_node(out, paths);
    // Returns before adding a triple, so the placeholder node from a failed graph_node is never
    // recorded.
    if (failed_) return;
    if (v.path) {
      out.push_back(PathTriple{subject, TermPattern{}, v.path, object});
    } else {
      out.push_back(PathTriple{subject, v.term, std::nullopt, object});
    }
    // Annotations attach to this object alone and come before the next ','. In ":s :p :o1 {| :q 1
    // |}, :o2" the block belongs to :o1 only.
    annotations(subject, v, object, out, paths);
  } while (!failed_ && accept(TokenKind::Comma));
}

void Parser::annotations(const TermPattern& subject, const Verb& v, const TermPattern& object,
                         std::vector<PathTriple>& out, bool paths) {
  // A reifier named by '~' carries over into a directly following {| |} block. It is reset after
  // each block, so a later block without '~' gets a new blank node.
  std::optional<TermPattern> reifier;
  while (!failed_ && (at(TokenKind::Tilde) || at(TokenKind::AnnotationOpen))) {
    if (v.path) {
      // Reifying needs a term predicate; the triple term cannot hold a path.
      return fail("a reifier or an annotation needs a predicate that is an IRI or a variable");
    }
    TermPattern triple = triple_term_of(subject, v.term, object);
    // '~' takes a variable, IRI, blank label or '[]'. With none of them it uses a fresh blank node
    // and consumes nothing. Each '~' emits "reifier rdf:reifies <<( s p o )>>".
    if (accept(TokenKind::Tilde)) {
      if (at(TokenKind::Var)) {
        reifier = TermPattern{var()};
      } else if (at_iri()) {
        reifier = TermPattern{make_iri(iri())};
      } else if (at(TokenKind::BlankLabel)) {
        reifier = TermPattern{make_blank(tok_.text)};
        advance();
      } else if (accept(TokenKind::Anon)) {
        reifier = TermPattern{fresh_blank()};
      } else {
        reifier = TermPattern{fresh_blank()};
      }
      emit(out, *reifier, TermPattern{rdf_term("reifies")}, std::move(triple));
      continue;
    }
    Nest nest(*this);
    if (!nest.ok()) return;
    advance();  // '{|'
    // Only a block with no '~' before it emits its own rdf:reifies triple. In ":s :p :o ~ :r {| :q
    // 1 |}", the '~' has already emitted ":r rdf:reifies <<(:s :p :o)>>", and the block adds only
    // ":r :q 1".
    if (!reifier) {
      reifier = TermPattern{fresh_blank()};
      emit(out, *reifier, TermPattern{rdf_term("reifies")}, std::move(triple));
    }
    property_list_not_empty(*reifier, out, paths);
    expect(TokenKind::AnnotationClose, "'|}'");
    reifier.reset();
  }
}

std::optional<TermPattern> Parser::var_or_term() {
  switch (tok_.kind) {
    case TokenKind::Var:
      return TermPattern{var()};
    case TokenKind::IriRef:
    case TokenKind::PrefixedName:
      return TermPattern{make_iri(iri())};
    case TokenKind::BlankLabel: {
      TermPattern t{make_blank(tok_.text)};
      advance();
      return t;
    }
    case TokenKind::Anon:
      advance();
      return TermPattern{fresh_blank()};
    case TokenKind::TripleTermOpen:
      return triple_term();
    default:
      if (at_literal()) return TermPattern{literal()};
      return std::nullopt;
  }
}

// Every node takes a nesting level, so deeply nested blank-node property lists and collections
// stop at MAX_NESTING. '()' is rdf:nil directly.
TermPattern Parser::graph_node(std::vector<PathTriple>& out, bool paths) {
  Nest nest(*this);
  if (!nest.ok()) return {};
  switch (tok_.kind) {
    case TokenKind::Nil:
      advance();
      return TermPattern{rdf_term("nil")};
    case TokenKind::LBracket:
      return blank_node_property_list(out, paths);
    case TokenKind::LParen:
      return collection(out, paths);
    case TokenKind::ReifiedOpen:
      return reified_triple(out);
    default:
      if (std::optional<TermPattern> t = var_or_term()) return std::move(*t);
      fail(str_cat("expected an RDF term or a variable but found ", describe_token()));
      return {};
  }
}

// The fresh blank node's triples go to out before the triple that uses it. The node is returned to
// stand in the enclosing position.
TermPattern Parser::blank_node_property_list(std::vector<PathTriple>& out, bool paths) {
  advance();  // '['
  TermPattern node{fresh_blank()};
  property_list_not_empty(node, out, paths);
  expect(TokenKind::RBracket, "']'");
  return node;
}

// The offset of '(' is kept so that an empty-collection error points at the opening parenthesis,
// not at ')'.
TermPattern Parser::collection(std::vector<PathTriple>& out, bool paths) {
  size_t offset = tok_.offset;
  advance();  // '('
  std::vector<TermPattern> items;
  while (!failed_ && !at(TokenKind::RParen)) items.push_back(graph_node(out, paths));
  expect(TokenKind::RParen, "')'");
  if (failed_) return {};
  if (items.empty()) {
    fail_at(offset, "a collection needs at least one member");
    return {};
  }
  // The list is a chain of nodes, each with rdf:first and rdf:rest. For "(1 2)": _:b0 first 1,
  // _:b0 rest _:b1, _:b1 first 2, _:b1 rest rdf:nil. The head _:b0 is returned.
  TermPattern head{fresh_blank()};
  TermPattern node = head;
  for (size_t i = 0; i < items.size(); ++i) {
    TermPattern next =
        i + 1 < items.size() ? TermPattern{fresh_blank()} : TermPattern{rdf_term("nil")};
    emit(out, node, TermPattern{rdf_term("first")}, std::move(items[i]));
    emit(out, node, TermPattern{rdf_term("rest")}, next);
    node = std::move(next);
  }
  return head;
}

// Inside << >>, '[' and '(' are not accepted: property lists and collections cannot be parts. '[]'
// reaches graph_node as Anon, and paths are off. A nested << >> takes its own nesting level here,
// because it skips graph_node.
TermPattern Parser::reified_part(std::vector<PathTriple>& out) {
  switch (tok_.kind) {
    case TokenKind::Var:
    case TokenKind::IriRef:
    case TokenKind::PrefixedName:
    case TokenKind::BlankLabel:
    case TokenKind::Anon:
    case TokenKind::TripleTermOpen:
      return graph_node(out, false);
    case TokenKind::ReifiedOpen: {
      Nest nest(*this);
      if (!nest.ok()) return {};
      return reified_triple(out);
    }
    default:
      if (at_literal()) return TermPattern{literal()};
      fail(str_cat("expected a term in a reified triple but found ", describe_token()));
      return {};
  }
}

// Paths are not allowed here: only a variable, 'a' as rdf:type, or an IRI.
TermPattern Parser::quoted_verb() {
  if (at(TokenKind::Var)) return TermPattern{var()};
  if (at_a()) {
    advance();
    return TermPattern{rdf_term("type")};
  }
  return TermPattern{make_iri(iri())};
}

// The reifier is optional. '~' followed by a variable, IRI or blank label names it; a bare '~', '~
// []' or no '~' at all gives a fresh blank node. The rdf:reifies triple is emitted after any
// triples from the parts, and the reifier is returned to stand as the node.
TermPattern Parser::reified_triple(std::vector<PathTriple>& out) {
  advance();  // '<<'
  TermPattern s = reified_part(out);
  TermPattern p = quoted_verb();
  TermPattern o = reified_part(out);
  TermPattern reifier;
  if (accept(TokenKind::Tilde)) {
    if (at(TokenKind::Var)) {
      reifier = TermPattern{var()};
    } else if (at_iri()) {
      reifier = TermPattern{make_iri(iri())};
    } else if (at(TokenKind::BlankLabel)) {
      reifier = TermPattern{make_blank(tok_.text)};
      advance();
    } else {
      accept(TokenKind::Anon);
      reifier = TermPattern{fresh_blank()};
    }
  } else {
    reifier = TermPattern{fresh_blank()};
  }
  expect(TokenKind::ReifiedClose, "'>>'");
  emit(out, reifier, TermPattern{rdf_term("reifies")},
       triple_term_of(std::move(s), std::move(p), std::move(o)));
  return reifier;
}

// Parts of a triple term come only from var_or_term: no property lists, collections or reified
// triples. A nested <<( )>> still works, through var_or_term.
TermPattern Parser::triple_term_part(bool subject) {
  if (std::optional<TermPattern> t = var_or_term()) return std::move(*t);
  fail(str_cat("expected the ", subject ? "subject" : "object", " of a triple term but found ",
               describe_token()));
  return {};
}

// A triple term emits no triples. It is a value in its own right, ground when all its parts are
// ground.
TermPattern Parser::triple_term() {
  Nest nest(*this);
  if (!nest.ok()) return {};
  advance();  // '<<('
  TermPattern s = triple_term_part(true);
  TermPattern p = quoted_verb();
  TermPattern o = triple_term_part(false);
  expect(TokenKind::TripleTermClose, "')>>'");
  return triple_term_of(std::move(s), std::move(p), std::move(o));
}

// Paths are off, so each PathTriple has a term predicate and the empty path slot can be dropped.
// Reading stops at the first subject that is not followed by '.'.
void Parser::triples_template(std::vector<TriplePattern>& out) {
  std::vector<PathTriple> triples;
  while (!failed_ && at_triples_start()) {
    triples_same_subject(triples, false);
    if (!accept(TokenKind::Dot)) break;
  }
  for (PathTriple& t : triples) {
    out.push_back(TriplePattern{std::move(t.subject), std::move(t.predicate), std::move(t.object)});
  }
}

// ---- property paths --------------------------------------------------------------------

PathExpr Parser::path_alternative() {
  // One level for the whole alternative. Parentheses in path_primary recurse back here, so deep
  // bracketing is bounded.
  Nest nest(*this);
  if (!nest.ok()) return {};
  PathExpr left = path_sequence();
  int chain = 0;
  // Left-associative: a|b|c becomes Alternative(Alternative(a,b),c). Each '|' deepens the tree and
  // takes a level, which is released at the end.
  while (!failed_ && accept(TokenKind::Pipe)) {
    if (!enter()) break;
    ++chain;
    PathExpr right = path_sequence();
    left =
        PathExpr{PathAlternative{Box<PathExpr>(std::move(left)), Box<PathExpr>(std::move(right))}};
  }
  depth_ -= chain;
  return left;
}

PathExpr Parser::path_sequence() {
  PathExpr left = path_elt_or_inverse();
  int chain = 0;
  // Left-associative like alternatives: a/b/c becomes Sequence(Sequence(a,b),c), with one level
  // for each '/'.
  while (!failed_ && accept(TokenKind::Slash)) {
    if (!enter()) break;
    ++chain;
    PathExpr right = path_elt_or_inverse();
    left = PathExpr{PathSequence{Box<PathExpr>(std::move(left)), Box<PathExpr>(std::move(right))}};
  }
  depth_ -= chain;
  return left;
}

PathExpr Parser::path_elt_or_inverse() {
  // '^' inverts; "^^" (the datatype token) reads as two inverses.
  int inverses = 0;
  // The lexer reads "^^" as one token, which counts as two inverses. "^^:p" becomes
  // Inverse(Inverse(:p)).
  while (at(TokenKind::Caret) || at(TokenKind::CaretCaret)) {
    inverses += at(TokenKind::Caret) ? 1 : 2;
    advance();
  }
  for (int i = 0; i < inverses; ++i) {
    if (!enter()) {
      // Releases the i levels already taken plus the one the failed enter() counted.
      depth_ -= i + 1;
      return {};
    }
  }
  PathExpr p = path_primary();
  // At most one of '?', '*' and '+' applies, and it sits inside the inverses: "^:p*" becomes
  // Inverse(ZeroOrMore(:p)).
  if (at(TokenKind::Question)) {
    advance();
    p = PathExpr{PathZeroOrOne{Box<PathExpr>(std::move(p))}};
  } else if (at(TokenKind::Star)) {
    advance();
    p = PathExpr{PathZeroOrMore{Box<PathExpr>(std::move(p))}};
  } else if (at(TokenKind::Plus)) {
    advance();
    p = PathExpr{PathOneOrMore{Box<PathExpr>(std::move(p))}};
  }
  for (int i = 0; i < inverses; ++i) p = PathExpr{PathInverse{Box<PathExpr>(std::move(p))}};
  depth_ -= inverses;
  return p;
}

PathExpr Parser::path_primary() {
  if (at_a()) {
    advance();
    return PathExpr{PathLink{std::string(RDF_TYPE)}};
  }
  if (at_iri()) return PathExpr{PathLink{iri()}};
  if (accept(TokenKind::Bang)) return path_negated_set();
  if (accept(TokenKind::LParen)) {
    PathExpr p = path_alternative();
    expect(TokenKind::RParen, "')'");
    return p;
  }
  fail(str_cat("expected a property path but found ", describe_token()));
  return {};
}

// Members prefixed by '^' are collected apart from the forward ones. Only forward members give
// Negated(forward); only inverse members give Inverse(Negated(inverse)). Both give
// Alternative(Negated(forward), Inverse(Negated(inverse))). For example, "!(:a|^:b)" gives
// Alternative(Negated[:a], Inverse(Negated[:b])).
PathExpr Parser::path_negated_set() {
  std::vector<std::string> forward;
  std::vector<std::string> inverse;
  auto one = [&] {
    bool inv = accept(TokenKind::Caret);
    std::string name;
    if (at_a()) {
      advance();
      name = std::string(RDF_TYPE);
    } else {
      name = iri();
    }
    (inv ? inverse : forward).push_back(std::move(name));
  };
  if (accept(TokenKind::Nil)) {
    // !() excludes nothing.
  } else if (accept(TokenKind::LParen)) {
    one();
    while (!failed_ && accept(TokenKind::Pipe)) one();
    expect(TokenKind::RParen, "')'");
  } else {
    one();
  }
  if (inverse.empty()) return PathExpr{PathNegated{std::move(forward)}};
  PathExpr inv{PathInverse{Box<PathExpr>(PathExpr{PathNegated{std::move(inverse)}})}};
  if (forward.empty()) return inv;
  return PathExpr{PathAlternative{Box<PathExpr>(PathExpr{PathNegated{std::move(forward)}}),
                                  Box<PathExpr>(std::move(inv))}};
}

}  // namespace rdf::sparql::syntax
