// Literals made by node expressions, terms of SPARQL results, number readings of texts.
#include "src/nodeexpr/literals.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "lib/util/ascii.h"
#include "lib/xsd/floating.h"
#include "src/store/vocabulary.h"

namespace shacl {

namespace {

constexpr std::string_view XSD = SHACL_VOCAB_NS_xsd;

TermId xsd_literal(TermStore& store, std::string_view lexical, std::string_view local) {
  std::string datatype(XSD);
  datatype.append(local);
  return intern_literal(store, lexical, datatype, std::nullopt, std::nullopt);
}

}  // namespace

TermId integer_literal(TermStore& store, int64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return xsd_literal(store, std::string_view(buffer, static_cast<size_t>(end - buffer)), "integer");
}

TermId boolean_literal(TermStore& store, bool value) {
  return xsd_literal(store, value ? "true" : "false", "boolean");
}

TermId decimal_literal(TermStore& store, double value) {
  if (std::isnan(value)) return xsd_literal(store, "NaN", "double");
  if (std::isinf(value)) return xsd_literal(store, value > 0 ? "INF" : "-INF", "double");
  // The shortest fixed-notation text that reads back as the value: at most 309 integer
  // digits, or "0." and up to 1074 fraction digits, and a sign.
  char buffer[1100];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, static_cast<size_t>(end - buffer));
  if (text.find('.') == std::string::npos) text.append(".0");
  return xsd_literal(store, text, "decimal");
}

TermId intern_query_term(const rdf::RdfTerm& term, TermStore& store) {
  if (std::optional<TermId> found = find_term(store, term)) return *found;
  return intern_term(store, term, QUERY_BLANK_SCOPE);
}

TermId normalize_decimal(TermId term, TermStore& store, TermId decimal_datatype) {
  const Term& record = term_record(store, term);
  if (!record.is_literal() || record.datatype != decimal_datatype) return term;
  std::string_view lexical = string_text(store, record.lexical());
  if (lexical.find('.') != std::string_view::npos) return term;
  std::string text(lexical);
  text.append(".0");
  return xsd_literal(store, text, "decimal");
}

std::optional<double> read_number(std::string_view text) {
  std::string_view rest = text;
  bool negative = false;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (rdf::ascii_equals_ignoring_case(rest, "inf") ||
      rdf::ascii_equals_ignoring_case(rest, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (rdf::ascii_equals_ignoring_case(rest, "nan")) return std::numeric_limits<double>::quiet_NaN();
  // What is left is a numeral; its grammar is that of the xsd:double numerals.
  if (rest.empty() || !(rest[0] == '.' || (rest[0] >= '0' && rest[0] <= '9'))) return std::nullopt;
  return rdf::xsd::parse_double(text);
}

std::optional<int64_t> parse_i64_lexical(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  // from_chars takes a '-' but no '+'; a sign must be followed by digits.
  std::string_view body = digits;
  if (!body.empty() && body[0] == '-' && text[0] != '+') body.remove_prefix(1);
  if (body.empty()) return std::nullopt;
  for (char c : body) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  int64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

int64_t saturating_i64(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exact as a double; every double below it converts without overflow.
  constexpr double LIMIT = 9223372036854775808.0;
  if (value >= LIMIT) return std::numeric_limits<int64_t>::max();
  if (value < -LIMIT) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

}  // namespace shacl
