// Constraint parameters: every compile-time message, payloads, reifier deactivation and the
// fixed order of the constraint list.
#include "src/shapes/constraints.h"

#include <gtest/gtest.h>

#include "src/shapes/pattern.h"
#include "src/store/term_export.h"
#include "tests/cpp/shapes/shapes_fixture.h"

namespace shacl {
namespace {

// Compiles the loaded graph without asserting anything, so tests can check either the ShapeSet or
// the Error.
std::expected<ShapeSet, Error> try_compile(const Loaded& l) {
  return compile_shapes(l.graph, l.store, l.vocabulary);
}

// The constraints of ex:s, compiled from `turtle`.
struct Compiled {
  Loaded l;
  ShapeSet set;
  const std::vector<Constraint>& constraints() const {
    // Finds ex:s by its IRI and reads its constraints. If ex:s is not a compiled shape, the
    // value() and at() calls fail rather than returning an empty list.
    return set.shapes.at(find_shape(set, l.iri("ex:s")).value()).constraints;
  }
};

// Loads `turtle` and compiles it. A compile failure is reported as a non-fatal expectation that
// includes the error text, and the test keeps running with a default-constructed set.
Compiled compile_s(std::string_view turtle) {
  // The set starts empty and is filled only when compilation succeeds.
  Compiled c{load_turtle(turtle), {}};
  std::expected<ShapeSet, Error> set = try_compile(c.l);
  EXPECT_TRUE(set.has_value()) << turtle << ": " << (set ? "" : error_display(set.error()));
  if (set) c.set = std::move(*set);
  return c;
}

// Keeps only each constraint's kind, in list order, so a test can compare the whole order in one
// assertion.
std::vector<ConstraintKind> kinds(const std::vector<Constraint>& constraints) {
  std::vector<ConstraintKind> out;
  for (const Constraint& c : constraints) out.push_back(c.kind());
  return out;
}

// Each row is a malformed shapes graph whose compilation must fail with exactly this message. Some
// boundaries are checked: 4294967296 is one past the 4294967295 accepted in Counts; "-0" is
// rejected even though it is numerically zero; in "ig" the 'i' passes and only 'g' is reported;
// the sh:or row fails on _:x, not on the well-formed list of ex:s; and [ rdf:first ex:a ] has no
// rdf:rest.
TEST(Constraints, EveryCompileTimeMessage) {
  struct Case {
    const char* turtle;
    const char* message;
  };
  const Case cases[] = {
      {"ex:s sh:nodeKind ex:Other .", "sh:nodeKind is not a known node kind"},
      {"ex:s sh:nodeKind ( sh:IRI ex:Other ) .", "sh:nodeKind is not a known node kind"},
      {"ex:s sh:minCount -1 .", "sh:minCount is not a non-negative integer"},
      {"ex:s sh:maxCount 1.5 .", "sh:maxCount is not a non-negative integer"},
      {"ex:s sh:minLength 4294967296 .", "sh:minLength is not a non-negative integer"},
      {"ex:s sh:maxLength \"\" .", "sh:maxLength is not a non-negative integer"},
      {"ex:s sh:qualifiedValueShape ex:q ; sh:qualifiedMinCount \"+\" .",
       "sh:qualifiedMinCount is not a non-negative integer"},
      {"ex:s sh:qualifiedValueShape ex:q ; sh:qualifiedMaxCount \"1 2\" .",
       "sh:qualifiedMaxCount is not a non-negative integer"},
      {"ex:s a sh:NodeShape ; sh:minListLength \"-0\" .",
       "sh:minListLength is not a non-negative integer"},
      {"ex:s a sh:NodeShape ; sh:maxListLength <<( ex:a ex:b ex:c )>> .",
       "sh:maxListLength is not a non-negative integer"},
      {"ex:s sh:pattern <<( ex:a ex:b ex:c )>> .", "sh:pattern is not a string"},
      {"ex:s sh:pattern \"a\" ; sh:flags \"ig\" .", "unsupported sh:flags value 'g'"},
      {"ex:s sh:pattern \"a\" ; sh:flags \"é\" .", "unsupported sh:flags value 'é'"},
      {"ex:s sh:languageIn ex:notAList .", "sh:languageIn is not a well-formed list"},
      {"ex:s sh:and ex:notAList .", "logical constraint is not a list"},
      {"ex:s sh:or ( ex:a ) . _:x sh:or \"x\" .", "logical constraint is not a list"},
      {"ex:s sh:xone [ rdf:first ex:a ] .", "logical constraint is not a list"},
      {"ex:s sh:in ex:notAList .", "sh:in is not a well-formed list"},
      {"ex:s sh:equals \"p\" .", "a literal is not a valid property path"},
      {"ex:s sh:disjoint [] .", "blank node is not a valid property path"},
      {"ex:s sh:lessThan ( ex:p ) .", "a sequence path needs at least two steps"},
      {"ex:s sh:lessThanOrEquals [ sh:alternativePath ( ex:p ) ] .",
       "sh:alternativePath needs at least two alternatives"},
      {"ex:s sh:minCount 1 ; sh:subsetOf [ sh:alternativePath 1 ] .",
       "sh:alternativePath is not a well-formed list"},
      {"ex:s sh:minCount 1 ; sh:uniqueValuesFor ( ex:p \"x\" ) .",
       "a literal is not a valid property path"},
      {"ex:s sh:minCount 1 ; sh:sparql [ sh:message \"m\" ] .",
       "sh:sparql needs either sh:select or sh:ask"},
      {"ex:s sh:minCount 1 ; sh:sparql [ sh:select <<( ex:a ex:b ex:c )>> ] .",
       "SPARQL query is not a string"},
  };
  // The ASSERT stops the test at the first row that compiles successfully, because reading error()
  // on a success would be invalid. The EXPECT compares the whole Error, kind and message together.
  for (const Case& c : cases) {
    Loaded l = load_turtle(c.turtle);
    std::expected<ShapeSet, Error> set = try_compile(l);
    ASSERT_FALSE(set.has_value()) << c.turtle;
    EXPECT_EQ(set.error(), Error::invalid_shapes(c.message)) << c.turtle;
  }
}

// Messages from the regex engine and the SPARQL parser are not fixed text. The test therefore
// checks only the kind, the prefix, and that some engine text follows the prefix. "(" is an
// unclosed group and "SELEC" is an incomplete query.
TEST(Constraints, EngineErrorsFollowTheirPrefix) {
  Loaded bad_pattern = load_turtle("ex:s sh:pattern \"(\" .");
  std::expected<ShapeSet, Error> set = try_compile(bad_pattern);
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(set.error().kind, ErrorKind::InvalidShapes);
  EXPECT_TRUE(set.error().message.starts_with("invalid sh:pattern: ")) << set.error().message;
  EXPECT_GT(set.error().message.size(), std::string_view("invalid sh:pattern: ").size());

  Loaded bad_query = load_turtle("ex:s sh:minCount 1 ; sh:sparql [ sh:select \"SELEC\" ] .");
  set = try_compile(bad_query);
  ASSERT_FALSE(set.has_value());
  // A malformed query yields ErrorKind::Sparql, not InvalidShapes, and error_display adds the
  // "SPARQL error: " prefix.
  EXPECT_EQ(set.error().kind, ErrorKind::Sparql);
  EXPECT_TRUE(error_display(set.error()).starts_with("SPARQL error: "));
}

TEST(Constraints, FirstErrorInParameterOrderWins) {
  // sh:maxCount is read before sh:pattern, sh:pattern before sh:in.
  Loaded l = load_turtle("ex:s sh:in ex:x ; sh:pattern \"(\" ; sh:maxCount \"x\" .");
  // All three parameters are faulty. Only the maxCount error comes back, so compilation stops at
  // the first error instead of collecting them all.
  EXPECT_EQ(try_compile(l).error(),
            Error::invalid_shapes("sh:maxCount is not a non-negative integer"));
}

// Lexical forms a count accepts. Leading and trailing spaces, including U+00A0 and U+3000, are
// trimmed; a leading '+' is allowed; a typed literal such as "007"^^xsd:byte gives 7; and
// 4294967295, the uint32_t maximum, is still accepted.
TEST(Constraints, Counts) {
  struct Case {
    const char* lexical;
    uint32_t count;
  };
  const Case cases[] = {{"\"2\"", 2},
                        {"\" 2 \"", 2},
                        {"\"+3\"", 3},
                        {"\"\\u00A07\\u3000\"", 7},
                        {"0", 0},
                        {"4294967295", 4294967295u},
                        {"\"007\"^^xsd:byte", 7}};
  for (const Case& c : cases) {
    // A single sh:minCount value must produce exactly one MinCount constraint that carries the
    // parsed number.
    Compiled s = compile_s(rdf::str_cat("ex:s sh:minCount ", c.lexical, " ."));
    ASSERT_EQ(s.constraints().size(), 1u) << c.lexical;
    EXPECT_EQ(std::get<constraint::MinCount>(s.constraints()[0].body).count, c.count);
  }
  // Each value of a repeated parameter becomes its own constraint. No merge is done and no
  // conflict is reported between 5 and 3.
  Compiled two = compile_s("ex:s sh:maxCount 5, 3 .");
  ASSERT_EQ(two.constraints().size(), 2u);
  // Ascending TermId: 5 was interned first.
  EXPECT_EQ(std::get<constraint::MaxCount>(two.constraints()[0].body).count, 5u);
  EXPECT_EQ(std::get<constraint::MaxCount>(two.constraints()[1].body).count, 3u);
}

// A list value expands into one constraint that holds all its members, while a plain value becomes
// a one-member constraint. The empty list rdf:nil in sh:in still produces an In constraint, with
// no values.
TEST(Constraints, MemberListsAndNodeKinds) {
  Compiled s = compile_s(R"(
    ex:s sh:class ( ex:A ex:B ), ex:C ;
         sh:datatype _:broken ;
         sh:nodeKind sh:Literal, ( sh:IRI sh:BlankNodeOrLiteral ) ;
         sh:languageIn ( "en" "de" ) ;
         sh:in rdf:nil .
    _:broken rdf:first xsd:string .
  )");
  const auto& c = s.constraints();
  ASSERT_EQ(kinds(c), (std::vector<ConstraintKind>{
                          ConstraintKind::Class, ConstraintKind::Class, ConstraintKind::Datatype,
                          ConstraintKind::NodeKind, ConstraintKind::NodeKind,
                          ConstraintKind::LanguageIn, ConstraintKind::In}));
  const Loaded& l = s.l;
  std::vector<std::vector<TermId>> classes = {std::get<constraint::Class>(c[0].body).classes,
                                              std::get<constraint::Class>(c[1].body).classes};
  // The two Class constraints may come in either order, so they are sorted by size, largest first.
  // The two-member list from ( ex:A ex:B ) then comes before the single ex:C.
  std::sort(classes.begin(), classes.end(), [](auto& a, auto& b) { return a.size() > b.size(); });
  EXPECT_EQ(classes[0], (std::vector<TermId>{l.iri("ex:A"), l.iri("ex:B")}));
  EXPECT_EQ(classes[1], (std::vector<TermId>{l.iri("ex:C")}));
  // A broken list stands for itself.
  std::vector<TermId> datatypes = std::get<constraint::Datatype>(c[2].body).datatypes;
  ASSERT_EQ(datatypes.size(), 1u);
  EXPECT_TRUE(term_record(l.store, datatypes[0]).is_blank());
  std::vector<std::vector<NodeKind>> node_kinds = {std::get<constraint::NodeKind>(c[3].body).kinds,
                                                   std::get<constraint::NodeKind>(c[4].body).kinds};
  // Lexicographic sort on the enum values. The expected result puts the { Iri, BlankNodeOrLiteral
  // } list before { Literal }, which depends on Iri ordering before Literal in NodeKind.
  std::sort(node_kinds.begin(), node_kinds.end());
  EXPECT_EQ(node_kinds, (std::vector<std::vector<NodeKind>>{
                            {NodeKind::Iri, NodeKind::BlankNodeOrLiteral}, {NodeKind::Literal}}));
  EXPECT_EQ(std::get<constraint::LanguageIn>(c[5].body).languages.size(), 2u);
  EXPECT_TRUE(std::get<constraint::In>(c[6].body).values.empty());
}

// Each row must find `matches` and must not find `fails` with a substring search. With "iq", "^a"
// is taken literally and case-insensitively, so "x^A" matches. With "x", spaces outside a class
// are dropped, so "^a b$" matches "ab", but a space inside [a ] is kept. "s" lets '.' match a
// newline, and "m" lets '^' match after one.
TEST(Constraints, Patterns) {
  struct Case {
    const char* turtle;
    const char* matches;
    const char* fails;
  };
  const Case cases[] = {
      {"sh:pattern \"^a\" ; sh:flags \"i\"", "Ab", "ba"},
      {"sh:pattern \"^a\" ; sh:flags \"iq\"", "x^A", "ab"},
      {"sh:pattern \"^a b$\" ; sh:flags \"x\"", "ab", "a b"},
      {"sh:pattern \"^[a ]+$\" ; sh:flags \"x\"", "a a", "ab"},
      {"sh:pattern \"^a.b$\" ; sh:flags \"s\"", "a\nb", "ab"},
      {"sh:pattern \"^b$\" ; sh:flags \"m\"", "a\nb", "ab"},
      {"sh:pattern \"b\"", "abc", "ac"},
      {"sh:pattern \"b\" ; sh:flags <<( ex:a ex:b ex:c )>>", "abc", "ac"},
  };
  for (const Case& c : cases) {
    Compiled s = compile_s(rdf::str_cat("ex:s ", c.turtle, " ."));
    ASSERT_EQ(s.constraints().size(), 1u) << c.turtle;
    // The regex is held by pointer in the Pattern body, and it is dereferenced here without a null
    // check.
    const rdf::regex::Regex& re = *std::get<constraint::Pattern>(s.constraints()[0].body).regex;
    EXPECT_EQ(rdf::regex::search(re, c.matches), true) << c.turtle << " on " << c.matches;
    EXPECT_EQ(rdf::regex::search(re, c.fails), false) << c.turtle << " on " << c.fails;
  }
  // Flags are read only when there is a pattern.
  Compiled flags_only = compile_s("ex:s sh:minCount 1 ; sh:flags \"g\" .");
  // "g" would be rejected next to a pattern, but here sh:flags is unused and produces no
  // constraint.
  EXPECT_EQ(flags_only.constraints().size(), 1u);
  // Every pattern of the shape gets the flags.
  Compiled two = compile_s("ex:s sh:pattern \"^a\", \"^b\" ; sh:flags \"i\" .");
  ASSERT_EQ(two.constraints().size(), 2u);
  for (const Constraint& c : two.constraints()) {
    // The flags are carried in the regex text as an inline "(?i)" prefix, once on each pattern.
    EXPECT_EQ(std::get<constraint::Pattern>(c.body).regex->text.substr(0, 4), "(?i)");
  }
}

// Each parameter that names a shape turns its value into a ShapeId. The logical parameters keep
// list order and length, so rdf:nil gives an empty And and a one-element list gives a one-element
// Xone.
TEST(Constraints, ShapeReferencesAndLogicalLists) {
  Compiled s = compile_s(R"(
    ex:s sh:not ex:n ; sh:and rdf:nil ; sh:or ( ex:a ex:b ) ; sh:xone ( ex:a ) ;
         sh:node ex:nd ; sh:property ex:pr ; sh:memberShape ex:m ; sh:someValue ex:sv .
  )");
  const Loaded& l = s.l;
  // Looks a shape up by IRI and fails the lookup if that IRI was never registered as a shape.
  auto id = [&](const char* name) { return find_shape(s.set, l.iri(name)).value(); };
  const auto& c = s.constraints();
  ASSERT_EQ(kinds(c), (std::vector<ConstraintKind>{
                          ConstraintKind::Not, ConstraintKind::And, ConstraintKind::Or,
                          ConstraintKind::Xone, ConstraintKind::Node, ConstraintKind::Property,
                          ConstraintKind::MemberShape, ConstraintKind::SomeValue}));
  EXPECT_EQ(std::get<constraint::Not>(c[0].body).shape, id("ex:n"));
  EXPECT_TRUE(std::get<constraint::And>(c[1].body).shapes.empty());
  EXPECT_EQ(std::get<constraint::Or>(c[2].body).shapes,
            (std::vector<ShapeId>{id("ex:a"), id("ex:b")}));
  EXPECT_EQ(std::get<constraint::Xone>(c[3].body).shapes, (std::vector<ShapeId>{id("ex:a")}));
  EXPECT_EQ(std::get<constraint::Node>(c[4].body).shape, id("ex:nd"));
  EXPECT_EQ(std::get<constraint::Property>(c[5].body).shape, id("ex:pr"));
  EXPECT_EQ(std::get<constraint::MemberShape>(c[6].body).shape, id("ex:m"));
  EXPECT_EQ(std::get<constraint::SomeValue>(c[7].body).shape, id("ex:sv"));
  // Registered in the order met: ex:s is the one candidate (0), then n, a, b, nd, pr, m, sv.
  EXPECT_EQ(id("ex:n"), 1u);
  EXPECT_EQ(id("ex:a"), 2u);
  EXPECT_EQ(id("ex:sv"), 7u);
}

// _:r1 and _:r3 deactivate their triples, and _:r2 has sh:deactivated false. So minCount 1 and
// equals disappear, and minCount 2 stays.
TEST(Constraints, ReifiersDeactivateOnlyActiveParameters) {
  Compiled s = compile_s(R"(
    ex:s sh:minCount 1, 2 ; sh:equals ex:p .
    _:r1 rdf:reifies <<( ex:s sh:minCount 1 )>> ; sh:deactivated true .
    _:r2 rdf:reifies <<( ex:s sh:minCount 2 )>> ; sh:deactivated false .
    _:r3 rdf:reifies <<( ex:s sh:equals ex:p )>> ; sh:deactivated true .
  )");
  const auto& c = s.constraints();
  ASSERT_EQ(kinds(c),
            (std::vector<ConstraintKind>{ConstraintKind::MinCount, ConstraintKind::Equals}));
  EXPECT_EQ(std::get<constraint::MinCount>(c[0].body).count, 2u);
  // Builds a compiler directly over the same graph to query active_objects. That call returns only
  // the objects whose triple is not deactivated: one for sh:minCount and none for sh:equals.
  ShapeCompiler compiler(s.l.graph, s.l.store, s.l.vocabulary);
  const Vocabulary& v = s.l.vocabulary;
  EXPECT_EQ(active_objects(compiler, s.l.iri("ex:s"), v.sh_minCount).size(), 1u);
  EXPECT_EQ(active_objects(compiler, s.l.iri("ex:s"), v.sh_equals).size(), 0u);
}

// The value false, or a string other than "true", produces no Closed constraint. sh:ByTypes sets
// by_types. An sh:ignoredProperties value that is not a list gives no ignored properties rather
// than an error.
TEST(Constraints, Closed) {
  struct Case {
    const char* turtle;
    bool present;
    bool by_types;
    size_t ignored;
  };
  const Case cases[] = {
      {"ex:s sh:minCount 1 ; sh:closed false .", false, false, 0},
      {"ex:s sh:minCount 1 ; sh:closed \"yes\" .", false, false, 0},
      {"ex:s sh:closed sh:ByTypes .", true, true, 0},
      {"ex:s sh:closed true ; sh:ignoredProperties ( rdf:type ex:p ) .", true, false, 2},
      {"ex:s sh:closed \"true\" ; sh:ignoredProperties ex:notAList .", true, false, 0},
  };
  for (const Case& c : cases) {
    Compiled s = compile_s(c.turtle);
    // Scans the whole list and keeps the last Closed constraint it finds, if there is one.
    const Constraint* closed = nullptr;
    for (const Constraint& k : s.constraints()) {
      if (k.kind() == ConstraintKind::Closed) closed = &k;
    }
    ASSERT_EQ(closed != nullptr, c.present) << c.turtle;
    if (!closed) continue;
    EXPECT_EQ(std::get<constraint::Closed>(closed->body).by_types, c.by_types) << c.turtle;
    EXPECT_EQ(std::get<constraint::Closed>(closed->body).ignored_properties.size(), c.ignored);
  }
}

// Three property shapes on the same path, each with a qualified value shape. Only p1 and p2 set
// sh:qualifiedValueShapesDisjoint. The test checks the counts, the disjoint flag and each one's
// sibling list.
TEST(Constraints, QualifiedValueShapesAndSiblings) {
  Compiled s = compile_s(R"(
    ex:s sh:property ex:p1, ex:p2, ex:p3 .
    ex:p1 sh:path ex:a ; sh:qualifiedValueShape ex:q1 ; sh:qualifiedMinCount 1 ;
          sh:qualifiedValueShapesDisjoint true .
    ex:p2 sh:path ex:a ; sh:qualifiedValueShape ex:q2 ; sh:qualifiedMaxCount 2 ;
          sh:qualifiedValueShapesDisjoint true .
    ex:p3 sh:path ex:a ; sh:qualifiedValueShape ex:q2 .
  )");
  const Loaded& l = s.l;
  auto id = [&](const char* name) { return find_shape(s.set, l.iri(name)).value(); };
  auto qualified = [&](const char* name) {
    const Shape& shape = s.set.shapes[id(name)];
    // sh:path does not become a constraint, so each property shape must hold just its
    // QualifiedValueShape.
    EXPECT_EQ(shape.constraints.size(), 1u);
    return std::get<constraint::QualifiedValueShape>(shape.constraints.at(0).body);
  };
  constraint::QualifiedValueShape q1 = qualified("ex:p1");
  EXPECT_EQ(q1.shape, id("ex:q1"));
  EXPECT_EQ(q1.min_count, 1u);
  // sh:qualifiedMaxCount is absent on p1, so max_count stays empty rather than taking a default
  // number.
  EXPECT_EQ(q1.max_count, std::nullopt);
  EXPECT_TRUE(q1.disjoint);
  EXPECT_EQ(q1.siblings, (std::vector<ShapeId>{id("ex:q2")}));
  constraint::QualifiedValueShape q2 = qualified("ex:p2");
  EXPECT_EQ(q2.max_count, 2u);
  // p3, compiled first (the worklist is a stack), registered q2 before p1 registered q1.
  EXPECT_EQ(q2.siblings, (std::vector<ShapeId>{id("ex:q2"), id("ex:q1")}));
  constraint::QualifiedValueShape q3 = qualified("ex:p3");
  EXPECT_FALSE(q3.disjoint);
  // Without the disjoint flag no sibling list is built, even though p3 shares the parent and the
  // path.
  EXPECT_TRUE(q3.siblings.empty());
}

// An IRI becomes a predicate path and [ sh:inversePath ex:p ] becomes an inverse path. For
// sh:uniqueValuesFor, a plain IRI gives one path and the list ( ex:p ex:q ) gives two.
TEST(Constraints, PathParameters) {
  Compiled s = compile_s(R"(
    ex:s sh:equals ex:p ; sh:disjoint [ sh:inversePath ex:p ] ; sh:lessThan ex:q ;
         sh:lessThanOrEquals ex:q ; sh:subsetOf ex:p ;
         sh:uniqueValuesFor ex:p, ( ex:p ex:q ) .
  )");
  const auto& c = s.constraints();
  Path p = Path::predicate(s.l.iri("ex:p"));
  ASSERT_EQ(kinds(c),
            (std::vector<ConstraintKind>{ConstraintKind::Equals, ConstraintKind::Disjoint,
                                         ConstraintKind::LessThan, ConstraintKind::LessThanOrEquals,
                                         ConstraintKind::SubsetOf, ConstraintKind::UniqueValuesFor,
                                         ConstraintKind::UniqueValuesFor}));
  EXPECT_EQ(std::get<constraint::Equals>(c[0].body).path, p);
  EXPECT_EQ(std::get<constraint::Disjoint>(c[1].body).path, Path::inverse(p));
  EXPECT_EQ(std::get<constraint::SubsetOf>(c[4].body).path, p);
  std::vector<size_t> sizes = {std::get<constraint::UniqueValuesFor>(c[5].body).paths.size(),
                               std::get<constraint::UniqueValuesFor>(c[6].body).paths.size()};
  // The two UniqueValuesFor constraints may come in either order, so only their sorted sizes are
  // compared.
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<size_t>{1, 2}));
}

