// Node map generation and the conversion of node maps to RDF statements.
#include "lib/io/jsonld/jsonld_to_rdf.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <variant>

#include "lib/iri/iri.h"
#include "lib/term/language_tag.h"
#include "lib/term/vocab.h"
#include "lib/util/hash_containers.h"
#include "lib/util/str_cat.h"

namespace rdf::io::jsonld {

namespace {

using Graph = std::map<std::string, Json>;  // node id -> node object
using NodeMap = std::map<std::string, Graph>;

// Blank node identifiers are recognised only by the "_:" prefix. This holds wherever they appear:
// in @id, in @type values and in property names.
bool is_blank_id(std::string_view s) { return s.starts_with("_:"); }

// Stores every property value in an array. A property that is not yet present gets a one-element
// array. Otherwise the value is appended only when no element already compares equal under Json
// ==, so repeating a value or node reference adds nothing. The scan is linear in the number of
// values already held.
void add_unique(Json& node, const std::string& prop, const Json& value) {
  if (!node.has(prop)) {
    node.set(prop, Json::of_array({value}));
    return;
  }
  Json& values = *node.get_mut(prop);
  for (const Json& v : values.array())
    if (v == value) return;
  values.array_mut().push_back(value);
}

// Precondition: `list` is an object whose "@list" member is an array, as made by build for a list
// object. get_mut is dereferenced without a check.
void push_to_list(Json& list, const Json& value) {
  list.get_mut("@list")->array_mut().push_back(value);
}

// Flattens an expanded document into `map`, keyed by graph name and then by node id. Each node
// object holds "@id", optional "@type" and "@index" arrays, and one array per property of value
// objects, node references and list objects. The builder also owns blank node relabelling, which
// Emitter reuses so that list cells continue the same numbering.
class NodeMapBuilder {
 public:
  NodeMap map;

  // The same document identifier always maps to the same label, so "_:x" used twice names one node
  // in every graph. A nullopt identifier gets a new label on each call. Labels are "_:b" plus a
  // shared counter: the first call gives "_:b0", the next "_:b1".
  std::string blank_id(const std::optional<std::string>& identifier) {
    if (identifier) {
      auto it = ids_.find(*identifier);
      if (it != ids_.end()) return it->second;
    }
    std::string fresh = str_cat("_:b", counter_++);
    if (identifier) ids_.emplace(*identifier, fresh);
    return fresh;
  }

  // Active subject: none, a node id, or a node reference map (reverse properties).
  using Subject = std::variant<std::monostate, std::string, Json>;

