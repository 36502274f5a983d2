// Graph reading helpers, reifier look-ups, sh:order, targets and reifier overrides.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "lib/util/upper_case.h"
#include "lib/util/utf8.h"
#include "src/shapes/compile_steps.h"
#include "src/shapes/sparql_query.h"
#include "src/store/interner.h"
#include "src/store/term_export.h"
#include "src/store/vocabulary.h"

namespace shacl {

// Keeps the order in which objects_of yields the rows. The reserve matches the row count exactly.
std::vector<TermId> objects(const Graph& graph, TermId subject, TermId predicate) {
  std::span<const Triple> rows = objects_of(graph, subject, predicate);
  std::vector<TermId> out;
  out.reserve(rows.size());
  for (const Triple& t : rows) out.push_back(t.object);
  return out;
}

// Only the exact text "true" counts. "TRUE", "1", an absent term or a term without text all give
// false.
bool text_is_true(const TermStore& store, std::optional<TermId> term) {
  if (!term) return false;
  std::optional<std::string_view> text = term_text(store, *term);
  return text && *text == "true";
}

// The early return skips the map look-up when the graph has no triple terms. The result is the
// subjects whose rdf:reifies points at the triple term of (subject, predicate, object).
std::span<const Triple> reifier_rows(const ShapeCompiler& compiler, TermId subject,
                                     TermId predicate, TermId object) {
  if (compiler.triple_terms.empty()) return {};
  auto it = compiler.triple_terms.find(std::tuple(subject, predicate, object));
  if (it == compiler.triple_terms.end()) return {};
  return subjects_of(compiler.graph, compiler.vocabulary.rdf_reifies, it->second);
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whole-text decimal floating-point syntax: [sign] (digits [. digits*] | . digits) [exponent],
// or inf, infinity, nan in any case after an optional sign.
bool is_decimal_float(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::string_view rest = text.substr(i);
  std::string word;
  // ASCII-only lower-casing, so "INF", "Infinity" and "-NaN" all match the words below.
  for (char c : rest) word.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  if (word == "inf" || word == "infinity" || word == "nan") return true;
  size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  // The count covers digits on both sides of the point, so "5." and ".5" pass while "." and ""
  // fail.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
    // An exponent marker needs at least one digit, so "1e" and "1e+" fail.
    if (exponent_digits == 0) return false;
  }
  // Any trailing text, such as "1.5x" or white space, fails the whole check.
  return i == text.size();
}

// True when a decimal text (no sign; already checked by is_decimal_float) stands for a
// magnitude of at least 1: the place of its first non-zero digit plus its exponent. Only asked
// of numbers beyond the range of a double, which are never zero.
bool magnitude_at_least_one(std::string_view text) {
  // Example: "0.0012e5" has an all-zero whole part, the first non-zero fraction digit at index 2,
  // place -3, exponent 5, giving 2 >= 0, so true. "123e-3" has place 2 and exponent -3, giving -1,
  // so false (it is 0.123).
  size_t e = text.find_first_of("eE");
  std::string_view mantissa = text.substr(0, e);
  int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    bool negative = digits.starts_with('-');
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
      digits.remove_prefix(1);
    }
    // Saturated far beyond any place a mantissa of this system can have.
    constexpr int64_t LIMIT = int64_t{1} << 40;
    // Saturating at 2^40 keeps exponent * 10 far inside int64 for any length of exponent text.
    for (char c : digits) exponent = std::min(LIMIT, exponent * 10 + (c - '0'));
    if (negative) exponent = -exponent;
  }
  size_t point = mantissa.find('.');
  std::string_view whole = mantissa.substr(0, point);
  int64_t place;
  if (size_t first = whole.find_first_not_of('0'); first != std::string_view::npos) {
    // Example: whole "00120" has its first non-zero digit at 2 of 5, so place 2, the hundreds.
    place = static_cast<int64_t>(whole.size() - first) - 1;
  } else {
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
    size_t first_fraction = fraction.find_first_not_of('0');
    if (first_fraction == std::string_view::npos) return false;  // zero
    place = -static_cast<int64_t>(first_fraction) - 1;
  }
  return place + exponent >= 0;
}

}  // namespace

double read_order(const TermStore& store, std::optional<TermId> term) {
  if (!term) return 0;
  std::optional<std::string_view> text = term_text(store, *term);
  if (!text || !is_decimal_float(*text)) return 0;
  std::string_view digits = *text;
  // '+' is stripped because std::from_chars rejects a leading plus, while '-' stays because
  // from_chars accepts it. The end pointer is not checked, since is_decimal_float already accepted
  // the whole text.
  bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Example: "1e400" gives infinity and "-1e-400" gives -0.0. The value from from_chars is not
  // used in this branch.
  if (ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: infinity, or zero for a tiny magnitude.
    std::string_view unsigned_text = negative ? digits.substr(1) : digits;
    double magnitude =
        magnitude_at_least_one(unsigned_text) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
  }
  return value;
}

