// The rules engine: the schedule of a pass, groups, conditions, triple and SPARQL rules,
// invalid rules and the merge.
#include "src/inference/rules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "src/inference/inference_mode.h"
#include "src/store/term_export.h"
#include "tests/cpp/validate/validate_fixture.h"

namespace shacl {
namespace {

using testing::load_data;
using testing::load_shapes;
using testing::shorten;
using Lines = std::vector<std::string>;

// A term as the expectations write it: the example namespace as ex:, blank nodes as _:b and
// the boolean true as true.
std::string brief(const TermStore& store, TermId id) {
  // Only the exact N-Triples form of the xsd:boolean literal "true" becomes true. Other typed
  // literals keep their full datatype IRI, as the integer expectations further down show.
  std::string text = shorten(ntriples_text(export_term(store, id)));
  return text == "\"true\"^^<http://www.w3.org/2001/XMLSchema#boolean>" ? "true" : text;
}

// The triples one pass adds, as "s p o" in brief form, sorted.
struct Inferred {
  // Empty when the pass failed; `error` then holds the displayed error instead.
  std::optional<Lines> added;
  std::string error;
  // The difference of term_count before and after apply_rules. It is measured even when the pass
  // fails.
  uint32_t interned = 0;  // terms the pass added to the store
};

// Loads shapes and data into a fresh store and runs one rule pass with the default limit. It
// returns only the triples the pass added, sorted and written in brief form.
Inferred infer(std::string_view shapes_ttl, std::string_view data_ttl) {
  Shapes shapes = load_shapes(shapes_ttl);
  testing::DataRun run = load_data(shapes, data_ttl);
  // Taken after both loads, so terms interned while parsing the shapes or the data do not count
  // toward `interned`.
  uint32_t before = term_count(run.store);
  std::expected<Graph, Error> next =
      apply_rules(run.data, shapes.shape_set, shapes.shapes_graph, run.store, shapes.vocabulary,
                  shapes.expressions);
  Inferred out;
  out.interned = term_count(run.store) - before;
  if (!next) {
    out.error = error_display(next.error());
    return out;
  }
  // The input triples, kept for lookups so that each output triple can be classed as old or added.
  std::set<Triple> old(run.data.spo.begin(), run.data.spo.end());
  Lines lines;
  for (const Triple& t : next->spo) {
    if (old.contains(t)) continue;
    lines.push_back(rdf::str_cat(brief(run.store, t.subject), " ", brief(run.store, t.predicate),
                                 " ", brief(run.store, t.object)));
  }
  std::sort(lines.begin(), lines.end());
  // Every output triple is either in `old` or counted in `lines`. If the output dropped an input
  // triple, the sum would exceed the output size.
  EXPECT_EQ(old.size() + lines.size(), next->spo.size()) << "a triple of the input was lost";
  out.added = std::move(lines);
  return out;
}

// A SPARQL rule that adds ($this ex:{to} true) where $this has ex:{from} true.
std::string step(std::string_view from, std::string_view to, std::string_view extra = "") {
  // `extra` is pasted in before sh:construct, so it must end with " ;". For example, "sh:order 1
  // ;" gives the rule an order. step("a", "b") adds ex:x ex:b true when ex:x ex:a true holds.
  return rdf::str_cat("[ a sh:SPARQLRule ; ", extra,
                      " sh:construct \"CONSTRUCT { $this <http://example.org/", to,
                      "> true } WHERE { $this <http://example.org/", from, "> true }\" ]");
}

// One focus node, ex:x of class ex:T, carrying ex:a true, which is where every step chain starts.
constexpr std::string_view ONE = "ex:x a ex:T ; ex:a true .\n";

// Rules with the same shape order and rule order form one group. A group sees the graph as it
// stood before the group started. For example, step a→b and step b→c in one group add only ex:b,
// because ex:b did not exist when the group began.
TEST(RulesEngine, GroupsSeeEarlierGroupsOnly) {
  struct Case {
    const char* name;
    std::string shapes;
    Lines added;
  };
  // In the fourth case, ex:B has shape order 0 and its rule has order 5. ex:A has shape order 1.
  // The shape order is compared first, so ex:B's a→b group runs before ex:A's b→c even though 5 is
  // the larger rule order.
  const std::vector<Case> cases = {
      {"one group: the second rule does not see the first",
       rdf::str_cat("ex:S sh:targetClass ex:T ; sh:rule ", step("a", "b"), " , ", step("b", "c"),
                    " ."),
       {"ex:x ex:b true"}},
      {"a later rule order sees the earlier one",
       rdf::str_cat("ex:S sh:targetClass ex:T ; sh:rule ", step("a", "b"), " , ",
                    step("b", "c", "sh:order 1 ;"), " ."),
       {"ex:x ex:b true", "ex:x ex:c true"}},
      {"two shapes with equal orders form one group",
       rdf::str_cat("ex:S sh:targetClass ex:T ; sh:rule ", step("a", "b"), " .\n",
                    "ex:R sh:targetClass ex:T ; sh:rule ", step("b", "c"), " ."),
       {"ex:x ex:b true"}},
      {"the shape's order ranks before the rules' orders",
       rdf::str_cat("ex:A sh:targetClass ex:T ; sh:order 1 ; sh:rule ", step("b", "c"), " .\n",
                    "ex:B sh:targetClass ex:T ; sh:order 0 ; sh:rule ",
                    step("a", "b", "sh:order 5 ;"), " ."),
       {"ex:x ex:b true", "ex:x ex:c true"}},
      {"deactivated rules and shapes do not run",
       rdf::str_cat("ex:S sh:targetClass ex:T ; sh:rule ", step("a", "b", "sh:deactivated true ;"),
                    " .\n", "ex:R sh:targetClass ex:T ; sh:deactivated true ; sh:rule ",
                    step("a", "c"), " ."),
       {}},
      {"a shape without targets has no focus nodes",
       rdf::str_cat("ex:S sh:rule ", step("a", "b"), " ."),
       {}},
  };
  // Every case runs on the same single-node data, ONE, so the cases differ only in their schedule.
  for (const Case& c : cases) {
    Inferred r = infer(c.shapes, ONE);
    ASSERT_TRUE(r.added) << c.name << ": " << r.error;
    EXPECT_EQ(*r.added, c.added) << c.name;
  }
}

// A shape with a constraint but no sh:rule leaves the pass with nothing to run. The test checks
// that the pass then interns no terms at all, not even the ones a rule would need.
TEST(RulesEngine, NoActiveRulesInternsNothing) {
  Inferred r = infer("ex:S sh:targetClass ex:T ; sh:datatype xsd:string .", ONE);
  ASSERT_TRUE(r.added) << r.error;
  EXPECT_EQ(*r.added, Lines{});
  EXPECT_EQ(r.interned, 0u);
}

// The rule carries sh:condition ex:Cond. In the first case ex:Cond has no triples and so no
// compiled shape, and the condition counts as met. In the last case the condition fails with only
// a Warning, and that still blocks the rule: any result fails the condition, not just violations.
TEST(RulesEngine, ConditionsTestTheFocusNode) {
  const std::string rule = step("a", "b", "sh:condition ex:Cond ;");
  struct Case {
    const char* name;
    std::string condition;
    Lines added;
  };
  const std::vector<Case> cases = {
      {"no compiled shape: satisfied", "", {"ex:x ex:b true"}},
      {"conforms", "ex:Cond a sh:NodeShape ; sh:class ex:T .", {"ex:x ex:b true"}},
      {"a warning fails it",
       "ex:Cond a sh:NodeShape ; sh:class ex:U ; sh:severity sh:Warning .",
       {}},
  };
  for (const Case& c : cases) {
    Inferred r =
        infer(rdf::str_cat("ex:S sh:targetClass ex:T ; sh:rule ", rule, " .\n", c.condition), ONE);
    ASSERT_TRUE(r.added) << c.name << ": " << r.error;
    EXPECT_EQ(*r.added, c.added) << c.name;
  }
}

// The second rule puts a literal in the subject position and still yields a triple. The third rule
// uses a literal predicate and yields none. So only the predicate is required to be an IRI.
TEST(RulesEngine, TripleRulesTakeIriPredicatesOnly) {
  Inferred r = infer(
      "ex:S sh:targetClass ex:T ; sh:rule\n"
      "  [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:p ; sh:object ex:o ] ,\n"
      "  [ a sh:TripleRule ; sh:subject \"lit\" ; sh:predicate ex:q ; sh:object sh:this ] ,\n"
      "  [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate \"p\" ; sh:object ex:o ] .\n",
      ONE);
  ASSERT_TRUE(r.added) << r.error;
  EXPECT_EQ(*r.added, (Lines{"\"lit\" ex:q ex:x", "ex:x ex:p ex:o"}));
}

// The blank focus node has two ex:k values, so the WHERE clause has two solutions. ?this is the
// same variable as $this. The seen triple is identical in both solutions and is added once. _:n is
// minted fresh per solution, which gives two ex:of triples that both print as _:b.
TEST(RulesEngine, ConstructRulesOnBlankFocusNodesAndTemplateBlankNodes) {
  Inferred r = infer(
      "ex:S sh:targetClass ex:T ; sh:rule [ a sh:SPARQLRule ; sh:construct \"\"\"\n"
      "  CONSTRUCT { $this <http://example.org/seen> true . _:n <http://example.org/of> $this }\n"
      "  WHERE { $this a <http://example.org/T> . ?this <http://example.org/k> ?k }\"\"\" ] .\n",
      "_:b a ex:T ; ex:k 1 , 2 .\n");
  ASSERT_TRUE(r.added) << r.error;
  // One triple about the focus node itself, and a new blank node per solution.
  EXPECT_EQ(*r.added, (Lines{"_:b ex:of _:b", "_:b ex:of _:b", "_:b ex:seen true"}));
}

// $this appears only in the template and WHERE is empty. The pre-bound focus node must still fill
// the template, whether it is an IRI or a blank node.
TEST(RulesEngine, TemplateOnlyFocusNodeIsBoundForIriAndBlankAlike) {
  struct Case {
    const char* data;
    Lines added;
  };
  const std::vector<Case> cases = {
      {"ex:x a ex:T .\n", {"ex:x ex:made true"}},
      {"_:b a ex:T .\n", {"_:b ex:made true"}},
  };
  for (const Case& c : cases) {
    Inferred r = infer(
        "ex:S sh:targetClass ex:T ; sh:rule [ sh:construct "
        "\"CONSTRUCT { $this <http://example.org/made> true } WHERE { }\" ] .\n",
        c.data);
    ASSERT_TRUE(r.added) << c.data << r.error;
    EXPECT_EQ(*r.added, c.added) << c.data;
  }
}

// Blank-node labels written as _:b, also inside triple terms.
std::string blank_labels_as_b(std::string text) {
  // After each replacement the label is the single character "b", so the next search from at + 2
  // resumes just past it. For example, "<<( _:x12 <p> _:y )>>" becomes "<<( _:b <p> _:b )>>".
  for (size_t at = text.find("_:"); at != std::string::npos; at = text.find("_:", at + 2)) {
    size_t end = at + 2;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                 text[end] == '_')) {
      ++end;
    }
    // Replaces the label characters, letters, digits and underscores, between "_:" and the first
    // other character, with "b".
    text.replace(at + 2, end - at - 2, "b");
  }
  return text;
}