TEST(Constraints, FixedCompileOrder) {
  // Written in reverse; compiled in the fixed parameter order, ReifierShape after
  // MaxListLength.
  Compiled s = compile_s(R"(
    ex:s sh:nodeByExpression ex:e2 ; sh:expression ex:e1 ; sh:uniqueValuesFor ex:p ;
      sh:someValue ex:sv ; sh:rootClass ex:R ; sh:subsetOf ex:p ; sh:singleLine true ;
      sh:uniqueMembers true ; sh:memberShape ex:m ; sh:reifierShape ex:r ;
      sh:reificationRequired true ; sh:maxListLength 3 ; sh:minListLength 1 ; sh:in ( 1 ) ;
      sh:hasValue 1 ; sh:closed true ; sh:qualifiedValueShape ex:q ; sh:property ex:pr ;
      sh:node ex:n ; sh:xone () ; sh:or () ; sh:and () ; sh:not ex:no ;
      sh:lessThanOrEquals ex:p ; sh:lessThan ex:p ; sh:disjoint ex:p ; sh:equals ex:p ;
      sh:uniqueLang true ; sh:languageIn ( "en" ) ; sh:pattern "a" ; sh:maxLength 9 ;
      sh:minLength 1 ; sh:maxInclusive 9 ; sh:maxExclusive 9 ; sh:minInclusive 1 ;
      sh:minExclusive 0 ; sh:maxCount 2 ; sh:minCount 1 ; sh:nodeKind sh:IRI ;
      sh:datatype xsd:string ; sh:class ex:C .
  )");
  using K = ConstraintKind;
  // There are 41 parameters but 40 kinds. sh:reificationRequired adds no constraint of its own and
  // is folded into ReifierShape.
  EXPECT_EQ(kinds(s.constraints()), (std::vector<K>{K::Class,
                                                    K::Datatype,
                                                    K::NodeKind,
                                                    K::MinCount,
                                                    K::MaxCount,
                                                    K::MinExclusive,
                                                    K::MinInclusive,
                                                    K::MaxExclusive,
                                                    K::MaxInclusive,
                                                    K::MinLength,
                                                    K::MaxLength,
                                                    K::Pattern,
                                                    K::LanguageIn,
                                                    K::UniqueLang,
                                                    K::Equals,
                                                    K::Disjoint,
                                                    K::LessThan,
                                                    K::LessThanOrEquals,
                                                    K::Not,
                                                    K::And,
                                                    K::Or,
                                                    K::Xone,
                                                    K::Node,
                                                    K::Property,
                                                    K::QualifiedValueShape,
                                                    K::Closed,
                                                    K::HasValue,
                                                    K::In,
                                                    K::MinListLength,
                                                    K::MaxListLength,
                                                    K::ReifierShape,
                                                    K::MemberShape,
                                                    K::UniqueMembers,
                                                    K::SingleLine,
                                                    K::SubsetOf,
                                                    K::RootClass,
                                                    K::SomeValue,
                                                    K::UniqueValuesFor,
                                                    K::Expression,
                                                    K::NodeByExpression}));
  // Index 30 is ReifierShape's 0-based position in the list above, right after MaxListLength at
  // 29.
  const Constraint& reifier = s.constraints()[30];
  EXPECT_TRUE(std::get<constraint::ReifierShape>(reifier.body).reification_required);
}

// Each boolean parameter is switched on only by the text "true". The integer 1 and "TRUE" add
// nothing, while the plain string "true" does add UniqueLang.
TEST(Constraints, FlagsNeedTheTextTrue) {
  Compiled s = compile_s(R"(
    ex:s sh:minCount 1 ; sh:uniqueLang "true" ; sh:singleLine 1 ; sh:uniqueMembers "TRUE" .
  )");
  EXPECT_EQ(kinds(s.constraints()),
            (std::vector<ConstraintKind>{ConstraintKind::MinCount, ConstraintKind::UniqueLang}));
}

}  // namespace
}  // namespace shacl
