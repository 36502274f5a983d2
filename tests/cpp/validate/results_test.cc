// Results: the result order and the severity and message overrides of new_result.
#include <gtest/gtest.h>

#include "tests/cpp/validate/validate_fixture.h"

namespace shacl::testing {
namespace {

// A baseline result with fixed raw ids for component and severity, while the other fields keep
// their defaults; the cases below change one field at a time from it.
ValidationResult result(TermId focus) {
  ValidationResult r;
  r.focus_node = focus;
  r.component = 151;
  r.severity = 12;
  return r;
}

// Each case's two results differ in the field named, so the order is checked on that field alone
// along with symmetry and equality with itself.
TEST(ResultOrderTest, FieldByField) {
  struct Case {
    const char* name;
    ValidationResult less;
    ValidationResult greater;
  };
  // Starts from result(300) and applies one change, so every other field matches the baseline.
  auto with = [](auto change) {
    ValidationResult r = result(300);
    change(r);
    return r;
  };
  // Absent values sort before any value, even 0, and value is compared before path, so a path-only
  // result is less; messages compare element by element and then by length, so {6, 9} < {7} < {7,
  // 1}; details compare as results, with none first.
  const Case cases[] = {
      {"focus", result(300), result(301)},
      {"value absent first", result(300), with([](auto& r) { r.value = 0; })},
      {"value", with([](auto& r) { r.value = 5; }), with([](auto& r) { r.value = 6; })},
      {"path", with([](auto& r) { r.path = 9; }), with([](auto& r) { r.path = 10; })},
      {"value before path", with([](auto& r) { r.path = 1; }), with([](auto& r) { r.value = 1; })},
      {"source shape", result(300), with([](auto& r) { r.source_shape = 1; })},
      {"source constraint", result(300), with([](auto& r) { r.source_constraint = 1; })},
      {"component", with([](auto& r) { r.component = 150; }), result(300)},
      {"violation before warning", result(300), with([](auto& r) { r.severity = 13; })},
      {"info before custom", with([](auto& r) { r.severity = 14; }),
       with([](auto& r) { r.severity = 400; })},
      {"shorter messages", with([](auto& r) { r.messages = {7}; }),
       with([](auto& r) { r.messages = {7, 1}; })},
      {"messages by id", with([](auto& r) { r.messages = {6, 9}; }),
       with([](auto& r) { r.messages = {7}; })},
      {"details", with([](auto& r) { r.details = {result(1)}; }),
       with([](auto& r) { r.details = {result(2)}; })},
      {"no details first", result(300), with([](auto& r) { r.details = {result(0)}; })},
  };
  for (const Case& c : cases) {
    // All three checks are needed: the sign must flip when the arguments are swapped and be zero
    // for a result against itself.
    EXPECT_TRUE(compare_results(c.less, c.greater) < 0) << c.name;
    EXPECT_TRUE(compare_results(c.greater, c.less) > 0) << c.name;
    EXPECT_TRUE(compare_results(c.less, c.less) == 0) << c.name;
  }
}

// Ordering by keys of focus node and value, then by the whole order, on one thread or several,
// gives what a sort by the whole order gives: results that share keys (and differ further on,
// or not at all), values absent and present, lists under and over the parallel and radix
// thresholds, and ids small or spread over all 32 bits (every 16-bit digit of a key varies).
TEST(ResultOrderTest, SortByKeysIsTheWholeOrder) {
  // Multiplier for every id, so one pass keeps ids small and another spreads them up to 96 *
  // 40000003 = 3840000288, still below 2^32.
  uint32_t spread = 1;
  // Builds deterministic results that share keys a lot: the focus is (i * 7919) % 97 times spread,
  // so only 97 focus ids occur; for i = 1 the focus is 62 and the value 31 % 5 = 1.
  auto make = [&](size_t count) {
    ResultList results;
    for (size_t i = 0; i < count; ++i) {
      ValidationResult r = result(static_cast<TermId>((i * 7919) % 97 * spread));
      if (i % 3) r.value = static_cast<TermId>((i * 31) % 5 * spread);
      // Every fifth result gets a value near the top of the 32-bit range, replacing the value set
      // just above when both apply, as at i = 0.
      if (i % 5 == 0) r.value = 0xFFFFFFFEu;
      r.component = static_cast<TermId>(150 + (i * 13) % 4);
      if (i % 7 == 0) r.messages = {static_cast<TermId>(i % 2)};
      if (i % 11 == 0) r.details = {result(static_cast<TermId>(i % 3))};
      results.push_back(std::move(r));
    }
    return results;
  };
  for (auto [count, spreading] :
       {std::pair{size_t{0}, 1u}, std::pair{size_t{1}, 1u}, std::pair{size_t{500}, 1u},
        std::pair{PARALLEL_MIN_SORT + 1000, 1u}, std::pair{PARALLEL_MIN_SORT + 1000, 40000003u}}) {
    spread = spreading;
    ResultList expected = make(count);
    // std::sort need not be stable, so results are matched by compare_results == 0 rather than by
    // position of equal copies.
    std::sort(expected.begin(), expected.end(), result_less);
    const ResultList results = make(count);
    for (uint32_t threads : {1u, 2u, 4u}) {
      // result_order returns indices into results, not moved results, and OrderedResults reads
      // results through those indices.
      const std::vector<uint32_t> order = result_order(results, threads);
      ASSERT_EQ(order.size(), expected.size());
      const OrderedResults sorted{results, order};
      for (size_t i = 0; i < sorted.size(); ++i) {
        ASSERT_TRUE(compare_results(sorted[i], expected[i]) == 0)
            << count << " results spread by " << spread << " on " << threads
            << " threads, at " << i;
      }
    }
  }
}

// ex:a is both a target and assigned ex:S by the data, so it is validated twice; the two equal
// results are both kept and each gets its own seven triples, giving 2 + 2 * 7.
TEST(ResultOrderTest, IdenticalResultsStayTwice) {
  auto report = validate("ex:S sh:targetNode ex:a ; sh:class ex:C .", "ex:a sh:shape ex:S .");
  ASSERT_TRUE(report);
  ASSERT_EQ(report->results().size(), 2u);
  EXPECT_EQ(report->results()[0], report->results()[1]);
  EXPECT_EQ(report->report_graph().size(), 2u + 2u * 7u);
}

TEST(ResultOrderTest, ReportFollowsTermIdsNotTexts) {
  // ex:z is interned with the shapes, so it sorts before the data's ex:a.
  auto report = validate("ex:S sh:targetNode ex:z ; sh:targetSubjectsOf ex:p ; sh:class ex:C .",
                         "ex:a ex:p 1 . ex:z ex:p 1 .");
  ASSERT_TRUE(report);
  EXPECT_EQ(summaries(*report), (std::vector<std::string>{"Class ex:z ex:z", "Class ex:a ex:a"}));
}

// Each reifier names one constraint of ex:P and overrides only what it states for that component:
// minCount gets severity Info but keeps the shape's message, maxCount gets both messages but keeps
// Warning, and sh:class keeps both from ex:P.
TEST(NewResultTest, ReifierOverridesPerComponent) {
  auto report = validate(
      "ex:S sh:targetNode ex:a ; sh:severity sh:Warning ; sh:message \"shape\" ;"
      " sh:property ex:P .\n"
      "ex:P sh:path ex:p ; sh:severity sh:Warning ; sh:message \"shape\" ;"
      " sh:minCount 2 ; sh:maxCount 0 ; sh:class ex:C .\n"
      "ex:r rdf:reifies <<( ex:P sh:minCount 2 )>> ; sh:severity sh:Info .\n"
      "ex:m rdf:reifies <<( ex:P sh:maxCount 0 )>> ; sh:message \"max\", \"maximum\"@en .",
      "ex:a ex:p 1 .");
  ASSERT_TRUE(report);
  ASSERT_EQ(report->results().size(), 3u);
  for (const Result& r : report->results()) {
    if (r.component == "MinCountConstraintComponent") {
      EXPECT_EQ(r.severity, "Info");
      EXPECT_EQ(r.messages, std::vector<std::string>{"shape"});
    } else if (r.component == "MaxCountConstraintComponent") {
      EXPECT_EQ(r.severity, "Warning");
      EXPECT_EQ(r.messages, (std::vector<std::string>{"max", "maximum"}));
    } else {
      EXPECT_EQ(r.component, "ClassConstraintComponent");
      EXPECT_EQ(r.severity, "Warning");
      EXPECT_EQ(r.messages, std::vector<std::string>{"shape"});
    }
  }
}

}  // namespace
}  // namespace shacl::testing
