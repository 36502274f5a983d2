// XPath regular-expression syntax, and the RE2 syntax XPath lacks, read by recursive descent and
// written in the syntax RE2 and PCRE2 share.
#include "lib/regex/xpath.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "lib/regex/blocks.h"
#include "lib/regex/char_sets.h"
#include "lib/util/str_cat.h"
#include "lib/util/utf8.h"

namespace rdf::regex {
namespace {

constexpr uint32_t MAX_REPEAT = 65535;  // PCRE2's limit on a count
// RE2's limit on a count, and on the product of the counts nested inside each other.
constexpr uint64_t LINEAR_MAX_REPEAT = 1000;
// Where counts pass RE2's limits, they are written out (a{1,3} as aa?a?, a{2,} as aaa*), as RE2
// itself writes out the counts it takes, while the text written for them all stays within this
// size.
constexpr size_t WRITTEN_OUT_SIZE = 256 * 1024;
constexpr uint32_t MAX_NESTING = 500;    // groups and subtracted classes inside each other

// The general categories XPath names in \p{..}.
constexpr std::string_view CATEGORIES[] = {"L",  "Lu", "Ll", "Lt", "Lm", "Lo", "M",  "Mn", "Mc",
                                           "Me", "N",  "Nd", "Nl", "No", "P",  "Pc", "Pd", "Ps",
                                           "Pe", "Pi", "Pf", "Po", "Z",  "Zs", "Zl", "Zp", "S",
                                           "Sm", "Sc", "Sk", "So", "C",  "Cc", "Cf", "Co", "Cn"};

// RE2's \b and \B on the backtracking engine, whose own are not ASCII under UCP.
constexpr std::string_view WORD_BOUNDARY =
    "(?-i:(?<=[0-9A-Za-z_])(?![0-9A-Za-z_])|(?<![0-9A-Za-z_])(?=[0-9A-Za-z_]))";
constexpr std::string_view NOT_WORD_BOUNDARY =
    "(?-i:(?<=[0-9A-Za-z_])(?=[0-9A-Za-z_])|(?<![0-9A-Za-z_])(?![0-9A-Za-z_]))";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character a single-character escape stands for; none for another escape. XPath's \n \r
// \t and metacharacters, RE2's \a \f \v, and any ASCII character that is no letter or digit.
std::optional<uint32_t> single_escape(uint32_t c) {
  switch (c) {
    case 'n':
      return 0xA;
    case 'r':
      return 0xD;
    case 't':
      return 0x9;
    case 'a':
      return 0x7;
    case 'f':
      return 0xC;
    case 'v':
      return 0xB;
    default:
      break;
  }
  bool alnum = (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  if (c < 0x80 && !alnum) return c;
  return std::nullopt;
}

// The modes a pattern can switch on and off inside itself: (?i), (?m), (?s), (?U).
struct Mode {
  bool dot_all = false;
  bool multi_line = false;
  bool ignore_case = false;
  bool ungreedy = false;
};

// The members of a character class, spelled as class members: `all` in the order written,
// and split into those the flag i folds (characters, ranges, ASCII classes) and those it leaves
// alone (categories, blocks, scripts, multi-character escapes).
struct ClassMembers {
  std::string all;
  std::string folded;
  std::string fixed;

  void add_folded(std::string_view text) {
    all += text;
    folded += text;
  }
  void add_fixed(std::string_view text) {
    all += text;
    fixed += text;
  }
};

// A class that matches no character, and one that matches every character.
constexpr std::string_view NO_CHARACTER = "[^\\x{0}-\\x{10FFFF}]";
constexpr std::string_view ANY_CHARACTER = "[\\x{0}-\\x{10FFFF}]";

// What an atom turned out to be: something to repeat, an anchor (repeated inside (?:..)), or
// nothing (a flag group, an empty \Q\E), which no quantifier may follow.
enum class Kind { Atom, Anchor, Nothing };

class Translator {
 public:
  // `for_backtracking`: spell \b, \B and scripts for PCRE2 rather than RE2. `write_out`: write
  // the counts of atoms without groups out, so that RE2 sees no count to limit.
  // `search_only`: no group captures (so that atoms with groups are written out too).
  Translator(std::string_view pattern, const Flags& flags, bool for_backtracking,
             bool write_out = false, bool search_only = false)
      : p_(pattern),
        for_backtracking_(for_backtracking),
        write_out_(write_out),
        search_only_(search_only) {
    mode_.dot_all = flags.dot_all;
    mode_.multi_line = flags.multi_line;
    mode_.ignore_case = flags.ignore_case;
  }

  std::expected<Translation, Error> run() {
    std::string body;
    if (!reg_exp(body)) return std::unexpected(Error{.detail = std::move(error_)});
    if (pos_ < p_.size()) return std::unexpected(Error{.detail = "unmatched ')'"});
    // Counts beyond RE2's limits: PCRE2, whose automaton decides without backtracking where
    // the pattern holds no back-reference.
    bool automaton = large_counts_ && !back_references_;
    return Translation{.text = std::move(body),
                       .backtracking = backtracking_ || large_counts_,
                       .automaton = automaton,
                       .search_text = {},
                       .groups = opened_,
                       .re2_names = std::move(re2_names_)};
  }

  // Whether the text depends on the engine it is written for.
  bool engine_specific() const { return engine_specific_; }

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
    uint64_t enclosing = nested_counts_;
    nested_counts_ = 1;
    uint32_t groups_before = opened_;
    std::string atom_text;
    Kind kind = Kind::Atom;
    if (!atom(out, atom_text, kind)) return false;
    std::string quantifier;
    Count count;
    if (!read_quantifier(quantifier, count)) return false;
    if (!quantifier.empty()) {
      if (kind == Kind::Nothing) {
        return fail(str_cat("quantifier '", quantifier[0], "' without anything to repeat"));
      }
      if (kind == Kind::Anchor) atom_text = str_cat("(?:", atom_text, ")");
    }
    // A count written out: the same texts in the same order of preference. Groups would be
    // copied, so an atom with groups is written out only for searching.
    uint64_t written = (atom_text.size() + 2) * (count.bounded ? count.high : count.low + 1ull);
    if (write_out_ && count.counted && (opened_ == groups_before || search_only_) &&
        written_size_ + written <= WRITTEN_OUT_SIZE) {
      written_size_ += written;
      for (uint32_t i = 0; i < count.low; ++i) out += atom_text;
      if (!count.bounded) {
        out += str_cat(atom_text, count.reluctant ? "*?" : "*");
      } else {
        for (uint32_t i = count.low; i < count.high; ++i) {
          out += str_cat(atom_text, count.reluctant ? "??" : "?");
        }
      }
      nested_counts_ = std::max(enclosing, nested_counts_);
      return true;
    }
    // The product of this count and those nested in the atom, as RE2 bounds it.
    uint64_t bound = count.bounded ? count.high : count.low;
    uint64_t product = nested_counts_ * std::max<uint64_t>(bound, 1);
    if (product > LINEAR_MAX_REPEAT) large_counts_ = true;
    nested_counts_ = std::max(enclosing, std::min(product, LINEAR_MAX_REPEAT + 1));
    out += atom_text;
    out += quantifier;
    return true;
  }

  // Whether a repetition {n}, {n,} or {n,m} starts at `at`; any other '{' is a character.
  bool repetition_at(size_t at) const {
    if (at >= p_.size() || p_[at] != '{') return false;
    size_t i = at + 1;
    size_t digits = i;
    while (i < p_.size() && is_digit(p_[i])) ++i;
    if (i == digits) return false;
    if (i < p_.size() && p_[i] == ',') {
      ++i;
      while (i < p_.size() && is_digit(p_[i])) ++i;
    }
    return i < p_.size() && p_[i] == '}';
  }

  // The counts of a repetition {..}, in the engines' sense (reluctant after (?U) swapped them).
  struct Count {
    uint32_t low = 0;
    uint32_t high = 0;
    bool counted = false;  // {n}, {n,} or {n,m}
    bool bounded = false;  // {n} or {n,m}
    bool reluctant = false;
  };

  // A quantifier into `out`, and into `count` when it is a repetition {..}.
  bool read_quantifier(std::string& out, Count& count) {
    char c = peek_byte();
    if (c == '?' || c == '*' || c == '+') {
      ++pos_;
      out.push_back(c);
    } else if (repetition_at(pos_)) {
      ++pos_;
      std::optional<uint32_t> low = read_count();
      if (!low) return fail("a quantifier {..} needs a number");
      out = str_cat("{", *low);
      count.low = count.high = *low;
      count.counted = count.bounded = true;
      if (peek_byte() == ',') {
        ++pos_;
        out.push_back(',');
        count.bounded = false;
        if (peek_byte() != '}') {
          std::optional<uint32_t> high = read_count();
          if (!high) return fail("malformed quantifier {..}");
          if (*high < *low) return fail("a quantifier {m,n} needs m <= n");
          out += str_cat(*high);
          count.high = *high;
          count.bounded = true;
        }
      }
      ++pos_;  // '}'
      out.push_back('}');
    } else {
      return true;
    }
    bool reluctant = false;
    if (peek_byte() == '?') {
      ++pos_;
      reluctant = true;
    }
    if (reluctant != mode_.ungreedy) out.push_back('?');  // (?U) swaps the two
    count.reluctant = reluctant != mode_.ungreedy;
    return true;
  }

  std::optional<uint32_t> read_count() {
    size_t start = pos_;
    uint64_t n = 0;
    while (is_digit(peek_byte())) {
      n = std::min<uint64_t>(n * 10 + static_cast<uint64_t>(peek_byte() - '0'), MAX_REPEAT + 1);
      ++pos_;
    }
    if (pos_ == start) return std::nullopt;
    if (n > MAX_REPEAT) {
      fail(str_cat("a count above ", MAX_REPEAT, " in a quantifier {..}"));
      return std::nullopt;
    }
    return static_cast<uint32_t>(n);
  }

  // One atom into `atom_text`; `out` takes what comes before it (the leading characters of a
  // \Q..\E text, of which a quantifier repeats only the last).
  bool atom(std::string& out, std::string& atom_text, Kind& kind) {
    char c = peek_byte();
    switch (c) {
      case '(':
        ++pos_;
        return group(out, atom_text, kind);
      case '[':
        ++pos_;
        return char_class(atom_text);
      case '\\':
        ++pos_;
        return escape(out, atom_text, kind);
      case '.':
        ++pos_;
        atom_text = mode_.dot_all ? "(?s:.)" : "[^\\x{A}\\x{D}]";
        return true;
      case '^':
      case '$':
        ++pos_;
        atom_text.push_back(c);
        kind = Kind::Anchor;
        // RE2's multi-line ^ also matches after a newline that ends the text; XPath's not.
        if (c == '^' && mode_.multi_line) backtracking_ = true;
        return true;
      case '?':
      case '*':
      case '+':
        return fail(str_cat("quantifier '", c, "' without anything to repeat"));
      case '{':
        if (repetition_at(pos_)) return fail("quantifier '{' without anything to repeat");
        break;
      default:
        break;
    }
    append_literal(atom_text, take());  // '{', '}' and ']' too, as in RE2
    return true;
  }

  bool group(std::string& out, std::string& atom_text, Kind& kind) {
    if (++depth_ > MAX_NESTING) return fail("groups nested too deeply");
    Mode outer = mode_;
    std::string opener = "(";
    bool capturing = true;
    if (peek_byte() == '?') {
      std::string_view rest = p_.substr(pos_);
      for (std::string_view o : {"?=", "?!", "?<=", "?<!"}) {
        if (rest.starts_with(o)) opener = str_cat("(", o);
      }
      if (opener != "(") {  // look-around
        pos_ += opener.size() - 1;
        backtracking_ = true;
        capturing = false;
      } else if (rest.starts_with("?P<")) {
        size_t close = p_.find('>', pos_);
        if (close == std::string_view::npos) return fail("a group name is not closed by '>'");
        std::string_view name = p_.substr(pos_ + 3, close - pos_ - 3);
        re2_names_.push_back(
            {str_cat("(?P<", name, ">)"), str_cat("invalid group name '", name, "'")});
        pos_ = close + 1;
      } else {
        bool scoped = false;
        if (!flag_group(out, opener, scoped)) return false;
        if (!scoped) {  // (?flags): the mode holds to the end of the enclosing group
          --depth_;
          kind = Kind::Nothing;
          return true;
        }
        capturing = false;
      }
    }
    uint32_t number = 0;
    if (capturing) {
      number = ++opened_;
      closed_.push_back(false);
    }
    std::string inner;
    if (!reg_exp(inner)) return false;
    if (peek_byte() != ')') return fail("missing ')'");
    ++pos_;
    if (capturing) closed_[number - 1] = true;
    if (capturing && search_only_) opener = "(?:";
    mode_ = outer;
    --depth_;
    atom_text = str_cat(opener, inner, ")");
    return true;
  }

  // (?flags) or (?flags:, the '(' read: flags from i, m, s and U, some after one '-' to switch
  // them off. s and U are done in the translation; i and m are passed on to the engine, which
  // scopes them as the translation does. (?flags) writes its switch to `out`; (?flags: sets
  // `scoped` and `opener`.
  bool flag_group(std::string& out, std::string& opener, bool& scoped) {
    Mode mode = mode_;
    bool negated = false;
    bool flag_after_minus = false;
    size_t i = pos_ + 1;
    for (;; ++i) {
      if (i >= p_.size()) return fail("missing ')'");
      char f = p_[i];
      if (f == ')' || f == ':') {
        if (negated && !flag_after_minus) return fail("'(?-' needs a flag after '-'");
        scoped = f == ':';
        break;
      }
      if (f == '-' && !negated) {
        negated = true;
        continue;
      }
      bool* target = f == 'i'   ? &mode.ignore_case
                     : f == 'm' ? &mode.multi_line
                     : f == 's' ? &mode.dot_all
                     : f == 'U' ? &mode.ungreedy
                                : nullptr;
      if (target == nullptr) {
        return fail(
            "'(?' is allowed only as '(?:', a look-around, '(?P<name>' or flags from i, m, s, U");
      }
      *target = !negated;
      flag_after_minus = negated;
    }
    pos_ = i + 1;
    std::string on, off;
    if (mode.ignore_case != mode_.ignore_case) (mode.ignore_case ? on : off) += 'i';
    if (mode.multi_line != mode_.multi_line) (mode.multi_line ? on : off) += 'm';
    std::string engine_flags = off.empty() ? on : str_cat(on, "-", off);
    mode_ = mode;
    if (scoped) {
      opener = str_cat("(?", engine_flags, ":");
    } else if (!engine_flags.empty()) {
      out += str_cat("(?", engine_flags, ")");
    }
    return true;
  }

  bool escape(std::string& out, std::string& atom_text, Kind& kind) {
    if (at_end()) return fail("a pattern cannot end with '\\'");
    char e = peek_byte();
    if (e >= '1' && e <= '9') return back_reference(atom_text);
    if (e == '0')
      return fail(
          "invalid escape \\0: octal escapes are not read (\\1 to \\9 begin back-references)");
    if (e == 'p' || e == 'P') {
      ClassMembers set;
      if (!property(set)) return false;
      if (set.fixed.empty()) {
        atom_text = NO_CHARACTER;
      } else {  // a category or script as it stands, a block's ranges as a class
        bool escape = set.fixed.starts_with("\\p") || set.fixed.starts_with("\\P");
        atom_text = unfolded(escape ? set.fixed : str_cat("[", set.fixed, "]"));
      }
      return true;
    }
    if (e == 'x') {
      std::optional<uint32_t> c = hex_escape();
      if (!c) return false;
      append_literal(atom_text, *c);
      return true;
    }
    if (e == 'Q') return quoted(out, atom_text, kind);
    if (e == 'A' || e == 'z' || e == 'b' || e == 'B') {
      ++pos_;
      kind = Kind::Anchor;
      if ((e == 'b' || e == 'B') && for_backtracking_) {
        atom_text = e == 'b' ? WORD_BOUNDARY : NOT_WORD_BOUNDARY;
      } else {
        atom_text = str_cat("\\", e);
      }
      if (e == 'b' || e == 'B') engine_specific_ = true;
      return true;
    }
    uint32_t c = take();
    if (std::optional<uint32_t> single = single_escape(c)) {
      append_literal(atom_text, *single);
      return true;
    }
    if (is_multi_escape(c)) {
      char lower = static_cast<char>(c | 0x20);
      bool negated = c != static_cast<uint32_t>(lower) && lower != 'd';
      atom_text = unfolded(
          str_cat(negated ? "[^" : "[", multi_escape_members(negated ? lower : char(c)), "]"));
      return true;
    }
    return fail(str_cat("invalid escape \\", shown(c)));
  }

  // A set that the flag i leaves alone, as an atom: kept from the engine's case folding where
  // the flag is on.
  std::string unfolded(std::string text) const {
    return mode_.ignore_case ? str_cat("(?-i:", text, ")") : text;
  }

  // \x41 or \x{41}, the backslash read.
  std::optional<uint32_t> hex_escape() {
    ++pos_;  // 'x'
    uint32_t value = 0;
    if (peek_byte() == '{') {
      size_t start = ++pos_;
      while (hex_value(peek_byte()) >= 0) {
        value = std::min<uint32_t>(value * 16 + static_cast<uint32_t>(hex_value(peek_byte())),
                                   MAX_CODE + 1);
        ++pos_;
      }
      if (pos_ == start || peek_byte() != '}') {
        fail("\\x{..} needs hexadecimal digits and '}'");
        return std::nullopt;
      }
      ++pos_;
    } else {
      for (int i = 0; i < 2; ++i) {
        if (hex_value(peek_byte()) < 0) {
          fail("\\x needs two hexadecimal digits or {..}");
          return std::nullopt;
        }
        value = value * 16 + static_cast<uint32_t>(hex_value(p_[pos_++]));
      }
    }
    if (value > MAX_CODE || (value >= 0xD800 && value <= 0xDFFF)) {
      std::string code;
      append_code(code, std::min(value, MAX_CODE + 1));
      fail(str_cat(code, " is no character"));
      return std::nullopt;
    }
    return value;
  }

  // \Q..\E (or to the end of the pattern): the text as it stands, the backslash read.
  bool quoted(std::string& out, std::string& atom_text, Kind& kind) {
    ++pos_;  // 'Q'
    size_t end = p_.find("\\E", pos_);
    std::string_view text =
        p_.substr(pos_, end == std::string_view::npos ? p_.size() - pos_ : end - pos_);
    pos_ = end == std::string_view::npos ? p_.size() : end + 2;
    std::vector<uint32_t> chars;
    for (size_t i = 0; i < text.size();) {
      size_t length = 1;
      int32_t c = utf8::decode(text, i, length);
      chars.push_back(c < 0 ? 0xFFFD : static_cast<uint32_t>(c));
      i += length;
    }
    if (chars.empty()) {
      kind = Kind::Nothing;
      return true;
    }
    for (size_t i = 0; i + 1 < chars.size(); ++i) append_literal(out, chars[i]);
    append_literal(atom_text, chars.back());
    return true;
  }

  // \N: the first digit always counts; each further digit only while a group of that number
  // was opened before. The group must be closed by now.
  bool back_reference(std::string& out) {
    uint32_t n = static_cast<uint32_t>(p_[pos_++] - '0');
    while (is_digit(peek_byte()) && n * 10 + static_cast<uint32_t>(peek_byte() - '0') <= opened_) {
      n = n * 10 + static_cast<uint32_t>(p_[pos_++] - '0');
    }
    if (n > opened_ || !closed_[n - 1]) {
      return fail(str_cat("back-reference \\", n, " to a group that is not closed before it"));
    }
    backtracking_ = true;
    back_references_ = true;
    out += str_cat("\\g{", n, "}");
    return true;
  }

  // \p{..} or \P{..}, also \pL and \p{^..}, the backslash read, as class members (none for a
  // block of surrogates only, which no text holds). XPath's categories and blocks (\p{IsGreek})
  // keep XPath's meaning; other names RE2 knows (scripts, Any, Cs) are RE2's. None of them is
  // folded by the flag i.
  bool property(ClassMembers& out) {
    char kind = p_[pos_++];
    std::string_view name;
    if (peek_byte() == '{') {
      size_t close = p_.find('}', pos_);
      if (close == std::string_view::npos) return fail(str_cat("\\", kind, "{ is not closed"));
      name = p_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
    } else {
      if (at_end()) return fail(str_cat("\\", kind, " needs a name"));
      size_t start = pos_;
      take();
      name = p_.substr(start, pos_ - start);
    }
    std::string written = str_cat("\\", kind, "{", name, "}");
    bool negated = kind == 'P';
    if (name.starts_with("^")) {
      negated = !negated;
      name.remove_prefix(1);
    }
    char spelled = negated ? 'P' : 'p';
    if (name.starts_with("Is")) {
      std::optional<std::vector<Range>> block = unicode_block(name.substr(2));
      if (!block) return fail(str_cat("unknown Unicode block ", written));
      out.add_fixed(class_ranges(without_surrogates(negated ? complement(*block) : *block)));
      return true;
    }
    if (std::find(std::begin(CATEGORIES), std::end(CATEGORIES), name) != std::end(CATEGORIES)) {
      // RE2's C lacks the unassigned code points (Cn), which XPath counts among the others.
      if (name == "C" || name == "Cn") backtracking_ = true;
      out.add_fixed(str_cat("\\", spelled, "{", name, "}"));
      return true;
    }
    re2_names_.push_back(
        {str_cat("\\p{", name, "}"), str_cat("unknown character category or script ", written)});
    // PCRE2's plain script names match by script extension; RE2's by script.
    bool script = name != "Any" && name != "Cs";
    if (script) engine_specific_ = true;
    out.add_fixed(
        str_cat("\\", spelled, "{", script && for_backtracking_ ? "sc:" : "", name, "}"));
    return true;
  }

  // [:name:] or [:^name:] inside a class, at `close` its ":]".
  bool posix_members(ClassMembers& members, size_t close) {
    std::string_view name = p_.substr(pos_ + 2, close - pos_ - 2);
    bool negated = name.starts_with("^");
    if (negated) name.remove_prefix(1);
    std::optional<std::vector<Range>> ranges = posix_class(name);
    if (!ranges)
      return fail(str_cat("unknown class [:", p_.substr(pos_ + 2, close - pos_ - 2), ":]"));
    pos_ = close + 2;
    // The engines fold a class under (?i) before they negate it: so must its negated members.
    if (negated) {
      members.add_folded(
          class_ranges(complement(mode_.ignore_case ? ascii_case_closure(*ranges) : *ranges)));
    } else {
      members.add_folded(class_ranges(*ranges));
    }
    return true;
  }

  // One member of a class: a character (returned) or a set (its members added to `members`,
  // none returned).
  bool class_member(ClassMembers& members, std::optional<uint32_t>& character) {
    character.reset();
    if (peek_byte() != '\\') {
      character = take();
      return true;
    }
    ++pos_;
    if (at_end()) return fail("a pattern cannot end with '\\'");
    char e = peek_byte();
    if (e == 'p' || e == 'P') return property(members);
    if (is_digit(e)) return fail("no back-reference or octal escape in a character class");
    if (e == 'x') {
      character = hex_escape();
      return character.has_value();
    }
    uint32_t c = take();
    if (std::optional<uint32_t> single = single_escape(c)) {
      character = *single;
      return true;
    }
    if (is_multi_escape(c)) {
      if (c == 'W') backtracking_ = true;  // \p{C} again
      members.add_fixed(multi_escape_members(static_cast<char>(c)));
      return true;
    }
    return fail(str_cat("invalid escape \\", shown(c)));
  }

  // A class, its '[' read; a subtraction [A-[B]] becomes (?:(?!B)A). A ']' first is a member,
  // '-' where it cannot be a range or a subtraction is a member, and so is a '[' that opens no
  // subtraction or [:name:], as in RE2.
  bool char_class(std::string& out) {
    if (++depth_ > MAX_NESTING) return fail("character classes nested too deeply");
    bool negated = false;
    if (peek_byte() == '^') {
      ++pos_;
      negated = true;
    }
    ClassMembers members;
    std::string subtracted;
    bool first = true;
    while (true) {
      if (at_end()) return fail("missing ']'");
      char c = peek_byte();
      if (c == ']' && first && pos_ + 1 == p_.size()) return fail("empty character class");
      if (c == ']' && !first) {
        ++pos_;
        break;
      }
      if (c == '-' && peek_byte(1) == '[' && !first) {
        pos_ += 2;
        if (!char_class(subtracted)) return false;
        if (peek_byte() != ']') return fail("a subtraction must end its character class");
        ++pos_;
        break;
      }
      first = false;
      if (c == '[' && peek_byte(1) == ':') {
        size_t close = p_.find(":]", pos_ + 2);
        if (close != std::string_view::npos) {
          if (!posix_members(members, close)) return false;
          continue;
        }
      }
      std::optional<uint32_t> low;
      if (!class_member(members, low)) return false;
      if (!low) continue;
      if (peek_byte() == '-' && peek_byte(1) != ']' && peek_byte(1) != '[' &&
          pos_ + 1 < p_.size()) {
        ++pos_;
        std::optional<uint32_t> high;
        if (!class_member(members, high)) return false;
        if (!high) return fail("a range cannot end with a multi-character escape");
        if (*high < *low) return fail("a range's end is below its start");
        std::string range;
        append_class_char(range, *low);
        range.push_back('-');
        append_class_char(range, *high);
        members.add_folded(range);
      } else {
        std::string character;
        append_class_char(character, *low);
        members.add_folded(character);
      }
    }
    --depth_;
    std::string text = class_text(members, negated);
    if (subtracted.empty()) {
      out += text;
    } else {
      backtracking_ = true;
      out += str_cat("(?:(?!", subtracted, ")", text, ")");
    }
    return true;
  }

  // A class of `members`, negated or not. Under the flag i the folded and the fixed members are
  // matched apart; a negated class that holds both needs a look-ahead.
  std::string class_text(const ClassMembers& members, bool negated) {
    if (members.all.empty()) return std::string(negated ? ANY_CHARACTER : NO_CHARACTER);
    std::string_view sign = negated ? "^" : "";
    if (!mode_.ignore_case || members.fixed.empty()) return str_cat("[", sign, members.all, "]");
    std::string fixed = str_cat("(?-i:[", sign, members.fixed, "])");
    if (members.folded.empty()) return fixed;
    if (!negated) return str_cat("(?:", fixed, "|[", members.folded, "])");
    backtracking_ = true;
    return str_cat("(?:(?!(?-i:[", members.fixed, "]))[^", members.folded, "])");
  }

  std::string_view p_;
  bool for_backtracking_ = false;
  bool write_out_ = false;
  bool search_only_ = false;
  uint64_t written_size_ = 0;  // the text written for counts written out
  Mode mode_;
  size_t pos_ = 0;
  std::string error_;
  bool backtracking_ = false;
  bool back_references_ = false;
  bool large_counts_ = false;
  uint64_t nested_counts_ = 1;  // the largest product of counts in the piece being read
  bool engine_specific_ = false;
  uint32_t depth_ = 0;
  uint32_t opened_ = 0;
  std::vector<bool> closed_;
  std::vector<Re2Name> re2_names_;
};

// XPath's x flag: white space is removed except inside character classes (and, here, inside
// \Q..\E, whose text stands as written). Classes are delimited as the translation reads them.
std::string strip_whitespace(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size());
  size_t i = 0;
  int depth = 0;
  bool class_start = false;  // a ']' here is a member
  auto open_class = [&](size_t length) {
    out.append(pattern.substr(i, length));
    i += length;
    ++depth;
    class_start = true;
    if (i < pattern.size() && pattern[i] == '^') out.push_back(pattern[i++]);
  };
  while (i < pattern.size()) {
    char c = pattern[i];
    if (depth == 0 && pattern.substr(i).starts_with("\\Q")) {
      size_t end = pattern.find("\\E", i + 2);
      end = end == std::string_view::npos ? pattern.size() : end + 2;
      out.append(pattern.substr(i, end - i));
      i = end;
    } else if (c == '\\' && i + 1 < pattern.size()) {
      out.append(pattern.substr(i, 2));
      i += 2;
      class_start = false;
    } else if (depth == 0) {
      if (c == '[') {
        open_class(1);
      } else {
        if (!is_space(c)) out.push_back(c);
        ++i;
      }
    } else if (c == ']' && !class_start) {
      out.push_back(c);
      ++i;
      --depth;
    } else if (c == '-' && !class_start && i + 1 < pattern.size() && pattern[i + 1] == '[') {
      open_class(2);
    } else {
      size_t close = c == '[' && i + 1 < pattern.size() && pattern[i + 1] == ':'
                         ? pattern.find(":]", i + 2)
                         : std::string_view::npos;
      size_t length = close == std::string_view::npos ? 1 : close + 2 - i;
      out.append(pattern.substr(i, length));
      i += length;
      class_start = false;
    }
  }
  return out;
}

}  // namespace

