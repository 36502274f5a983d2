// Constraint parameters of one shape, read in the compiler's fixed order.
#include "src/shapes/constraints.h"

#include <algorithm>

#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"
#include "src/shapes/compile_steps.h"
#include "src/shapes/custom_components.h"
#include "src/shapes/pattern.h"
#include "src/shapes/sparql_query.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/node_name.h"
#include "src/store/term_export.h"
#include "src/store/vocabulary.h"

namespace shacl {

namespace {

// Every compile error raised in this file is an invalid-shapes Error.
Error invalid(std::string message) { return Error::invalid_shapes(std::move(message)); }
Error err_in_not_list() { return invalid("sh:in is not a well-formed list"); }
Error err_logical_not_list() { return invalid("logical constraint is not a list"); }
Error err_language_in_not_list() { return invalid("sh:languageIn is not a well-formed list"); }
Error err_pattern_not_string() { return invalid("sh:pattern is not a string"); }

// Unicode White_Space.
bool is_white_space(int32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// Removes White_Space characters from both ends, decoding UTF-8. For example, " 5\t" becomes "5".
// Inner spaces are kept, so "4 2" is left for parse_count to reject.
std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    size_t length = 1;
    // decode sets length to the byte size of the character, so remove_prefix drops a whole
    // character.
    if (!is_white_space(rdf::utf8::decode(text, 0, length))) break;
    text.remove_prefix(length);
  }
  // Walk back to the start of the last character (continuation bytes are 10xxxxxx).
  while (!text.empty()) {
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    size_t length = 1;
    if (!is_white_space(rdf::utf8::decode(text, start, length))) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

// Builds the constraint list of one shape; each read_* step is one row of the order.
struct Builder {
  ShapeCompiler& compiler;
  TermId node;
  // The shape's own path, or nullptr for a node shape. Only SPARQL constraints and custom
  // components receive it.
  const Path* path;
  std::vector<Constraint> out;

  const Graph& graph() const { return compiler.graph; }
  const Vocabulary& v() const { return compiler.vocabulary; }

  // active drops values whose triple is deactivated by a reifier; all keeps every object.
  std::vector<TermId> active(TermId predicate) const {
    return active_objects(compiler, node, predicate);
  }
  std::vector<TermId> all(TermId predicate) const { return objects(graph(), node, predicate); }
  void add(auto body) { out.push_back(Constraint{std::move(body)}); }

  // The value may be a single node or an RDF list of kinds. One unknown member fails the whole
  // compilation, not just this constraint.
  std::expected<std::vector<NodeKind>, Error> node_kinds(TermId value) const {
    std::vector<NodeKind> kinds;
    for (TermId member : node_or_list_members(compiler, value)) {
      const Vocabulary& voc = v();
      if (member == voc.sh_IRI) {
        kinds.push_back(NodeKind::Iri);
      } else if (member == voc.sh_BlankNode) {
        kinds.push_back(NodeKind::BlankNode);
      } else if (member == voc.sh_Literal) {
        kinds.push_back(NodeKind::Literal);
      } else if (member == voc.sh_BlankNodeOrIRI) {
        kinds.push_back(NodeKind::BlankNodeOrIri);
      } else if (member == voc.sh_BlankNodeOrLiteral) {
        kinds.push_back(NodeKind::BlankNodeOrLiteral);
      } else if (member == voc.sh_IRIOrLiteral) {
        kinds.push_back(NodeKind::IriOrLiteral);
      } else {
        return std::unexpected(invalid("sh:nodeKind is not a known node kind"));
      }
    }
    return kinds;
  }

  // One count constraint per active value.
  template <typename T>
  std::expected<void, Error> read_counts(TermId predicate, std::string_view name) {
    // Each active value gives its own constraint, so two sh:minCount values give two MinCount
    // constraints. The first unreadable count stops compilation.
    for (TermId value : active(predicate)) {
      std::expected<uint32_t, Error> count = parse_count(compiler.store, value, name);
      if (!count) return std::unexpected(std::move(count.error()));
      add(T{*count});
    }
    return {};
  }

  template <typename T>
  void read_terms(TermId predicate) {
    for (TermId value : active(predicate)) add(T{value});
  }

  template <typename T>
  void read_shapes(TermId predicate) {
    // Each value is registered as a shape, which may queue it on the compiler's worklist.
    for (TermId value : active(predicate)) add(T{shape_id_for(compiler, value)});
  }

  template <typename T>
  std::expected<void, Error> read_paths(std::vector<TermId> values) {
    for (TermId value : values) {
      std::expected<Path, Error> p = parse_path(value, graph(), compiler.store, v(), 0);
      if (!p) return std::unexpected(std::move(p.error()));
      add(T{std::move(*p)});
    }
    return {};
  }

  template <typename T>
  std::expected<void, Error> read_logical(TermId predicate) {
    // This reads all objects, not only active ones, so a reifier's sh:deactivated does not drop an
    // sh:and, sh:or or sh:xone. Each value must be a well-formed list, and its members become
    // shapes.
    for (TermId value : all(predicate)) {
      std::optional<std::vector<TermId>> members = read_list(graph(), value, v());
      if (!members) return std::unexpected(err_logical_not_list());
      std::vector<ShapeId> shapes;
      shapes.reserve(members->size());
      for (TermId member : *members) shapes.push_back(shape_id_for(compiler, member));
      add(T{std::move(shapes)});
    }
    return {};
  }

  template <typename T>
  void read_flag(TermId predicate) {
    if (is_true_flag(compiler, node, predicate)) add(T{});
  }

  std::expected<void, Error> read_patterns() {
    std::vector<TermId> values = active(v().sh_pattern);
    if (values.empty()) return {};
    std::string_view flags;
    // Only the first sh:flags is read, and it is shared by every pattern of the shape. A flags
    // value with no text counts as no flags.
    if (std::optional<TermId> f = first_object(graph(), node, v().sh_flags)) {
      flags = term_text(compiler.store, *f).value_or("");
    }
    for (TermId value : values) {
      std::optional<std::string_view> text = term_text(compiler.store, value);
      if (!text) return std::unexpected(err_pattern_not_string());
      // The shape's node name is computed only if compile_pattern calls the lambda, for its error
      // message.
      auto regex = compile_pattern(*text, flags, [&] {
        return shapes_node_name(graph(), compiler.store, node);
      });
      if (!regex) return std::unexpected(std::move(regex.error()));
      add(constraint::Pattern{std::move(*regex)});
    }
    return {};
  }

  std::expected<void, Error> read_qualified() {
    for (TermId value : active(v().sh_qualifiedValueShape)) {
      constraint::QualifiedValueShape q;
      q.shape = shape_id_for(compiler, value);
      // The counts are read from the first sh:qualifiedMinCount and sh:qualifiedMaxCount of the
      // shape node, so every qualified value shape of this node gets the same bounds. An absent
      // count leaves its slot as QualifiedValueShape sets it.
      for (auto [predicate, name, slot] :
           {std::tuple(v().sh_qualifiedMinCount, "sh:qualifiedMinCount", &q.min_count),
            std::tuple(v().sh_qualifiedMaxCount, "sh:qualifiedMaxCount", &q.max_count)}) {
        std::optional<TermId> first = first_object(graph(), node, predicate);
        if (!first) continue;
        std::expected<uint32_t, Error> count = parse_count(compiler.store, *first, name);
        if (!count) return std::unexpected(std::move(count.error()));
        *slot = *count;
      }
      q.disjoint = is_true_flag(compiler, node, v().sh_qualifiedValueShapesDisjoint);
      // Siblings are collected only for a disjoint qualified shape.
      if (q.disjoint) q.siblings = qualified_siblings(compiler, node);
      add(std::move(q));
    }
    return {};
  }

  void read_closed() {
    std::optional<TermId> value = first_object(graph(), node, v().sh_closed);
    if (!value) return;
    // sh:closed adds a constraint only for sh:ByTypes or a value whose text is "true". An
    // sh:ignoredProperties that is not a well-formed list becomes empty rather than an error.
    bool by_types = *value == v().sh_ByTypes;
    if (!by_types && !text_is_true(compiler.store, value)) return;
    constraint::Closed closed;
    closed.by_types = by_types;
    if (std::optional<TermId> list = first_object(graph(), node, v().sh_ignoredProperties)) {
      closed.ignored_properties = read_list(graph(), *list, v()).value_or(std::vector<TermId>{});
    }
    add(std::move(closed));
  }

  template <typename T>
  std::expected<void, Error> read_member_lists(TermId predicate, Error (*not_a_list)()) {
    for (TermId value : active(predicate)) {
      std::optional<std::vector<TermId>> members = read_list(graph(), value, v());
      // Each list-valued parameter reports its own error through not_a_list.
      if (!members) return std::unexpected(not_a_list());
      add(T{std::move(*members)});
    }
    return {};
  }

  std::expected<void, Error> read_sparql() {
    // Like the logical lists, sh:sparql uses every object, including deactivated ones. Each query
    // is prepared against the shape's path.
    for (TermId value : all(v().sh_sparql)) {
      std::expected<PreparedQuery, Error> query = prepare_sparql(compiler, value, path);
      if (!query) return std::unexpected(std::move(query.error()));
      add(constraint::Sparql{std::move(*query)});
    }
    return {};
  }

  // The order of the steps below fixes the order of the constraints in out, and the first failing
  // step ends the shape's compilation.
  std::expected<void, Error> run() {
    const Vocabulary& voc = v();
    for (TermId value : active(voc.sh_class)) {
      add(constraint::Class{node_or_list_members(compiler, value)});
    }
    for (TermId value : active(voc.sh_datatype)) {
      add(constraint::Datatype{node_or_list_members(compiler, value)});
    }
    for (TermId value : active(voc.sh_nodeKind)) {
      std::expected<std::vector<NodeKind>, Error> kinds = node_kinds(value);
      if (!kinds) return std::unexpected(std::move(kinds.error()));
      add(constraint::NodeKind{std::move(*kinds)});
    }
    std::expected<void, Error> step;
    if (!(step = read_counts<constraint::MinCount>(voc.sh_minCount, "sh:minCount"))) return step;
    if (!(step = read_counts<constraint::MaxCount>(voc.sh_maxCount, "sh:maxCount"))) return step;
    read_terms<constraint::MinExclusive>(voc.sh_minExclusive);
    read_terms<constraint::MinInclusive>(voc.sh_minInclusive);
    read_terms<constraint::MaxExclusive>(voc.sh_maxExclusive);
    read_terms<constraint::MaxInclusive>(voc.sh_maxInclusive);
    if (!(step = read_counts<constraint::MinLength>(voc.sh_minLength, "sh:minLength"))) {
      return step;
    }
    if (!(step = read_counts<constraint::MaxLength>(voc.sh_maxLength, "sh:maxLength"))) {
      return step;
    }
    if (!(step = read_patterns())) return step;
    if (!(step = read_member_lists<constraint::LanguageIn>(voc.sh_languageIn,
                                                           err_language_in_not_list))) {
      return step;
    }
    read_flag<constraint::UniqueLang>(voc.sh_uniqueLang);
    if (!(step = read_paths<constraint::Equals>(all(voc.sh_equals)))) return step;
    if (!(step = read_paths<constraint::Disjoint>(all(voc.sh_disjoint)))) return step;
    if (!(step = read_paths<constraint::LessThan>(all(voc.sh_lessThan)))) return step;
    if (!(step = read_paths<constraint::LessThanOrEquals>(all(voc.sh_lessThanOrEquals)))) {
      return step;
    }
    read_shapes<constraint::Not>(voc.sh_not);
    if (!(step = read_logical<constraint::And>(voc.sh_and))) return step;
    if (!(step = read_logical<constraint::Or>(voc.sh_or))) return step;
    if (!(step = read_logical<constraint::Xone>(voc.sh_xone))) return step;
    read_shapes<constraint::Node>(voc.sh_node);
    read_shapes<constraint::Property>(voc.sh_property);
    if (!(step = read_qualified())) return step;
    read_closed();
    read_terms<constraint::HasValue>(voc.sh_hasValue);
    if (!(step = read_member_lists<constraint::In>(voc.sh_in, err_in_not_list))) return step;
    if (!(step =
              read_counts<constraint::MinListLength>(voc.sh_minListLength, "sh:minListLength"))) {
      return step;
    }
    if (!(step =
              read_counts<constraint::MaxListLength>(voc.sh_maxListLength, "sh:maxListLength"))) {
      return step;
    }
    // sh:reificationRequired is read only when there are active reifier shapes, and it is shared
    // by all of them.
    std::vector<TermId> reifier_shapes = active(voc.sh_reifierShape);
    if (!reifier_shapes.empty()) {
      bool required = is_true_flag(compiler, node, voc.sh_reificationRequired);
      for (TermId value : reifier_shapes) {
        add(constraint::ReifierShape{shape_id_for(compiler, value), required});
      }
    }
    read_shapes<constraint::MemberShape>(voc.sh_memberShape);
    read_flag<constraint::UniqueMembers>(voc.sh_uniqueMembers);
    read_flag<constraint::SingleLine>(voc.sh_singleLine);
    if (!(step = read_paths<constraint::SubsetOf>(active(voc.sh_subsetOf)))) return step;
    read_terms<constraint::RootClass>(voc.sh_rootClass);
    read_shapes<constraint::SomeValue>(voc.sh_someValue);
    // Each value may be one path node or a list of them. All of them are parsed into one
    // UniqueValuesFor.
    for (TermId value : active(voc.sh_uniqueValuesFor)) {
      std::expected<std::vector<Path>, Error> paths =
          parse_paths(compiler, node_or_list_members(compiler, value));
      if (!paths) return std::unexpected(std::move(paths.error()));
      add(constraint::UniqueValuesFor{std::move(*paths)});
    }
    if (!(step = read_sparql())) return step;
    read_terms<constraint::Expression>(voc.sh_expression);
    read_terms<constraint::NodeByExpression>(voc.sh_nodeByExpression);
    // Custom components run last and append to the same out, so they follow every built-in
    // constraint.
    return compile_custom_components(compiler, node, path, out);
  }
};

}  // namespace

std::expected<std::vector<Constraint>, Error> compile_constraints(ShapeCompiler& compiler,
                                                                  TermId node, const Path* path) {
  // The builder starts with an empty out; it is moved out only when every step succeeds.
  Builder builder{compiler, node, path, {}};
  std::expected<void, Error> done = builder.run();
  if (!done) return std::unexpected(std::move(done.error()));
  return std::move(builder.out);
}

// A value is dropped when any reifier of its triple has sh:deactivated set to "true". A triple
// without a triple term in the store has no reifier rows, so its value stays.
std::vector<TermId> active_objects(const ShapeCompiler& compiler, TermId subject,
                                   TermId predicate) {
  std::vector<TermId> out;
  for (const Triple& t : objects_of(compiler.graph, subject, predicate)) {
    bool deactivated = false;
    for (const Triple& r : reifier_rows(compiler, subject, predicate, t.object)) {
      if (text_is_true(compiler.store, first_object(compiler.graph, r.subject,
                                                    compiler.vocabulary.sh_deactivated))) {
        deactivated = true;
        break;
      }
    }
    if (!deactivated) out.push_back(t.object);
  }
  return out;
}

std::vector<TermId> node_or_list_members(const ShapeCompiler& compiler, TermId value) {
  const Vocabulary& v = compiler.vocabulary;
  // Only a blank node with an rdf:first is read as a list. A malformed list, or any other term, is
  // returned as a single value.
  if (term_record(compiler.store, value).is_blank() &&
      first_object(compiler.graph, value, v.rdf_first)) {
    if (std::optional<std::vector<TermId>> members = read_list(compiler.graph, value, v)) {
      return std::move(*members);
    }
  }
  return {value};
}

// Accepts White_Space around the number, one leading '+', and decimal digits up to 4294967295. For
// example, " +42 " gives 42, while "-1", "", "+" and "4.0" fail.
std::expected<uint32_t, Error> parse_count(const TermStore& store, TermId value,
                                           std::string_view parameter) {
  auto fail = [&] {
    return std::unexpected(invalid(rdf::str_cat(parameter, " is not a non-negative integer")));
  };
  std::optional<std::string_view> text = term_text(store, value);
  if (!text) return fail();
  std::string_view digits = trim_white_space(*text);
  // The sign is removed after trimming, so "+ 5" fails on its space.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return fail();
  uint64_t count = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return fail();
    count = count * 10 + static_cast<uint64_t>(c - '0');
    // The check after each digit keeps the uint64_t from overflowing. "4294967296" fails at its
    // last digit, since 429496729 * 10 + 6 exceeds the limit.
    if (count > 0xFFFFFFFFull) return fail();
  }
  return static_cast<uint32_t>(count);
}

bool is_true_flag(const ShapeCompiler& compiler, TermId subject, TermId predicate) {
  return text_is_true(compiler.store, first_object(compiler.graph, subject, predicate));
}

std::expected<std::vector<Path>, Error> parse_paths(const ShapeCompiler& compiler,
                                                    const std::vector<TermId>& nodes) {
  std::vector<Path> paths;
  paths.reserve(nodes.size());
  for (TermId node : nodes) {
    std::expected<Path, Error> p =
        parse_path(node, compiler.graph, compiler.store, compiler.vocabulary, 0);
    if (!p) return std::unexpected(std::move(p.error()));
    paths.push_back(std::move(*p));
  }
  return paths;
}

// For each parent that has node as an sh:property, this collects the qualified value shapes of the
// parent's other sh:property shapes. Each one is registered as a shape, then the list is sorted
// and duplicates removed.
std::vector<ShapeId> qualified_siblings(ShapeCompiler& compiler, TermId node) {
  const Graph& graph = compiler.graph;
  const Vocabulary& v = compiler.vocabulary;
  std::vector<ShapeId> siblings;
  for (const Triple& parent : subjects_of(graph, v.sh_property, node)) {
    for (const Triple& sibling : objects_of(graph, parent.subject, v.sh_property)) {
      if (sibling.object == node) continue;
      for (const Triple& q : objects_of(graph, sibling.object, v.sh_qualifiedValueShape)) {
        siblings.push_back(shape_id_for(compiler, q.object));
      }
    }
  }
  std::sort(siblings.begin(), siblings.end());
  siblings.erase(std::unique(siblings.begin(), siblings.end()), siblings.end());
  return siblings;
}

}  // namespace shacl
