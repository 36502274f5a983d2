// Shape discovery and compilation: candidates, ShapeIds, targets, rules, reifier overrides,
// sh:order, severity and deactivation.
#include "src/shapes/compiler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "src/store/term_export.h"
#include "tests/cpp/shapes/shapes_fixture.h"

namespace shacl {
namespace {

// Runs compile_shapes on the loaded graph. On failure it records a non-fatal test failure with the
// displayed error and returns an empty ShapeSet, so the calling test goes on, and its own lookups
// then fail as well.
ShapeSet compile(const Loaded& l) {
  std::expected<ShapeSet, Error> set = compile_shapes(l.graph, l.store, l.vocabulary);
  EXPECT_TRUE(set.has_value()) << (set ? "" : error_display(set.error()));
  return set ? std::move(*set) : ShapeSet{};
}

// Looks up the shape compiled for a node and records a failure if there is none. A missing node is
// then read as shape 0, and because `at` is bounds-checked, an empty set throws rather than
// reading past the vector.
const Shape& shape_of(const ShapeSet& set, TermId node) {
  std::optional<ShapeId> id = find_shape(set, node);
  EXPECT_TRUE(id.has_value());
  return set.shapes.at(id.value_or(0));
}

// The invariants every compiled set keeps.
void expect_well_formed(const ShapeSet& set) {
  // The index holds exactly one entry per compiled shape, so no node maps to two ids and no shape
  // lacks an entry.
  EXPECT_EQ(set.index.size(), set.shapes.size());
  for (ShapeId id = 0; id < set.shapes.size(); ++id) {
    // find_shape must map each shape's node back to that shape's own id.
    EXPECT_EQ(find_shape(set, set.shapes[id].node), id);
    // A shape's parsed path and the node it was read from are present together or absent together.
    EXPECT_EQ(set.shapes[id].path.has_value(), set.shapes[id].path_node.has_value());
  }
  // Roots are recomputed here as every shape with at least one target, in ascending ShapeId order,
  // and must equal the stored list exactly.
  std::vector<ShapeId> roots;
  for (ShapeId id = 0; id < set.shapes.size(); ++id) {
    if (!set.shapes[id].targets.empty()) roots.push_back(id);
  }
  EXPECT_EQ(set.roots, roots);
}

// Triples that use no SHACL term yield no candidates, so all three containers stay empty.
TEST(Compiler, EmptyGraphGivesAnEmptySet) {
  Loaded l = load_turtle("ex:a ex:b ex:c .");
  ShapeSet set = compile(l);
  EXPECT_TRUE(set.shapes.empty());
  EXPECT_TRUE(set.roots.empty());
  EXPECT_TRUE(set.index.empty());
}

// Being typed sh:NodeShape or sh:PropertyShape, or having sh:severity, makes a candidate. The
// other predicates and types below do not, and the sh:targetWhere value ex:w is not registered
// either.
TEST(Compiler, WhatMakesACandidate) {
  Loaded l = load_turtle(R"(
    ex:typed a sh:NodeShape .
    ex:typedProperty a sh:PropertyShape .
    ex:severityOnly sh:severity sh:Warning .
    ex:listLengthOnly sh:minListLength 1 .
    ex:sparqlOnly sh:sparql ex:q .
    ex:ruleOnly sh:rule ex:r .
    ex:classOnly a rdfs:Class .
    ex:targetWhereOnly sh:targetWhere ex:w .
  )");
  ShapeSet set = compile(l);
  expect_well_formed(set);
  EXPECT_TRUE(find_shape(set, l.iri("ex:typed")));
  EXPECT_TRUE(find_shape(set, l.iri("ex:typedProperty")));
  EXPECT_TRUE(find_shape(set, l.iri("ex:severityOnly")));
  for (const char* name : {"ex:listLengthOnly", "ex:sparqlOnly", "ex:ruleOnly", "ex:classOnly",
                           "ex:targetWhereOnly", "ex:w"}) {
    EXPECT_FALSE(find_shape(set, l.iri(name))) << name;
  }
  // Typed sh:PropertyShape without sh:path is a node shape.
  EXPECT_FALSE(shape_of(set, l.iri("ex:typedProperty")).path.has_value());
}

// Candidates get ids in TermId order. The worklist then pops the most recently pushed shape first,
// so ids for nodes reached through sh:node follow that stack order.
TEST(Compiler, CandidatesFirstInTermIdOrderThenTheWorklistAsAStack) {
  // Interning order fixes the TermIds: ex:c < ex:a < ex:b < ex:n1 < ex:n2.
  Loaded l = load_turtle(R"(
    ex:c ex:x ex:a . ex:a ex:x ex:b .
    ex:b sh:node ex:n1 .
    ex:a sh:node ex:n2 .
    ex:c sh:minCount 1 .
  )");
  TermId a = l.iri("ex:a"), b = l.iri("ex:b"), c = l.iri("ex:c");
  // These two asserts guard the premise the expected ids rely on; if interning order changed, the
  // id checks below would test nothing meaningful.
  ASSERT_LT(c, a);
  ASSERT_LT(a, b);
  ShapeSet set = compile(l);
  expect_well_formed(set);
  // ex:c is a candidate through sh:minCount, and ex:a and ex:b through sh:node. They take ids 0, 1
  // and 2 by TermId, whatever order their triples appear in.
  EXPECT_EQ(find_shape(set, c), 0u);
  EXPECT_EQ(find_shape(set, a), 1u);
  EXPECT_EQ(find_shape(set, b), 2u);
  // b is compiled first (last pushed), so its sh:node value is registered first.
  EXPECT_EQ(find_shape(set, l.iri("ex:n1")), 3u);
  EXPECT_EQ(find_shape(set, l.iri("ex:n2")), 4u);
  // The sh:node constraint of ex:b (id 2) refers to ex:n1 by its ShapeId 3, not by its TermId.
  EXPECT_EQ(std::get<constraint::Node>(set.shapes[2].constraints.at(0).body).shape, 3u);
  // Nodes registered while compiling are compiled before those queued earlier: n1's own
  // sh:node (none here) would come before a's.
  EXPECT_TRUE(set.roots.empty());
}

TEST(Compiler, NestedRegistrationsAreCompiledBeforeEarlierQueuedNodes) {
  Loaded l = load_turtle(R"(
    ex:a sh:minCount 1 .
    ex:b sh:node ex:n1 .
    ex:n1 ex:x ex:n1 .
    ex:n1 sh:node ex:m .
    ex:a sh:node ex:k .
  )");
  // Candidates: a (0), b (1), n1 (2). Stack order: n1, then b (registers nothing new), then
  // a registers k (3). n1 is compiled first and registers m as 3 before k.
  ShapeSet set = compile(l);
  expect_well_formed(set);
  // ex:n1 is a candidate through its own sh:node triple. Because it is popped before ex:a, ex:m
  // gets id 3 and ex:k only gets 4.
  EXPECT_EQ(find_shape(set, l.iri("ex:m")), 3u);
  EXPECT_EQ(find_shape(set, l.iri("ex:k")), 4u);
}

// A literal sh:node value is still registered as a shape, with no targets. Only the boolean
// literal true deactivates a shape: 1 and " true" leave ex:t and ex:u active.
TEST(Compiler, LiteralShapeNodesAndRoots) {
  Loaded l = load_turtle(R"(
    ex:s sh:targetNode ex:x ; sh:node "lit" ; sh:deactivated true .
    ex:t sh:deactivated 1 ; sh:targetClass ex:C .
    ex:u sh:deactivated " true" ; sh:minCount 1 .
  )");
  ShapeSet set = compile(l);
  expect_well_formed(set);
  // This is the ShapeId that the sh:node constraint of ex:s points to, which is the shape
  // registered for the literal "lit".
  TermId literal =
      std::get<constraint::Node>(shape_of(set, l.iri("ex:s")).constraints[0].body).shape;
  EXPECT_TRUE(term_record(l.store, set.shapes[literal].node).is_literal());
  EXPECT_TRUE(set.shapes[literal].targets.empty());
  EXPECT_TRUE(shape_of(set, l.iri("ex:s")).deactivated);
  EXPECT_FALSE(shape_of(set, l.iri("ex:t")).deactivated);
  EXPECT_FALSE(shape_of(set, l.iri("ex:u")).deactivated);
  // The deactivated shape with a target is a root all the same.
  EXPECT_EQ(set.roots, (std::vector<ShapeId>{*find_shape(set, l.iri("ex:s")),
                                             *find_shape(set, l.iri("ex:t"))}));
}

// Targets come out grouped by kind in a fixed order: nodes, classes, subjects-of, objects-of,
// where, and last the implicit class. The triples are written in the reverse order to show that
// writing order does not matter.
TEST(Compiler, TargetKindsAndOrder) {
  Loaded l = load_turtle(R"(
    ex:S a rdfs:Class ;
      sh:targetWhere ex:W ;
      sh:targetObjectsOf ex:o ;
      sh:targetSubjectsOf ex:s ;
      sh:targetClass ex:C ;
      sh:targetNode ex:n1, ex:n2 .
    _:blank a rdfs:Class ; sh:targetNode ex:n1 .
    ex:T a sh:ShapeClass ; sh:minCount 1 .
    ex:U a owl:Class ; sh:minCount 1 .
  )");
  ShapeSet set = compile(l);
  expect_well_formed(set);
  const Shape& s = shape_of(set, l.iri("ex:S"));
  std::vector<std::pair<TargetKind, TermId>> got;
  for (const Target& t : s.targets) got.emplace_back(t.kind, t.term);
  EXPECT_EQ(got, (std::vector<std::pair<TargetKind, TermId>>{
                     {TargetKind::Node, l.iri("ex:n1")},
                     {TargetKind::Node, l.iri("ex:n2")},
                     {TargetKind::Class, l.iri("ex:C")},
                     {TargetKind::SubjectsOf, l.iri("ex:s")},
                     {TargetKind::ObjectsOf, l.iri("ex:o")},
                     {TargetKind::Where, l.iri("ex:W")},
                     {TargetKind::ImplicitClass, l.iri("ex:S")},
                 }));
  // sh:targetWhere does not register its node.
  EXPECT_FALSE(find_shape(set, l.iri("ex:W")));
  // A blank node typed rdfs:Class gets no implicit target; sh:ShapeClass and owl:Class count.
  for (const Shape& shape : set.shapes) {
    if (term_record(l.store, shape.node).is_blank()) {
      // The blank node's single target is its sh:targetNode. Its rdfs:Class type adds no implicit
      // target.
      EXPECT_EQ(shape.targets.size(), 1u);
    }
  }
  // ex:T and ex:U are candidates only through sh:minCount. Their sh:ShapeClass and owl:Class types
  // each give exactly one implicit class target.
  for (const char* name : {"ex:T", "ex:U"}) {
    ASSERT_EQ(shape_of(set, l.iri(name)).targets.size(), 1u) << name;
    EXPECT_EQ(shape_of(set, l.iri(name)).targets[0].kind, TargetKind::ImplicitClass) << name;
  }
}

// A shape is an implicit class if any of its types reaches rdfs:Class or owl:Class through
// rdfs:subClassOf in the shapes graph. ex:SubMeta reaches it in two steps, while the
// ex:Loop1/ex:Loop2 cycle reaches neither and must still terminate.
TEST(Compiler, ImplicitClassTargetsFollowTheClassTypesOfTheShapesGraph) {
  Loaded l = load_turtle(R"(
    ex:Meta rdfs:subClassOf rdfs:Class .
    ex:SubMeta rdfs:subClassOf ex:Meta .
    ex:OwlMeta rdfs:subClassOf owl:Class .
    ex:Unrelated rdfs:subClassOf ex:Thing .
    ex:Loop1 rdfs:subClassOf ex:Loop2 . ex:Loop2 rdfs:subClassOf ex:Loop1 .

    ex:ByRdfs a rdfs:Class ; sh:property ex:p .
    ex:ByShapeClass a sh:ShapeClass ; sh:minCount 1 .
    ex:ByOwl a owl:Class, sh:NodeShape .
    ex:ByMeta a ex:Meta ; sh:minCount 1 .
    ex:BySubMeta a ex:SubMeta ; sh:minCount 1 .
    ex:ByOwlMeta a ex:OwlMeta ; sh:minCount 1 .
    ex:Plain a sh:NodeShape .
    ex:ByUnrelated a ex:Unrelated ; sh:minCount 1 .
    ex:ByLoop a ex:Loop1 ; sh:minCount 1 .
    ex:Meta2 rdfs:subClassOf ex:Meta ; sh:minCount 1 .
    _:blank a owl:Class ; sh:minCount 1 ; sh:message "blank" .
    ex:OwlClassOnly a owl:Class .
  )");
  ShapeSet set = compile(l);
  expect_well_formed(set);
  // Each case names a shape and whether it must carry exactly one ImplicitClass target on itself;
  // otherwise it must carry no targets at all.
  struct Case {
    const char* shape;
    bool implicit;
  };
  const Case cases[] = {
      {"ex:ByRdfs", true},        {"ex:ByShapeClass", true},  {"ex:ByOwl", true},
      {"ex:ByMeta", true},        {"ex:BySubMeta", true},     {"ex:ByOwlMeta", true},
      {"ex:Plain", false},        {"ex:ByUnrelated", false},  {"ex:ByLoop", false},
      {"ex:Meta2", false},  // a subclass of rdfs:Class is not an instance of it
  };
  for (const Case& c : cases) {
    const Shape& shape = shape_of(set, l.iri(c.shape));
    std::vector<std::pair<TargetKind, TermId>> got;
    for (const Target& t : shape.targets) got.emplace_back(t.kind, t.term);
    std::vector<std::pair<TargetKind, TermId>> want;
    if (c.implicit) want.emplace_back(TargetKind::ImplicitClass, l.iri(c.shape));
    EXPECT_EQ(got, want) << c.shape;
  }
  // A blank node is never a class target, whatever its type; a class that is no shape is
  // not compiled at all.
  for (const Shape& shape : set.shapes) {
    if (term_record(l.store, shape.node).is_blank()) {
      EXPECT_TRUE(shape.targets.empty());
    }
  }
  // A node typed only owl:Class has no shape-making triple, so no shape is compiled for it.
  EXPECT_FALSE(find_shape(set, l.iri("ex:OwlClassOnly")));
}

// Each sh:select node given through sh:target or sh:targetNode becomes a SPARQL target. _:noSelect
// has only sh:ask, so it yields none.
TEST(Compiler, SparqlTargetsComeFromSelectNodes) {
  Loaded l = load_turtle(R"(
    ex:S sh:targetNode ex:plain, _:q ;
         sh:target _:q, _:noSelect .
    _:q sh:select "not a query" .
    _:noSelect sh:ask "ASK {}" .
  )");
  ShapeSet set = compile(l);
  const Shape& s = shape_of(set, l.iri("ex:S"));
  // ex:plain as a node; _:q once from sh:target and once from sh:targetNode; nothing for
  // a target without sh:select.
  ASSERT_EQ(s.targets.size(), 3u);
  EXPECT_EQ(s.targets[0].kind, TargetKind::Node);
  EXPECT_EQ(s.targets[0].term, l.iri("ex:plain"));
  // Entries 1 and 2 are the two SPARQL targets from _:q, one reached through sh:targetNode and one
  // through sh:target.
  for (size_t i : {1, 2}) {
    EXPECT_EQ(s.targets[i].kind, TargetKind::Sparql);
    EXPECT_TRUE(term_record(l.store, s.targets[i].term).is_blank());
    // A query that does not prepare is kept with its error, so that a run reaching it fails.
    EXPECT_FALSE(s.targets[i].query.has_value());
    ASSERT_TRUE(s.targets[i].error.has_value());
    EXPECT_EQ(s.targets[i].error->kind, ErrorKind::Sparql);
  }
}

// Without sh:severity a shape gets sh:Violation, and without sh:order it gets 0. A literal
// severity is kept as the term it is, not refused.
TEST(Compiler, SeverityOrderValuesAndMessages) {
  Loaded l = load_turtle(R"(
    ex:a sh:minCount 1 .
    ex:b sh:severity "odd" ; sh:order "1.5" ; sh:values ex:expr ; sh:message "m2", "m1" .
  )");
  ShapeSet set = compile(l);
  const Shape& a = shape_of(set, l.iri("ex:a"));
  EXPECT_EQ(a.severity, l.vocabulary.sh_Violation);
  EXPECT_EQ(a.order, 0);
  const Shape& b = shape_of(set, l.iri("ex:b"));
  EXPECT_TRUE(term_record(l.store, b.severity).is_literal());
  EXPECT_EQ(b.order, 1.5);
  EXPECT_EQ(b.values_expression, l.iri("ex:expr"));
  ASSERT_EQ(b.messages.size(), 2u);
  // Both messages are kept, in ascending TermId order.
  EXPECT_LT(b.messages[0], b.messages[1]);
}

TEST(Compiler, OrderReading) {
  struct Case {
    std::string lexical;
    double value;
  };
  // 400 zeros push the first significant digit beyond the range of a double. Such cases show that
  // the digit's position, not the written exponent, decides between 0 and infinity.
  const std::string zeros(400, '0');
  const Case cases[] = {
      {"2", 2},
      {"-1.5", -1.5},
      {"1e3", 1000},
      {".5", 0.5},
      {"5.", 5},
      {"+4", 4},
      {"1E-2", 0.01},
      {" 2", 0},
      {"2 ", 0},
      {"abc", 0},
      {"", 0},
      {".", 0},
      {"e5", 0},
      {"1e", 0},
      {"0x10", 0},
      {"INF", INFINITY},
      {"-Infinity", -INFINITY},
      {"1e400", INFINITY},
      {"1e-400", 0},
      // Beyond a double: the place of the first digit decides, not the exponent's sign.
      {"0." + zeros + "1", 0},
      {"-0." + zeros + "1", -0.0},
      {"0." + zeros + "1e+5", 0},
      {"1" + zeros + "e-5", INFINITY},
      {"-1" + zeros, -INFINITY},
      {"00." + zeros + "9e99999999999999999999999", INFINITY},
      {"9" + zeros + "e-99999999999999999999999", 0},
  };
  // Each lexical form is read from a fresh graph with a single shape. Text that does not parse as
  // a number, including text with surrounding blanks, gives order 0.
  for (const Case& c : cases) {
    Loaded l = load_turtle(rdf::str_cat("ex:s sh:minCount 1 ; sh:order \"", c.lexical, "\" ."));
    double order = shape_of(compile(l), l.iri("ex:s")).order;
    EXPECT_EQ(order, c.value) << c.lexical;
    // EXPECT_EQ treats -0.0 and 0 as equal, so the sign is checked separately to catch "-0.…1"
    // losing its sign.
    EXPECT_EQ(std::signbit(order), std::signbit(c.value)) << c.lexical;
  }
  // NaN is checked on its own because NaN never compares equal to NaN.
  Loaded nan = load_turtle("ex:s sh:minCount 1 ; sh:order \"NaN\" .");
  EXPECT_TRUE(std::isnan(shape_of(compile(nan), nan.iri("ex:s")).order));
  // An IRI given as sh:order falls back to 0 instead of failing the compile.
  Loaded iri = load_turtle("ex:s sh:minCount 1 ; sh:order ex:x .");
  EXPECT_EQ(shape_of(compile(iri), iri.iri("ex:s")).order, 0);
}

// ex:r1 is a complete triple rule that keeps its conditions as listed, along with its order and
// deactivation. ex:r2 lacks sh:object and becomes an Invalid rule whose message names the rule's
// IRI.
TEST(Compiler, Rules) {
  Loaded l = load_turtle(R"(
    ex:s sh:minCount 1 ; sh:rule ex:r1, ex:r2, ex:r3 .
    ex:r1 sh:subject sh:this ; sh:predicate ex:p ; sh:object ex:o ;
          sh:condition ex:c2, ex:c1 ; sh:order 3 ; sh:deactivated true .
    ex:r2 sh:subject sh:this ; sh:predicate ex:p .
    ex:r3 sh:construct "CONSTRUCT WHERE {" ; sh:subject sh:this ; sh:predicate ex:p ;
          sh:object ex:o .
  )");
  ShapeSet set = compile(l);
  const Shape& s = shape_of(set, l.iri("ex:s"));
  ASSERT_EQ(s.rules.size(), 3u);
  const Rule& r1 = s.rules[0];
  EXPECT_EQ(r1.node, l.iri("ex:r1"));
  ASSERT_TRUE(std::holds_alternative<rule::Triple>(r1.kind));
  const rule::Triple& t = std::get<rule::Triple>(r1.kind);
  EXPECT_EQ(t.subject, l.vocabulary.sh_this);
  EXPECT_EQ(t.predicate, l.iri("ex:p"));
  EXPECT_EQ(t.object, l.iri("ex:o"));
  EXPECT_EQ(r1.conditions, (std::vector<TermId>{l.iri("ex:c2"), l.iri("ex:c1")}));
  EXPECT_EQ(r1.order, 3);
  EXPECT_TRUE(r1.deactivated);
  ASSERT_TRUE(std::holds_alternative<rule::Invalid>(s.rules[1].kind));
  EXPECT_EQ(std::get<rule::Invalid>(s.rules[1].kind).message,
            "rule on <http://ex/r2> is neither a triple rule (sh:subject, sh:predicate, "
            "sh:object) nor a SPARQL rule (sh:construct)");
  // sh:construct wins over the triple form; a query that does not parse keeps the text form
  // of its error.
  ASSERT_TRUE(std::holds_alternative<rule::Invalid>(s.rules[2].kind));
  // Because a sh:construct is present, ex:r3 is read as a SPARQL rule even though its triple-rule
  // parts are complete, and the unparsable query becomes an Invalid rule.
  EXPECT_TRUE(std::get<rule::Invalid>(s.rules[2].kind).message.starts_with("SPARQL error: "));
}

// A blank rule node has no IRI of its own, so the message names it by the predicate and the
// subject IRI that lead to it.
TEST(Compiler, InvalidRuleNamesABlankNodeByTheIriThatReachesIt) {
  Loaded l = load_turtle("ex:s sh:minCount 1 ; sh:rule [ sh:subject sh:this ] .");
  ShapeSet set = compile(l);
  const Shape& s = shape_of(set, l.iri("ex:s"));
  ASSERT_EQ(s.rules.size(), 1u);
  EXPECT_EQ(std::get<rule::Invalid>(s.rules[0].kind).message,
            "rule on sh:rule of <http://ex/s> is neither a triple rule (sh:subject, sh:predicate, "
            "sh:object) nor a SPARQL rule (sh:construct)");
}

// A reifier of one of the shape's constraint triples attaches messages and severities to that
// constraint's component. _:r3 carries neither and adds nothing.
TEST(Compiler, ReifierOverrides) {
  Loaded l = load_turtle(R"(
    ex:s sh:minCount 2 ; sh:maxCount 5 ; sh:sparql ex:q ; sh:class ex:C .
    _:r1 rdf:reifies <<( ex:s sh:minCount 2 )>> ; sh:message "m" ; sh:severity sh:Warning .
    _:r2 rdf:reifies <<( ex:s sh:minCount 2 )>> ; sh:severity sh:Info .
    _:r3 rdf:reifies <<( ex:s sh:maxCount 5 )>> ; rdfs:comment "nothing to say" .
    _:r4 rdf:reifies <<( ex:s sh:class ex:C )>> ; sh:message "c1", "c2" .
    _:r5 rdf:reifies <<( ex:s sh:sparql ex:q )>> ; sh:message "not applied" .
    ex:q sh:select "SELECT $this WHERE { }" .
  )");
  ShapeSet set = compile(l);
  const Shape& s = shape_of(set, l.iri("ex:s"));
  const Vocabulary& v = l.vocabulary;
  // Not sh:SparqlConstraintComponent's spelling of sh:SPARQLConstraintComponent: no entry.
  ASSERT_EQ(s.component_messages.size(), 2u);
  // Only _:r1 gives a message for sh:minCount, so the list has one entry.
  ASSERT_EQ(s.component_messages.at(v.sh_MinCountConstraintComponent).size(), 1u);
  EXPECT_EQ(term_text(l.store, s.component_messages.at(v.sh_MinCountConstraintComponent)[0]), "m");
  EXPECT_EQ(s.component_messages.at(v.sh_ClassConstraintComponent).size(), 2u);
  ASSERT_EQ(s.component_severities.size(), 1u);
  // Both _:r1 (sh:Warning) and _:r2 (sh:Info) reify the sh:minCount triple, and the map holds
  // sh:Info.
  EXPECT_EQ(s.component_severities.at(v.sh_MinCountConstraintComponent), v.sh_Info);
}

TEST(Compiler, ReifierOverrideComponentsUseFullUpperCasing) {
  // sh:ßize derives sh:SSizeConstraintComponent, which only exists when the graph names it.
  Loaded l = load_turtle(R"(
    ex:s sh:minCount 1 ; sh:ßize 3 ; sh:éclat 4 .
    _:r1 rdf:reifies <<( ex:s sh:ßize 3 )>> ; sh:message "upper" .
    _:r2 rdf:reifies <<( ex:s sh:éclat 4 )>> ; sh:message "absent" .
    ex:x ex:names sh:SSizeConstraintComponent .
  )");
  ShapeSet set = compile(l);
  const Shape& s = shape_of(set, l.iri("ex:s"));
  // The component derived from sh:éclat is not named anywhere in the graph, so _:r2's message is
  // dropped and only the sh:ßize component remains.
  ASSERT_EQ(s.component_messages.size(), 1u);
  EXPECT_TRUE(s.component_messages.contains(l.iri("sh:SSizeConstraintComponent")));
}

// A literal path is a hard error: the whole compile fails with InvalidShapes instead of producing
// a shape.
TEST(Compiler, PathErrorsEndTheCompilation) {
  Loaded l = load_turtle("ex:s sh:path \"p\" .");
  std::expected<ShapeSet, Error> set = compile_shapes(l.graph, l.store, l.vocabulary);
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(set.error(), Error::invalid_shapes("a literal is not a valid property path"));
}

// Each level's list names the same node twice, so expanding the path without a bound would reach
// 2^60 steps. Compilation must stop at the 10000-step limit.
TEST(Compiler, SharedPathStructureFailsFast) {
  // 60 levels of sh:alternativePath lists whose two members are the same node.
  std::string turtle = "ex:s sh:path _:p0 .\n";
  for (int i = 0; i < 60; ++i) {
    rdf::str_append(turtle, "_:p", i, " sh:alternativePath ( _:p", i + 1, " _:p", i + 1, " ) .\n");
  }
  turtle += "_:p60 sh:inversePath ex:p .\n";
  Loaded l = load_turtle(turtle);
  auto start = std::chrono::steady_clock::now();
  std::expected<ShapeSet, Error> set = compile_shapes(l.graph, l.store, l.vocabulary);
  auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(set.error().kind, ErrorKind::InvalidShapes);
  EXPECT_TRUE(set.error().message.ends_with(" has more than 10000 steps")) << set.error().message;
  // This bound shows that the step limit cuts the expansion off early instead of walking the
  // shared structure.
  EXPECT_LT(elapsed, std::chrono::seconds(1));
}

// A property shape given as a blank node gets a sequence path built from the RDF list, and its
// path_node is that blank node.
TEST(Compiler, PropertyShapesHoldTheirPath) {
  Loaded l = load_turtle("ex:s sh:property [ sh:path ( ex:p ex:q ) ; sh:minCount 1 ] .");
  ShapeSet set = compile(l);
  expect_well_formed(set);
  ShapeId property =
      std::get<constraint::Property>(shape_of(set, l.iri("ex:s")).constraints.at(0).body).shape;
  const Shape& p = set.shapes[property];
  ASSERT_TRUE(p.path.has_value());
  EXPECT_EQ(*p.path,
            Path::sequence({Path::predicate(l.iri("ex:p")), Path::predicate(l.iri("ex:q"))}));
  EXPECT_TRUE(term_record(l.store, *p.path_node).is_blank());
}

}  // namespace
}  // namespace shacl
