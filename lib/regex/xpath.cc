// XPath regular-expression syntax read by recursive descent and written in RE2/PCRE2 syntax.
#include "lib/regex/xpath.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"

namespace rdf::regex {
namespace {

using Range = std::pair<uint32_t, uint32_t>;

constexpr uint32_t MAX_CODE = 0x10FFFF;
constexpr uint32_t MAX_REPEAT = 100000;  // beyond any engine's repetition limit
constexpr uint32_t MAX_NESTING = 500;    // groups and subtracted classes inside each other

// XML 1.0 (fifth edition) NameStartChar, and what NameChar adds to it.
constexpr Range NAME_START[] = {
    {':', ':'},       {'A', 'Z'},       {'_', '_'},       {'a', 'z'},       {0xC0, 0xD6},
    {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},   {0x37F, 0x1FFF},  {0x200C, 0x200D},
    {0x2070, 0x218F}, {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD},
    {0x10000, 0xEFFFF}};
constexpr Range NAME_MORE[] = {{'-', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F},
                               {0x203F, 0x2040}};
constexpr Range XML_SPACE[] = {{0x9, 0xA}, {0xD, 0xD}, {0x20, 0x20}};

// The general categories XPath names in \p{..}.
constexpr std::string_view CATEGORIES[] = {
    "L",  "Lu", "Ll", "Lt", "Lm", "Lo", "M",  "Mn", "Mc", "Me", "N",  "Nd",
    "Nl", "No", "P",  "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Z",  "Zs",
    "Zl", "Zp", "S",  "Sm", "Sc", "Sk", "So", "C",  "Cc", "Cf", "Co", "Cn"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void append_code(std::string& out, uint32_t c) {
  constexpr char HEX[] = "0123456789ABCDEF";
  out += "\\x{";
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    uint32_t digit = (c >> shift) & 0xF;
    if (digit == 0 && !started && shift > 0) continue;
    started = true;
    out.push_back(HEX[digit]);
  }
  out.push_back('}');
}

// A character, so that the engines read it as itself: white space and control characters by
// number, the characters in `special` with a backslash.
void append_char(std::string& out, uint32_t c, std::string_view special) {
  if (c < 0x21 || c == 0x7F) {
    append_code(out, c);
  } else if (c < 0x80 && special.find(static_cast<char>(c)) != std::string_view::npos) {
    out.push_back('\\');
    out.push_back(static_cast<char>(c));
  } else {
    utf8::append(out, c);
  }
}

void append_literal(std::string& out, uint32_t c) { append_char(out, c, "\\.^$|?*+()[]{}-"); }
void append_class_char(std::string& out, uint32_t c) { append_char(out, c, "\\^-[]"); }

std::vector<Range> merged(std::vector<Range> ranges) {
  std::sort(ranges.begin(), ranges.end());
  std::vector<Range> out;
  for (const Range& r : ranges) {
    if (!out.empty() && r.first <= out.back().second + 1) {
      out.back().second = std::max(out.back().second, r.second);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

std::vector<Range> complement(const std::vector<Range>& ranges) {
  std::vector<Range> out;
  uint32_t next = 0;
  for (const Range& r : ranges) {
    if (r.first > next) out.emplace_back(next, r.first - 1);
    next = r.second + 1;
  }
  if (next <= MAX_CODE) out.emplace_back(next, MAX_CODE);
  return out;
}

std::string class_ranges(const std::vector<Range>& ranges) {
  std::string out;
  for (const Range& r : ranges) {
    append_code(out, r.first);
    if (r.second != r.first) {
      out.push_back('-');
      append_code(out, r.second);
    }
  }
  return out;
}

std::vector<Range> name_chars(bool initial_only) {
  std::vector<Range> ranges(std::begin(NAME_START), std::end(NAME_START));
  if (!initial_only) ranges.insert(ranges.end(), std::begin(NAME_MORE), std::end(NAME_MORE));
  return merged(std::move(ranges));
}

// The members of a multi-character escape (\s \S \i \I \c \C \d \D \w \W), as class members.
std::string multi_escape_members(char e) {
  switch (e) {
    case 's':
      return class_ranges(std::vector<Range>(std::begin(XML_SPACE), std::end(XML_SPACE)));
    case 'S':
      return class_ranges(
          complement(std::vector<Range>(std::begin(XML_SPACE), std::end(XML_SPACE))));
    case 'i':
    case 'c':
      return class_ranges(name_chars(e == 'i'));
    case 'I':
    case 'C':
      return class_ranges(complement(name_chars(e == 'I')));
    case 'd':
      return "\\p{Nd}";
    case 'D':
      return "\\P{Nd}";
    case 'w':
      return "\\p{L}\\p{M}\\p{N}\\p{S}";
    default:  // 'W': punctuation, separators and others
      return "\\p{P}\\p{Z}\\p{C}";
  }
}

bool is_multi_escape(uint32_t c) {
  return c < 0x80 && std::string_view("sSiIcCdDwW").find(static_cast<char>(c)) !=
                         std::string_view::npos;
}

// The character a single-character escape stands for; none for another escape.
std::optional<uint32_t> single_escape(uint32_t c) {
  if (c == 'n') return 0xA;
  if (c == 'r') return 0xD;
  if (c == 't') return 0x9;
  if (c < 0x80 && std::string_view("\\|.-^?*+{}()[]$").find(static_cast<char>(c)) !=
                      std::string_view::npos) {
    return c;
  }
  return std::nullopt;
}

class Translator {
 public:
  Translator(std::string_view pattern, const Flags& flags) : p_(pattern), flags_(flags) {}

  std::expected<Translation, std::string> run() {
    std::string body;
    if (!reg_exp(body)) return std::unexpected(std::move(error_));
    if (pos_ < p_.size()) return std::unexpected(std::string("unmatched ')'"));
    return Translation{std::move(body), backtracking_, opened_};
  }

 private:
  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  bool at_end() const { return pos_ >= p_.size(); }
  char peek_byte(size_t ahead = 0) const {
    return pos_ + ahead < p_.size() ? p_[pos_ + ahead] : '\0';
  }
  // The next code point; invalid UTF-8 is taken byte by byte as U+FFFD.
  uint32_t take() {
    size_t length = 1;
    int32_t c = utf8::decode(p_, pos_, length);
    pos_ += length;
    return c < 0 ? 0xFFFD : static_cast<uint32_t>(c);
  }
  std::string shown(uint32_t c) const {
    std::string out;
    utf8::append(out, c);
    return out;
  }

  bool reg_exp(std::string& out) {
    if (!branch(out)) return false;
    while (peek_byte() == '|') {
      ++pos_;
      out.push_back('|');
      if (!branch(out)) return false;
    }
    return true;
  }

  bool branch(std::string& out) {
    while (!at_end() && peek_byte() != '|' && peek_byte() != ')') {
      if (!piece(out)) return false;
    }
    return true;
  }

  bool piece(std::string& out) {
    std::string atom_text;
    bool anchor = false;
    if (!atom(atom_text, anchor)) return false;
    std::string quantifier;
    if (!read_quantifier(quantifier)) return false;
    if (!quantifier.empty() && anchor) atom_text = str_cat("(?:", atom_text, ")");
    out += atom_text;
    out += quantifier;
    return true;
  }

  bool read_quantifier(std::string& out) {
    char c = peek_byte();
    if (c == '?' || c == '*' || c == '+') {
      ++pos_;
      out.push_back(c);
    } else if (c == '{') {
      ++pos_;
      std::optional<uint32_t> low = read_count();
      if (!low) return fail("a quantifier {..} needs a number");
      out = str_cat("{", *low);
      if (peek_byte() == ',') {
        ++pos_;
        out.push_back(',');
        if (peek_byte() != '}') {
          std::optional<uint32_t> high = read_count();
          if (!high) return fail("malformed quantifier {..}");
          if (*high < *low) return fail("a quantifier {m,n} needs m <= n");
          out += str_cat(*high);
        }
      }
      if (peek_byte() != '}') return fail("malformed quantifier {..}");
      ++pos_;
      out.push_back('}');
    } else {
      return true;
    }
    if (peek_byte() == '?') {  // reluctant
      ++pos_;
      out.push_back('?');
    }
    return true;
  }

  std::optional<uint32_t> read_count() {
    size_t start = pos_;
    uint64_t n = 0;
    while (peek_byte() >= '0' && peek_byte() <= '9') {
      n = std::min<uint64_t>(n * 10 + static_cast<uint64_t>(peek_byte() - '0'), MAX_REPEAT + 1);
      ++pos_;
    }
    if (pos_ == start || n > MAX_REPEAT) return std::nullopt;
    return static_cast<uint32_t>(n);
  }

  bool atom(std::string& out, bool& anchor) {
    char c = peek_byte();
    switch (c) {
      case '(':
        ++pos_;
        return group(out);
      case '[':
        ++pos_;
        return char_class(out);
      case '\\':
        ++pos_;
        return escape(out);
      case '.':
        ++pos_;
        out += flags_.dot_all ? "(?s:.)" : "[^\\x{A}\\x{D}]";
        return true;
      case '^':
      case '$':
        ++pos_;
        out.push_back(c);
        anchor = true;
        // RE2's multi-line ^ also matches after a newline that ends the text; XPath's not.
        if (c == '^' && flags_.multi_line) backtracking_ = true;
        return true;
      case '?':
      case '*':
      case '+':
      case '{':
        return fail(str_cat("quantifier '", c, "' without anything to repeat"));
      case '}':
      case ']':
        return fail(str_cat("'", c, "' must be escaped"));
      default:
        append_literal(out, take());
        return true;
    }
  }

  bool group(std::string& out) {
    if (++depth_ > MAX_NESTING) return fail("groups nested too deeply");
    std::string inner;
    if (peek_byte() == '?') {
      std::string_view rest = p_.substr(pos_);
      std::string_view opener;
      for (std::string_view o : {"?:", "?=", "?!", "?<=", "?<!"}) {
        if (rest.starts_with(o)) opener = o;
      }
      if (opener.empty()) return fail("'(?' is allowed only as '(?:' or a look-around");
      pos_ += opener.size();
      if (opener != "?:") backtracking_ = true;
      if (!reg_exp(inner)) return false;
      if (peek_byte() != ')') return fail("missing ')'");
      ++pos_;
      --depth_;
      out += str_cat("(", opener, inner, ")");
      return true;
    }
    uint32_t number = ++opened_;
    closed_.push_back(false);
    if (!reg_exp(inner)) return false;
    if (peek_byte() != ')') return fail("missing ')'");
    ++pos_;
    closed_[number - 1] = true;
    --depth_;
    out += str_cat("(", inner, ")");
    return true;
  }

  bool escape(std::string& out) {
    if (at_end()) return fail("a pattern cannot end with '\\'");
    char e = peek_byte();
    if (e >= '1' && e <= '9') return back_reference(out);
    if (e == '0') return fail("invalid escape \\0");
    if (e == 'p' || e == 'P') {
      std::string members;
      if (!property(members)) return false;
      out += members;
      return true;
    }
    uint32_t c = take();
    if (std::optional<uint32_t> single = single_escape(c)) {
      append_literal(out, *single);
      return true;
    }
    if (is_multi_escape(c)) {
      char lower = static_cast<char>(c | 0x20);
      bool negated = c != static_cast<uint32_t>(lower) && lower != 'd';
      out += str_cat(negated ? "[^" : "[", multi_escape_members(negated ? lower : char(c)), "]");
      return true;
    }
    return fail(str_cat("invalid escape \\", shown(c)));
  }

  // \N: the first digit always counts; each further digit only while a group of that number
  // was opened before. The group must be closed by now.
  bool back_reference(std::string& out) {
    uint32_t n = static_cast<uint32_t>(p_[pos_++] - '0');
    while (peek_byte() >= '0' && peek_byte() <= '9' &&
           n * 10 + static_cast<uint32_t>(peek_byte() - '0') <= opened_) {
      n = n * 10 + static_cast<uint32_t>(p_[pos_++] - '0');
    }
    if (n > opened_ || !closed_[n - 1]) {
      return fail(str_cat("back-reference \\", n, " to a group that is not closed before it"));
    }
    backtracking_ = true;
    out += str_cat("\\g{", n, "}");
    return true;
  }

  // \p{..} or \P{..}, the backslash read.
  bool property(std::string& out) {
    char kind = p_[pos_++];
    if (peek_byte() != '{') return fail(str_cat("\\", kind, " needs a name in braces"));
    size_t close = p_.find('}', pos_);
    if (close == std::string_view::npos) return fail(str_cat("\\", kind, "{ is not closed"));
    std::string_view name = p_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    if (name.starts_with("Is")) {
      return fail(str_cat("Unicode block escapes such as \\", kind, "{", name,
                          "} are not supported"));
    }
    if (std::find(std::begin(CATEGORIES), std::end(CATEGORIES), name) == std::end(CATEGORIES)) {
      return fail(str_cat("unknown character category \\", kind, "{", name, "}"));
    }
    // RE2's C lacks the unassigned code points (Cn), which XPath counts among the others.
    if (name == "C" || name == "Cn") backtracking_ = true;
    out += str_cat("\\", kind, "{", name, "}");
    return true;
  }

  // One member of a class: a character (returned) or a multi-character escape or property
  // (its members appended to `members`, none returned).
  bool class_member(std::string& members, std::optional<uint32_t>& character) {
    character.reset();
    if (peek_byte() != '\\') {
      character = take();
      return true;
    }
    ++pos_;
    if (at_end()) return fail("a pattern cannot end with '\\'");
    char e = peek_byte();
    if (e == 'p' || e == 'P') return property(members);
    if (e >= '0' && e <= '9') return fail("no back-reference in a character class");
    uint32_t c = take();
    if (std::optional<uint32_t> single = single_escape(c)) {
      character = *single;
      return true;
    }
    if (is_multi_escape(c)) {
      if (c == 'W') backtracking_ = true;  // \p{C} again
      members += multi_escape_members(static_cast<char>(c));
      return true;
    }
    return fail(str_cat("invalid escape \\", shown(c)));
  }

  // A class, its '[' read; a subtraction [A-[B]] becomes (?:(?!B)A).
  bool char_class(std::string& out) {
    if (++depth_ > MAX_NESTING) return fail("character classes nested too deeply");
    bool negated = false;
    if (peek_byte() == '^') {
      ++pos_;
      negated = true;
    }
    std::string members;
    std::string subtracted;
    bool any = false;
    while (true) {
      if (at_end()) return fail("missing ']'");
      char c = peek_byte();
      if (c == ']') {
        if (!any) return fail("empty character class");
        ++pos_;
        break;
      }
      if (c == '-' && peek_byte(1) == '[') {
        if (!any) return fail("nothing to subtract from in a character class");
        pos_ += 2;
        if (!char_class(subtracted)) return false;
        if (peek_byte() != ']') return fail("a subtraction must end its character class");
        ++pos_;
        break;
      }
      if (c == '-') {
        if (any && peek_byte(1) != ']') return fail("'-' must be escaped inside a class here");
        ++pos_;
        members += "\\-";
        any = true;
        continue;
      }
      if (c == '[') return fail("'[' must be escaped inside a character class");
      std::optional<uint32_t> first;
      if (!class_member(members, first)) return false;
      any = true;
      if (!first) continue;
      if (peek_byte() == '-' && peek_byte(1) != ']' && peek_byte(1) != '[' &&
          pos_ + 1 < p_.size()) {
        ++pos_;
        std::optional<uint32_t> last;
        if (peek_byte() == '[') return fail("'[' must be escaped inside a character class");
        if (!class_member(members, last)) return false;
        if (!last) return fail("a range cannot end with a multi-character escape");
        if (*last < *first) return fail("a range's end is below its start");
        append_class_char(members, *first);
        members.push_back('-');
        append_class_char(members, *last);
      } else {
        append_class_char(members, *first);
      }
    }
    --depth_;
    std::string text = str_cat(negated ? "[^" : "[", members, "]");
    if (subtracted.empty()) {
      out += text;
    } else {
      backtracking_ = true;
      out += str_cat("(?:(?!", subtracted, ")", text, ")");
    }
    return true;
  }

  std::string_view p_;
  Flags flags_;
  size_t pos_ = 0;
  std::string error_;
  bool backtracking_ = false;
  uint32_t depth_ = 0;
  uint32_t opened_ = 0;
  std::vector<bool> closed_;
};

// XPath's x flag: white space is removed except inside character classes.
std::string strip_whitespace(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size());
  int depth = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      out.push_back(c);
      out.push_back(pattern[++i]);
      continue;
    }
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
    if (depth == 0 && is_space(c)) continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::expected<Flags, std::string> parse_flags(std::string_view text) {
  Flags flags;
  for (size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case 's':
        flags.dot_all = true;
        break;
      case 'm':
        flags.multi_line = true;
        break;
      case 'i':
        flags.ignore_case = true;
        break;
      case 'x':
        flags.extended = true;
        break;
      case 'q':
        flags.literal = true;
        break;
      default: {
        size_t length = 1;
        utf8::decode(text, i, length);
        return std::unexpected(std::string(text.substr(i, length)));
      }
    }
  }
  return flags;
}

std::expected<Translation, std::string> translate(std::string_view pattern, const Flags& flags) {
  Translation translation;
  if (flags.literal) {  // m, s and x have no effect on a literal pattern
    for (size_t i = 0; i < pattern.size();) {
      size_t length = 1;
      int32_t c = utf8::decode(pattern, i, length);
      append_literal(translation.text, c < 0 ? 0xFFFD : static_cast<uint32_t>(c));
      i += length;
    }
  } else {
    std::string stripped = flags.extended ? strip_whitespace(pattern) : std::string();
    Translator translator(flags.extended ? std::string_view(stripped) : pattern, flags);
    std::expected<Translation, std::string> t = translator.run();
    if (!t) return t;
    translation = std::move(*t);
  }
  std::string prefix;
  if (flags.ignore_case) prefix += 'i';
  if (flags.multi_line && !flags.literal) prefix += 'm';
  if (!prefix.empty()) translation.text = str_cat("(?", prefix, ")", translation.text);
  return translation;
}

}  // namespace rdf::regex
