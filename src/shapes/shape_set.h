// ShapeSet: the compiled shapes graph that validation, SPARQL, node expressions and rules
// read. Shapes refer to terms by TermId of the shapes' store and to each other by ShapeId.
//
//   const Shape& s = set.shapes[id];
//   for (const Constraint& c : s.constraints)
//     switch (c.kind()) {
//       case ConstraintKind::MinCount: use(std::get<constraint::MinCount>(c.body).count); ...
//     }
//   std::optional<ShapeId> id = find_shape(set, node);   // none: never registered
//
// A ShapeSet is built once by compile_shapes and never changed; any number of threads read
// it at once. Compiled regular expressions and parsed queries are held by shared pointers
// to immutable objects, so copying a shape shares them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/util/hash_containers.h"
#include "src/path/path.h"
#include "src/error/error.h"
#include "src/store/term.h"

namespace rdf::regex {
struct Regex;
}

namespace shacl {

// Position of a shape in ShapeSet::shapes, given in registration order.
using ShapeId = uint32_t;

// A SPARQL query parsed into the engine's algebra with its prologue applied (sparql_query.h).
struct SparqlQuery;

// A parsed SPARQL query with what its defining node says about results.
struct PreparedQuery {
  std::shared_ptr<const SparqlQuery> query;
  std::vector<TermId> messages;    // objects of (node, sh:message), ascending
  std::optional<TermId> severity;  // first object of (node, sh:severity)
  TermId node = NO_TERM;           // the sh:sparql value, target, validator or rule node
  bool ask = false;                // from sh:ask rather than sh:select
};

enum class TargetKind : uint32_t {
  Node = 0,           // sh:targetNode: the node
  Class = 1,          // sh:targetClass: the class
  SubjectsOf = 2,     // sh:targetSubjectsOf: the predicate
  ObjectsOf = 3,      // sh:targetObjectsOf: the predicate
  ImplicitClass = 4,  // the shape node, an IRI typed as a class (is_class)
  Where = 5,          // sh:targetWhere: a shape node (a TermId, not a ShapeId)
  Sparql = 6,         // sh:target / sh:targetNode with sh:select
};

struct Target {
  TargetKind kind = TargetKind::Node;
  // Kinds 0 to 5: the value above. Sparql: the node that carries the query.
  TermId term = NO_TERM;
  // Sparql only: the prepared query, or the error that preparing it gave. A target whose
  // query did not prepare is kept so that a run reaching it fails with that error rather
  // than checking nothing.
  std::optional<PreparedQuery> query;
  std::optional<Error> error;
};

enum class NodeKind : uint8_t {
  Iri = 0,
  BlankNode = 1,
  Literal = 2,
  BlankNodeOrIri = 3,
  BlankNodeOrLiteral = 4,
  IriOrLiteral = 5,
};

// One bound parameter of a SPARQL-based custom component: the local name of the
// parameter's path (the variable name, without "?" or "$") and the shape's value.
struct ParameterBinding {
  std::string name;
  TermId value = NO_TERM;
};

struct CustomConstraint {
  PreparedQuery query;                       // the validator
  std::vector<ParameterBinding> parameters;  // ascending TermId of the declarations
  TermId component = NO_TERM;                // the component node
};

// The payload of each constraint component, in code order.
namespace constraint {
struct Class {
  std::vector<TermId> classes;
};
struct Datatype {
  std::vector<TermId> datatypes;
};
struct NodeKind {
  std::vector<shacl::NodeKind> kinds;
};
struct MinCount {
  uint32_t count = 0;
};
struct MaxCount {
  uint32_t count = 0;
};
struct MinExclusive {
  TermId bound = NO_TERM;
};
struct MinInclusive {
  TermId bound = NO_TERM;
};
struct MaxExclusive {
  TermId bound = NO_TERM;
};
struct MaxInclusive {
  TermId bound = NO_TERM;
};
struct MinLength {
  uint32_t length = 0;
};
struct MaxLength {
  uint32_t length = 0;
};
// Match with rdf::regex::search (an unanchored search), as sh:pattern asks.
struct Pattern {
  std::shared_ptr<const rdf::regex::Regex> regex;
};
struct LanguageIn {
  std::vector<TermId> languages;
};
struct UniqueLang {};
struct Equals {
  Path path;
};
struct Disjoint {
  Path path;
};
struct LessThan {
  Path path;
};
struct LessThanOrEquals {
  Path path;
};
struct Not {
  ShapeId shape = 0;
};
struct And {
  std::vector<ShapeId> shapes;
};
struct Or {
  std::vector<ShapeId> shapes;
};
struct Xone {
  std::vector<ShapeId> shapes;
};
struct Node {
  ShapeId shape = 0;
};
struct Property {
  ShapeId shape = 0;
};
struct QualifiedValueShape {
  std::vector<ShapeId> siblings;  // ascending, no repeats; empty unless `disjoint`
  std::optional<uint32_t> min_count;
  std::optional<uint32_t> max_count;
  ShapeId shape = 0;
  bool disjoint = false;
};
struct Closed {
  std::vector<TermId> ignored_properties;
  bool by_types = false;
};
struct ReifierShape {
  ShapeId shape = 0;
  bool reification_required = false;
};
struct HasValue {
  TermId value = NO_TERM;
};
struct In {
  std::vector<TermId> values;
};
struct MinListLength {
  uint32_t length = 0;
};
struct MaxListLength {
  uint32_t length = 0;
};
struct MemberShape {
  ShapeId shape = 0;
};
struct UniqueMembers {};
struct SingleLine {};
struct SubsetOf {
  Path path;
};
struct RootClass {
  TermId root = NO_TERM;
};
struct SomeValue {
  ShapeId shape = 0;
};
struct UniqueValuesFor {
  std::vector<Path> paths;
};
struct Sparql {
  PreparedQuery query;
};
struct Custom {
  CustomConstraint custom;
};
struct Expression {
  TermId expression = NO_TERM;
};
struct NodeByExpression {
  TermId expression = NO_TERM;
};
}  // namespace constraint

// The variant numbers of Constraint::body (its index()).
enum class ConstraintKind : uint8_t {
  Class,
  Datatype,
  NodeKind,
  MinCount,
  MaxCount,
  MinExclusive,
  MinInclusive,
  MaxExclusive,
  MaxInclusive,
  MinLength,
  MaxLength,
  Pattern,
  LanguageIn,
  UniqueLang,
  Equals,
  Disjoint,
  LessThan,
  LessThanOrEquals,
  Not,
  And,
  Or,
  Xone,
  Node,
  Property,
  QualifiedValueShape,
  Closed,
  ReifierShape,
  HasValue,
  In,
  MinListLength,
  MaxListLength,
  MemberShape,
  UniqueMembers,
  SingleLine,
  SubsetOf,
  RootClass,
  SomeValue,
  UniqueValuesFor,
  Sparql,
  Custom,
  Expression,
  NodeByExpression,
};
inline constexpr size_t CONSTRAINT_KIND_COUNT = 42;

// One constraint of a shape. The alternatives are in ConstraintKind order.
struct Constraint {
  std::variant<constraint::Class, constraint::Datatype, constraint::NodeKind, constraint::MinCount,
               constraint::MaxCount, constraint::MinExclusive, constraint::MinInclusive,
               constraint::MaxExclusive, constraint::MaxInclusive, constraint::MinLength,
               constraint::MaxLength, constraint::Pattern, constraint::LanguageIn,
               constraint::UniqueLang, constraint::Equals, constraint::Disjoint,
               constraint::LessThan, constraint::LessThanOrEquals, constraint::Not, constraint::And,
               constraint::Or, constraint::Xone, constraint::Node, constraint::Property,
               constraint::QualifiedValueShape, constraint::Closed, constraint::ReifierShape,
               constraint::HasValue, constraint::In, constraint::MinListLength,
               constraint::MaxListLength, constraint::MemberShape, constraint::UniqueMembers,
               constraint::SingleLine, constraint::SubsetOf, constraint::RootClass,
               constraint::SomeValue, constraint::UniqueValuesFor, constraint::Sparql,
               constraint::Custom, constraint::Expression, constraint::NodeByExpression>
      body;

