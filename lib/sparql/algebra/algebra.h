// The SPARQL algebra: graph patterns, property paths, expressions and the query
// that the parser produces and the evaluator runs.
//
// Every node kind is a plain struct and every choice of kinds a std::variant, so
// callers walk a tree with std::visit, copy it with its copy constructor (deep:
// children are held in Box) and rewrite it by building a new one. Variables are
// held by name. Names the translator makes up (fresh variables of path
// sequences, aggregate results) begin with '.', which no query can write.
//
//   SELECT DISTINCT ?x WHERE { ?x <p> ?y FILTER(?y > 1) } LIMIT 5
//   (slice 0 5 (distinct (project (?x) (filter (> ?y 1) (bgp (triple ?x <p> ?y)))))))
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/sparql/algebra/box.h"
#include "lib/term/rdf_term.h"

namespace rdf::sparql {

struct Variable {
  std::string name;  // without '?' or '$'
  friend bool operator==(const Variable&, const Variable&) = default;
};

// True for variables made by the translator rather than written in the query.
inline bool is_generated(const Variable& v) { return !v.name.empty() && v.name[0] == '.'; }

// Parameters: variables that stand where a query held a constant and whose value the caller
// fixes for a whole evaluation (see Statement). Their names begin with '\x01', which no query
// can write. The variable walks skip them, so that the optimiser and the planner treat them as
// the constants they replace.
inline bool is_parameter(const Variable& v) { return !v.name.empty() && v.name[0] == '\x01'; }
inline Variable parameter_variable(std::string_view name) {
  return Variable{std::string("\x01").append(name)};
}

struct TermPattern;

// A triple term with variables or blank nodes in it: <<( ?s :p ?o )>>.
struct TripleTermPattern {
  Box<TermPattern> subject;
  Box<TermPattern> predicate;
  Box<TermPattern> object;
  friend bool operator==(const TripleTermPattern&, const TripleTermPattern&) = default;
};

// One position of a triple pattern. A blank node here stands for a variable
// that is not projected (its label scopes it to one basic graph pattern); a
// ground triple term is an RdfTerm.
struct TermPattern {
  std::variant<Variable, RdfTerm, TripleTermPattern> value;

