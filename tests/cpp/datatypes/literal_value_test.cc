// Literal values: the integer and double lexical checks, the value kind each
// datatype gives, and the lexical rules of sh:datatype.
#include "src/datatypes/literal_value.h"

#include <gtest/gtest.h>

#include <cmath>

#include "lib/xsd/floating.h"
#include "lib/xsd/integer.h"
#include "src/store/term_export.h"
#include "tests/cpp/datatypes/literal_store.h"
#include "tests/cpp/xsd/lexical_cases.h"

namespace shacl {
namespace {

// "Kind:value" of a literal's value, or "none".
std::string describe(const std::optional<LiteralValue>& v) {
  // "none" stands for an empty optional, which the cases expect for a bad lexical form, an
  // unhandled datatype and any term that is not a literal.
  if (!v) return "none";
  using LV = LiteralValue;
  // std::visit dispatches on the alternative held in the value variant, and each branch prints a
  // kind prefix followed by text the cases can compare exactly.
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, LV::Integer>) {
          // Integer holds an i128, so it goes through the xsd Integer to get its decimal digits
          // and a leading minus.
          return "Integer:" + rdf::xsd::Integer::from_i128(x.value).to_string();
        } else if constexpr (std::is_same_v<T, LV::BigInteger>) {
          // BigInteger keeps its sign apart from its digit text, which the cases show is stored
          // without leading zeros: "-000170141183460469231731687303715884105729" prints as
          // "-170141183460469231731687303715884105729".
          return "BigInteger:" + std::string(x.negative ? "-" : "") + std::string(x.digits);
        } else if constexpr (std::is_same_v<T, LV::Decimal>) {
          // Decimal prints its raw units, not a decimal form. From the cases, "1.5" gives
          // 1500000000000000000 and "-.000000000000000001" gives -1, so one unit is 10^-18.
          return "Decimal:" + rdf::xsd::Integer::from_i128(x.units).to_string();
        } else if constexpr (std::is_same_v<T, LV::BigDecimal>) {
          // BigDecimal keeps its integer and fraction digits as text, and an empty side prints as
          // nothing, giving forms like ".0000000000000000001" or "170141183460469231732.".
          return "BigDecimal:" + std::string(x.negative ? "-" : "") + std::string(x.integer) +
                 "." + std::string(x.fraction);
        } else if constexpr (std::is_same_v<T, LV::Double>) {
          // Values are shown in canonical xsd double form, such as "1.0E0", "1.0E-1" or "INF", so
          // float and double results can be compared as text.
          return "Double:" + rdf::xsd::double_canonical(x.value);
        } else if constexpr (std::is_same_v<T, LV::Text>) {
          return "Text:" + std::string(x.text);
        } else if constexpr (std::is_same_v<T, LV::Boolean>) {
          return std::string("Boolean:") + (x.value ? "true" : "false");
        } else if constexpr (std::is_same_v<T, LV::Duration>) {
          return "Duration:" + rdf::xsd::to_string(x);
        } else if constexpr (std::is_same_v<T, LV::DateTime>) {
          return "DateTime:" + rdf::xsd::to_string(x);
        } else if constexpr (std::is_same_v<T, LV::Date>) {
          return "Date:" + rdf::xsd::to_string(x);
        } else {
          // Each alternative not matched by a branch above reaches this else and is labelled Time.
          return "Time:" + rdf::xsd::to_string(x);
        }
      },
      v->value);
}

// As the cases show, the parser drops the sign and leading zeros from the digits, rejects anything
// but ASCII digits after an optional sign, and sets no length limit, so a 42-digit value comes
// back whole as text.
TEST(ParseIntegerLexical, SignAndDigits) {
  // Shown as "-digits" or "digits".
  const rdf::xsd::LexicalCase cases[] = {
      {"0", "0"},
      {"-0", "0"},
      {"+000", "0"},
      {"007", "7"},
      {"-0128", "-128"},
      {"+127", "127"},
      {"", nullptr},
      {"+", nullptr},
      {"-", nullptr},
      {"1.0", nullptr},
      {"1e3", nullptr},
      {" 1", nullptr},
      {"1 ", nullptr},
      {"0x1", nullptr},
      {"\xd9\xa1", nullptr},  // a non-ASCII digit
      {"-123456789012345678901234567890123456789012",
       "-123456789012345678901234567890123456789012"},
  };
  rdf::xsd::expect_lexical_cases(cases, parse_integer_lexical, [](const IntegerLexical& r) {
    // The rendering is "-" plus the digits only when negative is set. "-0" must show "0", so the
    // parser leaves negative false for zero.
    return std::string(r.negative ? "-" : "").append(r.digits);
  });
}

