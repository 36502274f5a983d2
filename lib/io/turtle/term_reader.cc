// TermReader: directives, IRIs, prefixed names and literal suffixes of Turtle and N3.
#include "lib/io/turtle/term_reader.h"

#include "lib/io/turtle/parsers.h"
#include "lib/iri/iri.h"
#include "lib/util/str_cat.h"

namespace rdf::io {

// Keeps the first error: once the lexer has failed, nothing is overwritten and false comes back at
// once. Otherwise the end of input gets the lexer's end-of-input message, and any other byte is
// described from the read position.
bool TermReader::expected(std::string_view what) {
  if (lex.failed()) return false;
  if (peek() < 0) return lex.fail_eof(what);
  return lex.fail_here(str_cat("expected ", what, ", found ", lex.describe(in.pos)));
}

bool TermReader::expect_char(char c, std::string_view what) {
  skip_ws();
  if (peek() != c) return expected(what);
  ++in.pos;
  return true;
}

// A depth equal to MAX_NESTING still passes; only the level beyond it fails.
bool TermReader::enter(int depth) {
  if (depth <= MAX_NESTING) return true;
  return lex.fail_here(str_cat("nesting deeper than ", MAX_NESTING, " levels"));
}

bool TermReader::at_name_start() {
  int c = peek();
  if (c == ':') return true;
  // Below 0x80 only ASCII letters start a name, so digits, '_', '-' and the end of input (a
  // negative peek) give false; larger bytes are decoded as a whole code point and tested as
  // PN_CHARS_BASE.
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  size_t length;
  int32_t cp = lex.code_point(in.pos, length);
  return cp >= 0 && is_pn_chars_base(cp);
}

bool TermReader::name_goes_on(size_t at) {
  size_t length;
  int32_t cp = lex.code_point(at, length);
  // A '.' belongs to the name only when more of it follows, so in "true." at the end of a
  // statement the '.' ends the keyword, while in "true.x" it does not.
  if (cp == '.') {
    int32_t after = lex.code_point(at + 1, length);
    return after == ':' || after == '.' || (after >= 0 && is_pn_chars(after));
  }
  return cp == ':' || (cp >= 0 && is_pn_chars(cp));
}

size_t TermReader::letters_end(size_t from) {
  size_t end = from;
  while (true) {
    int c = in.at(end);
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return end;
    ++end;
  }
}

bool TermReader::prefix_directive() {
  skip_ws();
  std::string name;
  if (!lex.PN_PREFIX(name)) return false;
  if (peek() != ':') return expected("a prefix name ending in ':'");
  ++in.pos;
  skip_ws();
  if (peek() != '<') return expected("an IRI in angle brackets");
  Namespace ns;
  if (!IRIREF(ns.iri)) return false;
  // An empty IRI has no last character, so it gets '\0' and is never marked plain-locals-valid.
  char last = ns.iri.empty() ? '\0' : ns.iri.back();
  ns.plain_locals_valid =
      (last == '/' || last == '#' || last == '?') && iri::check_absolute_iri(ns.iri).has_value();
  prefixes_[name] = std::move(ns);
  last_namespace_ = nullptr;  // the map may have moved its entries
  return true;
}

bool TermReader::base_directive() {
  skip_ws();
  if (peek() != '<') return expected("an IRI in angle brackets");
  std::string new_base;
  if (!IRIREF(new_base)) return false;
  // The new base is resolved against the old one before replacing it, so a relative base IRI
  // builds on the previous base.
  base = std::move(new_base);
  return true;
}

bool TermReader::IRIREF(std::string& out) {
  size_t at = in.pos;
  if (!lex.IRIREF(raw_)) return false;
  // A relative reference needs a base and is checked as a reference before resolving; an absolute
  // one goes to the lexer's check, which records its own error.
  if (!iri::has_scheme(raw_)) {
    if (base.empty()) {
      return lex.fail(at, str_cat("relative IRI <", raw_, "> without a base IRI"));
    }
    auto ok = iri::check_iri_reference(raw_);
    if (!ok) return lex.fail(at, str_cat("invalid IRI <", raw_, ">: ", ok.error().message()));
  } else if (!lex.check_absolute_iri(at, raw_)) {
    return false;
  }
  iri::resolve_into(base, raw_, out);  // also removes dot segments of an absolute IRI
  return true;
}

const TermReader::Namespace* TermReader::find_prefix(std::string_view name) {
  // Prefixed names tend to repeat a prefix, so when the name matches, the cached namespace is
  // returned without a map lookup.
  if (last_namespace_ != nullptr && name == last_prefix_) return last_namespace_;
  auto found = prefixes_.find(name);
  if (found == prefixes_.end()) return nullptr;
  last_prefix_.assign(name);
  last_namespace_ = &found->second;
  return last_namespace_;
}

bool TermReader::at_last_prefix() {
  const size_t n = last_prefix_.size();
  // Needs the prefix's bytes plus the ':' to be available; with "ex" cached, "ex:name" matches,
  // while "exa:b" fails at d[2].
  if (last_namespace_ == nullptr || !in.has(n + 1)) return false;
  const char* d = in.data() + in.pos;
  for (size_t i = 0; i < n; ++i) {
    if (d[i] != last_prefix_[i]) return false;
  }
  return d[n] == ':';
}

bool TermReader::PrefixedName(std::string& out) {
  size_t at = in.pos;
  const Namespace* ns;
  if (at_last_prefix()) {
    // The name's prefix is the one found last, as PN_PREFIX would read it: that prefix
    // was read by it before, and the ':' after it ends it.
    in.pos += last_prefix_.size() + 1;
    ns = last_namespace_;
  } else {
    if (!lex.PN_PREFIX(prefix_)) return false;
    if (peek() != ':') {
      if (prefix_.empty()) return expected("a prefixed name");
      return lex.fail(at, str_cat("expected ':' after the prefix '", prefix_, "'"));
    }
    ++in.pos;
    ns = find_prefix(prefix_);
  }
  if (ns != nullptr) {
    out.assign(ns->iri);
  } else if (n3_ && prefix_.empty() && !base.empty()) {
    iri::resolve_into(base, "#", out);  // N3's default ':' is <#>
  } else {
    return lex.fail(at, str_cat("undefined prefix '", prefix_, ":'"));
  }
  size_t ns_length = out.size();
  bool plain = false;
  if (!lex.PN_LOCAL(out, plain)) return false;
  if (out.size() == ns_length || (plain && ns != nullptr && ns->plain_locals_valid)) return true;
  return lex.check_absolute_iri(at, out);
}

bool TermReader::NumericLiteral(Literal& lit) {
  std::string_view datatype;
  if (!lex.NumericLiteral(lit.lexical, datatype)) return false;
  lit.datatype.assign(datatype);
  lit.language.clear();
  lit.direction.reset();
  return true;
}

bool TermReader::literal_suffix(Literal& lit) {
  // All three suffix fields are cleared first, so a reused literal keeps nothing from the one
  // before it.
  lit.datatype.clear();
  lit.language.clear();
  lit.direction.reset();
  size_t after = in.pos;
  skip_ws();
  int c = peek();
  if (c == '@') {
    // The tag's offset, one past '@', is where a language error is reported.
    size_t at = in.pos + 1;
    if (!lex.LANG_DIR(lit.language, lit.direction)) return false;
    return lex.check_language(at, lit.language);
  }
  if (c == '^' && peek_at(1) == '^') {
    in.pos += 2;
    skip_ws();
    if (peek() != '<' && !at_name_start()) return expected("a datatype IRI");
    // Only Turtle rejects "<<" here; N3 lets it reach iri(), where it fails as an IRI.
    if (!n3_ && peek() == '<' && lex.looking_at("<<")) return expected("a datatype IRI");
    size_t at = in.pos;
    if (!iri(lit.datatype)) return false;
    return lex.check_datatype(at, lit.datatype);
  }
  // Neither suffix follows, so the white space skipped above is given back to the caller.
  in.pos = after;
  return true;
}

}  // namespace rdf::io
