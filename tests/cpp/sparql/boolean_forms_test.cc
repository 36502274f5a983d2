// The boolean forms (comparisons, sameTerm, IN, isIRI/isLiteral, the logical operators) give
// one answer whether their operands are variables read as ids, constants of the query, or
// computed values, for terms where ids and values part ways: equal ids of values that are not
// equal to themselves, equal values of different terms, errors.
#include <gtest/gtest.h>

#include "lib/sparql/engine.h"
#include "lib/sparql/memory_dataset.h"
#include "lib/sparql/syntax/parser.h"

namespace rdf::sparql {
namespace {

// "true", "false" or "error".
std::string answer(MemoryDataset& data, const std::string& text) {
  std::expected<Query, std::string> q =
      parse_query("PREFIX xsd: <http://www.w3.org/2001/XMLSchema#>\nPREFIX : <http://e/>\n" + text);
  EXPECT_TRUE(q) << q.error() << "\n" << text;
  if (!q) return "unparsed";
  auto result = evaluate_query(*q, data);
  EXPECT_TRUE(result) << result.error();
  auto& rows = std::get<Solutions>(result->value);
  std::vector<std::optional<RdfTerm>> row;
  auto more = rows.next(row);
  EXPECT_TRUE(more && *more) << text;
  if (!more || !*more) return "no row";
  if (!row[0]) return "error";
  return row[0]->literal().lexical;
}

std::string fill(std::string form, const std::string& a, const std::string& b) {
  for (size_t at; (at = form.find("$1")) != std::string::npos;) form.replace(at, 2, a);
  for (size_t at; (at = form.find("$2")) != std::string::npos;) form.replace(at, 2, b);
  return form;
}

TEST(BooleanFormsTest, VariablesConstantsAndComputedValuesAgree) {
  MemoryDataset data;
  data.build();
  const char* forms[] = {
      "$1 = $2",       "$1 != $2",           "sameTerm($1, $2)", "$1 < $2",         "$1 >= $2",
      "$1 IN ($2, 1)", "$1 NOT IN ($2)",     "$1 IN ($2, 1/0)",  "isIRI($1)",       "isLiteral($2)",
      "!($1 = $2)",    "$1 = $2 || $1 < $2", "$1 = $2 && true",  "$1 != $2 || 1/0",
  };
  struct Pair {
    const char* a;
    const char* b;
  };
  const Pair pairs[] = {
      {"1", "1.0"},
      {"1", "1"},
      {"\"NaN\"^^xsd:double", "\"NaN\"^^xsd:double"},
      {"\"abc\"^^xsd:integer", "\"abc\"^^xsd:integer"},
      {"\"abc\"^^xsd:integer", "\"abd\"^^xsd:integer"},
      {":x", ":x"},
      {":x", ":y"},
      {"\"a\"@en", "\"a\"@EN"},
      {"\"a\"@en", "\"a\""},
      {"\"2020-01-01\"^^xsd:date", "\"2020-01-01Z\"^^xsd:date"},
      {"\"a\"", ":x"},
      {"1", "\"1\""},
      {"<<( :x :y :z )>>", "<<( :x :y \"z\" )>>"},
      {"<<( :x :y 1 )>>", "<<( :x :y 1.0 )>>"},
  };
  for (const Pair& p : pairs) {
    for (const char* form : forms) {
      // Variables bound from VALUES (ids), the constants in place, and computed values.
      std::string ids = answer(data, "SELECT ?r { VALUES (?a ?b) { (" + std::string(p.a) + " " +
                                         p.b + ") } BIND(" + fill(form, "?a", "?b") + " AS ?r) }");
      std::string constants =
          answer(data, "SELECT ?r { BIND(" + fill(form, p.a, p.b) + " AS ?r) }");
      std::string computed = answer(data, "SELECT ?r { BIND(" +
                                              fill(form, std::string("IF(true, ") + p.a + ", 0)",
                                                   std::string("COALESCE(") + p.b + ")") +
                                              " AS ?r) }");
      EXPECT_EQ(ids, constants) << form << " with " << p.a << ", " << p.b;
      EXPECT_EQ(ids, computed) << form << " with " << p.a << ", " << p.b;
    }
  }
  // Where ids and values part ways.
  struct Case {
    const char* expr;
    const char* answer;
  };
  const Case cases[] = {
      {"?a = ?a", "true"},  // NaN: the same term
      {"?a != ?a", "false"},
      {"?a < ?a", "error"},  // NaN has no order
      {"?a = ?c", "false"},  // NaN = 1.0
      {"?b = ?b", "true"},   // an invalid literal: the same term
      {"?b = ?d", "error"},  // two invalid literals
      {"?c = 1", "true"},
      {"sameTerm(?c, 1)", "false"},
      {"?c IN (?b, 1)", "true"},
      {"?c IN (?b, 2)", "error"},
      {"?c NOT IN (?a, ?b)", "error"},
      {"?e = \"a\"@EN && sameTerm(?e, \"a\"@en)", "true"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answer(data,
                     "SELECT ?r { VALUES (?a ?b ?c ?d ?e) { (\"NaN\"^^xsd:double "
                     "\"abc\"^^xsd:integer 1.0 \"abd\"^^xsd:integer \"a\"@en) } BIND(" +
                         std::string(c.expr) + " AS ?r) }"),
              c.answer)
        << c.expr;
  }
}

}  // namespace
}  // namespace rdf::sparql