// The accepted set is exactly the xsd double lexical space. INF and NaN are case-sensitive, INF
// may be signed but NaN may not, and either side of the point may be empty but not both. An
// exponent needs digits, and no whitespace or hex form is allowed.
TEST(ParseDoubleLexical, ExactLexicalSpace) {
  for (std::string_view ok : {"INF", "+INF", "-INF", "NaN", "1", "-1.5", ".5", "5.", "1e10",
                              "1E-10", "+1.5e+3", "1e400", "-1e400", "1e-400"}) {
    EXPECT_TRUE(parse_double_lexical(ok).has_value()) << ok;
  }
  for (std::string_view bad :
       {"inf", "+inf", "-inf", "Inf", "infinity", "Infinity", "nan", "NAN", "-nan", "-NaN", "+NaN",
        " 1.5", "1.5 ", "0x1p0", "1e", ".", "", "e5", "1.5e3.0"}) {
    EXPECT_FALSE(parse_double_lexical(bad).has_value()) << bad;
  }
  // Out-of-range forms still parse rather than fail: overflow gives a signed HUGE_VAL, which is
  // infinity on IEEE doubles, and underflow gives zero.
  EXPECT_EQ(*parse_double_lexical("1e400"), HUGE_VAL);
  EXPECT_EQ(*parse_double_lexical("-1e400"), -HUGE_VAL);
  EXPECT_EQ(*parse_double_lexical("1e-400"), 0.0);
}

// Each term is interned into one shared store and passed through literal_value, and describe turns
// the result into the expected text. Integer ranges of subtypes are not enforced here, so "300" as
// byte and "-5" as nonNegativeInteger still give values.
TEST(LiteralValue, KindPerDatatype) {
  LiteralStore s;
  // Its 39 digits, read as units of 10^-18, equal the largest i128, the same value that still fits
  // as Integer below. This is the biggest decimal that stays a Decimal.
  const std::string decimal_38 = "170141183460469231731.687303715884105727";  // units at the max
  // The cases also fix the fallback rule: one past the i128 range gives BigInteger, and 19
  // fraction digits, or an integer part too large for the units, gives BigDecimal.
  struct Case {
    TermId term;
    std::string_view expected;
  } cases[] = {
      {s.typed("5", "integer"), "Integer:5"},
      {s.typed("-0005", "long"), "Integer:-5"},
      {s.typed("300", "byte"), "Integer:300"},  // ranges are not checked here
      {s.typed("-5", "nonNegativeInteger"), "Integer:-5"},
      {s.typed("170141183460469231731687303715884105727", "integer"),
       "Integer:170141183460469231731687303715884105727"},
      {s.typed("170141183460469231731687303715884105728", "unsignedLong"),
       "BigInteger:170141183460469231731687303715884105728"},
      {s.typed("-170141183460469231731687303715884105728", "integer"),
       "Integer:-170141183460469231731687303715884105728"},
      {s.typed("-000170141183460469231731687303715884105729", "integer"),
       "BigInteger:-170141183460469231731687303715884105729"},
      {s.typed("1.0", "integer"), "none"},
      {s.typed("1.5", "decimal"), "Decimal:1500000000000000000"},
      {s.typed("-.000000000000000001", "decimal"), "Decimal:-1"},
      {s.typed("0.1000000000000000000000", "decimal"), "Decimal:100000000000000000"},
      // Beyond the units: 19 fraction digits, or a value beyond their range.
      {s.typed("0.0000000000000000001", "decimal"), "BigDecimal:.0000000000000000001"},
      {s.typed("-00.00000000000000000010", "decimal"), "BigDecimal:-.0000000000000000001"},
      {s.typed(decimal_38, "decimal"), "Decimal:170141183460469231731687303715884105727"},
      {s.typed("170141183460469231732", "decimal"), "BigDecimal:170141183460469231732."},
      {s.typed("+0170141183460469231732.50", "decimal"), "BigDecimal:170141183460469231732.5"},
      {s.typed("1e0", "decimal"), "none"},
      {s.typed("1.0E0", "double"), "Double:1.0E0"},
      // A float is rounded to single precision; a double is not.
      {s.typed("0.1", "float"), "Double:1.0000000149011612E-1"},
      {s.typed("0.1", "double"), "Double:1.0E-1"},
      {s.typed("16777217", "float"), "Double:1.6777216E7"},
      {s.typed("16777217", "double"), "Double:1.6777217E7"},
      {s.typed("1e39", "float"), "Double:INF"},  // beyond the float range
      {s.typed("1e39", "double"), "Double:1.0E39"},
      {s.typed("-INF", "float"), "Double:-INF"},
      {s.typed("1.0", "float"), "Double:1.0E0"},
      {s.typed("inf", "double"), "none"},
      {s.typed("true", "boolean"), "Boolean:true"},
      {s.typed("1", "boolean"), "Boolean:true"},
      {s.typed("0", "boolean"), "Boolean:false"},
      {s.typed("TRUE", "boolean"), "none"},
      {s.typed("yes", "boolean"), "none"},
      {s.plain("abc"), "Text:abc"},
      {s.typed("http://x/", "anyURI"), "Text:http://x/"},
      {s.tagged("chat", "fr"), "Text:chat"},
      {intern_term(s.store, rdf::make_dir_literal("x", "ar", rdf::Direction::Rtl),
                   DATA_BLANK_SCOPE),
       "Text:x"},
      {s.typed("2002-10-10T12:00:00+14:00", "dateTime"), "DateTime:2002-10-10T12:00:00+14:00"},
      {s.typed("2002-10-10", "date"), "Date:2002-10-10"},
      {s.typed("24:00:00", "time"), "Time:00:00:00"},
      {s.typed("P1Y2M", "duration"), "Duration:P1Y2M"},
      {s.typed("2002-10-10T25:00:00", "dateTime"), "none"},
      {s.typed("P", "duration"), "none"},
      {s.typed("P1D", "dayTimeDuration"), "none"},  // not a datatype of the validator
      {s.typed("2002", "gYear"), "none"},
      {intern_term(s.store, rdf::make_typed_literal("1", "http://example.org/int"),
                   DATA_BLANK_SCOPE),
       "none"},
      {s.iri("http://example.org/a"), "none"},
      {intern_term(s.store, rdf::make_blank("b"), DATA_BLANK_SCOPE), "none"},
      {intern_term(s.store,
                   rdf::make_triple(rdf::make_iri("http://x/s"), rdf::make_iri("http://x/p"),
                                    rdf::make_simple_literal("o")),
                   DATA_BLANK_SCOPE),
       "none"},
  };
  // On failure the N-Triples form of the term is printed, which identifies the case.
  for (const Case& c : cases) {
    EXPECT_EQ(describe(literal_value(s.store, s.vocab, c.term)), c.expected)
        << rdf::ntriples_text(export_term(s.store, c.term));
  }
}