// The expectations spell out the IRIs inside triple terms in full, while the outer ex:log and
// ex:about appear in short form. Blank labels inside triple terms are normalised afterwards with
// blank_labels_as_b.
TEST(RulesEngine, PreBoundFocusNodeInTemplateTripleTerms) {
  constexpr std::string_view X = "<http://example.org/x>";
  constexpr std::string_view MADE = "<http://example.org/made>";
  constexpr std::string_view Y = "<http://example.org/y>";
  constexpr std::string_view LIT = "\"lit\"";
  struct Case {
    const char* name;
    const char* target;  // of ex:S
    const char* templ;   // the CONSTRUCT template
    Lines added;
  };
  // The last two cases put a literal focus node in the subject or predicate position of a triple
  // term. The template triple is then dropped entirely rather than producing a malformed term.
  const std::vector<Case> cases = {
      {"IRI as the subject", "sh:targetNode ex:x", "ex:log ex:about <<( $this ex:made ex:y )>>",
       {rdf::str_cat("ex:log ex:about <<( ", X, " ", MADE, " ", Y, " )>>")}},
      {"blank node as the subject", "sh:targetClass ex:T",
       "ex:log ex:about <<( $this ex:made ex:y )>>",
       {rdf::str_cat("ex:log ex:about <<( _:b ", MADE, " ", Y, " )>>")}},
      {"literal as the object", "sh:targetNode \"lit\"",
       "ex:log ex:about <<( ex:x ex:made $this )>>",
       {rdf::str_cat("ex:log ex:about <<( ", X, " ", MADE, " ", LIT, " )>>")}},
      {"blank node as the object", "sh:targetClass ex:T",
       "ex:log ex:about <<( ex:x ex:made $this )>>",
       {rdf::str_cat("ex:log ex:about <<( ", X, " ", MADE, " _:b )>>")}},
      {"IRI as the predicate", "sh:targetNode ex:x", "ex:log ex:about <<( ex:y $this ex:y )>>",
       {rdf::str_cat("ex:log ex:about <<( ", Y, " ", X, " ", Y, " )>>")}},
      {"nested triple terms", "sh:targetNode ex:x",
       "ex:log ex:about <<( ex:y ex:made <<( ex:y ex:made $this )>> )>>",
       {rdf::str_cat("ex:log ex:about <<( ", Y, " ", MADE, " <<( ", Y, " ", MADE, " ", X,
                     " )>> )>>")}},
      // Controls: the focus node outside triple terms; a literal where RDF takes none gives no
      // triple.
      {"outside triple terms", "sh:targetNode \"lit\"", "ex:y ex:made $this",
       {"ex:y ex:made \"lit\""}},
      {"literal as the subject", "sh:targetNode \"lit\"",
       "ex:log ex:about <<( $this ex:made ex:y )>>", {}},
      {"literal as the predicate", "sh:targetNode \"lit\"",
       "ex:log ex:about <<( ex:y $this ex:y )>>", {}},
  };
  // The data's single _:b is the focus node only in the sh:targetClass cases. With sh:targetNode,
  // ex:x or "lit" is the focus node even though the data never mentions it.
  for (const Case& c : cases) {
    // The query declares ex: itself, so each case's template can use prefixed names.
    Inferred r = infer(rdf::str_cat("ex:S ", c.target,
                                    " ; sh:rule [ sh:construct \"PREFIX ex: <http://example.org/> "
                                    "CONSTRUCT { ",
                                    c.templ, " } WHERE { }\" ] .\n"),
                       "_:b a ex:T .\n");
    ASSERT_TRUE(r.added) << c.name << ": " << r.error;
    Lines added;
    for (const std::string& line : *r.added) added.push_back(blank_labels_as_b(line));
    EXPECT_EQ(added, c.added) << c.name;
  }
}

