// Aggregates over the rows of a group.
#include "lib/sparql/eval/aggregates.h"

#include "lib/sparql/eval/values.h"
#include "lib/util/hash_containers.h"

namespace rdf::sparql {

// Each member row's value comes from the argument (none marks an error); DISTINCT drops repeats by
// the dataset's id and keeps at most one error. The set function then combines them. COUNT(*)
// skips this and counts rows, or distinct whole rows.
std::optional<RdfTerm> aggregate(Execution& ex, const AggregateRef& a, const std::vector<Row>& rows,
                                 const std::vector<uint32_t>& members) {
  if (a.kind == AggregateKind::Count && a.star) {
    if (!a.distinct) return integer_term(static_cast<int64_t>(members.size()));
    rdf::HashSet<Row> distinct;
    for (uint32_t m : members) distinct.insert(rows[m]);
    return integer_term(static_cast<int64_t>(distinct.size()));
  }
  // The values in row order; none for errors; duplicates dropped for DISTINCT.
  std::vector<std::optional<RdfTerm>> values;
  rdf::HashSet<TermId> seen;
  bool seen_error = false;
  for (uint32_t m : members) {
    std::optional<RdfTerm> v = ex.eval(a.arg, rows[m]);
    if (a.distinct) {
      if (!v) {
        if (seen_error) continue;
        seen_error = true;
      } else if (!seen.insert(ex.encode(*v)).second) {
        continue;
      }
    }
    values.push_back(std::move(v));
  }
  switch (a.kind) {
    case AggregateKind::Count: {
      int64_t n = 0;
      for (const auto& v : values) n += v.has_value();
      return integer_term(n);
    }
    case AggregateKind::Sum:
    case AggregateKind::Avg: {
      xsd::Numeric sum = xsd::Integer(0);
      for (const auto& v : values) {
        // A single error or non-numeric value makes SUM and AVG an error.
        if (!v) return std::nullopt;
        std::optional<xsd::Numeric> n = numeric_value(*v);
        if (!n) return std::nullopt;
        auto r = xsd::add(sum, *n);
        if (!r) return std::nullopt;
        sum = std::move(*r);
      }
      if (a.kind == AggregateKind::Sum) return numeric_term(sum);
      // An empty group averages to 0; its SUM is the Integer 0 it starts from.
      if (values.empty()) return integer_term(0);
      auto avg = xsd::divide(sum, xsd::Integer(static_cast<int64_t>(values.size())));
      if (!avg) return std::nullopt;
      return numeric_term(*avg);
    }
    case AggregateKind::Min:
    case AggregateKind::Max: {
      std::optional<RdfTerm> best;
      for (auto& v : values) {
        if (!v) continue;
        // The comparison is strict, so on a tie the earlier value stays; errors are skipped rather
        // than failing MIN or MAX.
        int c = best ? order_terms(v, best) : 0;
        if (!best || (a.kind == AggregateKind::Min ? c < 0 : c > 0)) best = std::move(v);
      }
      return best;
    }
    case AggregateKind::Sample:
      for (auto& v : values) {
        if (v) return std::move(v);
      }
      return std::nullopt;
    case AggregateKind::GroupConcat: {
      std::string text;
      bool first = true;
      for (const auto& v : values) {
        // GROUP_CONCAT fails on any error or non-string value; for example "a", "b" with separator
        // "," give "a,b".
        if (!v || !is_string_literal(*v)) return std::nullopt;
        if (!first) text += a.separator;
        first = false;
        text += v->literal().lexical;
      }
      return make_simple_literal(std::move(text));
    }
  }
  return std::nullopt;
}

}  // namespace rdf::sparql
