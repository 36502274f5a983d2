// The RDFS closure: each rule, chains over several passes, cycles, what is never derived, and
// the size limit.
#include "src/inference/rdfs_closure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "lib/util/str_cat.h"
#include "tests/cpp/inference/turtle_fixture.h"

namespace shacl {
namespace {

using testing::lines_of;
using testing::load_turtle;
using testing::Loaded;

// load_turtle resolves ex: against this base, and iri uses it to expand "ex:" names.
constexpr std::string_view EX = "http://example.org/";

// This expands the short forms used in the cases: ex: names, "a" as rdf:type, and rdfs: names. Any
// other text, such as a quoted literal, passes through unchanged.
std::string iri(std::string_view text) {
  if (text.starts_with("ex:")) return "<" + std::string(EX) + std::string(text.substr(3)) + ">";
  if (text == "a") return "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>";
  if (text.starts_with("rdfs:"))
    return "<http://www.w3.org/2000/01/rdf-schema#" + std::string(text.substr(5)) + ">";
  return std::string(text);
}

// "ex:s a ex:C" as an N-Triples line without the final " .".
std::string line(std::string_view s, std::string_view p, std::string_view o) {
  // Added triples are compared as text against lines_of output, so this form must match those
  // strings exactly.
  return iri(s) + " " + iri(p) + " " + iri(o);
}

// The triples the closure adds to the input, as sorted lines.
std::vector<std::string> added_by_closure(std::string_view turtle) {
  Loaded loaded;
  load_turtle(loaded, turtle, EX);
  // The closure is computed from the raw triples and the vocabulary alone, and the store is only
  // read afterwards to print lines.
  auto closed = compute_rdfs_closure(loaded.triples, loaded.vocabulary);
  EXPECT_TRUE(closed.has_value());
  if (!closed) return {};
  // std::includes and std::set_difference both require sorted ranges, so both lists from lines_of
  // must come back sorted.
  std::vector<std::string> before = lines_of(loaded.store, loaded.triples);
  std::vector<std::string> after = lines_of(loaded.store, closed->spo);
  // Every input triple must survive in the closure, so the difference below is exactly what the
  // closure added.
  EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
  std::vector<std::string> added;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(added));
  return added;
}

struct ClosureCase {
  const char* name;
  const char* turtle;
  std::vector<std::string> added;
};

class ClosureTest : public ::testing::TestWithParam<ClosureCase> {};

TEST_P(ClosureTest, AddsExactlyTheEntailedTriples) {
  // Sorting the expected lines lets each case list its additions in any order.
  std::vector<std::string> expected = GetParam().added;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(added_by_closure(GetParam().turtle), expected);
}

// The cases fix what the closure derives. A range over a literal object gives a literal-subject
// type triple. Chains give transitive subClassOf and subPropertyOf triples, but cycles and
// reflexive input give no reflexive triple. A triple derived through a sub-property of
// rdfs:subClassOf feeds the class rule. No axiomatic typing of classes or properties is ever
// added.
INSTANTIATE_TEST_SUITE_P(
    Rules, ClosureTest,
    ::testing::Values(
        ClosureCase{"Empty", "", {}}, ClosureCase{"NoSchemaNoAxioms", "ex:a ex:p ex:b .", {}},
        ClosureCase{
            "Domain", "ex:p rdfs:domain ex:C . ex:a ex:p ex:b .", {line("ex:a", "a", "ex:C")}},
        ClosureCase{"DomainAndRange",
                    "ex:p rdfs:domain ex:C ; rdfs:range ex:D . ex:a ex:p ex:b .",
                    {line("ex:a", "a", "ex:C"), line("ex:b", "a", "ex:D")}},
        ClosureCase{"RangeOverLiteralGivesLiteralSubject",
                    "ex:p rdfs:range ex:D . ex:a ex:p \"L\" .",
                    {line("\"L\"", "a", "ex:D")}},
        ClosureCase{
            "SubPropertyChain",
            "ex:s ex:p ex:o . ex:p rdfs:subPropertyOf ex:p1 . ex:p1 rdfs:subPropertyOf ex:p2 .",
            {line("ex:s", "ex:p1", "ex:o"), line("ex:s", "ex:p2", "ex:o"),
             line("ex:p", "rdfs:subPropertyOf", "ex:p2")}},
        ClosureCase{
            "SubClassChainOverSeveralPasses",
            "ex:x a ex:A . ex:A rdfs:subClassOf ex:B . ex:B rdfs:subClassOf ex:C ."
            "ex:C rdfs:subClassOf ex:D .",
            {line("ex:x", "a", "ex:B"), line("ex:x", "a", "ex:C"), line("ex:x", "a", "ex:D"),
             line("ex:A", "rdfs:subClassOf", "ex:C"), line("ex:A", "rdfs:subClassOf", "ex:D"),
             line("ex:B", "rdfs:subClassOf", "ex:D")}},
        ClosureCase{"CycleDerivesNoReflexiveTriple",
                    "ex:A rdfs:subClassOf ex:B . ex:B rdfs:subClassOf ex:A . ex:x a ex:A .",
                    {line("ex:x", "a", "ex:B")}},
        ClosureCase{
            "PropertyCycleDerivesNoReflexiveTriple",
            "ex:p rdfs:subPropertyOf ex:q . ex:q rdfs:subPropertyOf ex:p . ex:s ex:p ex:o .",
            {line("ex:s", "ex:q", "ex:o")}},
        ClosureCase{
            "ReflexiveInputStaysAndAddsNothing", "ex:C rdfs:subClassOf ex:C . ex:x a ex:C .", {}},
        ClosureCase{"DomainThroughSubProperty",
                    "ex:p1 rdfs:subPropertyOf ex:p . ex:p rdfs:domain ex:C . ex:s ex:p1 ex:o .",
                    {line("ex:s", "ex:p", "ex:o"), line("ex:s", "a", "ex:C")}},
        ClosureCase{"DerivedTypesFollowSubClasses",
                    "ex:p rdfs:range ex:T1 . ex:T1 rdfs:subClassOf ex:T2 . ex:s ex:p ex:o .",
                    {line("ex:o", "a", "ex:T1"), line("ex:o", "a", "ex:T2")}},
        ClosureCase{"SchemaDerivedThroughSubPropertyOfSubClassOf",
                    "ex:sc rdfs:subPropertyOf rdfs:subClassOf . ex:A ex:sc ex:B . ex:x a ex:A .",
                    {line("ex:A", "rdfs:subClassOf", "ex:B"), line("ex:x", "a", "ex:B")}},
        ClosureCase{
            "ClassesAndPropertiesAreNotTyped",
            "ex:C a rdfs:Class . ex:p a <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> .",
            {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The repeated input triple counts once: two distinct inputs plus the derived ex:a a ex:C give 3,
// and objects_of finds that derived type in the indexed result.
TEST(RdfsClosure, ResultIsAnIndexedGraphOfTheClosure) {
  Loaded loaded;
  load_turtle(loaded, "ex:p rdfs:domain ex:C . ex:a ex:p ex:b . ex:a ex:p ex:b .", EX);
  auto closed = compute_rdfs_closure(loaded.triples, loaded.vocabulary);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(triple_count(*closed), 3u);
  TermId a = *find_iri(loaded.store, "http://example.org/a");
  TermId c = *find_iri(loaded.store, "http://example.org/C");
  auto types = objects_of(*closed, a, loaded.vocabulary.rdf_type);
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(types[0].object, c);
}

// The closure only combines TermIds already in the store. Even the literal-subject triple that the
// range derives here leaves the term count unchanged.
TEST(RdfsClosure, NeverInternsATerm) {
  Loaded loaded;
  load_turtle(loaded, "ex:p rdfs:range ex:D . ex:a ex:p \"x\" . ex:D rdfs:subClassOf ex:E .", EX);
  uint32_t terms = term_count(loaded.store);
  ASSERT_TRUE(compute_rdfs_closure(loaded.triples, loaded.vocabulary).has_value());
  EXPECT_EQ(term_count(loaded.store), terms);
}

// The limit counts distinct triples and is tested after every pass: an input over the limit
// fails even with nothing to derive, and a closure fails in the pass that takes it over.
TEST(RdfsClosure, LimitHoldsAtTheClosureSizeAndFailsBelowIt) {
  // The first input has two distinct triples and derives nothing. The second has three inputs plus
  // x a B, x a C and A subClassOf C, making 6.
  const std::pair<const char*, uint64_t> cases[] = {
      {"ex:a ex:p ex:b . ex:a ex:p ex:c . ex:a ex:p ex:c .", 2},
      {"ex:x a ex:A . ex:A rdfs:subClassOf ex:B . ex:B rdfs:subClassOf ex:C .", 6},
  };
  for (const auto& [turtle, size] : cases) {
    Loaded loaded;
    load_turtle(loaded, turtle, EX);
    // The returned container holds the distinct closure triples, and a limit equal to that count
    // passes.
    auto held = rdfs_closure_triples(loaded.triples, loaded.vocabulary, size);
    ASSERT_TRUE(held.has_value()) << turtle;
    EXPECT_EQ(held->size(), size);
    auto failed = rdfs_closure_triples(loaded.triples, loaded.vocabulary, size - 1);
    ASSERT_FALSE(failed.has_value()) << turtle;
    // The message reports the limit that was exceeded, not the size the closure reached.
    EXPECT_EQ(failed.error(), Error::inference_limit(rdf::str_cat(
                                  "RDFS closure exceeded ", size - 1,
                                  " triples; the schema entails more than this will materialise")));
  }
  // The default limit is pinned at fifty million triples.
  EXPECT_EQ(RDFS_MAX_TRIPLES, 50'000'000u);
}

// pairs_of_predicate scans the list in order and returns the subject and object of each triple
// with that predicate, without sorting. A predicate that appears only in subject or object
// position gives nothing.
TEST(RdfsClosure, PairsOfPredicateKeepListOrder) {
  std::vector<Triple> triples = {{5, 1, 9}, {3, 2, 4}, {1, 1, 2}, {7, 1, 0}};
  using Pair = std::pair<TermId, TermId>;
  EXPECT_EQ(pairs_of_predicate(triples, 1), (std::vector<Pair>{{5, 9}, {1, 2}, {7, 0}}));
  EXPECT_TRUE(pairs_of_predicate(triples, 3).empty());
}

}  // namespace
}  // namespace shacl
