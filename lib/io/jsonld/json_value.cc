// Json values: construction, member access, parsing with simdjson and the
// canonical (RFC 8785) text form.
#include "lib/io/jsonld/json_value.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"

namespace rdf::io::jsonld {

// Each factory sets the kind and the one payload field it names; the other fields keep their
// defaults.
Json Json::of_bool(bool b) {
  Json j;
  j.kind = Kind::Bool;
  j.boolean = b;
  return j;
}

Json Json::of_double(double d) {
  Json j;
  j.kind = Kind::Number;
  j.number = d;
  return j;
}

// The exact integer is kept beside its double: equality uses the integer when both sides are
// integral, while the canonical text is written from the double.
Json Json::of_int(int64_t i) {
  Json j;
  j.kind = Kind::Number;
  j.integral = true;
  j.integer = i;
  j.number = static_cast<double>(i);
  return j;
}

Json Json::of_string(std::string s) {
  Json j;
  j.kind = Kind::String;
  j.string = std::move(s);
  return j;
}

Json Json::of_array(JsonArray a) {
  Json j;
  j.kind = Kind::Array;
  j.array_ = std::make_shared<JsonArray>(std::move(a));
  return j;
}

Json Json::of_object(JsonObject o) {
  Json j;
  j.kind = Kind::Object;
  j.object_ = std::make_shared<JsonObject>(std::move(o));
  return j;
}

// Arrays and objects are shared between copies of a Json; a mutable access clones the container
// when another Json still holds it, so changes never show through those copies.
JsonArray& Json::array_mut() {
  if (array_.use_count() > 1) array_ = std::make_shared<JsonArray>(*array_);
  return *array_;
}

JsonObject& Json::object_mut() {
  if (object_.use_count() > 1) object_ = std::make_shared<JsonObject>(*object_);
  return *object_;
}

// A linear scan that returns the first member with the key, so a later repeat of a key is hidden;
// non-objects give nullptr.
const Json* Json::get(std::string_view key) const {
  if (kind != Kind::Object) return nullptr;
  for (const auto& [k, v] : *object_)
    if (k == key) return &v;
  return nullptr;
}

// Checking with get first means an absent key never triggers the copy in object_mut.
Json* Json::get_mut(std::string_view key) {
  if (kind != Kind::Object || !get(key)) return nullptr;
  for (auto& [k, v] : object_mut())
    if (k == key) return &v;
  return nullptr;
}

// An existing key is replaced in place, keeping its position; a new key is appended, so members
// stay in insertion order.
void Json::set(std::string_view key, Json value) {
  if (Json* slot = get_mut(key)) {
    *slot = std::move(value);
    return;
  }
  object_mut().emplace_back(std::string(key), std::move(value));
}

// Only the first occurrence is removed, so a repeated key's next occurrence becomes visible;
// find_if cannot miss, since get found the key.
void Json::erase(std::string_view key) {
  if (!get(key)) return;
  auto& o = object_mut();
  o.erase(std::find_if(o.begin(), o.end(), [&](const auto& m) { return m.first == key; }));
}

// Scalars, strings included, have size 0.
size_t Json::size() const {
  if (kind == Kind::Array) return array_->size();
  if (kind == Kind::Object) return object_->size();
  return 0;
}

bool operator==(const Json& a, const Json& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Json::Kind::Null:
      return true;
    case Json::Kind::Bool:
      return a.boolean == b.boolean;
    case Json::Kind::Number:
      // Mixed or non-integral numbers compare as doubles: of_int(1) equals of_double(1.0), and NaN
      // never equals itself.
      if (a.integral && b.integral) return a.integer == b.integer;
      return a.number == b.number;
    case Json::Kind::String:
      return a.string == b.string;
    case Json::Kind::Array:
      return a.array_ == b.array_ || *a.array_ == *b.array_;
    case Json::Kind::Object: {
      // Objects compare without regard to member order: equal sizes, and each key of `a` found in
      // `b` with an equal value.
      if (a.object_ == b.object_) return true;
      if (a.object_->size() != b.object_->size()) return false;
      for (const auto& [k, v] : *a.object_) {
        const Json* other = b.get(k);
        if (!other || !(*other == v)) return false;
      }
      return true;
    }
  }
  return false;
}

// A span over the array's elements, or over the value itself as one element; it borrows from
// `value`, which must outlive it.
std::span<const Json> items(const Json& value) {
  if (value.is_array()) return std::span<const Json>(value.array());
  return std::span<const Json>(&value, 1);
}

Json to_array(Json value) {
  if (value.is_array()) return value;
  return Json::of_array({std::move(value)});
}

JsonArray as_array(const Json& value) {
  if (value.is_array()) return value.array();
  return JsonArray{value};
}

