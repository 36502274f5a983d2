// The shape driver: recursion guard, depth limit, property frames, deactivation and the cap.
#include "src/validate/driver.h"

#include <gtest/gtest.h>

#include "src/validate/evaluate.h"
#include "tests/cpp/validate/validate_fixture.h"

namespace shacl::testing {
namespace {

// Shapes ex:S0 .. ex:S{n-1}, each nesting the next through `link`; ex:S0 targets ex:a and the
// last one fails every node.
std::string nested_chain(int n, std::string_view link) {
  std::string text = "ex:S0 sh:targetNode ex:a .\n";
  // Writes n - 1 links, so n = 3 gives S0 → S1 → S2 and only ex:S2 carries the failing sh:class; a
  // larger n adds depth without adding failures.
  for (int i = 0; i + 1 < n; ++i)
    rdf::str_append(text, "ex:S", i, " ", link, " ex:S", i + 1, " .\n");
  rdf::str_append(text, "ex:S", n - 1, " sh:class ex:Nothing .\n");
  return text;
}

TEST(DriverTest, SelfReferenceMeetsTheGuard) {
  // Validating ex:S on ex:a nests ex:S on ex:a again; that pair is already in progress, so the
  // inner check counts as passing and the report conforms with no results.
  auto report = validate("ex:S sh:targetNode ex:a ; sh:node ex:S .", "ex:a ex:p 1 .");
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_TRUE(report->conforms);
  EXPECT_TRUE(report->results().empty());
}

TEST(DriverTest, MutuallyRecursivePropertyShapesOverCyclicData) {
  auto report = validate(
      "ex:S sh:targetNode ex:a ; sh:property ex:P1 .\n"
      "ex:P1 sh:path ex:next ; sh:property ex:P2 ; sh:class ex:C .\n"
      "ex:P2 sh:path ex:next ; sh:property ex:P1 .",
      "ex:a ex:next ex:b . ex:b ex:next ex:a .");
  ASSERT_TRUE(report) << report.error().message;
  // (P1, ex:a) reaches ex:b; (P2, ex:b) reaches ex:a, and (P1, ex:a) is in progress there.
  EXPECT_EQ(summaries(*report), std::vector<std::string>{"Class ex:a ex:b"});
}

TEST(DriverTest, DepthLimitAllowsFortyEightNestedCalls) {
  // Forty-eight shapes, ex:S0 included, is the deepest chain that still runs; the innermost
  // sh:class failure surfaces only as one sh:node result at ex:S0, with ex:a as both focus and
  // value.
  auto report = validate(nested_chain(48, "sh:node"), "ex:a ex:p 1 .");
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(summaries(*report), std::vector<std::string>{"Node ex:a ex:a"});
}

TEST(DriverTest, DepthLimitFailsTheFortyNinthCall) {
  // Both sh:node and sh:not take a level each, so 49 shapes turn the whole run into a
  // RecursionLimit error instead of a report.
  for (std::string_view link : {"sh:node", "sh:not"}) {
    auto report = validate(nested_chain(49, link), "ex:a ex:p 1 .");
    ASSERT_FALSE(report) << link;
    EXPECT_EQ(report.error().kind, ErrorKind::RecursionLimit);
    EXPECT_EQ(error_display(report.error()),
              "recursion limit exceeded: shapes nested more than 48 deep; a recursive shape nests "
              "one level per shape-valued constraint, not per link of data");
  }
}

TEST(DriverTest, PropertyChainsDoNotUseTheDepthBudget) {
  std::string shapes = "ex:S sh:targetNode ex:a ; sh:property ex:P0 .\n";
  const int n = 200;
  for (int i = 0; i + 1 < n; ++i) {
    // Each property shape nests the next through sh:property; 200 levels is far past 48, yet a
    // normal report is expected, so these frames do not count toward the depth limit.
    rdf::str_append(shapes, "ex:P", i, " sh:path ex:p ; sh:property ex:P", i + 1, " .\n");
  }
  rdf::str_append(shapes, "ex:P", n - 1, " sh:path ex:p ; sh:minCount 2 .\n");
  // The loop ex:a ex:p ex:a keeps every level on ex:a with one value, so only the last shape's
  // sh:minCount 2 fails, once, with no value (shown as -).
  auto report = validate(shapes, "ex:a ex:p ex:a .");
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(summaries(*report), std::vector<std::string>{"MinCount ex:a -"});
}

TEST(DriverTest, DeactivatedShapesYieldNothing) {
  struct Case {
    const char* name;
    const char* shapes;
  };
  // Each case would fail sh:minCount 1 on ex:q, which the data never uses; deactivation on the
  // root, on a referenced property shape and on a shape reached through sh:node each silences it.
  const Case cases[] = {
      {"root", "ex:S sh:targetNode ex:a ; sh:deactivated true ; sh:minCount 1 ; sh:path ex:q ."},
      {"property",
       "ex:S sh:targetNode ex:a ; sh:property ex:P .\n"
       "ex:P sh:path ex:q ; sh:minCount 1 ; sh:deactivated true ."},
      {"nested",
       "ex:S sh:targetNode ex:a ; sh:node ex:N .\n"
       "ex:N sh:property [ sh:path ex:q ; sh:minCount 1 ] ; sh:deactivated true ."},
  };
  for (const Case& c : cases) {
    auto report = validate(c.shapes, "ex:a ex:p 1 .");
    ASSERT_TRUE(report) << c.name;
    EXPECT_TRUE(report->results().empty()) << c.name;
  }
}

TEST(DriverTest, NestedPropertyShapeSeesConcatenatedRows) {
  auto report = validate(
      "ex:S sh:targetNode ex:a, ex:b ; sh:property ex:P1 .\n"
      "ex:P1 sh:path ex:p ; sh:property ex:P2 .\n"
      "ex:P2 sh:path ex:q ; sh:minCount 1 .",
      "ex:a ex:p ex:x . ex:b ex:p ex:x .");
  ASSERT_TRUE(report) << report.error().message;
  // ex:a and ex:b both reach ex:x, and ex:P2 gets one row per focus node rather than one merged
  // value, so the same failure is reported twice.
  EXPECT_EQ(summaries(*report), (std::vector<std::string>{"MinCount ex:x -", "MinCount ex:x -"}));
}

TEST(DriverTest, EmptyBatchPushesNothing) {
  Shapes shapes = load_shapes("ex:S sh:targetNode ex:a ; sh:minCount 1 ; sh:path ex:p .");
  DataRun run = load_data(shapes, "ex:a ex:q 1 .");
  RunConfig config = make_config(shapes, run);
  ValidationContext context;
  ResultList results;
  // An empty focus list succeeds with no results and leaves frames_used and depth at zero, so no
  // frame is pushed for it.
  ASSERT_TRUE(validate_shape(config, shape_of(shapes, "S"), {}, results, context, run.store));
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(context.frames_used, 0u);
  EXPECT_EQ(context.depth, 0u);
}

TEST(DriverTest, CapStopsAfterTheFirstConstraintWithResults) {
  // Three failing constraints; sh:class fails both values, then sh:minCount and sh:maxCount.
  Shapes shapes = load_shapes(
      "ex:S sh:targetNode ex:a ; sh:property ex:P .\n"
      "ex:P sh:path ex:p ; sh:class ex:Nothing ; sh:minCount 5 ; sh:maxCount 0 .");
  DataRun run = load_data(shapes, "ex:a ex:p ex:x, ex:y .");
  std::vector<TermId> focus{ex(run.store, "a")};
  // sh:class fails once per value, giving two results; even a cap of 1 keeps both, since the cap
  // stops validation only between constraints, leaving sh:minCount and sh:maxCount unchecked.
  for (uint64_t cap : {1u, 2u}) {
    RunConfig config = make_config(shapes, run, cap);
    ValidationContext context;
    ResultList results;
    ASSERT_TRUE(validate_shape(config, shape_of(shapes, "S"), focus, results, context, run.store));
    ASSERT_EQ(results.size(), 2u) << cap;
    EXPECT_EQ(results[0].component, shapes.vocabulary.sh_ClassConstraintComponent);
    EXPECT_EQ(results[1].component, shapes.vocabulary.sh_ClassConstraintComponent);
  }
  RunConfig uncapped = make_config(shapes, run);
  ValidationContext context;
  ResultList results;
  ASSERT_TRUE(validate_shape(uncapped, shape_of(shapes, "S"), focus, results, context, run.store));
  // Without a cap all three constraints run: two sh:class results plus one each for sh:minCount 5
  // and sh:maxCount 0.
  EXPECT_EQ(results.size(), 4u);
}

TEST(DriverTest, ContextIsRestoredAfterAnError) {
  Shapes shapes = load_shapes(nested_chain(60, "sh:node"));
  DataRun run = load_data(shapes, "ex:a ex:p 1 .");
  RunConfig config = make_config(shapes, run);
  ValidationContext context;
  ResultList results;
  std::vector<TermId> focus{ex(run.store, "a")};
  // Sixty shapes overflow the 48 limit deep inside; the checks below expect the unwinding to leave
  // depth, frames_used and both in-progress structures empty, as on entry.
  auto ok = validate_shape(config, shape_of(shapes, "S0"), focus, results, context, run.store);
  ASSERT_FALSE(ok);
  EXPECT_EQ(ok.error().kind, ErrorKind::RecursionLimit);
  EXPECT_EQ(context.depth, 0u);
  EXPECT_EQ(context.frames_used, 0u);
  EXPECT_TRUE(context.in_progress.empty());
  EXPECT_TRUE(context.in_progress_set.empty());
}

TEST(DriverTest, GuardDropsOnlyPairsInProgress) {
  // ex:S on ex:a tests ex:b against ex:S (not in progress: validated) and ex:b tests ex:a
  // against ex:S again (in progress: conforms there).
  auto report = validate(
      "ex:S sh:targetNode ex:a ; sh:property [ sh:path ex:p ; sh:node ex:S ] ;"
      " sh:property [ sh:path ex:q ; sh:minCount 1 ] .",
      "ex:a ex:p ex:b ; ex:q 1 . ex:b ex:p ex:a .");
  ASSERT_TRUE(report) << report.error().message;
  // ex:b fails ex:S only through its missing ex:q, so ex:a gets one sh:node result with value
  // ex:b; ex:a itself has ex:q and passes the minCount.
  EXPECT_EQ(summaries(*report), std::vector<std::string>{"Node ex:a ex:b"});
}

}  // namespace
}  // namespace shacl::testing

