// IRI validation by the RFC 3987 grammar and reference resolution by RFC 3986 section 5.2.
#include "lib/iri/iri.h"

#include <array>
#include <cstdint>

#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"

namespace rdf::iri {
namespace {

// ASCII classes, as bit flags per byte.
enum : uint8_t {
  ALPHA = 1,
  DIGIT = 2,
  UNRESERVED = 4,  // ALPHA DIGIT - . _ ~
  SUB_DELIM = 8,   // ! $ & ' ( ) * + , ; =
  HEX = 16,
  SCHEME = 32,  // ALPHA DIGIT + - .
};

// Built at compile time. Bytes 0x80 and up stay 0, so every non-ASCII byte fails each class test
// here and has to be checked as UTF-8 instead.
constexpr std::array<uint8_t, 256> make_classes() {
  std::array<uint8_t, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= ALPHA | UNRESERVED | SCHEME;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= ALPHA | UNRESERVED | SCHEME;
  for (int c = '0'; c <= '9'; ++c) t[c] |= DIGIT | UNRESERVED | SCHEME | HEX;
  for (int c = 'a'; c <= 'f'; ++c) t[c] |= HEX;
  for (int c = 'A'; c <= 'F'; ++c) t[c] |= HEX;
  for (char c : std::string_view("-._~")) t[static_cast<unsigned char>(c)] |= UNRESERVED;
  for (char c : std::string_view("!$&'()*+,;=")) t[static_cast<unsigned char>(c)] |= SUB_DELIM;
  for (char c : std::string_view("+-.")) t[static_cast<unsigned char>(c)] |= SCHEME;
  return t;
}

constexpr std::array<uint8_t, 256> CLASSES = make_classes();

bool is(char c, uint8_t cls) { return CLASSES[static_cast<unsigned char>(c)] & cls; }

// The ucschar ranges. Above 0xFFFF the last two code points of each plane are refused, so 0x1FFFD
// passes and 0x1FFFE fails, and the first 4096 code points of plane 14 are excluded.
bool is_ucschar(int32_t cp) {
  if (cp >= 0xA0 && cp <= 0xD7FF) return true;
  if (cp >= 0xF900 && cp <= 0xFDCF) return true;
  if (cp >= 0xFDF0 && cp <= 0xFFEF) return true;
  if (cp >= 0x10000 && cp <= 0xEFFFD) {
    if (cp >= 0xE0000 && cp < 0xE1000) return false;
    return (cp & 0xFFFF) <= 0xFFFD;
  }
  return false;
}

bool is_iprivate(int32_t cp) {
  return (cp >= 0xE000 && cp <= 0xF8FF) || (cp >= 0xF0000 && cp <= 0xFFFFD) ||
         (cp >= 0x100000 && cp <= 0x10FFFD);
}

// Which characters a component admits besides iunreserved and pct-encoded. The
// ASCII ones share their bits with BYTE_CLASS below.
enum Allow : uint8_t {
  // Bit 1 is left to B_UNRESERVED and bit 64 to B_HASH, so an allow mask and a stop mask can both
  // be tested against the same BYTE_CLASS entry.
  A_SUB = 2,        // sub-delims
  A_COLON = 4,      // ':'
  A_AT = 8,         // '@'
  A_SLASH = 16,     // '/'
  A_QUESTION = 32,  // '?'
  A_PRIVATE = 128,  // iprivate
};

// Per byte: B_UNRESERVED, or the one Allow bit of a delimiter, or B_HASH.
constexpr uint8_t B_UNRESERVED = 1;
constexpr uint8_t B_HASH = 64;

// Each ASCII byte gets at most one bit. '%', non-ASCII bytes and bytes in no class get 0, which
// sends run() to one(). '#' has no Allow bit, so it can only stop a run.
constexpr std::array<uint8_t, 256> make_byte_class() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 128; ++c) {
    if (CLASSES[c] & UNRESERVED) t[c] = B_UNRESERVED;
    if (CLASSES[c] & SUB_DELIM) t[c] = A_SUB;
  }
  t[':'] = A_COLON;
  t['@'] = A_AT;
  t['/'] = A_SLASH;
  t['?'] = A_QUESTION;
  t['#'] = B_HASH;
  return t;
}
constexpr std::array<uint8_t, 256> BYTE_CLASS = make_byte_class();