// Rules may use MINUS and VALUES blocks that never name $this; those that do are refused, and
// SPARQL constraints keep refusing both.
TEST(RulesEngine, MinusAndValuesRunWhenTheyDoNotMentionThis) {
  // ex:x and _:m are the focus nodes. ex:Heat is a subclass of ex:Meter, and ex:Meter of
  // ex:BuildingMeter. For the first case with $this = ex:x, ?t ranges over ex:x, _:m, ex:Flow and
  // ex:Heat. The FILTER drops _:m and ex:x, and the MINUS drops ex:Heat, which leaves ex:Flow.
  constexpr std::string_view METERS =
      "ex:x a ex:T ; ex:substance ex:water .\n"
      "_:m a ex:T ; ex:substance ex:water .\n"
      "ex:Flow ex:substance ex:water .\n"
      "ex:Heat ex:substance ex:water ; rdfs:subClassOf ex:Meter .\n"
      "ex:Meter rdfs:subClassOf ex:BuildingMeter .\n";
  struct Case {
    const char* name;
    const char* where;
    std::optional<Lines> added;  // none: refused with `error`
    const char* error;
  };
  const char* refused_minus = "SPARQL error: MINUS cannot be combined with SHACL pre-binding";
  const char* refused_values = "SPARQL error: VALUES cannot be combined with SHACL pre-binding";
  // For _:m in the first case, the FILTER keeps ex:x, ex:Flow and ex:Heat, and the MINUS removes
  // ex:Heat. In the second case the MINUS shares no variable with the outer pattern, so it removes
  // no solution and ?t stays ex:water. The last three cases are refused because $this appears
  // somewhere inside MINUS or VALUES, even nested under FILTER EXISTS.
  const std::vector<Case> cases = {
      {"MINUS without $this",
       "$this ex:substance ?s . ?t ex:substance ?s . FILTER(!isBlank(?t) && ?t != $this) "
       "MINUS { ?t rdfs:subClassOf* ex:BuildingMeter }",
       Lines{"_:b ex:like ex:Flow", "_:b ex:like ex:x", "ex:x ex:like ex:Flow"}, nullptr},
      {"MINUS sharing no variable removes nothing",
       "$this ex:substance ?t MINUS { ?a rdfs:subClassOf ?b }",
       Lines{"_:b ex:like ex:water", "ex:x ex:like ex:water"}, nullptr},
      {"VALUES without $this", "$this ex:substance ?s VALUES ?t { ex:Heat }",
       Lines{"_:b ex:like ex:Heat", "ex:x ex:like ex:Heat"}, nullptr},
      {"MINUS naming $this", "?t ex:substance ?s MINUS { $this ex:substance ?t }", std::nullopt,
       refused_minus},
      {"MINUS naming $this in a nested block",
       "?t ex:substance ?s MINUS { ?t ?p ?o FILTER EXISTS { ?o ?q $this } }", std::nullopt,
       refused_minus},
      {"VALUES naming $this", "?t ex:substance ?s VALUES $this { ex:x }", std::nullopt,
       refused_values},
  };
  for (const Case& c : cases) {
    // sh:prefixes ex:d declares ex: and rdfs: for the query, so the WHERE texts of the cases can
    // use both prefixes.
    Inferred r = infer(rdf::str_cat("ex:S sh:targetClass ex:T ; sh:rule [ sh:prefixes ex:d ; "
                                    "sh:construct \"\"\"CONSTRUCT { $this ex:like ?t } WHERE { ",
                                    c.where,
                                    " }\"\"\" ] .\n"
                                    "ex:d sh:declare [ sh:prefix \"ex\" ; sh:namespace "
                                    "\"http://example.org/\" ] , [ sh:prefix \"rdfs\" ; "
                                    "sh:namespace \"http://www.w3.org/2000/01/rdf-schema#\" ] .\n"),
                       METERS);
    // A case with no expected lines expects a refusal, and only the error text is compared.
    if (c.added) {
      ASSERT_TRUE(r.added) << c.name << ": " << r.error;
      EXPECT_EQ(*r.added, *c.added) << c.name;
    } else {
      EXPECT_EQ(r.error, c.error) << c.name;
    }
  }
  // A MINUS that never names $this is accepted in a rule, but in a SPARQL constraint it is still
  // refused with the same message.
  auto constraint = testing::validate(
      "ex:S sh:targetClass ex:T ; sh:sparql [ sh:select \"SELECT $this WHERE { $this "
      "<http://example.org/substance> ?t MINUS { ?a <http://example.org/b> ?c } }\" ] .\n",
      METERS);
  ASSERT_FALSE(constraint);
  EXPECT_EQ(error_display(constraint.error()), refused_minus);
}