namespace shacl::testing {
namespace {

// ex:S0 tests ex:a against `first` (the chain of 40 shapes ex:X0 .. ex:X39, or a tail of it;
// its verdict is then known), then against the whole chain, then against the chain reached
// through `detour` more shapes, deeper: the depth limit still fails exactly where the chain
// would not fit.
std::string known_verdict_deeper(int detour, std::string_view first = "ex:X0") {
  // The sh:and list holds three operands checked on ex:a: `first`, the full chain from ex:X0, and
  // the detour starting at ex:C0.
  std::string text =
      rdf::str_cat("ex:S0 sh:targetNode ex:a ; sh:and ( ", first, " ex:X0 ex:C0 ) .\n");
  for (int i = 0; i < 39; ++i) rdf::str_append(text, "ex:X", i, " sh:node ex:X", i + 1, " .\n");
  // ex:X39 is declared a shape with no constraints, so the chain ends in a passing shape and every
  // run that fits conforms.
  text += "ex:X39 a sh:NodeShape .\n";
  for (int i = 0; i < detour; ++i) rdf::str_append(text, "ex:C", i, " sh:node ex:C", i + 1, " .\n");
  // The last detour shape rejoins at ex:X0, whose verdict on ex:a the earlier operands already
  // found.
  rdf::str_append(text, "ex:C", detour, " sh:node ex:X0 .\n");
  return text;
}

// evaluate_constraint handed a sh:property constraint validates the property shape over all
// the frame's values, appending its results to the caller's list.
TEST(DriverTest, PropertyConstraintFallback) {
  Shapes shapes = load_shapes(
      "ex:S sh:targetNode ex:a ; sh:property ex:P .\n"
      "ex:P sh:path ex:p ; sh:minCount 1 .");
  DataRun run = load_data(shapes, "ex:x ex:p 1 . ex:y ex:q 1 .");
  RunConfig config = make_config(shapes, run);
  const Shape& s = shapes.shape_set.shapes[shape_of(shapes, "S")];
  ValueSet values;
  values.focus_nodes = {ex(run.store, "a"), ex(run.store, "a")};
  values.values = {ex(run.store, "x"), ex(run.store, "y"), ex(run.store, "y")};
  // Offsets bound the rows: row 0 is values[0, 2) = ex:x, ex:y and row 1 is values[2, 3) = ex:y,
  // so ex:P is validated on ex:x once and on ex:y twice.
  values.offsets = {0, 2, 3};
  ValidationContext context;
  ResultList results(1);  // something already there stays first
  ASSERT_TRUE(evaluate_constraint(config, s, s.constraints.front(), values, results, context,
                                  RunStore(run.store)));
  // ex:x has an ex:p value and passes; each ex:y has only ex:q, giving two MinCount results after
  // the entry already present.
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[1].focus_node, ex(run.store, "y"));
  EXPECT_EQ(results[2].focus_node, ex(run.store, "y"));
  EXPECT_EQ(results[1].component, shapes.vocabulary.sh_MinCountConstraintComponent);
}

TEST(DriverTest, KnownVerdictsKeepTheDepthLimit) {
  // With detour 6 the third operand nests ex:S0, ex:C0 .. ex:C6 and ex:X0 .. ex:X39, 48 shapes,
  // the most that fit; detour 7 makes 49 and must fail even though ex:X0's verdict is already
  // known.
  auto fits = validate(known_verdict_deeper(6), "ex:a ex:p 1 .");
  ASSERT_TRUE(fits) << fits.error().message;
  EXPECT_TRUE(fits->conforms);
  auto too_deep = validate(known_verdict_deeper(7), "ex:a ex:p 1 .");
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().kind, ErrorKind::RecursionLimit);
}

