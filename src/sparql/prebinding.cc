// The pre-binding check and the widening of a SELECT projection.
#include "src/sparql/prebinding.h"

#include <algorithm>

#include "lib/sparql/algebra/overloaded.h"
#include "src/sparql/substitute.h"

namespace shacl {

namespace sp = rdf::sparql;

namespace {

bool has_name(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

using Found = std::optional<std::string_view>;

Found check_pair(const sp::Pattern& left, const sp::Pattern& right,
                 std::span<const std::string_view> names) {
  if (Found f = check_prebinding(left, names, false)) return f;
  return check_prebinding(right, names, false);
}

}  // namespace

Found check_prebinding(const sp::Pattern& pattern, std::span<const std::string_view> names,
                       bool at_top) {
  return std::visit(
      sp::Overloaded{
          [](const sp::Bgp&) -> Found { return std::nullopt; },
          [](const sp::PathPattern&) -> Found { return std::nullopt; },
          [&](const sp::Join& j) { return check_pair(*j.left, *j.right, names); },
          [&](const sp::Union& u) { return check_pair(*u.left, *u.right, names); },
          [&](const sp::LeftJoin& j) { return check_pair(*j.left, *j.right, names); },
          [&](const sp::Filter& f) { return check_prebinding(*f.inner, names, false); },
          [&](const sp::Graph& g) { return check_prebinding(*g.inner, names, false); },
          [&](const sp::Extend& e) -> Found {
            if (has_name(names, e.var.name)) return "re-binding a pre-bound variable";
            return check_prebinding(*e.inner, names, false);
          },
          [](const sp::Minus&) -> Found { return "MINUS"; },
          [](const sp::Values&) -> Found { return "VALUES"; },
          [](const sp::Service&) -> Found { return "SERVICE"; },
          [&](const sp::OrderBy& o) { return check_prebinding(*o.inner, names, at_top); },
          [&](const sp::Distinct& d) { return check_prebinding(*d.inner, names, at_top); },
          [&](const sp::Reduced& r) { return check_prebinding(*r.inner, names, at_top); },
          [&](const sp::Slice& s) { return check_prebinding(*s.inner, names, at_top); },
          [&](const sp::Project& p) -> Found {
            if (!at_top && has_name(names, "this") && !projects_this(p.vars) &&
                uses_this(*p.inner)) {
              return "a subquery that uses $this without returning it";
            }
            return check_prebinding(*p.inner, names, false);
          },
          [&](const sp::Group& g) { return check_prebinding(*g.inner, names, false); },
      },
      pattern.node);
}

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
            std::vector<sp::Variable> vars = p.vars;
            for (std::string_view name : names) {
              bool present = std::any_of(vars.begin(), vars.end(),
                                         [&](const sp::Variable& v) { return v.name == name; });
              if (!present) vars.push_back(sp::Variable{std::string(name)});
            }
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

bool uses_this(const sp::Pattern& pattern) { return variable_occurs(pattern, "this"); }

}  // namespace shacl
