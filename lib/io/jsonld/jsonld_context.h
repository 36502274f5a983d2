// JSON-LD active contexts: term definitions, context processing (with scoped,
// protected and imported contexts) and IRI expansion.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/io/jsonld/json_value.h"
#include "lib/util/error.h"
#include "lib/util/hash_containers.h"

namespace rdf::io::jsonld {

template <typename T>
using Result = std::expected<T, Error>;

// A processing failure: the JSON-LD error code ("invalid IRI mapping", ...) and what was found,
// as "code: detail".
std::unexpected<Error> error(std::string_view code, std::string_view detail);

// Whether a processing failure has the error code `code`.
bool has_code(const Error& error, std::string_view code);

// Loads a remote document by IRI: its JSON text, or why it cannot.
using DocumentLoader = std::function<std::expected<std::string, Error>(std::string_view)>;

// Container mapping flags.
enum Container : uint8_t {
  C_GRAPH = 1,
  C_ID = 2,
  C_INDEX = 4,
  C_LANGUAGE = 8,
  C_LIST = 16,
  C_SET = 32,
  C_TYPE = 64,
};

struct TermDefinition {
  std::optional<std::string> iri;  // absent: the term maps to null
  bool prefix = false;
  bool is_protected = false;
  bool reverse = false;
  std::optional<std::string> type_mapping;
  bool has_language = false;  // a language mapping is given (the value may be null)
  std::optional<std::string> language;
  bool has_direction = false;  // a direction mapping is given (the value may be null)
  std::optional<std::string> direction;
  uint8_t container = 0;
  bool has_container = false;
  std::optional<std::string> index;
  std::optional<std::string> nest;
  std::shared_ptr<const Json> context;  // the scoped context, if any
  std::string context_base;             // the base URL for the scoped context

  bool same_except_protected(const TermDefinition& other) const;
};

// Transparent hashing so that terms are looked up by std::string_view.
struct TermHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
struct TermEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

struct Context;
using ContextPtr = std::shared_ptr<const Context>;

struct Context {
  std::optional<std::string> base;  // null when absent
  std::string original_base;
  std::optional<std::string> vocab;
  std::optional<std::string> language;
  std::optional<std::string> direction;
  HashMap<std::string, TermDefinition, TermHash, TermEq> terms;
  ContextPtr previous;  // set by a non-propagated (type-scoped) context

  const TermDefinition* term(std::string_view name) const {
    auto it = terms.find(name);
    return it == terms.end() ? nullptr : &it->second;
  }
  bool has_protected_terms() const;
};

// Shared state of one document's processing: options and loaded documents.
struct ProcessingState {
  bool json_ld_10 = false;  // processing mode json-ld-1.0
  const DocumentLoader* loader = nullptr;
  std::map<std::string, std::shared_ptr<const Json>, std::less<>> loaded;  // by IRI
  size_t depth = 0;  // recursion of context processing
};

bool is_keyword(std::string_view s);
// "@" followed by one or more ASCII letters.
bool has_keyword_form(std::string_view s);

struct ContextOptions {
  std::vector<std::string> remote_contexts;
  bool override_protected = false;
  bool propagate = true;
  bool validate_scoped = true;
};

// Context processing: applies `local` to `active`.
Result<ContextPtr> process_context(ProcessingState& state, const ContextPtr& active,
                                   const Json& local, const std::string& base_url,
                                   ContextOptions options = {});

// IRI expansion outside context processing. Returns nullopt for null.
std::optional<std::string> expand_iri(const Context& active, const std::string& value,
                                      bool document_relative, bool vocab);

}  // namespace rdf::io::jsonld