  ConstraintKind kind() const { return static_cast<ConstraintKind>(body.index()); }
};
static_assert(std::variant_size_v<decltype(Constraint::body)> == CONSTRAINT_KIND_COUNT);

// The body of a compiled rule.
namespace rule {
struct Triple {
  TermId subject = NO_TERM;  // node expressions
  TermId predicate = NO_TERM;
  TermId object = NO_TERM;
};
struct Sparql {
  PreparedQuery query;
};  // a CONSTRUCT query
// A rule that could not be compiled; the rules engine reports `message` when it runs.
struct Invalid {
  std::string message;
};
}  // namespace rule

using RuleKind = std::variant<rule::Triple, rule::Sparql, rule::Invalid>;

struct Rule {
  std::vector<TermId> conditions;  // shape nodes, ascending; looked up when the rule runs
  RuleKind kind;
  double order = 0;
  TermId node = NO_TERM;
  bool deactivated = false;
};

// One compiled node or property shape.
struct Shape {
  std::vector<Target> targets;
  std::vector<Constraint> constraints;  // in compile order, custom components last
  std::vector<TermId> messages;         // sh:message objects, ascending
  std::vector<Rule> rules;              // one per sh:rule object, ascending
  std::optional<TermId> path_node;      // first sh:path object, as written
  std::optional<TermId> values_expression;
  std::optional<Path> path;  // present exactly when path_node is: a property shape
  // From sh:message and sh:severity of reifiers of the shape's own constraint triples,
  // keyed by constraint-component IRI.
  rdf::HashMap<TermId, std::vector<TermId>> component_messages;
  rdf::HashMap<TermId, TermId> component_severities;
  double order = 0;
  TermId node = NO_TERM;
  TermId severity = NO_TERM;  // sh:Violation when the shape names none
  bool deactivated = false;
};

struct ShapeSet {
  std::vector<Shape> shapes;            // position = ShapeId
  std::vector<ShapeId> roots;           // shapes with targets, ascending
  rdf::HashMap<TermId, ShapeId> index;  // shape node -> ShapeId
};

// The ShapeId of a registered shape node.
inline std::optional<ShapeId> find_shape(const ShapeSet& set, TermId node) {
  auto it = set.index.find(node);
  if (it == set.index.end()) return std::nullopt;
  return it->second;
}

}  // namespace shacl