// Component masks: what each part of the grammar admits beyond iunreserved and pct-encoded. Only
// QUERY admits iprivate.
constexpr uint8_t USERINFO = A_SUB | A_COLON;
constexpr uint8_t REG_NAME = A_SUB;
constexpr uint8_t PATH = A_SUB | A_COLON | A_AT | A_SLASH;
constexpr uint8_t PATH_NO_COLON = A_SUB | A_AT | A_SLASH;
constexpr uint8_t QUERY = A_SUB | A_COLON | A_AT | A_SLASH | A_QUESTION | A_PRIVATE;
constexpr uint8_t FRAGMENT = A_SUB | A_COLON | A_AT | A_SLASH | A_QUESTION;

// Recursive-descent checker over one IRI reference.
class Checker {
 public:
  explicit Checker(std::string_view text) : s_(text) {}

  std::expected<void, Error> absolute() {
    if (!has_scheme(s_)) return fail_msg("no scheme");
    // has_scheme has already accepted the scheme, so the first ':' is the one that ends it, and
    // checking resumes just after it.
    pos_ = s_.find(':') + 1;
    if (!hier_part(false)) return error();
    return rest();
  }

  std::expected<void, Error> reference() {
    // A reference whose start reads as a scheme is checked as an absolute IRI, so "a:b" is
    // absolute while "./a:b" is a relative path.
    if (has_scheme(s_)) return absolute();
    if (!hier_part(true)) return error();
    return rest();
  }

 private:
  std::expected<void, Error> rest() {
    if (pos_ < s_.size() && s_[pos_] == '?') {
      ++pos_;
      if (!run(QUERY, B_HASH)) return error();
    }
    if (pos_ < s_.size() && s_[pos_] == '#') {
      ++pos_;
      if (!run(FRAGMENT, 0)) return error();
    }
    if (pos_ < s_.size()) {
      fail_at(pos_);
      return error();
    }
    return {};
  }

  // "//" iauthority ipath-abempty / path forms. In a relative reference the
  // first segment of a path that does not start with '/' holds no ':'.
  bool hier_part(bool relative) {
    // The authority stops at the first '/', '?' or '#'. So what run(PATH) reads after it is empty
    // or starts with '/'.
    if (s_.substr(pos_, 2) == "//") {
      pos_ += 2;
      if (!authority()) return false;
    } else if (relative && (pos_ >= s_.size() || s_[pos_] != '/')) {
      // In the first segment ':' is neither allowed nor a stop, so "1a:b" (not a scheme, since it
      // starts with a digit) is refused at the colon, position 2.
      if (!run(PATH_NO_COLON & ~A_SLASH, A_SLASH | A_QUESTION | B_HASH)) return false;
    }
    return run(PATH, A_QUESTION | B_HASH);
  }

  bool authority() {
    // The authority ends at the first '/', '?' or '#'; a '@' in it ends the userinfo.
    size_t end = pos_;
    size_t at = std::string_view::npos;
    while (end < s_.size()) {
      uint8_t cls = BYTE_CLASS[static_cast<unsigned char>(s_[end])];
      if (cls & (A_SLASH | A_QUESTION | B_HASH)) break;
      if ((cls & A_AT) && at == std::string_view::npos) at = end;
      ++end;
    }
    if (at != std::string_view::npos) {
      // Userinfo is checked up to the first '@'. A second '@' is left to the host check, which
      // does not admit it.
      if (!run_until(USERINFO, at)) return false;
      pos_ = at + 1;
    }
    if (pos_ < end && s_[pos_] == '[') {
      // The ']' is looked for only inside the authority, so one past the first '/' does not close
      // the literal.
      size_t close = s_.substr(0, end).find(']', pos_);
      if (close == std::string_view::npos) return fail_msg_b("unterminated IP literal");
      if (!ip_literal(s_.substr(pos_ + 1, close - pos_ - 1))) return false;
      pos_ = close + 1;
    } else {
      if (!run(REG_NAME, A_COLON | A_SLASH | A_QUESTION | B_HASH)) return false;
    }
    if (pos_ < end && s_[pos_] == ':') {
      ++pos_;
      while (pos_ < end && is(s_[pos_], DIGIT)) ++pos_;
    }
    // Anything left before the authority's end, such as a letter in the port, is refused at its
    // own position.
    if (pos_ < end) return fail_at(pos_);
    return true;
  }

