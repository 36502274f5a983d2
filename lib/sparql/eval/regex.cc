// XPath regular expressions on RE2.
#include "lib/sparql/eval/regex.h"

#include <re2/re2.h>

namespace rdf::sparql {
namespace {

// The 'x' flag: whitespace outside character classes is removed.
std::string strip_whitespace(std::string_view pattern) {
  std::string out;
  bool in_class = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      out.push_back(c);
      out.push_back(pattern[++i]);
      continue;
    }
    if (c == '[') in_class = true;
    if (c == ']') in_class = false;
    if (!in_class && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::shared_ptr<const re2::RE2> compile_regex(std::string_view pattern, std::string_view flags) {
  bool dot_all = false, multi_line = false, ignore_case = false, extended = false, literal = false;
  for (char f : flags) {
    switch (f) {
      case 's':
        dot_all = true;
        break;
      case 'm':
        multi_line = true;
        break;
      case 'i':
        ignore_case = true;
        break;
      case 'x':
        extended = true;
        break;
      case 'q':
        literal = true;
        break;
      default:
        return nullptr;
    }
  }
  std::string text;
  if (literal) {
    text = re2::RE2::QuoteMeta(re2::StringPiece(pattern.data(), pattern.size()));
  } else {
    text = extended ? strip_whitespace(pattern) : std::string(pattern);
    std::string prefix;
    if (dot_all) prefix += 's';
    if (multi_line) prefix += 'm';
    if (!prefix.empty()) text = "(?" + prefix + ")" + text;
  }
  re2::RE2::Options options;
  options.set_log_errors(false);
  options.set_case_sensitive(!ignore_case);
  auto re = std::make_shared<re2::RE2>(text, options);
  if (!re->ok()) return nullptr;
  return re;
}

std::optional<std::string> regex_replace(const re2::RE2& re, std::string_view text,
                                         std::string_view replacement) {
  // XPath: $n is a group (the longest number of groups that exist), \$ and \\ escape.
  std::string rewrite;
  int groups = re.NumberOfCapturingGroups();
  for (size_t i = 0; i < replacement.size(); ++i) {
    char c = replacement[i];
    if (c == '\\') {
      if (i + 1 >= replacement.size()) return std::nullopt;
      char n = replacement[++i];
      if (n == '\\') {
        rewrite += "\\\\";
      } else if (n == '$') {
        rewrite += '$';
      } else {
        return std::nullopt;
      }
    } else if (c == '$') {
      if (i + 1 >= replacement.size() || replacement[i + 1] < '0' || replacement[i + 1] > '9') {
        return std::nullopt;
      }
      int group = replacement[++i] - '0';
      while (i + 1 < replacement.size() && replacement[i + 1] >= '0' && replacement[i + 1] <= '9' &&
             group * 10 + (replacement[i + 1] - '0') <= groups) {
        group = group * 10 + (replacement[++i] - '0');
      }
      if (group > 9) return std::nullopt;  // RE2 rewrites reach \9
      if (group <= groups) {
        rewrite += '\\';
        rewrite += static_cast<char>('0' + group);
      }
    } else {
      rewrite += c;
    }
  }
  if (re2::RE2::FullMatch("", re)) return std::nullopt;
  std::string out(text);
  re2::RE2::GlobalReplace(&out, re, rewrite);
  return out;
}

}  // namespace rdf::sparql