// Unlike literal_value, lexical_form_valid enforces integer subtype ranges, so "128" fails for
// byte. string and anyURI accept any text, and so do rdf:langString, IRIs outside the table and
// unlisted xsd types such as gYear.
TEST(LexicalFormValid, DatatypeTable) {
  LiteralStore s;
  // Sixty fraction digits here and forty integer digits in wide_decimal both go beyond the 10^-18
  // units, yet they must still be valid.
  const std::string long_decimal = "3.141592653589793238462643383279502884197169399375105820974944";
  const std::string wide_decimal = "-1234567890123456789012345678901234567890.5";
  struct Case {
    std::string_view type;
    std::string_view lexical;
    bool valid;
  } cases[] = {
      {"string", " anything ", true},
      {"anyURI", "not a uri", true},
      {"boolean", "1", true},
      {"boolean", "false", true},
      {"boolean", "TRUE", false},
      {"boolean", " true", false},
      {"integer", "-0", true},
      {"integer", "1.0", false},
      {"byte", "127", true},
      {"byte", "+127", true},
      {"byte", "-0128", true},
      {"byte", "128", false},
      {"short", "1.0", false},
      {"nonPositiveInteger", "-0", true},
      {"nonNegativeInteger", "-0", true},
      {"negativeInteger", "-0", false},
      {"positiveInteger", "+000", false},
      {"positiveInteger", "99999999999999999999999999999999999999999999", true},
      {"unsignedLong", "18446744073709551615", true},
      {"unsignedLong", "18446744073709551616", false},
      {"unsignedLong", "-1", false},
      {"long", "9223372036854775807", true},
      {"long", "-9223372036854775809", false},
      {"int", "-2147483648", true},
      {"unsignedInt", "4294967296", false},
      {"unsignedShort", "65535", true},
      {"unsignedByte", "256", false},
      // Valid decimals stay valid whatever their precision or size.
      {"decimal", long_decimal, true},
      {"decimal", wide_decimal, true},
      {"decimal", "1.", true},
      {"decimal", "1e1", false},
      {"float", "1e1", true},
      {"double", "NaN", true},
      {"float", "nan", false},
      {"double", "1.5 ", false},
      {"dateTime", "2002-10-10T12:00:00Z", true},
      {"dateTime", "2002-10-10", false},
      {"date", "2002-02-29", false},
      {"time", "12:00:00", true},
      {"duration", "P1M", true},
      {"duration", "1M", false},
      {"gYear", "not a year", true},  // a datatype the table does not list
  };
  // Range rules go by value, not sign. "-0" passes nonNegativeInteger and nonPositiveInteger but
  // fails negativeInteger, and "+000" fails positiveInteger. positiveInteger has no upper bound,
  // while unsignedLong stops at 18446744073709551615.
  for (const Case& c : cases) {
    // Only the datatype term is needed, so the datatype IRI is interned directly rather than
    // through typed.
    TermId datatype =
        intern_iri(s.store, "http://www.w3.org/2001/XMLSchema#" + std::string(c.type));
    EXPECT_EQ(lexical_form_valid(s.vocab, datatype, c.lexical), c.valid)
        << c.type << " \"" << c.lexical << '"';
  }
  // Both rdf:langString and an IRI outside the datatype table accept any lexical form.
  EXPECT_TRUE(lexical_form_valid(s.vocab, s.vocab.rdf_langString, "x"));
  EXPECT_TRUE(lexical_form_valid(s.vocab, intern_iri(s.store, "http://example.org/t"), "x"));
  // A decimal beyond the units is valid and has a value.
  EXPECT_TRUE(literal_value(s.store, s.vocab, s.typed(long_decimal, "decimal")).has_value());
}

}  // namespace
}  // namespace shacl