  // When `list` is non-null, values and node references are appended to it instead of to the
  // subject's property. The only error raised here is a conflicting @index. A nested error returns
  // at once and leaves `map` partly built.
  Result<void> build(const Json& element, const std::string& graph_name, const Subject& subject,
                     const std::optional<std::string>& prop, Json* list) {
    // Array items are built with the same subject, property and list, so nested arrays all feed
    // one target.
    if (element.is_array()) {
      for (const Json& item : element.array()) {
        if (auto r = build(item, graph_name, subject, prop, list); !r) return r;
      }
      return {};
    }
    // Bare strings, numbers, booleans and null are not node, value or list objects and produce
    // nothing.
    if (!element.is_object()) return {};
    // std::map keeps references to its values valid while it grows.
    Graph& graph = map[graph_name];  // the graph exists even when it stays empty
    // Precondition: `subject` holds a node id. std::get throws otherwise, so every call sits
    // behind a check that rules out the reference-map and empty subjects.
    auto subject_node = [&]() -> Json& { return graph[std::get<std::string>(subject)]; };
    // A value or list with no node and property to hang on (one a graph container wrapped in
    // @graph) is free-floating: it makes no triple.
    bool attached = list || (prop && std::holds_alternative<std::string>(subject));
    if ((element.has("@value") || element.has("@list")) && !attached) return {};
    // The value object is kept whole, with @type, @language and @direction. Emitter::object turns
    // it into a literal later.
    if (element.has("@value")) {
      if (list) {
        push_to_list(*list, element);
      } else {
        add_unique(subject_node(), *prop, element);
      }
      return {};
    }
    if (const Json* items = element.get("@list")) {
      // The list's items are built into this fresh {"@list": []}. An item that is itself a list
      // becomes a list object nested inside it.
      Json result = Json::of_object({{"@list", Json::of_array()}});
      if (auto r = build(*items, graph_name, subject, prop, &result); !r) return r;
      if (list) {
        push_to_list(*list, result);
      } else {
        Json& node = subject_node();
        // Lists bypass add_unique, so two equal lists on one property both stay. Each becomes its
        // own RDF collection.
        if (!node.has(*prop)) node.set(*prop, Json::of_array());
        node.get_mut(*prop)->array_mut().push_back(std::move(result));
      }
      return {};
    }

    // A node object. Its members are read, never changed: the expanded document is shared.
    std::string id;
    if (const Json* given = element.get("@id")) {
      // Every element with a non-string @id gets the same empty id, so all such elements in one
      // graph merge into a single node object.
      id = given->is_string() ? given->string : std::string();
      if (is_blank_id(id)) id = blank_id(id);
    } else {
      // A node object without @id always gets a new blank node. Two such objects are therefore
      // never merged.
      id = blank_id(std::nullopt);
    }
    // std::map::operator[] inserts a null Json the first time an id is seen. The node is then
    // given its @id, so later occurrences of the same id merge their members into this one object.
    Json& node = graph[id];
    if (node.is_null()) node = Json::of_object({{"@id", Json::of_string(id)}});
    // Reverse property: the node that carries @reverse, held as a reference map, is added under
    // `prop` to this node. This node therefore becomes the subject of the triple.
    if (const Json* ref = std::get_if<Json>(&subject)) {
      add_unique(node, *prop, *ref);
    } else if (prop) {
      Json reference = Json::of_object({{"@id", Json::of_string(id)}});
      if (list) {
        push_to_list(*list, reference);
      } else {
        add_unique(subject_node(), *prop, reference);
      }
    }
    if (const Json* types = element.get("@type")) {
      for (const Json& t : items(*types)) {
        // Blank type ids are relabelled with the same mapping as node ids, so a type "_:t" and a
        // node "_:t" stay the same blank node.
        if (t.is_string() && is_blank_id(t.string)) {
          add_unique(node, "@type", Json::of_string(blank_id(t.string)));
        } else {
          add_unique(node, "@type", t);
        }
      }
    }
    if (const Json* index = element.get("@index")) {
      // The same id seen again with an equal @index passes. A different one fails with
      // "conflicting indexes".
      if (const Json* existing = node.get("@index"); existing && !(*existing == *index)) {
        return error("conflicting indexes", id);
      }
      node.set("@index", *index);
    }
    if (const Json* reverse = element.get("@reverse")) {
      Json referenced = Json::of_object({{"@id", Json::of_string(id)}});
      // Each reverse value is built with this node as a reference-map subject. Node values then
      // point property `p` back at this node. Value objects here are dropped, because the subject
      // is not a node id.
      for (const auto& [p, values] : reverse->object()) {
        for (const Json& v : items(values)) {
          if (auto r = build(v, graph_name, Subject(referenced), p, nullptr); !r) return r;
        }
      }
    }
    if (const Json* graph = element.get("@graph")) {
      // Members of @graph go into the graph named by this node's id, with no subject. They are
      // unlinked from this node, and their own nested nodes land in that graph too.
      if (auto r = build(*graph, id, Subject(), std::nullopt, nullptr); !r) return r;
    }
    if (const Json* included = element.get("@included")) {
      // @included nodes join the current graph with no link to this node.
      if (auto r = build(*included, graph_name, Subject(), std::nullopt, nullptr); !r) return r;
    }
    for (const auto& [p, value] : element.object()) {
      if (p == "@id" || p == "@type" || p == "@index" || p == "@reverse" || p == "@graph" ||
          p == "@included") {
        continue;
      }
      std::string property = is_blank_id(p) ? blank_id(p) : p;
      // The property array is created before its values are built. A property whose value is an
      // empty array therefore remains with no values and emits nothing.
      if (!node.has(property)) node.set(property, Json::of_array());
      if (auto r = build(value, graph_name, Subject(id), property, nullptr); !r) return r;
    }
    return {};
  }

