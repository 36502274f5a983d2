// JSON-LD expansion algorithm, value expansion and the add-value helper.
#include "lib/io/jsonld/jsonld_expand.h"

#include <algorithm>
#include <optional>

#include "lib/iri/iri.h"
#include "lib/util/str_cat.h"

namespace rdf::io::jsonld {

namespace {

using OptString = std::optional<std::string>;

// Evaluates `expr` once into `var_result` and, on failure, returns its error from the enclosing
// function; on success `var` is a reference into that stored value. Each use declares two names,
// so one scope can hold only one use per `var`, which is why the `ctx` uses below each sit in
// their own block.
#define JSONLD_TRY(var, expr)                                      \
  auto var##_result = (expr);                                      \
  if (!var##_result) return std::unexpected(var##_result.error()); \
  auto& var = *var##_result

bool is_value_object(const Json& v) { return v.is_object() && v.has("@value"); }
bool is_list_object(const Json& v) { return v.is_object() && v.has("@list"); }
// A graph object is a map with `@graph` whose only other keys are `@id`, `@index` or `@context`; a
// map holding any further key, such as `@type`, is not one.
bool is_graph_object(const Json& v) {
  if (!v.is_object() || !v.has("@graph")) return false;
  for (const auto& [k, x] : v.object())
    if (k != "@graph" && k != "@id" && k != "@index" && k != "@context") return false;
  return true;
}

// Adds `value` to the `key` entry of `object`: always as an array when `as_array`.
void add_value(Json& object, const std::string& key, const Json& value, bool as_array) {
  // With `as_array`, a missing key first gets an empty array, so even a single value ends up as
  // `[value]`. Without it, the first value is stored bare and only a second one turns the entry
  // into an array. Array values are flattened by recursing on each element.
  if (as_array && !object.has(key)) object.set(key, Json::of_array());
  if (value.is_array()) {
    for (const Json& v : value.array()) add_value(object, key, v, as_array);
    return;
  }
  Json* existing = object.get_mut(key);
  if (!existing) {
    object.set(key, value);
    return;
  }
  // A bare existing value is wrapped before appending, so `{"k": 1}` plus `2` becomes `{"k": [1,
  // 2]}`.
  if (!existing->is_array()) *existing = Json::of_array({*existing});
  existing->array_mut().push_back(value);
}

// Runs the recursive expansion of one element under an active context. Contexts are immutable and
// shared (`ContextPtr`), so each scoped or embedded context yields a new pointer local to the
// branch that applied it. A null `Json` result means "drop this element" to the caller.
class Expander {
 public:
  explicit Expander(ProcessingState& state) : state_(state) {}

  Result<Json> expand(ContextPtr active, const OptString& prop, const Json& element,
                      const std::string& base_url, bool from_map, bool inside_list, int depth) {
    // `depth` grows by one for each array, map or nested level, so this bounds recursion over both
    // arrays and maps.
    if (depth > 512) return error("invalid JSON-LD syntax", "nesting too deep");
    if (element.is_null()) return Json();
    const TermDefinition* pdef = prop ? active->term(*prop) : nullptr;
    std::shared_ptr<const Json> scoped = pdef ? pdef->context : nullptr;
    std::string scoped_base = pdef ? pdef->context_base : std::string();
    uint8_t prop_container = pdef ? pdef->container : 0;

    if (element.is_scalar()) {
      // A scalar with no property, or directly under `@graph`, is a free-floating value and is
      // dropped.
      if (!prop || *prop == "@graph") return Json();
      // The property's scoped context is applied before value expansion, so its term definitions
      // and defaults drive the coercion.
      if (scoped) {
        JSONLD_TRY(ctx, process_context(state_, active, *scoped, scoped_base));
        active = ctx;
      }
      return value_expansion(*active, prop, element);
    }

    if (element.is_array()) {
      Json result = Json::of_array();
      for (const Json& item : element.array()) {
        JSONLD_TRY(ex, expand(active, prop, item, base_url, from_map, inside_list, depth + 1));
        // In a list, an inner array becomes its own list object instead of being flattened, so
        // `[[1,2]]` gives `[{"@list":[{"@value":1},{"@value":2}]}]`. Otherwise arrays are spliced
        // into the result and null items vanish.
        if ((inside_list || (prop_container & C_LIST)) && ex.is_array()) {
          ex = Json::of_object({{"@list", ex}});
        }
        if (ex.is_array()) {
          for (const Json& v : ex.array()) result.array_mut().push_back(v);
        } else if (!ex.is_null()) {
          result.array_mut().push_back(std::move(ex));
        }
      }
      return result;
    }

    // A map.
    if (active->previous && !from_map) {
      bool keeps = false;
      bool only_id = element.size() == 1;
      for (const auto& [k, v] : element.object()) {
        OptString e = expand_iri(*active, k, false, true);
        if (e == "@value") keeps = true;
        if (e != "@id") only_id = false;
      }
      if (!keeps && !only_id) active = active->previous;
    }
    // A property-scoped context may redefine protected terms, hence `override_protected`.
    if (scoped) {
      ContextOptions opts;
      opts.override_protected = true;
      JSONLD_TRY(ctx, process_context(state_, active, *scoped, scoped_base, std::move(opts)));
      active = ctx;
    }
    if (const Json* c = element.get("@context")) {
      JSONLD_TRY(ctx, process_context(state_, active, *c, base_url));
      active = ctx;
    }
    // The context before any type-scoped contexts: `@type` values and the terms that carry
    // type-scoped contexts are resolved against it.
    ContextPtr type_scoped = active;

    // Keys are sorted so that, when several keys expand to `@type`, their scoped contexts are
    // applied in a fixed order.
    std::vector<const std::pair<std::string, Json>*> members;
    for (const auto& m : element.object()) members.push_back(&m);
    std::sort(members.begin(), members.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });

    OptString input_type;
    bool seen_type_key = false;
    // Type terms are applied in sorted order, each with `propagate = false` so that nested node
    // objects fall back to the context before it. `input_type` is taken from the first `@type` key
    // only: its last value, expanded under the context that now includes the type-scoped
    // definitions.
    for (const auto* m : members) {
      if (expand_iri(*active, m->first, false, true) != "@type") continue;
      JsonArray values = as_array(m->second);
      std::vector<std::string> terms;
      for (const Json& v : values)
        if (v.is_string()) terms.push_back(v.string);
      std::sort(terms.begin(), terms.end());
      for (const std::string& t : terms) {
        const TermDefinition* def = type_scoped->term(t);
        if (def && def->context) {
          ContextOptions opts;
          opts.propagate = false;
          JSONLD_TRY(ctx, process_context(state_, active, *def->context, def->context_base,
                                          std::move(opts)));
          active = ctx;
        }
      }
      if (!seen_type_key) {
        seen_type_key = true;
        if (!values.empty() && values.back().is_string()) {
          input_type = expand_iri(*active, values.back().string, false, true);
        }
      }
    }

    // `expand_members` fills `result` in place; only its error matters here.
    Json result = Json::of_object();
    JSONLD_TRY(ok, expand_members(active, type_scoped, prop, element, result, input_type, base_url,
                                  depth));
    (void)ok;

    // A value object may carry only these five keys; any other entry, including a regular
    // property, is an error.
    if (const Json* v = result.get("@value")) {
      for (const auto& [k, x] : result.object()) {
        if (k != "@direction" && k != "@index" && k != "@language" && k != "@type" &&
            k != "@value") {
          return error("invalid value object", str_cat("entry ", k));
        }
      }
      if (result.has("@type") && (result.has("@language") || result.has("@direction"))) {
        return error("invalid value object", "@type with @language or @direction");
      }
      const Json* type = result.get("@type");
      // A `@json` literal is kept as it is, even when its `@value` is null or an array.
      if (type && type->is_string() && type->string == "@json") return result;
      // A null `@value`, or an empty array, drops the whole value object.
      if (v->is_null() || (v->is_array() && v->size() == 0)) return Json();
      if (!v->is_string() && result.has("@language")) {
        return error("invalid language-tagged value", "a non-string value with @language");
      }
      // A value's `@type` must be one string that is an absolute IRI.
      if (type && (!type->is_string() || !iri::check_absolute_iri(type->string))) {
        return error("invalid typed value", type->is_string() ? type->string : "not a string");
      }
    } else if (const Json* t = result.get("@type"); t && !t->is_array()) {
      result.set("@type", Json::of_array({*t}));
    } else if (result.has("@set") || result.has("@list")) {
      size_t extra = result.size() - 1;
      if (extra > 1 || (extra == 1 && !result.has("@index"))) {
        return error("invalid set or list object", "entries besides @index");
      }
      if (const Json* s = result.get("@set")) {
        Json set = *s;
        result = std::move(set);
      }
    }
    // A map left with only `@language` carries nothing and is dropped.
    if (result.is_object() && result.size() == 1 && result.has("@language")) return Json();
    // At the top level or directly in `@graph`, empty maps, bare values, lists and maps holding
    // only `@id` are dropped.
    if (!prop || *prop == "@graph") {
      if (result.is_object() &&
          (result.size() == 0 || result.has("@value") || result.has("@list"))) {
        return Json();
      }
      if (result.is_object() && result.size() == 1 && result.has("@id")) return Json();
    }
    return result;
  }

 private:
  // Steps over the members of a map (and, recursively, of its nested maps).
  Result<bool> expand_members(ContextPtr active, const ContextPtr& type_scoped,
                              const OptString& prop, const Json& element, Json& result,
                              const OptString& input_type, const std::string& base_url, int depth) {
    // `@nest` keys are held back and expanded after every direct member, so their members merge
    // into the same `result`.
    std::vector<std::string> nests;
    for (const auto& [key, value] : element.object()) {
      if (key == "@context") continue;
      OptString expanded = expand_iri(*active, key, false, true);
      // Keys that expand to null, or to something with neither a colon nor keyword form, are
      // dropped with their values.
      if (!expanded || (expanded->find(':') == std::string::npos && !is_keyword(*expanded))) {
        continue;
      }
      const std::string& eprop = *expanded;
      if (is_keyword(eprop)) {
        // A reverse property map may hold only properties, no keywords.
        if (prop == "@reverse") return error("invalid reverse property map", eprop);
        // Two keys that expand to the same keyword, such as two aliases of `@id`, collide.
        // `@included` merges, and so does `@type` unless in 1.0 mode.
        if (result.has(eprop) && eprop != "@included" &&
            !(eprop == "@type" && !state_.json_ld_10)) {
          return error("colliding keywords", eprop);
        }
        Json ev;
        if (eprop == "@id") {
          if (!value.is_string()) return error("invalid @id value", "not a string");
          // An @id that expands to null stays, as null: the node is then left out.
          OptString id = expand_iri(*active, value.string, true, false);
          result.set("@id", id ? Json::of_string(*id) : Json());
          continue;
        } else if (eprop == "@type") {
          bool ok = value.is_string();
          if (value.is_array()) {
            ok = true;
            for (const Json& t : value.array()) ok = ok && t.is_string();
          }
          if (!ok) return error("invalid type value", "not a string or array of strings");
          auto expand_type = [&](const std::string& t) {
            OptString e = expand_iri(*type_scoped, t, true, true);
            return e ? Json::of_string(*e) : Json();
          };
          if (value.is_string()) {
            ev = expand_type(value.string);
          } else {
            ev = Json::of_array();
            for (const Json& t : value.array()) {
              Json e = expand_type(t.string);
              if (!e.is_null()) ev.array_mut().push_back(std::move(e));
            }
          }
          if (const Json* existing = result.get("@type")) {
            JsonArray merged = as_array(*existing);
            for (const Json& t : items(ev)) merged.push_back(t);
            ev = Json::of_array(std::move(merged));
          }
        } else if (eprop == "@graph") {
          JSONLD_TRY(
              g, expand(active, std::string("@graph"), value, base_url, false, false, depth + 1));
          ev = to_array(std::move(g));
        } else if (eprop == "@included") {
          // `@included` is ignored in 1.0 mode. Its expansion must be all node objects, and
          // repeated keys append.
          if (state_.json_ld_10) continue;
          JSONLD_TRY(inc, expand(active, std::nullopt, value, base_url, false, false, depth + 1));
          ev = to_array(std::move(inc));
          for (const Json& n : ev.array()) {
            if (!n.is_object() || n.has("@value") || n.has("@list") || n.has("@set")) {
              return error("invalid @included value", "not a node object");
            }
          }
          if (const Json* existing = result.get("@included")) {
            JsonArray merged = as_array(*existing);
            for (const Json& n : ev.array()) merged.push_back(n);
            ev = Json::of_array(std::move(merged));
          }
        } else if (eprop == "@value") {
          // With `input_type` `@json`, any JSON is taken verbatim; otherwise `@value` must be a
          // scalar or null.
          if (input_type == "@json") {
            if (state_.json_ld_10) return error("invalid value object value", "@json");
            ev = value;
          } else if (!value.is_null() && !value.is_scalar()) {
            return error("invalid value object value", "not a scalar");
          } else {
            ev = value;
          }
          // A null `@value` is stored explicitly, bypassing the null check at the end of the
          // chain, so that `expand` later sees it and drops the whole object.
          if (ev.is_null()) {
            result.set("@value", Json());
            continue;
          }
        } else if (eprop == "@language") {
          if (!value.is_string()) return error("invalid language-tagged string", "not a string");
          ev = value;
        } else if (eprop == "@direction") {
          if (state_.json_ld_10) continue;
          // Only "ltr" and "rtl" are accepted; an empty string is not.
          if (!value.is_string() || (value.string != "ltr" && value.string != "rtl")) {
            return error("invalid base direction", value.is_string() ? value.string : "");
          }
          ev = value;
        } else if (eprop == "@index") {
          if (!value.is_string()) return error("invalid @index value", "not a string");
          ev = value;
        } else if (eprop == "@list") {
          // `@list` is expanded with `inside_list` set, so nested arrays become nested lists; at
          // the top level or in `@graph` it is ignored.
          if (!prop || *prop == "@graph") continue;
          JSONLD_TRY(l, expand(active, prop, value, base_url, false, true, depth + 1));
          ev = to_array(std::move(l));
        } else if (eprop == "@set") {
          // The `@set` content is expanded under the same property, and `expand` unwraps the
          // `@set` afterwards.
          JSONLD_TRY(s, expand(active, prop, value, base_url, false, false, depth + 1));
          ev = s;
        } else if (eprop == "@reverse") {
          // The map is expanded as if under property `@reverse`. A `@reverse` inside it flips back
          // to forward properties of this node, and every other property is stored under this
          // node's `@reverse`. Reverse values must be nodes, not value or list objects.
          if (!value.is_object()) return error("invalid @reverse value", "not an object");
          JSONLD_TRY(
              r, expand(active, std::string("@reverse"), value, base_url, false, false, depth + 1));
          if (const Json* twice = r.get("@reverse")) {
            for (const auto& [p, item] : twice->object()) add_value(result, p, item, true);
          }
          bool other = false;
          for (const auto& [p, unused] : r.object()) other = other || p != "@reverse";
          if (other) {
            if (!result.has("@reverse")) result.set("@reverse", Json::of_object());
            for (const auto& [p, values] : r.object()) {
              if (p == "@reverse") continue;
              for (const Json& item : items(values)) {
                if (is_value_object(item) || is_list_object(item)) {
                  return error("invalid reverse property value", p);
                }
                add_value(*result.get_mut("@reverse"), p, item, true);
              }
            }
          }
          continue;
        } else if (eprop == "@nest") {
          // The unexpanded key is kept: it is needed to read the value and the nest term's
          // definition later.
          nests.push_back(key);
          continue;
        } else {
          continue;  // framing keywords and @none carry nothing here
        }
        // Null results, such as a `@type` whose only entry expanded to null, leave the keyword
        // out.
        if (!ev.is_null()) result.set(eprop, std::move(ev));
        continue;
      }

      // The term is looked up by the key as written, not by its expanded IRI. `container` is
      // nonzero only when `def` exists, so the branches below may dereference it.
      const TermDefinition* def = active->term(key);
      uint8_t container = def ? def->container : 0;
      Json ev;
      // A `@json` type mapping wraps the value literally, whatever its JSON shape.
      if (def && def->type_mapping == "@json") {
        ev = Json::of_object({{"@value", value}, {"@type", Json::of_string("@json")}});
      } else if ((container & C_LANGUAGE) && value.is_object()) {
        ev = Json::of_array();
        OptString direction = active->direction;
        if (def->has_direction) direction = def->direction;
        for (const auto& [lang, lv] : value.object()) {
          for (const Json& item : items(lv)) {
            if (item.is_null()) continue;
            if (!item.is_string()) return error("invalid language map value", lang);
            Json v = Json::of_object({{"@value", item}, {"@language", Json::of_string(lang)}});
            if (lang == "@none" || expand_iri(*active, lang, false, true) == "@none") {
              v.erase("@language");
            }
            if (direction) v.set("@direction", Json::of_string(*direction));
            ev.array_mut().push_back(std::move(v));
          }
        }
      } else if ((container & (C_INDEX | C_TYPE | C_ID)) && value.is_object()) {
        ev = Json::of_array();
        std::string index_key = def->index ? *def->index : "@index";
        for (const auto& [index, index_value] : value.object()) {
          ContextPtr map_context = active;
          // For id and type maps the key is resolved in the context before type-scoping. For type
          // maps it also applies the key term's scoped context to the values.
          if (container & (C_ID | C_TYPE)) {
            if (active->previous) map_context = active->previous;
            const TermDefinition* idef = map_context->term(index);
            if ((container & C_TYPE) && idef && idef->context) {
              JSONLD_TRY(ctx,
                         process_context(state_, map_context, *idef->context, idef->context_base));
              map_context = ctx;
            }
          }
          OptString expanded_index = expand_iri(*active, index, false, true);
          // `from_map` is true so that the nested expansion does not revert a type-scoped context
          // a second time.
          JSONLD_TRY(iv, expand(map_context, key, to_array(index_value), base_url, true, false,
                                depth + 1));
          for (Json item : items(iv)) {
            if ((container & C_GRAPH) && !is_graph_object(item)) {
              item = Json::of_object({{"@graph", to_array(std::move(item))}});
            }
            // A property-valued index: the key is expanded as a value of `index_key`'s property
            // and put before that property's existing values on the item. It may not be attached
            // to a value object.
            if ((container & C_INDEX) && index_key != "@index" && expanded_index != "@none") {
              Json re_expanded = value_expansion(*active, index_key, Json::of_string(index));
              OptString eik = expand_iri(*active, index_key, false, true);
              if (!eik) return error("invalid term definition", index_key);
              JsonArray values{re_expanded};
              if (const Json* existing = item.get(*eik)) {
                for (const Json& x : items(*existing)) values.push_back(x);
              }
              item.set(*eik, Json::of_array(std::move(values)));
              if (is_value_object(item)) {
                return error("invalid value object", "a property index on a value");
              }
            } else if ((container & C_INDEX) && !item.has("@index") && expanded_index != "@none") {
              item.set("@index", Json::of_string(index));
            } else if ((container & C_ID) && !item.has("@id") && expanded_index != "@none") {
              OptString id = expand_iri(*active, index, true, false);
              item.set("@id", id ? Json::of_string(*id) : Json());
            } else if ((container & C_TYPE) && expanded_index != "@none") {
              JsonArray types{Json::of_string(expanded_index.value_or(""))};
              if (const Json* existing = item.get("@type")) {
                for (const Json& x : items(*existing)) types.push_back(x);
              }
              item.set("@type", Json::of_array(std::move(types)));
            }
            ev.array_mut().push_back(std::move(item));
          }
        }
      } else {
        // The original key is passed as the property, so the nested call finds the same term
        // definition and its scoped context.
        JSONLD_TRY(x, expand(active, key, value, base_url, false, false, depth + 1));
        ev = std::move(x);
      }
      if (ev.is_null()) continue;
      // A list container wraps the values in one list object unless the expansion already produced
      // one.
      if ((container & C_LIST) && !is_list_object(ev)) {
        ev = Json::of_object({{"@list", to_array(std::move(ev))}});
      }
      // A graph container without id or index wraps each item in its own graph object: two values
      // give two `{"@graph":[...]}` entries.
      if ((container & C_GRAPH) && !(container & (C_ID | C_INDEX))) {
        JsonArray graphs;
        for (const Json& g : items(ev)) {
          graphs.push_back(Json::of_object({{"@graph", to_array(g)}}));
        }
        ev = Json::of_array(std::move(graphs));
      }
      // A reverse term puts its values under `@reverse` under the expanded property IRI; each must
      // be a node.
      if (def && def->reverse) {
        if (!result.has("@reverse")) result.set("@reverse", Json::of_object());
        for (const Json& item : items(ev)) {
          if (is_value_object(item) || is_list_object(item)) {
            return error("invalid reverse property value", eprop);
          }
          add_value(*result.get_mut("@reverse"), eprop, item, true);
        }
      } else {
        add_value(result, eprop, ev, true);
      }
    }

    // Each nested map must not be a value object. It is expanded with the nest term's scoped
    // context, protected terms included, and its members go into this same `result`. The lookup by
    // `nesting_key` cannot fail, since the key came from `element`.
    for (const std::string& nesting_key : nests) {
      for (const Json& nested : items(*element.get(nesting_key))) {
        if (!nested.is_object()) return error("invalid @nest value", nesting_key);
        for (const auto& [k, v] : nested.object()) {
          if (expand_iri(*active, k, false, true) == "@value") {
            return error("invalid @nest value", nesting_key);
          }
        }
        ContextPtr nest_context = active;
        const TermDefinition* ndef = active->term(nesting_key);
        if (ndef && ndef->context) {
          ContextOptions opts;
          opts.override_protected = true;
          JSONLD_TRY(ctx, process_context(state_, active, *ndef->context, ndef->context_base,
                                          std::move(opts)));
          nest_context = ctx;
        }
        JSONLD_TRY(ok, expand_members(nest_context, type_scoped, nesting_key, nested, result,
                                      input_type, base_url, depth + 1));
        (void)ok;
      }
    }
    return true;
  }

  // Strings under an `@id` or `@vocab` type mapping become node references, expanded with or
  // without vocab. Everything else becomes a value object. A non-string under `@id` stays a plain
  // `{"@value":5}`.
  Json value_expansion(const Context& active, const OptString& prop, const Json& value) {
    const TermDefinition* def = prop ? active.term(*prop) : nullptr;
    if (def && def->type_mapping && value.is_string()) {
      if (*def->type_mapping == "@id" || *def->type_mapping == "@vocab") {
        OptString id = expand_iri(active, value.string, true, *def->type_mapping == "@vocab");
        return Json::of_object({{"@id", id ? Json::of_string(*id) : Json()}});
      }
    }
    Json result = Json::of_object({{"@value", value}});
    if (def && def->type_mapping && *def->type_mapping != "@id" && *def->type_mapping != "@vocab" &&
        *def->type_mapping != "@none") {
      result.set("@type", Json::of_string(*def->type_mapping));
    } else if (value.is_string()) {
      // A term's own language or direction, even null, overrides the context default. So a term
      // with a null language yields no `@language` even when the context default is "en".
      OptString language = def && def->has_language ? def->language : active.language;
      OptString direction = def && def->has_direction ? def->direction : active.direction;
      if (language) result.set("@language", Json::of_string(*language));
      if (direction) result.set("@direction", Json::of_string(*direction));
    }
    return result;
  }

  // Shared by every recursive call: mode, loader and the cache of loaded documents.
  ProcessingState& state_;
};

}  // namespace

Result<Json> expand_document(ProcessingState& state, const Json& document,
                             const std::string& base_iri) {
  // The initial context gets a base only for a non-empty IRI; `original_base` is kept either way.
  auto initial = std::make_shared<Context>();
  if (!base_iri.empty()) initial->base = base_iri;
  initial->original_base = base_iri;
  Expander expander(state);
  JSONLD_TRY(result, expander.expand(initial, std::nullopt, document, base_iri, false, false, 0));
  Json out = result;
  // A top-level object holding only `@graph` is unwrapped to its content. A dropped (null)
  // document becomes `[]`, and any other result is wrapped into an array.
  if (out.is_object() && out.size() == 1 && out.has("@graph")) out = *out.get("@graph");
  if (out.is_null()) return Json::of_array();
  return to_array(std::move(out));
}

}  // namespace rdf::io::jsonld
