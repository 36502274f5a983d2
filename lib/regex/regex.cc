// XPath regular expressions on RE2, or on PCRE2 under a match limit when RE2 cannot serve.
#include "lib/regex/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <re2/re2.h>

#include <vector>

#include "lib/util/str_cat.h"

namespace rdf::regex {

// Heap the backtracking engine may use for one search, in KiB.
constexpr uint32_t HEAP_LIMIT_KIB = 64 * 1024;
// The automaton's workspace, in ints: the first one tried, and the largest. The largest bounds
// the ways through the pattern followed at once, and so the work at each character.
constexpr size_t AUTOMATON_WORKSPACE = 4096;
constexpr size_t AUTOMATON_WORKSPACE_LIMIT = size_t{16} << 10;

struct BacktrackingCode {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;  // the limits; read-only once made
  bool automaton = false;                  // searched by PCRE2's automaton

  BacktrackingCode() = default;
  BacktrackingCode(const BacktrackingCode&) = delete;
  BacktrackingCode& operator=(const BacktrackingCode&) = delete;
  ~BacktrackingCode() {
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }
};

namespace {

re2::StringPiece piece(std::string_view text) { return re2::StringPiece(text.data(), text.size()); }

std::string pcre2_message(int code) {
  PCRE2_UCHAR buffer[256];
  int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (n < 0) return str_cat("error ", code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
}

std::expected<std::shared_ptr<const BacktrackingCode>, Error> compile_backtracking(
    const std::string& text, bool automaton) {
  auto out = std::make_shared<BacktrackingCode>();
  out->automaton = automaton;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_compile_context* compile_context = pcre2_compile_context_create(nullptr);
  if (compile_context == nullptr) return std::unexpected(Error{.detail = "out of memory"});
  pcre2_set_newline(compile_context, PCRE2_NEWLINE_LF);
  // Unset groups match the empty string in XPath back-references; $ is the end of the text
  // (the translation says (?m) where lines count).
  constexpr uint32_t OPTIONS =
      PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY;
  out->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), OPTIONS, &error,
                            &offset, compile_context);
  pcre2_compile_context_free(compile_context);
  if (out->code == nullptr) return std::unexpected(Error{.detail = pcre2_message(error)});
  out->context = pcre2_match_context_create(nullptr);
  if (out->context == nullptr) return std::unexpected(Error{.detail = "out of memory"});
  pcre2_set_match_limit(out->context, MATCH_LIMIT);
  pcre2_set_depth_limit(out->context, MATCH_LIMIT);
  pcre2_set_heap_limit(out->context, HEAP_LIMIT_KIB);
  return out;
}

using Span = std::optional<std::pair<size_t, size_t>>;

bool reached_limit(int rc) {
  return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
         rc == PCRE2_ERROR_HEAPLIMIT;
}

Error search_error(int rc) {
  if (reached_limit(rc)) {
    return Error{.detail = str_cat("the search reached a limit of the backtracking engine (",
                                   pcre2_message(rc), ")")};
  }
  return Error{.detail = str_cat("the regular expression failed: ", pcre2_message(rc))};
}

// Whether the pattern matches somewhere in `text`, decided by PCRE2's automaton: it follows
// every way through the pattern at once instead of backtracking, so its work is bounded by the
// text's length times the ways it follows, which its workspace bounds. Its workspace grows up to
// a limit; none when the limit is reached.
std::expected<std::optional<bool>, Error> automaton_search(const BacktrackingCode& b,
                                                           std::string_view text) {
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(
      pcre2_match_data_create(1, nullptr), pcre2_match_data_free);
  if (!data) return std::unexpected(Error{.detail = "out of memory"});
  std::vector<int> workspace(AUTOMATON_WORKSPACE);
  while (true) {
    int rc = pcre2_dfa_match(b.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                             data.get(), b.context, workspace.data(), workspace.size());
    if (rc >= 0) return true;  // 0: more matches than the match data holds
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc == PCRE2_ERROR_DFA_WSSIZE) {
      if (workspace.size() >= AUTOMATON_WORKSPACE_LIMIT) return std::nullopt;
      workspace.resize(workspace.size() * 4);
      continue;
    }
    return std::unexpected(search_error(rc));
  }
}

// The first match at or after `from`: group 0 and then each group (none when unset). False
// when there is none; an error when a limit was reached.
std::expected<bool, Error> find(const Regex& regex, std::string_view text, size_t from,
                                std::vector<Span>& groups) {
  groups.assign(regex.groups + 1, std::nullopt);
  if (regex.linear && !regex.backtracking) {
    std::vector<re2::StringPiece> parts(regex.groups + 1);
    if (!regex.linear->Match(piece(text), from, text.size(), RE2::UNANCHORED, parts.data(),
                             static_cast<int>(parts.size()))) {
      return false;
    }
    for (size_t g = 0; g < parts.size(); ++g) {
      if (parts[g].data() == nullptr) continue;
      size_t start = static_cast<size_t>(parts[g].data() - text.data());
      groups[g] = std::make_pair(start, start + parts[g].size());
    }
    return true;
  }
  const BacktrackingCode& b = *regex.backtracking;
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(
      pcre2_match_data_create_from_pattern(b.code, nullptr), pcre2_match_data_free);
  if (!data) return std::unexpected(Error{.detail = "out of memory"});
  int rc = pcre2_match(b.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, 0,
                       data.get(), b.context);
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) return std::unexpected(search_error(rc));
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  uint32_t pairs = pcre2_get_ovector_count(data.get());
  for (size_t g = 0; g < groups.size() && g < pairs; ++g) {
    if (ovector[2 * g] == PCRE2_UNSET) continue;
    groups[g] = std::make_pair(ovector[2 * g], ovector[2 * g + 1]);
  }
  return true;
}