 private:
  // Maps document blank identifiers to assigned labels. counter_ numbers both those labels and the
  // unnamed nodes and list cells.
  HashMap<std::string, std::string> ids_;
  uint64_t counter_ = 0;
};

bool well_formed_iri(std::string_view s) { return iri::check_absolute_iri(s).has_value(); }

// Turns an id into a term. "_:b3" becomes blank node b3 and an absolute IRI becomes an IRI.
// Anything else yields nullopt, and the caller then drops the statement.
std::optional<RdfTerm> node_term(std::string_view id) {
  if (is_blank_id(id)) return make_blank(std::string(id.substr(2)));
  if (well_formed_iri(id)) return make_iri(std::string(id));
  return std::nullopt;
}

// Used only for numbers that have no fraction and a magnitude below 1e21, or for values stored as
// integers. Fixed format with precision 0 prints every digit, so 5.0 gives "5". The zero test
// returns "0", so -0.0 never prints as "-0".
std::string canonical_integer(const Json& v) {
  if (v.integral) return std::to_string(v.integer);
  if (v.number == 0) return "0";
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v.number, std::chars_format::fixed, 0);
  return std::string(buf, r.ptr);
}

// Writes statements to the sink, each tagged with the graph last passed to set_graph; a nullopt
// graph means the default graph. object() may emit list triples itself before it returns the term
// that refers to them.
class Emitter {
 public:
  Emitter(StatementSink sink, NodeMapBuilder& ids) : sink_(sink), ids_(ids) {}

  void set_graph(std::optional<RdfTerm> g) { graph_ = std::move(g); }

  void emit(const RdfTerm& s, const RdfTerm& p, const RdfTerm& o) {
    sink_(s, p, o, graph_ ? &*graph_ : nullptr);
  }

  // Object to RDF conversion; list triples are emitted as they are made.
  std::optional<RdfTerm> object(const Json& item) {
    // The list's rdf:first/rdf:rest triples are emitted now, before the statement that uses its
    // head.
    if (const Json* list = item.get("@list")) return list_to_rdf(list->array());
    if (!item.has("@value")) {
      const Json* id = item.get("@id");
      // A node reference without a string @id has no term, and its statement is skipped.
      if (!id || !id->is_string()) return std::nullopt;
      return node_term(id->string);
    }
    const Json& value = *item.get("@value");
    std::optional<std::string> datatype;
    if (const Json* t = item.get("@type"); t && t->is_string()) datatype = t->string;
    // A datatype must be @json or an absolute IRI, and a language must be a well-formed tag.
    // Otherwise the whole value is dropped.
    if (datatype && *datatype != "@json" && !well_formed_iri(*datatype)) return std::nullopt;
    const Json* language = item.get("@language");
    if (language && (!language->is_string() || !is_well_formed_language_tag(language->string))) {
      return std::nullopt;
    }
    std::string lexical;
    if (datatype == "@json") {
      lexical = canonical_json(value);
      datatype = std::string(RDF_JSON);
    } else if (value.is_bool()) {
      lexical = value.boolean ? "true" : "false";
      if (!datatype) datatype = std::string(XSD_BOOLEAN);
    } else if (value.is_number()) {
      // Values stored as integers are never fractional or huge. For stored doubles: 2.5 gives
      // "2.5E0" as xsd:double, 1e21 gives "1.0E21", and 3.0 gives "3" as xsd:integer. With @type
      // xsd:double the same 3.0 gives "3.0E0".
      bool fractional = !value.integral && std::fmod(value.number, 1.0) != 0;
      bool huge = !value.integral && std::fabs(value.number) >= 1e21;
      if (fractional || huge || datatype == XSD_DOUBLE) {
        lexical = canonical_double(value.number);
        if (!datatype) datatype = std::string(XSD_DOUBLE);
      } else {
        lexical = canonical_integer(value);
        if (!datatype) datatype = std::string(XSD_INTEGER);
      }
    } else if (value.is_string()) {
      lexical = value.string;
    } else {
      return std::nullopt;
    }
    // Booleans and numbers always have a datatype by this point. A language therefore applies only
    // to strings without @type, and is ignored on the others.
    if (language && !datatype) {
      const Json* dir = item.get("@direction");
      if (dir && dir->is_string()) {
        // Any @direction other than "rtl" gives Ltr.
        return make_dir_literal(std::move(lexical), language->string,
                                dir->string == "rtl" ? Direction::Rtl : Direction::Ltr);
      }
      return make_lang_literal(std::move(lexical), language->string);
    }
    return make_typed_literal(std::move(lexical), datatype.value_or(std::string()));
  }

