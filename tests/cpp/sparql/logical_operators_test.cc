// The three-valued logic of || and &&: an error on one side is hidden by the other side when
// that side alone decides (true for ||, false for &&) and is the result otherwise; ! keeps it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/sparql/engine.h"
#include "lib/sparql/memory_dataset.h"
#include "lib/sparql/syntax/parser.h"
#include "lib/term/ntriples_text.h"

namespace rdf::sparql {
namespace {

constexpr std::string_view TRUE_TEXT = "\"true\"^^<http://www.w3.org/2001/XMLSchema#boolean>";
constexpr std::string_view FALSE_TEXT = "\"false\"^^<http://www.w3.org/2001/XMLSchema#boolean>";

// "true", "false" or "error": the value of `expr` bound by BIND (an error leaves it unbound),
// checked against what FILTER makes of it (only true keeps the solution).
std::string value_of(const std::string& expr) {
  MemoryDataset ds;
  ds.build();
  auto run = [&](const std::string& text) -> std::vector<std::string> {
    auto q = parse_query(text);
    EXPECT_TRUE(q.has_value()) << text << ": " << q.error().message();
    if (!q) return {};
    auto result = evaluate_query(*q, ds);
    EXPECT_TRUE(result.has_value()) << text << ": " << result.error().message();
    if (!result) return {};
    std::vector<std::string> rows;
    std::vector<std::optional<RdfTerm>> row;
    auto& solutions = std::get<Solutions>(result->value);
    while (true) {
      auto more = solutions.next(row);
      EXPECT_TRUE(more.has_value()) << text << ": " << more.error().message();
      if (!more || !*more) break;
      rows.push_back(row.empty() || !row[0] ? "-" : ntriples_text(*row[0]));
    }
    return rows;
  };
  std::vector<std::string> bound = run("SELECT ?r { BIND((" + expr + ") AS ?r) }");
  std::vector<std::string> kept = run("SELECT * { FILTER(" + expr + ") }");
  if (bound.size() != 1) return "no single row";
  std::string value = bound[0] == TRUE_TEXT    ? "true"
                      : bound[0] == FALSE_TEXT ? "false"
                      : bound[0] == "-"        ? "error"
                                               : bound[0];
  EXPECT_EQ(kept.size(), value == "true" ? 1u : 0u) << "FILTER(" << expr << ")";
  return value;
}

TEST(LogicalOperators, ErrorsOnOneSide) {
  // Ways for an operand to be an error: an unbound variable, a division by zero, a comparison
  // of unrelated types, and an IRI, which has no effective boolean value.
  const std::string errors[] = {"?unbound", "(1/0 = 1)", "(\"a\" < 1)", "<http://e/x>"};
  struct Case {
    std::string left, right;  // "T", "F" or "E" (each error above in turn)
    std::string or_value, and_value;
  };
  const Case cases[] = {
      {"T", "E", "true", "error"},  {"E", "T", "true", "error"},  {"F", "E", "error", "false"},
      {"E", "F", "error", "false"}, {"E", "E", "error", "error"}, {"T", "F", "true", "false"},
      {"F", "F", "false", "false"}, {"T", "T", "true", "true"},
  };
  for (const std::string& error : errors) {
    auto operand = [&](const std::string& kind) {
      return kind == "T" ? std::string("true") : kind == "F" ? std::string("false") : error;
    };
    for (const Case& c : cases) {
      std::string l = operand(c.left), r = operand(c.right);
      EXPECT_EQ(value_of(l + " || " + r), c.or_value) << l << " || " << r;
      EXPECT_EQ(value_of(l + " && " + r), c.and_value) << l << " && " << r;
    }
    EXPECT_EQ(value_of("!" + error), "error") << error;
    // Nested: the error is hidden, or decides, further up.
    EXPECT_EQ(value_of("(" + error + " || true) && true"), "true") << error;
    EXPECT_EQ(value_of("!(" + error + " && false)"), "true") << error;
    EXPECT_EQ(value_of("(" + error + " && true) || false"), "error") << error;
    EXPECT_EQ(value_of("!(" + error + " || false)"), "error") << error;
  }
}

}  // namespace
}  // namespace rdf::sparql