  bool ip_literal(std::string_view body) {
    // IPvFuture needs 'v', at least one hex digit, '.', then at least one unreserved, sub-delim or
    // ':'. So "v1.x" passes, while "v.x" and "v1." fail.
    if (!body.empty() && (body[0] == 'v' || body[0] == 'V')) {
      size_t i = 1;
      while (i < body.size() && is(body[i], HEX)) ++i;
      bool ok = i > 1 && i < body.size() && body[i] == '.' && i + 1 < body.size();
      for (size_t k = i + 1; ok && k < body.size(); ++k) {
        ok = is(body[k], UNRESERVED | SUB_DELIM) || body[k] == ':';
      }
      return ok || fail_msg_b(str_cat("invalid IPvFuture address [", body, "]"));
    }
    return ipv6(body) || fail_msg_b(str_cat("invalid IPv6 address [", body, "]"));
  }

  static bool ipv4(std::string_view t) {
    int parts = 0;
    size_t i = 0;
    while (true) {
      size_t start = i;
      int value = 0;
      while (i < t.size() && is(t[i], DIGIT)) value = value * 10 + (t[i++] - '0');
      size_t len = i - start;
      if (len == 0 || len > 3 || value > 255 || (len > 1 && t[start] == '0')) return false;
      if (++parts == 4) return i == t.size();
      if (i >= t.size() || t[i] != '.') return false;
      ++i;
    }
  }

  // Counts 16-bit groups. "::" may appear once and stands for at least one group, hence at most 7
  // written groups with it and exactly 8 without.
  static bool ipv6(std::string_view t) {
    int groups = 0;
    bool elided = false;
    size_t i = 0;
    if (t.substr(0, 2) == "::") {
      elided = true;
      i = 2;
      if (i == t.size()) return true;
    }
    while (i < t.size()) {
      size_t start = i;
      while (i < t.size() && i - start < 5 && is(t[i], HEX)) ++i;
      if (i < t.size() && t[i] == '.') {
        // Trailing IPv4 takes two groups.
        if (!ipv4(t.substr(start))) return false;
        groups += 2;
        i = t.size();
        break;
      }
      if (i == start || i - start > 4) return false;
      ++groups;
      if (i == t.size()) break;
      if (t[i] != ':') return false;
      ++i;
      // A second ':' right after a group is the elision. A second elision is refused, and a
      // trailing "::" ends the address.
      if (i < t.size() && t[i] == ':') {
        if (elided) return false;
        elided = true;
        ++i;
        if (i == t.size()) break;
      } else if (i == t.size()) {
        // A single trailing ':' leaves a group missing, so "1:2:" fails.
        return false;
      }
    }
    return elided ? groups <= 7 : groups == 8;
  }

  // Consumes characters allowed by `allow` until a byte whose class is in `stops`
  // or the end. Plain ASCII takes one table look-up per byte.
  bool run(uint8_t allow, uint8_t stops) {
    // Stops are tested before the allow mask, so a stop byte is never consumed. Unreserved bytes
    // and allowed delimiters take one look-up each. '%', non-ASCII and refused ASCII bytes go to
    // one().
    const uint8_t plain = allow | B_UNRESERVED;
    while (pos_ < s_.size()) {
      uint8_t cls = BYTE_CLASS[static_cast<unsigned char>(s_[pos_])];
      if (cls & stops) return true;
      if (cls & plain) {
        ++pos_;
        continue;
      }
      if (!one(allow)) return false;
    }
    return true;
  }

  // Like run() without stops: every byte before `end` must pass one(). It is used for userinfo,
  // whose end is already known.
  bool run_until(uint8_t allow, size_t end) {
    while (pos_ < end) {
      if (!one(allow)) return false;
    }
    return true;
  }

