// JSON-LD context processing, term definitions and IRI expansion.
#include "lib/io/jsonld/jsonld_context.h"

#include <array>
#include <bit>

#include "lib/iri/iri.h"
#include "lib/util/str_cat.h"

namespace rdf::io::jsonld {

namespace {

// The list holds "@default", but is_keyword rejects it explicitly, so "@default" has keyword form
// without being a keyword.
constexpr std::array<std::string_view, 24> KEYWORDS = {
    "@base",   "@container", "@context", "@direction", "@graph",     "@id",
    "@import", "@included",  "@index",   "@json",      "@language",  "@list",
    "@nest",   "@none",      "@prefix",  "@propagate", "@protected", "@reverse",
    "@set",    "@type",      "@value",   "@version",   "@vocab",     "@default"};

// A remote context nested deeper than this is a context overflow.
constexpr size_t MAX_REMOTE_CONTEXTS = 32;
// Context processing nested deeper than this (scoped contexts within scoped contexts).
constexpr size_t MAX_CONTEXT_DEPTH = 64;

bool ends_with_gen_delim(std::string_view iri) {
  if (iri.empty()) return false;
  char c = iri.back();
  return c == ':' || c == '/' || c == '?' || c == '#' || c == '[' || c == ']' || c == '@';
}

// "Absolute" here means only that iri::has_scheme finds a scheme; nothing else about the IRI is
// checked.
bool is_absolute_iri(std::string_view s) { return iri::has_scheme(s); }

// The arguments that context processing hands to every term definition it creates.
struct TermScope {
  // The local context object being processed; expansion consults it to define its terms on demand.
  const Json& local;
  // Per term: absent means not started, false means being defined, true means done; meeting false
  // again is a cycle.
  HashMap<std::string, bool>& defined;
  // Base handed to scoped-context validation for resolving remote context references.
  const std::string& base_url;
  // The context-wide @protected default; a term's own @protected overrides it.
  bool is_protected;
  // When true, a protected earlier definition may be replaced with a different one.
  bool override_protected;
  // The chain of remote context IRIs already entered, passed on to scoped-context validation.
  const std::vector<std::string>& remote_contexts;
};

// Declared ahead because IRI expansion and term definition call each other recursively.
Result<void> create_term_definition(ProcessingState& state, Context& active,
                                    const std::string& term, const TermScope& scope);

// IRI expansion during context processing: terms of the local context are defined on demand.
Result<std::optional<std::string>> expand_iri_defining(ProcessingState& state, Context& active,
                                                       const std::string& value,
                                                       bool document_relative, bool vocab,
                                                       const TermScope* scope) {
  // Keywords expand to themselves; other "@letters" strings yield an empty optional rather than an
  // error, so callers can ignore them.
  if (is_keyword(value)) return value;
  if (has_keyword_form(value)) return std::optional<std::string>();
  // A local term not yet finished is defined first so active holds it; one still in progress makes
  // create_term_definition report a cyclic IRI mapping.
  if (scope && scope->local.has(value)) {
    auto it = scope->defined.find(value);
    if (it == scope->defined.end() || !it->second) {
      if (auto r = create_term_definition(state, active, value, *scope); !r) {
        return std::unexpected(r.error());
      }
    }
  }
  // Keyword aliases always expand; other terms only in vocab mode, and a term whose iri is unset
  // then yields an empty optional.
  if (const TermDefinition* def = active.term(value)) {
    if (def->iri && is_keyword(*def->iri)) return def->iri;
    if (vocab) return def->iri;
  }
  // The search starts at 1, so a leading colon never produces an empty prefix.
  size_t colon = value.find(':', 1);
  if (colon != std::string::npos) {
    std::string prefix = value.substr(0, colon);
    std::string_view suffix = std::string_view(value).substr(colon + 1);
    if (prefix == "_" || suffix.starts_with("//")) return value;
    if (scope && scope->local.has(prefix)) {
      auto it = scope->defined.find(prefix);
      if (it == scope->defined.end() || !it->second) {
        if (auto r = create_term_definition(state, active, prefix, *scope); !r) {
          return std::unexpected(r.error());
        }
      }
    }
    const TermDefinition* def = active.term(prefix);
    if (def && def->iri && def->prefix) return str_cat(*def->iri, suffix);
    if (is_absolute_iri(value)) return value;
  }
  if (vocab && active.vocab) return str_cat(*active.vocab, value);
  if (document_relative && active.base) return iri::resolve(*active.base, value);
  return value;
}

// Builds a bit mask from a string or array of container keywords; non-strings, unknown or repeated
// entries and an empty result are all rejected.
Result<uint8_t> parse_container(const Json& value, bool json_ld_10, const std::string& term) {
  auto bad = [&]() { return error("invalid container mapping", str_cat("term \"", term, "\"")); };
  uint8_t mask = 0;
  for (const Json& item : items(value)) {
    if (!item.is_string()) return bad();
    std::string_view k = item.string;
    uint8_t bit = k == "@graph"      ? C_GRAPH
                  : k == "@id"       ? C_ID
                  : k == "@index"    ? C_INDEX
                  : k == "@language" ? C_LANGUAGE
                  : k == "@list"     ? C_LIST
                  : k == "@set"      ? C_SET
                  : k == "@type"     ? C_TYPE
                                     : 0;
    if (bit == 0 || (mask & bit)) return bad();
    mask |= bit;
  }
  if (mask == 0) return bad();
  // JSON-LD 1.0 allows only a single string, and not @graph, @id or @type.
  if (json_ld_10 && (!value.is_string() || (mask & (C_GRAPH | C_ID | C_TYPE)))) return bad();
  int count = std::popcount(mask);
  if (count == 1) return mask;
  // Any single keyword is valid, but @list combines with nothing.
  if (mask & C_LIST) return bad();
  // @set is ignored when judging combinations; @graph may join nothing, @id or @index, so
  // ["@graph","@index","@set"] passes and ["@graph","@id","@index"] fails.
  uint8_t rest = mask & ~C_SET;
  if (rest & C_GRAPH) {
    uint8_t others = rest & ~C_GRAPH;
    if (others == 0 || others == C_ID || others == C_INDEX) return mask;
    return bad();
  }
  // Otherwise only @set plus exactly one other keyword passes, such as ["@language","@set"];
  // ["@id","@index"] fails.
  if ((mask & C_SET) && std::popcount(rest) == 1) return mask;
  return bad();
}

Result<void> create_term_definition(ProcessingState& state, Context& active,
                                    const std::string& term, const TermScope& scope) {
  // A finished term is a no-op; one marked false is being defined further up the recursion, so
  // reaching it again is a cycle.
  auto def_it = scope.defined.find(term);
  if (def_it != scope.defined.end()) {
    if (def_it->second) return {};
    return error("cyclic IRI mapping", str_cat("term \"", term, "\""));
  }
  if (term.empty()) return error("invalid term definition", "the empty term");
  // Marked in progress before any recursive expansion so cycles are caught.
  scope.defined[term] = false;
  // Callers only pass terms present in the local context, so get is non-null; it is copied because
  // the string and null forms are rewritten to objects.
  Json value = *scope.local.get(term);

  // @type may be redefined only by a non-empty object whose members are @container with exactly
  // "@set" and @protected.
  if (term == "@type") {
    if (state.json_ld_10) return error("keyword redefinition", "@type");
    bool ok = value.is_object() && value.size() > 0;
    if (ok) {
      for (const auto& [k, v] : value.object()) {
        if (k == "@container") {
          ok = ok && v.is_string() && v.string == "@set";
        } else if (k != "@protected") {
          ok = false;
        }
      }
    }
    if (!ok) return error("keyword redefinition", "@type may only be given @container @set");
  } else if (is_keyword(term)) {
    return error("keyword redefinition", term);
  } else if (has_keyword_form(term)) {
    scope.defined[term] = true;
    return {};  // reserved for future keywords: ignored
  }

  // The old definition is taken out of active so expansion during this definition cannot use it,
  // and kept for the protected-term comparison.
  std::optional<TermDefinition> previous;
  if (auto it = active.terms.find(term); it != active.terms.end()) {
    previous = std::move(it->second);
    active.terms.erase(it);
  }

  bool simple_term = false;
  // Null becomes {"@id": null}, leaving the IRI unset; a string becomes {"@id": s} and is the only
  // form that may set prefix implicitly.
  if (value.is_null()) {
    value = Json::of_object({{"@id", Json()}});
  } else if (value.is_string()) {
    value = Json::of_object({{"@id", value}});
    simple_term = true;
  } else if (!value.is_object()) {
    return error("invalid term definition", str_cat("term \"", term, "\""));
  }

  TermDefinition def;
  def.is_protected = scope.is_protected;
  if (const Json* p = value.get("@protected")) {
    if (state.json_ld_10) return error("invalid term definition", "@protected");
    if (!p->is_bool()) return error("invalid @protected value", str_cat("term \"", term, "\""));
    def.is_protected = p->boolean;
  }

  // The type is expanded vocab-relatively and must be @id, @json, @none, @vocab or an IRI with a
  // scheme; @json and @none are refused in 1.0.
  if (const Json* t = value.get("@type")) {
    if (!t->is_string()) return error("invalid type mapping", str_cat("term \"", term, "\""));
    auto type = expand_iri_defining(state, active, t->string, false, true, &scope);
    if (!type) return std::unexpected(type.error());
    const std::optional<std::string>& ty = *type;
    if (!ty) return error("invalid type mapping", str_cat("term \"", term, "\""));
    if ((*ty == "@json" || *ty == "@none") && state.json_ld_10) {
      return error("invalid type mapping", *ty);
    }
    if (*ty != "@id" && *ty != "@json" && *ty != "@none" && *ty != "@vocab" &&
        !is_absolute_iri(*ty)) {
      return error("invalid type mapping", str_cat("term \"", term, "\": ", *ty));
    }
    def.type_mapping = *ty;
  }

  // A reverse property may have neither @id nor @nest, must expand to something containing ':',
  // and accepts only null, "@set" or "@index" as container.
  if (const Json* rev = value.get("@reverse")) {
    if (value.has("@id") || value.has("@nest")) {
      return error("invalid reverse property", str_cat("term \"", term, "\""));
    }
    if (!rev->is_string()) return error("invalid IRI mapping", str_cat("term \"", term, "\""));
    if (has_keyword_form(rev->string) && !is_keyword(rev->string)) {
      scope.defined[term] = true;
      return {};
    }
    auto iri = expand_iri_defining(state, active, rev->string, false, true, &scope);
    if (!iri) return std::unexpected(iri.error());
    if (!*iri || (*iri)->find(':') == std::string::npos) {
      return error("invalid IRI mapping", str_cat("term \"", term, "\""));
    }
    def.iri = **iri;
    if (const Json* c = value.get("@container")) {
      if (!c->is_null() && !(c->is_string() && (c->string == "@set" || c->string == "@index"))) {
        return error("invalid reverse property", str_cat("term \"", term, "\""));
      }
    }
    def.reverse = true;
  } else if (const Json* id = value.get("@id"); id && !(id->is_string() && id->string == term)) {
    if (!id->is_null()) {
      if (!id->is_string()) return error("invalid IRI mapping", str_cat("term \"", term, "\""));
      if (!is_keyword(id->string) && has_keyword_form(id->string)) {
        scope.defined[term] = true;
        return {};
      }
      auto iri = expand_iri_defining(state, active, id->string, false, true, &scope);
      if (!iri) return std::unexpected(iri.error());
      // The expansion must be a keyword or contain a colon; @context may not be aliased.
      if (!*iri || (!is_keyword(**iri) && (*iri)->find(':') == std::string::npos)) {
        return error("invalid IRI mapping", str_cat("term \"", term, "\""));
      }
      if (**iri == "@context") return error("invalid keyword alias", term);
      def.iri = **iri;
      size_t colon = term.find(':', 1);
      bool inner_colon = colon != std::string::npos && colon + 1 < term.size();
      if (inner_colon || term.find('/') != std::string::npos) {
        scope.defined[term] = true;
        auto again = expand_iri_defining(state, active, term, false, true, &scope);
        if (!again) return std::unexpected(again.error());
        if (*again != def.iri) {
          return error("invalid IRI mapping",
                       str_cat("term \"", term, "\" expands to another IRI than its @id"));
        }
      }
      // Only a simple string term without ':' or '/' whose IRI ends in a gen-delim or starts with
      // "_:" becomes a prefix.
      if (term.find(':') == std::string::npos && term.find('/') == std::string::npos &&
          simple_term && (ends_with_gen_delim(*def.iri) || def.iri->starts_with("_:"))) {
        def.prefix = true;
      }
    }
  } else if (size_t colon = term.find(':', 1); colon != std::string::npos) {
    std::string prefix = term.substr(0, colon);
    if (scope.local.has(prefix)) {
      if (auto r = create_term_definition(state, active, prefix, scope); !r) return r;
    }
    const TermDefinition* p = active.term(prefix);
    if (p && p->iri) {
      def.iri = str_cat(*p->iri, std::string_view(term).substr(colon + 1));
    } else {
      def.iri = term;
    }
  } else if (term.find('/') != std::string::npos) {
    auto iri = expand_iri_defining(state, active, term, false, true, &scope);
    if (!iri) return std::unexpected(iri.error());
    if (!*iri || !is_absolute_iri(**iri)) {
      return error("invalid IRI mapping", str_cat("term \"", term, "\""));
    }
    def.iri = **iri;
  } else if (term == "@type") {
    def.iri = "@type";
  } else if (active.vocab) {
    def.iri = str_cat(*active.vocab, term);
  } else {
    return error("invalid IRI mapping", str_cat("term \"", term, "\" and no @vocab"));
  }

  // A type map forces the type mapping to default to @id and accepts only @id or @vocab.
  if (const Json* c = value.get("@container")) {
    auto mask = parse_container(*c, state.json_ld_10, term);
    if (!mask) return std::unexpected(mask.error());
    def.container = *mask;
    def.has_container = true;
    if (def.container & C_TYPE) {
      if (!def.type_mapping) def.type_mapping = "@id";
      if (*def.type_mapping != "@id" && *def.type_mapping != "@vocab") {
        return error("invalid type mapping", str_cat("term \"", term, "\""));
      }
    }
  }

  // @index needs an index container and a string that expands to an IRI with a scheme; the
  // unexpanded string is what gets stored.
  if (const Json* ix = value.get("@index")) {
    if (state.json_ld_10 || !(def.container & C_INDEX) || !ix->is_string()) {
      return error("invalid term definition", str_cat("term \"", term, "\": @index"));
    }
    auto iri = expand_iri_defining(state, active, ix->string, false, true, &scope);
    if (!iri) return std::unexpected(iri.error());
    if (!*iri || !is_absolute_iri(**iri)) {
      return error("invalid term definition", str_cat("term \"", term, "\": @index"));
    }
    def.index = ix->string;
  }

  // The scoped context is checked now against a copy of active, with protection overridden and
  // repeated remote contexts skipped; the result is discarded and only the raw JSON and base are
  // kept for later use.
  if (const Json* ctx = value.get("@context")) {
    if (state.json_ld_10) return error("invalid term definition", "@context in a term");
    ContextOptions opts;
    opts.remote_contexts = scope.remote_contexts;
    opts.override_protected = true;
    opts.validate_scoped = false;
    auto checked = process_context(state, std::make_shared<const Context>(active), *ctx,
                                   scope.base_url, std::move(opts));
    if (!checked) {
      // Remote load failures keep their own code; all other errors become "invalid scoped
      // context".
      if (has_code(checked.error(), "loading remote context failed")) {
        return std::unexpected(checked.error());
      }
      return error("invalid scoped context",
                   str_cat("term \"", term, "\": ", checked.error().message()));
    }
    def.context = std::make_shared<const Json>(*ctx);
    def.context_base = scope.base_url;
  }

  // @language and @direction apply only without @type; an explicit null is recorded as
  // has_language or has_direction with no value.
  if (const Json* lang = value.get("@language"); lang && !value.has("@type")) {
    if (!lang->is_null() && !lang->is_string()) {
      return error("invalid language mapping", str_cat("term \"", term, "\""));
    }
    def.has_language = true;
    if (lang->is_string()) def.language = lang->string;
  }

  if (const Json* dir = value.get("@direction"); dir && !value.has("@type")) {
    if (!dir->is_null() && !(dir->is_string() && (dir->string == "ltr" || dir->string == "rtl"))) {
      return error("invalid base direction", str_cat("term \"", term, "\""));
    }
    def.has_direction = true;
    if (dir->is_string()) def.direction = dir->string;
  }

  // @nest must be a string and may name no keyword but "@nest" itself.
  if (const Json* nest = value.get("@nest")) {
    if (state.json_ld_10) return error("invalid term definition", "@nest");
    if (!nest->is_string() || (is_keyword(nest->string) && nest->string != "@nest")) {
      return error("invalid @nest value", str_cat("term \"", term, "\""));
    }
    def.nest = nest->string;
  }

  // An explicit @prefix is refused in 1.0, on terms containing ':' or '/', and as true on a
  // keyword alias.
  if (const Json* pre = value.get("@prefix")) {
    if (state.json_ld_10 || term.find(':') != std::string::npos ||
        term.find('/') != std::string::npos) {
      return error("invalid term definition", str_cat("term \"", term, "\": @prefix"));
    }
    if (!pre->is_bool()) return error("invalid @prefix value", str_cat("term \"", term, "\""));
    def.prefix = pre->boolean;
    if (def.prefix && def.iri && is_keyword(*def.iri)) {
      return error("invalid term definition", str_cat("term \"", term, "\": @prefix"));
    }
  }

  // Any remaining key is refused; this runs after the checks above, so their more specific errors
  // win.
  for (const auto& [k, v] : value.object()) {
    if (k != "@id" && k != "@reverse" && k != "@container" && k != "@context" &&
        k != "@direction" && k != "@index" && k != "@language" && k != "@nest" && k != "@prefix" &&
        k != "@protected" && k != "@type") {
      return error("invalid term definition", str_cat("term \"", term, "\": ", k));
    }
  }

  // A protected earlier term may be redefined only identically, apart from protection, and then
  // the earlier definition is kept, protection included.
  if (!scope.override_protected && previous && previous->is_protected) {
    if (!def.same_except_protected(*previous)) {
      return error("protected term redefinition", str_cat("term \"", term, "\""));
    }
    def = std::move(*previous);
  }
  active.terms.insert_or_assign(term, std::move(def));
  scope.defined[term] = true;
  return {};
}

// Documents are cached by IRI in state.loaded, so each is fetched and parsed once; failures are
// not cached, and parsing refuses nesting beyond 256.
Result<std::shared_ptr<const Json>> load_context_document(ProcessingState& state,
                                                          const std::string& iri) {
  if (auto it = state.loaded.find(iri); it != state.loaded.end()) return it->second;
  if (!state.loader) {
    return error("loading remote context failed",
                 str_cat("<", iri, ">: remote documents are not loaded"));
  }
  auto text = (*state.loader)(iri);
  if (!text)
    return error("loading remote context failed", str_cat("<", iri, ">: ", text.error().message()));
  auto json = parse_json(*text, 256);
  if (!json) {
    return error("loading remote context failed", str_cat("<", iri, ">: ", json.error().message()));
  }
  auto doc = std::make_shared<const Json>(std::move(*json));
  state.loaded.emplace(iri, doc);
  return doc;
}

}  // namespace

// The detail reads "code: detail", or just the code when the detail is empty.
std::unexpected<Error> error(std::string_view code, std::string_view detail) {
  return std::unexpected(
      Error{.detail = detail.empty() ? std::string(code) : str_cat(code, ": ", detail)});
}

// Matches the code as a whole: "context overflow: <x>" matches "context overflow", but "context
// overflowing" would not.
bool has_code(const Error& error, std::string_view code) {
  return error.detail.starts_with(code) &&
         (error.detail.size() == code.size() || error.detail.substr(code.size()).starts_with(": "));
}

// Compares every listed field except is_protected; scoped contexts compare by JSON value, and two
// absent contexts count as equal.
bool TermDefinition::same_except_protected(const TermDefinition& o) const {
  auto same_context = [&]() {
    if (!context || !o.context) return !context && !o.context;
    return *context == *o.context;
  };
  return iri == o.iri && prefix == o.prefix && reverse == o.reverse &&
         type_mapping == o.type_mapping && has_language == o.has_language &&
         language == o.language && has_direction == o.has_direction && direction == o.direction &&
         container == o.container && index == o.index && nest == o.nest && same_context();
}

bool Context::has_protected_terms() const {
  for (const auto& [name, def] : terms)
    if (def.is_protected) return true;
  return false;
}

// Every keyword starts with '@', so other strings are rejected before the scan.
bool is_keyword(std::string_view s) {
  if (s.empty() || s[0] != '@') return false;
  for (std::string_view k : KEYWORDS)
    if (k == s && k != "@default") return true;
  return false;
}

// True for '@' followed by one or more ASCII letters; "@" alone or "@1a" is false.
bool has_keyword_form(std::string_view s) {
  if (s.size() < 2 || s[0] != '@') return false;
  for (char c : s.substr(1))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// With no scope, expand_iri_defining never defines terms, so the const_cast leaves active
// unchanged; an error or a keyword-form value both give nullopt.
std::optional<std::string> expand_iri(const Context& active, const std::string& value,
                                      bool document_relative, bool vocab) {
  ProcessingState unused;
  // Without a local context nothing is defined, so the context is not changed.
  auto r = expand_iri_defining(unused, const_cast<Context&>(active), value, document_relative,
                               vocab, nullptr);
  return r ? *r : std::nullopt;
}

Result<ContextPtr> process_context(ProcessingState& state, const ContextPtr& active,
                                   const Json& local, const std::string& base_url,
                                   ContextOptions options) {
  // The depth counter on state counts nested calls, recursive ones included; the guard below
  // decrements it on every return.
  if (++state.depth > MAX_CONTEXT_DEPTH) {
    --state.depth;
    return error("context overflow", "contexts nested too deeply");
  }
  struct DepthGuard {
    ProcessingState& s;
    ~DepthGuard() { --s.depth; }
  } guard{state};

  // Changes go to a copy, so active is left as it was when processing fails.
  auto result = std::make_shared<Context>(*active);
  if (const Json* p = local.get("@propagate"); p && p->is_bool()) options.propagate = p->boolean;
  // With propagation off, previous records the context to revert to, keeping any one already set.
  if (!options.propagate && !result->previous) result->previous = active;

  for (const Json& item : items(local)) {
    // A null item resets to an empty context keeping only the original base, unless protected
    // terms exist and override is off.
    if (item.is_null()) {
      if (!options.override_protected && result->has_protected_terms()) {
        return error("invalid context nullification", "a context with protected terms");
      }
      auto fresh = std::make_shared<Context>();
      fresh->base =
          active->original_base.empty() ? std::optional<std::string>() : active->original_base;
      fresh->original_base = active->original_base;
      if (!options.propagate) fresh->previous = result;
      result = std::move(fresh);
      continue;
    }
    if (item.is_string()) {
      // A string item names a remote context, resolved against base_url when one is given; it must
      // end up with a scheme.
      std::string iri = base_url.empty() ? item.string : iri::resolve(base_url, item.string);
      if (!is_absolute_iri(iri)) {
        return error("loading remote context failed", str_cat("<", item.string, ">"));
      }
      bool seen = false;
      for (const auto& r : options.remote_contexts) seen = seen || r == iri;
      // Already-entered contexts are skipped only when scoped validation is off, as for
      // term-scoped contexts.
      if (!options.validate_scoped && seen) continue;
      // At most 32 remote contexts may be chained.
      if (options.remote_contexts.size() >= MAX_REMOTE_CONTEXTS) {
        return error("context overflow", str_cat("<", iri, ">"));
      }
      options.remote_contexts.push_back(iri);
      auto doc = load_context_document(state, iri);
      if (!doc) return std::unexpected(doc.error());
      const Json* loaded = (*doc)->get("@context");
      if (!(*doc)->is_object() || !loaded) {
        return error("invalid remote context", str_cat("<", iri, "> has no @context"));
      }
      ContextOptions inner;
      inner.remote_contexts = options.remote_contexts;
      inner.validate_scoped = options.validate_scoped;
      // The remote context is processed with its own IRI as base and default options apart from
      // the inherited chain and validation flag.
      auto r = process_context(state, result, *loaded, iri, std::move(inner));
      if (!r) return r;
      result = std::const_pointer_cast<Context>(*r);
      continue;
    }
    if (!item.is_object()) return error("invalid local context", "not an object");

    // Copied so an @import can merge into it.
    Json context = item;
    // @version must be the number 1.1 and is refused in 1.0 mode.
    if (const Json* v = context.get("@version")) {
      if (!v->is_number() || v->number != 1.1) {
        return error("invalid @version value", "only 1.1 is defined");
      }
      if (state.json_ld_10) return error("processing mode conflict", "@version 1.1");
    }
    if (const Json* imp = context.get("@import")) {
      if (state.json_ld_10) return error("invalid context entry", "@import");
      if (!imp->is_string()) return error("invalid @import value", "not a string");
      std::string iri = base_url.empty() ? imp->string : iri::resolve(base_url, imp->string);
      auto doc = load_context_document(state, iri);
      if (!doc) return std::unexpected(doc.error());
      const Json* imported = (*doc)->get("@context");
      if (!imported || !imported->is_object()) {
        return error("invalid remote context", str_cat("<", iri, "> has no @context object"));
      }
      if (imported->has("@import")) {
        return error("invalid context entry", str_cat("<", iri, "> imports again"));
      }
      // Members of the imported context come first, and the local context's own members override
      // them.
      Json merged = *imported;
      for (const auto& [k, v] : context.object()) merged.set(k, v);
      context = std::move(merged);
    }
    if (const Json* b = context.get("@base"); b && options.remote_contexts.empty()) {
      if (b->is_null()) {
        result->base.reset();
      } else if (b->is_string() && is_absolute_iri(b->string)) {
        result->base = b->string;
      } else if (b->is_string() && result->base && iri::check_iri_reference(b->string)) {
        result->base = iri::resolve(*result->base, b->string);
      } else {
        return error("invalid base IRI", b->is_string() ? b->string : "not a string");
      }
    }
    if (const Json* v = context.get("@vocab")) {
      if (v->is_null()) {
        result->vocab.reset();
      } else if (v->is_string()) {
        auto iri = expand_iri_defining(state, *result, v->string, true, true, nullptr);
        if (!iri) return std::unexpected(iri.error());
        if (!*iri) return error("invalid vocab mapping", v->string);
        result->vocab = **iri;
      } else {
        return error("invalid vocab mapping", "not a string");
      }
    }
    if (const Json* l = context.get("@language")) {
      if (l->is_null()) {
        result->language.reset();
      } else if (l->is_string()) {
        result->language = l->string;
      } else {
        return error("invalid default language", "not a string");
      }
    }
    if (const Json* d = context.get("@direction")) {
      if (state.json_ld_10) return error("invalid context entry", "@direction");
      if (d->is_null()) {
        result->direction.reset();
      } else if (d->is_string() && (d->string == "ltr" || d->string == "rtl")) {
        result->direction = d->string;
      } else {
        return error("invalid base direction", d->is_string() ? d->string : "not a string");
      }
    }
    // Only validated here; its value was already read into options.propagate above.
    if (const Json* p = context.get("@propagate")) {
      if (state.json_ld_10) return error("invalid context entry", "@propagate");
      if (!p->is_bool()) return error("invalid @propagate value", "not a boolean");
    }
    bool is_protected = false;
    if (const Json* p = context.get("@protected")) {
      if (!p->is_bool()) return error("invalid @protected value", "not a boolean");
      is_protected = p->boolean;
    }
    // Fresh for each local context object, so cycles are tracked within one object.
    HashMap<std::string, bool> defined;
    TermScope scope{context,
                    defined,
                    base_url,
                    is_protected,
                    options.override_protected,
                    options.remote_contexts};
    // Every other key, @type included, is handed to create_term_definition in the object's member
    // order.
    for (const auto& [key, value] : context.object()) {
      if (key == "@base" || key == "@direction" || key == "@import" || key == "@language" ||
          key == "@propagate" || key == "@protected" || key == "@version" || key == "@vocab") {
        continue;
      }
      if (auto r = create_term_definition(state, *result, key, scope); !r) {
        return std::unexpected(r.error());
      }
    }
  }
  return ContextPtr(std::move(result));
}

}  // namespace rdf::io::jsonld