// Each rule has WHERE {} and so one solution per focus node. With two focus nodes and two rules,
// that makes four runs. Each run mints its own blank node, so none of the four triples merge.
TEST(RulesEngine, EachRuleRunsOncePerFocusNode) {
  Inferred r = infer(
      "ex:S sh:targetClass ex:T ; sh:rule\n"
      "  [ sh:construct \"CONSTRUCT { _:n <http://example.org/by> 1 } WHERE { }\" ] ,\n"
      "  [ sh:construct \"CONSTRUCT { _:n <http://example.org/by> 2 } WHERE { }\" ] .\n",
      "ex:x a ex:T . ex:y a ex:T .\n");
  ASSERT_TRUE(r.added) << r.error;
  const std::string one = "_:b ex:by \"1\"^^<http://www.w3.org/2001/XMLSchema#integer>";
  const std::string two = "_:b ex:by \"2\"^^<http://www.w3.org/2001/XMLSchema#integer>";
  EXPECT_EQ(*r.added, (Lines{one, one, two, two}));
}

// Two kinds of unreached rules must not fail the pass. ex:S targets ex:Nothing and so has no focus
// nodes. ex:R's invalid rule depends on ex:Never, which demands class ex:U, and ex:x fails that.
// Both invalid sh:construct texts are SELECT queries.
TEST(RulesEngine, InvalidRulesFailOnlyWhenReached) {
  const char* invalid = "[ a sh:SPARQLRule ; sh:construct \"SELECT * WHERE { ?s ?p ?o }\" ]";
  Inferred unreached = infer(
      rdf::str_cat("ex:S sh:targetClass ex:Nothing ; sh:rule ", invalid, " .\n",
                   "ex:R sh:targetClass ex:T ; sh:rule [ sh:condition ex:Never ; sh:construct "
                   "\"SELECT * WHERE { ?s ?p ?o }\" ] , ",
                   step("a", "b"), " .\n", "ex:Never a sh:NodeShape ; sh:class ex:U .\n"),
      ONE);
  ASSERT_TRUE(unreached.added) << unreached.error;
  EXPECT_EQ(*unreached.added, Lines{"ex:x ex:b true"});

  // Once the invalid rule is reached, the pass fails with an error naming the rule's shape and
  // property.
  Inferred reached = infer(rdf::str_cat("ex:S sh:targetClass ex:T ; sh:rule ", invalid, " ."), ONE);
  EXPECT_FALSE(reached.added);
  EXPECT_EQ(reached.error,
            "invalid shapes graph: rule on sh:rule of <http://example.org/S> cannot run: invalid "
            "shapes graph: sh:construct must be a CONSTRUCT query");
}