std::expected<Flags, Error> parse_flags(std::string_view text) {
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
        return std::unexpected(Error{.detail = std::string(text.substr(i, length))});
      }
    }
  }
  return flags;
}

std::expected<Translation, Error> translate(std::string_view pattern, const Flags& flags,
                                            bool too_large_for_linear) {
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
    std::string_view text = flags.extended ? std::string_view(stripped) : pattern;
    Translator translator(text, flags, too_large_for_linear);
    std::expected<Translation, Error> t = translator.run();
    if (!t) return t;
    // Counts beyond RE2's limits may come within them written out; where that copies groups,
    // RE2 searches without them and PCRE2 replaces.
    if (t->automaton && !too_large_for_linear) {
      std::expected<Translation, Error> written = Translator(text, flags, false, true).run();
      if (written && !written->backtracking) {
        t = std::move(written);
      } else {
        written = Translator(text, flags, false, true, true).run();
        if (written && !written->backtracking) t->search_text = std::move(written->text);
      }
    }
    // Written again for PCRE2 where RE2's spelling of \b or a script would mean otherwise.
    if (t->backtracking && translator.engine_specific() && !too_large_for_linear) {
      t = Translator(text, flags, true).run();
    }
    if (!t) return t;
    translation = std::move(*t);
  }
  if (too_large_for_linear && !translation.backtracking) {
    translation.backtracking = true;
    translation.automaton = true;
  }
  std::string prefix;
  if (flags.ignore_case) prefix += 'i';
  if (flags.multi_line && !flags.literal) prefix += 'm';
  if (!prefix.empty()) {
    translation.text = str_cat("(?", prefix, ")", translation.text);
    if (!translation.search_text.empty()) {
      translation.search_text = str_cat("(?", prefix, ")", translation.search_text);
    }
  }
  return translation;
}

}  // namespace rdf::regex