  bool one(uint8_t allow) {
    char c = s_[pos_];
    auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      bool ok = is(c, UNRESERVED) || ((allow & A_SUB) && is(c, SUB_DELIM)) ||
                ((allow & A_COLON) && c == ':') || ((allow & A_AT) && c == '@') ||
                ((allow & A_SLASH) && c == '/') || ((allow & A_QUESTION) && c == '?');
      if (ok) {
        ++pos_;
        return true;
      }
      if (c == '%') {
        // A '%' needs two hex digits after it. "%zz", or a '%' too close to the end, is refused at
        // the '%''s character position.
        if (pos_ + 2 < s_.size() && is(s_[pos_ + 1], HEX) && is(s_[pos_ + 2], HEX)) {
          pos_ += 3;
          return true;
        }
        return fail_msg_b(str_cat("invalid percent-encoding at ", char_index(pos_)));
      }
      return fail_at(pos_);
    }
    size_t length;
    // A negative code point means invalid UTF-8. The whole sequence is consumed only for a
    // ucschar, or for an iprivate where the mask admits it.
    int32_t cp = utf8::decode(s_, pos_, length);
    if (cp >= 0 && (is_ucschar(cp) || ((allow & A_PRIVATE) && is_iprivate(cp)))) {
      pos_ += length;
      return true;
    }
    return fail_at(pos_);
  }

  // Positions in messages count characters, not bytes. In "é x" the space is at 1, though it is at
  // byte 2.
  size_t char_index(size_t byte_pos) const { return utf8::count_chars(s_.substr(0, byte_pos)); }

  // Returns false so that callers can return it directly. A control character is shown by its
  // code, as in "U+000A"; any other character is quoted as written.
  bool fail_at(size_t p) {
    size_t length;
    int32_t cp = utf8::decode(s_, p, length);
    if (cp < 0) {
      message_ = str_cat("invalid UTF-8 at ", char_index(p));
    } else if (cp < 0x20 || cp == 0x7F) {
      char hex[8];
      static constexpr char DIGITS[] = "0123456789ABCDEF";
      hex[0] = DIGITS[(cp >> 4) & 15];
      hex[1] = DIGITS[cp & 15];
      message_ = str_cat("invalid character U+00", std::string_view(hex, 2), " at ", char_index(p));
    } else {
      message_ = str_cat("invalid character '", s_.substr(p, length), "' at ", char_index(p));
    }
    return false;
  }

  bool fail_msg_b(std::string m) {
    message_ = std::move(m);
    return false;
  }

  std::expected<void, Error> fail_msg(std::string m) {
    message_ = std::move(m);
    return error();
  }

  std::expected<void, Error> error() { return std::unexpected(Error{.detail = message_}); }

  std::string_view s_;
  size_t pos_ = 0;
  std::string message_;
};

// The five components of a reference (RFC 3986 appendix B), without validation.
struct Parts {
  std::string_view scheme;
  std::string_view authority;
  std::string_view path;
  std::string_view query;
  std::string_view fragment;
  bool has_scheme = false;
  bool has_authority = false;
  bool has_query = false;
  bool has_fragment = false;
};

// Splits at the first delimiters without checking any byte. The has_ flags keep an empty part
// apart from an absent one: "x?" has an empty query, while "x" has none.
Parts split(std::string_view s) {
  Parts p;
  size_t i = 0;
  if (has_scheme(s)) {
    i = s.find(':');
    p.scheme = s.substr(0, i);
    p.has_scheme = true;
    ++i;
  }
  if (s.substr(i, 2) == "//") {
    size_t end = s.find_first_of("/?#", i + 2);
    if (end == std::string_view::npos) end = s.size();
    p.authority = s.substr(i + 2, end - i - 2);
    p.has_authority = true;
    i = end;
  }
  size_t end = s.find_first_of("?#", i);
  if (end == std::string_view::npos) end = s.size();
  p.path = s.substr(i, end - i);
  i = end;
  if (i < s.size() && s[i] == '?') {
    end = s.find('#', i);
    if (end == std::string_view::npos) end = s.size();
    p.query = s.substr(i + 1, end - i - 1);
    p.has_query = true;
    i = end;
  }
  if (i < s.size() && s[i] == '#') {
    p.fragment = s.substr(i + 1);
    p.has_fragment = true;
  }
  return p;
}

