// The literals node expressions make, number readings of texts and SPARQL result terms.
#include "src/nodeexpr/literals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/cpp/nodeexpr/expr_fixture.h"

namespace shacl::testing {
namespace {

// The int64 minimum is included because its magnitude does not fit a positive int64, so its digits
// cannot come from negating it.
TEST(LiteralMakersTest, Integers) {
  TermStore store = new_term_store();
  const std::pair<int64_t, const char*> cases[] = {
      {0, "\"0\"^^xsd:integer"},
      {42, "\"42\"^^xsd:integer"},
      {-7, "\"-7\"^^xsd:integer"},
      {std::numeric_limits<int64_t>::min(), "\"-9223372036854775808\"^^xsd:integer"},
  };
  for (const auto& [value, text] : cases)
    EXPECT_EQ(show(store, integer_literal(store, value)), text);
}

TEST(LiteralMakersTest, Booleans) {
  TermStore store = new_term_store();
  EXPECT_EQ(show(store, boolean_literal(store, true)), "\"true\"^^xsd:boolean");
  EXPECT_EQ(show(store, boolean_literal(store, false)), "\"false\"^^xsd:boolean");
  // Interning twice gives the same term.
  EXPECT_EQ(boolean_literal(store, true), boolean_literal(store, true));
}

// Doubles become the shortest digits that read back as the same value, always positional with no
// exponent: a whole value gains ".0", -0.0 keeps its sign, and 0.1 + 0.2 needs seventeen digits to
// be exact.
TEST(LiteralMakersTest, DecimalsAreShortestPositionalTexts) {
  TermStore store = new_term_store();
  const std::pair<double, const char*> cases[] = {
      {3.0, "\"3.0\"^^xsd:decimal"},
      {2.5, "\"2.5\"^^xsd:decimal"},
      {-0.0, "\"-0.0\"^^xsd:decimal"},
      {0.1 + 0.2, "\"0.30000000000000004\"^^xsd:decimal"},
      {1e21, "\"1000000000000000000000.0\"^^xsd:decimal"},
      {1e-7, "\"0.0000001\"^^xsd:decimal"},
      {-123.456, "\"-123.456\"^^xsd:decimal"},
      // Without a decimal form, the xsd:double spelling of the value.
      {std::numeric_limits<double>::infinity(), "\"INF\"^^xsd:double"},
      {-std::numeric_limits<double>::infinity(), "\"-INF\"^^xsd:double"},
      {std::numeric_limits<double>::quiet_NaN(), "\"NaN\"^^xsd:double"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(show(store, decimal_literal(store, value)), text) << value;
  }
  // The extremes fit the text buffer.
  std::string smallest = show(store, decimal_literal(store, 4.9406564584124654e-324));
  EXPECT_TRUE(smallest.starts_with("\"0.000")) << smallest;
  EXPECT_TRUE(smallest.ends_with("5\"^^xsd:decimal")) << smallest;
  // The largest double has 309 integer digits; with ".0" added that is 311 characters between the
  // quotes.
  std::string largest = show(store, decimal_literal(store, std::numeric_limits<double>::max()));
  EXPECT_EQ(largest.size(), std::string("\"\"^^xsd:decimal").size() + 309 + 2);
}

// Only an xsd:decimal whose text has no point gains ".0"; decimals with a fraction, other
// datatypes and IRIs come back as the very same id.
TEST(LiteralMakersTest, NormalizeDecimalAddsAFractionOnlyToWholeDecimals) {
  TermStore store = new_term_store();
  Vocabulary v = intern_vocabulary(store);
  auto lit = [&](const char* lexical, const char* local) {
    return intern_literal(store, lexical, rdf::str_cat("http://www.w3.org/2001/XMLSchema#", local),
                          std::nullopt, std::nullopt);
  };
  EXPECT_EQ(show(store, normalize_decimal(lit("3", "decimal"), store, v.xsd_decimal)),
            "\"3.0\"^^xsd:decimal");
  EXPECT_EQ(show(store, normalize_decimal(lit("-12", "decimal"), store, v.xsd_decimal)),
            "\"-12.0\"^^xsd:decimal");
  for (TermId unchanged : {lit("3.5", "decimal"), lit("3", "integer"), lit("3", "double"),
                           intern_iri(store, "http://ex/a")}) {
    EXPECT_EQ(normalize_decimal(unchanged, store, v.xsd_decimal), unchanged);
  }
}

// read_number accepts an optional sign, digits with an optional point where one side may be empty
// but not both, and an exponent with at least one digit; it also accepts inf or infinity in any
// case with a sign, and rejects spaces, hex, doubled signs and partial words. 1e400 overflows to
// infinity rather than failing.
TEST(ReadNumberTest, Grammar) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"1", 1.0},
      {"+1", 1.0},
      {"-2.5", -2.5},
      {"1.", 1.0},
      {".5", 0.5},
      {"1e3", 1000.0},
      {"1E-2", 0.01},
      {"-.5e+1", -5.0},
      {"inf", inf},
      {"-Infinity", -inf},
      {"+INF", inf},
      {"1e400", inf},
      {"", std::nullopt},
      {".", std::nullopt},
      {"e3", std::nullopt},
      {"1e", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"0x10", std::nullopt},
      {"--1", std::nullopt},
      {"infinit", std::nullopt},
      {"+-1", std::nullopt},
      {"true", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(read_number(text), expected) << text;
  // NaN never equals itself, so these are checked with std::isnan instead of the table comparison
  // above.
  for (const char* nan : {"nan", "NaN", "-NAN", "+nan"}) {
    std::optional<double> value = read_number(nan);
    ASSERT_TRUE(value) << nan;
    EXPECT_TRUE(std::isnan(*value)) << nan;
  }
}

// parse_i64_lexical takes one optional sign, then only digits, leading zeros allowed;
// 9223372036854775808, one past the int64 maximum, gives no value instead of wrapping.
TEST(ParseI64Test, SignedDigitsWithinRange) {
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"0", 0},
      {"+2", 2},
      {"-1", -1},
      {"007", 7},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"1.0", std::nullopt},
      {"abc", std::nullopt},
      {" 1", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_i64_lexical(text), expected) << text;
}