// A replacement string read once: texts and group numbers in turn.
struct ReplacementPart {
  std::string text;
  std::optional<uint32_t> group;
};

std::optional<std::vector<ReplacementPart>> read_replacement(std::string_view replacement,
                                                             uint32_t groups) {
  std::vector<ReplacementPart> parts(1);
  for (size_t i = 0; i < replacement.size(); ++i) {
    char c = replacement[i];
    if (c == '\\') {
      if (i + 1 >= replacement.size()) return std::nullopt;
      char n = replacement[++i];
      if (n != '\\' && n != '$') return std::nullopt;
      parts.back().text.push_back(n);
    } else if (c == '$') {
      auto digit = [&](size_t at) {
        return at < replacement.size() && replacement[at] >= '0' && replacement[at] <= '9';
      };
      if (!digit(i + 1)) return std::nullopt;
      uint32_t group = static_cast<uint32_t>(replacement[++i] - '0');
      while (digit(i + 1) &&
             uint64_t{group} * 10 + static_cast<uint32_t>(replacement[i + 1] - '0') <= groups) {
        group = group * 10 + static_cast<uint32_t>(replacement[++i] - '0');
      }
      parts.push_back({"", group});
      parts.emplace_back();
    } else {
      parts.back().text.push_back(c);
    }
  }
  return parts;
}

}  // namespace

std::expected<std::shared_ptr<const Regex>, Error> compile(std::string_view pattern,
                                                           const Flags& flags) {
  std::expected<Translation, Error> translation = translate(pattern, flags);
  if (!translation) return std::unexpected(std::move(translation.error()));
  for (const Re2Name& name : translation->re2_names) {
    RE2::Options options;
    options.set_log_errors(false);
    if (!RE2(piece(name.text), options).ok()) return std::unexpected(Error{.detail = name.error});
  }
  auto regex = std::make_shared<Regex>();
  regex->pattern = std::string(pattern);
  regex->groups = translation->groups;
  if (!translation->backtracking) {
    RE2::Options options;
    options.set_log_errors(false);
    auto linear = std::make_shared<const re2::RE2>(piece(translation->text), options);
    if (linear->ok()) {
      regex->text = std::move(translation->text);
      regex->linear = std::move(linear);
      return regex;
    }
    if (linear->error_code() != RE2::ErrorPatternTooLarge) {
      return std::unexpected(Error{.detail = linear->error()});
    }
    // Too large for RE2's memory (counts of large classes): PCRE2's automaton instead.
    translation = translate(pattern, flags, true);
    if (!translation) return std::unexpected(std::move(translation.error()));
  }
  regex->text = std::move(translation->text);
  bool automaton = translation->automaton;
  if (!translation->search_text.empty()) {
    RE2::Options options;
    options.set_log_errors(false);
    auto linear = std::make_shared<const re2::RE2>(piece(translation->search_text), options);
    if (linear->ok()) {
      regex->linear = std::move(linear);
      automaton = false;
    }
  }
  auto code = compile_backtracking(regex->text, automaton);
  if (!code) return std::unexpected(std::move(code.error()));
  regex->backtracking = std::move(*code);
  return regex;
}

std::expected<bool, Error> search(const Regex& regex, std::string_view text) {
  if (regex.linear) return RE2::PartialMatch(piece(text), *regex.linear);
  if (regex.backtracking->automaton) {
    std::expected<std::optional<bool>, Error> found = automaton_search(*regex.backtracking, text);
    if (!found) return std::unexpected(std::move(found.error()));
    // Too many ways at once: backtracking, under its limits, may still decide.
    if (*found) return **found;
  }
  std::vector<Span> groups;
  return find(regex, text, 0, groups);
}

std::expected<std::optional<std::string>, Error> replace(const Regex& regex, std::string_view text,
                                                         std::string_view replacement) {
  std::optional<std::vector<ReplacementPart>> parts = read_replacement(replacement, regex.groups);
  if (!parts) return std::nullopt;
  std::expected<bool, Error> empty = search(regex, "");
  if (!empty) return std::unexpected(std::move(empty.error()));
  if (*empty) return std::nullopt;
  std::string out;
  std::vector<Span> groups;
  size_t from = 0;
  while (from <= text.size()) {
    std::expected<bool, Error> found = find(regex, text, from, groups);
    if (!found) return std::unexpected(std::move(found.error()));
    if (!*found) break;
    auto [start, end] = *groups[0];
    out.append(text.substr(from, start - from));
    for (const ReplacementPart& part : *parts) {
      out += part.text;
      if (part.group && *part.group < groups.size() && groups[*part.group]) {
        auto [a, b] = *groups[*part.group];
        out.append(text.substr(a, b - a));
      }
    }
    if (end == start) {  // an empty match inside the text (look-around): keep one character
      if (start >= text.size()) {
        from = text.size() + 1;
        break;
      }
      size_t length = 1;
      while (start + length < text.size() &&
             (static_cast<unsigned char>(text[start + length]) & 0xC0) == 0x80) {
        ++length;
      }
      out.append(text.substr(start, length));
      end = start + length;
    }
    from = end;
  }
  if (from < text.size()) out.append(text.substr(from));
  return out;
}

std::shared_ptr<const Regex> private_copy(const Regex& regex) {
  auto copy = std::make_shared<Regex>(regex);
  if (regex.linear) {
    copy->linear =
        std::make_shared<const re2::RE2>(regex.linear->pattern(), regex.linear->options());
  }
  return copy;
}

}  // namespace rdf::regex