// The query has VALUES $this, so it is refused while the pass runs. `added` then stays empty and
// only the error is checked.
TEST(RulesEngine, QueryErrorsEndThePass) {
  Inferred r = infer(
      "ex:S sh:targetClass ex:T ; sh:rule [ sh:construct "
      "\"CONSTRUCT { $this <http://example.org/p> ?v } WHERE { VALUES $this { 1 } }\" ] .\n",
      ONE);
  EXPECT_EQ(r.error, "SPARQL error: VALUES cannot be combined with SHACL pre-binding");
}

// ex:B has shape order 0, so it comes first. Its rules with orders 9 and 9.0 compare equal and
// give one key. Within ex:A, rule order 2 comes before the "nan" order, which becomes NaN and
// sorts last.
TEST(RuleSchedule, SortsByShapeOrderThenRuleOrderWithNanLast) {
  Shapes shapes = load_shapes(
      "ex:A sh:targetNode ex:x ; sh:order 1 ; sh:rule [ sh:order 2 ; sh:construct \"CONSTRUCT "
      "WHERE { ?s ?p ?o }\" ] , [ sh:order \"nan\" ; sh:construct \"CONSTRUCT WHERE { ?s ?p ?o "
      "}\" ] .\n"
      "ex:B sh:targetNode ex:x ; sh:order 0 ; sh:rule [ sh:order 9 ; sh:construct \"CONSTRUCT "
      "WHERE { ?s ?p ?o }\" ] , [ sh:order 9.0 ; sh:construct \"CONSTRUCT WHERE { ?s ?p ?o }\" "
      "] .\n");
  std::vector<RuleOrderKey> keys = rule_schedule(shapes.shape_set);
  ShapeId a = testing::shape_of(shapes, "A");
  ShapeId b = testing::shape_of(shapes, "B");
  // Two keys for ex:A, plus one key shared by ex:B's equal rule orders, make three.
  ASSERT_EQ(keys.size(), 3u);  // B's two rules share one order
  EXPECT_EQ(keys[0].shape, b);
  EXPECT_EQ(keys[0].rule_order, 9);
  EXPECT_EQ(keys[1].shape, a);
  EXPECT_EQ(keys[1].rule_order, 2);
  EXPECT_EQ(keys[2].shape, a);
  EXPECT_TRUE(std::isnan(keys[2].rule_order));
}