// The verdict of ex:X0 is found while the one of ex:X1 is already known: it still stands for
// the whole chain below it.
TEST(DriverTest, VerdictsFoundThroughKnownVerdictsKeepTheDepthLimit) {
  // Here the first operand finds ex:X1's verdict first, so ex:X0's verdict in the second operand
  // is found with ex:X1 already known; the same boundary, 6 fits and 7 fails, must hold.
  auto fits = validate(known_verdict_deeper(6, "ex:X1"), "ex:a ex:p 1 .");
  ASSERT_TRUE(fits) << fits.error().message;
  EXPECT_TRUE(fits->conforms);
  auto too_deep = validate(known_verdict_deeper(7, "ex:X1"), "ex:a ex:p 1 .");
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().kind, ErrorKind::RecursionLimit);
}

TEST(DriverTest, CapLimitsTheDetailsOfNestedLists) {
  const char* shapes =
      "ex:S sh:targetNode ex:a ; sh:property [ sh:path ex:p ; sh:memberShape ex:T ] .\n"
      "ex:T sh:class ex:N ; sh:minLength 100 .";
  // ex:T fails twice on ex:x, by sh:class and sh:minLength; uncapped, the single memberShape
  // result carries both as details, while a cap of 1 keeps one.
  for (auto [cap, details] : {std::pair<std::optional<uint64_t>, size_t>{std::nullopt, 2},
                              std::pair<std::optional<uint64_t>, size_t>{1, 1}}) {
    Shapes compiled = load_shapes(shapes);
    DataRun run = load_data(compiled, "ex:a ex:p ( ex:x ) .");
    RunConfig config = make_config(compiled, run, cap);
    auto produced = produce_results(config, run.store, {});
    ASSERT_TRUE(produced);
    ASSERT_EQ(produced->size(), 1u);
    EXPECT_EQ(produced->front().details.size(), details);
  }
}

}  // namespace
}  // namespace shacl::testing
