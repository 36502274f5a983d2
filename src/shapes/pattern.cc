// sh:pattern on RE2: flags, the x flag's white-space removal, literal (q) patterns.
#include "src/shapes/pattern.h"

#include <re2/re2.h>

#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"

namespace shacl {

namespace {

re2::StringPiece piece(std::string_view text) { return re2::StringPiece(text.data(), text.size()); }

bool is_pattern_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string strip_pattern_whitespace(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size());
  bool in_class = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\') {
      out.push_back(c);
      if (i + 1 < pattern.size()) out.push_back(pattern[++i]);
      continue;
    }
    if (in_class) {
      out.push_back(c);
      if (c == ']') in_class = false;
      // A POSIX class such as [:alpha:] inside a class does not end it with its ']'.
      if (c == '[' && i + 1 < pattern.size() && pattern[i + 1] == ':') {
        size_t close = pattern.find(":]", i + 2);
        if (close != std::string_view::npos) {
          out.append(pattern.substr(i + 1, close + 1 - i));
          i = close + 1;
        }
      }
      continue;
    }
    if (is_pattern_space(c)) continue;
    out.push_back(c);
    if (c == '[') {
      in_class = true;
      // A ']' right after '[' or '[^' is a member, not the end of the class.
      if (i + 1 < pattern.size() && pattern[i + 1] == '^') out.push_back(pattern[++i]);
      if (i + 1 < pattern.size() && pattern[i + 1] == ']') out.push_back(pattern[++i]);
    }
  }
  return out;
}

std::expected<std::shared_ptr<const re2::RE2>, Error> compile_pattern(std::string_view pattern,
                                                                      std::string_view flags) {
  std::string inline_flags;
  bool literal = false;
  bool extended = false;
  for (size_t i = 0; i < flags.size(); ++i) {
    char c = flags[i];
    switch (c) {
      case 'i':
      case 'm':
      case 's':
        inline_flags.push_back(c);
        break;
      case 'x':
        extended = true;  // RE2 has no x: done here by removing the white space
        break;
      case 'q':
        literal = true;
        break;
      default: {
        // Name the whole character, not one byte of it.
        size_t length = 1;
        rdf::utf8::decode(flags, i, length);
        return std::unexpected(Error::invalid_shapes(
            rdf::str_cat("unsupported sh:flags value '", flags.substr(i, length), "'")));
      }
    }
  }
  std::string body;
  if (literal) {
    body = RE2::QuoteMeta(piece(pattern));  // x has no effect on a literal pattern
  } else if (extended) {
    body = strip_pattern_whitespace(pattern);
  } else {
    body = std::string(pattern);
  }
  std::string text =
      inline_flags.empty() ? std::move(body) : rdf::str_cat("(?", inline_flags, ")", body);
  RE2::Options options;
  options.set_log_errors(false);
  auto regex = std::make_shared<const re2::RE2>(piece(text), options);
  if (!regex->ok()) {
    return std::unexpected(
        Error::invalid_shapes(rdf::str_cat("invalid sh:pattern: ", regex->error())));
  }
  return regex;
}

bool pattern_matches(const re2::RE2& regex, std::string_view text) {
  return RE2::PartialMatch(piece(text), regex);
}

}  // namespace shacl