// An empty buffer leaves the triples unchanged. In the second merge, {1,2,3} is already in the
// graph and {0,2,3} appears twice, so only one new triple is added. The result comes back in
// sorted order.
TEST(MergeInferred, AddsTriplesAndDropsRepeats) {
  Graph g = build_graph({{1, 2, 3}, {4, 5, 6}});
  std::expected<Graph, Error> same = merge_inferred(g, {});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->spo, g.spo);
  std::expected<Graph, Error> more = merge_inferred(g, {{1, 2, 3}, {0, 2, 3}, {0, 2, 3}});
  ASSERT_TRUE(more);
  EXPECT_EQ(more->spo, (std::vector<Triple>{{0, 2, 3}, {1, 2, 3}, {4, 5, 6}}));
}

// The buffer holds MAX_INFERRED_TRIPLES copies of the graph's only triple. They are counted before
// duplicates are dropped, so 1 + MAX_INFERRED_TRIPLES exceeds the limit and the merge fails.
TEST(MergeInferred, LimitCountsTheGraphAndEveryBufferedTriple) {
  // Repeats of a triple the graph holds count toward the limit too.
  Graph g = build_graph({{1, 2, 3}});
  std::vector<Triple> buffer(MAX_INFERRED_TRIPLES, Triple{1, 2, 3});
  std::expected<Graph, Error> over = merge_inferred(g, std::move(buffer));
  ASSERT_FALSE(over);
  EXPECT_EQ(error_display(over.error()),
            "inference limit exceeded: rules would infer more than 50000000 triples; raise the "
            "limit or narrow the rules");
}