// remove_dot_segments (RFC 3986 section 5.2.4) of `in`, appended to `out`.
void remove_dot_segments(std::string_view in, std::string& out) {
  // Only the part of `out` from `base` on is the path being built, so the scheme and authority
  // already in `out` are never cut by "..".
  const size_t base = out.size();
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      // "/.." drops the last segment written, with its '/', but never below `base`. "/a/b/../c"
      // gives "/a", then "/a/b", then "/a", then "/a/c".
      size_t last = out.rfind('/');
      out.resize(last == std::string::npos || last < base ? base : last);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      size_t next = in.find('/', 1);
      if (next == std::string_view::npos) next = in.size();
      out.append(in.substr(0, next));
      in.remove_prefix(next);
    }
  }
}

// True when a whole segment is "." or "..": "a/./b" and ".." match, "a/.b" and "..x" do not. It
// lets resolution copy a path that has nothing to remove.
bool has_dot_segment(std::string_view path) {
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '.' && (i == 0 || path[i - 1] == '/')) {
      size_t j = i + 1;
      if (j < path.size() && path[j] == '.') ++j;
      if (j == path.size() || path[j] == '/') return true;
    }
  }
  return false;
}

void append_dot_free(std::string_view path, std::string& out) {
  if (has_dot_segment(path)) {
    remove_dot_segments(path, out);
  } else {
    out.append(path);
  }
}

}  // namespace

std::expected<void, Error> check_absolute_iri(std::string_view text) {
  return Checker(text).absolute();
}

std::expected<void, Error> check_iri_reference(std::string_view text) {
  return Checker(text).reference();
}

// A letter, then letters, digits, '+', '-' or '.', ended by ':'. "urn:x" has a scheme; "1a:x",
// "a/b:c" and "abc" do not.
bool has_scheme(std::string_view text) {
  if (text.empty() || !is(text[0], ALPHA)) return false;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == ':') return true;
    if (!is(text[i], SCHEME)) return false;
  }
  return false;
}

void resolve_into(std::string_view base, std::string_view reference, std::string& out) {
  out.clear();
  Parts r = split(reference);
  if (r.has_scheme) {
    // Fast path: an absolute reference without dot segments is its own result.
    if (!has_dot_segment(r.path)) {
      out.assign(reference);
      return;
    }
    out.append(r.scheme).push_back(':');
    if (r.has_authority) out.append("//").append(r.authority);
    remove_dot_segments(r.path, out);
  } else {
    Parts b = split(base);
    out.append(b.scheme).push_back(':');
    if (r.has_authority) {
      out.append("//").append(r.authority);
      append_dot_free(r.path, out);
    } else {
      if (b.has_authority) out.append("//").append(b.authority);
      if (r.path.empty()) {
        out.append(b.path);
        if (!r.has_query && b.has_query) out.append("?").append(b.query);
      } else if (r.path[0] == '/') {
        append_dot_free(r.path, out);
      } else {
        // merge (section 5.2.3), then remove dot segments.
        std::string merged;
        if (b.has_authority && b.path.empty()) {
          merged = str_cat("/", r.path);
        } else {
          // The base path up to and including its last '/' is prefixed. "/b/c/d" with "../g"
          // merges to "/b/c/../g", which becomes "/b/g".
          size_t slash = b.path.rfind('/');
          merged = slash == std::string_view::npos ? std::string(r.path)
                                                   : str_cat(b.path.substr(0, slash + 1), r.path);
        }
        append_dot_free(merged, out);
      }
    }
  }
  // The query and fragment come from the reference when it has them. The base's fragment is never
  // carried over.
  if (r.has_query) out.append("?").append(r.query);
  if (r.has_fragment) out.append("#").append(r.fragment);
}

std::string resolve(std::string_view base, std::string_view reference) {
  std::string out;
  resolve_into(base, reference, out);
  return out;
}

}  // namespace rdf::iri