// Targets come in a fixed order: the five explicit kinds, then SPARQL targets, then the implicit
// class. An sh:targetNode object with sh:select is a SPARQL target, not a node target. An
// sh:target object without sh:select adds nothing.
std::vector<Target> compile_targets(const ShapeCompiler& compiler, TermId node) {
  const Graph& graph = compiler.graph;
  const Vocabulary& v = compiler.vocabulary;
  auto has_select = [&](TermId o) { return !objects_of(graph, o, v.sh_select).empty(); };
  std::vector<Target> targets;
  auto add = [&](TargetKind kind, TermId predicate) {
    for (const Triple& t : objects_of(graph, node, predicate)) {
      if (kind == TargetKind::Node && has_select(t.object)) continue;
      targets.push_back(Target{kind, t.object, std::nullopt, std::nullopt});
    }
  };
  add(TargetKind::Node, v.sh_targetNode);
  add(TargetKind::Class, v.sh_targetClass);
  add(TargetKind::SubjectsOf, v.sh_targetSubjectsOf);
  add(TargetKind::ObjectsOf, v.sh_targetObjectsOf);
  add(TargetKind::Where, v.sh_targetWhere);
  for (TermId predicate : {v.sh_target, v.sh_targetNode}) {
    for (const Triple& t : objects_of(graph, node, predicate)) {
      if (!has_select(t.object)) continue;
      Target target{TargetKind::Sparql, t.object, std::nullopt, std::nullopt};
      // A query that fails to prepare is stored on its target, so one bad target does not stop the
      // shape from compiling.
      std::expected<PreparedQuery, Error> query = prepare_sparql(compiler, t.object, nullptr);
      if (query) {
        target.query = std::move(*query);
      } else {
        target.error = std::move(query.error());
      }
      targets.push_back(std::move(target));
    }
  }
  if (term_record(compiler.store, node).is_iri() && is_class(graph, v, node)) {
    targets.push_back(Target{TargetKind::ImplicitClass, node, std::nullopt, std::nullopt});
  }
  return targets;
}

// Only the node's rdf:type values and their superclasses are tested, not the node itself. The
// class test runs before the seen check, and seen stops subClassOf cycles. Example: a node typed
// ex:C, where ex:C is rdfs:subClassOf rdfs:Class, is a class.
bool is_class(const Graph& graph, const Vocabulary& v, TermId node) {
  // Walk up rdfs:subClassOf from the node's types until one of the class types is met.
  std::vector<TermId> worklist = objects(graph, node, v.rdf_type);
  std::vector<TermId> seen;
  while (!worklist.empty()) {
    TermId type = worklist.back();
    worklist.pop_back();
    if (type == v.rdfs_Class || type == v.sh_ShapeClass || type == v.owl_Class) return true;
    if (std::find(seen.begin(), seen.end(), type) != seen.end()) continue;
    seen.push_back(type);
    for (const Triple& t : objects_of(graph, type, v.rdfs_subClassOf)) {
      worklist.push_back(t.object);
    }
  }
  return false;
}

namespace {

// The component IRI of a SHACL parameter IRI: sh:minCount gives sh:MinCountConstraintComponent.
std::optional<std::string> component_iri_text(std::string_view parameter) {
  constexpr std::string_view ns = SHACL_VOCAB_NS_sh;
  if (!parameter.starts_with(ns)) return std::nullopt;
  std::string_view local = parameter.substr(ns.size());
  std::string out(ns);
  if (!local.empty()) {
    size_t length = 1;
    // The first code point is upper-cased. If it does not decode, its `length` bytes are copied
    // unchanged. An empty local name gives the namespace followed directly by
    // "ConstraintComponent".
    int32_t cp = rdf::utf8::decode(local, 0, length);
    if (cp >= 0) {
      rdf::unicode::append_upper_case(out, static_cast<uint32_t>(cp));
    } else {
      out.append(local.substr(0, length));
    }
    out.append(local.substr(length));
  }
  out.append("ConstraintComponent");
  return out;
}

}  // namespace

// For each triple with `node` as subject that has reifiers and an IRI predicate, the predicate is
// mapped to its component IRI, and the reifiers' sh:message and sh:severity values are recorded
// under that component.
void apply_reifier_overrides(const ShapeCompiler& compiler, TermId node, Shape& shape) {
  if (compiler.triple_terms.empty()) return;
  const Graph& graph = compiler.graph;
  const Vocabulary& v = compiler.vocabulary;
  for (const Triple& t : rows_of(graph, GraphCopy::Spo, node)) {
    std::span<const Triple> reifiers = reifier_rows(compiler, t.subject, t.predicate, t.object);
    if (reifiers.empty()) continue;
    const Term& predicate = term_record(compiler.store, t.predicate);
    if (!predicate.is_iri()) continue;
    std::optional<std::string> iri =
        component_iri_text(string_text(compiler.store, predicate.text()));
    if (!iri) continue;
    std::optional<TermId> component = find_iri(compiler.store, *iri);
    // A component IRI with no term in the store is skipped.
    if (!component) continue;
    std::vector<TermId>& messages = shape.component_messages[*component];
    for (const Triple& r : reifiers) {
      for (const Triple& m : objects_of(graph, r.subject, v.sh_message)) {
        messages.push_back(m.object);
      }
      if (std::optional<TermId> severity = first_object(graph, r.subject, v.sh_severity)) {
        // When several reifiers give a severity, the last one read replaces the others.
        shape.component_severities[*component] = *severity;
      }
    }
    // The operator[] above creates an entry even when nothing is added, so it is erased again.
    // This way only components with at least one message stay in the map.
    if (messages.empty()) shape.component_messages.erase(*component);
  }
}

}  // namespace shacl