  // An empty list is rdf:nil and emits nothing. Otherwise all cells are labelled first, so a list
  // of two with the counter at 4 gets b4 and b5 before any nested list takes a label. The output
  // is then: b4 first x, b4 rest b5, b5 first y, b5 rest nil.
  RdfTerm list_to_rdf(const JsonArray& items) {
    RdfTerm nil = make_iri(std::string(RDF_NIL));
    if (items.empty()) return nil;
    std::vector<RdfTerm> cells;
    for (size_t i = 0; i < items.size(); ++i) {
      cells.push_back(make_blank(ids_.blank_id(std::nullopt).substr(2)));
    }
    RdfTerm first = make_iri(std::string(RDF_FIRST));
    RdfTerm rest = make_iri(std::string(RDF_REST));
    for (size_t i = 0; i < items.size(); ++i) {
      // An item with no term leaves its cell with only rdf:rest, so the list keeps its length.
      if (auto o = object(items[i])) emit(cells[i], first, *o);
      emit(cells[i], rest, i + 1 < cells.size() ? cells[i + 1] : nil);
    }
    return cells[0];
  }

 private:
  StatementSink sink_;
  // Only blank_id is used here. List cells therefore never reuse a label given to a node.
  NodeMapBuilder& ids_;
  std::optional<RdfTerm> graph_;
};

}  // namespace

std::string canonical_double(double d) {
  // The comparison also catches -0.0, which likewise gives "0.0E0".
  if (d == 0) return "0.0E0";
  char buf[64];
  // "%.15E" gives 16 significant digits. Trailing zeros are then trimmed, keeping one digit after
  // the point, and atoi drops the exponent's sign and leading zeros. For example -0.00125 becomes
  // "-1.250000000000000E-03" and then "-1.25E-3".
  std::snprintf(buf, sizeof buf, "%.15E", d);
  std::string_view s(buf);
  size_t e = s.find('E');
  std::string mantissa(s.substr(0, e));
  while (mantissa.size() > 3 && mantissa.back() == '0' && mantissa[mantissa.size() - 2] != '.') {
    mantissa.pop_back();
  }
  int exp = std::atoi(buf + e + 1);
  return str_cat(mantissa, "E", exp);
}

// Emission starts only after the whole document is in the node map, because later nodes can add to
// earlier ones. Graphs and subjects come out in std::map key order, not document order. `builder`
// must outlive `out`, which labels list cells with it.
Result<void> to_rdf(const Json& expanded, StatementSink sink) {
  NodeMapBuilder builder;
  // The default graph exists before building, so an empty document yields an empty default graph
  // and no statements.
  builder.map["@default"];
  if (auto r = builder.build(expanded, "@default", {}, std::nullopt, nullptr); !r) return r;
  Emitter out(sink, builder);
  RdfTerm rdf_type = make_iri(std::string(RDF_TYPE));
  for (const auto& [graph_name, graph] : builder.map) {
    if (graph_name == "@default") {
      out.set_graph(std::nullopt);
    } else {
      auto g = node_term(graph_name);
      // A graph whose name is neither a blank id nor an absolute IRI is skipped with all of its
      // triples.
      if (!g) continue;
      out.set_graph(std::move(g));
    }
    for (const auto& [subject, node] : graph) {
      auto s = node_term(subject);
      if (!s) continue;
      for (const auto& [property, values] : node.object()) {
        if (property == "@type") {
          for (const Json& t : values.array()) {
            if (!t.is_string()) continue;
            if (auto o = node_term(t.string)) out.emit(*s, rdf_type, *o);
          }
          continue;
        }
        // Keywords such as @id and @index, blank-node properties and relative IRIs yield no
        // triple.
        if (is_keyword(property) || is_blank_id(property) || !well_formed_iri(property)) continue;
        RdfTerm p = make_iri(property);
        for (const Json& item : values.array()) {
          if (auto o = out.object(item)) out.emit(*s, p, *o);
        }
      }
    }
  }
  return {};
}

}  // namespace rdf::io::jsonld