// The limit holds while triples are made: a group stops at the triple that would pass it, before
// its later rules run (an invalid one here) and before the rest of a rule's output is interned.
TEST(RulesEngine, LimitStopsAGroupWhileItMakesTriples) {
  // Both rules add one triple per focus node, 1000 in all. With the limit set 50 above the data's
  // size, the first rule crosses it partway through.
  constexpr int NODES = 1000;
  std::string data;
  for (int i = 0; i < NODES; ++i) rdf::str_append(data, "ex:n", i, " a ex:T .\n");
  const std::string invalid = "[ a sh:SPARQLRule ; sh:construct \"SELECT * WHERE { ?s ?p ?o }\" ]";
  struct Case {
    const char* name;
    std::string rule;
  };
  const Case cases[] = {
      {"a node minted per focus node",
       "[ a sh:SPARQLRule ; sh:construct \"CONSTRUCT { $this <http://example.org/m> [] } WHERE "
       "{}\" ]"},
      {"a triple rule",
       "[ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:m ; sh:object "
       "ex:x ]"},
  };
  for (const Case& c : cases) {
    Shapes shapes = load_shapes(
        rdf::str_cat("ex:S sh:targetClass ex:T ; sh:rule ", c.rule, " , ", invalid, " .\n"));
    testing::DataRun run = load_data(shapes, data);
    // The limit is passed explicitly as the seventh argument of apply_rules instead of using the
    // default.
    const uint64_t limit = triple_count(run.data) + 50;
    const uint32_t before = term_count(run.store);
    auto over = apply_rules(run.data, shapes.shape_set, shapes.shapes_graph, run.store,
                            shapes.vocabulary, shapes.expressions, limit);
    // The pass must fail at the limit rather than reach the invalid rule that follows in the same
    // shape.
    ASSERT_FALSE(over) << c.name;
    EXPECT_EQ(error_display(over.error()),
              rdf::str_cat("inference limit exceeded: rules would infer more than ", limit,
                           " triples; raise the limit or narrow the rules"))
        << c.name;
    // ex:m, ex:x and at most 51 minted nodes.
    EXPECT_LT(term_count(run.store) - before, 100u) << c.name;
    // Exactly at the limit the pass succeeds (the invalid rule is not reached: its shape is
    // another one without focus nodes).
    Shapes alone =
        load_shapes(rdf::str_cat("ex:S sh:targetClass ex:T ; sh:rule ", c.rule,
                                 " .\nex:U sh:targetClass ex:None ; sh:rule ", invalid, " .\n"));
    // This is a fresh load, so the store and term count of the failed run do not carry over.
    testing::DataRun fresh = load_data(alone, data);
    // The limit equals the data size plus 1000, which is exactly what the rule adds. Reaching the
    // limit without passing it succeeds, because only going beyond it is an error.
    auto at = apply_rules(fresh.data, alone.shape_set, alone.shapes_graph, fresh.store,
                          alone.vocabulary, alone.expressions, triple_count(fresh.data) + NODES);
    ASSERT_TRUE(at) << c.name << ": " << at.error().message;
    EXPECT_EQ(triple_count(*at), triple_count(fresh.data) + NODES) << c.name;
  }
}

// A chain ex:s0 -> ex:s1 -> ... where each pass of the rule adds one more ex:reach triple.
std::expected<Graph, Error> iterate_chain(int links, InferenceMode mode) {
  // The data holds ex:s0 a ex:T, ex:s0 ex:reach ex:s0, and one ex:next triple per link. Each pass
  // extends ex:reach by one more node along the chain. So the graph holds 2 + links + (nodes
  // reached beyond ex:s0) triples.
  std::string data = "ex:s0 a ex:T ; ex:reach ex:s0 .\n";
  for (int i = 0; i < links; ++i) data += rdf::str_cat("ex:s", i, " ex:next ex:s", i + 1, " .\n");
  Shapes shapes = load_shapes(
      "ex:S sh:targetClass ex:T ; sh:rule [ sh:construct \"CONSTRUCT { $this "
      "<http://example.org/reach> "
      "?n } WHERE { $this <http://example.org/reach> ?m . ?m <http://example.org/next> ?n }\" ] "
      ".\n");
  testing::DataRun run = load_data(shapes, data);
  // `mode` chooses between a single rule pass and passes repeated until nothing is added.
  return apply_inference(mode, run.data, shapes.shape_set, shapes.shapes_graph, run.store,
                         shapes.vocabulary, shapes.expressions);
}

// With nine links, passes 1 to 9 add ex:reach to ex:s1 through ex:s9 and pass 10 adds nothing,
// giving 1 + 1 + 9 + 9 triples. With ten links, the tenth pass still adds ex:s10, so no fixpoint
// is reached within ten rounds. In Rules mode a single pass adds just ex:s1.
TEST(RulesIterated, StopsAtTheFixpointOrAfterTenPasses) {
  const std::string limit =
      "inference limit exceeded: rules did not reach a fixpoint in 10 rounds; the rule set may "
      "infer new terms without end; the rules of <http://example.org/S> still added triples in "
      "the last round";
  // Nine productive passes, the tenth adds nothing.
  auto nine = iterate_chain(9, InferenceMode::RulesIterated);
  ASSERT_TRUE(nine) << error_display(nine.error());
  EXPECT_EQ(triple_count(*nine), 1u + 1u + 9u + 9u);
  auto ten = iterate_chain(10, InferenceMode::RulesIterated);
  ASSERT_FALSE(ten);
  EXPECT_EQ(error_display(ten.error()), limit);
  // One pass adds one triple.
  auto once = iterate_chain(10, InferenceMode::Rules);
  ASSERT_TRUE(once) << error_display(once.error());
  EXPECT_EQ(triple_count(*once), 1u + 1u + 10u + 1u);
}