// Fractions are cut toward zero, values beyond int64 clamp to its bounds, and NaN becomes 0.
TEST(SaturatingTest, CutsTowardZeroAndClamps) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(saturating_i64(2.9), 2);
  EXPECT_EQ(saturating_i64(-2.9), -2);
  EXPECT_EQ(saturating_i64(1e30), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(saturating_i64(-inf), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(saturating_i64(std::numeric_limits<double>::quiet_NaN()), 0);
}

// intern_query_term returns the existing id for a known IRI or blank node; an unknown blank node
// is interned in QUERY_BLANK_SCOPE, shown by interning the same label there giving the same id.
TEST(QueryTermTest, KnownTermsKeepTheirIdsAndNewBlankNodesGetTheQueryScope) {
  TermStore store = new_term_store();
  TermId iri = intern_iri(store, "http://ex/a");
  // The blank node is interned in the data scope, and exporting it gives the term the query path
  // would receive.
  TermId blank = intern_term(store, rdf::make_blank("x"), DATA_BLANK_SCOPE);
  EXPECT_EQ(intern_query_term(rdf::make_iri("http://ex/a"), store), iri);
  EXPECT_EQ(intern_query_term(export_term(store, blank), store), blank);
  TermId fresh = intern_query_term(rdf::make_blank("q1"), store);
  // A blank label not yet stored becomes a new term, different from the data-scope blank node.
  EXPECT_NE(fresh, blank);
  EXPECT_EQ(intern_term(store, rdf::make_blank("q1"), QUERY_BLANK_SCOPE), fresh);
  // The count before the literal is added: a new term's id is at least this count, showing it was
  // appended rather than matched.
  uint32_t count = term_count(store);
  rdf::RdfTerm literal = rdf::make_typed_literal("1", "http://ex/dt");
  TermId added = intern_query_term(literal, store);
  EXPECT_GE(added, count);
  EXPECT_EQ(export_term(store, added), literal);
}

}  // namespace
}  // namespace shacl::testing