namespace {

// `depth` counts enclosing containers, with the root at 0: with max_depth 2, "[[1]]" converts but
// "[[[1]]]" fails at its innermost array, and max_depth 0 refuses any array or object at all.
std::expected<Json, Error> convert(simdjson::dom::element e, size_t depth, size_t max_depth) {
  using simdjson::dom::element_type;
  switch (e.type()) {
    case element_type::NULL_VALUE:
      return Json();
    case element_type::BOOL:
      return Json::of_bool(bool(e));
    case element_type::INT64:
      return Json::of_int(int64_t(e));
    case element_type::UINT64:
      // Values above the int64 range become non-integral doubles and lose precision beyond 2^53.
      return Json::of_double(static_cast<double>(uint64_t(e)));
    case element_type::DOUBLE:
      return Json::of_double(double(e));
    case element_type::STRING:
      return Json::of_string(std::string(std::string_view(e)));
    case element_type::ARRAY: {
      if (depth >= max_depth)
        return std::unexpected(Error{.detail = str_cat("nesting deeper than ", max_depth)});
      JsonArray items;
      for (simdjson::dom::element item : simdjson::dom::array(e)) {
        auto v = convert(item, depth + 1, max_depth);
        if (!v) return v;
        items.push_back(std::move(*v));
      }
      return Json::of_array(std::move(items));
    }
    case element_type::OBJECT: {
      if (depth >= max_depth)
        return std::unexpected(Error{.detail = str_cat("nesting deeper than ", max_depth)});
      Json obj = Json::of_object();
      for (auto field : simdjson::dom::object(e)) {
        auto v = convert(field.value, depth + 1, max_depth);
        if (!v) return v;
        // A repeated key is kept; lookups see its first occurrence.
        obj.object_->emplace_back(std::string(std::string_view(field.key)), std::move(*v));
      }
      return obj;
    }
  }
  return Json();
}

// The UTF-16 code units of UTF-8 text, for the canonical key order.
std::u16string utf16(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    size_t length;
    // A byte sequence that does not decode stands as U+FFFD, so such keys still get a sort
    // position.
    int32_t decoded = utf8::decode(s, i, length);
    i += length;
    char32_t c = decoded < 0 ? 0xFFFD : static_cast<char32_t>(decoded);
    // Code points above U+FFFF become surrogate pairs: U+1F600 minus 0x10000 is 0xF600, giving
    // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

void write_canonical(std::string& out, const Json& v) {
  switch (v.kind) {
    case Json::Kind::Null:
      out += "null";
      return;
    case Json::Kind::Bool:
      out += v.boolean ? "true" : "false";
      return;
    case Json::Kind::Number:
      // Integral numbers are written from their double as well.
      out += ecmascript_number(v.number);
      return;
    case Json::Kind::String:
      append_json_string(out, v.string);
      return;
    case Json::Kind::Array: {
      out += '[';
      bool first = true;
      for (const Json& item : v.array()) {
        if (!first) out += ',';
        first = false;
        write_canonical(out, item);
      }
      out += ']';
      return;
    }
    case Json::Kind::Object: {
      // Keys sort by UTF-16 code units, not UTF-8 bytes; the two differ above U+FFFF, where
      // U+1F600 (0xD83D) sorts before U+FF01 although its UTF-8 lead byte is larger. Pointers to
      // the members avoid copying their values.
      std::vector<std::pair<std::u16string, const std::pair<std::string, Json>*>> members;
      for (const auto& m : v.object()) members.emplace_back(utf16(m.first), &m);
      std::sort(members.begin(), members.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      out += '{';
      bool first = true;
      for (const auto& [key16, m] : members) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, m->first);
        out += ':';
        write_canonical(out, m->second);
      }
      out += '}';
      return;
    }
  }
}

}  // namespace

std::expected<Json, Error> parse_json(std::string_view text, size_t max_depth) {
  simdjson::dom::parser parser;
  // simdjson reads from padded input, so the text is copied into a padded buffer.
  simdjson::padded_string padded(text);
  // simdjson reports a failed allocation as an empty copy or an error code: running out of
  // memory is not a syntax error.
  if (padded.data() == nullptr && !text.empty()) throw std::bad_alloc();
  simdjson::dom::element root;
  // Any other simdjson error becomes an Error carrying simdjson's own message.
  if (auto err = parser.parse(padded).get(root); err) {
    if (err == simdjson::MEMALLOC) throw std::bad_alloc();
    return std::unexpected(Error{.detail = simdjson::error_message(err)});
  }
  return convert(root, 0, max_depth);
}

void append_json_string(std::string& out, std::string_view s) {
  out += '"';
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          static constexpr char HEX[] = "0123456789abcdef";
          out += "\\u00";
          out += HEX[c >> 4];
          out += HEX[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

std::string canonical_json(const Json& value) {
  std::string out;
  write_canonical(out, value);
  return out;
}

// to_chars in scientific form without a precision gives the shortest digits that read back to the
// same double; they are then laid out by the decimal exponent n. For 1234.5, "1.2345e+03" gives
// digits 12345, k 5, n 4 and the output "1234.5"; 100 gives "1" with two zeros; 0.000001 (n -5)
// gives "0.000001"; 1e-7 (n -6) and 1e21 (n 22) fall to the exponent form "1e-7" and "1e+21".
std::string ecmascript_number(double d) {
  // Negative zero also gives "0".
  if (d == 0) return "0";
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exp = 0;
  // from_chars does not take a leading '+', so it is skipped; a '-' is read as the sign of the
  // exponent.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
  int k = static_cast<int>(digits.size());
  int n = exp + 1;
  std::string out = d < 0 ? "-" : "";
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, static_cast<size_t>(n));
    out += '.';
    out += digits.substr(static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-n), '0');
    out += digits;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += n - 1 >= 0 ? '+' : '-';
    out += std::to_string(std::abs(n - 1));
  }
  return out;
}

}  // namespace rdf::io::jsonld