TEST(RulesIterated, NoFixpointNamesTheShapesStillAdding) {
  // ex:s0 -> ... -> ex:s12: a chain rule adds one ex:reach triple per pass for twelve passes,
  // one with ex:stop adds one triple and is done after the first pass.
  std::string data = "ex:s0 a ex:T ; ex:reach ex:s0 .\n";
  for (int i = 0; i < 12; ++i) data += rdf::str_cat("ex:s", i, " ex:next ex:s", i + 1, " .\n");
  const std::string chain =
      "sh:rule [ sh:construct \"CONSTRUCT { $this <http://example.org/reach> ?n } WHERE { $this "
      "<http://example.org/reach> ?m . ?m <http://example.org/next> ?n }\" ]";
  // step("stop", "stopped") adds ex:s0 ex:stopped true in the first pass. From the second pass on
  // it adds nothing, because that triple is then already present.
  const std::string once = "sh:rule " + step("stop", "stopped");
  auto shape = [&](std::string_view node, std::string_view rule) {
    return rdf::str_cat(node, " sh:targetClass ex:T ; ", rule, " .\n");
  };
  const std::string prefix =
      "inference limit exceeded: rules did not reach a fixpoint in 10 rounds; the rule set may "
      "infer new terms without end; the rules of ";
  const std::string suffix = " still added triples in the last round";
  struct Case {
    const char* name;
    std::string shapes;
    std::string error;  // "" when the passes reach a fixpoint
  };
  const std::vector<Case> cases = {
      {"one shape", shape("ex:A", chain),
       prefix + "<http://example.org/A>" + suffix},
      {"a shape done early is not named", shape("ex:A", once) + shape("ex:B", chain),
       prefix + "<http://example.org/B>" + suffix},
      {"two", shape("ex:A", chain) + shape("ex:B", chain),
       prefix + "<http://example.org/A> and <http://example.org/B>" + suffix},
      {"three named, the rest counted",
       shape("ex:A", chain) + shape("ex:B", chain) + shape("ex:C", chain) +
           shape("ex:D", chain) + shape("ex:E", chain),
       prefix + "<http://example.org/A>, <http://example.org/B>, <http://example.org/C> and 2 "
                "more shapes" + suffix},
      {"a blank shape by the IRI that reaches it",
       rdf::str_cat("ex:H sh:node [ sh:targetClass ex:T ; ", chain, " ] .\n"),
       prefix + "sh:node of <http://example.org/H>" + suffix},
      // Control: rules that stop adding reach their fixpoint without an error.
      {"a fixpoint", shape("ex:A", once), ""},
  };
  for (const Case& c : cases) {
    Shapes shapes = load_shapes(c.shapes);
    // Every case gets ex:s0 ex:stop true, so the once rule always has something to match.
    testing::DataRun run = load_data(shapes, data + "ex:s0 ex:stop true .\n");
    auto graph = apply_inference(InferenceMode::RulesIterated, run.data, shapes.shape_set,
                                 shapes.shapes_graph, run.store, shapes.vocabulary,
                                 shapes.expressions);
    // A successful run maps to "", which is the fixpoint control's expected error.
    EXPECT_EQ(graph ? "" : error_display(graph.error()), c.error) << c.name;
  }
}

// Every pass mints a new blank node, so each round adds a triple that is new. A single pass gives
// 1 data triple + 1 added triple, while the iterated mode never stops adding and ends with the
// inference limit error.
TEST(RulesIterated, AFreshBlankNodePerPassNeverReachesAFixpoint) {
  Shapes shapes = load_shapes(
      "ex:S sh:targetNode ex:x ; sh:rule [ sh:construct \"CONSTRUCT { $this "
      "<http://example.org/p> _:n } WHERE { }\" ] .\n");
  testing::DataRun run = load_data(shapes, "ex:x a ex:T .\n");
  auto once = apply_inference(InferenceMode::Rules, run.data, shapes.shape_set, shapes.shapes_graph,
                              run.store, shapes.vocabulary, shapes.expressions);
  ASSERT_TRUE(once);
  EXPECT_EQ(triple_count(*once), 2u);
  auto iterated = apply_inference(InferenceMode::RulesIterated, run.data, shapes.shape_set,
                                  shapes.shapes_graph, run.store, shapes.vocabulary,
                                  shapes.expressions);
  ASSERT_FALSE(iterated);
  EXPECT_EQ(iterated.error().kind, ErrorKind::InferenceLimit);
}

}  // namespace
}  // namespace shacl
