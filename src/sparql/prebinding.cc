// The pre-binding check and the widening of a SELECT projection.
#include "src/sparql/prebinding.h"

#include <algorithm>

#include "lib/sparql/algebra/overloaded.h"
#include "lib/sparql/algebra/walk.h"
#include "src/sparql/substitute.h"

namespace shacl {

namespace sp = rdf::sparql;

namespace {

// Exact string comparison over the whole span; an empty span gives false.
bool has_name(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

using Found = std::optional<std::string_view>;

// True when at least one variable's name is among `names`; false for an empty `vars`. Serves both
// the variables mentioned in a MINUS right side and the header of a VALUES block.
bool mentions_any(std::span<const sp::Variable> vars, std::span<const std::string_view> names) {
  return std::any_of(vars.begin(), vars.end(),
                     [&](const sp::Variable& v) { return has_name(names, v.name); });
}

}  // namespace

// The recursion keeps `names` and `minus_values` fixed and only changes `top`: the solution
// modifiers pass the caller's `at_top` through, and every other child is checked with false.
Found check_prebinding(const sp::Pattern& pattern, std::span<const std::string_view> names,
                       bool at_top, MinusValuesCheck minus_values) {
  // Under Always, any MINUS or VALUES is refused whichever variables it names.
  const bool strict = minus_values == MinusValuesCheck::Always;
  auto check = [&](const sp::Pattern& p, bool top) {
    return check_prebinding(p, names, top, minus_values);
  };
  // The left side is searched before the right, so when both would be refused the left one is
  // named. This gives the depth-first, left-to-right order.
  auto check_pair = [&](const sp::Pattern& left, const sp::Pattern& right) -> Found {
    if (Found f = check(left, false)) return f;
    return check(right, false);
  };
  // BGPs and property paths are leaves that are never refused. A SERVICE is refused without
  // looking inside it.
  return std::visit(sp::Overloaded{
                        [](const sp::Bgp&) -> Found { return std::nullopt; },
                        [](const sp::PathPattern&) -> Found { return std::nullopt; },
                        [&](const sp::Join& j) { return check_pair(*j.left, *j.right); },
                        [&](const sp::Union& u) { return check_pair(*u.left, *u.right); },
                        [&](const sp::LeftJoin& j) { return check_pair(*j.left, *j.right); },
                        [&](const sp::Filter& f) { return check(*f.inner, false); },
                        [&](const sp::Graph& g) { return check(*g.inner, false); },
                        [&](const sp::Extend& e) -> Found {
                          // The BIND target is tested before the inner pattern, so an outer BIND
                          // to a pre-bound name is reported ahead of any refusal deeper inside it.
                          if (has_name(names, e.var.name)) return "re-binding a pre-bound variable";
                          return check(*e.inner, false);
                        },
                        [&](const sp::Minus& m) -> Found {
                          if (strict) return "MINUS";
                          // Under WhenMentioned, every variable mentioned anywhere in the right
                          // side counts. With names {"this"}, MINUS { ?this ex:p ?o } gives
                          // "MINUS", while MINUS { ?s ex:p ?o } goes on to check both sides.
                          std::vector<sp::Variable> mentioned;
                          sp::mentioned_variables(*m.right, mentioned);
                          if (mentions_any(mentioned, names)) return "MINUS";
                          return check_pair(*m.left, *m.right);
                        },
                        [&](const sp::Values& v) -> Found {
                          // VALUES has no inner pattern, so an accepted block ends the search
                          // there.
                          if (strict || mentions_any(v.vars, names)) return "VALUES";
                          return std::nullopt;
                        },
                        [](const sp::Service&) -> Found { return "SERVICE"; },
                        [&](const sp::OrderBy& o) { return check(*o.inner, at_top); },
                        [&](const sp::Distinct& d) { return check(*d.inner, at_top); },
                        [&](const sp::Reduced& r) { return check(*r.inner, at_top); },
                        [&](const sp::Slice& s) { return check(*s.inner, at_top); },
                        [&](const sp::Project& p) -> Found {
                          // Four conditions must all hold: the Project is nested, "this" is
                          // pre-bound, ?this is not projected and the inner pattern uses it.
                          // Because ORDER BY, DISTINCT, REDUCED and LIMIT/OFFSET pass `at_top`
                          // through, the query's own projection is exempt.
                          if (!at_top && has_name(names, "this") && !projects_this(p.vars) &&
                              uses_this(*p.inner)) {
                            return "a subquery that uses $this without returning it";
                          }
                          // The inner pattern is never at top, so a Project under this one counts
                          // as a subquery. A GROUP likewise resets top to false.
                          return check(*p.inner, false);
                        },
                        [&](const sp::Group& g) { return check(*g.inner, false); },
                    },
                    pattern.node);
}

// Only the modifier chain above the outermost Project is rebuilt, with its keys, start and length
// carried over. Any other node, including a Project nested below a join, makes the result a copy
// of the whole pattern.
sp::Pattern extend_projection(const sp::Pattern& pattern, std::span<const std::string_view> names) {
  return std::visit(
      sp::Overloaded{
          [&](const sp::OrderBy& o) -> sp::Pattern {
            return sp::Pattern{sp::OrderBy{extend_projection(*o.inner, names), o.keys}};
          },
          [&](const sp::Distinct& d) -> sp::Pattern {
            return sp::Pattern{sp::Distinct{extend_projection(*d.inner, names)}};
          },
          [&](const sp::Reduced& r) -> sp::Pattern {
            return sp::Pattern{sp::Reduced{extend_projection(*r.inner, names)}};
          },
          [&](const sp::Slice& s) -> sp::Pattern {
            return sp::Pattern{sp::Slice{extend_projection(*s.inner, names), s.start, s.length}};
          },
          [&](const sp::Project& p) -> sp::Pattern {
            // Names already projected are not added again, and new ones are appended in the order
            // given. For example, projection ?a ?this with names {this, focus} gives ?a ?this
            // ?focus, and a name repeated in `names` is added once.
            std::vector<sp::Variable> vars = p.vars;
            for (std::string_view name : names) {
              bool present = std::any_of(vars.begin(), vars.end(),
                                         [&](const sp::Variable& v) { return v.name == name; });
              if (!present) vars.push_back(sp::Variable{std::string(name)});
            }
            // The inner pattern is reused as is; only the variable list changes.
            return sp::Pattern{sp::Project{p.inner, std::move(vars)}};
          },
          [&](const auto&) -> sp::Pattern { return pattern; },
      },
      pattern.node);
}

bool projects_this(std::span<const sp::Variable> vars) {
  return std::any_of(vars.begin(), vars.end(),
                     [](const sp::Variable& v) { return v.name == "this"; });
}

// Uses the fixed name "this", the same name check_prebinding tests in `names`.
bool uses_this(const sp::Pattern& pattern) { return variable_occurs(pattern, "this"); }

}  // namespace shacl
