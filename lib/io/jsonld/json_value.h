// Json: a mutable JSON value (the JSON-LD algorithms build and rewrite maps),
// read from text with simdjson, and written in the JSON Canonicalization Scheme.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/util/error.h"

namespace rdf::io::jsonld {

struct Json;
using JsonArray = std::vector<Json>;
// Members in insertion order; keys are unique.
using JsonObject = std::vector<std::pair<std::string, Json>>;

struct Json {
  enum class Kind : uint8_t { Null, Bool, Number, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  bool integral = false;  // a number written as an integer that fits 64 bits
  int64_t integer = 0;    // its value when `integral`
  double number = 0;
  std::string string;
  std::shared_ptr<JsonArray> array_;  // shared until written (copy on write)
  std::shared_ptr<JsonObject> object_;

  Json() = default;
  static Json null() { return Json(); }
  static Json of_bool(bool b);
  static Json of_double(double d);
  static Json of_int(int64_t i);
  static Json of_string(std::string s);
  static Json of_array(JsonArray a = {});
  static Json of_object(JsonObject o = {});

  bool is_null() const { return kind == Kind::Null; }
  bool is_bool() const { return kind == Kind::Bool; }
  bool is_number() const { return kind == Kind::Number; }
  bool is_string() const { return kind == Kind::String; }
  bool is_array() const { return kind == Kind::Array; }
  bool is_object() const { return kind == Kind::Object; }
  bool is_scalar() const { return is_bool() || is_number() || is_string(); }

  const JsonArray& array() const { return *array_; }
  JsonArray& array_mut();
  const JsonObject& object() const { return *object_; }
  JsonObject& object_mut();

  // Object members: nullptr when absent.
  const Json* get(std::string_view key) const;
  Json* get_mut(std::string_view key);
  bool has(std::string_view key) const { return get(key) != nullptr; }
  // Sets (replacing) a member.
  void set(std::string_view key, Json value);
  void erase(std::string_view key);
  size_t size() const;  // members or items; 0 for scalars

  friend bool operator==(const Json& a, const Json& b);
};

// The value itself if an array, otherwise a one-item array holding it.
JsonArray as_array(const Json& value);
// The same, without copying: the items of an array, or the value alone.
std::span<const Json> items(const Json& value);
// The value as an array Json (moved when it already is one).
Json to_array(Json value);

// Parses JSON text. Nesting deeper than `max_depth` is refused.
std::expected<Json, Error> parse_json(std::string_view text, size_t max_depth);

// The canonical JSON text of a value (RFC 8785: sorted keys, ES number form).
std::string canonical_json(const Json& value);

// Appends a JSON string literal: quotes, the two-character escapes, \u00XX for
// other control characters; everything else as it is.
void append_json_string(std::string& out, std::string_view text);

// The ECMAScript text of a double (Number.prototype.toString).
std::string ecmascript_number(double d);

}  // namespace rdf::io::jsonld
