// Lexer: the terminals shared by N-Triples, N-Quads, Turtle and TriG, each read
// by one function named after its grammar production, straight from the Input
// window into caller-owned strings (whose capacity is reused term after term).
//
// Every function starts at the first byte of its terminal and leaves `in.pos`
// just after it. On failure it records the first error (see `error()`) and
// returns false; callers stop at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/io/statement.h"
#include "lib/io/turtle/input.h"
#include "lib/term/rdf_term.h"

namespace rdf::io {

// Character classes of the Turtle grammar, on code points.
bool is_pn_chars_base(int32_t cp);
inline bool is_pn_chars_u(int32_t cp) { return cp == '_' || is_pn_chars_base(cp); }
bool is_pn_chars(int32_t cp);

class Lexer {
 public:
  explicit Lexer(Input& input) : in(input) {}

  Input& in;

  // Skips a byte-order mark at the very start of the document.
  void skip_bom();
  // Skips spaces, tabs, line breaks and comments (Turtle white space).
  void skip_ws();
  // Skips spaces, tabs and comments, not line breaks (N-Triples white space). A streaming
  // input lets the skipped bytes go as it skips (callers hold no offset into the window
  // across it), so that white space and comments of any length take no memory.
  void skip_ws_inline();
  // Skips a comment from '#' to the end of the line (the line break stays); with
  // `release`, letting the skipped bytes go as skip_ws_inline does.
  void skip_comment(bool release = false);

  // IRIREF: '<' ... '>' with UCHAR escapes replaced. No IRI checking.
  bool IRIREF(std::string& out);
  // The four string forms, at the opening quote; the quote kind is read here.
  bool String(std::string& out, bool allow_long_and_single);
  // LANG_DIR, at '@': the tag into `language`, the direction when "--ltr" / "--rtl".
  bool LANG_DIR(std::string& language, std::optional<Direction>& direction);
  // BLANK_NODE_LABEL, at "_:": the label without "_:".
  bool BLANK_NODE_LABEL(std::string& out);
  // PN_PREFIX (possibly empty), at its first byte; the ':' is not read.
  bool PN_PREFIX(std::string& out);
  // PN_LOCAL, just after the ':', unescaped and appended to `out` (may be empty).
  // `plain` tells whether the name was only ASCII letters, digits, '_', '-' and '.'.
  bool PN_LOCAL(std::string& out, bool& plain);
  // INTEGER, DECIMAL or DOUBLE at a sign, digit or '.'; sets the datatype IRI.
  bool NumericLiteral(std::string& out, std::string_view& datatype);

  // Full checking of terms read at byte offset `at`: an absolute IRI (RFC 3987)
  // and a well-formed language tag (BCP 47). IRIs checked recently are
  // remembered (documents repeat their subjects, predicates and datatypes).
  bool check_absolute_iri(size_t at, std::string_view iri);
  bool check_language(size_t at, std::string_view tag);
  // A datatype IRI of a literal without language tag: neither rdf:langString nor
  // rdf:dirLangString. Turns xsd:string into the simple form (clears `datatype`).
  bool check_datatype(size_t at, std::string& datatype);

  // True when the bytes at `pos` are `word`, exactly (case-sensitive).
  bool looking_at(std::string_view word);
  // The same ignoring ASCII case, and not followed by a name character.
  bool looking_at_keyword(std::string_view word);

  // Records an error at byte offset `at` (the first one wins) and returns false.
  bool fail(size_t at, std::string_view message);
  bool fail_here(std::string_view message) { return fail(in.pos, message); }
  // The error for "unexpected end of input" or a reader failure, at `in.pos`.
  bool fail_eof(std::string_view expected);
  bool failed() const { return error_.has_value(); }
  const Error& error() const { return *error_; }

  // The code point at `in.pos` (reading more input as needed); -1 at the end,
  // -2 for malformed UTF-8. `length` receives its byte count.
  int32_t code_point(size_t at, size_t& length);

  // Describes the byte at `at` for a message: "'x'", "U+000A", "end of input".
  std::string describe(size_t at);

 private:
  // How far white space or a comment is skipped before the skipped bytes are let go.
  static constexpr size_t RELEASE_AFTER = 65536;

  bool UCHAR(std::string& out, size_t start);
  bool ECHAR_or_UCHAR(std::string& out);
  bool check_utf8(size_t from, size_t to);
  // Appends to `out` the bytes from `in.pos` up to the first one `plain` does not
  // take, and moves past them; false when they are not UTF-8. `quote` is the quote of
  // the string `plain` is for, or 0 for an IRI.
  bool plain_run(std::string& out, const std::array<bool, 256>& plain, char quote);
  // The rest of a name after its first character: PN_CHARS and '.', the '.'s at the
  // end given back.
  void rest_of_name();

  std::optional<Error> error_;
  // Recently checked IRIs, direct-mapped by a cheap hash of the text.
  std::string checked_[64];
  // The language tag found well-formed last.
  std::string checked_language_;
};

}  // namespace rdf::io