  bool is_variable() const { return std::holds_alternative<Variable>(value); }
  bool is_term() const { return std::holds_alternative<RdfTerm>(value); }
  bool is_triple() const { return std::holds_alternative<TripleTermPattern>(value); }
  const Variable& variable() const { return std::get<Variable>(value); }
  const RdfTerm& term() const { return std::get<RdfTerm>(value); }
  const TripleTermPattern& triple() const { return std::get<TripleTermPattern>(value); }
  friend bool operator==(const TermPattern&, const TermPattern&) = default;
};

struct TriplePattern {
  TermPattern subject;
  TermPattern predicate;  // a variable or an IRI
  TermPattern object;
  friend bool operator==(const TriplePattern&, const TriplePattern&) = default;
};

// ---- Property paths ------------------------------------------------------------------

struct PathExpr;

struct PathLink {
  std::string iri;
  friend bool operator==(const PathLink&, const PathLink&) = default;
};
struct PathInverse {
  Box<PathExpr> inner;
  friend bool operator==(const PathInverse&, const PathInverse&) = default;
};
struct PathSequence {
  Box<PathExpr> left;
  Box<PathExpr> right;
  friend bool operator==(const PathSequence&, const PathSequence&) = default;
};
struct PathAlternative {
  Box<PathExpr> left;
  Box<PathExpr> right;
  friend bool operator==(const PathAlternative&, const PathAlternative&) = default;
};
struct PathZeroOrMore {
  Box<PathExpr> inner;
  friend bool operator==(const PathZeroOrMore&, const PathZeroOrMore&) = default;
};
struct PathOneOrMore {
  Box<PathExpr> inner;
  friend bool operator==(const PathOneOrMore&, const PathOneOrMore&) = default;
};
struct PathZeroOrOne {
  Box<PathExpr> inner;
  friend bool operator==(const PathZeroOrOne&, const PathZeroOrOne&) = default;
};
// A negated property set: any predicate but these (forward direction only; the
// inverse members of !(...) become an inverse of a second set).
struct PathNegated {
  std::vector<std::string> iris;
  friend bool operator==(const PathNegated&, const PathNegated&) = default;
};

struct PathExpr {
  std::variant<PathLink, PathInverse, PathSequence, PathAlternative, PathZeroOrMore, PathOneOrMore,
               PathZeroOrOne, PathNegated>
      value;
  friend bool operator==(const PathExpr&, const PathExpr&) = default;
};

// ---- Expressions ---------------------------------------------------------------------

// Operators and built-in functions. `Custom` is a call of a function named by an
// IRI (the XML Schema casts among them).
enum class Function : uint8_t {
  Or,
  And,
  Not,
  Equal,
  NotEqual,
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  Add,
  Subtract,
  Multiply,
  Divide,
  UnaryPlus,
  UnaryMinus,
  In,
  NotIn,
  Str,
  Lang,
  LangMatches,
  LangDir,
  Datatype,
  Iri,
  Bnode,
  Rand,
  Abs,
  Ceil,
  Floor,
  Round,
  Concat,
  Substr,
  Strlen,
  Replace,
  Ucase,
  Lcase,
  EncodeForUri,
  Contains,
  StrStarts,
  StrEnds,
  StrBefore,
  StrAfter,
  Year,
  Month,
  Day,
  Hours,
  Minutes,
  Seconds,
  Timezone,
  Tz,
  Now,
  Uuid,
  StrUuid,
  Md5,
  Sha1,
  Sha256,
  Sha384,
  Sha512,
  Coalesce,
  If,
  StrLang,
  StrLangDir,
  StrDt,
  SameTerm,
  IsIri,
  IsBlank,
  IsLiteral,
  IsNumeric,
  HasLang,
  HasLangDir,
  Regex,
  IsTriple,
  Triple,
  Subject,
  Predicate,
  Object,
  Custom,
};

// The name of a function as the printer writes it ("&&", "str", "langMatches").
const char* function_name(Function f);

struct Expr;
struct Pattern;

// An operator or function applied to arguments. IN and NOT IN hold the tested
// expression first, then the list.
struct Call {
  Function function = Function::Custom;
  std::vector<Expr> args;
  std::string iri;        // Custom only
  bool distinct = false;  // Custom only: f(DISTINCT ...)
  friend bool operator==(const Call&, const Call&) = default;
};

struct Bound {
  Variable var;
  friend bool operator==(const Bound&, const Bound&) = default;
};

// EXISTS { pattern } or NOT EXISTS { pattern }.
struct Exists {
  Box<Pattern> pattern;
  bool negated = false;
  friend bool operator==(const Exists&, const Exists&) = default;
};

enum class AggregateKind : uint8_t { Count, Sum, Min, Max, Avg, Sample, GroupConcat };

const char* aggregate_name(AggregateKind k);

// An aggregate call. It only occurs inside the aggregates of a Group node; in
// SELECT, HAVING and ORDER BY expressions the translator replaces it by the
// variable that the Group binds.
struct Aggregate {
  AggregateKind kind = AggregateKind::Count;
  bool distinct = false;
  std::vector<Expr> args;       // empty for COUNT(*)
  std::string separator = " ";  // GROUP_CONCAT
  friend bool operator==(const Aggregate&, const Aggregate&) = default;
};

struct Expr {
  std::variant<Variable, RdfTerm, Call, Bound, Exists, Aggregate> value;
  friend bool operator==(const Expr&, const Expr&) = default;
};

// ---- Graph patterns ------------------------------------------------------------------

struct Bgp {
  std::vector<TriplePattern> triples;
  friend bool operator==(const Bgp&, const Bgp&) = default;
};
struct PathPattern {
  TermPattern subject;
  PathExpr path;
  TermPattern object;
  friend bool operator==(const PathPattern&, const PathPattern&) = default;
};
struct Join {
  Box<Pattern> left;
  Box<Pattern> right;
  friend bool operator==(const Join&, const Join&) = default;
};
struct LeftJoin {
  Box<Pattern> left;
  Box<Pattern> right;
  std::optional<Expr> expr;  // the OPTIONAL group's own filters
  friend bool operator==(const LeftJoin&, const LeftJoin&) = default;
};
struct Filter {
  Expr expr;
  Box<Pattern> inner;
  friend bool operator==(const Filter&, const Filter&) = default;
};
struct Union {
  Box<Pattern> left;
  Box<Pattern> right;
  friend bool operator==(const Union&, const Union&) = default;
};
struct Graph {
  TermPattern name;  // a variable or an IRI
  Box<Pattern> inner;
  friend bool operator==(const Graph&, const Graph&) = default;
};
struct Extend {
  Box<Pattern> inner;
  Variable var;
  Expr expr;
  friend bool operator==(const Extend&, const Extend&) = default;
};
struct Minus {
  Box<Pattern> left;
  Box<Pattern> right;
  friend bool operator==(const Minus&, const Minus&) = default;
};
// Inline data; an absent value is UNDEF.
struct Values {
  std::vector<Variable> vars;
  std::vector<std::vector<std::optional<RdfTerm>>> rows;
  friend bool operator==(const Values&, const Values&) = default;
};
struct OrderKey {
  Expr expr;
  bool descending = false;
  friend bool operator==(const OrderKey&, const OrderKey&) = default;
};
struct OrderBy {
  Box<Pattern> inner;
  std::vector<OrderKey> keys;
  friend bool operator==(const OrderBy&, const OrderBy&) = default;
};
struct Project {
  Box<Pattern> inner;
  std::vector<Variable> vars;
  friend bool operator==(const Project&, const Project&) = default;
};
struct Distinct {
  Box<Pattern> inner;
  friend bool operator==(const Distinct&, const Distinct&) = default;
};
struct Reduced {
  Box<Pattern> inner;
  friend bool operator==(const Reduced&, const Reduced&) = default;
};
struct Slice {
  Box<Pattern> inner;
  uint64_t start = 0;
  std::optional<uint64_t> length;
  friend bool operator==(const Slice&, const Slice&) = default;
};
// A grouping key: GROUP BY ?x (expr ?x, no var), GROUP BY (expr AS ?v), or
// GROUP BY f(?x) (an expression whose value nobody can name).
struct GroupKey {
  Expr expr;
  std::optional<Variable> var;
  friend bool operator==(const GroupKey&, const GroupKey&) = default;
};
struct AggregateBinding {
  Variable var;
  Aggregate aggregate;
  friend bool operator==(const AggregateBinding&, const AggregateBinding&) = default;
};
// Groups the solutions of `inner` by `keys` (one group of all solutions when
// there are none) and binds each aggregate per group. The output binds the key
// variables and the aggregate variables.
struct Group {
  Box<Pattern> inner;
  std::vector<GroupKey> keys;
  std::vector<AggregateBinding> aggregates;
  friend bool operator==(const Group&, const Group&) = default;
};
struct Service {
  TermPattern name;  // a variable or an IRI
  Box<Pattern> inner;
  bool silent = false;
  friend bool operator==(const Service&, const Service&) = default;
};

struct Pattern {
  std::variant<Bgp, PathPattern, Join, LeftJoin, Filter, Union, Graph, Extend, Minus, Values,
               OrderBy, Project, Distinct, Reduced, Slice, Group, Service>
      node;
  friend bool operator==(const Pattern&, const Pattern&) = default;
};

// ---- Queries -------------------------------------------------------------------------

enum class QueryForm : uint8_t { Select, Construct, Ask, Describe };

// A parsed and translated query. For SELECT, `pattern` is topped by the
// modifier chain Slice -> Distinct/Reduced -> Project -> OrderBy; the other forms
// have the same chain without the Project.
struct Query {
  QueryForm form = QueryForm::Select;
  Pattern pattern;
  std::vector<TriplePattern> construct_template;  // CONSTRUCT
  std::vector<TermPattern> describe_targets;      // DESCRIBE: variables and IRIs
  std::vector<std::string> default_graphs;        // FROM
  std::vector<std::string> named_graphs;          // FROM NAMED
  std::optional<std::string> base;                // BASE of the prologue
  friend bool operator==(const Query&, const Query&) = default;
};

// Small constructors used by the translator and by tests.
inline Pattern empty_bgp() { return Pattern{Bgp{}}; }
inline bool is_empty_bgp(const Pattern& p) {
  const Bgp* b = std::get_if<Bgp>(&p.node);
  return b != nullptr && b->triples.empty();
}
inline Expr var_expr(std::string name) { return Expr{Variable{std::move(name)}}; }
inline TermPattern var_pattern(std::string name) { return TermPattern{Variable{std::move(name)}}; }

}  // namespace rdf::sparql
